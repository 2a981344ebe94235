#pragma once
// The record a run leaves when asked (test --report FILE): one JSON object. korvane-take adds the
// student's name and the host, and korvane-results reads a folder of them. A report comes from
// whoever could write the folder, so reading one checks every field and refuses what no run of the
// kit could have written.

#include "TestRun.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

// Where a paper run came from: the sheet korvane-scan read. A paper variant asks as many questions as
// it was printed with, and a row left blank has no answer (chosen 0).
struct PaperSource {
    QString scan; // the scanned file's name, without its folder
    int page = 1; // in that file
    int variant = 1;
    std::int32_t asked = 0;
    QString image; // SHA-256 of the page's pixels, by which a second scan of it is known
};

// The grade of a run of `asked` questions, `right` of them answered right: a finished run's; an
// unfinished one has none.
[[nodiscard]] inline std::optional<int> runGrade(bool finished, std::int32_t right, std::int32_t asked) {
    if (!finished || asked < 1)
        return std::nullopt;
    return grade(right, asked);
}

struct Report {
    QString testName;   // the test file's name, without its folder
    QString testDigest; // testDigest() of the test run
    std::int32_t total = 0;
    std::int32_t askCount = 0;
    QDateTime started;
    QDateTime ended;
    bool finished = false;
    std::int32_t rightCount = 0;
    std::vector<RunRecord::Item> items; // in the order asked
    // questionDigest() of each item's question, beside it; empty in a report written before they were
    // kept, which korvane-results then matches only to the very test it was taken from.
    std::vector<QString> questionDigests;
    QString student; // added by korvane-take; empty from the runner alone
    QString host;
    // A random UUID the runner gives each run, so that a run is counted once wherever its file is
    // copied; empty in reports written before it was added.
    QString runId;
    std::optional<PaperSource> paper; // "source": "paper"
    [[nodiscard]] std::int32_t asked() const { return paper ? paper->asked : askCount; }
    [[nodiscard]] std::optional<int> gradeOf() const { return runGrade(finished, rightCount, asked()); }
};

// Whether a text holds no control character (a student's name, a host's): only such are reported.
[[nodiscard]] bool printable(const QString& text);
// The text without its control characters, so that it may be reported.
[[nodiscard]] QString printableOnly(QString text);

// The longest student's name a report holds, in characters.
inline constexpr qsizetype MaxStudentLength = 200;
// A student's name as typed or given, as it is reported: without control characters, its spaces made
// single; empty when nothing is left. It may still be longer than MaxStudentLength.
[[nodiscard]] QString studentName(const QString& typed);

// A question's text and answers as the run showed them, without its key, in hex: a corrected key
// leaves it as it was, so a class's answers can be graded again against the corrected test.
[[nodiscard]] QString questionDigest(const TQuestion& question);

// Reports larger than this are refused unread: a run of 150 questions needs under 20 KiB.
inline constexpr qint64 MaxReportBytes = 1 << 20;

// The report of a run of `test` named `testName`, ended at `ended`; nothing before "Начать".
[[nodiscard]] std::optional<Report> reportOf(const TestRun& run, const QString& testName, const QDateTime& ended);
[[nodiscard]] QByteArray toJson(const Report& report);
// The report in `bytes`, or why it is not one: "not JSON", "not a report of the kit", or the field
// that is wrong.
[[nodiscard]] std::optional<Report> parseReport(const QByteArray& bytes, QString& why);
