#include "Fonts.h"

#include <QStringList>

namespace {

QFont pixelFont(const QStringList& families, QFont::StyleHint hint, int pixels) {
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(hint);
    font.setPixelSize(pixels);
    return font;
}

} // namespace

QFont sansFont(int pixels) {
    return pixelFont({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")},
                     QFont::SansSerif, pixels);
}

QFont serifFont(int pixels) {
    return pixelFont({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")},
                     QFont::Serif, pixels);
}
