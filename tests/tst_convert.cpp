#include "CsvFormat.h"
#include "Fixtures.h"
#include "GiftFormat.h"
#include "ListFormat.h"
#include "MoodleXml.h"
#include "TstFormat.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every case a format must carry: ё and Ё, GIFT's own marks, quotes and commas, a question of two
// lines, and the longest texts a test file holds (255 and 128 bytes).
ExchangeTest tricky() {
    ExchangeTest test;
    test.questions = {
        {QStringLiteral("Ёлка или ёж?"),
         {QStringLiteral("ёж"), QStringLiteral("Ёлка"), QStringLiteral("оба"), QStringLiteral("никто")},
         2},
        {QStringLiteral("Что значит a=b: {x} ~ y # z \\ w?"),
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
        return {writeMoodleXml, readMoodleXml};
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
    Run convert(const QStringList& arguments) {
        QProcess tool;
        tool.start(QStringLiteral(KIT_CONVERT_BINARY), arguments);
        if (!tool.waitForFinished(30000)) {
            tool.kill();
            tool.waitForFinished();
            return {-1, QStringLiteral("did not end")};
        }
        return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
                QString::fromUtf8(tool.readAllStandardError())};
    }
    QString pdfText(const QString& pdf) {
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        text.waitForFinished(30000);
        return QString::fromUtf8(text.readAllStandardOutput());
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
        const Run run = convert({file, path("imported.csv")});
        QCOMPARE(run.status, 0);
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
                                       << "question 1: (line 1) has 3 answers";
        QTest::newRow("not UTF-8") << "cp1251.gift" << QByteArray("\xC2\xEE\xEF\xF0\xEE\xF1 {=\xE4\xE0 ~a ~b ~c}")
                                   << "is not UTF-8 text";
        QTest::newRow("malformed XML") << "bad.xml"
                                       << QByteArray("<quiz><question type=\"multichoice\"><single>true</quiz>")
                                       << "line 1: ";
        QTest::newRow("CSV header") << "bad.csv" << QByteArray("q,a,b,c,d,r\n") << "line 1: the header must be";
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
    // it what can be written is, and the status is still 1.
    void losses_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("message");
        const QByteArray three = "a {=1 ~2 ~3 ~4}\n\nb {=1 ~2 ~3 ~4}\n\n";
        QTest::newRow("too long for the file") << "long.gift" << three + "c" + QByteArray(300, 'q') + " {=1 ~2 ~3 ~4}\n"
                                               << "out.tst"
                                               << "question 3: the question is 301 bytes long, more than the 255";
        QTest::newRow("not in the code page") << "sign.gift" << three + "7 × 8? {=56 ~54 ~64 ~48}\n"
                                              << "out.tst"
                                              << "question 3: the question holds characters Windows-1251 cannot hold";
        QTest::newRow("five answers") << "five.gift" << three + "c {=1 ~2 ~3 ~4 ~5}\n"
                                      << "out.csv"
                                      << "question 3: (line 5) has 5 answers";
        QTest::newRow("no right answer to GIFT") << "none.csv"
                                                 << QByteArray("question,answer1,answer2,answer3,answer4,right\n"
                                                               "a,1,2,3,4,1\nb,1,2,3,4,0\nc,1,2,3,4,2\n")
                                                 << "out.gift"
                                                 << "question 2: has no right answer, which GIFT needs";
        QTest::newRow("no right answer to Moodle XML") << "none.csv"
                                                       << QByteArray("question,answer1,answer2,answer3,answer4,right\n"
                                                                     "a,1,2,3,4,1\nb,1,2,3,4,0\nc,1,2,3,4,2\n")
                                                       << "out.xml"
                                                       << "question 2: has no right answer, which Moodle XML needs";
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
        QCOMPARE(run.status, 1);
        QVERIFY2(run.errors.contains(message), qPrintable(run.errors));
        QVERIFY(QFileInfo(path(output)).size() > 0);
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

    // The printable test: every question and answer in order, then the key; each variant's key
    // names the right answers of its own order.
    void pdfHoldsTheQuestionsAndTheKey() {
        QVERIFY(fixture::writeFile(path("tricky.tst"), tstBytes(tricky(), 3)));
        QCOMPARE(convert({path("tricky.tst"), path("one.pdf"), "--title", "Контрольная"}).status, 0);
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
        QVERIFY(one.contains(QStringLiteral("1 — Б, 2 — А, 3 — В, 4 — Г, 5 — А, 6 — Б")));

        // Variants of the sample, whose texts fit a line each: one key entry per question asked.
        const QString sample = QStringLiteral(KIT_TEST_DATA "/../../examples/sample.tst");
        QCOMPARE(convert({sample, path("two.pdf"), "--variants", "2", "--ask", "6", "--shuffle-answers", "--seed", "3"})
                     .status,
                 0);
        const QString two = pdfText(path("two.pdf"));
        const ExchangeTest samples = readTst(sample).test;
        const QString key =
            two.mid(two.lastIndexOf(QStringLiteral("Ключ"))).replace('\n', ' ') + QStringLiteral(" Вариант");
        for (int variant = 1; variant <= 2; ++variant) {
            const qsizetype begin = two.indexOf(QStringLiteral("Вариант %1").arg(variant));
            QVERIFY(begin >= 0);
            const QString body = two.mid(begin, two.indexOf(QStringLiteral("Вариант %1").arg(variant + 1)) - begin);
            const auto line =
                QRegularExpression(QStringLiteral("Вариант %1: (.+?)\\s+Вариант").arg(variant)).match(key);
            QVERIFY(line.hasMatch());
            int entries = 0;
            for (auto it = QRegularExpression(QStringLiteral("(\\d+) — ([АБВГ])")).globalMatch(line.captured(1));
                 it.hasNext();) {
                const auto entry = it.next();
                ++entries;
                const QStringList parts{entry.captured(1), entry.captured(2)};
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
};

QTEST_GUILESS_MAIN(ConvertTest)
#include "tst_convert.moc"
