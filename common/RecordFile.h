#pragma once
// The file layer both programs reach the disk through: fixed 784-byte records, opened and closed
// within one command. No operation throws or stops the caller; a failure leaves a pending error code
// that stays until takeError() is called, a later failure replacing it. Callers choose where to look.

#include "TQuestion.h"

#include <QString>
#include <memory>

class QFileDevice;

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

    // Opens the existing file for reading and writing at record 0.
    void openExisting();
    // Creates the file, or replaces it when it exists. What is written becomes the file's content only
    // when close() succeeds; until then, and after any failure, the old file stays exactly as it was.
    void create();
    // Seeking past the end is not itself an error.
    void seek(qint64 record);
    // A read at or near the end copies only the bytes it got into the record, then fails.
    void read(TQuestion& record);
    void write(const TQuestion& record);
    void close();

    [[nodiscard]] FileError takeError();

private:
    void fail(FileError error) { pending_ = error; }
    // Closes whatever is open, committing a created file; false when that fails.
    bool release();

    QString fileName_;
    std::unique_ptr<QFileDevice> file_;
    FileError pending_ = FileError::None;
};
