// Failures the kernel will not give on demand, preloaded into one program by a test:
//   KIT_FAIL_CREATE_UNDER=DIR KIT_FAIL_CREATE_ERRNO=N  a new file (O_CREAT or O_TMPFILE) under DIR
//                                                      fails with errno N
//   KIT_FAIL_PWRITE_AFTER=N                            pwrite writes N bytes in all, then fails with EIO
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

template <typename Function> Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool refusedCreate(const char* path, int flags) {
    const char* under = getenv("KIT_FAIL_CREATE_UNDER");
    const char* error = getenv("KIT_FAIL_CREATE_ERRNO");
    if (!under || !error || !path || strncmp(path, under, strlen(under)) != 0)
        return false;
    if (!(flags & O_CREAT) && (flags & O_TMPFILE) != O_TMPFILE)
        return false;
    errno = std::atoi(error);
    return true;
}

ssize_t limitedPwrite(const char* name, int fd, const void* data, size_t size, off_t offset) {
    static long long left = -2;
    if (left == -2) {
        const char* after = std::getenv("KIT_FAIL_PWRITE_AFTER");
        left = after ? std::atoll(after) : -1;
    }
    const auto write = real<ssize_t (*)(int, const void*, size_t, off_t)>(name);
    if (left < 0)
        return write(fd, data, size, offset);
    if (left == 0) {
        errno = EIO;
        return -1;
    }
    const ssize_t n = write(fd, data, size < size_t(left) ? size : size_t(left), offset);
    if (n > 0)
        left -= n;
    return n;
}

} // namespace

extern "C" {

// The mode argument is there only when a file may be made.
#define KIT_MODE_ARGUMENT                                                                                              \
    mode_t mode = 0;                                                                                                   \
    if (flags & (O_CREAT | O_TMPFILE)) {                                                                               \
        va_list args;                                                                                                  \
        va_start(args, flags);                                                                                         \
        mode = mode_t(va_arg(args, unsigned));                                                                         \
        va_end(args);                                                                                                  \
    }

int open(const char* path, int flags, ...) {
    KIT_MODE_ARGUMENT
    return refusedCreate(path, flags) ? -1 : real<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}
int open64(const char* path, int flags, ...) {
    KIT_MODE_ARGUMENT
    return refusedCreate(path, flags) ? -1 : real<int (*)(const char*, int, ...)>("open64")(path, flags, mode);
}
int openat(int dir, const char* path, int flags, ...) {
    KIT_MODE_ARGUMENT
    return refusedCreate(path, flags) ? -1
                                      : real<int (*)(int, const char*, int, ...)>("openat")(dir, path, flags, mode);
}
int openat64(int dir, const char* path, int flags, ...) {
    KIT_MODE_ARGUMENT
    return refusedCreate(path, flags) ? -1
                                      : real<int (*)(int, const char*, int, ...)>("openat64")(dir, path, flags, mode);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    return limitedPwrite("pwrite", fd, data, size, offset);
}
ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset) {
    return limitedPwrite("pwrite64", fd, data, size, offset);
}
}
