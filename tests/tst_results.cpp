// A class's results from a folder of reports: what is read and what is named, the figures of each
// question against ones worked out by hand, and the CSV a teacher opens in a spreadsheet.

#include "ClassResults.h"
#include "Fixtures.h"
#include "ResultsPdf.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace {

// A finished (or not) run of a test of `total` questions asking `asked.size()`: each item its row and
// whether it was answered right; the right answer is always 1, a wrong choice 2.
Report run(const QString& student, std::vector<std::pair<int, bool>> asked, int total = 10, bool finished = true,
           int askCount = 0) {
    Report r;
    r.testName = "урок.tst";
    r.testDigest = QString(64, 'c');
    r.total = total;
    r.askCount = askCount > 0 ? askCount : int(asked.size());
    r.started = QDateTime::fromString("2026-12-22T09:00:00+03:00", Qt::ISODate).addSecs(student.size());
    r.ended = r.started.addSecs(300);
    r.finished = finished;
    for (const auto& [row, right] : asked) {
        r.items.push_back({row, std::uint8_t(right ? 1 : 2), 1});
        r.rightCount += right ? 1 : 0;
    }
    r.student = student;
    r.host = "pc1";
    return r;
}

} // namespace

class ResultsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    void write(const QString& name, const QByteArray& bytes) {
        QVERIFY(QDir().mkpath(QFileInfo(dir.filePath(name)).path()));
        QVERIFY(fixture::writeFile(dir.filePath(name), bytes));
    }

private Q_SLOTS:
    // Good reports are read wherever they lie; every other file is named with why, and the rest read.
    void aFolderWithMoreThanReports() {
        write("a/1.json", toJson(run("Аня", {{1, true}, {2, false}, {3, true}})));
        write("b/c/2.json", toJson(run("Боря", {{4, true}, {2, true}, {5, false}})));
        write("damaged.json", toJson(run("Вера", {{1, true}, {2, true}, {3, true}})).left(100));
        write("foreign.json", R"({"name": "not ours", "grade": 5})");
        write("array.json", "[1, 2, 3]");
        write("empty.json", "");
        write("oversized.json", QByteArray(MaxReportBytes + 1, ' '));
        write("lying.json", QByteArray(toJson(run("Гена", {{1, false}, {2, false}, {3, false}})))
                                .replace("\"right\": 0", "\"right\": 3"));
        write("notes.txt", "not a report, and not looked at");
        write(".korvane-report-Ab12Cd", toJson(run("Дина", {{1, true}, {2, true}, {3, true}}))); // being written
        const Folder folder = readFolder(dir.path());
        QCOMPARE(folder.reports.size(), std::size_t(2));
        QCOMPARE(folder.files, qint64(8));
        const QString problems = folder.problems.join('\n');
        QCOMPARE(folder.problems.size(), 6);
        for (const char* said : {"damaged.json: not JSON, or cut short", "foreign.json: not a report of the kit",
                                 "array.json: not JSON", "empty.json: empty", "oversized.json: larger than 1024 KiB",
                                 "lying.json: the field 'right' is missing or wrong"})
            QVERIFY2(problems.contains(QLatin1String(said)), qPrintable(problems));
        const std::vector<TestResults> tests = byTest(folder);
        QCOMPARE(tests.size(), std::size_t(1));
        QCOMPARE(tests[0].runs[0]->student, QStringLiteral("Аня"));

        // The command says the same, prints a line per run, and ends with 1 for the files it refused.
        QProcess tool;
        tool.start(KIT_RESULTS_BINARY, {dir.path()});
        QVERIFY(tool.waitForFinished(20000));
        QCOMPARE(tool.exitCode(), 1);
        const QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[1].startsWith("Аня\t2026-12-22T09:00:03+03:00\t2/3\t3\tfinished"), qPrintable(lines[1]));
        QCOMPARE(QString::fromUtf8(tool.readAllStandardError()).count('\n'), 6);

        // A folder with no report, or none of the test named, writes nothing and says so.
        QVERIFY(QDir().mkpath(dir.filePath("none")));
        tool.start(KIT_RESULTS_BINARY, {dir.filePath("none"), "-o", dir.filePath("none.csv")});
        QVERIFY(tool.waitForFinished(20000));
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY(QString::fromUtf8(tool.readAllStandardError()).contains("no report found"));
        QVERIFY(!QFile::exists(dir.filePath("none.csv")));
    }

    // Six students, five questions each, worked out by hand (population figures; the rest score is the
    // run's right answers less this one):
    //   scores 4, 3, 3, 3, 5, 1; question 1 right for all but the last: facility 5/6, discrimination
    //   (8/36) / (sqrt(5)/6 · sqrt(32)/6) = 8 / sqrt(160) = 0.6325; questions 2 and 3: 1/2 and
    //   (1/6) / (1/2 · sqrt(8/9)) = 0.3536; question 4: 1/3 and 0.1104 (badly); question 5 right for
    //   all: too easy, no discrimination.
    void figuresWorkedOutByHand() {
        const std::vector<std::array<bool, 4>> answers{{true, true, true, false},  {true, true, false, false},
                                                       {true, false, true, false}, {true, false, false, true},
                                                       {true, true, true, true},   {false, false, false, false}};
        std::vector<Report> reports;
        int n = 0;
        for (const auto& a : answers) {
            // Each run asks the questions in its own order; the rows are what count.
            std::vector<std::pair<int, bool>> asked{{5, true}, {4, a[3]}, {1, a[0]}, {3, a[2]}, {2, a[1]}};
            std::rotate(asked.begin(), asked.begin() + n % 5, asked.end());
            reports.push_back(run(QStringLiteral("Ученик %1").arg(++n), asked));
        }
        reports.push_back(run("Не закончил", {{1, false}, {2, true}}, 10, false, 5)); // not counted
        TestResults results;
        for (const Report& r : reports)
            results.runs.push_back(&r);
        const std::vector<ItemAnalysis> items = analyse(results);
        QCOMPARE(items.size(), std::size_t(5));
        const struct {
            double facility;
            double discrimination; // NaN: none
            const char* marks;
        } expected[] = {{5.0 / 6, 8 / std::sqrt(160.0), ""},
                        {0.5, 0.353553, ""},
                        {0.5, 0.353553, ""},
                        {1.0 / 3, 0.110432, "плохо различает"},
                        {1.0, NAN, "слишком лёгкий"}};
        for (int k = 0; k < 5; ++k) {
            const ItemAnalysis& item = items[std::size_t(k)];
            QCOMPARE(item.row, k + 1);
            QCOMPARE(item.asked, 6);
            QVERIFY2(std::abs(item.facility - expected[k].facility) < 1e-4, qPrintable(QString::number(item.facility)));
            if (std::isnan(expected[k].discrimination)) {
                QVERIFY(!item.discrimination);
            } else {
                QVERIFY(item.discrimination);
                QVERIFY2(std::abs(*item.discrimination - expected[k].discrimination) < 1e-4,
                         qPrintable(QString::number(*item.discrimination)));
            }
            QCOMPARE(marksOf(item), QString::fromUtf8(expected[k].marks));
        }
        QCOMPARE(items[0].chosen, (std::array<int, 4>{5, 1, 0, 0}));
        QCOMPARE(gradeCounts(results), (std::array<int, 6>{0, 1, 0, 3, 1, 1})); // 4→4, 3→3, 5→5, 1→1

        // A question the better students get wrong discriminates negatively.
        Report a = run("a", {{1, false}, {2, true}, {3, true}}), b = run("b", {{1, true}, {2, false}, {3, false}}),
               c = run("c", {{1, false}, {2, true}, {3, false}});
        TestResults upsideDown;
        upsideDown.runs = {&a, &b, &c};
        QVERIFY(analyse(upsideDown)[0].discriminatesNegatively);
        QCOMPARE(marksOf(analyse(upsideDown)[0]), QStringLiteral("различает наоборот"));
    }

    // Columns are the questions' rows in the test file: two runs that were asked different questions
    // fill different columns, never the same "first question".
    void csvColumnsByRow() {
        Report first = run("=HYPERLINK(\"x\")", {{7, true}, {2, false}});
        Report second = run("Борис, ученик", {{2, true}, {9, false}});
        TestResults results;
        results.runs = {&first, &second};
        const QByteArray csv = classCsv({results});
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(csv.mid(3)).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        const QStringList header = lines[0].split(',');
        QCOMPARE(header.mid(10), (QStringList{"вопрос 2: ответ", "вопрос 2: верно", "вопрос 7: ответ",
                                              "вопрос 7: верно", "вопрос 9: ответ", "вопрос 9: верно"}));
        // A name is text, never a formula; a comma in it is quoted.
        QVERIFY2(lines[1].startsWith("урок.tst,cccc") && lines[1].contains(",\"'=HYPERLINK(\"\"x\"\")\","),
                 qPrintable(lines[1]));
        QVERIFY(lines[1].endsWith(",2,0,1,1,,"));
        QVERIFY(lines[2].contains(",\"Борис, ученик\","));
        QVERIFY(lines[2].endsWith(",1,1,,,2,0"));
    }

    // On paper: the class sorted by name, the grades, and each question with its figures and marks.
    void pdfForTheClass() {
        std::vector<Report> reports{run("Яна", {{1, true}, {2, true}}), run("Антон", {{1, true}, {2, false}}),
                                    run("Марк", {{1, true}, {3, false}})};
        TestResults results;
        results.testName = "урок.tst";
        results.digest = QString(64, 'c');
        results.total = 10;
        results.askCount = 2;
        for (const Report& r : reports)
            results.runs.push_back(&r);
        std::sort(results.runs.begin(), results.runs.end(),
                  [](const Report* a, const Report* b) { return a->student < b->student; });
        const std::optional<QByteArray> pdf = resultsPdf({results}, nullptr);
        QVERIFY(pdf);
        QVERIFY(fixture::writeFile(dir.filePath("class.pdf"), *pdf));
        QProcess text;
        text.start("pdftotext", {"-layout", dir.filePath("class.pdf"), "-"});
        QVERIFY(text.waitForFinished(20000));
        const QString page = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(page.indexOf("Антон") < page.indexOf("Марк") && page.indexOf("Марк") < page.indexOf("Яна"),
                 qPrintable(page));
        QVERIFY(page.contains(QRegularExpression("1\\s+3\\s+1,00\\s+—\\s+3\\*\\s+0\\s+0\\s+0\\s+слишком лёгкий")));
        QVERIFY(page.contains("урок.tst — стр. 1 из"));
    }
};

QTEST_MAIN(ResultsTest)
#include "tst_results.moc"
