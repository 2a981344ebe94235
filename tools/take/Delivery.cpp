#include "Delivery.h"

#include "PrivateFolder.h"
#include "RunReport.h"
#include "ToolApplication.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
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

// The context of this file's messages in translations/korvane_ru.ts.
class Take {
    Q_DECLARE_TR_FUNCTIONS(Take)
};

QString errnoText(int error) {
    switch (error) {
    case ENOENT:
        return Take::tr("the folder is missing (is the network drive connected?)");
    case EACCES:
    case EPERM:
        return Take::tr("no permission to write to the folder");
    case EROFS:
        return Take::tr("the folder is read-only");
    case ENOSPC:
    case EDQUOT:
        return Take::tr("no space left on the disk");
    case ENOTDIR:
        return Take::tr("it is not a folder");
    case EIO:
    case ESTALE:
    case ENOTCONN:
    case EHOSTDOWN:
    case ETIMEDOUT:
        return Take::tr("the network drive cannot be reached");
    default:
        return systemErrorText(error);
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

// A setgid folder gives each new file its own group, the teacher's: only that group reads a report.
mode_t reportMode(const QString& folder) {
    struct stat info {};
    return ::stat(QFile::encodeName(folder).constData(), &info) == 0 && (info.st_mode & S_ISGID) != 0 ? 0640 : 0644;
}

const QString FolderFile = QStringLiteral("folder");
const QString ClaimPrefix = QStringLiteral(".claim-");

// A waiting report's bytes: only a regular file, never through a link, at most MaxReportBytes.
std::optional<QByteArray> readWaiting(const QString& path) {
    QFile file;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (fd < 0)
        return std::nullopt;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > MaxReportBytes ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    return file.read(MaxReportBytes);
}

// Claims each report waiting in `waiting` by renaming it to a hidden name that holds this process,
// then delivers it into `folder`; one that cannot be delivered gets its name back. A claim whose
// process is gone (killed while it delivered) is given back first. The report may then come twice, if
// that process got as far as the rename into the class's folder; the run's id lets korvane-results
// count it once.
void deliverFrom(const QString& waiting, const QString& folder, PendingMoved& moved) {
    const QDir dir(waiting);
    const QString mine = ClaimPrefix + QString::fromLatin1(processIdentity(::getpid()).replace(' ', '-')) + '-';
    for (const QString& entry : dir.entryList({ClaimPrefix + QStringLiteral("*.json")}, QDir::Files | QDir::Hidden)) {
        const QStringList parts = entry.mid(ClaimPrefix.size()).split(QLatin1Char('-'));
        if (parts.size() < 3)
            continue;
        const QByteArray identity = parts[0].toLatin1() + ' ' + parts[1].toLatin1();
        if (processIdentity(parts[0].toLongLong()) == identity)
            continue; // being delivered this moment
        const QString name = QStringList(parts.mid(2)).join(QLatin1Char('-'));
        (void)renameNoReplace(QFile::encodeName(dir.filePath(entry)), QFile::encodeName(dir.filePath(name)));
    }
    bool reachable = true;
    for (const QString& entry : dir.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::NoSymLinks)) {
        const QByteArray claim = QFile::encodeName(dir.filePath(mine + entry));
        const QByteArray original = QFile::encodeName(dir.filePath(entry));
        if (!reachable) {
            ++moved.waiting;
            continue;
        }
        if (renameNoReplace(original, claim) != 0)
            continue; // another korvane-take took it
        const std::optional<QByteArray> bytes = readWaiting(QFile::decodeName(claim));
        const Delivered delivered =
            bytes ? deliverReport(*bytes, folder, QFileInfo(entry).completeBaseName()) : Delivered{};
        if (!delivered.fileName.isEmpty()) {
            ::unlink(claim.constData());
            ++moved.delivered;
            continue;
        }
        (void)renameNoReplace(claim, original);
        ++moved.waiting;
        // The folder refused one: the rest wait too, unread.
        reachable = !bytes;
    }
}

// The pending folder's own folder for reports meant for `classFolder`.
QString waitingFolder(const QString& classFolder) {
    const QByteArray key = QCryptographicHash::hash(classFolder.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    return pendingFolder() + QLatin1Char('/') + QString::fromLatin1(key);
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
    ::fchmod(fd, reportMode(folder));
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
    result.error = Take::tr("the folder holds too many reports of this name");
    return result;
}

QString pendingFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/korvane/pending");
}

Delivered keepPending(const QByteArray& bytes, const QString& classFolder, const QString& name) {
    const QString waiting = waitingFolder(classFolder);
    // Reports wait where only their student reaches them.
    if (QDir().mkpath(waiting))
        ::chmod(QFile::encodeName(pendingFolder()).constData(), 0700);
    // The folder's name first, so that no report ever waits without it.
    QFile named(waiting + QLatin1Char('/') + FolderFile);
    if (!named.open(QIODevice::ReadOnly) || QString::fromUtf8(named.readAll()) != classFolder) {
        QSaveFile file(named.fileName());
        if (!file.open(QIODevice::WriteOnly) || file.write(classFolder.toUtf8()) < 0 || !file.commit())
            return {QString(), Take::tr("the waiting folder cannot be written")};
    }
    return deliverReport(bytes, waiting, name);
}

std::vector<PendingMoved> deliverPending(const QString& unnamedFolder) {
    std::vector<PendingMoved> moved;
    const QDir pending(pendingFolder());
    for (const QString& entry : pending.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        QFile named(pending.filePath(entry) + QLatin1Char('/') + FolderFile);
        if (!named.open(QIODevice::ReadOnly) || named.size() > 4096)
            continue;
        const QString folder = QString::fromUtf8(named.readAll());
        if (!QDir::isAbsolutePath(folder))
            continue;
        PendingMoved m{folder};
        deliverFrom(pending.filePath(entry), folder, m);
        if (m.delivered + m.waiting > 0)
            moved.push_back(m);
    }
    // Reports kept before they knew their folder: the one this run names is the best guess there is.
    PendingMoved unnamed{unnamedFolder};
    deliverFrom(pending.path(), unnamedFolder, unnamed);
    if (unnamed.delivered + unnamed.waiting > 0)
        moved.push_back(unnamed);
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
