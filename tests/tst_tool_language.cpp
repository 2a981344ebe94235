// Every command-line tool in the user's language: its --help and its typical refusals under a Russian
// locale and under an English one. In Russian no sentence may be left in English (option names, file
// names, format names and quoted input aside); in English no Russian word may stand outside quotes
// and file names. Where the cause of a refusal is the system's (a permission, a failing disk, a display
// that cannot be reached), it is said in the kit's own words for it, never the system's or Qt's text.

#include "Fixtures.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What may stand in a message of either language: quoted input, paths and file names, option names
// and their values, the names of formats, encodings and programs.
QString withoutNames(QString line) {
    static const QRegularExpression names(QStringLiteral(
        "'[^']*'|«[^»]*»|\"[^\"]*\"|\\S*/\\S*|(?<!\\w)--?[\\w-]+(=\\S*)?|<\\w+>|\\b[A-Z][A-Z0-9-]+\\b|"
        "[\\w-]*\\.[A-Za-z]\\w*|\\bkorvane[\\w-]*|\\bMoodle\\b|\\b[Ww]indows-1251\\b|\\butf-8\\b|\\bcp1251\\b|"
        "\\btab\\b|\\b(html|moodle|plain)\\b"));
    return line.replace(names, QStringLiteral(" "));
}

const QRegularExpression LatinWord(QStringLiteral("\\b[A-Za-z]{2,}\\b"));
const QRegularExpression CyrillicWord(QStringLiteral("[А-Яа-яЁё]{2,}"));

} // namespace

class ToolLanguageTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(fixture::writeFile(dir.filePath("empty.tst"), {}));
        QVERIFY(QDir().mkpath(dir.filePath("broken")));
        QVERIFY(fixture::writeFile(dir.filePath("broken/report.json"), "{"));
        QVERIFY(fixture::writeFile(dir.filePath("truefalse.gift"), "::Земля::Земля круглая? {T}\n"));
        QVERIFY(fixture::writeFile(dir.filePath("two.gift"), "Один? {=a ~b ~c ~d}\n\nДва? {=a ~b ~c ~d}\n"));
        QVERIFY(fixture::writeFile(dir.filePath("test.tst"), fixture::numberedTest(4, 2)));
        QVERIFY(QDir().mkpath(dir.filePath("results")));
        // What an ordinary user may not read: an input, a report and a folder of reports.
        fixture::openToOthers(dir.path());
        QVERIFY(fixture::writeFile(dir.filePath("unreadable.gift"), "Один? {=a ~b ~c ~d}\n"));
        QVERIFY(QDir().mkpath(dir.filePath("locked/folder")));
        QVERIFY(fixture::writeFile(dir.filePath("locked/report.json"), "{}"));
        for (const char* name : {"unreadable.gift", "locked/folder", "locked/report.json"})
            QVERIFY(::chmod(QFile::encodeName(dir.filePath(name)).constData(), 0) == 0);
        // A class's report, a temporary folder the workbook cannot be made in, a folder it can be
        // written to, and a table written in place over an old one.
        QVERIFY(QDir().mkpath(dir.filePath("reports")));
        // Under a name either language may show.
        QVERIFY(fixture::writeFile(dir.filePath("reports/a.json"),
                                   fixture::readFile(KIT_TEST_DATA "/../fuzz/corpus/report-finished.json")
                                       .replace("Алексеев Иван", "Ivan A.")));
        QVERIFY(QDir().mkpath(dir.filePath("readonly")) && QDir().mkpath(dir.filePath("open")) &&
                QDir().mkpath(dir.filePath("in place")));
        QVERIFY(::chmod(QFile::encodeName(dir.filePath("readonly")).constData(), 0555) == 0);
        QVERIFY(::chmod(QFile::encodeName(dir.filePath("open")).constData(), 0777) == 0);
        QVERIFY(fixture::writeFile(dir.filePath("in place/class.csv"), QByteArray(4000, 'x')));
    }

    void speaksTheLocalesLanguage_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("ordinaryUser");
        QTest::addColumn<QStringList>("environment"); // NAME=VALUE
        QTest::addColumn<QString>("said");            // in that language, where the cause is the system's
        // A save in place that fails, and whose old content cannot be put back either.
        const QStringList damaging{"LD_PRELOAD=" KIT_FAILING_IO, "KIT_FAIL_CREATE_UNDER=DIR/in place",
                                   "KIT_FAIL_CREATE_ERRNO=13", "KIT_FAIL_PWRITE_AFTER=10"};
        const struct {
            const char* name;
            const char* program;
            QStringList arguments;
            int status;
            bool ordinaryUser = false; // for what root could read through any mode
            QStringList environment = {};
            const char* russian = "";
            const char* english = "";
        } cases[] = {
            {"take --help", KIT_TAKE_BINARY, {"--help"}, 0},
            {"take, a missing file", KIT_TAKE_BINARY, {"DIR/нет.tst"}, 2},
            {"take, an empty test", KIT_TAKE_BINARY, {"DIR/empty.tst"}, 1},
            {"take, an unknown option", KIT_TAKE_BINARY, {"--bogus", "DIR/empty.tst"}, 2},
            {"take, a display that cannot be reached", KIT_TAKE_BINARY, {"--results", "DIR/results", "DIR/test.tst"}, 2,
             false, {"DISPLAY=:7991"}, "не удаётся открыть экран «:7991»", "cannot open the display ':7991'"},
            {"results --help", KIT_RESULTS_BINARY, {"--help"}, 0},
            {"results, a missing folder", KIT_RESULTS_BINARY, {"DIR/нет"}, 1},
            {"results, a broken report", KIT_RESULTS_BINARY, {"DIR/broken", "-o", "DIR/class.xlsx"}, 1},
            {"results, an unknown output", KIT_RESULTS_BINARY, {"DIR/broken", "-o", "DIR/class.doc"}, 2},
            {"results, an unreadable report and folder", KIT_RESULTS_BINARY, {"DIR/locked"}, 1, true, {},
             "folder: папку не удаётся прочитать (нет прав на этот файл или его папку); отчёты в ней не учтены",
             "folder: the folder cannot be read (no permission for the file or its folder); the reports in it are not "
             "counted"},
            {"results, a workbook with no temporary folder", KIT_RESULTS_BINARY,
             {"DIR/reports", "-o", "DIR/open/class.xlsx"}, 1, true, {"TMPDIR=DIR/readonly"},
             "readonly: нет прав на этот файл или его папку); ничего не изменено",
             "readonly: no permission for the file or its folder); nothing was changed"},
            {"results, a save that damages the file", KIT_RESULTS_BINARY,
             {"DIR/reports", "-o", "DIR/in place/class.csv"}, 1, false, damaging,
             "class.csv: не удаётся записать (ошибка ввода-вывода на устройстве), и прежнее содержимое вернуть не "
             "удалось: файл повреждён; восстановите его из копии",
             "class.csv: cannot be written (the device reported an input/output error), and its old content could not "
             "be put back: the file is damaged; restore it from a copy"},
            {"convert --help", KIT_CONVERT_BINARY, {"--help"}, 0},
            {"convert, a missing input", KIT_CONVERT_BINARY, {"DIR/нет.gift", "DIR/out.tst"}, 1},
            {"convert, an unreadable input", KIT_CONVERT_BINARY, {"DIR/unreadable.gift", "DIR/open/out.tst"}, 1, true,
             {}, "unreadable.gift: не удаётся прочитать: нет прав на этот файл или его папку",
             "unreadable.gift: cannot be read: no permission for the file or its folder"},
            {"convert, a question lost", KIT_CONVERT_BINARY, {"DIR/truefalse.gift", "DIR/out.tst"}, 1},
            {"convert, a bad --variants", KIT_CONVERT_BINARY, {"DIR/truefalse.gift", "DIR/out.pdf", "--variants", "0"}, 2},
            {"convert, --variants with a .gift", KIT_CONVERT_BINARY, {"DIR/truefalse.gift", "DIR/out.gift", "--variants", "2"}, 2},
            {"convert, a missing class list", KIT_CONVERT_BINARY,
             {"DIR/truefalse.gift", "DIR/out.pdf", "--answer-sheet", "--roster", "DIR/нет.txt"}, 1},
            {"convert, --ask beyond the questions", KIT_CONVERT_BINARY,
             {"DIR/two.gift", "DIR/out.pdf", "--ask", "3"}, 1},
            {"scan --help", KIT_SCAN_BINARY, {"--help"}, 0},
            {"scan, no test given", KIT_SCAN_BINARY, {"DIR/sheets.png"}, 2},
            {"scan, an empty test", KIT_SCAN_BINARY, {"--test", "DIR/empty.tst", "DIR/sheets.png"}, 1},
            {"scan, a missing review folder", KIT_SCAN_BINARY, {"--review", "DIR/нет"}, 1},
        };
        for (const auto& c : cases)
            for (const char* locale : {"ru_RU.UTF-8", "C.UTF-8"})
                QTest::addRow("%s, %s", c.name, locale) << QString::fromUtf8(c.program) << c.arguments << c.status
                                                        << c.ordinaryUser << c.environment
                                                        << QString::fromUtf8(locale[0] == 'r' ? c.russian : c.english);
    }
    void speaksTheLocalesLanguage() {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(bool, ordinaryUser);
        QFETCH(QStringList, environment);
        QFETCH(QString, said);
        const bool russian = QString::fromUtf8(QTest::currentDataTag()).endsWith("ru_RU.UTF-8");
        QProcessEnvironment settings = QProcessEnvironment::systemEnvironment();
        // The locale alone chooses; korvane-take, given no display, shows no window.
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE", "QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            settings.remove(name);
        settings.insert("LANG", russian ? "ru_RU.UTF-8" : "C.UTF-8");
        // The sanitizers' runtime need not come first when a row preloads the failing_io shim.
        settings.insert("ASAN_OPTIONS", settings.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
        for (const QString& setting : environment.replaceInStrings(QRegularExpression("=DIR"), "=" + dir.path()))
            settings.insert(setting.section('=', 0, 0), setting.section('=', 1));
        arguments.replaceInStrings(QRegularExpression("^DIR"), dir.path());
        // Root reads through any mode: the teacher is an ordinary user then.
        if (ordinaryUser && ::geteuid() == 0) {
            arguments.prepend(program);
            arguments.prepend("--clear-groups");
            arguments.prepend(QStringLiteral("--regid=%1").arg(fixture::ordinaryGid()));
            arguments.prepend(QStringLiteral("--reuid=%1").arg(fixture::ordinaryUid()));
            program = "setpriv";
        }
        QProcess tool;
        tool.setProcessEnvironment(settings);
        tool.start(program, arguments);
        QVERIFY(tool.waitForFinished(20000));
        const QString output = QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
        QVERIFY2(tool.exitCode() == status, qPrintable(QString::number(tool.exitCode()) + ": " + output));
        QVERIFY(output.contains(russian ? CyrillicWord : LatinWord));
        QVERIFY2(output.contains(said), qPrintable(output));
        for (const QString& line : output.split('\n', Qt::SkipEmptyParts)) {
            const QString words = withoutNames(line);
            if (russian)
                QVERIFY2(!words.contains(LatinWord) || words.contains(CyrillicWord),
                         qPrintable("left in English: " + line));
            else
                QVERIFY2(!words.contains(CyrillicWord), qPrintable("Russian in English: " + line));
        }
    }
};

QTEST_GUILESS_MAIN(ToolLanguageTest)
#include "tst_tool_language.moc"
