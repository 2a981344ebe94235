// korvane-take as a student's computer runs it: the real program in a tree of its own, with a stand-in
// for the runner that writes its report and exits, so that many runs need no window.

#include "Fixtures.h"
#include "RunReport.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

class TakeTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString tree, take, test, home, scratch;
    int master = -1, slave = -1;

    struct Run {
        int status;
        QString errors;
    };
    enum class From { Terminal, FileManager };
    QProcessEnvironment environment(const QMap<QString, QString>& extra = {}) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("HOME", home);
        environment.insert("XDG_DATA_HOME", home + "/data");
        environment.insert("XDG_CONFIG_HOME", home + "/config");
        environment.insert("XDG_CONFIG_DIRS", home + "/etc-xdg");
        environment.insert("TMPDIR", scratch);
        for (auto it = extra.begin(); it != extra.end(); ++it)
            environment.insert(it.key(), it.value());
        return environment;
    }
    // korvane-take from a terminal (a pseudo-terminal on its input), as a student's shell starts it, or
    // with none at all, as a file manager does, so that it shows its windows; as nobody when
    // `ordinary` and the tests run as root; `program` for another tree's.
    std::unique_ptr<QProcess> start(const QStringList& args, From from = From::Terminal, bool ordinary = false,
                                    const QString& program = {}, const QMap<QString, QString>& extra = {}) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment(extra));
        if (from == From::Terminal)
            process->setStandardInputFile(QString::fromLocal8Bit(ptsname(master)));
        else
            process->setChildProcessModifier([] { ::setsid(); });
        QStringList argv{program.isEmpty() ? take : program};
        argv << args;
        const bool asNobody = ordinary && ::geteuid() == 0;
        if (asNobody)
            argv = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups"} + argv;
        process->start(asNobody ? "setpriv" : argv.takeFirst(), argv);
        process->waitForStarted();
        return process;
    }
    static Run finish(QProcess& process, int within = 20000) {
        if (!process.waitForFinished(within)) {
            process.kill();
            process.waitForFinished();
            return {-1, "did not end"};
        }
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardError())};
    }
    Run run(const QStringList& args, bool ordinary = false, const QMap<QString, QString>& extra = {}) {
        return finish(*start(args, From::Terminal, ordinary, {}, extra));
    }
    QStringList reportsIn(const QString& folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // The reports waiting on this computer, in whichever class's folder of the pending one.
    QStringList pendingReports() {
        QStringList found;
        QDirIterator it(home + "/data/korvane/pending", {"*.json"}, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }
    // The run ids of the reports in `folder`, each as often as it is there.
    QStringList runIds(const QString& folder) {
        QStringList ids;
        QString why;
        for (const QString& file : reportsIn(folder)) {
            const std::optional<Report> report = parseReport(fixture::readFile(folder + "/" + file), why);
            ids << (report ? report->runId : "unreadable " + file);
        }
        ids.sort();
        return ids;
    }
    // A tree whose runner waits, as a student taking the test, until the file $KIT_GO exists, or ends
    // the run as a close on a signal: then it writes its report as the stand-in does (without --report a
    // signal ends it, as it ends the runner).
    QString waitingTree() {
        const QString other = dir.filePath("waiting-tree");
        if (QFile::exists(other + "/bin/korvane-take"))
            return other + "/bin/korvane-take";
        [&] {
            QVERIFY(QDir().mkpath(other + "/bin") && QDir().mkpath(other + "/libexec/korvane"));
            QVERIFY(QFile::copy(KIT_TAKE_BINARY, other + "/bin/korvane-take"));
            QVERIFY(QFile::copy(KIT_RUNNER_STAND_IN, other + "/libexec/korvane/stand-in.sh"));
            QVERIFY(fixture::writeFile(other + "/libexec/korvane/test",
                                       "#!/bin/sh\n"
                                       "here=$(dirname \"$0\")\n"
                                       // A moment to write the report, as the runner takes.
                                       // Asked for no report, the runner keeps nothing and a signal ends it.
                                       "[ \"${1-}\" = --report ] && "
                                       "trap 'sleep 0.3; exec \"$here/stand-in.sh\" \"$@\"' TERM INT HUP\n"
                                       ": > \"$KIT_GO.running\"\n"
                                       "while [ ! -e \"$KIT_GO\" ]; do sleep 0.05; done\n"
                                       "exec \"$here/stand-in.sh\" \"$@\"\n"));
            for (const QString& path : {other, other + "/bin", other + "/libexec", other + "/libexec/korvane"})
                QVERIFY(::chmod(QFile::encodeName(path).constData(), 0755) == 0);
            QVERIFY(::chmod(QFile::encodeName(other + "/libexec/korvane/test").constData(), 0755) == 0);
        }();
        return other + "/bin/korvane-take";
    }
    // Whether the runner started in the private folder `folder` has ended: it holds the folder's lock
    // as long as it runs.
    static bool runnerEnded(const QString& folder) {
        const int fd = ::open(QFile::encodeName(folder + "/lock").constData(), O_RDWR | O_CLOEXEC);
        const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (fd >= 0)
            ::close(fd);
        return free;
    }
    static bool waitFor(const std::function<bool()>& done, int ms = 10000) {
        QDeadlineTimer deadline(ms);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(20);
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase() {
        // The tree the package installs: bin/korvane-take, and the runner in libexec/korvane.
        tree = dir.filePath("tree");
        QVERIFY(QDir().mkpath(tree + "/bin") && QDir().mkpath(tree + "/libexec/korvane"));
        take = tree + "/bin/korvane-take";
        QVERIFY(QFile::copy(KIT_TAKE_BINARY, take));
        QVERIFY(QFile::copy(KIT_RUNNER_STAND_IN, tree + "/libexec/korvane/test"));
        // Its messages' texts, English plural forms included, where the package puts them beside bin/.
        const QString translations = QDir(tree + "/bin").filePath(KIT_TRANSLATIONS_FROM_BIN);
        QVERIFY(QDir().mkpath(translations));
        for (const QString& qm : QDir(KIT_TRANSLATIONS).entryList({"*.qm"}, QDir::Files))
            QVERIFY(QFile::copy(KIT_TRANSLATIONS "/" + qm, translations + "/" + qm));
        home = dir.filePath("home");
        scratch = dir.filePath("tmp");
        QVERIFY(QDir().mkpath(home) && QDir().mkpath(scratch));
        test = dir.filePath("тест.tst");
        QVERIFY(fixture::writeFile(test, fixture::numberedTest(6, 3)));
        // Everyone may reach the tree and run from it, as an installed one.
        for (const QString& path :
             {dir.path(), tree, tree + "/bin", tree + "/libexec", tree + "/libexec/korvane", home, scratch})
            QVERIFY(::chmod(QFile::encodeName(path).constData(), path == scratch ? 01777 : 0777) == 0);
        ::chmod(QFile::encodeName(test).constData(), 0644);
        QVERIFY(::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0);
    }
    void cleanupTestCase() {
        ::close(master);
        ::close(slave);
    }
    void init() {
        QDir(home).removeRecursively();
        QVERIFY(QDir().mkpath(home));
        ::chmod(QFile::encodeName(home).constData(), 0777);
    }

    // A run leaves one report in the class's folder: the runner's, with the student, the host and
    // the teacher's file name, under a name of the time, host and process; nothing else is left.
    void aRunLeavesItsReport() {
        const QString results = dir.filePath("class");
        QVERIFY(QDir().mkpath(results));
        const Run taken = run({"--results", results, "--student", "  Иванова   Анна ", test});
        QCOMPARE(taken.status, 0);
        const QStringList files = reportsIn(results);
        QCOMPARE(files.size(), 1);
        QVERIFY2(QRegularExpression("^\\d{8}-\\d{6}-[A-Za-z0-9.-]+-\\d+\\.json$").match(files[0]).hasMatch(),
                 qPrintable(files[0]));
        QString why;
        const std::optional<Report> report = parseReport(fixture::readFile(results + "/" + files[0]), why);
        QVERIFY2(report, qPrintable(why));
        QCOMPARE(report->student, QStringLiteral("Иванова Анна"));
        QCOMPARE(report->testName, QStringLiteral("тест.tst"));
        QVERIFY(!report->host.isEmpty());
        QCOMPARE(report->items.size(), std::size_t(3));
        QCOMPARE(QDir(scratch).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        QCOMPARE(fixture::readFile(test), fixture::numberedTest(6, 3));
    }

    // The report's file is named by the computer's name as far as it is letters, digits, '.' and '-',
    // "host" before a part that would start with a dot (the name set in a namespace of its own, which
    // needs root).
    void theReportsNameFromTheHost_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("named"); // between the time and the process
        QTest::newRow("other characters left out") << "pc_1 класс.lab" << "pc1.lab";
        QTest::newRow("a leading dot") << ".local" << "host.local";
    }
    void theReportsNameFromTheHost() {
        QFETCH(QString, host);
        QFETCH(QString, named);
        if (::geteuid() != 0)
            QSKIP("setting the host name needs root");
        const QString results = dir.filePath("hosts");
        QDir(results).removeRecursively();
        QVERIFY(QDir().mkpath(results));
        const Run taken = finish(*start({"--uts", "sh", "-c", "printf %s \"$0\" > /proc/sys/kernel/hostname && exec \"$@\"",
                                         host, take, "--results", results, "--student", "Анна", test},
                                        From::Terminal, false, "unshare"));
        QVERIFY2(taken.status == 0, qPrintable(taken.errors));
        const QStringList files = reportsIn(results);
        QCOMPARE(files.size(), 1);
        QVERIFY2(QRegularExpression("^\\d{8}-\\d{6}-" + QRegularExpression::escape(named) + "-\\d+\\.json$")
                     .match(files[0])
                     .hasMatch(),
                 qPrintable(files[0]));
    }

    // The folder set once for the school in the XDG config folders turns reports on; --results
    // names another.
    void theSchoolsSettingTurnsReportsOn() {
        const QString results = dir.filePath("school");
        QVERIFY(QDir().mkpath(results) && QDir().mkpath(home + "/etc-xdg/korvane"));
        QVERIFY(fixture::writeFile(home + "/etc-xdg/korvane/take.conf", ("results=" + results + "\n").toUtf8()));
        QCOMPARE(run({"--student", "Петров", test}).status, 0);
        QCOMPARE(reportsIn(results).size(), 1);
        const QString other = dir.filePath("other");
        QVERIFY(QDir().mkpath(other));
        QCOMPARE(run({"--student", "Петров", "--results", other, test}).status, 0);
        QCOMPARE(reportsIn(results).size(), 1);
        QCOMPARE(reportsIn(other).size(), 1);
        QFile::remove(home + "/etc-xdg/korvane/take.conf");
        QCOMPARE(run({test}).status, 0); // no reports asked for: no name asked either
    }

    // A folder the student cannot write (read-only for them, as a share gone read-only): the report
    // waits on the computer, the student is told where it will go, and it goes there, and only there,
    // with the first run with results on that can write it, whatever folder that run names.
    void aReportWaitsForItsOwnFolder() {
        const QString results = dir.filePath("readonly-class");
        QVERIFY(QDir().mkpath(results));
        QVERIFY(::chmod(QFile::encodeName(results).constData(), 0555) == 0);
        const Run first = run({"--results", results, "--student", "Сидоров", test}, true);
        QCOMPARE(first.status, 0);
        QVERIFY2(first.errors.contains("cannot be written to '" + results + "'") &&
                     first.errors.contains("kept in") && first.errors.contains("delivered there"),
                 qPrintable(first.errors));
        QCOMPARE(reportsIn(results), QStringList());
        QCOMPARE(pendingReports().size(), 1);

        // Another class's run, while the first folder is still read-only: its own report goes there,
        // the waiting one stays.
        const QString other = dir.filePath("other-class");
        QVERIFY(QDir().mkpath(other));
        QVERIFY(::chmod(QFile::encodeName(other).constData(), 0777) == 0);
        const Run meanwhile = run({"--results", other, "--student", "Петров", test}, true);
        QCOMPARE(meanwhile.status, 0);
        QVERIFY2(meanwhile.errors.contains("1 report still waits for '" + results + "'"),
                 qPrintable(meanwhile.errors));
        QCOMPARE(reportsIn(other).size(), 1);
        QCOMPARE(pendingReports().size(), 1);

        // Writable again: the next run of the other class delivers it into its own.
        QVERIFY(::chmod(QFile::encodeName(results).constData(), 0777) == 0);
        const Run second = run({"--results", other, "--student", "Петров", test}, true);
        QCOMPARE(second.status, 0);
        QVERIFY2(second.errors.contains("delivered 1 waiting report to '" + results + "'"),
                 qPrintable(second.errors));
        QCOMPARE(reportsIn(results).size(), 1);
        QCOMPARE(reportsIn(other).size(), 2);
        QCOMPARE(pendingReports(), QStringList());
        QString why;
        const std::optional<Report> report =
            parseReport(fixture::readFile(results + "/" + reportsIn(results).value(0)), why);
        QVERIFY2(report, qPrintable(why));
        QCOMPARE(report->student, QStringLiteral("Сидоров"));

        // A missing folder (the share not mounted) is the same; a relative name means the folder it
        // named when the run began.
        QVERIFY(run({"--results", dir.filePath("unmounted"), "--student", "Сидоров", test}, true)
                    .errors.contains("the folder is missing"));
        QCOMPARE(pendingReports().size(), 1);
        QVERIFY(QDir().mkpath(dir.filePath("unmounted")));
        QVERIFY(::chmod(QFile::encodeName(dir.filePath("unmounted")).constData(), 0777) == 0);
        QVERIFY(run({"--results", "relative-class", "--student", "Сидоров", test}, true).errors.contains("delivered 1"));
        QCOMPARE(reportsIn(dir.filePath("unmounted")).size(), 1);
    }

    // Twenty reports waiting and eight korvane-take started at once (a double-click starts two): every
    // report reaches the class's folder exactly once, each run by its id.
    void waitingReportsAreDeliveredOnce() {
        const QString results = dir.filePath("once");
        constexpr int Waiting = 20, AtOnce = 8;
        for (int n = 0; n < Waiting; ++n)
            QCOMPARE(run({"--results", results, "--student", "Ждущий", test}).status, 0);
        QCOMPARE(pendingReports().size(), Waiting);
        QVERIFY(QDir().mkpath(results));
        std::vector<std::unique_ptr<QProcess>> takes;
        for (int n = 0; n < AtOnce; ++n)
            takes.push_back(start({"--results", results, "--student", "Сразу", test}));
        for (auto& p : takes)
            QCOMPARE(finish(*p).status, 0);
        const QStringList ids = runIds(results);
        QCOMPARE(ids.size(), Waiting + AtOnce);
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), Waiting + AtOnce);
        QCOMPARE(pendingReports(), QStringList());
        QCOMPARE(QDir(home + "/data/korvane/pending").entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // korvane-take killed while the student takes the test: the runner goes on, and the report it
    // writes when it ends reaches the class's folder with the next korvane-take, with the student's
    // name; not while that runner still runs.
    void aKilledTakeLosesNoRun() {
        const QString results = dir.filePath("killed");
        QVERIFY(QDir().mkpath(results));
        const QString go = dir.filePath("go");
        QFile::remove(go);
        const QString waiting = waitingTree();
        auto killed = start({"--results", results, "--student", "Убитый Процесс", test},
                            From::Terminal, false, waiting, {{"KIT_GO", go}});
        QVERIFY(killed->waitForStarted());
        QFile::remove(go + ".running");
        QVERIFY(waitFor([&] { return QFile::exists(go + ".running"); })); // the student takes the test
        ::kill(pid_t(killed->processId()), SIGKILL);
        QVERIFY(killed->waitForFinished());

        // The runner still runs: its folder stays.
        QCOMPARE(run({"--results", results, "--student", "Следующий", test}).status, 0);
        QCOMPARE(reportsIn(results).size(), 1);
        QCOMPARE(QDir(scratch).entryList({"korvane-take.*"}, QDir::Dirs).size(), 1);

        QVERIFY(fixture::writeFile(go, "")); // the student closes the test
        const QString left = scratch + "/" + QDir(scratch).entryList({"korvane-take.*"}, QDir::Dirs).value(0);
        QVERIFY(waitFor([&] { return runnerEnded(left); }));
        QVERIFY(QFile::exists(left + "/report.json"));
        const Run next = run({"--results", results, "--student", "Следующий", test});
        QCOMPARE(next.status, 0);
        QVERIFY2(next.errors.contains("delivered 1 waiting report"), qPrintable(next.errors));
        QStringList students;
        QString why;
        for (const QString& file : reportsIn(results))
            students << parseReport(fixture::readFile(results + "/" + file), why).value_or(Report{}).student;
        students.sort();
        QCOMPARE(students, (QStringList{"Следующий", "Следующий", "Убитый Процесс"}));
        QCOMPARE(QDir(scratch).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // SIGTERM and SIGINT end korvane-take at every stage: at the window asking the name, during the run
    // (the runner ends the run as a close, its report is kept, and korvane-take ends with 128 + the
    // signal, as a program the signal ended), and at the message after the run
    // that the report waits on this computer.
    void signalsEndIt_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("stage");
        for (const int signal : {SIGTERM, SIGINT, SIGHUP})
            for (const char* stage : {"name window", "run", "run without results", "message window"})
                QTest::addRow("%s at the %s", sigabbrev_np(signal), stage) << signal << stage;
    }
    void signalsEndIt() {
        QFETCH(int, signal);
        QFETCH(QString, stage);
        const QString results = dir.filePath("signals");
        QDir(results).removeRecursively();
        QVERIFY(QDir().mkpath(results));
        const QString go = dir.filePath("go-signals");
        QFile::remove(go);
        std::unique_ptr<QProcess> taking;
        // Where Qt keeps what a window needs, rather than a folder of its own making in TMPDIR.
        const QString runtime = dir.filePath("runtime");
        QVERIFY(QDir().mkpath(runtime) && ::chmod(QFile::encodeName(runtime).constData(), 0700) == 0);
        const QMap<QString, QString> windows{{"XDG_RUNTIME_DIR", runtime}};
        if (stage == "name window") {
            taking = start({"--results", results, test}, From::FileManager, false, {}, windows);
            QThread::msleep(1500); // the window is up
        } else if (stage.startsWith("run")) {
            QFile::remove(go + ".running");
            taking = start(stage == "run" ? QStringList{"--results", results, "--student", "Сигнал", test}
                                          : QStringList{test},
                           From::Terminal, false, waitingTree(), {{"KIT_GO", go}});
            QVERIFY(waitFor([&] { return QFile::exists(go + ".running"); }));
        } else {
            taking = start({"--results", dir.filePath("not-mounted"), "--student", "Сигнал", test},
                           From::FileManager, false, {}, windows);
            QVERIFY(waitFor([&] { return !pendingReports().isEmpty(); }));
            QThread::msleep(500); // the message is shown
        }
        QVERIFY(taking->state() == QProcess::Running);
        ::kill(pid_t(taking->processId()), signal);
        QVERIFY2(taking->waitForFinished(5000), "korvane-take did not end");
        if (stage == "run") {
            // The runner closed as asked, and what was answered is kept, but the run did not end well.
            QCOMPARE(taking->exitStatus(), QProcess::NormalExit);
            QCOMPARE(taking->exitCode(), 128 + signal);
            QCOMPARE(reportsIn(results).size(), 1);
        } else if (stage == "run without results") {
            // The runner ended by the signal korvane-take passed on: nothing to blame on the display.
            QCOMPARE(taking->exitStatus(), QProcess::NormalExit);
            QCOMPARE(taking->exitCode(), 128 + signal);
            const QString errors = QString::fromUtf8(taking->readAllStandardError());
            QVERIFY2(!errors.contains("ended by signal"), qPrintable(errors));
        } else {
            QCOMPARE(taking->exitStatus(), QProcess::CrashExit);
        }
        QVERIFY(waitFor([&] { return QDir(scratch).entryList({"korvane-take.*"}, QDir::Dirs).isEmpty(); }));
    }

    // Reports can be read by the teacher alone in a folder set up for the class (setgid: each report
    // takes the folder's group, the teacher's); by everyone elsewhere, so the teacher can read them.
    void reportModes_data() {
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("reportMode");
        QTest::newRow("a share set up for the class") << 03733 << 0640;
        QTest::newRow("setgid, not sticky") << 02777 << 0640;
        QTest::newRow("an open folder") << 0777 << 0644;
    }
    void reportModes() {
        QFETCH(int, folderMode);
        QFETCH(int, reportMode);
        const QString results = dir.filePath("modes");
        QDir(results).removeRecursively();
        QVERIFY(QDir().mkpath(results));
        const gid_t teachers = 4321;
        if (::geteuid() == 0)
            QVERIFY(::chown(QFile::encodeName(results).constData(), 1234, teachers) == 0);
        QVERIFY(::chmod(QFile::encodeName(results).constData(), mode_t(folderMode)) == 0);
        QCOMPARE(run({"--results", results, "--student", "Режим", test}, true).status, 0);
        const QStringList files = QDir(results).entryList(QDir::Files); // as root, or the folder's owner
        QCOMPARE(files.size(), 1);
        struct stat info {};
        QVERIFY(::stat(QFile::encodeName(results + "/" + files[0]).constData(), &info) == 0);
        QCOMPARE(int(info.st_mode & 07777), reportMode);
        if (::geteuid() == 0 && (folderMode & 02000) != 0)
            QCOMPARE(info.st_gid, teachers);
    }

    // Many students at once into one folder: every report arrives whole, none replaces another, no
    // temporary file is left.
    void manyWritersAtOnce() {
        const QString results = dir.filePath("crowd");
        QVERIFY(QDir().mkpath(results));
        constexpr int Writers = 8, Runs = 20;
        QString script = "for w in $(seq " + QString::number(Writers) + "); do (for r in $(seq " +
                         QString::number(Runs) + "); do \"$0\" --results \"$1\" --student \"Ученик $w\" \"$2\"" +
                         " || echo failed; done) & done; wait";
        QProcess shell;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("HOME", home);
        environment.insert("XDG_DATA_HOME", home + "/data");
        environment.insert("TMPDIR", scratch);
        shell.setProcessEnvironment(environment);
        shell.setStandardInputFile(QString::fromLocal8Bit(ptsname(master)));
        shell.start("sh", {"-c", script, take, results, test});
        QVERIFY(shell.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()), QString());
        const QStringList files = reportsIn(results);
        QCOMPARE(files.size(), Writers * Runs);
        QSet<QString> students;
        QString why;
        for (const QString& file : files) {
            QVERIFY2(file.endsWith(".json") && !file.startsWith("."), qPrintable(file));
            const std::optional<Report> report = parseReport(fixture::readFile(results + "/" + file), why);
            QVERIFY2(report, qPrintable(file + ": " + why));
            students.insert(report->student);
        }
        QCOMPARE(students.size(), Writers);
        QCOMPARE(QDir(scratch).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // The copy is written from what was read: saves of the teacher's file while students start the
    // test never give a copy that is half one version and half the other, and a huge file is not
    // copied whole, only the records a run reads.
    void theCopyIsWhatWasRead() {
        const QString results = dir.filePath("copies");
        QVERIFY(QDir().mkpath(results));
        const QString live = dir.filePath("live.tst");
        QByteArray versions[2] = {fixture::numberedTest(6, 3), fixture::numberedTest(6, 3)};
        versions[1][784 * 3 + 9] = 'X'; // another text in the fourth question
        QSet<QString> digests;
        QString first;
        for (const QByteArray& v : versions) {
            QVERIFY(fixture::writeFile(dir.filePath("v.tst"), v));
            digests.insert(testDigest(readTestFile(dir.filePath("v.tst"))));
            if (first.isEmpty())
                first = *digests.begin();
        }
        QCOMPARE(digests.size(), 2);
        QVERIFY(fixture::writeFile(live, versions[0]));
        std::atomic<bool> stop = false;
        std::atomic<int> saves = 0;
        std::thread saver([&] {
            for (int n = 0; !stop; ++n)
                if (saveWholeFile(live, versions[n % 2]).saved())
                    ++saves;
        });
        constexpr int Runs = 40;
        for (int r = 0; r < Runs; ++r)
            QCOMPARE(run({"--results", results, "--student", "Копия", live}).status, 0);
        stop = true;
        saver.join();
        QVERIFY(saves > Runs);
        QString why;
        const QStringList files = reportsIn(results);
        QCOMPARE(files.size(), Runs);
        for (const QString& file : files) {
            const std::optional<Report> report = parseReport(fixture::readFile(results + "/" + file), why);
            QVERIFY2(report && digests.contains(report->testDigest), qPrintable(file));
        }

        // 2 GiB, sparse but for its six questions: the copy holds those six alone.
        const QString huge = dir.filePath("huge.tst");
        QVERIFY(fixture::writeFile(huge, versions[0]));
        QVERIFY(::truncate(QFile::encodeName(huge).constData(), qint64{2} << 30) == 0);
        const QString one = dir.filePath("one-copy");
        QVERIFY(QDir().mkpath(one));
        QCOMPARE(run({"--results", one, "--student", "Большой", huge}).status, 0);
        const std::optional<Report> report = parseReport(fixture::readFile(one + "/" + reportsIn(one).value(0)), why);
        QVERIFY2(report, qPrintable(why));
        QCOMPARE(report->testDigest, first);
    }

    // A folder left by a korvane-take that was killed goes at the next start; one whose owner still
    // runs, or another user's, stays.
    void foldersLeftBehindAreRemoved() {
        const auto folder = [&](const QString& name, const QByteArray& owner) {
            const QString path = scratch + "/korvane-take." + name;
            QVERIFY(QDir().mkpath(path));
            QVERIFY(fixture::writeFile(path + "/owner", owner));
            QVERIFY(fixture::writeFile(path + "/test.tst", "x"));
        };
        folder("dead00", "999999999 12345\n");
        QFile stat(QStringLiteral("/proc/%1/stat").arg(::getpid()));
        QVERIFY(stat.open(QIODevice::ReadOnly));
        const QByteArray line = stat.readAll();
        const QByteArray started = line.mid(line.lastIndexOf(')') + 2).split(' ')[19];
        folder("alive0", QByteArray::number(::getpid()) + ' ' + started + '\n');
        folder("reused", QByteArray::number(::getpid()) + " 1\n"); // the id of a process long gone
        QStringList kept{"korvane-take.alive0"};
        if (::geteuid() == 0) { // another user's, left by a process long gone
            folder("others", "999999999 12345\n");
            QVERIFY(::chown(QFile::encodeName(scratch + "/korvane-take.others").constData(), fixture::ordinaryUid(),
                            fixture::ordinaryGid()) == 0);
            kept << "korvane-take.others";
        }
        QCOMPARE(run({test}).status, 0);
        const QStringList left = QDir(scratch).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(left, kept);
        for (const QString& name : kept)
            QDir(scratch + "/" + name).removeRecursively();
    }

    // A report the class's folder cannot take whole waits on the computer, and the folder is left as
    // it was, without a temporary file: its data not made durable, or its close failing.
    void deliveryFaults_data() {
        QTest::addColumn<QString>("fault"); // KIT_FAIL_CALLS
        QTest::addColumn<QString>("said");
        QTest::newRow("the data not on the disk") << "fdatasync:1:5" << "(the network drive cannot be reached)";
        QTest::newRow("the close failing, over the quota") << "close:1:122" << "(no space left on the disk)";
    }
    void deliveryFaults() {
        QFETCH(QString, fault);
        QFETCH(QString, said);
        const QString results = dir.filePath("faults");
        QDir(results).removeRecursively();
        QVERIFY(QDir().mkpath(results));
        const QMap<QString, QString> failing{
            {"LD_PRELOAD", KIT_FAILING_IO},
            {"ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":verify_asan_link_order=0"},
            {"KIT_FAIL_CALLS", fault},
            {"KIT_FAIL_CALLS_UNDER", results}};
        const Run taken = run({"--results", results, "--student", "Сбой", test}, false, failing);
        QCOMPARE(taken.status, 0);
        QVERIFY2(taken.errors.contains("the report cannot be written to '" + results + "'") &&
                     taken.errors.contains(said) && taken.errors.contains("kept in"),
                 qPrintable(taken.errors));
        QCOMPARE(QDir(results).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        QCOMPARE(pendingReports().size(), 1);
        // The next run fails to deliver it (its own report, the second call, goes): it says it waits,
        // and nothing of reports it did not deliver.
        const Run again = run({"--results", results, "--student", "Сбой", test}, false, failing);
        QVERIFY2(again.errors.contains("1 report still waits for '" + results + "'") &&
                     !again.errors.contains("delivered"),
                 qPrintable(again.errors));
        QCOMPARE(runIds(results).size(), 1);
        QCOMPARE(pendingReports().size(), 1);
        // Delivered whole by a run without faults, which says so.
        const Run next = run({"--results", results, "--student", "Сбой", test});
        QVERIFY2(next.errors.contains("delivered 1 waiting report"), qPrintable(next.errors));
        QVERIFY(!next.errors.contains("still wait"));
        QCOMPARE(runIds(results).size(), 3);
    }

    // A report is named by when the run ended, the computer and korvane-take's process; a waiting one
    // keeps its name, and a report already there of that name is never replaced: "-2" is added.
    void aReportNeverReplacesAnother() {
        const QString results = dir.filePath("same-name");
        QDir(results).removeRecursively();
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        auto first = start({"--results", results, "--student", "Первый", test});
        const qint64 pid = first->processId();
        const Run waited = finish(*first);
        QCOMPARE(waited.status, 0);
        QVERIFY2(!waited.errors.contains("delivered 0"), qPrintable(waited.errors));
        const QStringList waiting = pendingReports();
        QCOMPARE(waiting.size(), 1);
        const QString name = QFileInfo(waiting[0]).fileName();
        const QRegularExpressionMatch parts = QRegularExpression("^(\\d{8}-\\d{6})-(.+)-(\\d+)\\.json$").match(name);
        QVERIFY2(parts.hasMatch(), qPrintable(name));
        const QDateTime ended = QDateTime::fromString(parts.captured(1), "yyyyMMdd-HHmmss");
        QVERIFY2(ended >= before && ended <= QDateTime::currentDateTime(), qPrintable(name));
        QCOMPARE(parts.captured(3).toLongLong(), pid);
        QString why;
        const std::optional<Report> report = parseReport(fixture::readFile(waiting[0]), why);
        QVERIFY2(report, qPrintable(why));
        QString host = report->host;
        host.remove(QRegularExpression("[^A-Za-z0-9.-]"));
        QCOMPARE(parts.captured(2), host.isEmpty() || host.startsWith('.') ? "host" + host : host);

        QVERIFY(QDir().mkpath(results));
        QVERIFY(fixture::writeFile(results + "/" + name, "a report of the same name"));
        const Run delivered = run({"--results", results, "--student", "Второй", test});
        QVERIFY2(delivered.errors.contains("delivered 1 waiting report"), qPrintable(delivered.errors));
        QCOMPARE(fixture::readFile(results + "/" + name), QByteArray("a report of the same name"));
        const QString second = QFileInfo(name).completeBaseName() + "-2.json";
        QVERIFY2(reportsIn(results).contains(second), qPrintable(reportsIn(results).join(' ')));
        QVERIFY(parseReport(fixture::readFile(results + "/" + second), why));
        QCOMPARE(reportsIn(results).size(), 3);
    }

    // What the command line gets wrong, and a test file it cannot take, each with its status.
    void refusals_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::newRow("empty") << QStringList{"FILE"} << QByteArray() << 1
                               << "holds no test that can be run: the file is empty";
        QTest::newRow("500 questions") << QStringList{"FILE"}
                                       << fixture::recordBytes({500, 10, "q", {"a", "b", "c", "d"}, 1}).repeated(2) << 1
                                       << "500 questions, more than 300";
        // Taken by the runner, but not whole: blank questions with nothing to click, or none right.
        const auto without = [](int row, int offset) {
            QByteArray bytes = fixture::numberedTest(10, 5);
            bytes[784 * (row - 1) + offset] = 0;
            return bytes;
        };
        const QString finish = " — finish the test in Korvane";
        QTest::newRow("cut short") << QStringList{"FILE"} << fixture::numberedTest(5, 2).left(2452) << 1
                                   << "cannot be taken whole: the file is shorter than its 5 questions";
        QTest::newRow("no right answer") << QStringList{"FILE"} << without(9, 780) << 1
                                         << "question 9: no right answer" + finish;
        QTest::newRow("no text") << QStringList{"FILE"} << without(4, 8) << 1 << "question 4: no question text" + finish;
        QTest::newRow("an empty answer") << QStringList{"FILE"} << without(3, 264 + 129 * 2) << 1
                                         << "question 3: an empty answer" + finish;
        QTest::newRow("--student without a name")
            << QStringList{"--student", "  ", "FILE"} << QByteArray("x") << 2 << "--student needs a name";
        QTest::newRow("--student of 201 characters") << QStringList{"--student", QString(201, u'я'), "FILE"}
                                                     << QByteArray("x") << 2
                                                     << "--student takes a name of at most 200 characters";
        QTest::newRow("--results without a folder")
            << QStringList{"FILE", "--results"} << QByteArray("x") << 2 << "Missing value after '--results'";
        QTest::newRow("--results empty")
            << QStringList{"--results", "", "FILE"} << QByteArray("x") << 2 << "--results needs a value";
        QTest::newRow("an unknown option") << QStringList{"--bogus"} << QByteArray() << 2 << "Unknown option 'bogus'";
    }
    void refusals() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, content);
        QFETCH(int, status);
        QFETCH(QString, said);
        const QString file = dir.filePath("bad.tst");
        QVERIFY(fixture::writeFile(file, content));
        args.replaceInStrings("FILE", file);
        const Run refused = run(args);
        QCOMPARE(refused.status, status);
        QVERIFY2(refused.errors.contains(said), qPrintable(refused.errors));
    }

    // A name given is reported as the name window reports one typed: no control character, spaces
    // made single, at most 200 characters.
    void studentNames_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("reported");
        QTest::newRow("control characters") << "  Анна\x07 \x1b[1mПетрова\x7f\u0085  " << "Анна [1mПетрова";
        QTest::newRow("200 characters") << QString(200, u'я') << QString(200, u'я');
        QTest::newRow("200 once cleaned") << QString(200, u'я') + "\x01\x01  " << QString(200, u'я');
    }
    void studentNames() {
        QFETCH(QString, given);
        QFETCH(QString, reported);
        const QString results = dir.filePath("names");
        QDir(results).removeRecursively();
        QVERIFY(QDir().mkpath(results));
        const Run taken = run({"--results", results, "--student", given, test});
        QVERIFY2(taken.status == 0, qPrintable(taken.errors));
        QString why;
        const std::optional<Report> report =
            parseReport(fixture::readFile(results + "/" + reportsIn(results).value(0)), why);
        QVERIFY2(report, qPrintable(why));
        QCOMPARE(report->student, reported);
    }

    // What became of the runner, as the student is told it and as korvane-take ends: its status
    // passed on, a report it could not write said so, and a runner ended by signal N as 128 + N.
    void runnerEndings_data() {
        QTest::addColumn<QByteArray>("runner"); // the body of a shell script
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::newRow("the report not written")
            << QByteArray("exit 3") << 3 << "the test runner could not write the run's report in '";
        QTest::newRow("the test not run") << QByteArray("exit 1") << 1 << "the test runner ended with status 1";
        QTest::newRow("killed") << QByteArray("kill -KILL $$") << 128 + SIGKILL
                                << "the test runner was ended by signal 9 (was the display closed?)";
        QTest::newRow("a fault") << QByteArray("kill -SEGV $$") << 128 + SIGSEGV << "ended by signal 11";
        QTest::newRow("taken") << QByteArray("exec \"$(dirname \"$0\")/stand-in.sh\" \"$@\"") << 0 << "";
    }
    void runnerEndings() {
        QFETCH(QByteArray, runner);
        QFETCH(int, status);
        QFETCH(QString, said);
        const QString other = dir.filePath("endings");
        QDir(other).removeRecursively();
        QVERIFY(QDir().mkpath(other + "/bin") && QDir().mkpath(other + "/libexec/korvane"));
        QVERIFY(QFile::copy(KIT_TAKE_BINARY, other + "/bin/korvane-take"));
        QVERIFY(QFile::copy(KIT_RUNNER_STAND_IN, other + "/libexec/korvane/stand-in.sh"));
        QVERIFY(fixture::writeFile(other + "/libexec/korvane/test", "#!/bin/sh\n" + runner + "\n"));
        QVERIFY(::chmod(QFile::encodeName(other + "/libexec/korvane/test").constData(), 0755) == 0);
        const QString results = dir.filePath("endings-class");
        QDir(results).removeRecursively();
        QVERIFY(QDir().mkpath(results));
        const Run ended = finish(*start({"--results", results, "--student", "Конец", test}, From::Terminal, false,
                                        other + "/bin/korvane-take"));
        QCOMPARE(ended.status, status);
        QVERIFY2(said.isEmpty() ? ended.errors.isEmpty() : ended.errors.contains(said), qPrintable(ended.errors));
        QCOMPARE(reportsIn(results).size(), status == 0 ? 1 : 0);
        QCOMPARE(QDir(scratch).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // A test file someone holds locked (a save in place that does not end) is waited for two seconds,
    // then refused as a file that cannot be used: status 2, not 1.
    void aLockedTestIsRefusedAsUnusable() {
        const QString locked = dir.filePath("locked.tst");
        QVERIFY(fixture::writeFile(locked, fixture::numberedTest(6, 3)));
        const int fd = ::open(QFile::encodeName(locked).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(fd >= 0);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        QVERIFY(::fcntl(fd, F_OFD_SETLK, &lock) == 0);
        QElapsedTimer waited;
        waited.start();
        const Run refused = run({"--student", "Замок", locked});
        ::close(fd);
        QCOMPARE(refused.status, 2);
        QVERIFY2(refused.errors.contains("locked.tst"), qPrintable(refused.errors));
        QVERIFY(waited.elapsed() >= 2000);
    }

    // Without any display each program that shows a window says so in one line, and ends with 2
    // rather than aborting; --version still answers.
    void noDisplay_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("name");
        QTest::newRow("korvane-take") << take << QStringList{test} << "korvane-take";
        QTest::newRow("korvane-scan --review") << QStringLiteral(KIT_SCAN_BINARY)
                                               << QStringList{"--review", dir.path()} << "korvane-scan";
        QTest::newRow("runner") << QStringLiteral(KIT_RUNNER_BINARY) << QStringList{test} << "test";
        QTest::newRow("editor with a file") << QStringLiteral(KIT_EDITOR_BINARY) << QStringList{test} << "Korvane";
        QTest::newRow("editor alone") << QStringLiteral(KIT_EDITOR_BINARY) << QStringList{} << "Korvane";
    }
    void noDisplay() {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, name);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(variable);
        environment.insert("LC_ALL", "C.UTF-8");
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 2);
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(errors.startsWith(name + ": no display") && errors.count('\n') == 1, qPrintable(errors));
        QVERIFY2(errors.contains("desktop session"), qPrintable(errors));
        if (name != "test") {
            process.start(program, {"--version"});
            QVERIFY(process.waitForFinished(20000));
            QCOMPARE(process.exitCode(), 0);
            QVERIFY(QString::fromUtf8(process.readAllStandardOutput()).startsWith(name + " "));
        }
    }
};

QTEST_GUILESS_MAIN(TakeTest)
#include "tst_take.moc"
