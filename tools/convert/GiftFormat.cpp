#include "GiftFormat.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

// The context of this file's messages in translations/korvane_ru.ts.
class Convert {
    Q_DECLARE_TR_FUNCTIONS(Convert)
};

// What a GIFT text writes with a backslash before it: its special characters, the backslash itself,
// and a line break (as \n).
constexpr AsciiSet Escaped("~=#{}:\\\n");

const std::array<QLatin1String, 4> Markers{QLatin1String("[html]"), QLatin1String("[moodle]"), QLatin1String("[plain]"),
                                           QLatin1String("[markdown]")};

// Written after a [plain] marker, so Moodle shows exactly this text: tags and entities included.
QString escape(const QString& text) {
    const qsizetype escaped = std::count_if(text.begin(), text.end(), [](QChar ch) { return Escaped.contains(ch); });
    if (escaped == 0)
        return text;
    QString out;
    out.reserve(text.size() + escaped);
    for (const QChar ch : text) {
        if (!Escaped.contains(ch))
            out += ch;
        else if (ch == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else
            out += QLatin1Char('\\') + ch;
    }
    return out;
}

// An answer takes its question's [plain], unless it begins with a marker of its own: then it needs
// one that is.
QString answerText(const QString& text) {
    const bool marked =
        std::any_of(Markers.begin(), Markers.end(), [&](QLatin1String marker) { return text.startsWith(marker); });
    return marked ? QLatin1String("[plain]") + escape(text) : escape(text);
}

// The text without its escapes: a view of it, or, where it holds one, of `room`, which keeps its
// size from one text to the next, so that no text is made twice.
QStringView unescape(QStringView text, QString& room) {
    qsizetype slash = findChar(text, u'\\');
    if (slash < 0)
        return text;
    if (room.size() < text.size())
        room.resize(text.size());
    QChar* const out = room.data();
    qsizetype to = 0;
    qsizetype at = 0;
    // A run at a time up to the next backslash, then the character it escapes.
    for (; slash >= 0 && slash + 1 < text.size(); slash = findChar(text, u'\\', at)) {
        to = std::copy(text.begin() + at, text.begin() + slash, out + to) - out;
        const QChar next = text[slash + 1];
        out[to++] = next == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : next;
        at = slash + 2;
    }
    to = std::copy(text.begin() + at, text.end(), out + to) - out; // a backslash last is kept
    return QStringView(out, to);
}

// The index of the first unescaped `ch` from `from`, or -1: one that an even run of backslashes
// since `from` stands before, as each backslash escapes the character after it.
qsizetype findUnescaped(QStringView text, QChar ch, qsizetype from = 0) {
    for (qsizetype at = findChar(text, ch.unicode(), from); at >= 0; at = findChar(text, ch.unicode(), at + 1)) {
        qsizetype slash = at;
        while (slash > from && text[slash - 1] == QLatin1Char('\\'))
            --slash;
        if ((at - slash) % 2 == 0)
            return at;
    }
    return -1;
}

// The index of the first `pair` from `from`, or -1; a search by its first character, which the
// text rarely holds.
qsizetype findPair(QStringView text, QLatin1String pair, qsizetype from = 0) {
    for (qsizetype at = findChar(text, pair[0].unicode(), from); at >= 0 && at + 1 < text.size();
         at = findChar(text, pair[0].unicode(), at + 1))
        if (text[at + 1] == pair[1])
            return at;
    return -1;
}

// The text of a question or an answer as Moodle shows it. A marker names the text's format; without
// one an answer takes its question's, and a question Moodle's auto-format, which renders HTML.
// `html` is the format to assume, and becomes the one the text has.
QString textOf(QStringView raw, bool& html, QString& room) {
    raw = trimmedView(raw);
    for (const QLatin1String marker : Markers) {
        if (!raw.startsWith(QLatin1Char('[')))
            break;
        if (raw.startsWith(marker)) {
            html = marker == QLatin1String("[html]") || marker == QLatin1String("[moodle]");
            raw = raw.mid(marker.size());
            break;
        }
    }
    const QStringView text = unescape(trimmedView(raw), room);
    return html ? plainFromHtml(text) : text.toString();
}

// Whether the text begins with `prefix`: its first character told apart before Qt compares the rest.
bool beginsWith(QStringView text, QLatin1String prefix) {
    return !text.isEmpty() && text.front() == prefix.front() && text.startsWith(prefix);
}

// Where the text's first character that is not white space stands, or -1 when it is all white space.
qsizetype firstNonSpace(QStringView text) {
    for (qsizetype at = 0; at < text.size(); ++at)
        if (!text[at].isSpace())
            return at;
    return -1;
}

// A question's lines: a view of the source, unless a comment stood among them and they were copied
// without it.
struct Block {
    QStringView text;
    QString copied;
    int line; // where it starts
};

// The question blocks: runs of lines between blank lines, without comments and categories. A
// category line ends a block, and so does a title that starts a line after a block's answers have
// closed: banks are often written without a blank line between questions.
std::vector<Block> blocks(const QString& text) {
    std::vector<Block> out;
    qsizetype begin = -1, end = 0; // the current block's lines in `text`
    Block current{{}, {}, 0};
    bool copying = false;
    const auto finish = [&] {
        if (begin >= 0) {
            current.text = copying ? QStringView(current.copied) : QStringView(text).mid(begin, end - begin);
            if (!trimmedView(current.text).isEmpty())
                out.push_back(std::move(current));
        }
        current = {{}, {}, 0};
        begin = -1;
        copying = false;
    };
    int lineNumber = 0;
    int depth = 0;       // inside braces a blank line does not end the question
    bool closed = false; // the block's answers have been closed
    Lines lines(text);
    for (QStringView line; lines.next(line);) {
        ++lineNumber;
        // Only a line that starts with '$', ':' or '/' may be a category, a title or a comment.
        const qsizetype first = firstNonSpace(line);
        const bool blank = first < 0;
        const bool marked = !blank && (line[first] == QLatin1Char('$') || line[first] == QLatin1Char(':') ||
                                       line[first] == QLatin1Char('/'));
        const QStringView trimmed = marked ? line.trimmed() : QStringView();
        const bool category = marked && beginsWith(trimmed, QLatin1String("$CATEGORY:"));
        if (depth == 0 && (category || (marked && closed && beginsWith(trimmed, QLatin1String("::"))))) {
            finish();
            closed = false;
        }
        if (depth == 0 && marked && (category || beginsWith(trimmed, QLatin1String("//")))) {
            if (begin >= 0 && !copying) { // the block goes on after it: copy it from here on
                current.copied = QStringView(text).mid(begin, end - begin).toString();
                copying = true;
            }
            continue;
        }
        if (blank && depth == 0) {
            finish();
            closed = false;
            continue;
        }
        if (begin < 0) {
            begin = line.data() - text.constData();
            current.line = lineNumber;
        }
        end = std::min(text.size(), qsizetype(line.data() - text.constData()) + line.size() + 1);
        if (copying) {
            current.copied += line;
            current.copied += QLatin1Char('\n');
        }
        for (qsizetype i = findFirstOf(line, 0, u'{', u'}', u'\\'); i >= 0;
             i = findFirstOf(line, i + 1, u'{', u'}', u'\\')) {
            if (line[i] == QLatin1Char('\\'))
                ++i;
            else if (line[i] == QLatin1Char('{'))
                ++depth;
            else if (line[i] == QLatin1Char('}')) {
                depth = std::max(0, depth - 1);
                closed = closed || depth == 0;
            }
        }
    }
    finish();
    return out;
}

// What kind of question other than multiple choice the inside of its braces makes, as GIFT tells
// them apart; empty for multiple choice.
QString kindOf(QStringView inside) {
    const QStringView trimmed = trimmedView(inside);
    if (trimmed.isEmpty())
        return Convert::tr("an essay question");
    // T, F, TRUE or FALSE as a word of its own, then feedback or nothing.
    qsizetype word = 0;
    while (word < trimmed.size() && trimmed[word].isLetter())
        ++word;
    const QStringView first = trimmed.left(word);
    if (word > 0 && word <= 5) // the longest is FALSE
        for (const char* answer : {"T", "F", "TRUE", "FALSE"})
            if (first.compare(QLatin1String(answer), Qt::CaseInsensitive) == 0)
                return Convert::tr("a true/false question");
    if (trimmed.startsWith(QLatin1Char('#')))
        return Convert::tr("a numerical question");
    const qsizetype arrow = findPair(trimmed, QLatin1String("->"));
    if (arrow > 0 && trimmed[arrow - 1] != QLatin1Char('\\'))
        return Convert::tr("a matching question");
    if (findUnescaped(trimmed, QLatin1Char('~')) < 0)
        return Convert::tr("a short-answer question");
    return {};
}

} // namespace

ReadResult readGift(const QString& source, Losses& losses) {
    ReadResult result;
    const QString text = unifyLineBreaks(source);
    int number = 0;
    // Made once and reused by every question: the room the texts are unescaped in, and the answers.
    QString room;
    std::vector<std::pair<bool, QStringView>> raws;
    std::vector<MarkedAnswer> answers;
    for (const Block& block : blocks(text)) {
        QStringView body = trimmedView(block.text);
        ++number;
        if (beginsWith(body, QLatin1String("::"))) { // a title
            const qsizetype end = findPair(body, QLatin1String("::"), 2);
            if (end < 0) {
                result.error = Convert::tr("line %1: the title '::' is not closed").arg(block.line);
                return result;
            }
            body = body.mid(end + 2);
        }
        const qsizetype open = findUnescaped(body, QLatin1Char('{'));
        if (open < 0) {
            losses.add(number,
                       Convert::tr("(line %1) has no answers in braces: not a multiple-choice question; dropped")
                           .arg(block.line),
                       Loss::Dropped);
            continue;
        }
        const qsizetype close = findUnescaped(body, QLatin1Char('}'), open);
        if (close < 0) {
            result.error = Convert::tr("line %1: the '{' of the answers is not closed").arg(block.line);
            return result;
        }
        if (findUnescaped(body, QLatin1Char('{'), close) >= 0) {
            losses.add(number,
                       Convert::tr("(line %1) holds more than one set of answers in braces; put a blank line "
                                   "between questions: dropped")
                           .arg(block.line),
                       Loss::Dropped);
            continue;
        }
        ExchangeQuestion q;
        bool html = true;
        // Text after the answers makes a "missing word" question: the blank stands where the braces
        // stood, as Moodle shows it, with no space added or taken away.
        bool afterHtml = html;
        q.text = textOf(body.mid(close + 1), afterHtml, room).isEmpty()
                     ? textOf(body.left(open), html, room)
                     : textOf(body.left(open).toString() + QStringLiteral("_____") + body.mid(close + 1).toString(),
                              html, room);

        // The answers: each starts at an unescaped = (right) or ~ (wrong, unless weighted 100 %).
        const QStringView inside = body.mid(open + 1, close - open - 1);
        if (const QString kind = kindOf(inside); !kind.isEmpty()) {
            losses.add(number,
                       Convert::tr("(line %1) is %2, not a multiple-choice one: dropped").arg(block.line).arg(kind),
                       Loss::Dropped);
            continue;
        }
        // What the kit cannot carry of a question it can.
        QString lost;
        if (holdsMedia(body))
            lost = Convert::tr("holds a picture, a sound or a file, which the kit cannot show: left out");
        else if (beginsWith(body, QLatin1String("[markdown]")))
            lost = Convert::tr("is written in Markdown, which the kit would show with its marks: kept with them");
        raws.clear();
        qsizetype start = -1; // where the raw text of the answer being read begins, escapes and all
        for (qsizetype i = findFirstOf(inside, 0, u'\\', u'=', u'~');;
             i = findFirstOf(inside, i + 1, u'\\', u'=', u'~')) {
            const bool end = i < 0;
            if (!end && inside[i] == QLatin1Char('\\')) {
                if (++i == inside.size())
                    break; // escaping nothing: the answer it ends is never taken
                continue;
            }
            if (start >= 0)
                raws.back().second = inside.mid(start, (end ? inside.size() : i) - start);
            if (end)
                break;
            raws.emplace_back(inside[i] == QLatin1Char('='), QStringView());
            start = i + 1;
        }
        QString weight; // the first partial or negative credit, which the kit cannot give
        answers.clear();
        for (auto [right, raw] : raws) {
            const qsizetype feedback = findUnescaped(raw, QLatin1Char('#'));
            if (feedback >= 0) {
                if (lost.isEmpty() && !raw.mid(feedback).toString().remove(QLatin1Char('#')).trimmed().isEmpty())
                    lost = Convert::tr("has feedback, which the kit does not show: left out");
                raw = raw.left(feedback);
            }
            raw = trimmedView(raw);
            if (raw.startsWith(QLatin1Char('%'))) { // a weight: only 100 % is the right answer
                const qsizetype end = raw.indexOf(QLatin1Char('%'), 1);
                if (end > 0) {
                    const double credit = raw.mid(1, end - 1).toDouble();
                    right = right || credit == 100.0;
                    if (credit != 0.0 && credit != 100.0 && weight.isEmpty())
                        weight = raw.mid(1, end - 1).toString() + QLatin1Char('%');
                    raw = raw.mid(end + 1);
                }
            }
            bool answerHtml = html;
            answers.emplace_back(right, textOf(raw, answerHtml, room));
        }
        // Named; with --lossy the question is kept without it.
        if (!lost.isEmpty())
            losses.add(number, Convert::tr("(line %1) %2").arg(block.line).arg(lost));
        if (!weight.isEmpty())
            losses.add(number, Convert::tr("(line %1) gives %2 for an answer; the kit has only right and wrong "
                                           "answers: it became a wrong answer")
                                   .arg(block.line)
                                   .arg(weight));
        if (auto question = singleAnswerQuestion(std::move(q.text), std::move(answers), number, block.line, losses))
            result.test.questions.push_back(std::move(*question));
    }
    return result;
}

// What writeGift() writes, or a little more: reserved at once, so that a large output is never moved
// or grown while it is written. A question's framing ("::Q", its number, ":: [plain]", " {\n", four
// tabs, marks and line breaks, "}\n\n") is 31 characters and its number.
qsizetype giftLength(const ExchangeTest& test) {
    const auto count = qsizetype(test.questions.size());
    qsizetype length = textLength(test) + charactersIn(test, Escaped) + count * (31 + QString::number(count).size());
    for (const ExchangeQuestion& q : test.questions)
        for (const QString& a : q.answers)
            if (a.startsWith(QLatin1Char('[')))
                length += QLatin1String("[plain]").size();
    return length;
}

QString writeGift(const ExchangeTest& test, Losses& losses) {
    QString out;
    out.reserve(giftLength(test));
    int number = 0;
    for (const ExchangeQuestion& q : test.questions) {
        ++number;
        if (q.right < 1 || q.right > 4) {
            losses.add(q, number, Convert::tr("has no right answer, which GIFT needs: dropped"), Loss::Dropped);
            continue;
        }
        out += QLatin1String("::Q");
        out += QString::number(number);
        out += QLatin1String(":: [plain]");
        out += escape(q.text);
        out += QLatin1String(" {\n");
        for (int n = 1; n <= 4; ++n) {
            out += n == q.right ? QLatin1String("\t=") : QLatin1String("\t~");
            out += answerText(q.answers[std::size_t(n - 1)]);
            out += QLatin1Char('\n');
        }
        out += QLatin1String("}\n\n");
    }
    return out;
}
