// What a save of a 300-question test costs through the file layer, against a plain write, fdatasync
// and rename of the same bytes, on tmpfs and on a disk folder: medians over many rounds, and the page
// faults of each, printed as ratios measured in the same run.
//
// Usage: bench_save [DISK_FOLDER] [ROUNDS]   (default: the current folder, 300 rounds)

#include "RecordFile.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

struct Cost {
    double medianMicroseconds;
    double faultsPerSave;
};

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

Cost measure(int rounds, const std::function<bool()>& save) {
    std::vector<double> times;
    long faults = 0;
    for (int i = 0; i < rounds; ++i) {
        const long before = minorFaults();
        const auto start = std::chrono::steady_clock::now();
        if (!save()) {
            std::fprintf(stderr, "bench_save: a save failed\n");
            std::exit(1);
        }
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        faults += minorFaults() - before;
    }
    std::nth_element(times.begin(), times.begin() + rounds / 2, times.end());
    return {times[std::size_t(rounds / 2)], double(faults) / rounds};
}

} // namespace

int main(int argc, char** argv) {
    const QString disk = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    const int rounds = argc > 2 ? std::max(10, std::atoi(argv[2])) : 300;
    QuestionTable table(301);
    for (std::size_t k = 1; k <= 300; ++k) {
        table[k].Total = 300;
        table[k].AskCount = 10;
        table[k].QuestionText.assign(std::string(200, 'q'));
        for (int n = 1; n <= 4; ++n)
            answer(table[k], n).assign(std::string(100, char('a' + n)));
        table[k].CorrectAnswer = 1;
    }
    QByteArray bytes;
    for (std::size_t k = 1; k <= 300; ++k)
        bytes.append(reinterpret_cast<const char*>(&table[k]), sizeof(TQuestion));

    std::vector<std::pair<const char*, QString>> places;
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        places.emplace_back("tmpfs", QStringLiteral("/dev/shm"));
    places.emplace_back("disk", disk);
    for (const auto& [kind, root] : places) {
        QTemporaryDir folder(root + QStringLiteral("/bench-save-XXXXXX"));
        const QString target = folder.filePath(QStringLiteral("test.tst"));
        const QByteArray name = QFile::encodeName(target);
        const QByteArray temporary = QFile::encodeName(folder.filePath(QStringLiteral("test.tst.new")));
        const auto plain = [&] {
            const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            const bool ok = fd >= 0 && ::write(fd, bytes.constData(), std::size_t(bytes.size())) == bytes.size() &&
                            ::fdatasync(fd) == 0;
            return ::close(fd) == 0 && ok && ::rename(temporary.constData(), name.constData()) == 0;
        };
        const auto kit = [&] {
            RecordFile file(target);
            file.create();
            file.reserve(300);
            for (std::size_t k = 1; k <= 300; ++k)
                file.write(table[k]);
            file.close();
            return file.takeError() == FileError::None;
        };
        measure(rounds / 10, plain); // warm both paths up
        measure(rounds / 10, kit);
        const Cost base = measure(rounds, plain);
        const Cost save = measure(rounds, kit);
        std::printf("%-5s a save is %.2fx a plain write+fdatasync+rename (median %.0f us vs %.0f us); "
                    "page faults %.1f vs %.1f per save\n",
                    kind, save.medianMicroseconds / base.medianMicroseconds, save.medianMicroseconds,
                    base.medianMicroseconds, save.faultsPerSave, base.faultsPerSave);
    }
    return 0;
}
