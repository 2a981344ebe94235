// A libFuzzer target over one of the checks of HostileFile.h, chosen by KIT_FUZZ_CHECK when built.

#include "HostileFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static QTemporaryDir folder(QFileInfo::exists(QStringLiteral("/dev/shm"))
                                    ? QStringLiteral("/dev/shm/kit-fuzz-XXXXXX")
                                    : QDir::tempPath() + "/kit-fuzz-XXXXXX");
    return QDir::setCurrent(folder.path()) ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString failure = KIT_FUZZ_CHECK(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        std::abort();
    }
    return 0;
}
