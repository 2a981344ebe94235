// What each exchange format costs to write, per question, against a plain read() and write() of the
// same bytes, at 300, 3,000 and 30,000 questions.
//
// Then what each reader costs, from the file to the questions as the tool reads them, against one
// open+read+close of the same bytes, on files as Moodle and a Russian spreadsheet write them, with
// the floor under each text reader (decoding alone, and decoding and making its questions' texts);
// and the XML reader against Qt's XML tokenizer alone. Ratios of interleaved rounds measured in the
// same run.
//
// Then how each writer's time grows when its test doubles.
//
// Usage: bench_convert [FOLDER [ROUNDS]]   (default: the current folder, for the files read and
// written; 11 rounds of the readers and of the writers)

#include "CsvFormat.h"
#include "Exchange.h"
#include "Interleaved.h"
#include "GiftFormat.h"
#include "ListFormat.h"
#include "MoodleXml.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

// The best of five runs: a single run of a few milliseconds, the plain read and write above all,
// varies by more than the ratios being measured.
double seconds(const std::function<void()>& work) {
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

ExchangeTest questions(int count) {
    ExchangeTest test;
    for (int k = 1; k <= count; ++k)
        test.questions.push_back({QStringLiteral("Вопрос %1: какой город — столица, «и почему»?").arg(k),
                                  {QStringLiteral("Москва"), QStringLiteral("Санкт-Петербург"),
                                   QStringLiteral("Казань"), QStringLiteral("Новосибирск, & другие")},
                                  1 + k % 4});
    return test;
}

// A test as teachers write them, in Russian: questions of different lengths, some of several lines,
// with the colons, quotes, semicolons and commas that the formats must escape or quote.
ExchangeTest realisticTest(int count) {
    const std::array<QString, 6> stems{
        QStringLiteral("Какой город был столицей Российской империи в %1 году?"),
        QStringLiteral("Вопрос %1: укажите, какое из утверждений о законе Ома для участка цепи верно;"
                       " сопротивление считать постоянным."),
        QStringLiteral("Сколько будет %1 × 3, если результат записать в двоичной системе счисления?"),
        QStringLiteral("В каком произведении А. С. Пушкина встречается строка «Я помню чудное мгновенье»? "
                       "(задание %1)"),
        QStringLiteral("Задача %1.\nПоезд вышел из Москвы в 9:00 со скоростью 60 км/ч.\nКогда он прибудет "
                       "в Тверь, до которой 180 км?"),
        QStringLiteral("Выберите верное определение {термина} «фотосинтез» (вопрос %1)."),
    };
    const std::array<QString, 12> answers{
        QStringLiteral("Москва"),
        QStringLiteral("Санкт-Петербург"),
        QStringLiteral("Новгород, а затем Киев"),
        QStringLiteral("Казань"),
        QStringLiteral("Напряжение прямо пропорционально силе тока"),
        QStringLiteral("Сила тока обратно пропорциональна напряжению"),
        QStringLiteral("100100"),
        QStringLiteral("В 12:00"),
        QStringLiteral("«Евгений Онегин»"),
        QStringLiteral("Стихотворение \"К***\""),
        QStringLiteral("Образование органических веществ на свету; выделяется кислород"),
        QStringLiteral("Ни один из ответов не верен"),
    };
    ExchangeTest test;
    test.questions.reserve(std::size_t(count));
    for (int k = 1; k <= count; ++k) {
        ExchangeQuestion q{stems[std::size_t(k % 6)].arg(k), {}, 1 + k % 4};
        for (std::size_t n = 0; n < 4; ++n)
            q.answers[n] = answers[std::size_t(k * 5 + int(n) * 7) % answers.size()];
        test.questions.push_back(std::move(q));
    }
    return test;
}

// How a writer's time grows when its test doubles from 30,000 to 60,000 questions: the ratio of the
// two, measured in interleaved rounds. 2.00x is linear.
void writersGrowLinearly(int rounds) {
    const ExchangeTest small = realisticTest(30000);
    const ExchangeTest large = realisticTest(60000);
    struct Writer {
        const char* name;
        std::function<QString(const ExchangeTest&)> write;
    };
    const std::array<Writer, 3> writers{{
        {"GIFT",
         [](const ExchangeTest& t) {
             Losses losses;
             return writeGift(t, losses);
         }},
        {"list",
         [](const ExchangeTest& t) {
             Losses losses;
             return writeList(t, 1, losses);
         }},
        {"CSV", [](const ExchangeTest& t) { return writeCsv(t, QLatin1Char(';')); }},
    }};
    std::printf("writers, 30,000 -> 60,000 questions in Russian: time ratio, median of %d rounds (min–max)\n", rounds);
    for (const Writer& writer : writers) {
        qsizetype sink = 0;
        const Comparison doubled = compare(
            rounds, 1, [&] { sink += writer.write(small).size(); }, [&] { sink += writer.write(large).size(); });
        std::printf("  write %-4s ", writer.name);
        printRatio(doubled.ratio);
        std::printf("  %.1f ms -> %.1f ms, %.1f MiB of text\n", doubled.baselineSeconds * 1e3,
                    doubled.subjectSeconds * 1e3, double(writer.write(large).toUtf8().size()) / (1 << 20));
        if (sink == 0)
            std::exit(1);
    }
}

// The stems and answers of a Russian test, some with the characters the formats escape or quote.
const std::array<const char*, 6> Stems{
    "Какой город был столицей Российской империи в %1 году?",
    "Вопрос %1: укажите, какое из утверждений о законе Ома для участка цепи верно; сопротивление считать "
    "постоянным.",
    "Сколько будет %1 × 3, если результат записать в двоичной системе счисления?",
    "В каком произведении А. С. Пушкина встречается строка «Я помню чудное мгновенье»? (задание %1)",
    "Задача %1. Поезд вышел из Москвы в 9:00 со скоростью 60 км/ч. Когда он прибудет в Тверь, до которой "
    "180 км?",
    "Выберите верное определение термина «фотосинтез» (вопрос %1).",
};
const std::array<const char*, 12> Answers{
    "Москва",
    "Санкт-Петербург",
    "Новгород, а затем Киев",
    "Казань",
    "Напряжение прямо пропорционально силе тока",
    "Сила тока обратно пропорциональна напряжению",
    "100100",
    "В 12:00",
    "«Евгений Онегин»",
    "Стихотворение \"К***\"",
    "Образование органических веществ на свету; выделяется кислород",
    "Ни один из ответов не верен",
};

QString stem(int k) {
    return QString::fromUtf8(Stems[std::size_t(k % 6)]).arg(k);
}
QString answer(int k, int n) {
    return QString::fromUtf8(Answers[std::size_t(k * 5 + n * 7) % Answers.size()]);
}

// As Moodle exports GIFT: a comment and a title, [html] texts in paragraphs, an entity or a <br> here
// and there, the GIFT characters escaped.
QByteArray moodleGift(int count) {
    const auto gift = [](QString text) {
        for (const char* special : {"\\", ":", "=", "~", "#", "{", "}"})
            text.replace(QLatin1String(special), QLatin1Char('\\') + QLatin1String(special));
        return text;
    };
    QString out;
    for (int k = 1; k <= count; ++k) {
        out += QStringLiteral("// question: %1  name: Вопрос %1\n::Вопрос %1::[html]<p dir\\=\"ltr\">").arg(k);
        QString text = stem(k).toHtmlEscaped();
        if (k % 3 == 0)
            text.replace(QLatin1String(". "), QLatin1String(".<br>"));
        if (k % 4 == 0)
            text.replace(QLatin1String(" в "), QLatin1String(" в&nbsp;"));
        out += gift(text) + QStringLiteral("</p>{\n");
        for (int n = 0; n < 4; ++n)
            out += (n == k % 4 ? QStringLiteral("\t=<p>") : QStringLiteral("\t~<p>")) +
                   gift(answer(k, n).toHtmlEscaped()) + QStringLiteral("</p>\n");
        out += QStringLiteral("}\n\n");
    }
    return out.toUtf8();
}

// As Moodle exports XML: every text in CDATA, with the elements the kit does not read.
QByteArray moodleXml(int count) {
    const auto text = [](const QString& html) {
        return QStringLiteral("<text><![CDATA[<p dir=\"ltr\">%1</p>]]></text>\n").arg(html);
    };
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n");
    for (int k = 1; k <= count; ++k) {
        out += QStringLiteral("<!-- question: %1  -->\n  <question type=\"multichoice\">\n    <name>\n"
                              "      <text>Вопрос %1</text>\n    </name>\n    <questiontext format=\"html\">\n      ")
                   .arg(k) +
               text(stem(k)) +
               QStringLiteral("    </questiontext>\n    <generalfeedback format=\"html\">\n      <text></text>\n"
                              "    </generalfeedback>\n    <defaultgrade>1.0000000</defaultgrade>\n"
                              "    <penalty>0.3333333</penalty>\n    <hidden>0</hidden>\n    <idnumber></idnumber>\n"
                              "    <single>true</single>\n    <shuffleanswers>true</shuffleanswers>\n"
                              "    <answernumbering>abc</answernumbering>\n"
                              "    <correctfeedback format=\"html\">\n      <text>Ваш ответ верный.</text>\n"
                              "    </correctfeedback>\n    <incorrectfeedback format=\"html\">\n"
                              "      <text>Ваш ответ неправильный.</text>\n    </incorrectfeedback>\n");
        for (int n = 0; n < 4; ++n)
            out += QStringLiteral("    <answer fraction=\"%1\" format=\"html\">\n      ")
                       .arg(n == k % 4 ? 100 : 0) +
                   text(answer(k, n)) +
                   QStringLiteral("      <feedback format=\"html\">\n        <text></text>\n      </feedback>\n"
                                  "    </answer>\n");
        out += QStringLiteral("  </question>\n\n");
    }
    return (out + QStringLiteral("</quiz>\n")).toUtf8();
}

// As a Russian spreadsheet saves CSV: ';' between cells, quoted where a cell holds one or a quote,
// the right answer a Cyrillic letter.
QByteArray spreadsheetCsv(int count) {
    const auto cell = [](const QString& text) {
        return text.contains(QLatin1Char(';')) || text.contains(QLatin1Char('"'))
                   ? QLatin1Char('"') + QString(text).replace(QLatin1String("\""), QLatin1String("\"\"")) +
                         QLatin1Char('"')
                   : text;
    };
    QString out = QStringLiteral("вопрос;ответ1;ответ2;ответ3;ответ4;правильный\r\n");
    for (int k = 1; k <= count; ++k) {
        out += cell(stem(k));
        for (int n = 0; n < 4; ++n)
            out += QLatin1Char(';') + cell(answer(k, n));
        out += QLatin1Char(';') + QChar(u'А' + k % 4) + QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

QByteArray russianList(int count) {
    QString out = QStringLiteral("ask 20\n");
    for (int k = 1; k <= count; ++k) {
        out += QStringLiteral("\n? ") + stem(k) + QLatin1Char('\n');
        for (int n = 0; n < 4; ++n)
            out += (n == k % 4 ? QStringLiteral("+ ") : QStringLiteral("- ")) + answer(k, n) + QLatin1Char('\n');
    }
    return out.toUtf8();
}

// One open+read+close of a file, as the tool's own read begins.
QByteArray readFile(const QByteArray& name, qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    const int fd = ::open(name.constData(), O_RDONLY);
    if (fd < 0 || ::read(fd, bytes.data(), std::size_t(size)) != size)
        std::exit(1);
    ::close(fd);
    return bytes;
}

// A text reader given the file's bytes, as korvane-convert gives it them: decoded from UTF-8 first.
template <ReadResult (*Read)(const QString&, Losses&)>
ReadResult decodedThen(const QByteArray& bytes, Losses& losses) {
    const std::optional<QString> text = decodeUtf8(bytes);
    return text ? Read(*text, losses) : ReadResult{};
}

// Each reader from the file to the questions, as korvane-convert reads them (the characters no format
// carries dropped), against one open+read+close of the same bytes; under each text reader, what
// decoding the bytes costs, and decoding and making the texts the reader gives; and the XML reader
// against Qt's XML tokenizer alone reading the same file, which is the floor under it.
void readersAgainstRead(const QString& folder, int rounds) {
    struct Reader {
        const char* name;
        QByteArray (*input)(int);
        ReadResult (*read)(const QByteArray&, Losses&);
    };
    const std::array<Reader, 4> readers{{
        {"GIFT [html]", moodleGift, decodedThen<readGift>},
        {"CSV ';' letters", spreadsheetCsv, decodedThen<readCsv>},
        {"list", russianList, decodedThen<readList>},
        {"XML CDATA", moodleXml,
         [](const QByteArray& bytes, Losses& losses) {
             return isUtf8(bytes) ? readMoodleXml(bytes, losses) : ReadResult{};
         }},
    }};
    std::printf("readers, Russian files as Moodle and spreadsheets write them: time ratio to one open+read+close "
                "of the same bytes, median of %d interleaved rounds (min–max)\n",
                rounds);
    const QByteArray name = QFile::encodeName(folder + QStringLiteral("/input"));
    for (const int count : {300, 3000, 30000}) {
        for (const Reader& reader : readers) {
            const QByteArray bytes = reader.input(count);
            QFile file(QFile::decodeName(name));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
                std::exit(1);
            file.close();
            // Enough calls a round that one round takes some milliseconds.
            const int calls = std::max(1, 3000 / count);
            std::size_t questions = 0;
            qsizetype sink = 0;
            const auto readIt = [&] {
                Losses losses;
                ReadResult result = reader.read(readFile(name, bytes.size()), losses);
                dropUncarriable(result.test, losses);
                questions = result.test.questions.size();
            };
            const Comparison toRead = compare(rounds, calls, [&] { (void)readFile(name, bytes.size()); }, readIt);
            std::printf("  read %-15s %5d questions ", reader.name, count);
            printRatio(toRead.ratio);
            std::printf("  %.2f ms, %.1f us a question, %.1f MiB\n", toRead.subjectSeconds * 1e3,
                        toRead.subjectSeconds / count * 1e6, double(bytes.size()) / (1 << 20));
            if (reader.input != moodleXml) {
                // The floor under a text reader: Qt's UTF-8 decoder alone, after the same read.
                const Comparison decoding = compare(
                    rounds, calls, [&] { (void)readFile(name, bytes.size()); },
                    [&] { sink += QString::fromUtf8(readFile(name, bytes.size())).size(); });
                std::printf("  %-20s %5d questions ", "UTF-8 decoding alone", count);
                printRatio(decoding.ratio);
                std::printf("\n");
                // And then questions made of texts of the sizes the reader gives, copied from the text in
                // its order, and let go: what no reader of this file into questions can spend less on.
                // (Not checked for what a text may hold: pieces of the text hold its line breaks.)
                Losses losses;
                ReadResult read = reader.read(bytes, losses);
                dropUncarriable(read.test, losses);
                const Comparison texts = compare(
                    rounds, calls, [&] { (void)readFile(name, bytes.size()); },
                    [&] {
                        const QString text = QString::fromUtf8(readFile(name, bytes.size()));
                        qsizetype at = 0;
                        const auto next = [&](const QString& like) {
                            at = at + like.size() > text.size() ? 0 : at;
                            const QString made(text.constData() + at, like.size());
                            at += like.size() + 8; // the marks between texts
                            return made;
                        };
                        ExchangeTest made;
                        for (const ExchangeQuestion& q : read.test.questions) {
                            ExchangeQuestion copy{next(q.text), {}, q.right};
                            for (std::size_t n = 0; n < 4; ++n)
                                copy.answers[n] = next(q.answers[n]);
                            made.questions.push_back(std::move(copy));
                        }
                        sink += text.size() + qsizetype(made.questions.size());
                    });
                std::printf("  %-20s %5d questions ", "and the texts made", count);
                printRatio(texts.ratio);
                std::printf("\n");
            }
            if (questions != std::size_t(count))
                std::fprintf(stderr, "bench_convert: %s read %zu of %d questions\n", reader.name, questions, count);
            if (sink < 0)
                std::exit(1);
            if (std::string_view(reader.name) == "XML CDATA") {
                const Comparison toTokenizer = compare(
                    rounds, calls,
                    [&] {
                        QBuffer device;
                        device.setData(readFile(name, bytes.size()));
                        device.open(QIODevice::ReadOnly);
                        QXmlStreamReader xml(&device);
                        while (!xml.atEnd())
                            xml.readNext();
                    },
                    readIt);
                std::printf("  read %-15s %5d questions ", "XML CDATA", count);
                printRatio(toTokenizer.ratio);
                std::printf("  of Qt's XML tokenizer alone (%.2f ms)\n", toTokenizer.baselineSeconds * 1e3);
            }
        }
    }
}

// A plain read and write of the bytes through the file system, the baseline.
double plain(const QString& folder, const QByteArray& bytes) {
    const QByteArray name = QFile::encodeName(folder + QStringLiteral("/plain"));
    return seconds([&] {
        int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::write(fd, bytes.constData(), std::size_t(bytes.size())) != bytes.size())
            std::exit(1);
        ::close(fd);
        QByteArray back(bytes.size(), Qt::Uninitialized);
        fd = ::open(name.constData(), O_RDONLY);
        if (fd < 0 || ::read(fd, back.data(), std::size_t(back.size())) != back.size())
            std::exit(1);
        ::close(fd);
    });
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir folder((argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath()) +
                         QStringLiteral("/bench-convert-XXXXXX"));
    const int rounds = argc > 2 ? std::max(3, std::atoi(argv[2])) : 11;
    struct Format {
        const char* name;
        std::function<QString(const ExchangeTest&, Losses&)> write;
    };
    const std::array<Format, 4> formats{{
        {"GIFT", writeGift},
        {"Moodle XML", writeMoodleXml},
        {"CSV", [](const ExchangeTest& t, Losses&) { return writeCsv(t); }},
        {"list", [](const ExchangeTest& t, Losses& l) { return writeList(t, 1, l); }},
    }};
    for (const int count : {300, 3000, 30000}) {
        const ExchangeTest test = questions(count);
        for (const Format& format : formats) {
            QString text;
            const double write = seconds([&] {
                Losses losses;
                text = format.write(test, losses);
            });
            const QByteArray bytes = text.toUtf8();
            const double base = plain(folder.path(), bytes);
            std::printf("%6d questions, %-10s write %6.1fx a plain read+write of its %.1f MiB (%.1f us a question)\n",
                        count, format.name, write / base, double(bytes.size()) / (1 << 20), write / count * 1e6);
        }
    }
    readersAgainstRead(folder.path(), rounds);
    writersGrowLinearly(rounds);
    return 0;
}
