// Preloaded into a program by bench/startup.py: tells on stderr when the program's first frame has gone
// to the screen. It wraps QBackingStore::flush, through which Qt's widgets hand every frame to the
// platform, so it costs every program measured the same, whatever it shows.

#include <QBackingStore>

#include <dlfcn.h>
#include <unistd.h>

void QBackingStore::flush(const QRegion& region, QWindow* window, const QPoint& offset) {
    using Flush = void (*)(QBackingStore*, const QRegion&, QWindow*, const QPoint&);
    static const auto qtFlush =
        reinterpret_cast<Flush>(dlsym(RTLD_NEXT, "_ZN13QBackingStore5flushERK7QRegionP7QWindowRK6QPoint"));
    qtFlush(this, region, window, offset);
    static bool told = false;
    if (!told) {
        told = true;
        static const char line[] = "first frame flushed\n";
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, sizeof line - 1);
    }
}
