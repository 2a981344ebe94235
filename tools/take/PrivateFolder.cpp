#include "PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Prefix = QStringLiteral("korvane-take.");
const QString OwnerFile = QStringLiteral("owner");

// A process by its id and the time it started (field 22 of /proc/PID/stat), so that a process id used
// again by another program is not taken for the owner.
QByteArray processIdentity(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // The program's name, in parentheses, may hold spaces: count the fields after its end.
    const qsizetype end = line.lastIndexOf(')');
    if (end < 0)
        return {};
    const QList<QByteArray> fields = line.mid(end + 2).split(' ');
    return fields.size() > 19 ? QByteArray::number(pid) + ' ' + fields[19] : QByteArray();
}

} // namespace

PrivateFolder::PrivateFolder() {
    QByteArray name = QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + Prefix + QStringLiteral("XXXXXX"));
    if (::mkdtemp(name.data()) == nullptr)
        return;
    path_ = QFile::decodeName(name);
    QFile owner(filePath(OwnerFile));
    if (!owner.open(QIODevice::WriteOnly) || owner.write(processIdentity(::getpid()) + '\n') < 0) {
        QDir(path_).removeRecursively();
        path_.clear();
    }
}

PrivateFolder::~PrivateFolder() {
    if (!path_.isEmpty())
        QDir(path_).removeRecursively();
}

int PrivateFolder::removeStale() {
    int removed = 0;
    const QDir root(QDir::tempPath());
    for (const QString& entry :
         root.entryList({Prefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoSymLinks | QDir::Hidden)) {
        const QString folder = root.filePath(entry);
        struct stat info {};
        // Only this user's own folders, never one reached through a link.
        if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != ::getuid())
            continue;
        QFile owner(folder + QLatin1Char('/') + OwnerFile);
        if (!owner.open(QIODevice::ReadOnly))
            continue; // being made this moment, or not one of ours
        const QByteArray identity = owner.readAll().trimmed();
        const qsizetype space = identity.indexOf(' ');
        bool ok = false;
        const qint64 pid = identity.left(space).toLongLong(&ok);
        if (!ok || space < 0 || processIdentity(pid) == identity)
            continue;
        if (QDir(folder).removeRecursively())
            ++removed;
    }
    return removed;
}
