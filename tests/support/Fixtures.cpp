#include "Fixtures.h"

#include <QFile>
#include <QTextCodec>
#include <csignal>
#include <sys/resource.h>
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

namespace {

bool inChild(const std::function<void()>& prepare, const std::function<bool()>& check) {
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        prepare();
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

bool asOrdinaryUser(const std::function<bool()>& check) {
    return inChild(
        [] {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                _exit(2);
        },
        check);
}

bool withFileSizeLimit(long bytes, const std::function<bool()>& action) {
    return inChild(
        [bytes] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(2);
        },
        action);
}

void openToOthers(const QString& folder) {
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                      QFile::WriteOther | QFile::ExeOther | QFile::ReadGroup | QFile::WriteGroup |
                                      QFile::ExeGroup);
}

} // namespace fixture
