#include "Fixtures.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fixture {

QByteArray cp1251(const QString& text) {
    return QTextCodec::codecForName("Windows-1251")->fromUnicode(text);
}

QByteArray numberedTest(int total, int askCount) {
    QByteArray bytes;
    for (int k = 1; k <= total; ++k) {
        Record r{total, askCount, cp1251(QStringLiteral("Вопрос %1").arg(k)), {}, std::uint8_t((k - 1) % 4 + 1)};
        for (int a = 0; a < 4; ++a)
            r.answers[a] = cp1251(QStringLiteral("Ответ %1.%2").arg(k).arg(a + 1));
        bytes += recordBytes(r);
    }
    return bytes;
}

bool inChild(const Child& child, const std::function<bool()>& check) {
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        alarm(child.seconds);
        if (child.fileSizeLimit >= 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(child.fileSizeLimit), static_cast<rlim_t>(child.fileSizeLimit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(2);
        }
        if (child.ordinaryUser && geteuid() == 0 && (setgid(ordinaryGid()) != 0 || setuid(ordinaryUid()) != 0))
            _exit(2);
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

unsigned ordinaryUid() {
    return geteuid() == 0 ? 65534 : geteuid();
}
unsigned ordinaryGid() {
    return geteuid() == 0 ? 65534 : getegid();
}

void openToOthers(const QString& folder) {
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther | QFile::ReadGroup | QFile::WriteGroup |
                                      QFile::ExeGroup);
}

namespace {

bool make(Odd kind, const QString& path, const QByteArray& bytes) {
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case Odd::Fifo:
        return mkfifo(name.constData(), 0666) == 0;
    case Odd::Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (name.size() >= qsizetype(sizeof address.sun_path))
            return false;
        std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        const bool bound = fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0)
            close(fd);
        return bound;
    }
    case Odd::DeviceLink: {
        // The null device's numbers, on a node of the test's own.
        const QByteArray node = name + ".device";
        return geteuid() == 0 && mknod(node.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
               symlink(node.constData(), name.constData()) == 0;
    }
    case Odd::WriteOnly:
    case Odd::Unreadable:
        return writeFile(path, bytes) && chmod(name.constData(), kind == Odd::WriteOnly ? 0200 : 0) == 0;
    case Odd::Folder:
        return mkdir(name.constData(), 0777) == 0;
    }
    return false;
}

} // namespace

bool makeOdd(Odd kind, const QString& path, const QByteArray& bytes) {
    const QByteArray name = QFile::encodeName(path);
    return make(kind, path, bytes) && lchown(name.constData(), ordinaryUid(), ordinaryGid()) == 0 &&
           (kind != Odd::DeviceLink || lchown((name + ".device").constData(), ordinaryUid(), ordinaryGid()) == 0);
}

QString stateOf(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (lstat(name.constData(), &st) != 0)
        return QStringLiteral("nothing");
    QString state = QStringLiteral("type %1 inode %2 mode %3 owner %4:%5 size %6 changed %7.%8")
                        .arg(st.st_mode & S_IFMT, 0, 8)
                        .arg(st.st_ino)
                        .arg(st.st_mode & 07777, 0, 8)
                        .arg(st.st_uid)
                        .arg(st.st_gid)
                        .arg(st.st_size)
                        .arg(st.st_mtim.tv_sec)
                        .arg(st.st_mtim.tv_nsec);
    if (S_ISREG(st.st_mode)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            state += QStringLiteral(" bytes ") +
                     QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
    }
    if (S_ISLNK(st.st_mode)) // and what it points to
        state += QStringLiteral(" -> ") + stateOf(QFileInfo(path).symLinkTarget());
    return state;
}

} // namespace fixture
