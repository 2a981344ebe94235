// korvane-scan's reading of answer sheets. Accuracy: a corpus of the kit's own sheet rendered, each
// row filled as people fill (or left blank), the page distorted as a scanner (clean) or a phone
// (photo-like) distorts it; per fill and per kind of scan, the silent misreads (a definite answer,
// or "no answer", that is not the truth) and the share sent to review. Speed: sheets a second on one
// core at 200 dpi, against decoding the same PNG and JPEG files alone, in the same run.
//
// Usage: bench_scan [SHEETS [SEED [doubtful]]]   (default 60 sheets of 60 rows for each kind of scan,
// seed 2026; the reader's levels were chosen on seed 2026, so report another seed beside it;
// "doubtful" marks the rows with DoubtfulMix instead of a class's mix)

#include "AnswerSheet.h"
#include "PdfFormat.h"
#include "SheetMarker.h"
#include "SheetReader.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>

namespace {

struct Tally {
    int rows = 0, misreads = 0, review = 0;
    void add(const Tally& t) {
        rows += t.rows;
        misreads += t.misreads;
        review += t.review;
    }
};

using Mix = std::vector<std::pair<const char*, double>>;
// How often each way of marking a row comes, as a class fills a sheet ("erased": a full bubble beside
// an erased one).
const Mix ClassMix{{"full", 0.70}, {"blank", 0.08}, {"60", 0.08}, {"erased", 0.05},
                   {"tick", 0.03}, {"cross", 0.03}, {"light", 0.03}};
// Rows of doubt, rare in a class, each of which may be read only as what it is or sent to review:
// an erased mark alone (no answer), a light mark or a tick beside an erased one (the mark), and a full
// bubble beside a tick or a light mark (two answers, so only review).
const Mix DoubtfulMix{{"full", 0.40},       {"erased only", 0.15}, {"light+erased", 0.15},
                      {"tick+erased", 0.15}, {"full+tick", 0.075},  {"full+light", 0.075}};

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int sheets = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    cv::setNumThreads(1); // one core

    QTemporaryDir dir;
    ExchangeTest test;
    for (int k = 1; k <= sheet::SlotsPerPage; ++k)
        test.questions.push_back({QStringLiteral("Вопрос %1").arg(k),
                                  {QStringLiteral("а"), QStringLiteral("б"), QStringLiteral("в"), QStringLiteral("г")},
                                  1 + k % 4});
    const unsigned seed = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : 2026;
    const bool doubtful = argc > 3 && std::strcmp(argv[3], "doubtful") == 0;
    const Mix& mix = doubtful ? DoubtfulMix : ClassMix;
    std::mt19937 random(seed);
    PdfOptions options{QStringLiteral("Бенчмарк"), 1, 0, true, true, MaxPdfPages, QString(64, 'b'), {}};
    const std::optional<QByteArray> pdf = writePdf(test, options, random);
    const QString pdfPath = dir.filePath("sheets.pdf");
    QFile file(pdfPath);
    if (!pdf || !file.open(QIODevice::WriteOnly) || file.write(*pdf) != pdf->size())
        return 1;
    file.close();
    int page = 0;
    for (int p = 1; p <= 10 && page == 0; ++p)
        if (readSheet(renderPdfPage(pdfPath, p, 100)).refusal.isEmpty())
            page = p;
    if (page == 0)
        return 1;
    std::map<double, cv::Mat> clean;
    for (const double dpi : {150.0, 200.0, 300.0})
        clean[dpi] = renderPdfPage(pdfPath, page, dpi);

    std::uniform_real_distribution<double> unit(0, 1), signedUnit(-1, 1);
    std::map<QString, std::map<QString, Tally>> byKind; // scan kind → fill → tally
    std::map<QString, int> refused;
    for (const QString& kind : {QStringLiteral("clean"), QStringLiteral("photo-like")}) {
        const bool photo = kind != QLatin1String("clean");
        for (int s = 0; s < sheets; ++s) {
            const double dpi = std::array<double, 3>{150, 200, 300}[std::size_t(s % 3)];
            cv::Mat image = clean[dpi].clone();
            std::vector<Mark> marks;
            std::vector<int> truth(sheet::SlotsPerPage, -1);
            std::vector<QString> fills(sheet::SlotsPerPage);
            for (int slot = 0; slot < sheet::SlotsPerPage; ++slot) {
                double pick = unit(random);
                std::size_t m = 0;
                while (m + 1 < mix.size() && pick > mix[m].second) {
                    pick -= mix[m].second;
                    ++m;
                }
                const QString fill = QString::fromLatin1(mix[m].first);
                fills[std::size_t(slot)] = fill;
                const int choice = int(unit(random) * 4) % 4;
                if (fill == QLatin1String("blank"))
                    continue;
                // The mark on the chosen bubble, then any on another.
                const QStringList parts = fill == QLatin1String("erased")        ? QStringList{"full", "erased"}
                                          : fill == QLatin1String("erased only") ? QStringList{"erased"}
                                                                                 : fill.split(QLatin1Char('+'));
                std::array<Fill, 2> f{};
                for (qsizetype k = 0; k < parts.size(); ++k)
                    (void)fillNamed(parts[k], f[std::size_t(k)]);
                // Two marks: no answer is right, only review.
                truth[std::size_t(slot)] = f[0] == Fill::Erased ? -1 : parts.size() > 1 && f[1] != Fill::Erased ? -2 : choice;
                marks.push_back({slot, choice, f[0]});
                if (parts.size() > 1)
                    marks.push_back({slot, (choice + 1 + int(unit(random) * 3)) % 4, f[1]});
            }
            drawMarks(image, dpi, marks, random);
            Distortion how;
            // A photo shows the whole page on a desk; a scan fills the image.
            if (photo)
                how = {signedUnit(random) * 5,
                       unit(random) * 3,
                       0.78 + 0.12 * unit(random),
                       0.02 * unit(random),
                       5 + 3 * unit(random),
                       0.8 + 0.7 * unit(random),
                       50,
                       0.2 + 0.3 * unit(random),
                       s % 4 == 3,
                       false,
                       int(60 + 80 * unit(random))};
            else
                how = {signedUnit(random) * 1, unit(random) * 2, 0.97 + 0.03 * unit(random), 0, 2, 0, 0, 0, s % 4 == 3};
            const cv::Mat scanned = distort(image, how, random);
            const SheetReading reading = readSheet(scanned);
            if (!reading.refusal.isEmpty() && qEnvironmentVariableIsSet("BENCH_SCAN_KEEP"))
                cv::imwrite(qPrintable(QStringLiteral("%1/refused-%2.png").arg(qEnvironmentVariable("BENCH_SCAN_KEEP")).arg(s)), scanned);
            if (!reading.refusal.isEmpty()) {
                ++refused[kind];
                std::printf("%s sheet %d (%g dpi) refused: %s\n", qPrintable(kind), s, dpi, qPrintable(reading.refusal));
                continue;
            }
            for (const RowReading& row : reading.rows) {
                Tally& t = byKind[kind][fills[std::size_t(row.slot)]];
                ++t.rows;
                if (row.state == RowReading::State::Review)
                    ++t.review;
                else if ((row.state == RowReading::State::Answer ? row.bubble : -1) != truth[std::size_t(row.slot)])
                    ++t.misreads;
            }
        }
    }
    std::printf("Accuracy, seed %u, %s, %d sheets of %d rows for each kind of scan (150, 200 and 300 dpi in turn):\n",
                seed, doubtful ? "rows of doubt" : "a class's mix", sheets, sheet::SlotsPerPage);
    std::printf("%-11s %-12s %6s %15s %10s\n", "scan", "fill", "rows", "silent misread", "to review");
    for (const auto& [kind, fillsOf] : byKind) {
        Tally all, byRule;
        for (const auto& [fill, t] : fillsOf) {
            std::printf("%-11s %-12s %6d %15d %9.1f%%\n", qPrintable(kind), qPrintable(fill), t.rows, t.misreads,
                        100.0 * t.review / std::max(1, t.rows));
            all.add(t);
            // What the printed rule asks for: a bubble filled (60 % of it at least), an erased mark
            // beside the new one, or nothing.
            if (fill == QLatin1String("full") || fill == QLatin1String("60") || fill == QLatin1String("erased") ||
                fill == QLatin1String("blank"))
                byRule.add(t);
        }
        std::printf("%-11s %-12s %6d %15d %9.1f%%\n", qPrintable(kind), "by rule", byRule.rows, byRule.misreads,
                    100.0 * byRule.review / std::max(1, byRule.rows));
        std::printf("%-11s %-12s %6d %15d %9.1f%%   sheets refused: %d\n", qPrintable(kind), "all", all.rows,
                    all.misreads, 100.0 * all.review / std::max(1, all.rows), refused[kind]);
        // A refused sheet goes to review whole.
        const int refusedRows = refused[kind] * sheet::SlotsPerPage;
        std::printf("%-11s %-12s %6d %15d %9.1f%%   (the refused sheets' rows counted as sent to review)\n",
                    qPrintable(kind), "all+ref", all.rows + refusedRows, all.misreads,
                    100.0 * (all.review + refusedRows) / std::max(1, all.rows + refusedRows));
    }

    // Speed: the same sheet, marked, as a scanner's PNG and as a JPEG, at 200 dpi.
    cv::Mat sheet200 = clean[200].clone();
    std::vector<Mark> marks;
    for (int slot = 0; slot < sheet::SlotsPerPage; ++slot)
        marks.push_back({slot, slot % 4, Fill::Full});
    drawMarks(sheet200, 200, marks, random);
    const int runs = 40;
    for (const char* format : {".png", ".jpg"}) {
        std::vector<uchar> bytes;
        cv::imencode(format, sheet200, bytes, {cv::IMWRITE_JPEG_QUALITY, 85});
        double decode = 1e9, whole = 1e9;
        for (int round = 0; round < 3; ++round) {
            decode = std::min(decode, seconds([&] {
                                  for (int r = 0; r < runs; ++r)
                                      cv::imdecode(bytes, cv::IMREAD_GRAYSCALE);
                              }));
            whole = std::min(whole, seconds([&] {
                                 for (int r = 0; r < runs; ++r)
                                     if (!readSheet(cv::imdecode(bytes, cv::IMREAD_GRAYSCALE)).refusal.isEmpty())
                                         std::exit(1);
                             }));
        }
        std::printf("Speed, 200 dpi %s on one core: %.1f sheets/s decoded and read, %.1f decoded alone: %.2f× the "
                    "decoding\n",
                    format + 1, runs / whole, runs / decode, whole / decode);
    }
    return 0;
}
