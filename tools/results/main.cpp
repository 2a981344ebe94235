// korvane-results DIR [--test FILE.tst] [-o OUT.csv|OUT.xlsx|OUT.pdf|OUT.json]: reads every report
// under DIR, names each file that is not one, and prints one line per run; writes the class's table
// with each question's figures as CSV, a workbook, PDF or JSON.

#include "ClassResults.h"
#include "CsvField.h"
#include "RecordFile.h"
#include "ResultsPdf.h"
#include "ResultsXlsx.h"
#include "TestRun.h"
#include "ToolApplication.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <memory>

namespace {

// The context of this file's messages in translations/korvane_ru.ts.
class Results {
    Q_DECLARE_TR_FUNCTIONS(Results)
};

constexpr int Refused = 1;
constexpr int UsageError = 2;

} // namespace

int main(int argc, char** argv) {
    const std::unique_ptr<QCoreApplication> app =
        toolApplication(argc, argv, QStringLiteral("korvane-results"), QStringLiteral(KIT_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        Results::tr("Reads every report korvane-take left under DIR (at any depth), names each file that is not one,\n"
                    "and prints one line per run: student, start, right/asked, grade, finished. Runs are grouped by\n"
                    "the test taken. -o writes the class's table and each question's figures as CSV, a workbook\n"
                    "(.xlsx), PDF or JSON. With --test, reports of an earlier version of that file are matched\n"
                    "question by question.\n\n"
                    "Exit status: 0 when every file was a report and the output was written; 1 when a file was not\n"
                    "a report (the rest are still read), no report was found, or the output could not be written;\n"
                    "2 on a usage error.\n"
                    "See man korvane-results."));
    parser.addOptions({
        {QStringLiteral("test"),
         Results::tr("Only the runs of this test file, with its questions' texts in a PDF, and in a .xlsx "
                     "its questions' and the test's figures."),
         QStringLiteral("FILE.tst")},
        {{QStringLiteral("o"), QStringLiteral("output")},
         Results::tr("Write the class's results to OUT.xlsx or OUT.csv (a spreadsheet), OUT.pdf (to "
                     "print) or OUT.json (for scripts)."),
         QStringLiteral("OUT")},
        {QStringLiteral("separator"),
         Results::tr("The separator of a .csv written: ',' (the default), ';' as a Russian spreadsheet opens by a "
                     "double-click, or 'tab'."),
         QStringLiteral("CHAR")},
    });
    parser.addPositionalArgument(QStringLiteral("DIR"), Results::tr("The folder the reports are in."));
    if (!parseToolArguments(parser))
        return UsageError;
    if (parser.positionalArguments().size() != 1)
        return say(Results::tr("give one folder of reports (see --help)"), UsageError);
    const QString folder = parser.positionalArguments().front();
    const QString output = parser.value(QStringLiteral("output"));
    const QString suffix = QFileInfo(output).suffix().toLower();
    if (!output.isEmpty() && suffix != QLatin1String("csv") && suffix != QLatin1String("xlsx") &&
        suffix != QLatin1String("pdf") && suffix != QLatin1String("json"))
        return say(
            Results::tr("%1: cannot write this kind of file; give a .xlsx, a .csv, a .pdf or a .json").arg(output),
            UsageError);
    const std::optional<QChar> separator = csvSeparator(parser.value(QStringLiteral("separator")));
    if (!separator)
        return say(
            Results::tr("--separator takes ',', ';' or 'tab', not '%1'").arg(parser.value(QStringLiteral("separator"))),
            UsageError);
    if (parser.isSet(QStringLiteral("separator")) && suffix != QLatin1String("csv"))
        return say(Results::tr("--separator applies only to a .csv written with -o; leave it out or give -o OUT.csv"),
                   UsageError);

    // A test file that cannot be opened is a name mistyped, not a test refused.
    std::optional<LoadedTest> test;
    if (parser.isSet(QStringLiteral("test"))) {
        const QString path = parser.value(QStringLiteral("test"));
        test = readTestFile(path);
        if (test->problem == LoadedTest::Problem::CannotOpen)
            return say(Results::tr("%1: cannot be opened (%2); give the test file the class took with --test")
                           .arg(path, fileCauseText(test->cause)),
                       UsageError);
        if (!test->runnable())
            return say(Results::tr("%1: not a test that can be run (%2)")
                           .arg(path, problemText(*test, QFileInfo(path).size())),
                       Refused);
    }
    if (!QFileInfo(folder).isDir())
        return say(Results::tr("%1: no such folder; give the folder the reports are in").arg(folder), Refused);

    // Each report is read, added to its test's totals and let go; of a run only what the output
    // asked for shows of it is kept.
    const bool table = suffix == QLatin1String("csv") || suffix == QLatin1String("xlsx");
    ClassRuns runs(test ? std::optional<TestVersion>(versionOf(*test)) : std::nullopt,
                   {.answers = table, .analysis = test.has_value() || suffix == QLatin1String("pdf")});
    const Folder read = readFolder(folder, [&runs](const Report& report) { runs.add(report); });
    for (const QString& problem : read.problems + read.notes)
        say(problem, 0);
    const std::vector<TestResults>& tests = runs.finish();
    for (const TestResults& t : tests) {
        std::printf("# %s (%s…): %s\n", qPrintable(t.testName), qPrintable(t.digest.left(12)),
                    qPrintable(Results::tr("%n run(s)", nullptr, int(t.runs.size()))));
        // A corrected key's score and grade follow the runner's own, as in every table written.
        if (t.regraded) {
            QStringList rows;
            for (const std::int32_t row : t.analysis.regraded)
                rows << QString::number(row);
            std::printf("# %s\n", qPrintable(Results::tr("the second score and grade are regraded by the corrected "
                                                          "key; questions regraded: %1")
                                                  .arg(rows.join(QStringLiteral(", ")))));
        }
        const auto gradeText = [](std::optional<int> grade) {
            return grade ? QString::number(*grade) : QStringLiteral("—");
        };
        for (const RunRow* run : t.runs) {
            const QString regraded = t.regraded ? QStringLiteral("%1/%2\t%3\t")
                                                      .arg(run->regradedRight)
                                                      .arg(run->askCount)
                                                      .arg(gradeText(run->regradedGradeOf()))
                                                : QString();
            std::printf("%s\t%s\t%d/%d\t%s\t%s%s\n",
                        qPrintable(run->student().isEmpty() ? QStringLiteral("—") : run->student().toString()),
                        qPrintable(run->started().toString(Qt::ISODate)), run->rightCount, run->askCount,
                        qPrintable(gradeText(run->gradeOf())), qPrintable(regraded),
                        qPrintable(run->finished ? Results::tr("finished") : Results::tr("not finished")));
        }
    }
    std::fflush(stdout);
    // Nothing to show is not a result: no output is written, and the status says so.
    if (tests.empty())
        return say(
            test ? Results::tr("%1: no report of that test; is it the file the class took?").arg(folder)
                 : Results::tr("%1: no report found; is it the folder set as results= for korvane-take?").arg(folder),
            Refused);

    if (!output.isEmpty()) {
        QString why;
        SaveResult saved;
        if (suffix == QLatin1String("pdf")) {
            const std::optional<QByteArray> made = resultsPdf(tests, test ? &*test : nullptr);
            if (!made)
                return say(Results::tr("%1: would be more than 2000 pages; give --test").arg(output), Refused);
            saved = saveWholeFile(output, *made);
        } else {
            // Written as it is made: a class of any size is never held whole.
            saved = saveStreamed(output, [&](const ByteSink& out) {
                if (suffix == QLatin1String("csv"))
                    return writeCsv(tests, *separator, out);
                if (suffix == QLatin1String("json"))
                    return writeJson(tests, test.has_value(), out);
                return writeXlsx(tests, test ? &*test : nullptr, out, why);
            });
            if (!why.isEmpty())
                return say(Results::tr("%1: cannot be made (%2); nothing was changed").arg(output, why), Refused);
        }
        if (!saved.saved())
            return say(QStringLiteral("%1: %2").arg(output, unsavedText(saved)), Refused);
    }
    return read.problems.isEmpty() ? 0 : Refused;
}
