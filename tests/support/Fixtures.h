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

// How a check is run in a child process. Every child is killed after `seconds`, so a check that would
// hang fails instead.
struct Child {
    // An ordinary user (nobody, when run as root, since root writes through read-only modes). Paths
    // the child uses must be reachable by that user.
    bool ordinaryUser = false;
    // Files may grow to at most this many bytes (writes beyond fail, SIGXFSZ ignored); -1: no limit.
    long fileSizeLimit = -1;
    unsigned seconds = 20;
};
// True when `check` returned true in such a child.
bool inChild(const Child& child, const std::function<bool()>& check);

inline bool asOrdinaryUser(const std::function<bool()>& check) {
    return inChild({.ordinaryUser = true}, check);
}
inline bool withFileSizeLimit(long bytes, const std::function<bool()>& action) {
    return inChild({.fileSizeLimit = bytes}, action);
}

// The uid and gid of that ordinary user; the running user's own when not root.
unsigned ordinaryUid();
unsigned ordinaryGid();

// Lets an ordinary user into a folder made by the test (QTemporaryDir makes it private).
void openToOthers(const QString& folder);

// Things that are not a test file, put where one is expected. A file given mode is owned by the
// ordinary user. False when it cannot be made here (a device node needs root); the node is made in
// the test's own folder, never in /dev.
enum class Odd { Fifo, Socket, DeviceLink, WriteOnly, Unreadable, Folder };
bool makeOdd(Odd kind, const QString& path, const QByteArray& bytes);

// What stands at a path, without following or opening anything that could block: its type, inode,
// mode, owner, size and time, and a regular file's bytes when they can be read. Equal before and
// after means the path was left as it was.
QString stateOf(const QString& path);
} // namespace fixture
