#include "Codepage.h"

#include <QTextCodec>

namespace {

QTextCodec& cp1251() {
    // Qt's table maps all 256 bytes both ways, so no stored byte is lost on the way through a window.
    static QTextCodec* const codec = QTextCodec::codecForName("Windows-1251");
    Q_ASSERT(codec);
    return *codec;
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
