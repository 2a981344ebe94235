#include "ListFormat.h"

#include <QCoreApplication>

namespace {

// The context of this file's messages in translations/korvane_ru.ts.
class Convert {
    Q_DECLARE_TR_FUNCTIONS(Convert)
};

} // namespace

ReadResult readList(const QString& text, Losses& losses) {
    ReadResult result;
    // The question being read; its answers' list is kept from one question to the next.
    struct Pending {
        QString text;
        std::vector<MarkedAnswer> answers;
        int line = 0;
    } pending;
    bool reading = false;    // a question has begun
    bool inQuestion = false; // the last line was a "? " line
    int number = 0;
    const auto finish = [&] {
        if (!reading)
            return;
        pending.text.squeeze(); // grown line by line, with room to spare
        if (auto q = singleAnswerQuestion(std::move(pending.text), std::move(pending.answers), ++number, pending.line,
                                          losses, true))
            result.test.questions.push_back(std::move(*q));
        pending.text = QString();
        pending.answers.clear();
        reading = false;
    };
    // A line that starts with the mark, then a space or nothing.
    const auto marked = [](QStringView line, QChar mark) {
        return !line.isEmpty() && line[0] == mark && (line.size() == 1 || line[1] == QLatin1Char(' '));
    };
    int lineNumber = 0;
    const QString unified = unifyLineBreaks(text);
    Lines lines(unified);
    for (QStringView line; lines.next(line);) {
        ++lineNumber;
        if (line.startsWith(QLatin1Char('#')) || line.isEmpty() || (line[0].isSpace() && line.trimmed().isEmpty())) {
            inQuestion = false;
            continue;
        }
        if (line.startsWith(QLatin1String("ask "))) {
            bool ok = false;
            result.test.askCount = line.mid(4).trimmed().toInt(&ok);
            if (!ok) {
                result.error = Convert::tr("line %1: 'ask' takes a whole number").arg(lineNumber);
                return result;
            }
        } else if (marked(line, QLatin1Char('?'))) {
            if (!inQuestion) {
                finish();
                reading = true;
                pending.line = lineNumber;
                pending.text = line.mid(2).toString();
            } else {
                pending.text += QLatin1Char('\n');
                pending.text += line.mid(2);
            }
            inQuestion = true;
            continue;
        } else if (marked(line, QLatin1Char('+')) || marked(line, QLatin1Char('-'))) {
            if (!reading) {
                result.error = Convert::tr("line %1: an answer before any question").arg(lineNumber);
                return result;
            }
            pending.answers.emplace_back(line[0] == QLatin1Char('+'), line.mid(2).toString());
        } else {
            result.error = Convert::tr("line %1: neither a question ('? '), an answer ('+ ' or '- '), 'ask N' "
                                       "nor a comment ('#')")
                               .arg(lineNumber);
            return result;
        }
        inQuestion = false;
    }
    finish();
    return result;
}

QString writeList(const ExchangeTest& test, int askCount, Losses& losses) {
    QString out;
    // Each line of a question takes "? " and a line break, each answer "+ " or "- " and a line break:
    // reserved at once, so that a large output is never moved or grown while it is written.
    qsizetype lineBreaks = 0;
    for (const ExchangeQuestion& q : test.questions)
        lineBreaks += q.text.count(QLatin1Char('\n'));
    out.reserve(textLength(test) + 2 * lineBreaks + qsizetype(test.questions.size()) * 16 + 256);
    out += QStringLiteral("# A test for korvane-convert: \"ask N\" sets how many a run asks; each question is one\n"
                          "# or more \"? \" lines, then four answers, \"+ \" the right one, \"- \" the others.\n");
    out += QStringLiteral("ask %1\n").arg(askCount);
    int number = 0;
    for (const ExchangeQuestion& q : test.questions) {
        ++number;
        out += QLatin1Char('\n');
        for (const QString& line : q.text.split(QLatin1Char('\n')))
            out += QStringLiteral("? ") + line + QLatin1Char('\n');
        for (int n = 1; n <= 4; ++n) {
            QString a = q.answers[std::size_t(n - 1)];
            if (a.contains(QLatin1Char('\n'))) {
                losses.add(
                    q, number,
                    Convert::tr("answer %1 has a line break, which a list answer cannot hold: written as a space")
                        .arg(n));
                a.replace(QLatin1Char('\n'), QLatin1Char(' '));
            }
            out += (n == q.right ? QStringLiteral("+ ") : QStringLiteral("- ")) + a + QLatin1Char('\n');
        }
    }
    return out;
}
