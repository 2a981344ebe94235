#include "TstFormat.h"

#include "Codepage.h"
#include "RecordFile.h"

namespace {

// The bytes the field will hold, and whether they hold the text exactly.
template <std::size_t Capacity>
void store(ShortString<Capacity>& field, const QString& text, const QByteArray& bytes, int number, const QString& what,
           Losses& losses) {
    if (storableText(text) != text ||
        displayText(std::string_view(bytes.constData(), std::size_t(bytes.size()))) != text)
        losses.add(number, QStringLiteral("the %1 holds characters Windows-1251 cannot hold").arg(what));
    if (std::size_t(bytes.size()) > Capacity)
        losses.add(number, QStringLiteral("the %1 is %2 bytes long, more than the %3 a test file holds")
                               .arg(what)
                               .arg(bytes.size())
                               .arg(Capacity));
    field.assign(bytes.toStdString());
}

} // namespace

ReadResult readTst(const QString& path, Losses* losses) {
    ReadResult result;
    RecordFile file(path);
    file.openForReading();
    if (file.takeError() != FileError::None) {
        result.error = QStringLiteral("cannot be read: %1").arg(fileCauseText(file.lastCause()));
        return result;
    }
    TQuestion header{};
    file.read(header);
    if (file.takeError() != FileError::None) {
        result.error = QStringLiteral("not a test file: it has no whole first record");
        return result;
    }
    if (header.Total < 1 || header.Total > MaxTotal) {
        result.error = QStringLiteral("its first record says %1 questions; a test file holds 1 to %2")
                           .arg(header.Total)
                           .arg(MaxTotal);
        return result;
    }
    file.seek(0);
    for (int k = 1; k <= header.Total; ++k) {
        TQuestion row{};
        file.read(row);
        if (file.takeError() != FileError::None) {
            result.error =
                QStringLiteral("it holds %1 of the %2 questions its counts say").arg(k - 1).arg(header.Total);
            return result;
        }
        ExchangeQuestion q;
        q.text = displayText(row.QuestionText.bytes());
        for (int n = 1; n <= 4; ++n)
            q.answers[std::size_t(n - 1)] = displayText(answer(row, n).bytes());
        q.right = row.CorrectAnswer <= 4 ? row.CorrectAnswer : 0;
        if (row.CorrectAnswer > 4 && losses)
            losses->add(
                k, QStringLiteral("names answer %1 as the right one; a test question has four").arg(row.CorrectAnswer));
        result.test.questions.push_back(q);
    }
    file.close();
    result.test.askCount = header.AskCount;
    return result;
}

QuestionTable tstRecords(const ExchangeTest& test, int askCount, Losses& losses) {
    QuestionTable rows;
    const int total = int(test.questions.size());
    for (int k = 1; k <= total; ++k) {
        const ExchangeQuestion& q = test.questions[std::size_t(k - 1)];
        TQuestion row{};
        row.Total = total;
        row.AskCount = askCount;
        store(row.QuestionText, q.text, storedText(q.text), k, QStringLiteral("question"), losses);
        for (int n = 1; n <= 4; ++n) {
            QString a = q.answers[std::size_t(n - 1)];
            if (a.contains(QLatin1Char('\n'))) {
                losses.add(
                    k, QStringLiteral("answer %1 has a line break, which an answer in a test file cannot hold").arg(n));
                a.replace(QLatin1Char('\n'), QLatin1Char(' '));
            }
            store(answer(row, n), a, toCp1251(a), k, QStringLiteral("answer %1").arg(n), losses);
        }
        row.CorrectAnswer = std::uint8_t(q.right);
        rows.push_back(row);
    }
    return rows;
}
