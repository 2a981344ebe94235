#include "CsvFormat.h"

#include <QRegularExpression>

namespace {

const QStringList Header{QStringLiteral("question"), QStringLiteral("answer1"), QStringLiteral("answer2"),
                         QStringLiteral("answer3"),  QStringLiteral("answer4"), QStringLiteral("right")};

QString field(const QString& value) {
    static const QRegularExpression needsQuotes(QStringLiteral("[,\"\\r\\n]|^\\s|\\s$"));
    if (!value.contains(needsQuotes))
        return value;
    return QLatin1Char('"') + QString(value).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
}

struct Row {
    QStringList fields;
    int line;
};

// The rows of the text, or an error naming the line where a quoted field is not closed.
std::optional<std::vector<Row>> rows(const QString& text, QString& error) {
    std::vector<Row> out;
    Row row{{}, 1};
    QString current;
    bool quoted = false;
    bool wasQuoted = false;
    int line = 1;
    const auto endField = [&] {
        row.fields << current;
        current.clear();
        wasQuoted = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    current += QLatin1Char('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (ch == QLatin1Char('\n'))
                    ++line;
                current += ch;
            }
        } else if (ch == QLatin1Char('"') && current.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (ch == QLatin1Char(',')) {
            endField();
        } else if (ch == QLatin1Char('\n')) {
            endField();
            out.push_back(row);
            row = {{}, ++line};
        } else if (ch == QLatin1Char('\r')) {
            continue;
        } else {
            current += ch;
        }
    }
    if (quoted) {
        error = QStringLiteral("line %1: a quoted field is not closed").arg(row.line);
        return std::nullopt;
    }
    if (!current.isEmpty() || !row.fields.isEmpty()) {
        endField();
        out.push_back(row);
    }
    return out;
}

} // namespace

ReadResult readCsv(const QString& text, Losses& losses) {
    ReadResult result;
    const std::optional<std::vector<Row>> all = rows(text, result.error);
    if (!all)
        return result;
    if (all->empty() || all->front().fields != Header) {
        result.error = QStringLiteral("line 1: the header must be %1").arg(Header.join(QLatin1Char(',')));
        return result;
    }
    int number = 0;
    for (std::size_t r = 1; r < all->size(); ++r) {
        const Row& row = (*all)[r];
        if (row.fields.size() == 1 && row.fields.front().isEmpty())
            continue; // a blank line
        ++number;
        bool isNumber = false;
        const int right = row.fields.size() == 6 ? row.fields[5].trimmed().toInt(&isNumber) : -1;
        if (row.fields.size() != 6 || !isNumber || right < 0 || right > 4) {
            losses.add(
                number,
                QStringLiteral("(line %1) is not a question, four answers and a right answer 0..4").arg(row.line));
            continue;
        }
        ExchangeQuestion q;
        q.text = unifyLineBreaks(row.fields[0]);
        for (int n = 0; n < 4; ++n)
            q.answers[std::size_t(n)] = unifyLineBreaks(row.fields[n + 1]);
        q.right = right;
        result.test.questions.push_back(q);
    }
    return result;
}

QString writeCsv(const ExchangeTest& test) {
    QString out = Header.join(QLatin1Char(',')) + QLatin1String("\r\n");
    for (const ExchangeQuestion& q : test.questions) {
        QStringList fields{field(QString(q.text).replace(QLatin1String("\n"), QLatin1String("\r\n")))};
        for (const QString& a : q.answers)
            fields << field(QString(a).replace(QLatin1String("\n"), QLatin1String("\r\n")));
        fields << QString::number(q.right);
        out += fields.join(QLatin1Char(',')) + QLatin1String("\r\n");
    }
    return out;
}
