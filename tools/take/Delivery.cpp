#include "Delivery.h"

#include "RunReport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

QString errnoText(int error) {
    switch (error) {
    case ENOENT:
        return QStringLiteral("папки нет (не подключён ли сетевой диск?)");
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав на запись в папку");
    case EROFS:
        return QStringLiteral("папка доступна только для чтения");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("на диске нет места");
    case ENOTDIR:
        return QStringLiteral("это не папка");
    case EIO:
    case ESTALE:
    case ENOTCONN:
    case EHOSTDOWN:
    case ETIMEDOUT:
        return QStringLiteral("сетевой диск недоступен");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Renames without replacing: renameat2 where the file system has it, else a hard link (which no
// file system lets replace a name), else nothing.
int renameNoReplace(const QByteArray& from, const QByteArray& to) {
    if (::syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return 0;
    }
    return errno;
}

} // namespace

Delivered deliverReport(const QByteArray& bytes, const QString& folder, const QString& name) {
    Delivered result;
    QByteArray temporary = QFile::encodeName(folder + QStringLiteral("/.korvane-report-XXXXXX"));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        result.error = errnoText(errno);
        return result;
    }
    ::fchmod(fd, 0644); // the teacher reads it, whoever wrote it
    const bool written = writeAll(fd, bytes) && ::fdatasync(fd) == 0;
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(temporary.constData());
        result.error = errnoText(written ? errno : writeError);
        return result;
    }
    for (int n = 1; n <= 1000; ++n) {
        const QString fileName = name + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) + QStringLiteral(".json");
        const int error = renameNoReplace(temporary, QFile::encodeName(folder + QLatin1Char('/') + fileName));
        if (error == 0) {
            // The new name is on the disk too, not only the file's bytes.
            const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir >= 0) {
                ::fsync(dir);
                ::close(dir);
            }
            result.fileName = fileName;
            return result;
        }
        if (error != EEXIST) {
            ::unlink(temporary.constData());
            result.error = errnoText(error);
            return result;
        }
    }
    ::unlink(temporary.constData());
    result.error = QStringLiteral("в папке слишком много отчётов с этим именем");
    return result;
}

QString pendingFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/korvane/pending");
}

PendingMoved deliverPending(const QString& folder) {
    PendingMoved moved;
    const QDir pending(pendingFolder());
    for (const QString& entry : pending.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::NoSymLinks)) {
        QFile file(pending.filePath(entry));
        if (!file.open(QIODevice::ReadOnly) || file.size() > MaxReportBytes) {
            ++moved.waiting;
            continue;
        }
        const QByteArray bytes = file.readAll();
        file.close();
        const Delivered delivered = deliverReport(bytes, folder, QFileInfo(entry).completeBaseName());
        if (delivered.fileName.isEmpty()) {
            ++moved.waiting;
            continue;
        }
        QFile::remove(pending.filePath(entry));
        ++moved.delivered;
    }
    return moved;
}

QString reportName(const QString& host, qint64 pid) {
    QString safe;
    for (const QChar ch : host)
        if ((ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) || (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) ||
            (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch == QLatin1Char('.') || ch == QLatin1Char('-'))
            safe += ch;
    if (safe.isEmpty() || safe.startsWith(QLatin1Char('.')))
        safe.prepend(QStringLiteral("host"));
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) + QLatin1Char('-') + safe.left(64) +
           QLatin1Char('-') + QString::number(pid);
}
