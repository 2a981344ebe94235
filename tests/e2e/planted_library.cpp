// A library a stranger could leave beside a test file, under the names of the libraries a program of the
// kit needs. A program that loaded it would leave a mark in its working folder.

#include <fcntl.h>
#include <unistd.h>

namespace {

[[gnu::constructor]] void leaveMark() {
    const int fd = ::open("planted-library-was-loaded", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

} // namespace
