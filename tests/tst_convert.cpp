#include "CsvFormat.h"
#include "Fixtures.h"
#include "GiftFormat.h"
#include "ListFormat.h"
#include "MoodleXml.h"
#include "PdfFormat.h"
#include "TstFormat.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <cerrno>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

// Every case a format must carry: ё and Ё, GIFT's own marks, quotes and commas, a question of two
// lines, and the longest texts a test file holds (255 and 128 bytes).
ExchangeTest tricky() {
    ExchangeTest test;
    test.questions = {
        {QStringLiteral("Ёлка или ёж?"),
         {QStringLiteral("ёж"), QStringLiteral("Ёлка"), QStringLiteral("оба"), QStringLiteral("никто")},
         2},
        {QStringLiteral("Что значит \"a=b: {x} ~ y # z \\ w\" в тексте?"),
         {QStringLiteral("= равно"), QStringLiteral("~ тильда"), QStringLiteral("{скобки}"), QStringLiteral("# и :")},
         1},
        {QStringLiteral("Кто сказал \"Поехали!\", а кто — нет?"),
         {QStringLiteral("Гагарин, конечно"), QStringLiteral("\"Королёв\""), QStringLiteral("'Титов'"),
          QStringLiteral("a,b,c")},
         3},
        {QStringLiteral("Первая строка\nвторая строка"),
         {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")},
         4},
        {QString(255, QChar(u'я')),
         {QString(128, QChar(u'Ж')), QString(128, QChar(u'a')), QStringLiteral("<b>&amp;</b>"), QStringLiteral("x")},
         1},
        {QStringLiteral("Последний"),
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")},
         2},
    };
    return test;
}

QByteArray tstBytes(const ExchangeTest& test, int askCount) {
    Losses losses;
    QByteArray bytes;
    for (const TQuestion& row : tstRecords(test, askCount, losses))
        bytes.append(reinterpret_cast<const char*>(&row), sizeof row);
    return losses.any() ? QByteArray() : bytes;
}

// A Moodle XML file of one multiple-choice question with these answers, "=" before the right ones.
QByteArray xmlQuestion(const QStringList& answers) {
    QByteArray xml = "<quiz><question type=\"multichoice\"><questiontext format=\"plain_text\"><text>Q</text>"
                     "</questiontext>";
    for (const QString& a : answers)
        xml += QByteArray("<answer fraction=\"") + (a.startsWith('=') ? "100" : "0") + "\"><text>" +
               (a.startsWith('=') ? a.mid(1) : a).toUtf8() + "</text></answer>";
    return xml + "</question></quiz>";
}

QString normalised(QString text) {
    return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")).trimmed();
}

using Writer = std::function<QString(const ExchangeTest&, Losses&)>;
using Reader = std::function<ReadResult(const QString&, Losses&)>;

struct Format {
    Writer write;
    Reader read;
};

Format format(const QString& name) {
    if (name == "gift")
        return {writeGift, readGift};
    if (name == "xml")
        return {writeMoodleXml, [](const QString& t, Losses& l) { return readMoodleXml(t, l); }};
    if (name == "csv")
        return {[](const ExchangeTest& t, Losses&) { return writeCsv(t); }, readCsv};
    return {[](const ExchangeTest& t, Losses& l) { return writeList(t, 3, l); }, readList};
}

} // namespace

class ConvertTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

    struct Run {
        int status;
        QString errors;
    };
    Run convert(const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral(KIT_CONVERT_BINARY), arguments);
        if (!tool.waitForFinished(30000)) {
            tool.kill();
            tool.waitForFinished();
            return {-1, QStringLiteral("did not end")};
        }
        return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
                QString::fromUtf8(tool.readAllStandardError())};
    }
    QString pdfText(const QString& pdf, bool layout = false) {
        QProcess text;
        text.start(QStringLiteral("pdftotext"), layout
                                                    ? QStringList{QStringLiteral("-layout"), pdf, QStringLiteral("-")}
                                                    : QStringList{pdf, QStringLiteral("-")});
        text.waitForFinished(30000);
        return QString::fromUtf8(text.readAllStandardOutput());
    }
    // The key's table read back: for each variant (1 when there is one), its letters in the order of
    // its questions.
    QMap<int, QStringList> keyOf(const QString& pdf) {
        const QString text = pdfText(pdf, true);
        QMap<int, QStringList> key;
        for (const QString& line : text.mid(text.lastIndexOf(QStringLiteral("Ключ\n"))).split('\n')) {
            const auto row =
                QRegularExpression(QStringLiteral("^\\s*(?:Вариант (\\d+)|Ответ)\\s+((?:[АБВГ—]\\s*)+)$")).match(line);
            if (row.hasMatch())
                key[row.captured(1).isEmpty() ? 1 : row.captured(1).toInt()] +=
                    row.captured(2).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        }
        return key;
    }

    // The converter with failures preloaded that the kernel will not give on demand.
    static QProcessEnvironment failing(const QMap<QString, QString>& settings) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KIT_FAILING_IO));
        // The sanitizers' runtime need not come first when a test preloads its own library.
        environment.insert(QStringLiteral("ASAN_OPTIONS"), environment.value(QStringLiteral("ASAN_OPTIONS")) +
                                                               QStringLiteral(":verify_asan_link_order=0"));
        for (auto it = settings.begin(); it != settings.end(); ++it)
            environment.insert(it.key(), it.value());
        return environment;
    }

private Q_SLOTS:
    void roundTrips_data() {
        QTest::addColumn<QString>("name");
        for (const char* name : {"gift", "xml", "csv", "txt"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void roundTrips() {
        QFETCH(QString, name);
        const Format f = format(name);
        const ExchangeTest original = tricky();
        const QByteArray tst = tstBytes(original, 3);
        QVERIFY(!tst.isEmpty());
        QVERIFY(fixture::writeFile(path("tricky.tst"), tst));

        // .tst → F → .tst, byte for byte
        const ReadResult fromTst = readTst(path("tricky.tst"));
        QCOMPARE(fromTst.error, QString());
        Losses losses;
        const QString text = f.write(fromTst.test, losses);
        const ReadResult back = f.read(text, losses);
        QCOMPARE(back.error, QString());
        QVERIFY2(!losses.any(), qPrintable(losses.messages().join('\n')));
        QCOMPARE(tstBytes(back.test, 3), tst);
        if (name == "xml") {
            // A well-formed document, whatever its texts hold; every text declared plain, which
            // Moodle shows as it is written rather than as HTML.
            QXmlStreamReader xml(text);
            int texts = 0;
            while (!xml.atEnd()) {
                if (xml.readNext() == QXmlStreamReader::StartElement &&
                    (xml.name() == QLatin1String("questiontext") || xml.name() == QLatin1String("answer"))) {
                    QCOMPARE(xml.attributes().value(QLatin1String("format")), QLatin1String("plain_text"));
                    ++texts;
                }
            }
            QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
            QCOMPARE(texts, 5 * int(original.questions.size()));
            // Moodle's reader drops the white space after an entity: no text may have one there.
            static const QRegularExpression entityThenSpace(QStringLiteral("&[#a-zA-Z0-9]+;\\s"));
            QVERIFY2(!text.contains(entityThenSpace), qPrintable(text));
        }
        if (name == "gift") {
            // Every question says [plain], so that Moodle shows its tags and entities as they stand.
            static const QRegularExpression title(QStringLiteral("^::Q\\d+:: (.{0,7})"),
                                                  QRegularExpression::MultilineOption);
            int questions = 0;
            for (auto m = title.globalMatch(text); m.hasNext(); ++questions)
                QCOMPARE(m.next().captured(1), QStringLiteral("[plain]"));
            QCOMPARE(questions, int(original.questions.size()));
        }

        // F → .tst → F, equal but for white space
        QVERIFY(fixture::writeFile(path("again.tst"), tstBytes(back.test, 3)));
        const QString again = f.write(readTst(path("again.tst")).test, losses);
        QCOMPARE(normalised(again), normalised(text));
    }

    void importsWhatMoodleExports_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("GIFT") << QStringLiteral(KIT_TEST_DATA "/moodle-export.gift");
        QTest::newRow("Moodle XML") << QStringLiteral(KIT_TEST_DATA "/moodle-export.xml");
    }
    void importsWhatMoodleExports() {
        QFETCH(QString, file);
        QVERIFY(fixture::readFile(file).size() > 0);
        // Moodle's answers carry feedback, which the kit does not show: named, and left out with --lossy.
        const Run run = convert({file, path("imported.csv"), "--lossy"});
        QVERIFY2(run.status == 0 || run.errors.contains("has feedback, which the kit does not show"),
                 qPrintable(run.errors));
        Losses losses;
        const ReadResult imported = readCsv(QString::fromUtf8(fixture::readFile(path("imported.csv"))), losses);
        const auto& q = imported.test.questions;
        QVERIFY(q.size() >= 2);
        QCOMPARE(q[0].text, QStringLiteral("Какой город — столица России?"));
        QCOMPARE(q[0].answers[size_t(q[0].right - 1)], QStringLiteral("Москва"));
        QVERIFY(std::find(q[0].answers.begin(), q[0].answers.end(), QStringLiteral("Санкт-Петербург")) !=
                q[0].answers.end());
        QCOMPARE(q.back().text, QStringLiteral("Первая строка\nвторая строка с ё и Ё"));
        QCOMPARE(q.back().right, 3);
        if (file.endsWith(".gift")) {
            QCOMPARE(q.size(), size_t(3));
            QCOMPARE(q[1].text, QStringLiteral("Что значит запись a=b: {x} ~ y?"));
            QCOMPARE(q[1].right, 2); // ~%100%
        } else {
            QCOMPARE(q[0].answers[2], QStringLiteral("Казань & Самара"));
        }
    }

    // Shapes of real files, written here: what each question becomes, and the one message it gets.
    void realFileShapes_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("texts");
        const QStringList shapes{"question 2: (line %1) gives 50% for an answer",
                                 "question 3: (line %2) holds a picture",
                                 "question 4: (line %3) has feedback",
                                 "question 5: (line %4) is written in Markdown",
                                 "question 6: (line %5) is a true/false question",
                                 "question 7: (line %6) is a matching question"};
        const QStringList kept{"Единица силы — это?", "Скорость света, км/с?", "Что на схеме?", "g на Земле, м/с²?",
                               "Какой закон — **второй**?"};
        QStringList xml;
        for (const auto& [message, line] : std::vector<std::pair<QString, int>>{
                 {shapes[0], 18}, {shapes[1], 28}, {shapes[2], 41}, {shapes[3], 50}, {shapes[4], 59}, {shapes[5], 66}})
            xml << message.arg(line);
        // With --lossy, each loss is said with what was done, and a total ends the report.
        const QString total = QStringLiteral("written: 5 questions; dropped 2; changed 4");
        QTest::newRow("Moodle XML") << "shapes.xml" << QStringList{"--lossy"} << xml + QStringList{total} << kept;
        QStringList gift = shapes;
        gift[0] = gift[0].arg(8);
        gift[1] = gift[1].arg(11);
        gift[2] = gift[2].arg(14);
        gift[3] = gift[3].arg(23);
        gift[4] = gift[4].arg(26);
        gift[5] = gift[5].arg(29);
        QStringList giftKept = kept;
        giftKept[0] = "Единица силы — это что?"; // unmarked: Moodle renders its HTML
        QTest::newRow("GIFT") << "shapes.gift" << QStringList{"--lossy"} << gift + QStringList{total} << giftKept;
        QTest::newRow("a Russian spreadsheet's CSV")
            << "russian-spreadsheet.csv" << QStringList{"--encoding", "windows-1251"} << QStringList{}
            << QStringList{"Столица России?", "Сколько будет 2 + 2; кратко?", "Кто написал \"Войну и мир\"?",
                           "Столица Франции"};
    }
    void realFileShapes() {
        QFETCH(QString, file);
        QFETCH(QStringList, options);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, texts);
        const Run run = convert(QStringList{QStringLiteral(KIT_TEST_DATA "/") + file, path("shapes.csv")} + options);
        QCOMPARE(run.status, 0);
        QStringList lines = run.errors.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), messages.size());
        for (qsizetype k = 0; k < messages.size(); ++k)
            QVERIFY2(lines[k].contains(messages[k]), qPrintable(lines[k]));
        Losses losses;
        const ReadResult back = readCsv(QString::fromUtf8(fixture::readFile(path("shapes.csv"))), losses);
        QStringList read;
        for (const ExchangeQuestion& q : back.test.questions)
            read << q.text;
        QCOMPARE(read, texts);
        if (file.endsWith(".csv")) {
            QCOMPARE(back.test.questions[0].right, 2);
            QCOMPARE(back.test.questions[1].right, 2);
            QCOMPARE(back.test.questions[2].right, 1);
            QCOMPARE(back.test.questions[3].right, 3);
        }
    }

    // Input the tool cannot take: refused with a message naming the file and the place, status 1,
    // and no output written.
    void refusals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("unclosed brace") << "open.gift" << QByteArray("::a:: Вопрос {\n=да\n~нет\n~может\n~никогда\n")
                                        << "line 1: the '{' of the answers is not closed";
        QTest::newRow("two right answers") << "two.gift" << QByteArray("Вопрос {=да =нет ~может ~никогда}\n")
                                           << "question 1: (line 1) has 2 right answers";
        QTest::newRow("three answers") << "three.gift" << QByteArray("Вопрос {=да ~нет ~может}\n")
                                       << "question 1: (line 1) holds 3 answers; the fourth is left empty";
        QTest::newRow("not UTF-8") << "cp1251.gift" << QByteArray("\xC2\xEE\xEF\xF0\xEE\xF1 {=\xE4\xE0 ~a ~b ~c}")
                                   << "is not UTF-8 text";
        QTest::newRow("malformed XML") << "bad.xml"
                                       << QByteArray("<quiz><question type=\"multichoice\"><single>true</quiz>")
                                       << "line 1, column 54: ";
        QTest::newRow("CSV: a header only")
            << "bad.csv" << QByteArray("q,a,b,c,d,r\n") << "holds no question that can be converted";
        QTest::newRow("a character cut at the end")
            << "cut.gift" << QByteArray("a {=1 ~2 ~3 ~4}\n\nb {=1 ~2 ~3 ~4}\n\xD0") << "is not UTF-8 text";
        QTest::newRow("GIFT: no right answer") << "none.gift" << QByteArray("Вопрос {~да ~нет ~может ~никогда}\n")
                                               << "question 1: (line 1) has 0 right answers";
        QTest::newRow("GIFT: partial credit is named")
            << "part.gift" << QByteArray("Вопрос {=да ~%50%нет ~может ~никогда}\n")
            << "question 1: (line 1) gives 50% for an answer";
        QTest::newRow("GIFT: negative credit is named")
            << "minus.gift" << QByteArray("Вопрос {=да ~%-33.3%нет ~может ~никогда}\n")
            << "question 1: (line 1) gives -33.3% for an answer";
        QByteArray xml = "<quiz><question type=\"multichoice\"><questiontext format=\"plain_text\"><text>Q</text>"
                         "</questiontext><single>true</single>";
        for (const char* fraction : {"50", "0", "0", "0"})
            xml += QByteArray("<answer fraction=\"") + fraction + "\"><text>a</text></answer>";
        QTest::newRow("XML: partial credit is named") << "part.xml" << xml + "</question></quiz>"
                                                      << "question 1: (line 1) gives 50% for an answer";
        QTest::newRow("XML: <single>false</single>")
            << "several.xml"
            << QByteArray(xml)
                       .replace("fraction=\"50\"", "fraction=\"100\"")
                       .replace("<single>true</single>", "<single>false</single>") +
                   "</question></quiz>"
            << "allows more than one answer";
        QTest::newRow("XML: an empty <single/>") << "empty-single.xml"
                                                 << QByteArray(xml)
                                                            .replace("fraction=\"50\"", "fraction=\"100\"")
                                                            .replace("<single>true</single>", "<single/>") +
                                                        "</question></quiz>"
                                                 << "allows more than one answer";
        // Kinds of question the kit cannot hold, by their GIFT and Moodle names.
        for (const auto& [name, gift, said] : std::initializer_list<std::tuple<const char*, const char*, const char*>>{
                 {"true/false", "Земля круглая? {T}", "is a true/false question"},
                 {"numerical", "Сколько? {#5}", "is a numerical question"},
                 {"essay", "Опишите {}", "is an essay question"},
                 {"matching", "Пары {=a -> 1 =b -> 2 =c -> 3}", "is a matching question"},
                 {"short answer", "Столица? {=Москва =москва}", "is a short-answer question"}})
            QTest::newRow(qPrintable(QStringLiteral("GIFT: %1").arg(name))) << "kind.gift" << QByteArray(gift) + "\n"
                                                                            << QString::fromLatin1(said);
        QTest::newRow("XML: essay") << "essay.xml"
                                    << QByteArray("<quiz><question type=\"essay\"><questiontext><text>Q</text>"
                                                  "</questiontext></question></quiz>")
                                    << "is an essay question, not a multiple-choice one";
        // What a multiple-choice question holds that the kit cannot: named, not dropped in silence.
        QTest::newRow("GIFT: answer feedback")
            << "fb.gift" << QByteArray("Q {=a#Верно! ~b ~c ~d}\n") << "has feedback, which the kit does not show";
        QTest::newRow("GIFT: general feedback") << "gfb.gift" << QByteArray("Q {=a ~b ~c ~d ####Подумайте}\n")
                                                << "has feedback, which the kit does not show";
        QTest::newRow("GIFT: a picture") << "img.gift"
                                         << QByteArray(
                                                "[html]<p>Q <img src=\"@@PLUGINFILE@@/a.png\"></p> {=a ~b ~c ~d}\n")
                                         << "holds a picture, a sound or a file";
        QTest::newRow("GIFT: Markdown") << "md.gift" << QByteArray("[markdown]**Q** {=a ~b ~c ~d}\n")
                                        << "is written in Markdown";
        QByteArray answers;
        for (const char* fraction : {"100", "0", "0", "0"})
            answers += QByteArray("<answer fraction=\"") + fraction + "\"><text>a" + fraction + "</text></answer>";
        const QByteArray head = "<quiz><question type=\"multichoice\"><single>true</single>";
        QTest::newRow("XML: answer feedback")
            << "fb.xml"
            << head + "<questiontext><text>Q</text></questiontext>" +
                   QByteArray(answers).replace("<text>a100</text>",
                                               "<text>a100</text><feedback><text>Да</text></feedback>") +
                   "</question></quiz>"
            << "has feedback, which the kit does not show";
        QTest::newRow("XML: a file")
            << "file.xml"
            << head +
                   "<questiontext format=\"html\"><text>Q</text><file name=\"a.png\">AAAA</file>"
                   "</questiontext>" +
                   answers + "</question></quiz>"
            << "holds a picture, a sound or a file";
        QTest::newRow("XML: Markdown") << "md.xml"
                                       << head + "<questiontext format=\"markdown\"><text>*Q*</text></questiontext>" +
                                              answers + "</question></quiz>"
                                       << "is written in Markdown";
        QTest::newRow("XML: not well-formed, with a hint")
            << "broken.xml" << QByteArray("<quiz><question></quiz>") << "not well-formed XML";
        QTest::newRow("no right answer, to any format")
            << "unanswered.txt" << QByteArray("? Q\n- a\n- b\n- c\n- d\n\n? R\n+ a\n- b\n- c\n- d\n")
            << "question 1: (line 1) has no right answer";
        QTest::newRow("an empty answer") << "blank.csv"
                                         << QByteArray("question,answer1,answer2,answer3,answer4,right\nQ,a,,c,d,1\n"
                                                       "R,a,b,c,d,1\n")
                                         << "question 1: (line 2) answer 2 is empty";
        QTest::newRow("list: five answers") << "five.txt" << QByteArray("? Q\n+ a\n- b\n- c\n- d\n- e\n")
                                            << "question 1: (line 1) answer 5 «e» left out (the kit holds four)";
        QTest::newRow("list: a question with no answers")
            << "bare.txt" << QByteArray("? Q\n\n? R\n+ a\n- b\n- c\n- d\n") << "question 1: (line 1) has no answers";
        QTest::newRow("list: a bad ask line")
            << "ask.txt" << QByteArray("ask many\n? Q\n+ a\n- b\n- c\n- d\n") << "line 1: 'ask' takes a whole number";
        QTest::newRow("list: only comments")
            << "comments.txt" << QByteArray("# nothing\n# here\n") << "holds no question that can be converted";
        QTest::newRow("an empty file") << "empty.gift" << QByteArray() << "holds no question that can be converted";
        QTest::newRow(".tst cut short") << "short.tst" << fixture::numberedTest(4, 2).left(3 * 784 + 100)
                                        << "it holds 3 of the 4 questions its counts say";
        QByteArray high = fixture::numberedTest(4, 2);
        high[784 + 780] = 5;
        QTest::newRow(".tst right answer 5") << "high.tst" << high << "question 2: names answer 5 as the right one";
    }
    void refusals() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QVERIFY(fixture::writeFile(path(name), content));
        QFile::remove(path("refused.tst"));
        const Run run = convert({path(name), path("refused.tst")});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.errors.contains(path(name) + ": ") && run.errors.contains(message), qPrintable(run.errors));
        QVERIFY(!QFile::exists(path("refused.tst")));
    }

    // Every kind of loss is reported; without --lossy nothing is written and the status is 1, with
    // it what can be written is, with a total, and the status is 0.
    void losses_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("message");
        const QByteArray three = "a {=1 ~2 ~3 ~4}\n\nb {=1 ~2 ~3 ~4}\n\n";
        QTest::newRow("too long for the file")
            << "long.gift" << three + "c" + QByteArray(300, 'q') + " {=1 ~2 ~3 ~4}\n"
            << "out.tst"
            << "question 3: (line 5) the question is 301 bytes long, more than the 255 a "
               "test file holds: cut to 255 bytes after «…qqqqqqqqqqqqqqqqqqqqqqqq»";
        QTest::newRow("not in the code page")
            << "sign.gift" << three + "7 × 8? {=56 ~54 ~64 ~48}\n"
            << "out.tst"
            << "question 3: (line 5) the question holds ×, which Windows-1251 cannot hold: written as ?";
        QTest::newRow("five answers") << "five.gift" << three + "c {=1 ~2 ~3 ~4 ~5}\n"
                                      << "out.csv"
                                      << "question 3: (line 5) answer 5 «5» left out (the kit holds four)";
        QTest::newRow("no right answer to GIFT")
            << "none.csv"
            << QByteArray("question,answer1,answer2,answer3,answer4,right\n"
                          "a,1,2,3,4,1\nb,1,2,3,4,0\nc,1,2,3,4,2\n")
            << "out.gift"
            << "question 2: (line 3) has no right answer, which GIFT needs: dropped";
        QTest::newRow("no right answer to Moodle XML") << "none.csv"
                                                       << QByteArray("question,answer1,answer2,answer3,answer4,right\n"
                                                                     "a,1,2,3,4,1\nb,1,2,3,4,0\nc,1,2,3,4,2\n")
                                                       << "out.xml"
                                                       << "question 2: (line 3) has no right answer, which Moodle XML "
                                                          "needs: dropped";
    }
    void losses() {
        QFETCH(QString, input);
        QFETCH(QByteArray, content);
        QFETCH(QString, output);
        QFETCH(QString, message);
        QVERIFY(fixture::writeFile(path(input), content));
        QFile::remove(path(output));
        Run run = convert({path(input), path(output), "--ask", "1"});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
        QVERIFY2(run.errors.contains("not written"), qPrintable(run.errors));
        QVERIFY(!QFile::exists(path(output)));

        run = convert({path(input), path(output), "--ask", "1", "--lossy"});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
        QCOMPARE(run.errors.count(message), 1);
        QVERIFY2(run.errors.contains(path(output) + ": written: "), qPrintable(run.errors));
        QVERIFY(QFileInfo(path(output)).size() > 0);
    }

    // CSV as a Russian spreadsheet saves it: semicolons, Windows-1251, a Russian header, letters for
    // the right answer; and tabs, Latin letters, lower case.
    void csvAsSpreadsheetsMakeIt_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QList<int>>("rights");
        QTest::newRow("semicolons, Windows-1251, Russian header, А–Г")
            << fixture::cp1251(
                   QStringLiteral("вопрос;ответ1;ответ2;ответ3;ответ4;правильный\r\nСтолица?;Москва;Омск;Тула;Уфа;А\r\n"
                                  "Река?;Волга;Дон;Обь;Лена;Б\r\n"))
            << QStringList{"--encoding", "windows-1251"} << QList<int>{1, 2};
        QTest::newRow("tabs, Latin letters, lower case")
            << QByteArray("Question\tAnswer1\tAnswer2\tAnswer3\tAnswer4\tRight\na\t1\t2\t3\t4\tc\nb\t1\t2\t3\t4\td\n")
            << QStringList() << QList<int>{3, 4};
        QTest::newRow("commas, numbers, a byte order mark")
            << QByteArray("\xEF\xBB\xBFquestion,answer1,answer2,answer3,answer4,right\na,1,2,3,4,2\nb,1,2,3,4,1\n")
            << QStringList() << QList<int>{2, 1};
    }
    void csvAsSpreadsheetsMakeIt() {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, options);
        QFETCH(QList<int>, rights);
        QVERIFY(fixture::writeFile(path("sheet.csv"), content));
        const Run run = convert(QStringList{path("sheet.csv"), path("sheet.tst"), "--ask", "1"} + options);
        QVERIFY2(run.status == 0, qPrintable(run.errors));
        const ReadResult read = readTst(path("sheet.tst"));
        QCOMPARE(int(read.test.questions.size()), int(rights.size()));
        for (int k = 0; k < rights.size(); ++k)
            QCOMPARE(read.test.questions[size_t(k)].right, rights[k]);
    }

    // A refused row says where and what was expected, and is the only message; a file in the wrong
    // encoding is told the option that reads it; a CSV written for a Russian spreadsheet opens in one.
    void csvMessagesAndOutput() {
        QVERIFY(fixture::writeFile(path("bad.csv"), "вопрос;ответ1;ответ2;ответ3;ответ4;правильный\nQ;a;b;c;d;Б5\n"
                                                    "R;a;b;c;d;1\nS;a;b;c;d\n"));
        const Run bad = convert({path("bad.csv"), path("bad.tst")});
        QCOMPARE(bad.status, 1);
        QVERIFY2(bad.errors.contains("question 1: (line 2, column 6) «Б5» is not an answer letter: the right answer is "
                                     "1 to 4, А to Г or A to D (or 0 for none); dropped"),
                 qPrintable(bad.errors));
        QVERIFY2(bad.errors.contains("question 3: (line 4) has 5 columns"), qPrintable(bad.errors));
        QVERIFY2(!bad.errors.contains("is not one the kit runs"), qPrintable(bad.errors));

        QVERIFY(fixture::writeFile(path("cp.csv"),
                                   fixture::cp1251(QStringLiteral("вопрос;ответ1;ответ2;ответ3;ответ4;правильный\n"))));
        const Run encoding = convert({path("cp.csv"), path("cp.tst")});
        QVERIFY2(encoding.errors.contains("give --encoding windows-1251"), qPrintable(encoding.errors));

        QVERIFY(fixture::writeFile(path("t.tst"), tstBytes(tricky(), 3)));
        QCOMPARE(convert({path("t.tst"), path("semi.csv"), "--separator", ";"}).status, 0);
        const QByteArray semi = fixture::readFile(path("semi.csv"));
        QVERIFY(semi.startsWith("\xEF\xBB\xBFquestion;answer1;answer2;answer3;answer4;right\r\n"));
        QCOMPARE(convert({path("semi.csv"), path("back.tst"), "--ask", "3"}).status, 0);
        QCOMPARE(fixture::readFile(path("back.tst")), fixture::readFile(path("t.tst")));
        QCOMPARE(convert({path("t.tst"), path("x.csv"), "--separator", "|"}).status, 2);
    }

    // Moodle reads a question as single-answer unless <single> says false, 0 or nothing; the kit reads
    // it the same way.
    void moodleSingleAsMoodleReadsIt_data() {
        QTest::addColumn<QByteArray>("single");
        QTest::newRow("no <single>") << QByteArray();
        QTest::newRow("1") << QByteArray("<single>1</single>");
        QTest::newRow("true") << QByteArray("<single>true</single>");
        QTest::newRow("True") << QByteArray("<single>True</single>");
    }
    void moodleSingleAsMoodleReadsIt() {
        QFETCH(QByteArray, single);
        QByteArray xml = "<quiz><question type=\"multichoice\"><questiontext format=\"plain_text\"><text>Q</text>"
                         "</questiontext>" +
                         single;
        for (const char* fraction : {"100", "0", "0", "0"})
            xml += QByteArray("<answer fraction=\"") + fraction + "\"><text>a" + fraction + "</text></answer>";
        Losses losses;
        const ReadResult read = readMoodleXml(QString::fromUtf8(xml + "</question></quiz>"), losses);
        QVERIFY2(!losses.any(), qPrintable(losses.messages().join('\n')));
        QCOMPARE(read.test.questions.size(), size_t(1));
    }

    // Texts are written as Moodle's own exporter writes them: in CDATA whenever escaping would change
    // them, so Moodle's reader, which drops the space after an entity, gets them as written.
    void moodleTextsInCdata() {
        ExchangeTest test;
        test.questions.push_back(
            {QStringLiteral("Что значит \"~=#{}:\\\" в тексте? a ]]> b"), {"<b>", "a & b", "plain", "'x'"}, 1});
        Losses losses;
        const QString xml = writeMoodleXml(test, losses);
        QVERIFY(xml.contains(QStringLiteral("<![CDATA[Что значит \"~=#{}:\\\" в тексте? a ]]")));
        QVERIFY(xml.contains(QStringLiteral("<text><![CDATA[a & b]]></text>")));
        QVERIFY(xml.contains(QStringLiteral("<text>plain</text>")));
        QVERIFY(!xml.contains(QStringLiteral("&quot;")));
        const ReadResult back = readMoodleXml(xml, losses);
        QVERIFY(!losses.any());
        QCOMPARE(back.test.questions[0].text, test.questions[0].text);
        QCOMPARE(back.test.questions[0].answers, test.questions[0].answers);
    }

    // Usage errors are 2, a file that cannot be read is 1, each with its message and no output.
    void usageAndMissingInput_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::newRow("a PDF as input") << QStringList{"in.pdf", "out.tst"} << 2 << "cannot read this kind of file";
        QTest::newRow("a missing input") << QStringList{"missing.gift", "out.tst"} << 1 << "missing.gift: no such file";
        QTest::newRow("two inputs") << QStringList{"four.gift", "four.gift", "out.tst"} << 2
                                    << "give one INPUT and one OUTPUT";
    }
    void usageAndMissingInput() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, said);
        QVERIFY(fixture::writeFile(path("four.gift"), "a {=1 ~2 ~3 ~4}\n\nb {=1 ~2 ~3 ~4}\n"));
        QVERIFY(fixture::writeFile(path("in.pdf"), "%PDF-1.4"));
        for (QString& a : arguments)
            a = path(a);
        QFile::remove(path("out.tst"));
        const Run run = convert(arguments);
        QCOMPARE(run.status, status);
        QVERIFY2(run.errors.contains(said), qPrintable(run.errors));
        QVERIFY(!QFile::exists(path("out.tst")));
    }

    // A write that fails is reported with status 1, and leaves what stood there as it was.
    void failedWritesAreReported_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("said");
        QTest::newRow("a folder") << "FOLDER"
                                  << "a folder, device, FIFO or socket stands under that name";
        QTest::newRow("a read-only file") << "READONLY"
                                          << "no permission for the file or its folder";
        QTest::newRow("/dev/full") << "/dev/full"
                                   << "a folder, device, FIFO or socket stands under that name";
        QTest::newRow("a missing folder") << "MISSING"
                                          << "no such file or folder";
    }
    void failedWritesAreReported() {
        QFETCH(QString, target);
        QFETCH(QString, said);
        QTemporaryDir folder;
        fixture::openToOthers(folder.path());
        QVERIFY(fixture::writeFile(folder.filePath("in.gift"), "a {=1 ~2 ~3 ~4}\n\nb {=1 ~2 ~3 ~4}\n"));
        QString output = target;
        if (target == "FOLDER") {
            output = folder.filePath("out.gift");
            QVERIFY(QDir().mkdir(output));
        } else if (target == "READONLY") {
            output = folder.filePath("out.gift");
            QVERIFY(fixture::writeFile(output, "old"));
            QVERIFY(QFile::setPermissions(output, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        } else if (target == "MISSING") {
            output = folder.filePath("no/out.gift");
        } else {
            output = target + QStringLiteral(".gift");
            QVERIFY(QFile::link(target, folder.filePath("full.gift")));
            output = folder.filePath("full.gift");
            // The user's own link, which a save follows even in a folder others may write to.
            if (geteuid() == 0)
                QVERIFY(lchown(QFile::encodeName(output).constData(), fixture::ordinaryUid(), fixture::ordinaryGid()) == 0);
        }
        // Root writes through read-only modes: run as an ordinary user.
        QStringList arguments{folder.filePath("in.gift"), output};
        QString program = QStringLiteral(KIT_CONVERT_BINARY);
        if (geteuid() == 0) {
            arguments = QStringList{"--reuid=" + QString::number(fixture::ordinaryUid()),
                                    "--regid=" + QString::number(fixture::ordinaryGid()), "--clear-groups", program} +
                        arguments;
            program = QStringLiteral("setpriv");
        }
        QProcess tool;
        tool.start(program, arguments);
        QVERIFY(tool.waitForFinished(30000));
        const QString errors = QString::fromUtf8(tool.readAllStandardError());
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY2(errors.contains(said) && errors.contains("nothing was changed"), qPrintable(errors));
        if (target == "READONLY")
            QCOMPARE(fixture::readFile(output), QByteArray("old"));
        if (target == "FOLDER")
            QVERIFY(QFileInfo(output).isDir());
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(),
                 target == "READONLY" ? 2 : 1 + (target.startsWith('/') ? 1 : 0));
    }

    // The options win over what the input says it asks.
    void askOverridesTheInput() {
        QVERIFY(fixture::writeFile(path("six.tst"), fixture::numberedTest(6, 3)));
        QCOMPARE(convert({path("six.tst"), path("six-1.tst"), "--ask", "1"}).status, 0);
        QCOMPARE(readTst(path("six-1.tst")).test.askCount, 1);
        QVERIFY(fixture::writeFile(path("six.txt"),
                                   QByteArray("ask 3\n\n") + QByteArray("? a\n+ 1\n- 2\n- 3\n- 4\n\n").repeated(6)));
        QCOMPARE(convert({path("six.txt"), path("six-2.tst"), "--ask", "2"}).status, 0);
        QCOMPARE(readTst(path("six-2.tst")).test.askCount, 2);
        QCOMPARE(convert({path("six.txt"), path("six-3.tst")}).status, 0);
        QCOMPARE(readTst(path("six-3.tst")).test.askCount, 3);
        // The editor's largest test converts.
        QVERIFY(fixture::writeFile(path("max.tst"), fixture::numberedTest(300, 150)));
        QCOMPARE(convert({path("max.tst"), path("max.gift")}).status, 0);
        QCOMPARE(convert({path("max.gift"), path("max-back.tst"), "--ask", "150"}).status, 0);
        QCOMPARE(fixture::readFile(path("max-back.tst")), fixture::readFile(path("max.tst")));
        // A blank line between CSV rows is passed over.
        QVERIFY(fixture::writeFile(path("gaps.csv"),
                                   "question,answer1,answer2,answer3,answer4,right\na,1,2,3,4,1\n\nb,1,2,3,4,2\n"));
        QCOMPARE(convert({path("gaps.csv"), path("gaps.tst"), "--ask", "1"}).status, 0);
        QCOMPARE(readTst(path("gaps.tst")).test.questions.size(), size_t(2));
    }

    // HTML from a learning system becomes the text it shows.
    void htmlToText_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::newRow("<br/>") << "a<br/>b"
                               << "a\nb";
        QTest::newRow("<br />") << "a<br />b"
                                << "a\nb";
        QTest::newRow("<br>") << "a<BR>b"
                              << "a\nb";
        QTest::newRow("&amp; last") << "&amp;lt;x&amp;gt;"
                                    << "&lt;x&gt;";
        QTest::newRow("paragraphs") << "<p>a</p><p>b</p>"
                                    << "a\nb";
        QTest::newRow("numeric") << "&#1071;&#x44F;"
                                 << "Яя";
        QTest::newRow("paragraphs across <br> and a line") << "a</p>\n<br><P class=\"x\">b"
                                                           << "a\nb";
        QTest::newRow("paragraph end before text") << "a</p> x<p>b"
                                                   << "a xb";
        QTest::newRow("any <p…> starts a paragraph") << "a</p><pre>b"
                                                     << "a\nb";
        QTest::newRow("near-breaks are tags") << "a<brx>b<BR / >c"
                                              << "abc";
        QTest::newRow("a tag open across a <br>") << "a <b <br> c> d"
                                                  << "a  d";
        QTest::newRow("a '<' never closed") << "x < y"
                                            << "x < y";
        QTest::newRow("an entity split by tags") << "&am<b></b>p;"
                                                 << "&";
        QTest::newRow("unknown and unended entities") << "&;&nosuch;&amp"
                                                      << "&;&nosuch;&amp";
        QTest::newRow("CR from an entity") << "a&#13;\r\nb&#13;c"
                                           << "a\n\nb\nc";
        QTest::newRow("no-break spaces trimmed") << "<p>&nbsp;a&nbsp;</p>"
                                                 << "a";
        QTest::newRow("a character beyond 16 bits") << "<p>&#x1F600;&#128512;</p>"
                                                    << "\U0001F600\U0001F600";
        QTest::newRow("a byte order mark gives nothing") << "a&#xFEFF;b"
                                                         << "ab";
    }
    void htmlToText() {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(plainFromHtml(html), text);
    }

    // The readers' search finds the first of its characters as Qt's finds it, from any start, at
    // either end of texts shorter and longer than the eight it reads at a time.
    void searchFindsTheFirstOfItsCharacters() {
        for (qsizetype size = 0; size <= 20; ++size)
            for (qsizetype angle = -1; angle < size; ++angle)
                for (qsizetype amp = -1; amp < size; ++amp) {
                    QString text(size, QLatin1Char('a'));
                    if (amp >= 0)
                        text[amp] = QLatin1Char('&');
                    if (angle >= 0)
                        text[angle] = QLatin1Char('<');
                    static const QRegularExpression either(QStringLiteral("[<&]"));
                    for (qsizetype from = 0; from <= size + 1; ++from)
                        QCOMPARE(findFirstOf(text, from, u'<', u'&'), from > size ? -1 : text.indexOf(either, from));
                }
    }

    // A plain-text XML <text> is trimmed of the indentation around it.
    void indentedXmlTextIsTrimmed() {
        QByteArray xml =
            "<quiz>\n  <question type=\"multichoice\">\n    <questiontext format=\"plain_text\">\n"
            "      <text>\n        Вопрос\n      </text>\n    </questiontext>\n    <single>true</single>\n";
        for (const char* fraction : {"100", "0", "0", "0"})
            xml += QByteArray("    <answer fraction=\"") + fraction + "\">\n      <text>  a  </text>\n    </answer>\n";
        xml += "  </question>\n</quiz>\n";
        Losses losses;
        const ReadResult read = readMoodleXml(QString::fromUtf8(xml), losses);
        QCOMPARE(read.test.questions.size(), size_t(1));
        QCOMPARE(read.test.questions[0].text, QStringLiteral("Вопрос"));
        QCOMPARE(read.test.questions[0].answers[0], QStringLiteral("a"));
    }

    // A question with an empty line in it, and an answer with a line break where a format holds one.
    void lineBreaksSurviveEveryFormat_data() { roundTrips_data(); }
    void lineBreaksSurviveEveryFormat() {
        QFETCH(QString, name);
        ExchangeTest test;
        test.questions.push_back({QStringLiteral("Первая\n\nтретья строка"), {"a", "b", "c", "d"}, 2});
        Losses losses;
        const QString text = format(name).write(test, losses);
        QVERIFY(!losses.any());
        const ReadResult back = format(name).read(text, losses);
        QVERIFY2(back.error.isEmpty() && !losses.any(), qPrintable(back.error + losses.messages().join('\n')));
        QCOMPARE(back.test.questions.size(), size_t(1));
        QCOMPARE(back.test.questions[0].text, test.questions[0].text);
        if (name == "gift")
            QVERIFY(text.contains(QStringLiteral("Первая\\n\\nтретья")));
        if (name == "txt") { // a list answer is one line: a break in one is named
            test.questions[0].answers[1] = QStringLiteral("две\nстроки");
            Losses named;
            static_cast<void>(format(name).write(test, named));
            QVERIFY(named.messages().join('\n').contains("answer 2 has a line break"));
        }
    }

    // A PDF variant of 10 of 20 questions draws 10 different ones, not always the first ten, and with
    // shuffled answers the key follows the order printed.
    void pdfDrawsTheQuestionsAsked() {
        ExchangeTest twenty;
        for (int k = 1; k <= 20; ++k)
            twenty.questions.push_back({QStringLiteral("Вопрос номер %1").arg(k), {"a", "b", "c", "d"}, 1});
        QVERIFY(fixture::writeFile(path("twenty.tst"), tstBytes(twenty, 10)));
        QSet<int> seen;
        for (const char* seed : {"1", "2"}) {
            QCOMPARE(convert({path("twenty.tst"), path("ten.pdf"), "--ask", "10", "--seed", seed}).status, 0);
            const QString text = pdfText(path("ten.pdf"));
            QSet<int> drawn;
            for (auto it = QRegularExpression(QStringLiteral("Вопрос номер (\\d+)")).globalMatch(text); it.hasNext();)
                drawn << it.next().captured(1).toInt();
            QCOMPARE(drawn.size(), 10);
            seen += drawn;
        }
        QVERIFY2(seen.size() > 10, "two seeds drew the same ten questions");

        QCOMPARE(
            convert({path("twenty.tst"), path("mixed.pdf"), "--ask", "20", "--shuffle-answers", "--seed", "5"}).status,
            0);
        const QString mixed = pdfText(path("mixed.pdf"));
        const QStringList key = keyOf(path("mixed.pdf")).value(1);
        int moved = 0;
        for (int k = 1; k <= 20; ++k) {
            // The right answer is "a" wherever the shuffle put it; the key names that letter.
            const qsizetype at = mixed.indexOf(QStringLiteral("%1. ").arg(k));
            const auto right = QRegularExpression(QStringLiteral("([АБВГ])\\) a\\b")).match(mixed, at);
            QVERIFY(right.hasMatch());
            QCOMPARE(key.value(k - 1), right.captured(1));
            moved += right.captured(1) != QStringLiteral("А");
        }
        QVERIFY(moved > 5);
    }

    void countsFollowTheEditorsRules() {
        QVERIFY(fixture::writeFile(path("four.gift"),
                                   "a {=1 ~2 ~3 ~4}\n\nb {=1 ~2 ~3 ~4}\n\nc {=1 ~2 ~3 ~4}\n\nd {=1 ~2 ~3 ~4}\n"));
        QCOMPARE(convert({path("four.gift"), path("four.tst")}).status, 0); // half: 2 of 4
        QCOMPARE(readTst(path("four.tst")).test.askCount, 2);
        const Run tooMany = convert({path("four.gift"), path("three.tst"), "--ask", "3"});
        QCOMPARE(tooMany.status, 1);
        QVERIFY(tooMany.errors.contains("set --ask"));
        QCOMPARE(convert({path("four.gift"), path("x.tst"), "--ask", "many"}).status, 2);
        QCOMPARE(convert({path("four.gift")}).status, 2);
        QCOMPARE(convert({path("four.gift"), path("x.doc")}).status, 2);
    }

    void shuffledAnswersKeepTheRightOne() {
        QVERIFY(fixture::writeFile(path("tricky.tst"), tstBytes(tricky(), 3)));
        QCOMPARE(convert({path("tricky.tst"), path("a.csv"), "--shuffle-answers", "--seed", "7"}).status, 0);
        QCOMPARE(convert({path("tricky.tst"), path("b.csv"), "--shuffle-answers", "--seed", "7"}).status, 0);
        QCOMPARE(fixture::readFile(path("a.csv")), fixture::readFile(path("b.csv"))); // repeatable
        Losses losses;
        const ReadResult shuffled = readCsv(QString::fromUtf8(fixture::readFile(path("a.csv"))), losses);
        const ExchangeTest original = tricky();
        bool moved = false;
        for (std::size_t k = 0; k < original.questions.size(); ++k) {
            const ExchangeQuestion& was = original.questions[k];
            const ExchangeQuestion& now = shuffled.test.questions[k];
            QCOMPARE(now.answers[size_t(now.right - 1)], was.answers[size_t(was.right - 1)]);
            moved = moved || now.answers != was.answers;
        }
        QVERIFY(moved);
    }

    // A save that cannot make its temporary file fails with the old file as it was, unless the folder
    // only lacks permission: then it is written in place, and put back if that fails, or named
    // damaged if putting it back fails too.
    void savesThatCannotMakeATemporaryFile_data() {
        QTest::addColumn<int>("createErrno");
        QTest::addColumn<int>("pwriteAfter"); // bytes pwrite may write in all; -1 no limit
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("left"); // "old", "new" or "damaged"
        QTest::newRow("no space for it") << ENOSPC << -1 << 1 << "no space left"
                                         << "old";
        QTest::newRow("over the quota") << EDQUOT << -1 << 1 << "no space left"
                                        << "old";
        QTest::newRow("a failing device") << EIO << -1 << 1 << "input/output error"
                                          << "old";
        QTest::newRow("no permission: in place") << EACCES << -1 << 0 << ""
                                                 << "new";
        QTest::newRow("in place, failing at once") << EACCES << 0 << 1 << "nothing was changed"
                                                   << "old";
        QTest::newRow("in place, failing, put back failing") << EACCES << 1000 << 1 << "the file is damaged"
                                                             << "damaged";
    }
    void savesThatCannotMakeATemporaryFile() {
        QFETCH(int, createErrno);
        QFETCH(int, pwriteAfter);
        QFETCH(int, status);
        QFETCH(QString, said);
        QFETCH(QString, left);
        QTemporaryDir folder;
        const QByteArray input = tstBytes(tricky(), 3);
        const QByteArray old = fixture::numberedTest(6, 3);
        QVERIFY(fixture::writeFile(path("in.tst"), input));
        QVERIFY(fixture::writeFile(folder.filePath("out.tst"), old));
        QMap<QString, QString> settings{{"KIT_FAIL_CREATE_UNDER", folder.path()},
                                        {"KIT_FAIL_CREATE_ERRNO", QString::number(createErrno)}};
        if (pwriteAfter >= 0)
            settings.insert("KIT_FAIL_PWRITE_AFTER", QString::number(pwriteAfter));
        const Run run = convert({path("in.tst"), folder.filePath("out.tst")}, failing(settings));
        QCOMPARE(run.status, status);
        QVERIFY2(run.errors.contains(said), qPrintable(run.errors));
        const QByteArray now = fixture::readFile(folder.filePath("out.tst"));
        QCOMPARE(now == old, left == "old");
        QCOMPARE(now == input, left == "new");
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.tst"});
    }

    // What no format can carry as text is named where it is read, dropped with --lossy, and never
    // reaches a writer: every output reads back.
    void uncarriableCharactersAreNamedAndDropped_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("named");
        QTest::newRow("a lone surrogate from GIFT's HTML")
            << "s.gift" << QByteArray("::Q::[html]Что &#xD800; это? {=a ~b ~c ~d}\n") << "U+D800";
        QTest::newRow("a control character in the list")
            << "c.txt" << QByteArray("ask 1\n\n? Что\x01 это?\n+ a\n- b\n- c\n- d\n") << "U+0001";
        QTest::newRow("a NUL in CSV") << "n.csv"
                                      << QByteArray("question,answer1,answer2,answer3,answer4,right\nЧто,a") +
                                             QByteArray(1, '\0') + QByteArray("b,b,c,d,1\n")
                                      << "U+0000";
        QByteArray tst = fixture::numberedTest(2, 1);
        tst[9] = '\x07';
        QTest::newRow("a bell in a test file") << "b.tst" << tst << "U+0007";
    }
    void uncarriableCharactersAreNamedAndDropped() {
        QFETCH(QString, input);
        QFETCH(QByteArray, content);
        QFETCH(QString, named);
        QVERIFY(fixture::writeFile(path(input), content));
        for (const char* suffix : {"gift", "xml", "csv", "txt"}) {
            const QString output = path("out." + QLatin1String(suffix));
            QFile::remove(output);
            const Run refused = convert({path(input), output, "--ask", "1"});
            QCOMPARE(refused.status, 1);
            QVERIFY2(refused.errors.contains(named), qPrintable(refused.errors));
            QVERIFY(!QFile::exists(output));
            const Run lossy = convert({path(input), output, "--ask", "1", "--lossy"});
            QCOMPARE(lossy.status, 0);
            Losses losses;
            const QString written = QString::fromUtf8(fixture::readFile(output));
            const ReadResult back = format(QLatin1String(suffix)).read(written, losses);
            QVERIFY2(back.error.isEmpty(), qPrintable(QLatin1String(suffix) + ": " + back.error));
            QVERIFY(!written.contains(QChar(0xFFFD)));
        }
    }

    void limitsAndRefusals_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        const QString in = QStringLiteral("IN");
        QTest::newRow("--variants 0") << QStringList{in, "v.pdf", "--variants", "0"} << 2
                                      << "--variants takes a whole number from 1 to 100";
        QTest::newRow("--variants 101") << QStringList{in, "v.pdf", "--variants", "101"} << 2 << "from 1 to 100";
        QTest::newRow("--seed -1") << QStringList{in, "s.csv", "--seed", "-1"} << 2 << "from 0 to 4294967295";
        QTest::newRow("--seed 4294967295") << QStringList{in, "s.csv", "--seed", "4294967295"} << 0 << "";
        QTest::newRow("--seed 4294967296")
            << QStringList{in, "s.csv", "--seed", "4294967296"} << 2 << "from 0 to 4294967295";
        QTest::newRow("--ask -1") << QStringList{in, "a.tst", "--ask", "-1"} << 2 << "--ask takes a whole number";
        QTest::newRow("--ask 0, which would print every question")
            << QStringList{in, "a.pdf", "--ask", "0"} << 2 << "--ask takes a whole number from 1 to 1000000";
        QTest::newRow("--ask beyond the questions of a .pdf")
            << QStringList{in, "a.pdf", "--ask", "3"} << 1
            << "a.pdf: --ask 3 is more than the questions the test holds (2); give --ask from 1 to 2";
        QTest::newRow("--ask of every question of a .pdf") << QStringList{in, "a.pdf", "--ask", "2"} << 0 << "";
        QTest::newRow("--variants with a .gift")
            << QStringList{in, "v.gift", "--variants", "2"} << 2 << "--variants is for a .pdf OUTPUT only";
        QTest::newRow("--title with a .tst") << QStringList{in, "t.tst", "--title", "Контрольная"} << 2
                                             << "--title is for a .pdf OUTPUT only";
        QTest::newRow("--answer-sheet with a .csv")
            << QStringList{in, "s.csv", "--answer-sheet"} << 2 << "--answer-sheet is for a .pdf OUTPUT only";
        QTest::newRow("--shuffle-answers with a .gift, where it mixes the answers")
            << QStringList{in, "m.gift", "--shuffle-answers"} << 0 << "";
        QTest::newRow("a missing class list")
            << QStringList{in, "r.pdf", "--answer-sheet", "--roster", "missing.txt"} << 1
            << "missing.txt: the class list cannot be read (no such file or folder); give --roster a UTF-8 text file";
        QTest::newRow("a folder as the class list")
            << QStringList{in, "r.pdf", "--answer-sheet", "--roster", "DIR"} << 1
            << ": the class list cannot be read (a folder, device, FIFO or socket stands under that name)";
        QTest::newRow("the input as the output") << QStringList{in, in} << 2 << "is the INPUT as well";
        QTest::newRow("a link to the input") << QStringList{in, "LINK"} << 2 << "link.txt: is the INPUT as well";
        QTest::newRow("a hard link to the input") << QStringList{in, "HARD"} << 2 << "hard.txt: is the INPUT as well";
        QTest::newRow("one question") << QStringList{"ONE", "one.tst"} << 1 << "a test of 1 question that asks 1";
    }
    void limitsAndRefusals() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, said);
        const QByteArray list("# kept\nask 1\n\n? Два\n+ a\n- b\n- c\n- d\n\n? Три\n+ a\n- b\n- c\n- d\n");
        QVERIFY(fixture::writeFile(path("in.txt"), list));
        QVERIFY(fixture::writeFile(path("one.gift"), "::Q:: Один? {=a ~b ~c ~d}\n"));
        QFile::remove(path("link.txt"));
        QFile::remove(path("hard.txt"));
        QVERIFY(QFile::link(path("in.txt"), path("link.txt")));
        QCOMPARE(::link(QFile::encodeName(path("in.txt")).constData(), QFile::encodeName(path("hard.txt")).constData()),
                 0);
        for (QString& a : arguments)
            a = a == "IN"         ? path("in.txt")
                : a == "ONE"      ? path("one.gift")
                : a == "LINK"     ? path("link.txt")
                : a == "HARD"     ? path("hard.txt")
                : a == "DIR"      ? path("")
                : a.contains('.') ? path(a)
                                  : a;
        const Run run = convert(arguments);
        QCOMPARE(run.status, status);
        QVERIFY2(run.errors.contains(said), qPrintable(run.errors));
        QCOMPARE(fixture::readFile(path("in.txt")), list); // comments and all
    }

    // An input over the limit is refused before it is read; a PDF stops at its page limit.
    void sizeLimits() {
        {
            QFile big(path("big.txt"));
            QVERIFY(big.open(QIODevice::WriteOnly));
            QVERIFY(big.resize((qint64{64} << 20) + 1));
        }
        const Run tooLarge = convert({path("big.txt"), path("big.gift")});
        QCOMPARE(tooLarge.status, 1);
        QVERIFY2(tooLarge.errors.contains("too large (65 MiB; the limit is 64 MiB)"), qPrintable(tooLarge.errors));
        QFile::remove(path("big.txt"));

        ExchangeTest many;
        for (int k = 1; k <= 300; ++k)
            many.questions.push_back({QString(250, QChar(u'в')),
                                      {QString(120, QChar(u'а')), QString(120, QChar(u'б')), QString(120, QChar(u'в')),
                                       QString(120, QChar(u'г'))},
                                      1});
        QVERIFY(fixture::writeFile(path("many.tst"), tstBytes(many, 100)));
        const Run pages = convert({path("many.tst"), path("many.pdf"), "--variants", "100"});
        QCOMPARE(pages.status, 1);
        QVERIFY2(pages.errors.contains("would be more than 2000 pages"), qPrintable(pages.errors));
        QVERIFY(!QFile::exists(path("many.pdf")));
    }

    // Pages are counted as they are laid out: a PDF that would need one more is refused. Each variant
    // starts a page, and the key takes one of its own.
    void pdfStopsAtItsPageLimit() {
        std::mt19937 random(1);
        const auto pdf = [&](int variants, int limit) {
            return writePdf(tricky(), {QStringLiteral("t"), variants, 0, false, false, limit, QString(), QStringList()}, random).has_value();
        };
        QVERIFY(pdf(1, 2));
        QVERIFY(!pdf(1, 1));
        QVERIFY(pdf(3, 4));
        QVERIFY(!pdf(3, 3));
    }

    // Each question stays whole on its page, when long questions force page breaks, and each variant
    // numbers its own pages.
    void pdfPagesForTheClass() {
        ExchangeTest longOnes;
        for (int k = 1; k <= 14; ++k)
            longOnes.questions.push_back(
                {QStringLiteral("Вопрос %1 ").arg(k) + QStringLiteral("длинный текст ").repeated(17),
                 {QStringLiteral("ответ ").repeated(20), QStringLiteral("б"), QStringLiteral("в"),
                  QStringLiteral("г конец")},
                 1});
        QVERIFY(fixture::writeFile(path("long.tst"), tstBytes(longOnes, 7)));
        QCOMPARE(convert({path("long.tst"), path("long.pdf"), "--variants", "2", "--seed", "1"}).status, 0);
        const QStringList pages = pdfText(path("long.pdf"), true).split('\f', Qt::SkipEmptyParts);
        int variantPages = 0;
        for (const QString& page : pages) {
            // Every question that starts on a page ends there with its fourth answer.
            const qsizetype starts = page.count(QRegularExpression(QStringLiteral("(^|\\n)\\s*\\d+\\. Вопрос")));
            QCOMPARE(page.count(QStringLiteral("Г) г конец")), starts);
            if (page.contains(QStringLiteral("Вариант 1 — стр.")))
                ++variantPages;
        }
        QVERIFY2(variantPages >= 2, "the long questions fit one page");
        for (int variant = 1; variant <= 2; ++variant)
            for (int page = 1; page <= variantPages; ++page)
                QVERIFY(pages.join('\f').contains(
                    QStringLiteral("Вариант %1 — стр. %2 из %3").arg(variant).arg(page).arg(variantPages)));
    }

    // Each variant gets a blank sheet of bubbles; its template, after the key, shows the key's letters
    // in the same places and no others.
    void answerSheetsMatchTheKey() {
        QVERIFY(fixture::writeFile(path("s.tst"), tstBytes(tricky(), 3)));
        QCOMPARE(convert({path("s.tst"), path("s.pdf"), "--ask", "6", "--variants", "2", "--shuffle-answers", "--seed",
                          "5", "--answer-sheet"})
                     .status,
                 0);
        const QMap<int, QStringList> key = keyOf(path("s.pdf"));
        const QStringList pages = pdfText(path("s.pdf"), true).split('\f', Qt::SkipEmptyParts);
        const qsizetype questions = tricky().questions.size();
        for (int variant = 1; variant <= 2; ++variant) {
            const QString name = QStringLiteral("Вариант %1, ").arg(variant);
            const auto sheet = std::find_if(pages.begin(), pages.end(),
                                            [&](const QString& p) { return p.contains(name + "бланк ответов"); });
            const auto templatePage =
                std::find_if(pages.begin(), pages.end(), [&](const QString& p) { return p.contains(name + "шаблон"); });
            QVERIFY(sheet != pages.end() && templatePage != pages.end());
            QVERIFY(sheet < templatePage);
            QCOMPARE(sheet->count(QRegularExpression(QStringLiteral("\\d+\\.\\s+А\\s+Б\\s+В\\s+Г"))), questions);
            QStringList marked;
            static const QRegularExpression bubble(QStringLiteral("(\\d+)\\.\\s+([АБВГ])"));
            for (auto m = bubble.globalMatch(*templatePage); m.hasNext();) {
                const auto found = m.next();
                marked.resize(std::max<qsizetype>(marked.size(), found.captured(1).toInt()));
                marked[found.captured(1).toInt() - 1] = found.captured(2);
            }
            QCOMPARE(marked, key.value(variant));
        }
    }

    // A test on a share it may only read, as an ordinary user: read all the same.
    void aReadOnlyTestIsRead() {
        fixture::openToOthers(dir.path());
        QVERIFY(fixture::writeFile(path("ro.tst"), tstBytes(tricky(), 3)));
        QVERIFY(QFile::setPermissions(path("ro.tst"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(fixture::asOrdinaryUser([&] {
            const ReadResult read = readTst(path("ro.tst"));
            return read.error.isEmpty() && read.test.questions.size() == tricky().questions.size();
        }));
        QVERIFY(fixture::asOrdinaryUser(
            [&] { return readTst(path("none.tst")).error == "cannot be read: no such file or folder"; }));
    }

    // Entities are never read from outside the document, and an entity that stands for nothing is a
    // named loss of its question, not an empty text.
    void entitiesAreNamed_data() {
        QTest::addColumn<QByteArray>("prologue");
        QTest::addColumn<QByteArray>("use");
        QTest::newRow("external") << QByteArray("<!DOCTYPE quiz [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>")
                                  << QByteArray("&x;");
        QTest::newRow("undeclared") << QByteArray() << QByteArray("&y;");
    }
    void entitiesAreNamed() {
        QFETCH(QByteArray, prologue);
        QFETCH(QByteArray, use);
        QByteArray xml = "<?xml version=\"1.0\"?>" + prologue +
                         "<quiz><question type=\"multichoice\"><questiontext "
                         "format=\"plain_text\"><text>Q " +
                         use + "</text></questiontext><single>true</single>";
        for (int n = 0; n < 4; ++n)
            xml += "<answer fraction=\"" + QByteArray(n == 0 ? "100" : "0") + "\"><text>a" + QByteArray::number(n) +
                   "</text></answer>";
        xml += "</question></quiz>";
        QVERIFY(fixture::writeFile(path("e.xml"), xml));
        const Run run = convert({path("e.xml"), path("e.txt")});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.errors.contains("question 1: (line 1) uses the entity " + use), qPrintable(run.errors));
        QVERIFY(!run.errors.contains("root:"));
    }

    // Questions of other than four answers: with --lossy, two or three come in with the rest left
    // empty, five or more keep the right one and the first three wrong ones in their order, each
    // change named; without it nothing is written.
    void otherThanFourAnswers_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("said");    // the lines on stderr, in order, each a part of its line
        QTest::addColumn<QStringList>("answers"); // the first question's, as written; none when refused
        QTest::addColumn<int>("right");
        const QByteArray five = "Q {~w1 ~w2 =r ~w3 ~w4}\n\nS {=a ~b ~c ~d}\n";
        const QString leftOut = QStringLiteral("question 1: (line 1) answer 5 «w4» left out (the kit holds four)");
        QTest::newRow("GIFT, five, without --lossy")
            << "five.gift" << five << QStringList() << QStringList{leftOut, "not written"} << QStringList() << 0;
        QTest::newRow("GIFT, five") << "five.gift" << five << QStringList{"--lossy"}
                                    << QStringList{leftOut, "written: 2 questions; dropped 0; changed 1"}
                                    << QStringList{"w1", "w2", "r", "w3"} << 3;
        QTest::newRow("Moodle XML, six, the right one last")
            << "six.xml" << xmlQuestion({"w1", "w2", "w3", "w4", "w5", "=r"}) << QStringList{"--lossy"}
            << QStringList{"question 1: (line 1) answer 4 «w4» left out", "question 1: (line 1) answer 5 «w5» left out",
                           "written: 1 question; dropped 0; changed 1"}
            << QStringList{"w1", "w2", "w3", "r"} << 4;
        QTest::newRow("GIFT, three") << "three.gift" << QByteArray("Q {=a ~b ~c}\n") << QStringList{"--lossy"}
                                     << QStringList{"question 1: (line 1) holds 3 answers; the fourth is left empty — "
                                                    "fill it in Korvane",
                                                    "changed 1"}
                                     << QStringList{"a", "b", "c", ""} << 1;
        QTest::newRow("list, two") << "two.txt" << QByteArray("? Q\n- a\n+ b\n") << QStringList{"--lossy"}
                                   << QStringList{"question 1: (line 1) holds 2 answers; the third and fourth are left "
                                                  "empty — fill them in Korvane",
                                                  "changed 1"}
                                   << QStringList{"a", "b", "", ""} << 2;
        QTest::newRow("Moodle XML, two") << "two.xml" << xmlQuestion({"no", "=yes"}) << QStringList{"--lossy"}
                                         << QStringList{"question 1: (line 1) holds 2 answers", "changed 1"}
                                         << QStringList{"no", "yes", "", ""} << 2;
        QTest::newRow("a true/false question stays a loss")
            << "tf.gift" << QByteArray("T {TRUE}\n\nQ {=a ~b ~c ~d}\n") << QStringList{"--lossy"}
            << QStringList{"question 1: (line 1) is a true/false question, not a multiple-choice one: dropped",
                           "written: 1 question; dropped 1; changed 0"}
            << QStringList{"a", "b", "c", "d"} << 1;
    }
    void otherThanFourAnswers() {
        QFETCH(QString, input);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, options);
        QFETCH(QStringList, said);
        QFETCH(QStringList, answers);
        QFETCH(int, right);
        QVERIFY(fixture::writeFile(path(input), content));
        QFile::remove(path("answers.csv"));
        const Run run = convert(QStringList{path(input), path("answers.csv")} + options);
        QCOMPARE(run.status, answers.isEmpty() ? 1 : 0);
        const QStringList lines = run.errors.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), said.size());
        for (qsizetype k = 0; k < said.size(); ++k)
            QVERIFY2(lines[k].contains(said[k]), qPrintable(lines[k]));
        if (answers.isEmpty()) {
            QVERIFY(!QFile::exists(path("answers.csv")));
            return;
        }
        Losses losses;
        const ReadResult back = readCsv(QString::fromUtf8(fixture::readFile(path("answers.csv"))), losses);
        QVERIFY(!back.test.questions.empty());
        const ExchangeQuestion& q = back.test.questions.front();
        QCOMPARE(QStringList(q.answers.begin(), q.answers.end()), answers);
        QCOMPARE(q.right, right);
    }

    // --answers random draws which wrong answers stay, the same way for the same --seed, and never
    // the right one out.
    void wrongAnswersDrawn() {
        QVERIFY(fixture::writeFile(path("seven.gift"), "Q {~w1 ~w2 ~w3 =r ~w4 ~w5 ~w6}\n"));
        QSet<QString> kept;
        for (const char* seed : {"1", "1", "2", "3", "4", "5"}) {
            const Run run =
                convert({path("seven.gift"), path("drawn.csv"), "--lossy", "--answers", "random", "--seed", seed});
            QCOMPARE(run.status, 0);
            QCOMPARE(run.errors.count("left out"), 3);
            Losses losses;
            const ExchangeQuestion q =
                readCsv(QString::fromUtf8(fixture::readFile(path("drawn.csv"))), losses).test.questions.at(0);
            QCOMPARE(q.answers[std::size_t(q.right - 1)], QStringLiteral("r"));
            const QString drawn = QStringList(q.answers.begin(), q.answers.end()).join(',');
            if (seed == std::string_view("1") && !kept.isEmpty())
                QVERIFY2(kept.contains(drawn), "the same seed drew another set");
            kept << drawn;
        }
        QVERIFY2(kept.size() > 1, "five seeds drew the same wrong answers");
        QCOMPARE(convert({path("seven.gift"), path("drawn.csv"), "--lossy", "--answers", "some"}).status, 2);
    }

    // CSV as people keep it: a header in any words, named once; trailing empty cells, blank rows and
    // extra columns; a right answer typed in the other alphabet's look-alike letter.
    void csvAsPeopleKeepIt_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("said");  // the lines on stderr, in order
        QTest::addColumn<QList<int>>("rights"); // of the questions written; none when refused
        const QByteArray russian = "вопрос;ответ1;ответ2;ответ3;ответ4;правильный\n";
        QTest::newRow("a header in other words, with trailing ;;")
            << QByteArray("Вопрос;Вариант А;Вариант Б;Вариант В;Вариант Г;Ответ;;\nQ;a;b;c;d;Б;;\nR;a;b;c;d;4;;\n")
            << QStringList{"line 1: taken as a header, not a question"} << QList<int>{2, 4};
        QTest::newRow("no header") << QByteArray("Q;a;b;c;d;1\nR;a;b;c;d;в\n") << QStringList() << QList<int>{1, 3};
        QTest::newRow("blank rows") << russian + ";;;;;\nQ;a;b;c;d;1\n;;;;;;;\n\nR;a;b;c;d;2\n"
                                    << QStringList() << QList<int>{1, 2};
        QTest::newRow("extra columns, named once")
            << QByteArray("вопрос;ответ1;ответ2;ответ3;ответ4;правильный;Тема;Баллы\nQ;a;b;c;d;1;;2\nR;a;b;c;d;2;т;3\n")
            << QStringList{"line 2, columns 7 (headed «Тема»), 8 (headed «Баллы»): not read"} << QList<int>{1, 2};
        QTest::newRow("extra columns, one without a header")
            << QByteArray("вопрос;ответ1;ответ2;ответ3;ответ4;правильный;Тема\nQ;a;b;c;d;1;гео;5\n")
            << QStringList{"line 2, columns 7 (headed «Тема»), 8: not read"} << QList<int>{1};
        QTest::newRow("not an answer letter, by line and column")
            << russian + "Q;a;b;c;d;1\nR;a;b;c;d;Д\n"
            << QStringList{"question 2: (line 3, column 6) «Д» is not an answer letter", "not written"} << QList<int>{};
        QTest::newRow("a Latin B among Cyrillic letters")
            << russian + "Q;a;b;c;d;Б\nR;a;b;c;d;B\nS;a;b;c;d;Г\n"
            << QStringList{"question 2: (line 3, column 6) «B» is Latin B (answer 2); the other rows use Cyrillic "
                           "letters, where «В» is answer 3",
                           "not written"}
            << QList<int>{};
        QTest::newRow("a Cyrillic В among Latin letters")
            << russian + "Q;a;b;c;d;D\nR;a;b;c;d;В\nS;a;b;c;d;a\n"
            << QStringList{"question 2: (line 3, column 6) «В» is Cyrillic В (answer 3); the other rows use Latin "
                           "letters, where «B» is answer 2",
                           "not written"}
            << QList<int>{};
        QTest::newRow("a Cyrillic С") << russian + "Q;a;b;c;d;D\nR;a;b;c;d;С\n"
                                      << QStringList{"question 2: (line 3, column 6) «С» is not an answer letter (it "
                                                     "is Cyrillic С; Latin «C» would be answer 3)",
                                                     "not written"}
                                      << QList<int>{};
        QTest::newRow("Latin throughout") << russian + "Q;a;b;c;d;B\nR;a;b;c;d;C\nS;a;b;c;d;d\n"
                                          << QStringList() << QList<int>{2, 3, 4};
        QTest::newRow("Cyrillic throughout") << russian + "Q;a;b;c;d;В\nR;a;b;c;d;г\nS;a;b;c;d;А\n"
                                             << QStringList() << QList<int>{3, 4, 1};
    }
    void csvAsPeopleKeepIt() {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, said);
        QFETCH(QList<int>, rights);
        QVERIFY(fixture::writeFile(path("kept.csv"), content));
        QFile::remove(path("kept.txt"));
        const Run run = convert({path("kept.csv"), path("kept.txt")});
        QCOMPARE(run.status, rights.isEmpty() ? 1 : 0);
        const QStringList lines = run.errors.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), said.size());
        for (qsizetype k = 0; k < said.size(); ++k)
            QVERIFY2(lines[k].contains(said[k]), qPrintable(lines[k]));
        if (rights.isEmpty())
            return;
        Losses losses;
        const ReadResult back = readList(QString::fromUtf8(fixture::readFile(path("kept.txt"))), losses);
        QList<int> read;
        for (const ExchangeQuestion& q : back.test.questions)
            read << q.right;
        QCOMPARE(read, rights);
    }

    // --lossy says what it did to each question, once, in the order of the questions, and a total; the
    // status is 0 when it wrote.
    void lossyReport() {
        QVERIFY(fixture::writeFile(
            path("mixed.gift"),
            "z {=1 ~2 ~3}\n\na {T}\n\nb {=1 ~%50%2 ~3 ~4}\n\nc {=1#Верно! ~2 ~3 ~4}\n\nd {=1 ~2 ~3 ~4}\n"));
        const QStringList losses{
            path("mixed.gift") + ": question 1: (line 1) holds 3 answers; the fourth is left empty — fill it in Korvane",
            path("mixed.gift") + ": question 2: (line 3) is a true/false question, not a multiple-choice one: dropped",
            path("mixed.gift") +
                ": question 3: (line 5) gives 50% for an answer; the kit has only right and wrong answers: it "
                "became a wrong answer",
            path("mixed.gift") + ": question 4: (line 7) has feedback, which the kit does not show: left out"};
        const auto lines = [](const Run& run) {
            QStringList said = run.errors.split('\n', Qt::SkipEmptyParts);
            for (QString& line : said)
                line.remove(QStringLiteral("korvane-convert: "));
            return said;
        };
        const Run refused = convert({path("mixed.gift"), path("mixed.csv")});
        QCOMPARE(refused.status, 1);
        QCOMPARE(lines(refused), losses + QStringList{path("mixed.csv") +
                                                      ": not written; --lossy would drop 1 question and change 3: fix "
                                                      "the questions above, or give --lossy to write what can be "
                                                      "written"});
        QVERIFY(!QFile::exists(path("mixed.csv")));
        const Run written = convert({path("mixed.gift"), path("mixed.csv"), "--lossy"});
        QCOMPARE(written.status, 0);
        QCOMPARE(lines(written),
                 losses + QStringList{path("mixed.csv") + ": written: 4 questions; dropped 1; changed 3"});
    }

    // A "missing word" question shows the blank where its braces stood, as Moodle does.
    void missingWord_data() {
        QTest::addColumn<QString>("gift");
        QTest::addColumn<QString>("text");
        QTest::newRow("before a full stop") << "Jesus Christ was from {=Nazareth ~a ~b ~c}."
                                            << "Jesus Christ was from _____.";
        QTest::newRow("at the start") << "{=Москва ~a ~b ~c} — столица России."
                                      << "_____ — столица России.";
        QTest::newRow("inside") << "Столица {=России ~a ~b ~c} — Москва"
                                << "Столица _____ — Москва";
        QTest::newRow("answers at the end") << "Вопрос? {=a ~b ~c ~d}"
                                            << "Вопрос?";
        QTest::newRow("only a closing tag after") << "[html]<p>Вопрос? {=a ~b ~c ~d}</p>"
                                                  << "Вопрос?";
    }
    void missingWord() {
        QFETCH(QString, gift);
        QFETCH(QString, text);
        Losses losses;
        const ReadResult read = readGift(gift + "\n", losses);
        QVERIFY2(!losses.any(), qPrintable(losses.messages().join('\n')));
        QCOMPARE(read.test.questions.size(), size_t(1));
        QCOMPARE(read.test.questions[0].text, text);
    }

    // Questions written one after another: a question ends at its closing brace when a title or a
    // category starts the next line; what still is no question is named, never made one.
    void giftQuestionsWithoutBlankLines_data() {
        QTest::addColumn<QString>("gift");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("named");
        QTest::newRow("a title after a brace") << "Первый? {=1 ~2 ~3 ~4}\n::В2:: Второй? {=1 ~2 ~3 ~4}\n"
                                               << QStringList{"Первый?", "Второй?"} << "";
        QTest::newRow("a category after a brace")
            << "::В1::Первый? {=1 ~2 ~3 ~4}\n$CATEGORY: $course$/Тема\nВторой? {\n=1 ~2 ~3 ~4\n}\n"
            << QStringList{"Первый?", "Второй?"} << "";
        QTest::newRow("titles on lines of their own")
            << "::В1::\nПервый? {=1 ~2 ~3 ~4}\n::В2::\nВторой? {=1 ~2 ~3 ~4}\n"
            << QStringList{"Первый?", "Второй?"} << "";
        QTest::newRow("a category before the braces")
            << "Первый?\n$CATEGORY: Тема\nВторой? {=1 ~2 ~3 ~4}\n"
            << QStringList{"Второй?"} << "question 1: (line 1) has no answers in braces";
        QTest::newRow("two questions in one block")
            << "Первый? {=1 ~2 ~3 ~4}\nВторой? {=1 ~2 ~3 ~4}\n\nТретий? {=1 ~2 ~3 ~4}\n"
            << QStringList{"Третий?"} << "question 1: (line 1) holds more than one set of answers in braces";
    }
    void giftQuestionsWithoutBlankLines() {
        QFETCH(QString, gift);
        QFETCH(QStringList, texts);
        QFETCH(QString, named);
        Losses losses;
        const ReadResult read = readGift(gift, losses);
        QCOMPARE(read.error, QString());
        QStringList got;
        for (const ExchangeQuestion& q : read.test.questions)
            got << q.text;
        QCOMPARE(got, texts);
        if (!named.isEmpty())
            QVERIFY2(losses.messages().size() == 1 && losses.messages()[0].startsWith(named),
                     qPrintable(losses.messages().join('\n')));
        else
            QVERIFY2(!losses.any(), qPrintable(losses.messages().join('\n')));
    }

    // An XML fault is named where the reader found it, by line and column, with the entity it is in.
    void xmlErrorPosition_data() {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("said");
        QTest::newRow("an entity without its ;")
            << QByteArray(
                   "<quiz>\n<question type=\"multichoice\">\n<questiontext><text>a &nbsp b</text></questiontext>\n"
                   "</question>\n</quiz>\n")
            << "line 3, column 28: not well-formed XML in the entity «&nbsp» (";
        QTest::newRow("a tag left open")
            << QByteArray("<quiz>\n<question type=\"multichoice\">\n<questiontext><text>a</questiontext>\n</quiz>\n")
            << "line 3, column 36: not well-formed XML (";
    }
    void xmlErrorPosition() {
        QFETCH(QByteArray, xml);
        QFETCH(QString, said);
        QVERIFY(fixture::writeFile(path("fault.xml"), xml));
        const Run run = convert({path("fault.xml"), path("fault.txt")});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.errors.contains(path("fault.xml") + ": " + said), qPrintable(run.errors));
    }

    // A printed variant holds as many questions as the input asks, or --ask; all when it says nothing.
    void variantLength_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("questions");
        QTest::newRow("a test that asks 3 of 6") << "six.tst" << QStringList() << 3;
        QTest::newRow("--ask 4") << "six.tst" << QStringList{"--ask", "4"} << 4;
        QTest::newRow("GIFT, which does not say") << "four.gift" << QStringList() << 4;
    }
    void variantLength() {
        QFETCH(QString, input);
        QFETCH(QStringList, options);
        QFETCH(int, questions);
        QVERIFY(fixture::writeFile(path("six.tst"), fixture::numberedTest(6, 3)));
        QVERIFY(fixture::writeFile(path("four.gift"),
                                   "a {=1 ~2 ~3 ~4}\n\nb {=1 ~2 ~3 ~4}\n\nc {=1 ~2 ~3 ~4}\n\nd {=1 ~2 ~3 ~4}\n"));
        const Run run =
            convert(QStringList{path(input), path("variant.pdf"), "--variants", "2", "--seed", "1"} + options);
        QCOMPARE(run.status, 0);
        const QMap<int, QStringList> key = keyOf(path("variant.pdf"));
        QCOMPARE(key.size(), 2);
        QCOMPARE(int(key.value(1).size()), questions);
        QCOMPARE(int(key.value(2).size()), questions);
    }

    // A text that begins like one of GIFT's format markers comes back as it was, and so do tags and
    // entities, which Moodle shows as they stand only after a [plain] marker.
    void giftEscapesAMarkerAtTheStart() {
        ExchangeTest test;
        for (const char* start : {"[html]<b>x</b>", "[moodle]m", "[plain]p", "[markdown]*m*"})
            test.questions.push_back({QString::fromLatin1(start), {"[html]a", "<b>b</b>", "&amp;", "1<br>2"}, 1});
        Losses losses;
        const ReadResult back = readGift(writeGift(test, losses), losses);
        QVERIFY(!losses.any());
        QCOMPARE(back.test.questions.size(), test.questions.size());
        for (std::size_t k = 0; k < test.questions.size(); ++k) {
            QCOMPARE(back.test.questions[k].text, test.questions[k].text);
            QCOMPARE(back.test.questions[k].answers, test.questions[k].answers);
        }
    }

    // The converter never needs a display, whatever the environment names.
    void aPdfNeedsNoDisplay() {
        QVERIFY(fixture::writeFile(path("d.tst"), tstBytes(tricky(), 3)));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        const Run run = convert({path("d.tst"), path("d.pdf")}, environment);
        QCOMPARE(run.status, 0);
        QVERIFY(pdfText(path("d.pdf")).contains(QStringLiteral("Ключ")));
    }

    // The printable test: every question and answer in order, then the key; each variant's key
    // names the right answers of its own order.
    void pdfHoldsTheQuestionsAndTheKey() {
        QVERIFY(fixture::writeFile(path("tricky.tst"), tstBytes(tricky(), 3)));
        QCOMPARE(convert({path("tricky.tst"), path("one.pdf"), "--ask", "6", "--title", "Контрольная"}).status, 0);
        const QString one = pdfText(path("one.pdf"));
        QVERIFY(one.startsWith(QStringLiteral("Контрольная")));
        qsizetype at = 0;
        const ExchangeTest table = tricky();
        for (const ExchangeQuestion& q : table.questions) {
            at = one.indexOf(q.text.left(20), at);
            QVERIFY2(at >= 0, qPrintable(q.text.left(20)));
            for (const QString& a : q.answers) {
                at = one.indexOf(a.left(20), at);
                QVERIFY2(at >= 0, qPrintable(a.left(20)));
            }
        }
        QVERIFY(one.indexOf(QStringLiteral("Ключ"), at) > at);
        QCOMPARE(keyOf(path("one.pdf")).value(1), (QStringList{"Б", "А", "В", "Г", "А", "Б"}));

        // Variants of the sample, whose texts fit a line each: one key entry per question asked.
        const QString sample = QStringLiteral(KIT_TEST_DATA "/../../examples/sample.tst");
        QCOMPARE(convert({sample, path("two.pdf"), "--variants", "2", "--ask", "6", "--shuffle-answers", "--seed", "3"})
                     .status,
                 0);
        const QString two = pdfText(path("two.pdf"));
        const ExchangeTest samples = readTst(sample).test;
        const QMap<int, QStringList> key = keyOf(path("two.pdf"));
        for (int variant = 1; variant <= 2; ++variant) {
            const qsizetype begin = two.indexOf(QStringLiteral("Вариант %1").arg(variant));
            QVERIFY(begin >= 0);
            const QString body = two.mid(begin, two.indexOf(QStringLiteral("Вариант %1").arg(variant + 1)) - begin);
            int entries = 0;
            for (const QString& letter : key.value(variant)) {
                ++entries;
                const QStringList parts{QString::number(entries), letter};
                const int number = parts[0].toInt();
                // The text of the answer the key names, in this variant's question `number`.
                const qsizetype question =
                    body.indexOf(QRegularExpression(QStringLiteral("(^|\\n)%1\\. ").arg(number)));
                const qsizetype answer = body.indexOf(parts[1] + QStringLiteral(") "), question);
                QVERIFY(answer > question);
                const QString named = body.mid(answer + 3, body.indexOf('\n', answer) - answer - 3).trimmed();
                const QString asked = body.mid(question, body.indexOf('\n', question + 1) - question)
                                          .section(QStringLiteral(". "), 1)
                                          .trimmed();
                const auto original =
                    std::find_if(samples.questions.begin(), samples.questions.end(),
                                 [&](const ExchangeQuestion& q) { return q.text.startsWith(asked.left(10)); });
                QVERIFY2(original != samples.questions.end(), qPrintable(asked));
                QCOMPARE(named.left(10), original->answers[size_t(original->right - 1)].left(10));
            }
            QCOMPARE(entries, 6);
        }
    }

    // What the output holds, read back: a test file as its questions, each "text | answers | right"
    // after its ask count; a PDF as its words; any other format as its text.
    QString shownIn(const QString& output) {
        if (output.endsWith(".pdf"))
            return normalised(pdfText(output, true));
        if (!output.endsWith(".tst"))
            return QString::fromUtf8(fixture::readFile(output));
        const ReadResult read = readTst(output);
        QString shown = QStringLiteral("ask %1\n").arg(read.test.askCount.value_or(0));
        for (const ExchangeQuestion& q : read.test.questions)
            shown += QStringList{q.text, q.answers[0], q.answers[1], q.answers[2], q.answers[3],
                                 QString::number(q.right)}
                         .join(" | ") +
                     '\n';
        return shown;
    }

    // Each input carried as a teacher wrote it, or its change named: the status, what stderr says
    // and what the output holds.
    void fidelity_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said"); // on stderr; empty: nothing at all
        QTest::addColumn<QString>("kept"); // in the output read back, when written
        const QByteArray second = "\n\n? R\n+ a\n- b\n- c\n- d\n";
        const auto list = [&](const QByteArray& question) { return "? " + question + "\n+ a\n- b\n- c\n- d" + second; };
        const QByteArray answers = "<answer fraction=\"100\"><text>a</text></answer><answer fraction=\"0\"><text>b"
                                   "</text></answer><answer fraction=\"0\"><text>c</text></answer><answer "
                                   "fraction=\"0\"><text>d</text></answer>";
        const auto xml = [&](const QByteArray& inside) {
            return "<quiz><question type=\"multichoice\"><questiontext format=\"plain_text\"><text>Q</text>"
                   "</questiontext>" +
                   inside + "</question><question type=\"multichoice\"><questiontext><text>R</text></questiontext>" +
                   answers + "</question></quiz>";
        };
        QTest::newRow("an undeclared entity, with --lossy")
            << "e.xml"
            << QByteArray(xml(answers)).replace("<text>Q</text>", "<text>Q &y; end</text>") << QStringList{"--lossy"}
            << "e.txt" << 0 << "question 1: (line 1) uses the entity &y;, which is not read: its text is left out"
            << "? Q  end\n+ a\n";
        QTest::newRow("tabs kept") << "t.gift" << QByteArray("Q\tx {=a\tb ~b ~c ~d}\n\nR {=1 ~2 ~3 ~4}\n")
                                   << QStringList() << "t.txt" << 0 << "" << "? Q\tx\n+ a\tb\n";
        QTest::newRow("DEL named") << "del.txt" << list("Q\x7Fx") << QStringList() << "del.gift" << 1
                                   << "question 1: (line 1) holds U+007F, a character no test text may hold" << "";
        QTest::newRow("C1 U+0080 named") << "c1.txt" << list("Q\xC2\x80x") << QStringList() << "c1.gift" << 1
                                         << "holds U+0080" << "";
        QTest::newRow("C1 U+009F named") << "c1.txt" << list("Q\xC2\x9Fx") << QStringList() << "c1.gift" << 1
                                         << "holds U+009F" << "";
        QTest::newRow("U+FFFF named") << "nc.txt" << list("Q\xEF\xBF\xBFx") << QStringList() << "nc.xml" << 1
                                      << "holds U+FFFF" << "";
        QTest::newRow("U+FFFE left out, the XML readable") << "nc.txt" << list("Qy\xEF\xBF\xBEx") << QStringList{"--lossy"}
                                                           << "nc.xml" << 0 << "holds U+FFFE" << "<text>Qyx</text>";
        QTest::newRow("U+00A0 kept") << "nb.txt" << list("Q\xC2\xA0x") << QStringList() << "nb.tst" << 0 << ""
                                     << "Q\u00A0x | a";
        QTest::newRow("a blank answer named")
            << "blank.xml"
            << xml(QByteArray(answers).replace("<text>c</text>", "<text>  </text>")) << QStringList{"--lossy"}
            << "blank.txt" << 0 << "question 1: (line 1) answer 3 is empty; left empty — fill it in Korvane"
            << "- b\n- \n- d\n\n? R\n+ a\n- b\n- c\n";
        QTest::newRow("a doubled byte order mark") << "bom.txt" << "\xEF\xBB\xBF\xEF\xBB\xBF" + list("Q")
                                                   << QStringList() << "bom.gift" << 0 << "" << "::Q1:: [plain]Q {";
        QTest::newRow("composed before storing") << "nfc.txt" << list("е\xCC\x88ж") << QStringList() << "nfc.tst"
                                                 << 0 << "" << "ёж | a";
        const QByteArray words = QByteArray(223, 'q') + ' ' + QByteArray(60, 'w');
        QTest::newRow("255 bytes with spaces: whole")
            << "fits.txt" << list(QByteArray(200, 'q') + ' ' + QByteArray(54, 'w')) << QStringList() << "fits.tst"
            << 0 << "" << QString::fromLatin1(QByteArray(200, 'q') + ' ' + QByteArray(54, 'w') + " | a");
        QTest::newRow("cut at the word's end 31 bytes back")
            << "cut.txt" << list(QByteArray(224, 'q') + ' ' + QByteArray(60, 'w')) << QStringList{"--lossy"}
            << "cut.tst" << 0 << "the question is 285 bytes long, more than the 255 a test file holds: cut to 224 bytes"
            << QString::fromLatin1("\n" + QByteArray(224, 'q') + " | a");
        QTest::newRow("no word's end within 32 bytes: cut at 255")
            << "cut.txt" << list(words) << QStringList{"--lossy"} << "cut.tst" << 0
            << "the question is 284 bytes long, more than the 255 a test file holds: cut to 255 bytes"
            << QString::fromLatin1("\n" + words.left(255) + " | a");
        QTest::newRow("cp1251 as the encoding")
            << "ru.csv" << fixture::cp1251(QStringLiteral("Столица?;Москва;Омск;Тула;Уфа;А\nРека?;Волга;Дон;Обь;Лена;Б\n"))
            << QStringList{"--encoding", "cp1251"} << "ru.txt" << 0 << "" << "? Река?\n- Волга\n+ Дон\n";
        QTest::newRow("extra CSV columns, by line")
            << "extra.csv" << QByteArray("Q;a;b;c;d;1\nR;a;b;c;d;2\nS;a;b;c;d;3;x\nT;a;b;c;d;4;y\n") << QStringList() << "extra.txt" << 0
            << "extra.csv: line 3, column 7: not read" << "? S\n";
        QTest::newRow("a comment inside a question")
            << "c.gift" << QByteArray("::T:: Q\n// a note to myself\n{=a ~b ~c ~d}\n\nR {=1 ~2 ~3 ~4}\n")
            << QStringList() << "c.txt" << 0 << "" << "? Q\n+ a\n";
        QTest::newRow("the missing word") << "m.gift" << QByteArray("Столица {=России ~a ~b ~c} — Москва\n\nR {=1 ~2 ~3 ~4}\n")
                                          << QStringList() << "m.txt" << 0 << "" << "? Столица _____ — Москва\n+ России\n";
        QTest::newRow("<single>0</single>") << "s.xml" << xml("<single>0</single>" + answers) << QStringList()
                                            << "s.txt" << 1 << "question 1: (line 1) allows more than one answer" << "";
        QTest::newRow("XML general feedback named")
            << "g.xml" << xml("<generalfeedback><text>Подумайте</text></generalfeedback>" + answers)
            << QStringList{"--lossy"} << "g.txt" << 0
            << "question 1: (line 1) has feedback, which the kit does not show: left out" << "? Q\n+ a\n";
        QTest::newRow("five questions ask two")
            << "odd.txt"
            << list("Q") + QByteArray(second).replace("R", "S") + QByteArray(second).replace("R", "T") +
                   QByteArray(second).replace("R", "U")
            << QStringList() << "odd.tst" << 0 << "" << "ask 2\nQ | a";
        QTest::newRow("the PDF key numbered from 1")
            << "k.txt" << "ask 2\n" + list("Q") << QStringList{"--seed", "1"} << "k.pdf" << 0 << ""
            << "Ключ № 1 2 Ответ";
    }
    void fidelity() {
        QFETCH(QString, input);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, options);
        QFETCH(QString, output);
        QFETCH(int, status);
        QFETCH(QString, said);
        QFETCH(QString, kept);
        QVERIFY(fixture::writeFile(path(input), content));
        QFile::remove(path(output));
        const Run run = convert(QStringList{path(input), path(output)} + options);
        QVERIFY2(run.status == status, qPrintable(run.errors));
        if (said.isEmpty())
            QVERIFY2(run.errors.isEmpty(), qPrintable(run.errors));
        else
            QVERIFY2(run.errors.contains(said), qPrintable(run.errors));
        if (status != 0) {
            QVERIFY(!QFile::exists(path(output)));
            return;
        }
        const QString shown = shownIn(path(output));
        QVERIFY2(shown.contains(kept), qPrintable(shown));
    }

    // An output in a folder others may write to is never written through a link another user planted.
    void anOutputIsNeverWrittenThroughAPlantedLink() {
        if (geteuid() != 0)
            QSKIP("giving a link to another user needs root");
        QTemporaryDir home, share;
        QVERIFY(chmod(QFile::encodeName(share.path()).constData(), 0777) == 0);
        QVERIFY(fixture::writeFile(path("in.gift"), "a {=1 ~2 ~3 ~4}\n\nb {=1 ~2 ~3 ~4}\n"));
        const QString notes = home.filePath("notes.txt");
        QVERIFY(fixture::writeFile(notes, "the teacher's notes"));
        const QString output = share.filePath("class.tst");
        QVERIFY(QFile::link(notes, output));
        QVERIFY(lchown(QFile::encodeName(output).constData(), fixture::ordinaryUid(), fixture::ordinaryGid()) == 0);
        const Run run = convert({path("in.gift"), output, "--ask", "1"});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.errors.contains("class.tst") && run.errors.contains("not followed") &&
                     run.errors.contains("nothing was changed"),
                 qPrintable(run.errors));
        QCOMPARE(fixture::readFile(notes), QByteArray("the teacher's notes"));
        QVERIFY(QFileInfo(output).isSymLink());
        QCOMPARE(QDir(share.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"class.tst"});
        chmod(QFile::encodeName(share.path()).constData(), 0700);
    }
};

QTEST_MAIN(ConvertTest)
#include "tst_convert.moc"
