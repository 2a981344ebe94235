// A class's results from a folder of reports: what is read and what is named, the figures of each
// question against ones worked out by hand, and the CSV and workbook a teacher opens in a spreadsheet.

#include "ClassResults.h"
#include "Fixtures.h"
#include "ResultsPdf.h"
#include "TestRun.h"

#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QXmlStreamReader>
#include <cerrno>
#include <cmath>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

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

// A class from compact runs: "3:1 1:2" is a finished run that asked row 3 and chose answer 1, then row 1
// and chose 2; the key of row k, as the reports hold it, is keys[k - 1]. Each question's digest is
// made from its row, so that a test file's version of it can be told the same or changed.
std::vector<Report> classOf(const QString& keys, const QStringList& runs) {
    std::vector<Report> reports;
    for (const QString& line : runs) {
        Report r =
            run(QStringLiteral("Ученик %1").arg(reports.size() + 1, 2, 10, QLatin1Char('0')), {}, int(keys.size()));
        for (const QString& pair : line.split(' ')) {
            const int row = pair.section(':', 0, 0).toInt();
            const auto chosen = std::uint8_t(pair.section(':', 1, 1).toInt());
            const auto key = std::uint8_t(keys[row - 1].digitValue());
            r.items.push_back({row, chosen, key});
            r.questionDigests.push_back(QStringLiteral("%1").arg(row, 32, 16, QLatin1Char('0')));
            r.rightCount += chosen == key ? 1 : 0;
        }
        r.askCount = int(r.items.size());
        reports.push_back(r);
    }
    return reports;
}

// The class of `reports` as korvane-results gathers it, one report at a time; with `file` as --test
// gives it.
std::unique_ptr<ClassRuns> gathered(const std::vector<Report>& reports, std::optional<TestVersion> file = std::nullopt) {
    auto runs = std::make_unique<ClassRuns>(std::move(file));
    for (const Report& r : reports)
        runs->add(r);
    return runs;
}

// Twelve runs of four of eight questions each (keys 1, 2, 3, 4, 1, 2, 3, 4): on row 1 those who did
// better on the rest do better (discrimination 0.50), do worse by as little as chance gives (−0.29,
// within −2/√12 = −0.58), or do worse beyond it (−0.66).
const QStringList WellRuns{"3:4 4:1 1:2 2:3", "4:4 2:2 3:3 1:2", "2:2 3:3 4:4 1:1", "4:1 1:2 3:4 2:2",
                           "4:4 2:3 3:3 1:1", "3:3 2:2 1:1 4:1", "4:4 3:3 2:3 1:2", "4:4 1:1 2:2 3:3",
                           "2:3 3:4 4:4 1:1", "1:2 3:3 4:1 2:3", "2:3 4:1 1:2 3:4", "3:4 4:4 1:2 2:3"};
const QStringList ChanceRuns{"3:3 4:4 2:3 1:3", "4:4 2:2 3:3 1:2", "4:4 2:3 3:3 1:1", "4:1 1:1 2:3 3:3",
                             "2:2 4:1 3:3 1:1", "1:3 3:4 4:4 2:2", "4:4 3:4 1:3 2:2", "3:3 1:1 2:2 4:1",
                             "3:3 1:1 2:2 4:4", "1:1 4:1 2:3 3:3", "4:1 1:4 2:2 3:3", "1:1 3:3 2:3 4:4"};
const QStringList UpsideDownRuns{"3:3 4:4 2:3 1:3", "3:4 1:1 2:3 4:1", "4:1 3:3 2:3 1:1", "4:4 1:1 2:3 3:3",
                                 "3:4 4:4 2:2 1:1", "3:3 1:2 2:2 4:4", "3:4 4:4 2:2 1:3", "3:3 4:4 2:3 1:1",
                                 "4:4 1:3 2:2 3:3", "3:4 1:1 2:2 4:1", "3:3 4:1 1:1 2:3", "3:4 1:4 2:2 4:4"};
// Row 1 keyed 2 while the stronger half (by rows 2 to 4) chooses 1: five of the six best.
const QStringList WrongKeyRuns{"1:1 2:2 3:3 4:4", "1:1 2:2 3:3 4:4", "1:1 2:2 3:3 4:4", "1:1 2:2 3:3 4:1",
                               "1:2 2:2 3:3 4:1", "1:1 2:2 3:3 4:1", "1:3 2:2 3:4 4:1", "1:4 2:2 3:4 4:1",
                               "1:1 2:2 3:4 4:1", "1:2 2:3 3:4 4:1", "1:3 2:3 3:4 4:1", "1:4 2:3 3:4 4:1"};
// Seven runs: row 5 asked once, row 6 twice.
const QStringList FewRuns{"1:1 2:2 3:3 5:1", "1:1 2:2 3:3 6:2", "1:2 2:3 3:4 6:3", "1:1 2:2 3:3 4:4",
                          "1:2 2:2 3:3 4:4", "1:1 2:3 3:3 4:4", "1:1 2:2 3:4 4:1"};

// A sheet as LibreOffice opened it: each row's cells as "TYPE:VALUE" in LibreOffice's own terms
// (string, float, percentage, date as yyyy-mm-ddThh:mm:ss), "bold " before a bold one, "" for an
// empty cell, trailing empty cells and rows left out; its filter's range, and each conditional format
// as its range, condition and the background it gives.
struct OpenedSheet {
    QList<QStringList> rows;
    QString autofilter;
    QStringList conditional;
};
struct OpenedBook {
    QStringList sheets; // in the workbook's order
    QMap<QString, OpenedSheet> sheet;
};

// A workbook as LibreOffice saved it in its flat XML, read with the prefixes it always writes.
OpenedBook openedBook(const QByteArray& fods) {
    OpenedBook book;
    QSet<QString> bold;
    QMap<QString, QString> background; // by style name and display name
    QString style, displayName, sheet, conditionalRange;
    QStringList cells;
    qsizetype emptyCells = 0, emptyRows = 0, rowRepeated = 1;
    const auto range = [](QStringView address) { // "Класс.A1:Класс.P3" → "A1:P3"
        QStringList ends;
        for (const QStringView end : address.split(u':'))
            ends << end.mid(end.lastIndexOf(u'.') + 1).toString();
        return ends.join(u':');
    };
    QBuffer buffer;
    buffer.setData(fods);
    buffer.open(QIODevice::ReadOnly);
    QXmlStreamReader xml(&buffer);
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        const QStringView name = xml.qualifiedName();
        const QXmlStreamAttributes a = xml.attributes();
        if (token == QXmlStreamReader::EndElement && name == u"table:table-row") {
            if (cells.isEmpty()) {
                emptyRows += rowRepeated;
            } else {
                QList<QStringList>& rows = book.sheet[sheet].rows;
                rows.append(QList<QStringList>(emptyRows, QStringList()));
                emptyRows = 0;
                rows.append(QList<QStringList>(rowRepeated, cells));
            }
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (name == u"style:style") {
            style = a.value("style:name").toString();
            displayName = a.value("style:display-name").toString();
        } else if (name == u"style:text-properties" && a.value("fo:font-weight") == u"bold") {
            bold.insert(style);
        } else if (name == u"style:table-cell-properties" && a.hasAttribute("fo:background-color")) {
            background[style] = background[displayName] = a.value("fo:background-color").toString();
        } else if (name == u"table:table") {
            sheet = a.value("table:name").toString();
            book.sheets << sheet;
            emptyRows = 0;
        } else if (name == u"table:table-row") {
            cells.clear();
            emptyCells = 0;
            rowRepeated = std::max(1, a.value("table:number-rows-repeated").toInt());
        } else if (name == u"table:table-cell" || name == u"table:covered-table-cell") {
            const qsizetype repeated = std::max(1, a.value("table:number-columns-repeated").toInt());
            const QString type = a.value("office:value-type").toString();
            QString value = type == u"date"      ? a.value("office:date-value").toString()
                            : type == u"string"  ? QString()
                            : type == u"boolean" ? a.value("office:boolean-value").toString()
                                                 : a.value("office:value").toString();
            if (type == u"string") { // the text of its paragraphs, one a line
                int paragraphs = 0;
                bool inParagraph = false;
                while (!(xml.readNext() == QXmlStreamReader::EndElement && xml.qualifiedName() == name) &&
                       !xml.atEnd()) {
                    const QStringView part = xml.qualifiedName();
                    if (part == u"text:p") {
                        inParagraph = xml.isStartElement();
                        if (inParagraph && paragraphs++ > 0)
                            value += u'\n';
                    } else if (xml.isStartElement() && part == u"text:s") {
                        value += QString(std::max(1, xml.attributes().value("text:c").toInt()), u' ');
                    } else if (xml.isStartElement() && part == u"text:tab") {
                        value += u'\t';
                    } else if (xml.isCharacters() && inParagraph) {
                        value += xml.text();
                    }
                }
            }
            if (type.isEmpty()) {
                emptyCells += repeated;
                continue;
            }
            cells.append(QStringList(emptyCells, QString()));
            emptyCells = 0;
            const QString cell =
                (bold.contains(a.value("table:style-name").toString()) ? "bold " : "") + type + u':' + value;
            cells.append(QStringList(repeated, cell));
        } else if (name == u"table:database-range" && a.value("table:display-filter-buttons") == u"true") {
            const QString target = a.value("table:target-range-address").toString();
            book.sheet[target.section(u'.', 0, 0)].autofilter = range(target);
        } else if (name == u"calcext:conditional-format") {
            conditionalRange = range(a.value("calcext:target-range-address"));
        } else if (name == u"calcext:condition") {
            book.sheet[sheet].conditional << conditionalRange + u'\t' + a.value("calcext:value").toString() + u'\t' +
                                                 background.value(a.value("calcext:apply-style-name").toString());
        }
    }
    return book;
}

// Each workbook opened in LibreOffice headless, as a teacher's spreadsheet opens it, and saved in its
// flat XML; one start for them all, in a profile of its own. Empty where it could not be done, `why`
// saying what happened.
QList<OpenedBook> openedInLibreOffice(const QStringList& workbooks, QString& why) {
    QTemporaryDir folder;
    QProcess office;
    office.setProcessChannelMode(QProcess::MergedChannels);
    office.start(KIT_SOFFICE,
                 QStringList{"--headless", "--norestore",
                             "-env:UserInstallation=" + QUrl::fromLocalFile(folder.filePath("profile")).toString(),
                             "--convert-to", "fods", "--outdir", folder.path()} +
                     workbooks);
    if (!office.waitForFinished(45000) || office.exitStatus() != QProcess::NormalExit || office.exitCode() != 0) {
        why = QStringLiteral("LibreOffice (%1; scripts/deps installs it) did not convert: %2 %3")
                  .arg(KIT_SOFFICE, office.errorString(), QString::fromUtf8(office.readAll()));
        return {};
    }
    QList<OpenedBook> books;
    for (const QString& workbook : workbooks) {
        const QByteArray fods = fixture::readFile(folder.filePath(QFileInfo(workbook).completeBaseName() + ".fods"));
        if (fods.isEmpty()) {
            why = workbook + " not converted: " + QString::fromUtf8(office.readAll());
            return {};
        }
        books << openedBook(fods);
    }
    return books;
}

// Of the runs of ResultsTest::writeCorrectedClass that count against fixed.tst (the last lacks the
// questions' digests): right answers and grade by the key each was taken with, and by the corrected one.
const struct {
    int right, grade, regradedRight, regradedGrade;
} CorrectedRuns[] = {{3, 4, 4, 5}, {3, 4, 2, 2}, {1, 1, 2, 2}};

} // namespace

class ResultsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QTemporaryDir classes; // folders read whole by the tool, apart from `dir`, which a test reads whole

    void write(const QString& name, const QByteArray& bytes) {
        QVERIFY(QDir().mkpath(QFileInfo(dir.filePath(name)).path()));
        QVERIFY(fixture::writeFile(dir.filePath(name), bytes));
    }

    // A folder of two runs of a test of 10 questions: one finished by a student whose name reads as a
    // formula, one left after a question.
    QString classFolder(const QString& name, Report& formula, Report& left) {
        write(name + "/test.tst", fixture::numberedTest(10, 3));
        const QString digest = testDigest(readTestFile(dir.filePath(name + "/test.tst")));
        formula = run("=HYPERLINK(\"x\")", {{1, true}, {2, false}, {3, true}});
        left = run("Борис", {{2, true}}, 10, false, 3);
        formula.testDigest = left.testDigest = digest;
        write(name + "/reports/1.json", toJson(formula));
        write(name + "/reports/2.json", toJson(left));
        return dir.filePath(name);
    }

    // The tool's status, stdout and stderr.
    struct Said {
        int status;
        QString out, err;
    };
    static Said resultsSaid(const QStringList& arguments,
                            const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start(KIT_RESULTS_BINARY, arguments);
        if (!tool.waitForFinished(20000))
            return {-1, {}, {}};
        return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()),
                QString::fromUtf8(tool.readAllStandardError())};
    }

    // A folder of runs of two tests: five of test.tst under two file names, the newest (by its
    // start, read neither first nor last) naming it "урок.tst", and one of another test also named
    // "урок.tst".
    QString twoTests(const QString& name) {
        const auto put = [&](const QString& file, const QByteArray& bytes) {
            QVERIFY(QDir().mkpath(QFileInfo(classes.filePath(file)).path()));
            QVERIFY(fixture::writeFile(classes.filePath(file), bytes));
        };
        put(name + "/test.tst", fixture::numberedTest(4, 2));
        const QString digest = testDigest(readTestFile(classes.filePath(name + "/test.tst")));
        const QDateTime nine = QDateTime::fromString("2026-12-22T09:00:00+03:00", Qt::ISODate);
        const struct {
            const char* file;
            const char* student;
            int minutes; // after nine
            const char* test;
        } runs[] = {{"1.json", "Вера", 30, "старое.tst"}, {"2.json", "Аня", 120, "урок.tst"},
                    {"3.json", "Аня", 0, "старое.tst"},   {"4.json", "Аня", 60, "старое.tst"},
                    {"5.json", "Борис", 10, "старое.tst"}};
        for (const auto& r : runs) {
            Report report = run(QString::fromUtf8(r.student), {{1, true}, {2, false}}, 4);
            report.testName = QString::fromUtf8(r.test);
            report.testDigest = digest;
            report.started = nine.addSecs(60 * r.minutes);
            report.ended = report.started.addSecs(300);
            put(name + "/reports/" + r.file, toJson(report));
        }
        Report other = run("Глеб", {{3, true}, {1, true}}, 4);
        other.testName = "урок.tst";
        other.testDigest = QString(64, 'e');
        put(name + "/reports/6.json", toJson(other));
        return classes.filePath(name);
    }

    static int results(const QStringList& arguments, QString* err = nullptr) {
        QProcess tool;
        tool.start(KIT_RESULTS_BINARY, arguments);
        if (!tool.waitForFinished(20000))
            return -1;
        if (err)
            *err = QString::fromUtf8(tool.readAllStandardError());
        return tool.exitCode();
    }

    // A class of four runs of taken.tst, row 1 keyed 2 by mistake, and the test as corrected after the
    // lesson, fixed.tst, in folder `name`: each run's right answers and grade are in CorrectedRuns.
    void writeCorrectedClass(const QString& name) {
        const QString folder = dir.filePath(name);
        QVERIFY(QDir().mkpath(folder + "/class"));
        QByteArray taken = fixture::numberedTest(8, 4);
        taken[780] = 2; // row 1 keyed 2 by mistake; its right answer is 1
        QByteArray fixed = taken;
        fixed[780] = 1;
        fixed[3 * 784 + 8 + 1] = 'X'; // a letter of question 4
        QVERIFY(fixture::writeFile(folder + "/taken.tst", taken));
        QVERIFY(fixture::writeFile(folder + "/fixed.tst", fixed));
        const LoadedTest lesson = readTestFile(folder + "/taken.tst");
        QVERIFY(lesson.runnable());
        const QStringList runs{"1:1 2:2 3:3 4:4", "1:2 2:2 3:3 4:1", "1:1 2:3 3:4 4:4", "1:2 2:2 3:3 4:4"};
        for (qsizetype k = 0; k < runs.size(); ++k) {
            Report r = run(QString(QChar(char16_t(u'А' + k))), {}, 8);
            r.testDigest = testDigest(lesson);
            for (const QString& pair : runs[k].split(' ')) {
                const int row = pair.section(':', 0, 0).toInt();
                const auto chosen = std::uint8_t(pair.section(':', 1, 1).toInt());
                const std::uint8_t key = lesson.Questions[std::size_t(row)].CorrectAnswer;
                r.items.push_back({row, chosen, key});
                r.rightCount += chosen == key ? 1 : 0;
                if (k < 3) // the last written before reports kept the questions' digests
                    r.questionDigests.push_back(questionDigest(lesson.Questions[std::size_t(row)]));
            }
            r.askCount = 4;
            write(QStringLiteral("%1/class/%2.json").arg(name).arg(k), toJson(r));
        }
    }

private Q_SLOTS:
    // A line per run under a heading per test: runs grouped by the test's digest, whatever its file
    // was called, headed by the name its newest run gave it, in order of student, then start; --test
    // keeps its runs only.
    void runsListedByTest_data() {
        QTest::addColumn<bool>("onlyTest");
        QTest::addColumn<QStringList>("lines");
        const QString digest = QStringLiteral("%1…"); // of test.tst, filled in below
        const QStringList ours{"Аня\t2026-12-22T09:00:00+03:00\t1/2\t2\tfinished",
                               "Аня\t2026-12-22T10:00:00+03:00\t1/2\t2\tfinished",
                               "Аня\t2026-12-22T11:00:00+03:00\t1/2\t2\tfinished",
                               "Борис\t2026-12-22T09:10:00+03:00\t1/2\t2\tfinished",
                               "Вера\t2026-12-22T09:30:00+03:00\t1/2\t2\tfinished"};
        QTest::newRow("every test") << false
                                    << QStringList{"# урок.tst (" + digest + "): 5 runs"} + ours +
                                           QStringList{"# урок.tst (eeeeeeeeeeee…): 1 run",
                                                       "Глеб\t2026-12-22T09:00:04+03:00\t2/2\t5\tfinished"};
        QTest::newRow("--test") << true << QStringList{"# урок.tst (" + digest + "): 5 runs"} + ours;
    }
    void runsListedByTest() {
        QFETCH(bool, onlyTest);
        QFETCH(QStringList, lines);
        const QString folder = twoTests("listed");
        const QString digest = testDigest(readTestFile(folder + "/test.tst")).left(12);
        for (QString& line : lines)
            if (line.contains("%1"))
                line = line.arg(digest);
        QStringList arguments{folder + "/reports"};
        if (onlyTest)
            arguments << "--test" << folder + "/test.tst";
        const Said said = resultsSaid(arguments);
        QCOMPARE(said.status, 0);
        QVERIFY2(said.err.isEmpty(), qPrintable(said.err));
        QCOMPARE(said.out.split('\n', Qt::SkipEmptyParts), lines);
    }

    // A mistyped or misplaced option is a usage error that says what to give, and nothing is written.
    void usageErrors_data() {
        QTest::addColumn<QStringList>("options"); // after the folder; %1: the folder the test lies in
        QTest::addColumn<QString>("said");
        QTest::newRow("a missing --test") << QStringList{"--test", "%1/missing.tst"}
                                          << "missing.tst: cannot be opened (no such file or folder)";
        QTest::newRow("--test a folder") << QStringList{"--test", "%1/reports"} << "reports: cannot be opened (";
        QTest::newRow("--separator to a workbook") << QStringList{"-o", "%1/a.xlsx", "--separator", ";"}
                                                   << "--separator applies only to a .csv";
        QTest::newRow("--separator to the screen") << QStringList{"--separator", "tab"}
                                                   << "--separator applies only to a .csv";
        QTest::newRow("an unknown separator") << QStringList{"-o", "%1/a.csv", "--separator", "|"}
                                              << "--separator takes ',', ';' or 'tab', not '|'";
    }
    void usageErrors() {
        QFETCH(QStringList, options);
        QFETCH(QString, said);
        const QString folder = twoTests(QStringLiteral("usage-%1").arg(QTest::currentDataTag()));
        for (QString& option : options)
            option = option.arg(folder);
        const Said run = resultsSaid(QStringList{folder + "/reports"} + options);
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(said) && run.err.count('\n') == 1, qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"test.tst"});
    }

    // -o by its suffix in any case; a table that cannot be written ends with 1, names the file, and
    // leaves nothing behind.
    void outputsAsAsked_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::newRow("OUT.CSV") << "OUT.CSV" << 0 << "";
        QTest::newRow("Class.Json") << "Class.Json" << 0 << "";
        QTest::newRow("a missing folder") << "missing/out.csv" << 1 << "out.csv: cannot be written";
    }
    void outputsAsAsked() {
        QFETCH(QString, output);
        QFETCH(int, status);
        QFETCH(QString, said);
        const QString folder = twoTests(QStringLiteral("outputs-%1").arg(QTest::currentDataTag()));
        const QString out = folder + "/" + output;
        const Said run = resultsSaid({folder + "/reports", "-o", out});
        QCOMPARE(run.status, status);
        QVERIFY2(said.isEmpty() ? run.err.isEmpty() : run.err.contains(said), qPrintable(run.err));
        if (status == 0)
            QVERIFY(fixture::readFile(out).size() > 100);
        const QStringList left = status == 0 ? QStringList{output, "test.tst"} : QStringList{"test.tst"};
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), left);
    }

    // Where the folder takes no new file, the table is written over the old one in place; a failure
    // says "nothing was changed" only when the old file is there byte for byte, and says that the file
    // is damaged when it could not be put back (failing_io: pwrite fails after that many bytes).
    void aFailedSaveInPlaceSaysWhatIsLeft_data() {
        QTest::addColumn<int>("pwriteAfter"); // -1: no failure
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("left"); // "old", "new" or "damaged"
        QTest::newRow("written") << -1 << 0 << "" << "new";
        QTest::newRow("put back") << 0 << 1 << "class.csv: cannot be written (the device reported an input/output "
                                               "error); nothing was changed"
                                  << "old";
        QTest::newRow("not put back") << 10 << 1 << "class.csv: cannot be written (the device reported an "
                                                    "input/output error), and its old content could not be put back: "
                                                    "the file is damaged; restore it from a copy"
                                      << "damaged";
    }
    void aFailedSaveInPlaceSaysWhatIsLeft() {
        QFETCH(int, pwriteAfter);
        QFETCH(int, status);
        QFETCH(QString, said);
        QFETCH(QString, left);
        const QString folder = twoTests(QStringLiteral("in place-%1").arg(QTest::currentDataTag()));
        QVERIFY(resultsSaid({folder + "/reports", "-o", folder + "/new.csv"}).status == 0);
        const QByteArray fresh = fixture::readFile(folder + "/new.csv");
        const QByteArray old(3 * fresh.size(), 'x');
        QVERIFY(QDir().mkpath(folder + "/shared"));
        QVERIFY(fixture::writeFile(folder + "/shared/class.csv", old));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LD_PRELOAD", KIT_FAILING_IO);
        environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
        environment.insert("KIT_FAIL_CREATE_UNDER", folder + "/shared");
        environment.insert("KIT_FAIL_CREATE_ERRNO", QString::number(EACCES));
        environment.insert("LC_ALL", "C.UTF-8");
        if (pwriteAfter >= 0)
            environment.insert("KIT_FAIL_PWRITE_AFTER", QString::number(pwriteAfter));
        const Said run = resultsSaid({folder + "/reports", "-o", folder + "/shared/class.csv"}, environment);
        QCOMPARE(run.status, status);
        QVERIFY2(said.isEmpty() ? run.err.isEmpty() : run.err.contains(folder + "/shared/" + said), qPrintable(run.err));
        const QByteArray now = fixture::readFile(folder + "/shared/class.csv");
        QCOMPARE(now == old, left == "old");
        QCOMPARE(now == fresh, left == "new");
    }

    // The PDF of one test, read back as words: how many runs and how many finished, each answer's
    // count in the right plural form, the chart's bar for grade 5, and each run's start as a date.
    void pdfWordsReadBack() {
        const QString folder = classes.filePath("pdf words");
        QVERIFY(QDir().mkpath(folder + "/reports"));
        QVERIFY(fixture::writeFile(folder + "/test.tst", fixture::numberedTest(2, 1)));
        const QString digest = testDigest(readTestFile(folder + "/test.tst"));
        // Row 1 (key 1) chosen 12, 2, 1 and 0 times; row 2 (key 2) 14, 22, 5 and 4 times; and two
        // runs left unfinished.
        const std::array<std::array<int, 4>, 2> chosen{{{12, 2, 1, 0}, {14, 22, 5, 4}}};
        int n = 0;
        const auto put = [&](int row, int answer, bool finished) {
            Report r = run(QStringLiteral("Ученик %1").arg(++n, 2, 10, QLatin1Char('0')), {}, 2, finished, 1);
            r.testDigest = digest;
            r.testName = "test.tst";
            r.items.push_back({row, std::uint8_t(answer), std::uint8_t(row)});
            r.rightCount = answer == row ? 1 : 0;
            QVERIFY(fixture::writeFile(folder + QStringLiteral("/reports/%1.json").arg(n), toJson(r)));
        };
        for (int row = 1; row <= 2; ++row)
            for (int answer = 1; answer <= 4; ++answer)
                for (int k = 0; k < chosen[std::size_t(row - 1)][std::size_t(answer - 1)]; ++k)
                    put(row, answer, true);
        put(1, 1, false);
        put(1, 2, false);
        const Said said = resultsSaid({folder + "/reports", "--test", folder + "/test.tst", "-o", folder + "/c.pdf"});
        QVERIFY2(said.status == 0, qPrintable(said.err));
        QProcess text;
        text.start("pdftotext", {"-layout", folder + "/c.pdf", "-"});
        QVERIFY(text.waitForFinished(20000));
        const QString page = QString::fromUtf8(text.readAllStandardOutput());
        const QString words = page.simplified();
        for (const char* said :
             {"Работ: 62, из них закончено: 60.", "1) Ответ 1.1 — выбран 12 раз (верный)", "2) Ответ 1.2 — выбран 2 раза",
              "3) Ответ 1.3 — выбран 1 раз 4)", "4) Ответ 1.4 — выбран 0 раз Задан 15 раз;",
              "1) Ответ 2.1 — выбран 14 раз 2)", "2) Ответ 2.2 — выбран 22 раза (верный)",
              "3) Ответ 2.3 — выбран 5 раз 4)", "4) Ответ 2.4 — выбран 4 раза", "Задан 45 раз;", "1 Ученик 01 22.12.2026 09:00 1 из 1 5 да", "62 Ученик 62 22.12.2026 09:00 0 из 1 — нет",
              "Верный ответ отмечен «(верный)»."})
            QVERIFY2(words.contains(QString::fromUtf8(said)), qPrintable(QString::fromUtf8(said) + "\n" + page));
        // The chart: 34 runs graded 5, the tallest bar, its count over "оценка 5"; 26 graded 0; none
        // between.
        const QString chart = page.mid(page.indexOf("Оценки законченных работ"));
        QVERIFY2(chart.simplified().startsWith("Оценки законченных работ работ 34 26 0 0 0 0 оценка 0 оценка 1 "
                                               "оценка 2 оценка 3 оценка 4 оценка 5"),
                 qPrintable(chart));
        const QStringList lines = chart.split('\n');
        const auto column = [&](const QString& word) {
            for (const QString& line : lines)
                if (line.contains(word))
                    return line.indexOf(word) + word.size() / 2;
            return qsizetype(-1);
        };
        QVERIFY2(!words.contains("*"), qPrintable(page));
        QVERIFY2(std::abs(column(" 34") - column("оценка 5")) < 6, qPrintable(chart));
        QVERIFY2(std::abs(column(" 26") - column("оценка 0")) < 6, qPrintable(chart));
    }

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
        std::vector<Report> reports;
        const Folder folder = readFolder(dir.path(), [&](const Report& r) { reports.push_back(r); });
        QCOMPARE(reports.size(), std::size_t(2));
        QCOMPARE(folder.files, qint64(8));
        const QString problems = folder.problems.join('\n');
        QCOMPARE(folder.problems.size(), 6);
        for (const char* said : {"damaged.json: not JSON, or cut short", "foreign.json: not a report of the kit",
                                 "array.json: not JSON", "empty.json: empty", "oversized.json: larger than 1024 KiB",
                                 "lying.json: the field 'right' is missing or wrong"})
            QVERIFY2(problems.contains(QLatin1String(said)), qPrintable(problems));
        const auto runs = gathered(reports);
        const std::vector<TestResults>& tests = runs->finish();
        QCOMPARE(tests.size(), std::size_t(1));
        QCOMPARE(tests[0].runs.front()->student(), QStringLiteral("Аня"));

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

    // A folder students can write, set against the teacher: every entry that is not read as a report
    // is named with why, none blocks or is followed, and a run copied or delivered twice counts once.
    void aHostileFolder_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("said"); // on stderr, after the entry's path
        QTest::addColumn<int>("runs");     // runs counted, of the two good reports beside it
        QTest::addColumn<int>("status");
        QTest::newRow("a FIFO") << "fifo" << ": not a regular file (a FIFO, device or socket)" << 2 << 1;
        QTest::newRow("a link to a report") << "link" << ": a symbolic link, not followed" << 2 << 1;
        QTest::newRow("a link to a folder") << "folder link" << ": a symbolic link, not followed" << 2 << 1;
        QTest::newRow("a device") << "device" << ": not a regular file (a FIFO, device or socket)" << 2 << 1;
        QTest::newRow("unreadable") << "unreadable" << ": cannot be read: no permission" << 2 << 1;
        QTest::newRow("a copy of a run") << "copy" << ": a copy of the run in " << 2 << 0;
        QTest::newRow("a copy of a run in a folder read later") << "copy in a folder" << ": a copy of the run in "
                                                                << 2 << 0;
        QTest::newRow("a run changed in a copy") << "changed copy" << ": the run of " << 2 << 1;
        QTest::newRow("a report from before runs had ids") << "no id" << "" << 3 << 0;
    }
    void aHostileFolder() {
        QFETCH(QString, entry);
        QFETCH(QString, said);
        QFETCH(int, runs);
        QFETCH(int, status);
        QTemporaryDir share;
        Report first = run("Аня", {{1, true}, {2, false}, {3, true}});
        first.runId = "0b8f0c1e-6a52-4d8e-9d7e-2a1f3c4b5d6e";
        Report second = run("Боря", {{4, true}, {2, true}, {5, false}});
        second.runId = "5f1d2c3b-4a59-4e8f-8d7c-6b5a49382716";
        QVERIFY(fixture::writeFile(share.filePath("a.json"), toJson(first)));
        QVERIFY(fixture::writeFile(share.filePath("b.json"), toJson(second)));
        const QString path = share.filePath(entry == "copy in a folder" ? "x/x.json" : "x.json");
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        const QByteArray name = QFile::encodeName(path);
        if (entry == "fifo") {
            QVERIFY(::mkfifo(name.constData(), 0666) == 0);
        } else if (entry == "link") {
            QVERIFY(::symlink(QFile::encodeName(share.filePath("a.json")).constData(), name.constData()) == 0);
        } else if (entry == "folder link") {
            QVERIFY(QDir().mkpath(dir.filePath("elsewhere")));
            QVERIFY(fixture::writeFile(dir.filePath("elsewhere/c.json"), toJson(run("Вера", {{1, true}}))));
            QVERIFY(::symlink(QFile::encodeName(dir.filePath("elsewhere")).constData(), name.constData()) == 0);
        } else if (entry == "device") {
            if (::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                QSKIP("making a device needs root");
        } else if (entry == "unreadable") {
            QVERIFY(fixture::writeFile(path, toJson(first)) && ::chmod(name.constData(), 0) == 0);
        } else if (entry == "copy" || entry == "copy in a folder") {
            QVERIFY(QFile::copy(share.filePath("a.json"), path));
        } else if (entry == "changed copy") {
            Report changed = first;
            changed.student = "Аня Отличница";
            QVERIFY(fixture::writeFile(path, toJson(changed)));
        } else {
            QVERIFY(fixture::writeFile(path, toJson(run("Гена", {{1, true}}))));
        }

        QProcess tool;
        // Root reads through any mode: the teacher is nobody then.
        if (entry == "unreadable" && ::geteuid() == 0) {
            QVERIFY(::chmod(QFile::encodeName(share.path()).constData(), 0755) == 0);
            tool.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", KIT_RESULTS_BINARY, share.path()});
        } else {
            tool.start(KIT_RESULTS_BINARY, {share.path()});
        }
        QVERIFY2(tool.waitForFinished(10000), "korvane-results blocked");
        const QString errors = QString::fromUtf8(tool.readAllStandardError());
        QCOMPARE(tool.exitCode(), status);
        QCOMPARE(QString::fromUtf8(tool.readAllStandardOutput()).count("\tfinished"), runs);
        if (entry.startsWith("copy"))
            QVERIFY2(errors.contains(path + said + share.filePath("a.json") + ";"), qPrintable(errors));
        else if (!said.isEmpty())
            QVERIFY2(errors.contains(path + said), qPrintable(errors));
        else
            QCOMPARE(errors, QString());
    }

    // A report swapped for a link to another after the folder was listed is not followed either.
    void aLinkSwappedInAfterTheListingIsNotFollowed() {
        QTemporaryDir share;
        QVERIFY(fixture::writeFile(share.filePath("a.json"), toJson(run("Аня", {{1, true}}))));
        QVERIFY(fixture::writeFile(share.filePath("b.json"), toJson(run("Боря", {{1, true}}))));
        QVERIFY(QDir().mkpath(dir.filePath("swapped")));
        QVERIFY(fixture::writeFile(dir.filePath("swapped/c.json"), toJson(run("Вера", {{1, true}}))));
        QStringList students;
        const Folder read = readFolder(share.path(), [&](const Report& r) {
            students << r.student;
            if (r.student == QStringLiteral("Аня")) {
                QVERIFY(QFile::remove(share.filePath("b.json")));
                QVERIFY(QFile::link(dir.filePath("swapped/c.json"), share.filePath("b.json")));
            }
        });
        QCOMPARE(students, QStringList{"Аня"});
        QCOMPARE(read.problems, QStringList{share.filePath("b.json") + ": a symbolic link, not followed"});
    }

    // A share where students may read each other's reports is pointed out, once; one set up for the
    // class (setgid, sticky, not listable by others) is not.
    void anOpenShareIsPointedOut_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("pointedOut");
        QTest::newRow("open to all") << 0777 << true;
        QTest::newRow("sticky, but listable") << 01777 << true;
        QTest::newRow("set up for the class") << 03733 << false;
        QTest::newRow("the teacher's own") << 0755 << false;
    }
    void anOpenShareIsPointedOut() {
        QFETCH(int, mode);
        QFETCH(bool, pointedOut);
        QTemporaryDir share;
        for (const char* name : {"a.json", "b.json"})
            QVERIFY(fixture::writeFile(share.filePath(name), toJson(run(name, {{1, true}}))));
        QVERIFY(::chmod(QFile::encodeName(share.path()).constData(), mode_t(mode)) == 0);
        QProcess tool;
        tool.start(KIT_RESULTS_BINARY, {share.path()});
        QVERIFY(tool.waitForFinished(10000));
        QCOMPARE(tool.exitCode(), 0);
        const QString errors = QString::fromUtf8(tool.readAllStandardError());
        QCOMPARE(errors.count("chmod 3733"), pointedOut ? 1 : 0);
    }

    // Six students, five questions each, worked out by hand (population figures; the rest score is the
    // run's right answers less this one):
    //   scores 4, 3, 3, 3, 5, 1; question 1 right for all but the last: facility 5/6, discrimination
    //   (8/36) / (sqrt(5)/6 · sqrt(32)/6) = 8 / sqrt(160) = 0.6325; questions 2 and 3: 1/2 and
    //   (1/6) / (1/2 · sqrt(8/9)) = 0.3536; question 4: 1/3 and 0.1104; question 5 right for all: no
    //   discrimination. Six answers are too few for any mark.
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
            reports.push_back(run(QStringLiteral("Ученик %1").arg(++n), asked, 5));
        }
        reports.push_back(run("Не закончил", {{1, false}, {2, true}}, 5, false, 5)); // not counted
        const auto runs = gathered(reports);
        const TestResults& results = runs->finish().front();
        const std::vector<ItemAnalysis>& items = results.analysis.items;
        QCOMPARE(items.size(), std::size_t(5));
        const struct {
            double facility;
            double discrimination; // NaN: none
            const char* marks;
        } expected[] = {{5.0 / 6, 8 / std::sqrt(160.0), "мало ответов (6)"},
                        {0.5, 0.353553, "мало ответов (6)"},
                        {0.5, 0.353553, "мало ответов (6)"},
                        {1.0 / 3, 0.110432, "мало ответов (6)"},
                        {1.0, NAN, "мало ответов (6)"}};
        for (int k = 0; k < 5; ++k) {
            const ItemAnalysis& item = items[std::size_t(k)];
            QCOMPARE(item.row, k + 1);
            QCOMPARE(item.asked, 6);
            QVERIFY(item.facility);
            QVERIFY2(std::abs(*item.facility - expected[k].facility) < 1e-4,
                     qPrintable(QString::number(*item.facility)));
            if (std::isnan(expected[k].discrimination)) {
                QVERIFY(!item.discrimination);
            } else {
                QVERIFY(item.discrimination);
                QVERIFY2(std::abs(*item.discrimination - expected[k].discrimination) < 1e-4,
                         qPrintable(QString::number(*item.discrimination)));
            }
            QCOMPARE(marksOf(item), QStringList{QString::fromUtf8(expected[k].marks)});
        }
        QCOMPARE(items[0].chosen, (std::array<int, 4>{5, 1, 0, 0}));
        QCOMPARE(results.grades, (std::array<int, 6>{0, 1, 0, 3, 1, 1})); // 4→4, 3→3, 5→5, 1→1

        // A question the better students get wrong has a negative figure, but from three answers no mark.
        Report a = run("a", {{1, false}, {2, true}, {3, true}}), b = run("b", {{1, true}, {2, false}, {3, false}}),
               c = run("c", {{1, false}, {2, true}, {3, false}});
        const ItemAnalysis first = gathered({a, b, c})->finish().front().analysis.items[0];
        QVERIFY(first.discrimination && *first.discrimination < 0 && !first.discriminatesNegatively);
        QCOMPARE(marksOf(first), QStringList{"мало ответов (3)"});
    }

    // A mark only where the answers carry it: ten answers at least, a negative discrimination only
    // beyond what chance gives, a wrong key from what the stronger half chose; a question never asked
    // or changed since is said so; a corrected key grades the answers again.
    void analysisMarks_data() {
        QTest::addColumn<QString>("keys"); // each row's key, as the reports hold it
        QTest::addColumn<QStringList>("runs");
        QTest::addColumn<QString>("corrected"); // the test file's keys now, 'x' a row whose text changed; "" none
        QTest::addColumn<int>("row");
        QTest::addColumn<double>("facility"); // NaN: none
        QTest::addColumn<QStringList>("marks");
        QTest::addColumn<QList<int>>("regraded");
        const QString keys = "12341234";
        const double none = NAN;
        QTest::newRow("asked once") << keys << FewRuns << "" << 5 << 1.0 << QStringList{"мало ответов (1)"}
                                    << QList<int>{};
        QTest::newRow("asked twice") << keys << FewRuns << "" << 6 << 0.5 << QStringList{"мало ответов (2)"}
                                     << QList<int>{};
        QTest::newRow("discriminates well") << keys << WellRuns << "" << 1 << 5 / 12.0 << QStringList{} << QList<int>{};
        QTest::newRow("below zero by chance")
            << keys << ChanceRuns << "" << 1 << 7 / 12.0 << QStringList{"плохо различает"} << QList<int>{};
        QTest::newRow("below zero beyond chance")
            << keys << UpsideDownRuns << "" << 1 << 7 / 12.0 << QStringList{"различает наоборот"} << QList<int>{};
        QTest::newRow("wrong key") << "22341234" << WrongKeyRuns << "" << 1 << 2 / 12.0
                                   << QStringList{"проверьте ключ: чаще выбирают ответ 1", "слишком трудный",
                                                  "плохо различает"}
                                   << QList<int>{};
        QTest::newRow("never asked") << keys << WellRuns << "" << 8 << none << QStringList{"не задавался ни разу"}
                                     << QList<int>{};
        QTest::newRow("key corrected") << "22341234" << WrongKeyRuns << keys << 1 << 0.5 << QStringList{}
                                       << QList<int>{1};
        QTest::newRow("question changed") << keys << WellRuns << "1x341234" << 2 << none
                                          << QStringList{"изменён после работы — не учтён"} << QList<int>{};
    }
    void analysisMarks() {
        QFETCH(QString, keys);
        QFETCH(QStringList, runs);
        QFETCH(QString, corrected);
        QFETCH(int, row);
        QFETCH(double, facility);
        QFETCH(QStringList, marks);
        QFETCH(QList<int>, regraded);
        const std::vector<Report> reports = classOf(keys, runs);
        std::optional<TestVersion> file;
        if (!corrected.isEmpty()) {
            file = TestVersion{QString(64, 'f'), reports.front().total, reports.front().askCount, {{}}, {0}};
            for (int r = 1; r <= file->total; ++r) {
                const bool changed = corrected[r - 1] == 'x';
                file->questionDigests.push_back(
                    QStringLiteral("%1").arg(r + (changed ? 1000 : 0), 32, 16, QLatin1Char('0')));
                file->keys.push_back(std::uint8_t(changed ? keys[r - 1].digitValue() : corrected[r - 1].digitValue()));
            }
        }
        const auto gatheredRuns = gathered(reports, file);
        const TestResults& results = gatheredRuns->finish().front();
        QCOMPARE(results.runs.size(), std::ptrdiff_t(reports.size()));
        const Analysis& analysis = results.analysis;
        QCOMPARE(analysis.items.size(), std::size_t(results.total));
        const ItemAnalysis& item = analysis.items[std::size_t(row - 1)];
        QCOMPARE(item.row, row);
        QCOMPARE(item.facility.has_value(), !std::isnan(facility));
        if (item.facility)
            QVERIFY2(std::abs(*item.facility - facility) < 1e-9, qPrintable(QString::number(*item.facility)));
        QCOMPARE(marksOf(item), marks);
        QCOMPARE(QList<int>(analysis.regraded.begin(), analysis.regraded.end()), regraded);
    }

    // Marks at the very values where they start: a facility of 0.9 is not too easy nor 0.2 too hard,
    // ten answers are enough for a mark and nine are not; two runs give a discrimination, and runs that
    // all scored alike on the rest give none, and so no mark from it.
    void analysisAtItsEdges_data() {
        QTest::addColumn<QStringList>("runs"); // of rows 1 and 2, both keyed 1
        QTest::addColumn<double>("discrimination"); // of row 1; NaN: none
        QTest::addColumn<QStringList>("marks");     // of row 1
        const double none = NAN;
        const auto times = [](int n, const QString& run) { return QStringList(n, run); };
        QTest::newRow("facility 0.9") << times(9, "1:1 2:1") + times(1, "1:2 2:1") << none << QStringList{};
        QTest::newRow("facility 10 of 11") << times(10, "1:1 2:1") + times(1, "1:2 2:1") << none
                                           << QStringList{"слишком лёгкий"};
        QTest::newRow("facility 0.2") << times(2, "1:1 2:1") + times(3, "1:2 2:1") + times(3, "1:3 2:1") +
                                             times(2, "1:4 2:1")
                                      << none << QStringList{"проверьте ключ: чаще выбирают ответ 2"};
        QTest::newRow("facility 2 of 11")
            << times(2, "1:1 2:1") + times(3, "1:2 2:1") + times(3, "1:3 2:1") + times(3, "1:4 2:1") << none
            << QStringList{"проверьте ключ: чаще выбирают ответ 2", "слишком трудный"};
        QTest::newRow("nine answers") << times(9, "1:1 2:1") << none << QStringList{"мало ответов (9)"};
        QTest::newRow("ten answers") << times(10, "1:1 2:1") << none << QStringList{"слишком лёгкий"};
        QTest::newRow("two runs") << QStringList{"1:1 2:1", "2:2 1:2"} << 1.0 << QStringList{"мало ответов (2)"};
        QTest::newRow("the rest scored alike")
            << times(6, "1:1 2:1") + times(2, "1:2 2:1") + times(2, "2:1 1:3") + times(2, "1:4 2:1") << none
            << QStringList{};
        // Right on row 1 against right on row 2: (3·3 − 2·2) / √(5·5·5·5) = 0.2 exactly, the least a good
        // question discriminates.
        QTest::newRow("discrimination 0.2")
            << times(3, "1:1 2:1") + times(2, "1:1 2:2") + times(2, "1:2 2:1") + times(3, "1:2 2:2") << 0.2
            << QStringList{};
        // (2·2 − 6·6) / √(8·8·8·8) = −0.5 = −2/√16 exactly: within chance, so poor, not reversed.
        QTest::newRow("discrimination −2/√n")
            << times(2, "1:1 2:1") + times(6, "1:1 2:2") + times(2, "1:2 2:1") + times(2, "1:3 2:1") +
                   times(2, "1:4 2:1") + times(2, "1:2 2:2")
            << -0.5 << QStringList{"плохо различает"};
    }
    void analysisAtItsEdges() {
        QFETCH(QStringList, runs);
        QFETCH(double, discrimination);
        QFETCH(QStringList, marks);
        const std::vector<Report> reports = classOf("11", runs);
        const ItemAnalysis item = gathered(reports)->finish().front().analysis.items.at(0);
        QCOMPARE(item.asked, int(runs.size()));
        QCOMPARE(item.discrimination.has_value(), !std::isnan(discrimination));
        if (item.discrimination)
            QVERIFY2(std::abs(*item.discrimination - discrimination) < 1e-9,
                     qPrintable(QString::number(*item.discrimination)));
        QCOMPARE(marksOf(item), marks);
    }

    // The class table's first columns for a run as a spreadsheet shows them: its times to the minute
    // at its own offset, whether it finished, its score, the questions it asked, its grade (none for
    // one not finished); a name or host a spreadsheet would take for a formula kept as text.
    void csvRunCells_data() {
        QTest::addColumn<QString>("student");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<QStringList>("cells"); // from the student's on
        QTest::newRow("finished") << "Аня" << "pc1" << true
                                  << QStringList{"Аня", "pc1", "2026-12-22 09:00", "2026-12-22 09:05", "да", "1", "3", "2"};
        QTest::newRow("not finished") << "Аня" << "pc1" << false
                                      << QStringList{"Аня", "pc1", "2026-12-22 09:00", "2026-12-22 09:05", "нет", "1",
                                                     "3", ""};
        for (const char* start : {"-", "+", "@", "="})
            QTest::newRow(qPrintable(QStringLiteral("%1 first").arg(QLatin1String(start))))
                << QLatin1String(start) + QStringLiteral("1") << QLatin1String(start) + QStringLiteral("pc") << true
                << QStringList{QStringLiteral("'%1").arg(QLatin1String(start)) + "1",
                               QStringLiteral("'%1").arg(QLatin1String(start)) + "pc"} +
                       QStringList{"2026-12-22 09:00", "2026-12-22 09:05", "да", "1", "3", "2"};
    }
    void csvRunCells() {
        QFETCH(QString, student);
        QFETCH(QString, host);
        QFETCH(bool, finished);
        QFETCH(QStringList, cells);
        Report r = run(student, {{4, true}, {2, false}}, 10, finished, 3);
        r.host = host;
        const QStringList lines =
            QString::fromUtf8(classCsv(gathered({r})->finish()).mid(3)).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[1].split(',').mid(2, 8), cells);
    }

    // The test as a whole, as Moodle's quiz statistics give it, by position: six finished runs of four
    // positions worked out by hand (x: 1 right, 0 wrong; S runs, P positions, T a run's score):
    //   T = 4, 3, 2, 2, 1, 0: mean T̄ = 12/6 = 2, median (2 + 2)/2 = 2,
    //   SD = √(Σ(T − T̄)² / (S − 1)) = √(10/5) = √2 = 1.4142;
    //   right by position 4, 4, 3, 1, each V(xₚ) = Σ(xₚ − x̄ₚ)² / (S − 1) = (r − r²/6)/5: 4/15, 4/15, 3/10, 1/6, sum 1;
    //   CIC = 100 · P/(P − 1) · (1 − ΣV(xₚ)/SD²) = 100 · 4/3 · (1 − 1/2) = 66.67 %;
    //   ER = 100 · √(1 − CIC/100) = 100 · √(1/3) = 57.74 %; SE = ER/100 · SD = √(2/3) = 0.8165.
    // Each run asks other rows at each position, and an unfinished run (all right) is not counted.
    void wholeTestByHand_data() {
        QTest::addColumn<QStringList>("positions");  // each finished run's answers in the order asked
        QTest::addColumn<QList<double>>("expected"); // runs, mean, median, SD, CIC, ER, SE; NaN: undefined
        const double none = NAN;
        QTest::newRow("six runs of four")
            << QStringList{"1111", "1110", "1100", "1010", "0100", "0000"}
            << QList<double>{6, 2, 2, std::sqrt(2.0), 200 / 3.0, 100 / std::sqrt(3.0), std::sqrt(2 / 3.0)};
        QTest::newRow("one run") << QStringList{"1101"} << QList<double>{1, 3, 3, none, none, none, none};
        QTest::newRow("all alike") << QStringList{"1100", "0110", "0011"}
                                   << QList<double>{3, 2, 2, 0, none, none, none};
    }
    void wholeTestByHand() {
        QFETCH(QStringList, positions);
        QFETCH(QList<double>, expected);
        const QString keys = "12341234";
        QStringList runs;
        for (qsizetype s = 0; s < positions.size(); ++s) {
            QStringList asked;
            for (int k = 0; k < 4; ++k) {
                const int row = int(3 * s + 5 * k) % 8 + 1; // four rows of eight, another set in each run
                const int key = keys[row - 1].digitValue();
                asked << QStringLiteral("%1:%2").arg(row).arg(positions[s][k] == '1' ? key : key % 4 + 1);
            }
            runs << asked.join(' ');
        }
        std::vector<Report> reports = classOf(keys, runs + QStringList{"1:1 2:2 3:3 4:4"});
        reports.back().finished = false;
        const TestFigures f = gathered(reports)->finish().front().analysis.test;
        QCOMPARE(f.runs, int(expected[0]));
        const std::optional<double> got[] = {f.mean, f.median, f.sd, f.cic, f.errorRatio, f.se};
        for (int k = 0; k < 6; ++k) {
            const double want = expected[k + 1];
            QVERIFY2(got[k].has_value() == !std::isnan(want), qPrintable(QStringLiteral("figure %1").arg(k)));
            if (got[k])
                QVERIFY2(std::abs(*got[k] - want) < 1e-9,
                         qPrintable(QStringLiteral("figure %1: %2, not %3").arg(k).arg(*got[k]).arg(want)));
        }
        // On paper an undefined figure is one dash, its explanation after it.
        const std::optional<QByteArray> pdf = resultsPdf(gathered(reports)->finish(), nullptr);
        QVERIFY(pdf);
        const QString file = dir.filePath(QStringLiteral("whole-%1.pdf").arg(QTest::currentDataTag()));
        QVERIFY(fixture::writeFile(file, *pdf));
        QProcess text;
        text.start("pdftotext", {file, "-"});
        QVERIFY(text.waitForFinished(20000));
        const QString words = QString::fromUtf8(text.readAllStandardOutput()).simplified();
        const struct {
            double figure;
            const char *before, *after, *shown;
        } explained[] = {{expected[4], "согласованности: ", " насколько", "\\d+,\\d+ % —"},
                         {expected[5], "ошибки: ", " какая часть", "\\d+,\\d+ % —"},
                         {expected[6], "Стандартная ошибка: ", " на столько", "\\d+,\\d+ —"}};
        for (const auto& e : explained) {
            const QString shown = std::isnan(e.figure) ? QStringLiteral("—") : QString::fromUtf8(e.shown);
            const QRegularExpression sentence(QString::fromUtf8(e.before) + shown + QString::fromUtf8(e.after));
            QVERIFY2(words.contains(sentence), qPrintable(sentence.pattern() + "\n" + words.mid(words.indexOf("Тест в целом"))));
        }
    }

    // On paper without the test's texts: a long row of marks wraps in its cell and is never cut, a
    // question never asked has its row, the whole test has its figures, and the figures are explained
    // in words a teacher uses.
    void pdfShowsEveryMarkWhole() {
        const std::vector<Report> reports = classOf("22341234", WrongKeyRuns);
        const std::optional<QByteArray> pdf = resultsPdf(gathered(reports)->finish(), nullptr);
        QVERIFY(pdf);
        QVERIFY(fixture::writeFile(dir.filePath("marks.pdf"), *pdf));
        const auto text = [&](const QStringList& options) {
            QProcess tool;
            tool.start("pdftotext", options + QStringList{dir.filePath("marks.pdf"), "-"});
            return tool.waitForFinished(20000) ? QString::fromUtf8(tool.readAllStandardOutput()) : QString();
        };
        // The marks column alone (A4 in points: 20 mm margins, the column from 0.67 of the line on).
        const QString marks = text({"-x", "382", "-y", "0", "-W", "155", "-H", "842"}).simplified();
        QVERIFY2(marks.contains("проверьте ключ: чаще выбирают ответ 1, слишком трудный, плохо различает"),
                 qPrintable(marks));
        QVERIFY2(!marks.mid(marks.indexOf("Отметки")).contains(QChar(0x2026)), qPrintable(marks));
        const QString page = text({"-layout"});
        QVERIFY2(
            page.contains(QRegularExpression("\\n\\s*8\\s+0\\s+—\\s+—\\s+0\\s+0\\s+0\\s+0\\s+не задавался ни разу")),
            qPrintable(page));
        // Question 1, which the strong get wrong more often than the weak, has a negative figure: on
        // paper with the minus sign, and no figure with a hyphen ("SHA-256" is no figure).
        QVERIFY2(page.contains(QRegularExpression("\\n\\s*1\\s+12\\s+\\d+,\\d\\d\\s+\u2212\\d,\\d\\d\\s")),
                 qPrintable(page));
        QVERIFY2(!page.contains(QRegularExpression("(^|\\s)-\\d")), qPrintable(page));
        const QString words = page.simplified();
        QVERIFY(words.contains("насколько вопрос отделяет сильных от слабых"));
        QVERIFY(!words.contains("бисериальн"));
        QVERIFY2(words.contains("Законченных работ: 12. Правильных ответов из 4: в среднем"), qPrintable(words));
        QVERIFY(words.contains("согласованность считается по местам"));
    }

    // A test corrected after the lesson still reads its class's reports: a question whose text changed
    // is named and left out, a corrected key grades the answers again beside the runner's grade, and a
    // report written before questions had digests counts for the very test it was taken from, as before.
    void correctedTestStillReads() {
        writeCorrectedClass("corrected");
        if (QTest::currentTestFailed())
            return;
        const QString folder = dir.filePath("corrected");
        const LoadedTest lesson = readTestFile(folder + "/taken.tst");
        const auto results = [&](const QString& test, const QString& output) {
            QProcess tool;
            tool.start(KIT_RESULTS_BINARY,
                       {folder + "/class", "--test", folder + "/" + test, "-o", folder + "/" + output});
            return tool.waitForFinished(20000) && tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
        };

        QCOMPARE(results("fixed.tst", "fixed.json"), 0);
        const QByteArray written = fixture::readFile(folder + "/fixed.json");
        // Written row by row, laid out as the whole document would be.
        QCOMPARE(QJsonDocument::fromJson(written).toJson(QJsonDocument::Indented), written);
        const QJsonObject json = QJsonDocument::fromJson(written).object();
        QCOMPARE(json.keys(), (QStringList{"class", "questions", "test"}));
        const QJsonObject test = json.value("test").toObject();
        QCOMPARE(test.keys(), (QStringList{"cic", "error_ratio", "mean", "median", "runs", "sd", "se"}));
        QCOMPARE(test.value("runs").toInt(), 3);
        QCOMPARE(test.value("mean").toDouble(), 2.6667); // the regraded scores 4, 2, 2
        const QJsonArray table = json.value("class").toArray();
        QCOMPARE(table.size(), 3); // the report without digests is not matched to another version
        const auto& graded = CorrectedRuns;
        for (int k = 0; k < 3; ++k) {
            const QJsonObject row = table[k].toObject();
            QCOMPARE(row.value("student").toString(), QString(QChar(char16_t(u'А' + k))));
            QCOMPARE(row.value("right").toInt(), graded[k].right);
            QCOMPARE(row.value("grade").toInt(), graded[k].grade);
            QCOMPARE(row.value("regraded").toObject().value("right").toInt(), graded[k].regradedRight);
            QCOMPARE(row.value("regraded").toObject().value("grade").toInt(), graded[k].regradedGrade);
        }
        const QJsonArray questions = json.value("questions").toArray();
        QCOMPARE(questions.size(), 8);
        QCOMPARE(questions[0].toObject().keys(),
                 (QStringList{"answers", "asked", "discrimination", "facility", "flags", "row"}));
        QCOMPARE(questions[0].toObject().value("answers").toArray(), (QJsonArray{2, 1, 0, 0}));
        QCOMPARE(questions[0].toObject().value("facility").toDouble(), 0.6667);
        QCOMPARE(questions[0].toObject().value("flags").toArray(), (QJsonArray{"мало ответов (3)"}));
        QCOMPARE(questions[3].toObject().value("asked").toInt(), 0);
        QVERIFY(questions[3].toObject().value("facility").isNull());
        QCOMPARE(questions[3].toObject().value("flags").toArray(), (QJsonArray{"изменён после работы — не учтён"}));
        QCOMPARE(questions[4].toObject().value("flags").toArray(), (QJsonArray{"не задавался ни разу"}));

        // The spreadsheets give the regraded score and grade beside the runner's own, by the same rows.
        QCOMPARE(results("fixed.tst", "fixed.csv"), 0);
        const QStringList csv =
            QString::fromUtf8(fixture::readFile(folder + "/fixed.csv").mid(3)).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(csv.size(), 4);
        QCOMPARE(csv[0].split(',').mid(7, 6),
                 (QStringList{"правильных", "вопросов", "оценка", "правильных по исправленному ключу",
                              "оценка по исправленному ключу", "вопрос 1: ответ"}));
        for (int k = 0; k < 3; ++k) {
            const QStringList fields = csv[k + 1].split(',');
            QCOMPARE(fields[2], QString(QChar(char16_t(u'А' + k))));
            QCOMPARE(fields[1], testDigest(lesson)); // the test each run took, not the corrected one
            QCOMPARE(fields.mid(7, 5), (QStringList{QString::number(graded[k].right), "4",
                                                    QString::number(graded[k].grade),
                                                    QString::number(graded[k].regradedRight),
                                                    QString::number(graded[k].regradedGrade)}));
            // Whether question 1 was answered right follows the corrected key the score is regraded by.
            const int firstRight = k == 1 ? 0 : 1;
            QCOMPARE(fields[13], QString::number(firstRight));
        }

        // The listing names the questions regraded and gives the regraded score and grade beside the runner's.
        const Said listed = resultsSaid({folder + "/class", "--test", folder + "/fixed.tst"});
        QCOMPARE(listed.status, 0);
        const QStringList lines = listed.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[1], "# the second score and grade are regraded by the corrected key; questions regraded: 1");
        for (int k = 0; k < 3; ++k)
            QVERIFY2(lines[k + 2].endsWith(QStringLiteral("\t%1/4\t%2\t%3/4\t%4\tfinished")
                                               .arg(graded[k].right)
                                               .arg(graded[k].grade)
                                               .arg(graded[k].regradedRight)
                                               .arg(graded[k].regradedGrade)),
                     qPrintable(lines[k + 2]));

        QCOMPARE(results("fixed.tst", "fixed.pdf"), 0);
        QProcess text;
        text.start("pdftotext", {folder + "/fixed.pdf", "-"});
        QVERIFY(text.waitForFinished(20000));
        const QString page = QString::fromUtf8(text.readAllStandardOutput()).simplified();
        QVERIFY2(page.contains("пересчитано по исправленному ключу: вопросы 1."), qPrintable(page));
        QVERIFY2(page.contains("Изменён после работы — не учтён"), qPrintable(page));

        // Against the test as it was taken, every report counts, the old one too, and nothing is regraded.
        QCOMPARE(results("taken.tst", "taken.json"), 0);
        const QJsonArray asTaken =
            QJsonDocument::fromJson(fixture::readFile(folder + "/taken.json")).object().value("class").toArray();
        QCOMPARE(asTaken.size(), 4);
        for (const QJsonValue& row : asTaken)
            QVERIFY(row.toObject().value("regraded").isNull());
        QCOMPARE(results("taken.tst", "taken.csv"), 0);
        QVERIFY(!fixture::readFile(folder + "/taken.csv").contains("по исправленному ключу"));
    }

    // Columns are the questions' rows in the test file: two runs that were asked different questions
    // fill different columns, never the same "first question".
    void csvColumnsByRow() {
        Report first = run("=HYPERLINK(\"x\")", {{7, true}, {2, false}});
        Report second = run("Борис, ученик", {{2, true}, {9, false}});
        const QByteArray csv = classCsv(gathered({first, second})->finish());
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

    // The CSV's separator as asked, its byte order mark always; an unknown one is a usage error.
    void csvSeparators_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("separator");
        QTest::newRow("default") << QString() << ",";
        QTest::newRow("comma") << "," << ",";
        QTest::newRow("semicolon") << ";" << ";";
        QTest::newRow("tab") << "tab" << "\t";
    }
    void csvSeparators() {
        QFETCH(QString, option);
        QFETCH(QString, separator);
        Report formula, left;
        const QString folder = classFolder("separators", formula, left);
        const QString out = dir.filePath(QStringLiteral("separators/%1.csv").arg(QTest::currentDataTag()));
        QStringList arguments{folder + "/reports", "-o", out};
        if (!option.isNull())
            arguments << "--separator" << option;
        QCOMPARE(results(arguments), 0);
        const QByteArray csv = fixture::readFile(out);
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(csv.mid(3)).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lines[0].split(separator).mid(0, 3), (QStringList{"тест", "sha256", "ученик"}));
        QCOMPARE(lines[1].split(separator).size(), 16);
    }

    // What the workbook's own XML says and LibreOffice does not tell when it converts without a
    // window: the header rows frozen, and the columns' widths in characters (LibreOffice gives them in
    // inches, from the fonts it has). Where it cannot be written nothing is left, and the status says so.
    void workbookLayout() {
        Report formula, left;
        const QString folder = classFolder("layout", formula, left);
        const QString out = folder + "/class.xlsx";
        QCOMPARE(results({folder + "/reports", "--test", folder + "/test.tst", "-o", out}), 0);
        QProcess reader;
        reader.start("/usr/bin/python3", {KIT_XLSX_LAYOUT, out});
        QVERIFY(reader.waitForFinished(20000));
        QCOMPARE(reader.exitCode(), 0);
        const QStringList facts = QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        for (const char* sheet : {"Класс", "Вопросы", "Тест"})
            QVERIFY2(facts.contains(QStringLiteral("%1!frozen\t1").arg(sheet)), qPrintable(facts.join('\n')));
        QMap<int, int> widths;
        for (const QString& fact : facts)
            if (fact.startsWith("Класс!width\t"))
                widths[fact.section('\t', 1, 1).toInt()] = fact.section('\t', 2, 2).toInt();
        // A column as wide as its longest cell, "22.12.2026 09:00" or a header, within what a screen shows.
        for (const auto& [column, least, most] : {std::tuple{2, 60, 61}, {5, 16, 20}, {11, 15, 20}})
            QVERIFY2(widths.value(column) >= least && widths.value(column) <= most,
                     qPrintable(QStringLiteral("column %1: %2").arg(column).arg(widths.value(column))));

        QString err;
        QCOMPARE(results({folder + "/reports", "-o", folder + "/missing/class.xlsx"}, &err), 1);
        QVERIFY2(err.contains("missing/class.xlsx: cannot be written"), qPrintable(err));
        QVERIFY(!QFileInfo::exists(folder + "/missing"));
        QCOMPARE(results({folder + "/reports", "-o", out, "--separator", "x"}, &err), 2);
        QVERIFY2(err.contains("--separator takes"), qPrintable(err));
    }

    // The workbook as a teacher's spreadsheet opens it, LibreOffice headless: every cell's value and
    // type as written (times as dates, counts and figures as numbers, names as text however they
    // begin), the header bold, the filters, and the shading of a flagged question. A start of
    // LibreOffice takes seconds: this runs only when named, as its own CTest entry.
    void workbookInLibreOffice() {
        if (!QCoreApplication::arguments().contains(QLatin1String(QTest::currentTestFunction())))
            QSKIP("runs when named: tst_results_in_libreoffice");
        Report formula, left;
        const QString folder = classFolder("libreoffice", formula, left);
        // Names a spreadsheet would read as a number or formula, in runs left after a question.
        const QStringList unfinished{"+7 999", "-5", "@SUM(1)"};
        for (const QString& student : unfinished) {
            Report r = run(student, {{4, false}}, 10, false, 3);
            r.testDigest = formula.testDigest;
            r.host = "=pc2";
            write(QStringLiteral("libreoffice/reports/more-%1.json").arg(student.size()), toJson(r));
        }
        const QString out = folder + "/class.xlsx";
        QCOMPARE(results({folder + "/reports", "--test", folder + "/test.tst", "-o", out}), 0);
        // A class regraded by a corrected key: its score and grade beside the runner's.
        writeCorrectedClass("libreoffice-corrected");
        const QString corrected = dir.filePath("libreoffice-corrected");
        const QString regraded = corrected + "/regraded.xlsx";
        QCOMPARE(results({corrected + "/class", "--test", corrected + "/fixed.tst", "-o", regraded}), 0);
        QString why;
        const QList<OpenedBook> books = openedInLibreOffice({out, regraded}, why);
        QVERIFY2(books.size() == 2, qPrintable(why));

        const auto s = [](const QString& text) { return "string:" + text; };
        const auto f = [](double value) { return "float:" + QString::number(value); };
        const auto d = [](const char* when) { return "date:2026-12-22T" + QLatin1String(when); };
        const auto header = [&](const QStringList& names) {
            QStringList cells;
            for (const QString& name : names)
                cells << "bold " + s(name);
            return cells;
        };
        const OpenedBook& book = books[0];
        QCOMPARE(book.sheets, (QStringList{"Класс", "Вопросы", "Тест"}));
        const QString digest = s(formula.testDigest);
        const QList<QStringList> runs{
            header({"тест", "sha256", "ученик", "компьютер", "начало", "конец", "закончен", "правильных", "вопросов",
                    "оценка", "вопрос 1: ответ", "вопрос 1: верно", "вопрос 2: ответ", "вопрос 2: верно",
                    "вопрос 3: ответ", "вопрос 3: верно", "вопрос 4: ответ", "вопрос 4: верно"}),
            // By name; a run left after a question has no grade, and no cells for questions it was not asked.
            {s("урок.tst"), digest, s("+7 999"), s("=pc2"), d("09:00:06"), d("09:05:06"), s("нет"), f(0), f(3), "", "",
             "", "", "", "", "", f(2), f(0)},
            {s("урок.tst"), digest, s("-5"), s("=pc2"), d("09:00:02"), d("09:05:02"), s("нет"), f(0), f(3), "", "", "",
             "", "", "", "", f(2), f(0)},
            {s("урок.tst"), digest, s("=HYPERLINK(\"x\")"), s("pc1"), d("09:00:15"), d("09:05:15"), s("да"), f(2), f(3),
             f(3), f(1), f(1), f(2), f(0), f(1), f(1)},
            {s("урок.tst"), digest, s("@SUM(1)"), s("=pc2"), d("09:00:07"), d("09:05:07"), s("нет"), f(0), f(3), "", "",
             "", "", "", "", "", f(2), f(0)},
            {s("урок.tst"), digest, s("Борис"), s("pc1"), d("09:00:05"), d("09:05:05"), s("нет"), f(1), f(3), "", "",
             "", f(1), f(1)},
        };
        // Only the finished run counts: question 1 right, question 2 wrong, question 3 right; every
        // question is listed, asked or not.
        QList<QStringList> questions{
            header({"вопрос", "текст", "задан", "решаемость", "различение", "ответ 1", "ответ 2", "ответ 3", "ответ 4",
                    "верный", "отметки"}),
            {f(1), s("Вопрос 1"), f(1), f(1), "", f(1), f(0), f(0), f(0), f(1), s("мало ответов (1)")},
            {f(2), s("Вопрос 2"), f(1), f(0), "", f(0), f(1), f(0), f(0), f(2), s("мало ответов (1)")},
            {f(3), s("Вопрос 3"), f(1), f(1), "", f(1), f(0), f(0), f(0), f(3), s("мало ответов (1)")},
        };
        for (int k = 4; k <= 10; ++k)
            questions.append({f(k), s(QStringLiteral("Вопрос %1").arg(k)), f(0), "", "", f(0), f(0), f(0), f(0),
                              f((k - 1) % 4 + 1), s("не задавался ни разу")});
        // The test as a whole from its one finished run: a mean and a median, no spread.
        const QList<QStringList> test{
            header({"показатель", "значение"}),
            {s("тест"), s("урок.tst")},
            {s("sha256"), digest},
            {s("вопросов в тесте"), f(10)},
            {s("задаётся"), f(3)},
            {s("работ"), f(5)},
            {s("закончено"), f(1)},
            {s("оценка 0"), f(0)},
            {s("оценка 1"), f(0)},
            {s("оценка 2"), f(0)},
            {s("оценка 3"), f(1)},
            {s("оценка 4"), f(0)},
            {s("оценка 5"), f(0)},
            {s("правильных в среднем"), f(2)},
            {s("медиана"), f(2)},
            {s("стандартное отклонение")},
            {s("коэффициент внутренней согласованности, %")},
            {s("коэффициент ошибки, %")},
            {s("стандартная ошибка")},
        };
        const struct {
            const char* name;
            const QList<QStringList>& rows;
            const char* filter;
            QStringList conditional;
        } sheets[] = {{"Класс", runs, "A1:R6", {}},
                      {"Вопросы", questions, "A1:K11", {"A2:K11\tformula-is([.$K2]<>\"\")\t#ffe0b2"}},
                      {"Тест", test, "A1:B19", {}}};
        for (const auto& sheet : sheets) {
            const OpenedSheet& opened = book.sheet[sheet.name];
            QCOMPARE(opened.rows.size(), sheet.rows.size());
            for (qsizetype r = 0; r < sheet.rows.size(); ++r)
                QVERIFY2(opened.rows[r] == sheet.rows[r],
                         qPrintable(QStringLiteral("%1 row %2:\n  %3\n≠ %4")
                                        .arg(sheet.name)
                                        .arg(r + 1)
                                        .arg(opened.rows[r].join(" | "), sheet.rows[r].join(" | "))));
            QCOMPARE(opened.autofilter, QString::fromLatin1(sheet.filter));
            QCOMPARE(opened.conditional, sheet.conditional);
        }

        // Regraded, the runner's score and grade, then the corrected key's, then the answers.
        const QList<QStringList>& regradedRuns = books[1].sheet["Класс"].rows;
        QCOMPARE(regradedRuns.size(), 4);
        QCOMPARE(regradedRuns[0].mid(9, 4), header({"оценка", "правильных по исправленному ключу",
                                                    "оценка по исправленному ключу", "вопрос 1: ответ"}));
        for (int k = 0; k < 3; ++k) {
            const auto& graded = CorrectedRuns[k];
            QCOMPARE(regradedRuns[k + 1][2], s(QString(QChar(char16_t(u'А' + k)))));
            QCOMPARE(regradedRuns[k + 1].mid(7, 5), (QStringList{f(graded.right), f(4), f(graded.grade),
                                                                 f(graded.regradedRight), f(graded.regradedGrade)}));
            // Whether question 1 was answered right follows the corrected key.
            QCOMPARE(regradedRuns[k + 1][13], f(k == 1 ? 0 : 1));
        }
    }

    // On paper: the class sorted by name, the grades, and each question with its figures and marks.
    void pdfForTheClass() {
        std::vector<Report> reports{run("Яна", {{1, true}, {2, true}}), run("Антон", {{1, true}, {2, false}}),
                                    run("Марк", {{1, true}, {3, false}})};
        // Gathered in the order read, and sorted by name.
        const std::optional<QByteArray> pdf = resultsPdf(gathered(reports)->finish(), nullptr);
        QVERIFY(pdf);
        QVERIFY(fixture::writeFile(dir.filePath("class.pdf"), *pdf));
        QProcess text;
        text.start("pdftotext", {"-layout", dir.filePath("class.pdf"), "-"});
        QVERIFY(text.waitForFinished(20000));
        const QString page = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(page.indexOf("Антон") < page.indexOf("Марк") && page.indexOf("Марк") < page.indexOf("Яна"),
                 qPrintable(page));
        QVERIFY2(
            page.contains(QRegularExpression("1\\s+3\\s+1,00\\s+—\\s+3\\*\\s+0\\s+0\\s+0\\s+мало ответов \\(3\\)")),
            qPrintable(page));
        QVERIFY(page.contains("урок.tst — стр. 1 из"));
        QVERIFY2(page.simplified().contains("Число выборов верного ответа отмечено *."), qPrintable(page));
    }

    // In a share the students may write to, a class table is never written through a link one of them
    // planted there; through the teacher's own link it is.
    void theTableIsNeverWrittenThroughAPlantedLink() {
        if (geteuid() != 0)
            QSKIP("giving a link to another user needs root");
        QTemporaryDir home, share;
        QVERIFY(fixture::writeFile(share.filePath("1.json"), toJson(run("Аня", {{1, true}, {2, false}}))));
        QVERIFY(chmod(QFile::encodeName(share.path()).constData(), 0777) == 0);
        const QString notes = home.filePath("notes.txt");
        const QString table = share.filePath("class.csv");
        for (const bool planted : {true, false}) {
            QVERIFY(fixture::writeFile(notes, "the teacher's notes"));
            QFile::remove(table);
            QVERIFY(QFile::link(notes, table));
            if (planted)
                QVERIFY(lchown(QFile::encodeName(table).constData(), fixture::ordinaryUid(), fixture::ordinaryGid()) == 0);
            QProcess tool;
            tool.start(KIT_RESULTS_BINARY, {share.path(), "-o", table});
            QVERIFY(tool.waitForFinished(20000));
            const QString errors = QString::fromUtf8(tool.readAllStandardError());
            QCOMPARE(tool.exitCode(), planted ? 1 : 0);
            if (planted) {
                QVERIFY2(errors.contains("class.csv") && errors.contains(QStringLiteral("a symlink of another user")),
                         qPrintable(errors));
                QCOMPARE(fixture::readFile(notes), QByteArray("the teacher's notes"));
            } else {
                QVERIFY(fixture::readFile(notes).contains(QByteArray("Аня")));
            }
            QVERIFY(QFileInfo(table).isSymLink());
        }
        chmod(QFile::encodeName(share.path()).constData(), 0700);
    }
};

QTEST_MAIN(ResultsTest)
#include "tst_results.moc"
