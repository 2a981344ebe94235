#pragma once
// The file layer both programs reach the disk through: fixed 784-byte records, opened and closed
// within one command. No operation throws or stops the caller; a failure leaves a pending error code
// that stays until takeError() is called, a later failure replacing it. Callers choose where to look.
//
// Only regular files are test files. A FIFO, socket, device or folder under the name (also behind a
// symlink) is refused without reading from it, blocking on it or replacing it.

#include "TQuestion.h"

#include <QString>
#include <memory>

class QFile;

enum class FileError : int {
    None = 0,
    NotFound = 2,
    AccessDenied = 5,
    ReadFailed = 100,
    WriteFailed = 101,
    NotOpen = 103,
};

class RecordFile {
public:
    explicit RecordFile(QString fileName);
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Opens the existing file for reading and writing at record 0. NotFound only when no such name
    // exists (a dangling symlink included); AccessDenied for anything that stands there but cannot be
    // opened so, or is not a regular file.
    void openExisting();
    // Creates the file, or replaces it when it is a regular file. What is written becomes the file's
    // content only when close() succeeds; until then, and after any failure, the old file stays
    // exactly as it was.
    void create();
    // Seeking past the end is not itself an error. After a failed seek reads fail until the next seek.
    void seek(qint64 record);
    // A read at or near the end copies only the bytes it got into the record, then fails.
    void read(TQuestion& record);
    void write(const TQuestion& record);
    void close();

    [[nodiscard]] FileError takeError();

private:
    friend bool saveWholeFile(const QString& fileName, const QByteArray& bytes);
    struct Replacement;
    // What create() prepares; nullptr, with the error, when the target cannot be replaced.
    static std::unique_ptr<Replacement> replace(const QString& fileName, FileError& error);

    void fail(FileError error) { pending_ = error; }
    // Closes whatever is open, committing a created file; false when that fails.
    bool release();

    QString fileName_;
    std::unique_ptr<QFile> file_;              // opened existing
    std::unique_ptr<Replacement> replacement_; // created, held until close
    bool positionLost_ = false;
    FileError pending_ = FileError::None;
};

// Replaces the file with these bytes, or leaves it exactly as it was and returns false: the same
// rules as a created record file (only a regular file or nothing is replaced, every step checked).
[[nodiscard]] bool saveWholeFile(const QString& fileName, const QByteArray& bytes);
