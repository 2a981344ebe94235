#include "RecordFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstring>

namespace {

FileError openError(const QString& fileName) {
    const QFileInfo info(fileName);
    return info.exists() ? FileError::AccessDenied : FileError::NotFound;
}

} // namespace

RecordFile::RecordFile(QString fileName) : fileName_(std::move(fileName)) {}

// A file still open at the end is closed; a replacement not yet committed is dropped.
RecordFile::~RecordFile() = default;

void RecordFile::openExisting() {
    release();
    auto file = std::make_unique<QFile>(fileName_);
    // A folder "opens" read-write in QFile's eyes only to fail later; refuse it here.
    if (QFileInfo(fileName_).isDir() || !file->open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        fail(openError(fileName_));
        return;
    }
    file_ = std::move(file);
}

void RecordFile::create() {
    release();
    auto file = std::make_unique<QSaveFile>(fileName_);
    // Where the folder allows no temporary file, overwrite in place as a plain create would.
    file->setDirectWriteFallback(true);
    if (!file->open(QIODevice::WriteOnly)) {
        fail(openError(fileName_));
        return;
    }
    file_ = std::move(file);
}

void RecordFile::seek(qint64 record) {
    if (!file_) {
        fail(FileError::NotOpen);
        return;
    }
    if (!file_->seek(record * static_cast<qint64>(RecordSize)))
        fail(FileError::ReadFailed);
}

void RecordFile::read(TQuestion& record) {
    if (!file_) {
        fail(FileError::NotOpen);
        return;
    }
    // A created file is being written as a whole replacement: it holds nothing to read yet.
    if (!file_->isReadable()) {
        fail(FileError::ReadFailed);
        return;
    }
    char buffer[RecordSize];
    const qint64 got = file_->read(buffer, RecordSize);
    if (got > 0)
        std::memcpy(&record, buffer, static_cast<std::size_t>(got));
    if (got != static_cast<qint64>(RecordSize))
        fail(FileError::ReadFailed);
}

void RecordFile::write(const TQuestion& record) {
    if (!file_) {
        fail(FileError::NotOpen);
        return;
    }
    if (file_->write(reinterpret_cast<const char*>(&record), RecordSize) != static_cast<qint64>(RecordSize))
        fail(FileError::WriteFailed);
}

void RecordFile::close() {
    if (!file_) {
        fail(FileError::NotOpen);
        return;
    }
    if (!release())
        fail(FileError::WriteFailed);
}

bool RecordFile::release() {
    if (!file_)
        return true;
    bool ok = true;
    if (auto* save = qobject_cast<QSaveFile*>(file_.get())) {
        ok = save->commit(); // commit closes the file itself
    } else {
        ok = file_->flush() && file_->error() == QFileDevice::NoError;
        file_->close();
    }
    file_.reset();
    return ok;
}

FileError RecordFile::takeError() {
    return std::exchange(pending_, FileError::None);
}
