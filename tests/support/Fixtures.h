#pragma once
// Test files written byte by byte from the record layout, independently of the code under test, and
// helpers for running a check as an ordinary user.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace fixture {

struct Record {
    std::int32_t total = 0;
    std::int32_t askCount = 0;
    QByteArray question; // Windows-1251 bytes
    QByteArray answers[4];
    std::uint8_t correct = 0;
};

inline void putInt32(QByteArray& bytes, int offset, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

inline void putShortString(QByteArray& bytes, int offset, int capacity, const QByteArray& text) {
    const int n = static_cast<int>(std::min<qsizetype>(text.size(), capacity));
    bytes[offset] = static_cast<char>(n);
    for (int i = 0; i < n; ++i)
        bytes[offset + 1 + i] = text[i];
}

// One 784-byte record: counts at 0 and 4, the question at 8 (capacity 255), the answers at 264, 393,
// 522 and 651 (capacity 128), the right answer at 780, three fill bytes.
inline QByteArray recordBytes(const Record& r) {
    QByteArray bytes(784, '\0');
    putInt32(bytes, 0, r.total);
    putInt32(bytes, 4, r.askCount);
    putShortString(bytes, 8, 255, r.question);
    for (int i = 0; i < 4; ++i)
        putShortString(bytes, 264 + 129 * i, 128, r.answers[i]);
    bytes[780] = static_cast<char>(r.correct);
    return bytes;
}

// A test of `total` numbered questions "Вопрос k" whose answers are "Ответ k.1".."Ответ k.4", the right
// one being ((k - 1) % 4) + 1.
QByteArray numberedTest(int total, int askCount);
QByteArray cp1251(const QString& text);

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs `check` in a child process that is an ordinary user (nobody, when run as root, since root writes
// through read-only modes); true when the check passed there. Paths the child uses must be reachable
// by that user.
bool asOrdinaryUser(const std::function<bool()>& check);

// Runs `action` in a child process whose files may grow to at most `bytes` (writes beyond fail with
// SIGXFSZ ignored); returns what the action returned.
bool withFileSizeLimit(long bytes, const std::function<bool()>& action);

// Lets an ordinary user into a folder made by the test (QTemporaryDir makes it private).
void openToOthers(const QString& folder);

} // namespace fixture
