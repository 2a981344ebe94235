#include "Codepage.h"

#include <QTextCodec>
#include <bitset>

namespace {

QTextCodec& cp1251() {
    // Qt's table maps all 256 bytes both ways, so no stored byte is lost on the way through a window.
    static QTextCodec* const codec = QTextCodec::codecForName("Windows-1251");
    Q_ASSERT(codec);
    return *codec;
}

// The UTF-16 units the 256 bytes decode to: exactly the characters a file can hold.
const std::bitset<0x10000>& storableUnits() {
    static const std::bitset<0x10000> units = [] {
        std::bitset<0x10000> set;
        char all[256];
        for (int b = 0; b < 256; ++b)
            all[b] = static_cast<char>(b);
        for (const QChar ch : fromCp1251(std::string_view(all, sizeof all)))
            set.set(ch.unicode());
        return set;
    }();
    return units;
}

} // namespace

QString fromCp1251(std::string_view bytes) {
    return cp1251().toUnicode(bytes.data(), static_cast<int>(bytes.size()));
}

QByteArray toCp1251(const QString& text) {
    return cp1251().fromUnicode(text);
}

QString displayText(std::string_view bytes) {
    QString text = fromCp1251(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QByteArray storedText(const QString& text) {
    QByteArray bytes = toCp1251(text);
    bytes.replace("\r\n", "\n");
    bytes.replace('\r', '\n');
    bytes.replace("\n", "\r\n");
    return bytes;
}

QString storableText(const QString& text) {
    QString kept = text.normalized(QString::NormalizationForm_C);
    // A surrogate is never storable, so both halves of a character beyond the BMP go.
    kept.removeIf([](QChar ch) { return !storableUnits().test(ch.unicode()); });
    return kept;
}
