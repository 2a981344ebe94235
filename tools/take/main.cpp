// korvane-take [--results DIR] [--student NAME] FILE: takes the test in FILE with the kit's runner.
// The runner loads test.tst from its current folder, opening it for reading and writing, so the
// test is first checked by the runner's own rules, then run from a private copy in a new folder;
// the teacher's file is only ever read. With results on, the run's report goes into the class's
// folder, or waits on this computer until it can. The runner's exit status is passed on.

#include "Delivery.h"
#include "Dialogs.h"
#include "DisplayNamed.h"
#include "PrivateFolder.h"
#include "RunReport.h"
#include "TakeCheck.h"
#include "ToolApplication.h"

#include <QCoreApplication>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The context of this file's messages in translations/korvane_ru.ts.
class Take {
    Q_DECLARE_TR_FUNCTIONS(Take)
};

constexpr int Refused = 1;          // the file holds no test that can be run, or not whole
constexpr int CannotUse = 2;        // the file, the arguments or the display cannot be used
constexpr int ReportNotWritten = 3; // the runner's own, when it could not write the report

const char* const Description = QT_TRANSLATE_NOOP("Take", "Takes the multiple-choice test in FILE (a Korvane test file, usually *.tst).\n\n"
                                "The test is checked first, then runs on a private copy: FILE itself is never "
                                "written, and may be\nread-only.\n\n"
                                "Exit status: the runner's own (0 after a test was taken and closed, also when "
                                "the student\ncancels the name); 1 when FILE holds no test that can be run, or one that "
                                "cannot be taken whole;\n2 when FILE, the arguments or the display cannot be used. "
                                "See man korvane-take.");

// Started from a file manager, the student sees no terminal: what goes wrong is shown in a window too.
bool fromTerminal() {
    if (::isatty(STDIN_FILENO) || ::isatty(STDERR_FILENO))
        return true;
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (tty < 0)
        return false;
    ::close(tty);
    return true;
}

// Qt ends the program when it cannot reach the display it was given; that is said, not aborted on.
// Qt's own words for it (which plugins there are) say nothing a teacher can act on. The words are
// made while the translations are loaded: not while the application that shows windows is being made.
QString& noDisplayText() {
    static QString text;
    return text;
}

void onQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        say(noDisplayText(), 0);
        std::_Exit(CannotUse);
    }
    if (type == QtCriticalMsg)
        say(message, 0);
}

// The windows are made only when one is needed: a test taken from a terminal with --student needs
// none of its own, and a korvane-take that never reached the display outlives it.
class Gui {
public:
    Gui(std::unique_ptr<QCoreApplication>& app, int& argc, char** argv) : app_(app), argc_(argc), argv_(argv) {}
    [[nodiscard]] bool available() {
        if (!windows_ && displayNamed()) {
            noDisplayText() =
                Take::tr("cannot open the display '%1'; take the test on the computer's own screen")
                    .arg(qEnvironmentVariable(qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ? "WAYLAND_DISPLAY" : "DISPLAY"));
            qInstallMessageHandler(onQtMessage);
            app_.reset();
            app_ = std::make_unique<QApplication>(argc_, argv_);
            speakTheUsersLanguage(*app_);
            windows_ = true;
        }
        return windows_;
    }

private:
    std::unique_ptr<QCoreApplication>& app_;
    int& argc_;
    char** argv_;
    bool windows_ = false;
};

volatile sig_atomic_t stopped = 0; // the signal that stopped the run

// Says what went wrong on stderr, and in a window too when there is no terminal to read it on (and
// the student did not stop korvane-take).
int tell(Gui& gui, const QString& message, const QString& title, const QString& windowText, int status) {
    say(message, status);
    if (stopped == 0 && !fromTerminal() && gui.available())
        showMessage(title, windowText, true);
    return status;
}

// What is wrong with the test file, told as above.
int refuse(Gui& gui, const QString& file, const QString& message, const QString& windowText, int status) {
    return tell(gui, QStringLiteral("'%1' %2").arg(file, message), Take::tr("The test was not started"), windowText,
                status);
}

std::optional<QString> configuredResults() {
    for (const QString& path :
         QStandardPaths::locateAll(QStandardPaths::GenericConfigLocation, QStringLiteral("korvane/take.conf"))) {
        const QString folder = QSettings(path, QSettings::IniFormat).value(QStringLiteral("results")).toString();
        if (!folder.isEmpty())
            return folder;
    }
    return std::nullopt;
}

const QString ReportFile = QStringLiteral("report.json");
const QString DeliveryFile = QStringLiteral("delivery");

volatile sig_atomic_t runnerPid = 0;

// While the runner runs, a signal to korvane-take ends the runner, which keeps what was answered as
// when its window closes; korvane-take then keeps the report and ends without a window.
void forward(int signal) {
    stopped = signal;
    if (runnerPid > 0)
        ::kill(pid_t(runnerPid), SIGTERM);
}

constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The runner's status as korvane-take passes it on: its exit status, or 128 + the signal that ended it.
int runRunner(const QString& runner, const PrivateFolder& folder, bool report) {
    QByteArrayList arguments{QFile::encodeName(runner)};
    if (report)
        arguments << "--report" << QFile::encodeName(folder.filePath(ReportFile));
    std::vector<char*> argv;
    for (QByteArray& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray where = QFile::encodeName(folder.path());
    struct sigaction action {};
    action.sa_handler = forward;
    sigemptyset(&action.sa_mask);
    // Held back until the runner's id is known, so that none is lost in between.
    sigset_t ending, before;
    sigemptyset(&ending);
    for (const int signal : EndingSignals) {
        sigaddset(&ending, signal);
        ::sigaction(signal, &action, nullptr);
    }
    ::sigprocmask(SIG_BLOCK, &ending, &before);
    const pid_t child = ::fork();
    if (child == 0) {
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        if (::chdir(where.constData()) == 0)
            ::execv(argv[0], argv.data());
        std::_Exit(127);
    }
    runnerPid = child > 0 ? child : 0;
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    if (child < 0)
        return say(Take::tr("cannot start the test runner"), CannotUse);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    runnerPid = 0;
    // From here on a signal ends korvane-take at once, message window and all: the report is kept
    // already, or its private folder keeps it for the next korvane-take.
    action.sa_handler = SIG_DFL;
    for (const int signal : EndingSignals)
        ::sigaction(signal, &action, nullptr);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Who takes the test and where its report goes, kept in the private folder before the runner starts,
// so that a korvane-take killed meanwhile leaves what the next one needs to deliver the report.
struct Delivery {
    QString results; // absolute
    QString test;
    QString student;
};

bool writeDelivery(const PrivateFolder& folder, const Delivery& d) {
    QFile file(folder.filePath(DeliveryFile));
    const QByteArray bytes = QJsonDocument(QJsonObject{{QStringLiteral("results"), d.results},
                                                       {QStringLiteral("test"), d.test},
                                                       {QStringLiteral("student"), d.student}})
                                 .toJson(QJsonDocument::Compact);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

std::optional<Delivery> readDelivery(const PrivateFolder& folder) {
    QFile file(folder.filePath(DeliveryFile));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(file.read(64 * 1024)).object();
    Delivery d{o.value(QStringLiteral("results")).toString(), o.value(QStringLiteral("test")).toString(),
               o.value(QStringLiteral("student")).toString()};
    if (!QDir::isAbsolutePath(d.results))
        return std::nullopt;
    return d;
}

// The report the runner left, with who took the test and where; nothing when it left none.
std::optional<QByteArray> completedReport(const PrivateFolder& folder, const Delivery& d, QString& why) {
    QFile file(folder.filePath(ReportFile));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<Report> report = parseReport(file.read(MaxReportBytes + 1), why);
    if (!report)
        return std::nullopt;
    // A file's name may hold anything but '/': what a report may not hold is left out.
    report->testName = printableOnly(d.test);
    report->student = d.student;
    report->host = printableOnly(QSysInfo::machineHostName());
    return toJson(*report);
}

// The name a report kept by this process takes (reportName() keeps only the host name's safe characters).
QString newReportName() {
    return reportName(QSysInfo::machineHostName(), ::getpid());
}

// A run whose korvane-take was killed: its report waits for its class's folder like any other.
bool keepLeftReport(const PrivateFolder& left) {
    const std::optional<Delivery> d = readDelivery(left);
    QString why;
    const std::optional<QByteArray> bytes = d ? completedReport(left, *d, why) : std::nullopt;
    if (!bytes)
        return true; // nothing that could ever be delivered
    const Delivered kept =
        keepPending(*bytes, d->results, newReportName());
    if (kept.fileName.isEmpty())
        say(Take::tr("the report of a run left in '%1' cannot be kept in '%2' (%3); it stays there")
                .arg(left.path(), pendingFolder(), kept.error),
            0);
    return !kept.fileName.isEmpty();
}

// What the student is told after the run, once its private folder is gone.
struct Told {
    QString message, windowText;
};

// The run's report delivered to the class's folder or kept to be delivered there later.
std::optional<Told> keepReport(const PrivateFolder& folder, const Delivery& d) {
    if (!QFile::exists(folder.filePath(ReportFile)))
        return std::nullopt; // closed before the test began
    QString why;
    const std::optional<QByteArray> bytes = completedReport(folder, d, why);
    if (!bytes) {
        say(Take::tr("the runner's report cannot be read (%1); the run is not kept").arg(why), 0);
        return std::nullopt;
    }
    const QString name = newReportName();
    const Delivered delivered = deliverReport(*bytes, d.results, name);
    if (!delivered.fileName.isEmpty()) {
        QFile::remove(folder.filePath(ReportFile)); // delivered: never again
        return std::nullopt;
    }
    const Delivered kept = keepPending(*bytes, d.results, name);
    if (!kept.fileName.isEmpty())
        QFile::remove(folder.filePath(ReportFile));
    const QString where =
        Take::tr("The result could not be saved in the class's folder “%1”: %2.").arg(d.results, delivered.error);
    const QString text = kept.fileName.isEmpty()
                             ? where + Take::tr(" Saving it on this computer failed too (%1): tell the teacher your grade.")
                                           .arg(kept.error)
                             : where + Take::tr(" It is saved on this computer and will be delivered to that folder, once it can be reached, the next time a test is started.");
    return Told{kept.fileName.isEmpty()
                    ? Take::tr("the report cannot be written to '%1' (%2), nor kept in '%3' (%4)")
                          .arg(d.results, delivered.error, pendingFolder(), kept.error)
                    : Take::tr("the report cannot be written to '%1' (%2); kept in '%3' until it can, then "
                                     "delivered there")
                          .arg(d.results, delivered.error, pendingFolder()),
                text};
}

} // namespace

int main(int argc, char** argv) {
    std::unique_ptr<QCoreApplication> app = toolApplication(argc, argv, QStringLiteral("korvane-take"),
                                                            QStringLiteral(KIT_VERSION), ToolDisplay::OwnWindows);
    QCommandLineParser parser;
    parser.setApplicationDescription(Take::tr(Description));
    const QCommandLineOption resultsOption(
        QStringLiteral("results"),
        Take::tr("Keep the run's report in DIR, the class's shared folder (default: the 'results' key of "
                       "korvane/take.conf in the XDG config folders, such as /etc/xdg/korvane/take.conf); without "
                       "either, no report is kept."),
        QStringLiteral("DIR"));
    const QCommandLineOption studentOption(
        QStringLiteral("student"), Take::tr("The student's name for the report (default: asked in a window)."),
        QStringLiteral("NAME"));
    parser.addOptions({resultsOption, studentOption});
    parser.addPositionalArgument(QStringLiteral("FILE"), Take::tr("The test file to take."));
    if (!parseToolArguments(parser))
        return CannotUse;
    for (const QCommandLineOption& option : {resultsOption, studentOption})
        if (parser.isSet(option) && parser.value(option).isEmpty())
            return say(Take::tr("--%1 needs a value (see --help)").arg(option.names().front()), CannotUse);
    if (parser.positionalArguments().size() != 1 || parser.positionalArguments().front().isEmpty())
        return say(Take::tr("give exactly one test file (see --help)"), CannotUse);
    const QString file = parser.positionalArguments().front();
    QString results = parser.value(resultsOption);
    bool haveResults = parser.isSet(resultsOption);
    const bool haveStudent = parser.isSet(studentOption);
    QString student = studentName(parser.value(studentOption));
    if (haveStudent && student.isEmpty())
        return say(Take::tr("--student needs a name"), CannotUse);
    // Longer, its report would be refused by korvane-results, and the run lost.
    if (student.size() > MaxStudentLength)
        return say(Take::tr("--student takes a name of at most %1 characters").arg(MaxStudentLength), CannotUse);

    Gui gui(app, argc, argv);
    const QString shown = QFileInfo(file).fileName();
    struct stat info {};
    if (::stat(QFile::encodeName(file).constData(), &info) != 0)
        return refuse(gui, file, Take::tr("does not exist; give the path of a test file"),
                      Take::tr("There is no file “%1”.").arg(shown), CannotUse);
    if (!S_ISREG(info.st_mode))
        return refuse(gui, file,
                      Take::tr("is not a regular file (a folder, FIFO, socket or device); give a test file"),
                      Take::tr("“%1” is not a test file.").arg(shown), CannotUse);
    if (::access(QFile::encodeName(file).constData(), R_OK) != 0)
        return refuse(gui, file, Take::tr("cannot be read; check its permissions"),
                      Take::tr("The file “%1” cannot be read: no permission.").arg(shown), CannotUse);
    // Read once, by the runner's own rules: what runs is exactly what was checked.
    const LoadedTest test = readTestFile(file);
    if (!test.runnable()) {
        const QString problem = problemText(test, info.st_size);
        return refuse(gui, file, Take::tr("holds no test that can be run: %1").arg(problem),
                      Take::tr("The file “%1” holds no test that can be taken: %2.").arg(shown, problem),
                      test.problem == LoadedTest::Problem::CannotOpen ? CannotUse : Refused);
    }
    // The runner would run it, with questions nothing can be clicked on and a grade of them.
    if (const QString problem = whyNotWhole(test); !problem.isEmpty())
        return refuse(gui, file, Take::tr("holds a test that cannot be taken whole: %1").arg(problem),
                      Take::tr("The test “%1” cannot be taken whole: %2.").arg(shown, problem), Refused);
    if (!displayNamed())
        return say(
            Take::tr("no display to show the test on (neither DISPLAY nor WAYLAND_DISPLAY is set); take it "
                           "in the desktop session"),
            CannotUse);

    if (!haveResults)
        if (const std::optional<QString> configured = configuredResults()) {
            results = *configured;
            haveResults = true;
        }
    // A run whose korvane-take was killed left its report behind: it waits with the others now.
    PrivateFolder::removeStale(keepLeftReport);
    if (haveResults) {
        // Where reports go is where they went when the run began, whatever the working folder then.
        results = QDir(results).absolutePath();
        // Reports that waited on this computer go first, each to its own class's folder.
        for (const PendingMoved& moved : deliverPending(results)) {
            if (moved.delivered > 0)
                say(Take::tr("delivered %n waiting report(s) to '%1'", nullptr, moved.delivered).arg(moved.folder), 0);
            if (moved.waiting > 0)
                say(Take::tr("%n report(s) still wait for '%1', which cannot be written", nullptr, moved.waiting)
                        .arg(moved.folder),
                    0);
        }
        if (!haveStudent) {
            if (!gui.available())
                return say(Take::tr("cannot ask the student's name: no display"), CannotUse);
            const std::optional<QString> name = askStudentName(shown);
            if (!name)
                return 0; // the student cancelled: no test
            student = *name;
        }
    }

    const QString runner =
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/" KIT_RUNNER_FROM_BIN);
    if (!QFileInfo(runner).isExecutable())
        return say(Take::tr("the test runner is missing at '%1': korvane-take runs from an installed tree (the "
                                  "package, or 'cmake --install build/release --prefix DIR' from a source build)").arg(runner), CannotUse);
    std::optional<PrivateFolder> made;
    const PrivateFolder& folder = made.emplace();
    if (folder.path().isEmpty())
        return say(Take::tr("cannot make a private folder in '%1'").arg(QDir::tempPath()), CannotUse);
    // The copy is written from what was read: a save of the teacher's file meanwhile cannot tear it.
    QByteArray copy;
    for (std::size_t row = 1; row < test.Questions.size(); ++row)
        copy.append(reinterpret_cast<const char*>(&test.Questions[row]), sizeof(TQuestion));
    QFile out(folder.filePath(QStringLiteral("test.tst")));
    if (!out.open(QIODevice::WriteOnly) || out.write(copy) != copy.size() || !out.flush())
        return say(Take::tr("cannot write the private copy in '%1'").arg(folder.path()), CannotUse);
    out.close();
    const Delivery delivery{results, shown, student};
    if (haveResults && !writeDelivery(folder, delivery))
        return say(Take::tr("cannot write in the private folder '%1'").arg(folder.path()), CannotUse);

    const int status = runRunner(runner, folder, haveResults);
    std::optional<Told> told;
    if (haveResults && status == ReportNotWritten)
        told = Told{Take::tr("the test runner could not write the run's report in '%1'; the run is not kept")
                        .arg(folder.path()),
                    Take::tr("The test's result could not be saved: tell the teacher your grade.")};
    else if (haveResults)
        told = keepReport(folder, delivery);
    // Gone before any window: a signal may end korvane-take from here on.
    made.reset();
    if (told)
        tell(gui, told->message, Take::tr("The test's result"), told->windowText, 0);
    if (status == Refused)
        say(Take::tr("the test runner ended with status 1: it could not run '%1', or its display went away")
                .arg(file),
            0);
    else if (status > 128 && stopped == 0) // not by the signal that stopped korvane-take, passed on
        say(Take::tr("the test runner was ended by signal %1 (was the display closed?)").arg(status - 128), 0);
    // Stopped by a signal, korvane-take ends as one it ended would, whatever the runner it stopped said.
    return stopped != 0 ? 128 + stopped : status;
}
