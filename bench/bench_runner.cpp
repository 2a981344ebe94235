// Loading the largest test and running a whole run of it, each as a ratio to one plain read of the
// same file measured in the same run. Usage: bench_runner [rounds]

#include "TestRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct NullWindow : RunnerWindow {
    void setLabelText(RunnerLabel, const QString&) override {}
    void setMemoText(const QString&) override {}
    void hideLabel(RunnerLabel) override {}
    void hideStartButton() override {}
    void announce(const QString&) override {}
};

template <typename F> double medianSeconds(int rounds, F&& work) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto begin = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    std::nth_element(times.begin(), times.begin() + rounds / 2, times.end());
    return times[static_cast<std::size_t>(rounds / 2)];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2001;
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());

    QByteArray bytes;
    for (int k = 1; k <= MaxTotal; ++k) {
        TQuestion q{};
        q.Total = MaxTotal;
        q.AskCount = MaxAskCount;
        q.QuestionText.assign(std::string(200, 'q'));
        q.CorrectAnswer = 1;
        bytes.append(reinterpret_cast<const char*>(&q), sizeof q);
    }
    QFile out("test.tst");
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return 1;
    out.close();

    NullWindow window;
    std::size_t sink = 0;
    const double plain = medianSeconds(rounds, [&] {
        QFile file("test.tst");
        file.open(QIODevice::ReadOnly);
        sink += static_cast<std::size_t>(file.readAll().size());
    });
    const double load = medianSeconds(rounds, [&] {
        TestRun run(window);
        sink += run.load();
    });
    TestRun loaded(window);
    if (!loaded.load())
        return 1;
    const double wholeRun = medianSeconds(rounds, [&] {
        TestRun run = loaded;
        run.start();
        for (int i = 0; i < MaxAskCount; ++i)
            run.cli(1);
        sink += static_cast<std::size_t>(run.shown());
    });

    std::printf("plain read of %lld bytes: %.1f us (baseline)\n", static_cast<long long>(bytes.size()), plain * 1e6);
    std::printf("load 300 questions:       %.2fx baseline (%.1f us)\n", load / plain, load * 1e6);
    std::printf("whole 150-question run:   %.2fx baseline (%.1f us)\n", wholeRun / plain, wholeRun * 1e6);
    return sink == 0 ? 1 : 0;
}
