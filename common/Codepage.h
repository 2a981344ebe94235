#pragma once
// Text is stored as Windows-1251 bytes and becomes a QString only where a window shows it. Line breaks
// are CR LF in the file and '\n' in a QString.

#include <QByteArray>
#include <QString>
#include <string_view>

[[nodiscard]] QString fromCp1251(std::string_view bytes);
[[nodiscard]] QByteArray toCp1251(const QString& text);

// File text → text for a window: CR LF, lone CR and lone LF all become '\n'.
[[nodiscard]] QString displayText(std::string_view bytes);
// Window text → file bytes: every kind of line break becomes CR LF.
[[nodiscard]] QByteArray storedText(const QString& text);

// Text as the file can hold it exactly: composed (NFC), so that "е" with a combining diaeresis is the
// "ё" the code page has, and without the characters that have no byte in it.
[[nodiscard]] QString storableText(const QString& text);
