#include "Fonts.h"

#include <QFontDatabase>
#include <QStringList>
#include <algorithm>

namespace {

QFont pixelFont(const QStringList& families, QFont::StyleHint hint, int pixels) {
    // Naming only the first installed face spares the font matcher a fallback search for every
    // missing one; the style hint still finds a face when none of them is installed. The list of
    // installed faces is read once: asking for each name costs a tenth of the runner's start-up.
    static const QStringList installedFaces = QFontDatabase::families();
    const auto installed = std::find_if(families.begin(), families.end(), [](const QString& family) {
        return installedFaces.contains(family, Qt::CaseInsensitive);
    });
    QFont font(installed == families.end() ? families.constLast() : *installed);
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
    return pixelFont(
        {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")},
        QFont::Serif, pixels);
}
