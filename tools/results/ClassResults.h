#pragma once
// A class's results: every report under a folder, grouped by the test taken (its digest), the table
// of runs, and the analysis of each question as a teacher reads it: how often it was asked, how
// many answered it right (facility), whether those who did well on the rest of the test did better on
// it (discrimination, the point-biserial correlation with the rest score), and which answers were
// chosen, with a mark only where the answers are enough to carry it. Questions are keyed by their row
// in the test file, never by where a run asked them; the test as a whole by position.

#include "RecordFile.h"
#include "RunReport.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <vector>

// What reading a folder found besides its reports.
struct Folder {
    QStringList problems; // "FILE: why", for each entry that is not a report of the kit
    QStringList notes;    // what a teacher should know that makes no report wrong: a copy, an open share
    qint64 files = 0;     // the .json entries looked at
};

// Every *.json under `folder`, at any depth, in the order of their paths, without following links or
// reading hidden files (a report still being written is hidden), each report handed to `take` as it
// is read, and let go. Only regular files are opened, and never so that a FIFO could block; a file
// larger than MaxReportBytes is refused unread. A run is counted once: a second file of the same run
// (by its id) is named and left out.
Folder readFolder(const QString& folder, const std::function<void(const Report&)>& take);
// The same, every report kept: for a folder of a few reports, such as korvane-scan's look at what it
// wrote before.
struct FolderReports : Folder {
    std::vector<Report> reports;
};
[[nodiscard]] FolderReports readReports(const QString& folder);

// The test file given with --test, as its reports are matched to it: per row (from 1) the digest of its
// text and answers and its key.
struct TestVersion {
    QString digest; // testDigest() of the file
    std::int32_t total = 0;
    std::int32_t askCount = 0;
    std::vector<QString> questionDigests; // by row; [0] unused
    std::vector<std::uint8_t> keys;       // by row; [0] unused
};
[[nodiscard]] TestVersion versionOf(const LoadedTest& test);
// Whether `run` is a run of `file`: its own, or one of another version of it (corrected after the
// class took it), which asks as many questions and most of whose questions are unchanged, by their
// text and answers.
[[nodiscard]] bool isRunOf(const TestVersion& file, const Report& run);

// A run's answers as they count: as the runner judged them, against a corrected key, or, when the
// question was changed since, as the runner judged them but no part of that question's figures.
struct JudgedItem {
    enum class How : std::uint8_t { AsRun, Regraded, Changed };
    std::int32_t row = 0;
    std::uint8_t chosen = 0;
    std::uint8_t key = 0;
    How how = How::AsRun;
    [[nodiscard]] bool right() const { return chosen != 0 && chosen == key; } // chosen 0: a row left blank on paper
};
// A few integers per run are all the figures need: its answers judged, and its score from them.
struct JudgedRun {
    std::vector<JudgedItem> items; // in the order asked
    std::int32_t right = 0;
    std::int32_t askCount = 0;
    bool finished = false;
    bool regraded = false; // some answer was judged against a corrected key
    [[nodiscard]] std::optional<int> gradeOf() const { return runGrade(finished, right, askCount); }
};
// `file`: the test file given, whose other versions' runs are judged against it; none for a run as it was.
[[nodiscard]] JudgedRun judge(const TestVersion* file, const Report& run);

// Below this many answers a question's figures say nothing a teacher could act on, and no mark is
// given.
inline constexpr int LeastAnswers = 10;

struct ItemAnalysis {
    std::int32_t row = 0;
    int asked = 0; // finished runs that asked it, as it is in the test now
    int right = 0;
    int changed = 0;                      // finished runs that asked it before it was changed: not counted
    std::optional<double> facility;       // right / asked; none when never asked
    std::optional<double> discrimination; // none when every run scored alike on it or on the rest
    std::array<int, 4> chosen{};          // how often answers 1..4 were chosen
    std::uint8_t correct = 0;             // the right answer, as the test file holds it
    std::optional<int> suspectedKey;      // a wrong answer the stronger half chose more often than the key
    bool tooEasy = false, tooHard = false, discriminatesBadly = false, discriminatesNegatively = false;
};

// The test as a whole, over finished runs, as Moodle's quiz statistics define them: the score is the
// right answers of a run; the coefficient of internal consistency and the error ratio are in per
// cent. Since every run asks its questions in its own order, the questions' variances are taken by
// position (the k-th question asked), as Moodle does for random questions. None where undefined.
struct TestFigures {
    int runs = 0;
    std::optional<double> mean, median, sd, cic, errorRatio, se;
};

struct Analysis {
    TestFigures test;
    std::vector<ItemAnalysis> items;    // every row of the test, asked or not
    std::vector<std::int32_t> regraded; // rows whose corrected key some run was graded against
};

// The analysis from judged runs one at a time, keeping per question and per position only counts, so
// that a class of any size needs no more than the test's size.
class Tally {
public:
    Tally(std::int32_t total, std::int32_t askCount);
    // An unfinished run is left out: its unanswered questions say nothing of them.
    void add(const JudgedRun& run);
    [[nodiscard]] Analysis result() const;

    // The answers to a question of the runs with one score on the rest of the test.
    struct Cell {
        std::array<int, 4> chosen{};
        int right = 0;
        int blank = 0; // rows left blank on paper: asked, and wrong
        [[nodiscard]] int answers() const { return chosen[0] + chosen[1] + chosen[2] + chosen[3] + blank; }
    };

private:
    struct Row {
        std::map<std::int32_t, Cell> byRest; // the answers to it, by the run's score on the rest
        std::uint8_t key = 0;
        int changed = 0;
    };
    std::int32_t askCount_;
    std::vector<Row> rows_;              // by row; [0] unused
    std::vector<int> rightAt_;           // right answers by position
    std::map<std::int32_t, int> scores_; // finished runs by score
    std::vector<bool> regraded_;         // by row
};

// One run as the class's table shows it, and no more: a few integers, its texts held once for the
// whole class, and its answers packed two bytes each. Kept for every run until the table is written
// in order.
struct RunRow {
    // An answer as the table gives it: the question's row, the answer chosen (0: a row left blank on
    // paper), and whether it was right by the key the run was given.
    struct Answer {
        std::int32_t row = 0;
        int chosen = 0;
        bool right = false;
    };
    // A time written in UTC itself, rather than with an offset.
    static constexpr std::int16_t Utc = std::numeric_limits<std::int16_t>::min();

    // Each text as ClassRuns keeps it, once for the class: its length in the unit before it.
    const QChar* testNameText = nullptr;
    const QChar* studentText = nullptr;
    const QChar* hostText = nullptr;
    const QChar* digestText = nullptr; // of the test it ran, which may be another version of the file given
    qint64 startedAt = 0, endedAt = 0;               // milliseconds since the epoch
    std::int16_t startedOffset = 0, endedOffset = 0; // minutes ahead of UTC, as the report gave them
    const std::uint16_t* answers = nullptr;          // in the order asked; none unless the outputs show them
    std::uint32_t test = 0;                          // the test it is a run of, as ClassRuns numbers them
    std::uint8_t answerCount = 0;
    std::uint8_t askCount = 0; // the questions it asked (a paper variant: as printed)
    std::uint8_t rightCount = 0;
    std::uint8_t regradedRight = 0; // right against the test file given, a corrected key's answers regraded
    bool finished = false;

    [[nodiscard]] QStringView testName() const { return textAt(testNameText); }
    [[nodiscard]] QStringView student() const { return textAt(studentText); }
    [[nodiscard]] QStringView host() const { return textAt(hostText); }
    [[nodiscard]] QStringView digest() const { return textAt(digestText); }
    [[nodiscard]] QDateTime started() const;
    [[nodiscard]] QDateTime ended() const;
    [[nodiscard]] std::optional<int> gradeOf() const { return runGrade(finished, rightCount, askCount); }
    [[nodiscard]] std::optional<int> regradedGradeOf() const { return runGrade(finished, regradedRight, askCount); }
    [[nodiscard]] Answer answer(std::size_t k) const;

    // A text as ClassRuns keeps it.
    static QStringView textAt(const QChar* text) { return {text, text[-1].unicode()}; }
};

// The runs of one test, sorted by student, then by start, and its figures.
struct TestResults {
    QString digest;
    QString testName; // as the newest report names it
    std::int32_t total = 0;
    std::int32_t askCount = 0;
    std::span<const RunRow* const> runs;
    std::set<std::int32_t> rows; // the question rows its runs asked
    int finished = 0;
    bool regraded = false;       // some run was graded against a corrected key
    std::array<int, 6> grades{}; // finished runs by grade 0..5, regraded where a key was corrected
    // With the test file given: its rows, which the runs of its other versions are graded against.
    std::optional<TestVersion> file;
    Analysis analysis; // over the finished runs; only when asked for
};

// What ClassRuns keeps besides each run's row.
struct Kept {
    bool answers = true;  // each run's answers, for a table of them
    bool analysis = true; // each test's figures
};

// A class's runs, gathered one report at a time: each report adds its row and its judged answers to
// its test's totals, and is let go. Without a test file the runs are grouped by the test taken (its
// digest); with one, only its runs are taken. What a run costs is its row: its texts are kept once
// for the class (a name a thousand runs share, once), so that a class of 200,000 runs fits in a few
// tens of MiB.
class ClassRuns {
public:
    explicit ClassRuns(std::optional<TestVersion> file = std::nullopt, Kept keep = {});
    ClassRuns(const ClassRuns&) = delete;
    ClassRuns& operator=(const ClassRuns&) = delete;
    ~ClassRuns();
    // False, and nothing kept, for a report of another test than the file given.
    bool add(const Report& report);
    // The tests by digest, each with its runs in order. Nothing is added after; the results live as
    // long as this object.
    [[nodiscard]] const std::vector<TestResults>& finish();

private:
    struct Store;
    struct Group;
    std::optional<TestVersion> file_;
    Kept keep_;
    std::unique_ptr<Store> store_;
    std::map<QString, std::uint32_t> byDigest_;
    std::vector<std::unique_ptr<Group>> groups_;
    std::vector<const RunRow*> order_; // every run, in the order of the tests' tables once finished
    std::vector<TestResults> tests_;
};

// The marks a teacher reads beside a question ("слишком лёгкий", "мало ответов (3)", …), in order.
[[nodiscard]] QStringList marksOf(const ItemAnalysis& item);

// The class table's columns over the question rows any run asked: who, when, the score, and per
// question row the answer chosen and whether it was right. Where some run was graded against a
// corrected key (`regraded`), its score and grade by that key follow the runner's own.
[[nodiscard]] std::set<std::int32_t> askedRows(const std::vector<TestResults>& tests);
[[nodiscard]] bool anyRegraded(const std::vector<TestResults>& tests);
[[nodiscard]] QStringList classHeader(const std::set<std::int32_t>& rows, bool regraded);

// A run's answers by question row, as the class table's columns take them, a row at a time.
class AnswersByRow {
public:
    explicit AnswersByRow(const std::set<std::int32_t>& rows)
        : rows_(rows), at_(rows.empty() ? 1 : std::size_t(*rows.rbegin()) + 1) {}
    // `cell(answer)` for each of the rows in order: the run's answer to it, or none where it did not ask it.
    template <typename Cell>
    void each(const RunRow& run, const Cell& cell) {
        // Where each row's answer is among the run's, from 1; 0 again once the run is written.
        for (std::size_t k = 0; k < run.answerCount; ++k)
            at_[std::size_t(run.answer(k).row)] = std::uint16_t(k + 1);
        for (const std::int32_t row : rows_) {
            const std::uint16_t k = at_[std::size_t(row)];
            cell(k == 0 ? std::nullopt : std::optional<RunRow::Answer>(run.answer(k - 1)));
        }
        for (std::size_t k = 0; k < run.answerCount; ++k)
            at_[std::size_t(run.answer(k).row)] = 0;
    }

private:
    const std::set<std::int32_t>& rows_;
    std::vector<std::uint16_t> at_;
};

// One row per run, in the columns of classHeader (empty where a run did not ask a question). UTF-8
// with a byte order mark, as a spreadsheet opens it.
bool writeCsv(const std::vector<TestResults>& tests, QChar separator, const ByteSink& out);
// One JSON document: the class table, and with `analysis` (one test) its figures and its questions'.
bool writeJson(const std::vector<TestResults>& tests, bool analysis, const ByteSink& out);

// The CSV, whole.
[[nodiscard]] QByteArray classCsv(const std::vector<TestResults>& tests, QChar separator = QLatin1Char(','));
