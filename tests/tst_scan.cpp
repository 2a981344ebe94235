// Paper sheets read back: the kit's own sheet rendered, marked as students mark and distorted as
// scanners and phones distort, then read by korvane-scan's core and compared with what was marked;
// the pages it refuses; the rows it holds for review, the teacher's decision, and the report
// korvane-results reads from it; the review window driven by keyboard.

#include "ClassResults.h"
#include "Fixtures.h"
#include "PdfFormat.h"
#include "ReviewWindow.h"
#include "ScanInput.h"
#include "Scanning.h"
#include "SheetMarker.h"
#include "TstFormat.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

Q_DECLARE_METATYPE(Distortion)

namespace {

constexpr int Questions = 12;

// "0:0:full 2:1:60 …" as marks.
std::vector<Mark> marksOf(const QString& text) {
    std::vector<Mark> marks;
    for (const QString& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        Mark m;
        if (!markNamed(part, m))
            qFatal("no mark %s", qPrintable(part));
        marks.push_back(m);
    }
    return marks;
}

// A row's reading as one character: the bubble's letter position 0..3, '-' for no answer, '?' for review.
QString readingText(const SheetReading& reading) {
    QString out;
    for (const RowReading& row : reading.rows)
        out += row.state == RowReading::State::Review   ? QLatin1Char('?')
               : row.state == RowReading::State::NoAnswer ? QLatin1Char('-')
                                                          : QChar(QLatin1Char('0').unicode() + row.bubble);
    return out;
}

} // namespace

class ScanTest_ : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString testPath, pdfPath, otherPdfPath;
    int sheetPage = 0; // the page of the PDF with the answer sheet

    // The sheet page at `dpi`, marked.
    cv::Mat marked(const QString& pdf, double dpi, const QString& marks, unsigned seed = 1) {
        cv::Mat page = renderPdfPage(pdf, sheetPage, dpi);
        std::mt19937 random(seed);
        drawMarks(page, dpi, marksOf(marks), random);
        return page;
    }
    QString writePng(const cv::Mat& image, const QString& name) {
        const QString path = dir.filePath(name);
        cv::imwrite(QFile::encodeName(path).toStdString(), image);
        return path;
    }
    // A fresh results folder.
    QString folder(const QString& name) {
        const QString path = dir.filePath(name);
        QDir().mkpath(path);
        return path;
    }
    static QStringList reports(const QString& folder) {
        return QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir.isValid());
        testPath = dir.filePath("урок.tst");
        QVERIFY(fixture::writeFile(testPath, fixture::numberedTest(Questions, 3)));
        const ReadResult read = readTst(testPath);
        QVERIFY(read.error.isEmpty());
        const auto pdf = [&](const QString& digest, const QString& path) {
            std::mt19937 random(7);
            PdfOptions options{QStringLiteral("Урок"), 1, 0, true, true, MaxPdfPages, digest,
                               QStringList{QStringLiteral("Иванов Иван")}};
            const std::optional<QByteArray> bytes = writePdf(read.test, options, random);
            return bytes && fixture::writeFile(path, *bytes);
        };
        pdfPath = dir.filePath("sheets.pdf");
        otherPdfPath = dir.filePath("other.pdf");
        QVERIFY(pdf(testDigest(readTestFile(testPath)), pdfPath));
        QVERIFY(pdf(QString(64, 'a'), otherPdfPath));
        for (int page = 1; page <= 4 && sheetPage == 0; ++page)
            if (readSheet(renderPdfPage(pdfPath, page, 100)).refusal.isEmpty())
                sheetPage = page;
        QVERIFY(sheetPage > 0);
    }

    // What was marked is read back through the layout both sides share, under the distortions of a
    // scanner and of a phone; what is not clear is sent to review, never read as an answer.
    void readsBackWhatWasMarked_data() {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<Distortion>("distortion");
        QTest::addColumn<QString>("marks");
        QTest::addColumn<QString>("expected");
        // Rows 0..11: full А, 60 % Б, full В, nothing, full Г, two full (А and Б), light pencil Б, an
        // erased В beside a full Г, a cross on А, a tick on В, full А, full Б.
        const QString marks = "0:0:full 1:1:60 2:2:full 4:3:full 5:0:full 5:1:full 6:1:light 7:2:erased 7:3:full "
                              "8:0:cross 9:2:tick 10:0:full 11:1:full";
        const QString expected = "012-3?130201";
        // An erased mark alone, or beside a mark that is not filled, or two marks: not clear.
        const QString erased = "0:1:erased 1:0:light 1:2:erased 2:3:tick 2:0:erased 3:1:60 3:3:erased "
                               "4:0:tick 4:2:full 5:1:light 5:3:light 6:2:cross 6:1:tick";
        const QString erasedExpected = QStringLiteral("???1???") + "-----";
        const Distortion photo{-5, 3, 0.85, 0.015, 6, 1.0, 50, 0.45, false, false, 90};
        QTest::newRow("clean, 200 dpi") << 200.0 << Distortion{} << marks << expected;
        QTest::newRow("150 dpi, turned 2°, shifted") << 150.0 << Distortion{2, 3, 0.98} << marks << expected;
        QTest::newRow("300 dpi, upside down") << 300.0 << Distortion{0.5, 1, 1, 0, 0, 0, 0, 0, true} << marks << expected;
        QTest::newRow("200 dpi, on its side") << 200.0 << Distortion{1, 0, 1, 0, 0, 0, 0, 0, false, true} << marks << expected;
        QTest::newRow("photo: -5°, perspective, uneven light, noise, blur, JPEG 50") << 200.0 << photo << marks << expected;
        QTest::newRow("erased marks, clean, 150 dpi") << 150.0 << Distortion{} << erased << erasedExpected;
        QTest::newRow("erased marks, photo, 300 dpi") << 300.0 << photo << erased << erasedExpected;
    }
    void readsBackWhatWasMarked() {
        QFETCH(double, dpi);
        QFETCH(Distortion, distortion);
        QFETCH(QString, marks);
        QFETCH(QString, expected);
        std::mt19937 random(3);
        const SheetReading reading = readSheet(distort(marked(pdfPath, dpi, marks), distortion, random));
        QVERIFY2(reading.refusal.isEmpty(), qPrintable(reading.refusal));
        QCOMPARE(reading.code.student, QStringLiteral("Иванов Иван"));
        QCOMPARE(int(reading.code.positions.size()), Questions);
        QString measured;
        for (const RowReading& row : reading.rows)
            for (int n = 0; n < 4; ++n)
                measured += QStringLiteral("%1%2:%3/%4 ").arg(n == 0 ? QStringLiteral("| %1 ").arg(row.number) : QString()).arg(n).arg(row.darkness[std::size_t(n)], 0, 'f', 2).arg(row.ink[std::size_t(n)], 0, 'f', 2);
        QVERIFY2(readingText(reading) == expected, qPrintable(readingText(reading) + " " + measured));
    }

    // The rule of a row from what was measured of bubbles А and Б (В and Г clean), at the edges of
    // the levels.
    void rowRules_data() {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("inkA");
        QTest::addColumn<double>("b");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("described");
        QTest::newRow("one filled") << 0.7 << 0.8 << 0.01 << "0" << "кружок А закрашен";
        QTest::newRow("all clean") << CleanAtMost << InkAtMost << 0.0 << "-" << "все кружки пусты";
        QTest::newRow("a trace alone") << CleanAtMost + 0.01 << 0.0 << 0.0 << "?" << "кружок А закрашен слабо";
        QTest::newRow("a little ink alone") << 0.0 << InkAtMost + 0.01 << 0.0 << "?" << "кружок А закрашен слабо";
        QTest::newRow("light mark alone") << MarkedAtLeast << 0.0 << 0.0 << "0" << "кружок А отмечен";
        QTest::newRow("just short of marked") << MarkedAtLeast - 0.01 << 0.0 << 0.0 << "?" << "кружок А закрашен слабо";
        QTest::newRow("strokes of ink, little dark") << 0.1 << StrokeAtLeast << 0.0 << "0" << "кружок А отмечен";
        QTest::newRow("filled beside a trace") << FilledAtLeast << 0.5 << TraceAtMost << "0"
                                               << "кружок А закрашен, кружок Б закрашен слабо";
        QTest::newRow("filled beside more than a trace") << 0.7 << 0.8 << TraceAtMost + 0.01 << "?"
                                                         << "кружок А закрашен, кружок Б закрашен слабо";
        QTest::newRow("marked beside a trace") << FilledAtLeast - 0.01 << 0.3 << CleanAtMost + 0.01 << "?"
                                               << "кружок А отмечен, кружок Б закрашен слабо";
        QTest::newRow("filled and marked") << 0.7 << 0.8 << MarkedAtLeast << "?" << "кружок А закрашен, кружок Б отмечен";
        QTest::newRow("two filled") << 0.7 << 0.8 << FilledAtLeast << "?" << "кружки А и Б закрашены";
    }
    void rowRules() {
        QFETCH(double, a);
        QFETCH(double, inkA);
        QFETCH(double, b);
        QFETCH(QString, expected);
        QFETCH(QString, described);
        RowReading row;
        row.darkness = {a, b, 0.02, 0.02};
        row.ink = {inkA, 0, 0, 0};
        judgeRow(row);
        SheetReading reading;
        reading.rows.push_back(row);
        QCOMPARE(readingText(reading), expected);
        QCOMPARE(describeRow(row), described);
    }

    // A page that is not a readable sheet of this test, or was read before, is refused with its
    // reason, and nothing of it becomes a result.
    void refusals_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("reason");
        QTest::newRow("QR code covered") << "qr" << "the QR code cannot be read";
        QTest::newRow("a corner mark torn off") << "corner" << "the four corner marks cannot be found";
        QTest::newRow("another test") << "other" << "a sheet of another test";
        QTest::newRow("the same image twice") << "twice" << "this page was scanned before";
        QTest::newRow("the same student and variant again") << "again" << "Иванов Иван's sheet of variant 1 was scanned before";
        QTest::newRow("not an image") << "text" << "is not a PNG, JPEG, TIFF or PDF image";
        QTest::newRow("an image too large for a page") << "huge" << "is an image of 40000 × 40000 pixels";
        QTest::newRow("a PDF cut short") << "cut" << "is not a PDF that can be read (damaged or cut short)";
        QTest::newRow("an empty file") << "empty" << "is empty; scan the sheets again";
    }
    void refusals() {
        QFETCH(QString, what);
        QFETCH(QString, reason);
        const QString results = folder("refused-" + what);
        const double dpi = 150, px = dpi / 25.4;
        cv::Mat page = marked(what == "other" ? otherPdfPath : pdfPath, dpi, "0:0:full 1:1:full");
        const auto blank = [&](const sheet::Box& b) {
            cv::rectangle(page, cv::Rect(int(b.x * px) - 2, int(b.y * px) - 2, int(b.width * px) + 4, int(b.height * px) + 4),
                          cv::Scalar(255), cv::FILLED);
        };
        if (what == "qr")
            blank(sheet::qrBox());
        if (what == "corner")
            blank(sheet::cornerMark(2));
        QStringList scans{writePng(page, what + ".png")};
        if (what == "twice")
            scans << scans.front();
        if (what == "again")
            scans << writePng(marked(pdfPath, dpi, "0:0:full 1:1:full", 2), what + "-2.png");
        if (what == "text") {
            QVERIFY(fixture::writeFile(dir.filePath("text.png"), "not an image"));
            scans = QStringList{dir.filePath("text.png")};
        }
        if (what == "cut" || what == "empty") {
            QVERIFY(fixture::writeFile(dir.filePath(what + ".pdf"), what == "cut" ? QByteArray("%PDF-1.4\n1 0 obj\n<<") : QByteArray()));
            scans = QStringList{dir.filePath(what + ".pdf")};
        }
        if (what == "huge") {
            // A small PNG whose header says 40000 × 40000.
            QByteArray png = fixture::readFile(scans.front());
            const auto put = [&png](int at, quint32 v) {
                for (int i = 0; i < 4; ++i)
                    png[at + i] = char(v >> (24 - 8 * i));
            };
            put(16, 40000);
            put(20, 40000);
            quint32 crc = 0xFFFFFFFF;
            for (int i = 12; i < 29; ++i) {
                crc ^= std::uint8_t(png[i]);
                for (int k = 0; k < 8; ++k)
                    crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
            }
            put(29, ~crc);
            QVERIFY(fixture::writeFile(dir.filePath("huge.png"), png));
            scans = QStringList{dir.filePath("huge.png")};
        }
        QString why;
        const std::optional<ScanTest> test = loadScanTest(testPath, why);
        QVERIFY(test);
        Scanner scanner(*test, results);
        // Nothing but the refusal speaks of a bad file: no library's own complaint without a file name.
        static QStringList spoken;
        spoken.clear();
        const QtMessageHandler before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { spoken << m; });
        for (const QString& scan : scans)
            if (!readScanPages(scan, [&](int n, const cv::Mat& grey) { scanner.page(QFileInfo(scan).fileName(), n, grey); }, why))
                scanner.unreadable(QFileInfo(scan).fileName(), why);
        qInstallMessageHandler(before);
        QVERIFY2(spoken.isEmpty(), qPrintable(spoken.join('\n')));
        scanner.finish();
        const bool firstCounts = what == "twice" || what == "again";
        QCOMPARE(scanner.summary().refused, 1);
        QVERIFY2(scanner.summary().refusals.join('\n').contains(reason), qPrintable(scanner.summary().refusals.join('\n')));
        QCOMPARE(reports(results).size(), firstCounts ? 1 : 0);
        const QByteArray list = fixture::readFile(results + "/" + ReviewListName);
        QCOMPARE(list.count('\n'), 1);
        const QJsonObject line = QJsonDocument::fromJson(list.trimmed()).object();
        QVERIFY(line.value("reason").toString().contains(reason));
        QVERIFY(line.value("row").isNull());
    }

    // A sheet with a row that is not clear waits, with the row listed for scripts, and gets its
    // report once the teacher has decided; korvane-results reads it as a paper run.
    void heldSheetGetsItsReportOnceDecided() {
        const QString results = folder("held");
        // Rows 0..11 of the sheet: А on 0, two bubbles on 1, nothing on 2, then Б on the rest.
        QString marks = "0:0:full 1:0:full 1:2:full";
        for (int slot = 3; slot < Questions; ++slot)
            marks += QStringLiteral(" %1:1:full").arg(slot);
        const QString scan = writePng(marked(pdfPath, 200, marks), "held.png");
        QString why;
        const std::optional<ScanTest> test = loadScanTest(testPath, why);
        QVERIFY(test);
        {
            Scanner scanner(*test, results);
            QVERIFY(readScanPages(scan, [&](int n, const cv::Mat& grey) { scanner.page("held.png", n, grey); }, why));
            scanner.finish();
            QCOMPARE(scanner.summary().held, 1);
            QCOMPARE(scanner.summary().rowsToReview, 1);
        }
        QVERIFY(reports(results).isEmpty());
        const QJsonObject line = QJsonDocument::fromJson(fixture::readFile(results + "/" + ReviewListName).trimmed()).object();
        QCOMPARE(line.value("file").toString(), QStringLiteral("held.png"));
        QCOMPARE(line.value("number").toInt(), 2);
        QCOMPARE(line.value("student").toString(), QStringLiteral("Иванов Иван"));
        QCOMPARE(line.value("variant").toInt(), 1);
        QVERIFY(line.value("darkness").toArray().at(0).toDouble() >= FilledAtLeast);
        QVERIFY(line.value("darkness").toArray().at(2).toDouble() >= FilledAtLeast);

        ReviewQueue queue(results);
        QCOMPARE(queue.entries().size(), std::size_t(1));
        QCOMPARE(queue.entries()[0].described, QStringLiteral("кружки А и В закрашены"));
        QVERIFY(!queue.entries()[0].crop.isNull());
        QVERIFY(queue.decide(0, 2, why));
        QCOMPARE(reports(results).size(), 1);
        QVERIFY(fixture::readFile(results + "/" + ReviewListName).trimmed().isEmpty());
        QVERIFY(QDir(results + "/" + HeldFolderName).entryList(QDir::Files).isEmpty());

        const FolderReports read = readReports(results);
        QVERIFY2(read.problems.isEmpty(), qPrintable(read.problems.join('\n')));
        QCOMPARE(read.reports.size(), std::size_t(1));
        const Report& r = read.reports.front();
        QVERIFY(r.paper);
        QCOMPARE(r.paper->scan, QStringLiteral("held.png"));
        QCOMPARE(r.paper->variant, 1);
        QCOMPARE(r.asked(), Questions);
        QCOMPARE(r.student, QStringLiteral("Иванов Иван"));
        // Every answer checked against the test file, through the answers' printed order.
        const QuestionTable& rows = test->loaded.Questions;
        int right = 0;
        const sheet::Code code = readSheet(renderPdfPage(pdfPath, sheetPage, 100)).code;
        for (int k = 0; k < Questions; ++k) {
            const RunRecord::Item& item = r.items[std::size_t(k)];
            QCOMPARE(item.row, code.positions[std::size_t(k)].row);
            QCOMPARE(item.correct, rows[std::size_t(item.row)].CorrectAnswer);
            const int bubble = k == 0 ? 0 : k == 1 ? 2 : k == 2 ? -1 : 1;
            QCOMPARE(int(item.chosen), bubble < 0 ? 0 : code.positions[std::size_t(k)].order[std::size_t(bubble)] + 1);
            right += item.chosen != 0 && item.chosen == item.correct;
        }
        QCOMPARE(r.rightCount, right);
        QCOMPARE(r.gradeOf(), std::optional<int>(grade(right, Questions)));
        QVERIFY(QJsonDocument::fromJson(toJson(r)).object().value("questions").toArray().at(2).toObject().value("chosen").isNull());
    }

    // A scanner's PDF (here the printed one itself, every bubble empty) and a TIFF of several pages
    // are read page by page; pages that are no sheet (the questions, the template) are refused.
    void scannedFilesOfSeveralPages() {
        const QString results = folder("files");
        QString why;
        const std::optional<ScanTest> test = loadScanTest(testPath, why);
        const QString tiff = dir.filePath("two.tif");
        const std::vector<cv::Mat> pages{marked(pdfPath, 200, "0:0:full"), marked(otherPdfPath, 200, "0:1:full")};
        QVERIFY(cv::imwritemulti(QFile::encodeName(tiff).toStdString(), pages));
        Scanner scanner(*test, results);
        for (const QString& scan : {pdfPath, tiff})
            QVERIFY2(readScanPages(scan, [&](int n, const cv::Mat& grey) { scanner.page(QFileInfo(scan).fileName(), n, grey); }, why),
                     qPrintable(why));
        scanner.finish();
        const Scanner::Summary& s = scanner.summary();
        const QString refusals = s.refusals.join('\n');
        // sheets.pdf: its questions, its sheet, the key and last the template; two.tif: a sheet of this test
        // (the same student's, scanned a second time) and one of another.
        int printed = sheetPage;
        while (!renderPdfPage(pdfPath, printed + 1, 20).empty())
            ++printed;
        QCOMPARE(s.pages, printed + 2);
        QCOMPARE(s.written, 1);
        QVERIFY2(refusals.contains(QStringLiteral("sheets.pdf, page %1: the four corner marks cannot be found").arg(sheetPage - 1)), qPrintable(refusals));
        QVERIFY2(refusals.contains(QStringLiteral("sheets.pdf, page %1: the QR code cannot be read").arg(printed)), qPrintable(refusals));
        QVERIFY2(refusals.contains("two.tif, page 1: Иванов Иван's sheet of variant 1 was scanned before"), qPrintable(refusals));
        QVERIFY2(refusals.contains("two.tif, page 2: a sheet of another test"), qPrintable(refusals));
        const FolderReports read = readReports(results);
        QCOMPARE(read.reports.size(), std::size_t(1));
        QCOMPARE(read.reports[0].paper->scan, QStringLiteral("sheets.pdf"));
        QCOMPARE(read.reports[0].paper->page, sheetPage);
        QCOMPARE(read.reports[0].rightCount, 0);
        for (const RunRecord::Item& item : read.reports[0].items)
            QCOMPARE(int(item.chosen), 0);
    }

    // A sheet of more rows than a page holds is one report of all its pages, read in their order; a
    // page without the one before it is refused.
    void sheetOfSeveralPages() {
        const QString big = dir.filePath("big.tst");
        QVERIFY(fixture::writeFile(big, fixture::numberedTest(130, 65)));
        const ReadResult source = readTst(big);
        std::mt19937 random(1);
        const std::optional<QByteArray> bytes =
            writePdf(source.test, {"Большой", 1, 130, false, true, MaxPdfPages, testDigest(readTestFile(big)), {}}, random);
        QVERIFY(bytes && fixture::writeFile(dir.filePath("big.pdf"), *bytes));
        std::vector<int> sheetPages;
        for (int page = 1; page <= 40; ++page) {
            const cv::Mat image = renderPdfPage(dir.filePath("big.pdf"), page, 100);
            if (image.empty())
                break;
            if (readSheet(image).refusal.isEmpty())
                sheetPages.push_back(page);
        }
        QCOMPARE(sheetPages.size(), std::size_t(3)); // 60, 60 and 10 rows
        QString why;
        const std::optional<ScanTest> test = loadScanTest(big, why);
        QVERIFY(test);
        const auto scan = [&](const QString& results, std::vector<int> order) {
            Scanner scanner(*test, results);
            for (const int k : order) {
                cv::Mat page = renderPdfPage(dir.filePath("big.pdf"), sheetPages[std::size_t(k)], 150);
                std::mt19937 r{unsigned(k)};
                drawMarks(page, 150, marksOf(QStringLiteral("%1:%2:full").arg(k).arg(k % 4)), r);
                scanner.page(QStringLiteral("big-%1.png").arg(k), 1, page);
            }
            scanner.finish();
            return scanner.summary();
        };
        const Scanner::Summary whole = scan(folder("big-whole"), {0, 1, 2});
        QCOMPARE(whole.written, 1);
        const FolderReports read = readReports(dir.filePath("big-whole"));
        QCOMPARE(read.reports.size(), std::size_t(1));
        QCOMPARE(read.reports[0].asked(), 130);
        QCOMPARE(int(read.reports[0].items.size()), 130);
        // Row k of page k is marked: positions 0, 61 and 122.
        for (const int position : {0, 61, 122})
            QVERIFY(read.reports[0].items[std::size_t(position)].chosen != 0);
        const Scanner::Summary out = scan(folder("big-out-of-order"), {1, 0, 2});
        QCOMPARE(out.written, 0);
        QVERIFY2(out.refusals.join('\n').contains("page 2 of a sheet whose page 1 does not come before it"),
                 qPrintable(out.refusals.join('\n')));
    }

    // A report of a paper run is read only as one: asking more than the test's ask count, or leaving
    // a row without an answer, is what no screen run does.
    void paperReportFormat_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("why");
        QTest::newRow("as written") << "" << "";
        QTest::newRow("not said to be paper") << "source:-" << "asked";
        QTest::newRow("another source") << "source:robot" << "source";
        QTest::newRow("more asked than the test holds") << "asked:13" << "asked";
        QTest::newRow("no scan") << "scan:-" << "scan";
    }
    void paperReportFormat() {
        QFETCH(QString, change);
        QFETCH(QString, why);
        Report r;
        r.testName = "урок.tst";
        r.testDigest = QString(64, 'd');
        r.total = Questions;
        r.askCount = 3;
        r.started = r.ended = QDateTime::fromString("2026-12-24T10:00:00+03:00", Qt::ISODate);
        r.finished = true;
        for (int k = 1; k <= 8; ++k)
            r.items.push_back({k, std::uint8_t(k == 2 ? 0 : 1 + k % 4), std::uint8_t(1 + k % 4)});
        r.rightCount = 7;
        r.paper = PaperSource{"scan.pdf", 2, 1, 8, QString(64, 'e')};
        QJsonObject o = QJsonDocument::fromJson(toJson(r)).object();
        if (!change.isEmpty()) {
            const QStringList kv = change.split(':');
            if (kv[1] == "-")
                o.remove(kv[0]);
            else
                o.insert(kv[0], kv[1].toInt() ? QJsonValue(kv[1].toInt()) : QJsonValue(kv[1]));
        }
        QString problem;
        const std::optional<Report> read = parseReport(QJsonDocument(o).toJson(), problem);
        if (why.isEmpty()) {
            QVERIFY2(read, qPrintable(problem));
            QCOMPARE(read->asked(), 8);
            QCOMPARE(read->gradeOf(), std::optional<int>(grade(7, 8)));
            QCOMPARE(int(read->items[1].chosen), 0);
            QCOMPARE(read->paper->page, 2);
        } else {
            QVERIFY(!read);
            QVERIFY2(problem.contains("'" + why + "'"), qPrintable(problem));
        }
    }

    // Sheets printed straight from a GIFT file are graded against the .tst made of that file: their QR
    // code carries its digest, five questions asking two.
    void sheetsFromAGiftFileMatchItsTest() {
        QByteArray gift;
        for (int n = 1; n <= 5; ++n)
            gift += "Вопрос " + QByteArray::number(n) + " {=да ~нет ~может ~никогда}\n\n";
        QVERIFY(fixture::writeFile(dir.filePath("five.gift"), gift));
        for (const QStringList& args : {QStringList{dir.filePath("five.gift"), dir.filePath("five.tst")},
                                        QStringList{dir.filePath("five.gift"), dir.filePath("five.pdf"), "--answer-sheet"}}) {
            QProcess convert;
            convert.start(KIT_CONVERT_BINARY, args);
            QVERIFY(convert.waitForFinished(60000));
            QVERIFY2(convert.exitCode() == 0, convert.readAllStandardError().constData());
        }
        const QString digest = testDigest(readTestFile(dir.filePath("five.tst")));
        QStringList read;
        for (int page = 1; page <= 4; ++page) {
            const cv::Mat image = renderPdfPage(dir.filePath("five.pdf"), page, 100);
            if (image.empty())
                break;
            if (const SheetReading reading = readSheet(image); reading.refusal.isEmpty())
                read << QString::fromLatin1(reading.code.digest.toHex());
        }
        QCOMPARE(read, QStringList{digest});
    }

    // A class list prints a set per student, the variants in turn, each sheet's QR code carrying the
    // name and the variant; a list that is not one is refused before anything is written.
    void rosterSetsCarryTheirStudent() {
        QVERIFY(fixture::writeFile(dir.filePath("class.txt"), "Аня\n\nБоря\r\nВера\n"));
        QProcess convert;
        convert.start(KIT_CONVERT_BINARY, {testPath, dir.filePath("class.pdf"), "--answer-sheet", "--variants", "2",
                                           "--roster", dir.filePath("class.txt")});
        QVERIFY(convert.waitForFinished(60000));
        QCOMPARE(convert.exitCode(), 0);
        QStringList found;
        for (int page = 1; page <= 20; ++page) {
            const cv::Mat image = renderPdfPage(dir.filePath("class.pdf"), page, 100);
            if (image.empty())
                break;
            const SheetReading reading = readSheet(image);
            if (reading.refusal.isEmpty())
                found << QStringLiteral("%1/%2").arg(reading.code.student).arg(reading.code.variant);
        }
        QCOMPARE(found, (QStringList{"Аня/1", "Боря/2", "Вера/1"}));
        QVERIFY(fixture::writeFile(dir.filePath("bad.txt"), "Аня\nБо\x01ря\n"));
        convert.start(KIT_CONVERT_BINARY, {testPath, dir.filePath("bad.pdf"), "--answer-sheet", "--roster", dir.filePath("bad.txt")});
        QVERIFY(convert.waitForFinished(60000));
        QCOMPARE(convert.exitCode(), 1);
        QVERIFY(convert.readAllStandardError().contains("line 2"));
        QVERIFY(!QFile::exists(dir.filePath("bad.pdf")));
        convert.start(KIT_CONVERT_BINARY, {testPath, dir.filePath("bad.pdf"), "--roster", dir.filePath("class.txt")});
        QVERIFY(convert.waitForFinished(60000));
        QCOMPARE(convert.exitCode(), 2);
    }

    // The command line: what is missing or wrong is named, with the status a script can test.
    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("no test") << QStringList{"a.png"} << 2 << "--test";
        QTest::newRow("no scan") << QStringList{"--test", "T"} << 2 << "scanned files";
        QTest::newRow("a test that is not one") << QStringList{"--test", "empty.tst", "a.png"} << 1 << "empty.tst: the file is empty";
        QTest::newRow("no results folder") << QStringList{"--test", "T", "--results", "nowhere", "a.png"} << 1 << "nowhere: no such folder";
        QTest::newRow("review with scans") << QStringList{"--review", ".", "a.png"} << 2 << "--review takes only";
        QTest::newRow("a missing scan") << QStringList{"--test", "T", "missing.png"} << 1 << "missing.png: no such file";
    }
    void commandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);
        QVERIFY(fixture::writeFile(dir.filePath("empty.tst"), QByteArray()));
        arguments.replaceInStrings(QRegularExpression("^T$"), testPath);
        QProcess scan;
        scan.setWorkingDirectory(dir.path());
        scan.start(KIT_SCAN_BINARY, arguments);
        QVERIFY(scan.waitForFinished(60000));
        const QString err = QString::fromUtf8(scan.readAllStandardError());
        QCOMPARE(scan.exitCode(), status);
        QVERIFY2(err.contains(message), qPrintable(err));
    }

    // The summary offers the review only when a row waits for it, and a refused page is named in
    // the locale's language.
    void summaryOfARun_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("held");
        QTest::newRow("nothing waits, English") << "C.UTF-8" << false;
        QTest::newRow("nothing waits, Russian") << "ru_RU.UTF-8" << false;
        QTest::newRow("a row waits, English") << "C.UTF-8" << true;
        QTest::newRow("a row waits, Russian") << "ru_RU.UTF-8" << true;
    }
    void summaryOfARun() {
        QFETCH(QString, locale);
        QFETCH(bool, held);
        const QString results = folder(QStringLiteral("summary-%1-%2").arg(locale).arg(held));
        // Two bubbles on row 1 hold the sheet for review; the page of another test is refused.
        QString marks = held ? "0:0:full 1:0:full 1:2:full" : "0:0:full 1:2:full";
        for (int slot = 2; slot < Questions; ++slot)
            marks += QStringLiteral(" %1:1:full").arg(slot);
        const QStringList arguments{"--test", testPath, "--results", results,
                                    writePng(marked(pdfPath, 150, marks), "summary.png"),
                                    writePng(marked(otherPdfPath, 150, "0:0:full"), "summary-other.png")};
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            environment.remove(name);
        environment.insert("LANG", locale);
        QProcess scan;
        scan.setProcessEnvironment(environment);
        scan.start(KIT_SCAN_BINARY, arguments);
        QVERIFY(scan.waitForFinished(60000));
        const QString err = QString::fromUtf8(scan.readAllStandardError());
        QCOMPARE(scan.exitCode(), 1);
        QVERIFY2(err.contains("--review") == held, qPrintable(err));
        if (locale.startsWith("ru"))
            QVERIFY2(err.contains("summary-other.png, стр. 1: ") && !err.contains("page"), qPrintable(err));
        else
            QVERIFY2(err.contains("summary-other.png, page 1: a sheet of another test"), qPrintable(err));
    }

    // The teacher decides by keyboard: 1–4 or 0, then Enter; the crop is described as measured.
    void reviewWindowByKeyboard() {
        const QString results = folder("window");
        const QString scan = writePng(marked(pdfPath, 200, "0:1:full 0:3:full 1:2:erased"), "window.png");
        QString why;
        const std::optional<ScanTest> test = loadScanTest(testPath, why);
        {
            Scanner scanner(*test, results);
            QVERIFY(readScanPages(scan, [&](int n, const cv::Mat& grey) { scanner.page("window.png", n, grey); }, why));
        }
        ReviewQueue queue(results);
        QCOMPARE(queue.entries().size(), std::size_t(2));
        ReviewWindow window(queue);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QLabel* crop = nullptr;
        for (QLabel* label : window.findChildren<QLabel*>())
            if (label->accessibleName() == QStringLiteral("Строка бланка"))
                crop = label;
        QVERIFY(crop);
        QCOMPARE(crop->accessibleDescription(), QStringLiteral("кружки Б и Г закрашены"));
        QCOMPARE(fixture::readFile(results + "/" + ReviewListName).count('\n'), 2);
        QTest::keyClick(&window, Qt::Key_4);
        QTest::keyClick(&window, Qt::Key_Return);
        QCOMPARE(queue.decided(), 1);
        // The row decided is no longer listed as waiting; the other one is.
        QCOMPARE(fixture::readFile(results + "/" + ReviewListName).count('\n'), 1);
        QCOMPARE(crop->accessibleDescription(), QStringLiteral("кружок В закрашен слабо"));
        QVERIFY(reports(results).isEmpty());
        // Enter with nothing chosen writes nothing.
        QTest::keyClick(&window, Qt::Key_Return);
        QCOMPARE(queue.decided(), 1);
        QTest::keyClick(&window, Qt::Key_0);
        QTest::keyClick(&window, Qt::Key_Return);
        QCOMPARE(queue.decided(), 2);
        QCOMPARE(reports(results).size(), 1);
        const FolderReports read = readReports(results);
        QCOMPARE(read.reports.size(), std::size_t(1));
        const sheet::Code code = readSheet(renderPdfPage(pdfPath, sheetPage, 100)).code;
        QCOMPARE(int(read.reports[0].items[0].chosen), code.positions[0].order[3] + 1);
        QCOMPARE(int(read.reports[0].items[1].chosen), 0);
        for (QRadioButton* b : window.findChildren<QRadioButton*>())
            QVERIFY(!b->isEnabled());
    }
};

QTEST_MAIN(ScanTest_)
#include "tst_scan.moc"
