// korvane-convert [options] INPUT OUTPUT: carries a test between the kit's file, GIFT, Moodle XML,
// CSV and the readable list, and writes a printable PDF. Formats go by extension. Nothing that
// cannot be carried over exactly is lost without a word: every such question is named on stderr,
// and unless --lossy is given nothing is written.

#include "Codepage.h"
#include "CsvField.h"
#include "CsvFormat.h"
#include "GiftFormat.h"
#include "ListFormat.h"
#include "MoodleXml.h"
#include "PdfFormat.h"
#include "RecordFile.h"
#include "RunReport.h"
#include "ToolApplication.h"
#include "TstFormat.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <random>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The context of this file's messages in translations/korvane_ru.ts.
class Convert {
    Q_DECLARE_TR_FUNCTIONS(Convert)
};

enum class Format { Tst, Gift, Xml, Csv, List, Pdf };

std::optional<Format> formatOf(const QString& path) {
    static const std::array<std::pair<QLatin1String, Format>, 6> suffixes{{{QLatin1String("tst"), Format::Tst},
                                                                           {QLatin1String("gift"), Format::Gift},
                                                                           {QLatin1String("xml"), Format::Xml},
                                                                           {QLatin1String("csv"), Format::Csv},
                                                                           {QLatin1String("txt"), Format::List},
                                                                           {QLatin1String("pdf"), Format::Pdf}}};
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const auto& [name, format] : suffixes)
        if (suffix == name)
            return format;
    return std::nullopt;
}

constexpr int UsageError = 2;
constexpr int Refused = 1;

// Every input is read whole, as the file layer holds a file it writes.
constexpr qint64 MaxInputBytes = qint64{64} << 20;
constexpr qint64 MaxVariants = 100;

std::optional<qint64> number(const QCommandLineParser& parser, const QString& name, qint64 least, qint64 most,
                             int& status) {
    if (!parser.isSet(name))
        return std::nullopt;
    bool ok = false;
    const qint64 value = parser.value(name).toLongLong(&ok);
    if (!ok || value < least || value > most) {
        status = say(Convert::tr("--%1 takes a whole number from %2 to %3, not '%4'")
                         .arg(name)
                         .arg(least)
                         .arg(most)
                         .arg(parser.value(name)),
                     UsageError);
        return std::nullopt;
    }
    return value;
}

// Also through a link of either kind: writing the input would lose it (and its comments) if anything
// went wrong.
bool sameFile(const QString& a, const QString& b) {
    struct stat first {
    }, second{};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

QString questionCount(qint64 n) {
    return n == 1 ? Convert::tr("1 question") : Convert::tr("%1 questions").arg(n);
}

const QString NotUtf8 = Convert::tr("is not UTF-8 text; save it as UTF-8, or give --encoding windows-1251 if a "
                                    "spreadsheet or an old program saved it in Windows-1251");

ReadResult read(const QString& path, Format format, bool windows1251, Losses& losses) {
    if (format == Format::Tst)
        return readTst(path, &losses);
    ReadResult failed;
    // The system's own open and reads, so that a failure is named by the call that failed. What was
    // opened is what counts: a FIFO or a larger file put in its place since it was looked at is refused.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > MaxInputBytes) {
        failed.error = Convert::tr("cannot be read: %1")
                           .arg(fd < 0 || info.st_mode == 0 ? systemErrorText(errno)
                                : !S_ISREG(info.st_mode)    ? fileCauseText(FileCause::NotRegularFile)
                                                            : fileCauseText(FileCause::TooLarge));
        if (fd >= 0)
            ::close(fd);
        return failed;
    }
    // Exactly its size: reading to the end would round a large file up to the next power of two.
    QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
    for (qsizetype got = 0; got < bytes.size();) {
        const ssize_t n = ::read(fd, bytes.data() + got, std::size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // No error, only fewer bytes: the file was cut short while it was read.
            failed.error = Convert::tr("cannot be read: %1")
                               .arg(n == 0 ? fileCauseText(FileCause::EndOfFile) : systemErrorText(errno));
            ::close(fd);
            return failed;
        }
        got += n;
    }
    ::close(fd);
    if (format == Format::Xml && !windows1251) {
        if (isUtf8(bytes))
            return readMoodleXml(bytes, losses);
        failed.error = NotUtf8;
        return failed;
    }
    std::optional<QString> text =
        windows1251 ? std::optional<QString>(fromCp1251(std::string_view(bytes.constData(), std::size_t(bytes.size()))))
                    : decodeUtf8(bytes);
    // Only the text is read from here on; a large input is not held twice.
    bytes = QByteArray();
    if (!text) {
        failed.error = NotUtf8;
        return failed;
    }
    switch (format) {
    case Format::Gift:
        return readGift(*text, losses);
    case Format::Xml:
        return readMoodleXml(*text, losses);
    case Format::Csv:
        return readCsv(*text, losses);
    default:
        return readList(*text, losses);
    }
}

// A class list: one name a line, UTF-8, blank lines skipped.
constexpr int MaxRoster = 1000;
constexpr qsizetype MaxRosterName = 200;
std::optional<QStringList> readRoster(const QString& path, QString& why) {
    QFile file(path);
    const QFileInfo info(path);
    if ((info.exists() && !info.isFile()) || !file.open(QIODevice::ReadOnly)) {
        why = Convert::tr("the class list cannot be read (%1); give --roster a UTF-8 text file, one name a line")
                  .arg(info.exists() && !info.isFile() ? fileCauseText(FileCause::NotRegularFile)
                                                       : systemErrorText(errno));
        return std::nullopt;
    }
    const QByteArray bytes = file.read(qint64{MaxRoster} * (MaxRosterName * 4 + 2));
    if (!file.atEnd()) {
        why = Convert::tr("longer than a class list of %1 names").arg(MaxRoster);
        return std::nullopt;
    }
    const std::optional<QString> text = decodeUtf8(bytes);
    if (!text) {
        why = Convert::tr("is not UTF-8 text; save the class list as UTF-8");
        return std::nullopt;
    }
    QStringList names;
    int line = 0;
    for (const QString& raw : unifyLineBreaks(*text).split(QLatin1Char('\n'))) {
        ++line;
        const QString name = raw.trimmed();
        if (name.isEmpty())
            continue;
        if (name.size() > MaxRosterName || !printable(name)) {
            why = Convert::tr("line %1: a name of at most %2 characters, without control characters, is expected")
                      .arg(line)
                      .arg(MaxRosterName);
            return std::nullopt;
        }
        names << name;
    }
    if (names.isEmpty() || names.size() > MaxRoster) {
        why = names.isEmpty() ? Convert::tr("holds no name") : Convert::tr("holds more than %1 names").arg(MaxRoster);
        return std::nullopt;
    }
    return names;
}

// The digest of the test file the sheets are graded against: the input itself when it is one, or
// else the file this converter writes from it without --ask.
std::optional<QString> sheetDigest(const QString& input, Format from, const ExchangeTest& test, QString& why) {
    if (from == Format::Tst) {
        const LoadedTest loaded = readTestFile(input);
        if (!loaded.runnable()) {
            why = Convert::tr("answer sheets are graded against a test that can be run, and this one cannot: %1")
                      .arg(problemText(loaded, QFileInfo(input).size()));
            return std::nullopt;
        }
        return testDigest(loaded);
    }
    const int total = int(test.questions.size());
    const int askCount = test.runAskCount();
    if (!countsFit(total, askCount)) {
        why = Convert::tr("answer sheets are graded against the .tst made of this input, and a test of %1 that asks "
                          "%2 is not one the kit runs")
                  .arg(questionCount(total))
                  .arg(askCount);
        return std::nullopt;
    }
    Losses ignored;
    // As the runner holds a test: row 0 outside the file.
    QuestionTable rows(1);
    const QuestionTable records = tstRecords(test, askCount, ignored);
    rows.insert(rows.end(), records.begin(), records.end());
    return testDigest(rows);
}

} // namespace

int main(int argc, char** argv) {
    const std::unique_ptr<QCoreApplication> app =
        toolApplication(argc, argv, QStringLiteral("korvane-convert"), QStringLiteral(KIT_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        Convert::tr("Converts a test between formats, chosen by extension: .tst (the kit's test file), .gift (GIFT),\n"
                    ".xml (Moodle XML), .csv (question,answer1..answer4,right), .txt (a readable list: '? ' question\n"
                    "lines, then four answers, '+ ' the right one and '- ' the others); and writes a printable .pdf.\n"
                    "Every question that cannot be carried over exactly is reported; then nothing is written\n"
                    "unless --lossy is given, which writes what can be written, says what it did to each question\n"
                    "and ends with a total.\n\n"
                    "Exit status: 0 on success (with --lossy: when the output was written), 1 on refused input or\n"
                    "losses, 2 on a usage error. See man korvane-convert."));
    parser.addOptions({
        {QStringLiteral("ask"),
         Convert::tr("How many questions a run asks (.tst output: 1 to 150, at most half the questions) or each "
                     "variant holds (.pdf: 1 to the questions there are); by default what the input says, or else "
                     "half the questions (.tst) or all (.pdf)."),
         QStringLiteral("N")},
        {QStringLiteral("lossy"),
         Convert::tr("Write what can be written, saying what was done to each question that could not be carried "
                     "over exactly, and a total.")},
        {QStringLiteral("answers"),
         Convert::tr("Which wrong answers a question of more than four keeps with its right one: 'first' (the "
                     "first three, the default) or 'random' (three drawn; --seed repeats them)."),
         QStringLiteral("WHICH")},
        {QStringLiteral("shuffle-answers"), Convert::tr("Put each question's answers in a random order.")},
        {QStringLiteral("seed"), Convert::tr("Seed of the random orders, for a repeatable result."),
         QStringLiteral("N")},
        {QStringLiteral("title"), Convert::tr("The title line of a .pdf (default: the input's name)."),
         QStringLiteral("TEXT")},
        {QStringLiteral("variants"), Convert::tr("Variants in a .pdf, each with its own question order and key."),
         QStringLiteral("N")},
        {QStringLiteral("answer-sheet"),
         Convert::tr("In a .pdf, a sheet of bubbles А–Г after each variant, and after the key a template of each "
                     "sheet with the right bubbles filled, to lay over a marked sheet.")},
        {QStringLiteral("roster"),
         Convert::tr("With --answer-sheet, a class list (UTF-8, one name a line): one set of test and sheet per "
                     "student, the name printed and carried in the sheet's QR code."),
         QStringLiteral("FILE")},
        {QStringLiteral("encoding"),
         Convert::tr("The text input's encoding: utf-8 (the default) or windows-1251, as a Russian spreadsheet "
                     "saves CSV."),
         QStringLiteral("NAME")},
        {QStringLiteral("separator"),
         Convert::tr("The separator of a .csv written: ',' (the default), ';' as a Russian spreadsheet opens by a "
                     "double-click, or 'tab'."),
         QStringLiteral("CHAR")},
    });
    parser.addPositionalArgument(QStringLiteral("INPUT"), Convert::tr("The test to read (.tst .gift .xml .csv .txt)."));
    parser.addPositionalArgument(QStringLiteral("OUTPUT"),
                                 Convert::tr("The file to write (.tst .gift .xml .csv .txt .pdf)."));
    if (!parseToolArguments(parser))
        return UsageError;
    const QStringList files = parser.positionalArguments();
    if (files.size() != 2)
        return say(Convert::tr("give one INPUT and one OUTPUT file (see --help)"), UsageError);
    const QString& input = files[0];
    const QString& output = files[1];
    const std::optional<Format> from = formatOf(input);
    const std::optional<Format> to = formatOf(output);
    if (!from || *from == Format::Pdf)
        return say(Convert::tr("%1: cannot read this kind of file; give a .tst, .gift, .xml, .csv or .txt").arg(input),
                   UsageError);
    if (!to)
        return say(
            Convert::tr("%1: cannot write this kind of file; give a .tst, .gift, .xml, .csv, .txt or .pdf").arg(output),
            UsageError);
    int status = 0;
    // Whether the count fits is known only once the input is read: a .tst asks 1 to 150, a variant
    // at most the questions there are.
    const std::optional<qint64> ask = number(parser, QStringLiteral("ask"), 1, 1000000, status);
    const std::optional<qint64> seed = number(parser, QStringLiteral("seed"), 0, 4294967295, status);
    const std::optional<qint64> variants = number(parser, QStringLiteral("variants"), 1, MaxVariants, status);
    if (status != 0)
        return status;
    if (sameFile(input, output))
        return say(Convert::tr("%1: is the INPUT as well; write to another file").arg(output), UsageError);
    const bool lossy = parser.isSet(QStringLiteral("lossy"));
    // Only a .pdf has variants, a title line or answer sheets: elsewhere such an option would be dropped
    // without a word.
    for (const QString& pdfOnly : {QStringLiteral("variants"), QStringLiteral("title"), QStringLiteral("answer-sheet")})
        if (parser.isSet(pdfOnly) && *to != Format::Pdf)
            return say(Convert::tr("--%1 is for a .pdf OUTPUT only; leave it out, or write a .pdf").arg(pdfOnly),
                       UsageError);
    QStringList roster;
    if (parser.isSet(QStringLiteral("roster"))) {
        if (!parser.isSet(QStringLiteral("answer-sheet")) || *to != Format::Pdf)
            return say(Convert::tr("--roster prints answer sheets: give it with a .pdf OUTPUT and --answer-sheet"),
                       UsageError);
        QString why;
        const std::optional<QStringList> names = readRoster(parser.value(QStringLiteral("roster")), why);
        if (!names)
            return say(QStringLiteral("%1: %2").arg(parser.value(QStringLiteral("roster")), why), Refused);
        roster = *names;
    }
    const QString encoding = parser.value(QStringLiteral("encoding")).toLower();
    if (!encoding.isEmpty() && encoding != QLatin1String("utf-8") && encoding != QLatin1String("windows-1251") &&
        encoding != QLatin1String("cp1251"))
        return say(Convert::tr("--encoding takes utf-8 or windows-1251, not '%1'").arg(encoding), UsageError);
    const std::optional<QChar> separator = csvSeparator(parser.value(QStringLiteral("separator")));
    if (!separator)
        return say(
            Convert::tr("--separator takes ',', ';' or 'tab', not '%1'").arg(parser.value(QStringLiteral("separator"))),
            UsageError);
    const QString answers = parser.value(QStringLiteral("answers"));
    if (!answers.isEmpty() && answers != QLatin1String("first") && answers != QLatin1String("random"))
        return say(Convert::tr("--answers takes first or random, not '%1'").arg(answers), UsageError);

    const QFileInfo info(input);
    if (!info.exists())
        return say(Convert::tr("%1: no such file").arg(input), Refused);
    if (!info.isFile())
        return say(Convert::tr("%1: not a regular file").arg(input), Refused);
    if (info.size() > MaxInputBytes)
        return say(Convert::tr("%1: too large (%2 MiB; the limit is %3 MiB)")
                       .arg(input)
                       .arg((info.size() + (1 << 20) - 1) >> 20)
                       .arg(MaxInputBytes >> 20),
                   Refused);

    std::mt19937 random(seed ? std::uint32_t(*seed) : std::random_device{}());
    Losses losses;
    if (answers == QLatin1String("random"))
        losses.drawWrongAnswers = &random;
    ReadResult result =
        read(input, *from, encoding == QLatin1String("windows-1251") || encoding == QLatin1String("cp1251"), losses);
    if (!result.error.isEmpty())
        return say(QStringLiteral("%1: %2").arg(input, result.error), Refused);
    ExchangeTest& test = result.test;
    dropUncarriable(test, losses);
    // GIFT and Moodle XML cannot hold a question without a right answer: their writers name it.
    nameUnfinished(test, losses, *to == Format::Gift || *to == Format::Xml);
    const auto report = [&](const QString& file) {
        for (const QString& message : losses.messages())
            say(QStringLiteral("%1: %2").arg(file, message), Refused);
    };
    report(input);
    if (test.questions.empty())
        return say(Convert::tr("%1: holds no question that can be converted").arg(input), Refused);

    if (parser.isSet(QStringLiteral("shuffle-answers")) && *to != Format::Pdf)
        for (ExchangeQuestion& q : test.questions)
            shuffleAnswers(q, random);

    const int total = int(test.questions.size());
    const int askCount = int(ask.value_or(test.runAskCount()));
    // A printed variant holds what a run asks: what the input or --ask says, or else every question.
    const int printed = int(ask.value_or(test.askCount.value_or(0)));
    Losses written;
    QByteArray bytes;
    // The questions are let go once written out, so that a large test is held at most twice.
    const auto encoded = [&test](const QString& text) {
        test = ExchangeTest();
        return text.toUtf8();
    };
    switch (*to) {
    case Format::Tst: {
        // A refused question makes the count wrong too: say only what is wrong with the questions.
        if (!countsFit(total, askCount) && !(losses.any() && !lossy))
            return say(Convert::tr("%1: a test of %2 that asks %3 is not one the kit runs: it needs 2 to 300 "
                                   "questions, 1 to 150 asked, and at least twice as many questions as asked; "
                                   "set --ask")
                           .arg(output, questionCount(total))
                           .arg(askCount),
                       Refused);
        const QuestionTable rows = tstRecords(test, askCount, written);
        for (const TQuestion& row : rows)
            bytes.append(reinterpret_cast<const char*>(&row), sizeof row);
        break;
    }
    case Format::Gift:
        bytes = encoded(writeGift(test, written));
        break;
    case Format::Xml:
        bytes = writeMoodleXmlUtf8(test, written);
        break;
    case Format::Csv:
        bytes = encoded(writeCsv(test, *separator));
        break;
    case Format::List:
        bytes = encoded(writeList(test, askCount, written));
        break;
    case Format::Pdf: {
        // Printing all of them instead would hide the mistake.
        if (ask && *ask > total)
            return say(Convert::tr("%1: --ask %2 is more than the questions the test holds (%3); give --ask from 1 "
                                   "to %3")
                           .arg(output)
                           .arg(*ask)
                           .arg(total),
                       Refused);
        PdfOptions options{parser.isSet(QStringLiteral("title")) ? parser.value(QStringLiteral("title"))
                                                                 : info.completeBaseName(),
                           int(variants.value_or(1)),
                           printed,
                           parser.isSet(QStringLiteral("shuffle-answers")),
                           parser.isSet(QStringLiteral("answer-sheet")),
                           MaxPdfPages,
                           QString(),
                           QStringList()};
        if (options.answerSheets) {
            QString why;
            const std::optional<QString> digest = sheetDigest(input, *from, test, why);
            if (!digest)
                return say(QStringLiteral("%1: %2").arg(input, why), Refused);
            options.digest = *digest;
            options.roster = roster;
        }
        const std::optional<QByteArray> pdfBytes = writePdf(test, options, random);
        if (!pdfBytes)
            return say(Convert::tr("%1: would be more than %2 pages; print fewer variants or questions (--variants, "
                                   "--ask)")
                           .arg(output)
                           .arg(MaxPdfPages),
                       Refused);
        bytes = *pdfBytes;
        break;
    }
    }
    for (const QString& message : written.messages())
        say(QStringLiteral("%1: %2").arg(output, message), Refused);
    // Each question counted once, by what befell it: dropped, or else changed.
    std::set<int> dropped = losses.dropped();
    dropped.insert(written.dropped().begin(), written.dropped().end());
    std::set<int> changed = losses.changed();
    changed.insert(written.changed().begin(), written.changed().end());
    for (const int k : dropped)
        changed.erase(k);
    const bool lost = losses.any() || written.any();
    if (lost && !lossy)
        return say(Convert::tr("%1: not written; --lossy would drop %2 and change %3: fix the questions above, or "
                               "give --lossy to write what can be written")
                       .arg(output, questionCount(qint64(dropped.size())))
                       .arg(changed.size()),
                   Refused);
    const SaveResult saved = saveWholeFile(output, bytes);
    if (!saved.saved())
        return say(QStringLiteral("%1: %2").arg(output, unsavedText(saved)), Refused);
    if (lossy)
        say(Convert::tr("%1: written: %2; dropped %3; changed %4")
                .arg(output, questionCount(total - qint64(written.dropped().size())))
                .arg(dropped.size())
                .arg(changed.size()),
            0);
    return 0;
}
