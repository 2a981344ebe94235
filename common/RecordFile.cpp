#include "RecordFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A created file is held in memory until close; no test comes anywhere near this.
constexpr qint64 MaxCreatedBytes = qint64{1} << 26;

FileError openError(const QString& fileName) {
    const QFileInfo info(fileName);
    return info.exists() ? FileError::AccessDenied : FileError::NotFound;
}

// Opens without blocking (a FIFO would wait for a writer, a device might never answer) and checks
// the open descriptor itself, so that nothing can be swapped in between. -1 when refused.
int openRegular(const QByteArray& path, int access, FileError& error) {
    const int fd = ::open(path.constData(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = errno == ENOENT ? FileError::NotFound : FileError::AccessDenied;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = FileError::AccessDenied;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// The replacement of a file saved by root over another user's file is a new file of root's: give
// it back to the owner. Changing the owner clears set-id bits, so the mode is set again after it.
void keepOwner(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0 || (now.st_uid == old.st_uid && now.st_gid == old.st_gid))
        return;
    if (::fchown(fd, old.st_uid, old.st_gid) == 0)
        ::fchmod(fd, old.st_mode & 07777);
}

} // namespace

// What a created file will hold, kept in memory and written out only at close: through a temporary
// file renamed over the old one, or, where the folder allows no new file, over the old file in place.
struct RecordFile::Replacement {
    std::unique_ptr<QSaveFile> temporary;
    int inPlace = -1;
    std::optional<struct stat> old;
    QByteArray content;
    qint64 position = 0;

    Replacement() = default;
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    // Dropped without close: the temporary file is removed, the old file was never touched.
    ~Replacement() {
        if (inPlace >= 0)
            ::close(inPlace);
    }

    bool put(const char* data, qint64 size) {
        if (position > MaxCreatedBytes - size)
            return false;
        if (content.size() < position + size)
            content.append(QByteArray(position + size - content.size(), '\0'));
        std::memcpy(content.data() + position, data, static_cast<std::size_t>(size));
        position += size;
        return true;
    }

    bool commit() {
        if (temporary)
            return commitTemporary();
        const bool written = commitInPlace();
        const bool closed = ::close(std::exchange(inPlace, -1)) == 0;
        return written && closed;
    }

private:
    bool commitTemporary() {
        QSaveFile& file = *temporary;
        // Qt 6.4's commit() does not check its final flush and would rename a cut-off file over the
        // old one: check every step first, and cancel so that commit() drops the temporary file.
        bool ok = file.write(content) == content.size() && file.flush() && file.error() == QFileDevice::NoError;
        if (ok && old)
            keepOwner(file.handle(), *old);
        ok = ok && ::fsync(file.handle()) == 0;
        if (!ok)
            file.cancelWriting();
        return file.commit() && ok;
    }

    // Not atomic: the old content is gone once the overwrite starts. Reserving the new size first
    // makes running out of space or over a size limit fail before any old byte is touched.
    bool commitInPlace() {
        struct stat st {};
        if (::fstat(inPlace, &st) != 0)
            return false;
        const off_t oldSize = st.st_size;
        const off_t newSize = content.size();
        if (newSize > oldSize && ::posix_fallocate(inPlace, 0, newSize) != 0) {
            // A reservation that failed part-way may have grown the file: give it its old size back.
            // The save has failed either way.
            if (::fstat(inPlace, &st) == 0 && st.st_size != oldSize) {
                [[maybe_unused]] const int restored = ::ftruncate(inPlace, oldSize);
            }
            return false;
        }
        for (off_t done = 0; done < newSize;) {
            const ssize_t n =
                ::pwrite(inPlace, content.constData() + done, static_cast<std::size_t>(newSize - done), done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += n;
        }
        if (newSize < oldSize && ::ftruncate(inPlace, newSize) != 0)
            return false;
        return ::fsync(inPlace) == 0;
    }
};

RecordFile::RecordFile(QString fileName) : fileName_(std::move(fileName)) {}

// A file still open at the end is closed; a replacement not yet committed is dropped.
RecordFile::~RecordFile() = default;

void RecordFile::openExisting() {
    release();
    FileError error = FileError::None;
    const int fd = openRegular(QFile::encodeName(fileName_), O_RDWR, error);
    if (fd < 0) {
        fail(error);
        return;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        fail(FileError::AccessDenied);
        return;
    }
    file_ = std::move(file);
}

// Where a created file's content will go: a temporary file beside the target, or the target itself
// where the folder allows no new file. Nothing of the target is touched yet.
std::unique_ptr<RecordFile::Replacement> RecordFile::replace(const QString& fileName, FileError& error) {
    const QByteArray path = QFile::encodeName(fileName);
    auto replacement = std::make_unique<Replacement>();
    struct stat st {};
    if (::stat(path.constData(), &st) == 0) {
        // A rename over a FIFO, socket or device would destroy it; only a regular file is replaced.
        if (!S_ISREG(st.st_mode)) {
            error = FileError::AccessDenied;
            return nullptr;
        }
        replacement->old = st;
    } else if (errno != ENOENT) {
        error = FileError::AccessDenied;
        return nullptr;
    }

    auto temporary = std::make_unique<QSaveFile>(fileName);
    if (temporary->open(QIODevice::WriteOnly)) {
        replacement->temporary = std::move(temporary);
    } else if (replacement->old) {
        // The folder allows no temporary file: write over the old file in place, if we may.
        replacement->inPlace = openRegular(path, O_WRONLY, error);
        if (replacement->inPlace < 0)
            return nullptr;
    } else {
        error = openError(fileName);
        return nullptr;
    }
    return replacement;
}

void RecordFile::create() {
    release();
    FileError error = FileError::None;
    replacement_ = replace(fileName_, error);
    if (!replacement_)
        fail(error);
}

bool saveWholeFile(const QString& fileName, const QByteArray& bytes) {
    FileError error = FileError::None;
    const std::unique_ptr<RecordFile::Replacement> replacement = RecordFile::replace(fileName, error);
    return replacement && replacement->put(bytes.constData(), bytes.size()) && replacement->commit();
}

void RecordFile::seek(qint64 record) {
    const bool inRange = record >= 0 && record <= std::numeric_limits<qint64>::max() / qint64{RecordSize};
    if (replacement_) {
        if (inRange)
            replacement_->position = record * qint64{RecordSize};
        else
            fail(FileError::WriteFailed);
        return;
    }
    if (!file_) {
        fail(FileError::NotOpen);
        return;
    }
    positionLost_ = !inRange || !file_->seek(record * qint64{RecordSize});
    if (positionLost_)
        fail(FileError::ReadFailed);
}

void RecordFile::read(TQuestion& record) {
    if (!file_ && !replacement_) {
        fail(FileError::NotOpen);
        return;
    }
    // A created file holds nothing to read yet; after a failed seek the position is unknown.
    if (replacement_ || positionLost_) {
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
    const char* bytes = reinterpret_cast<const char*>(&record);
    if (replacement_) {
        if (!replacement_->put(bytes, RecordSize))
            fail(FileError::WriteFailed);
        return;
    }
    if (!file_) {
        fail(FileError::NotOpen);
        return;
    }
    if (positionLost_ || file_->write(bytes, RecordSize) != static_cast<qint64>(RecordSize))
        fail(FileError::WriteFailed);
}

void RecordFile::close() {
    if (!file_ && !replacement_) {
        fail(FileError::NotOpen);
        return;
    }
    if (!release())
        fail(FileError::WriteFailed);
}

bool RecordFile::release() {
    bool ok = true;
    if (file_) {
        ok = file_->flush() && file_->error() == QFileDevice::NoError;
        file_->close();
        file_.reset();
    }
    if (replacement_) {
        ok = replacement_->commit();
        replacement_.reset();
    }
    positionLost_ = false;
    return ok;
}

FileError RecordFile::takeError() {
    return std::exchange(pending_, FileError::None);
}
