// korvane-scan --test TEST.tst [--results DIR] [--checked OUT.pdf] SCAN…: reads scanned or
// photographed answer sheets into reports in the results folder, and holds every row whose mark is
// not clear for review; korvane-scan --review DIR shows those rows to the teacher.

#include "DisplayNamed.h"
#include "ReviewWindow.h"
#include "ScanInput.h"
#include "Scanning.h"
#include "ToolApplication.h"

#include <QCoreApplication>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

namespace {

// The context of this file's messages in translations/korvane_ru.ts.
class Scan {
    // Gives the class a static tr() without making it a QObject, so the free functions here and
    // main can translate under the context name Scan.
    Q_DECLARE_TR_FUNCTIONS(Scan)
};

// Also the status when nothing went wrong but rows still wait for a person, so a script can tell
// such a run from a finished one.
constexpr int Refused = 1;
constexpr int UsageError = 2;

// "[#########           ] 9/20" on a terminal; nothing when stderr is a file.
void progress(int done, int total) {
    // The test for total also keeps the division below from dividing by zero.
    if (!::isatty(STDERR_FILENO) || total <= 0)
        return;
    constexpr int Width = 30;
    // Integer division rounds down: 9 of 20 gives 9 * 30 / 20 = 13 cells of 30, and the bar is
    // full only once done reaches total.
    const int filled = done * Width / total;
    // The carriage return without a newline makes each call draw over the bar before it; the
    // newline comes only with the last scan, so that later messages start on their own line.
    std::fprintf(stderr, "\r[%s%s] %d/%d", std::string(std::size_t(filled), '#').c_str(),
                 std::string(std::size_t(Width - filled), ' ').c_str(), done, total);
    if (done == total)
        std::fprintf(stderr, "\n");
}

// Both app and argc are references for a reason: the application made here replaces the one main
// owns and outlives this call, and QApplication keeps referring to the argc it was given, so a
// local copy would dangle.
int review(const QString& folder, std::unique_ptr<QCoreApplication>& app, int& argc, char** argv) {
    if (!QFileInfo(folder).isDir())
        return say(Scan::tr("%1: not a folder").arg(folder), Refused);
    // Asked before the QApplication is made, because Qt ends the process itself when it cannot
    // connect to a display, and no message or exit status of ours would come out.
    if (!displayNamed())
        return say(Scan::tr("no display to show the review window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                            "review in the desktop session"),
                   UsageError);
    // Windows only now that they are needed: the arguments were read by a core application.
    app.reset();
    // Qt allows one application object at a time, and make_unique builds the new one before the
    // assignment drops the old, hence the reset first.
    app = std::make_unique<QApplication>(argc, argv);
    // The new application object starts without what was set up on the old one.
    speakTheUsersLanguage(*app);
    ReviewQueue queue(folder);
    ReviewWindow window(queue);
    window.show();
    QApplication::exec();
    // Counted after the window is closed: with 5 entries and 3 decided, 2 are left and the status
    // is 1, so closing early is not taken for a finished review.
    const int left = int(queue.entries().size()) - queue.decided();
    if (left > 0)
        say(Scan::tr("%1: %2 rows still wait for review").arg(folder).arg(left), 0);
    return left > 0 ? Refused : 0;
}

} // namespace

int main(int argc, char** argv) {
    bool reviewing = false;
    // The arguments are searched by hand because the kind of application must be chosen before the
    // parser can run. Both spellings count, "--review DIR" and "--review=DIR"; 9 is the length of
    // "--review=".
    for (int i = 1; i < argc; ++i)
        reviewing = reviewing || qstrcmp(argv[i], "--review") == 0 || qstrncmp(argv[i], "--review=", 9) == 0;
    std::unique_ptr<QCoreApplication> app =
        toolApplication(argc, argv, QStringLiteral("korvane-scan"), QStringLiteral(KIT_VERSION),
                        reviewing ? ToolDisplay::OwnWindows : ToolDisplay::OffscreenForPdf);
    QCommandLineParser parser;
    parser.setApplicationDescription(Scan::tr("Reads scanned or photographed answer sheets (PNG, JPEG, TIFF, or a scanner's PDF) printed by\n"
        "korvane-convert --answer-sheet, and writes one report a sheet into the results folder, as\n"
        "korvane-take does, for korvane-results. A row whose mark is not clear (two bubbles marked,\n"
        "or one neither clean nor plainly marked) is never guessed: its sheet waits for review, listed\n"
        "in review.jsonl, and --review DIR shows those rows to decide. A page that is not a sheet of\n"
        "the test, or one scanned before, is refused with the reason.\n\n"
        "Exit status: 0 when every sheet was written; 1 when a sheet waits for review or was refused,\n"
        "or the test cannot be read; 2 on a usage error. See man korvane-scan."));
    parser.addOptions({
        {QStringLiteral("test"), Scan::tr("The test file the sheets were printed from."), QStringLiteral("TEST.tst")},
        {QStringLiteral("results"), Scan::tr("The results folder (default: the current folder)."),
         QStringLiteral("DIR")},
        {QStringLiteral("checked"),
         Scan::tr("Also write every sheet read back as a page, answers ringed green or red, with the score."),
         QStringLiteral("OUT.pdf")},
        {QStringLiteral("review"), Scan::tr("Open the rows of DIR waiting for review in a window."),
         QStringLiteral("DIR")},
    });
    parser.addPositionalArgument(QStringLiteral("SCAN"), Scan::tr("Scanned pages: .png .jpg .tif .pdf"),
                                 QStringLiteral("SCAN…"));
    if (!parseToolArguments(parser))
        return UsageError;
    if (parser.isSet(QStringLiteral("review"))) {
        if (!parser.positionalArguments().isEmpty() || parser.isSet(QStringLiteral("test")))
            return say(Scan::tr("--review takes only the results folder (see --help)"), UsageError);
        return review(parser.value(QStringLiteral("review")), app, argc, argv);
    }
    if (!parser.isSet(QStringLiteral("test")))
        return say(Scan::tr("give the test the sheets were printed from: --test TEST.tst (see --help)"), UsageError);
    const QStringList scans = parser.positionalArguments();
    if (scans.isEmpty())
        return say(Scan::tr("give the scanned files to read (see --help)"), UsageError);
    const QString checked = parser.value(QStringLiteral("checked"));
    // Checked before any scan is read, so a mistyped name does not cost a whole run. Case does not
    // matter: OUT.PDF passes.
    if (!checked.isEmpty() && QFileInfo(checked).suffix().toLower() != QLatin1String("pdf"))
        return say(Scan::tr("%1: --checked writes a .pdf").arg(checked), UsageError);
    const QString testPath = parser.value(QStringLiteral("test"));
    QString why;
    const std::optional<ScanTest> test = loadScanTest(testPath, why);
    if (!test)
        return say(QStringLiteral("%1: %2").arg(testPath, why), Refused);
    const QString folder = parser.isSet(QStringLiteral("results")) ? parser.value(QStringLiteral("results")) : QDir::currentPath();
    // The folder is not created here, so a misspelt path stops the run instead of gathering
    // reports in a new place.
    if (!QFileInfo(folder).isDir())
        return say(Scan::tr("%1: no such folder; make it, or give another with --results").arg(folder), Refused);

    Scanner scanner(*test, folder);
    // Set before the first page, since the sheets are asked for again only after the last one, and
    // only for --checked.
    scanner.keepSheets(!checked.isEmpty());
    int done = 0;
    progress(0, int(scans.size()));
    for (const QString& scan : scans) {
        const QString name = QFileInfo(scan).fileName();
        // The reader hands each page to the scanner through the callback. A file that fails is
        // noted with its reason and the loop goes on to the next.
        if (!readScanPages(
                scan, [&](int page, const cv::Mat& grey) { scanner.page(name, page, grey); }, why))
            scanner.unreadable(name, why);
        progress(++done, int(scans.size()));
    }
    // Comes after the last scan and before the summary and the sheets are used.
    scanner.finish();
    const Scanner::Summary& s = scanner.summary();
    // The 0 is not used as a status: these calls only print, and the exit status is settled at the
    // end.
    for (const QString& refusal : s.refusals)
        say(Scan::tr("refused: %1").arg(refusal), 0);
    for (const QString& error : s.errors)
        say(error, 0);
    // The review is offered only when there is something to review.
    if (s.rowsToReview > 0)
        say(Scan::tr("pages: %1; sheets written: %2, held for review: %3 (rows: %4; korvane-scan --review %5), refused: %6")
                .arg(QString::number(s.pages), QString::number(s.written), QString::number(s.held),
                     QString::number(s.rowsToReview), folder, QString::number(s.refused)),
            0);
    else
        say(Scan::tr("pages: %1; sheets written: %2, held for review: 0, refused: %3")
                .arg(QString::number(s.pages), QString::number(s.written), QString::number(s.refused)),
            0);
    bool checkedWritten = true;
    if (!checked.isEmpty() && !writeCheckedPdf(checked, scanner.sheets(), why)) {
        // Both values go into one arg() call, so a "%2" within the file name is left as it stands.
        // A failed PDF does not undo the reports, but it does change the exit status.
        say(QStringLiteral("%1: %2").arg(checked, why), 0);
        checkedWritten = false;
    }
    // The whole chain of conditions is tested before the "?": 20 sheets written and 1 held still
    // gives 1.
    return s.held == 0 && s.refused == 0 && s.errors.isEmpty() && checkedWritten ? 0 : Refused;
}
