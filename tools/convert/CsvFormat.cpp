#include "CsvFormat.h"

#include "CsvField.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <functional>
#include <set>

namespace {

// The context of this file's messages in translations/korvane_ru.ts.
class Convert {
    Q_DECLARE_TR_FUNCTIONS(Convert)
};

const QStringList Header{QStringLiteral("question"), QStringLiteral("answer1"), QStringLiteral("answer2"),
                         QStringLiteral("answer3"),  QStringLiteral("answer4"), QStringLiteral("right")};
// As a Russian spreadsheet's author names the columns.
const QStringList RussianHeader{QStringLiteral("вопрос"), QStringLiteral("ответ1"), QStringLiteral("ответ2"),
                                QStringLiteral("ответ3"), QStringLiteral("ответ4"), QStringLiteral("правильный")};

// A row's fields, as views of the text, or of the row's own room where a field is not one run of it.
struct Row {
    std::vector<QStringView> fields;
    int line;
};

// Gives each row of the text to `take`, one at a time, so that a large file is never held as
// rows; false with an error naming the line where a quoted field is not closed. A field is a view of
// the text while it is one run of it; one that leaves a character out or holds a doubled quote is
// copied into a room of its column, kept from one row to the next.
bool rows(QStringView text, QChar separator, QString& error, const std::function<void(const Row&)>& take) {
    Row row{{}, 1};
    row.fields.reserve(8);
    std::vector<QString> rooms; // by column
    QStringView current;        // the field read so far
    bool copied = false;        // whether `current` is in its column's room
    bool quoted = false;
    bool wasQuoted = false;
    int line = 1;
    const auto endField = [&] {
        row.fields.push_back(current);
        current = QStringView();
        copied = false;
        wasQuoted = false;
    };
    // The next run of the field: it goes on from the last one in the text, or the field is copied.
    const auto append = [&](QStringView run) {
        if (run.isEmpty())
            return;
        if (current.isEmpty()) {
            current = run;
            return;
        }
        if (!copied && current.data() + current.size() == run.data()) {
            current = QStringView(current.data(), current.size() + run.size());
            return;
        }
        const std::size_t column = row.fields.size();
        if (rooms.size() <= column)
            rooms.resize(column + 1);
        QString& room = rooms[column];
        if (!copied) {
            room.resize(0); // its capacity is kept
            room += current;
            copied = true;
        }
        room += run;
        current = room;
    };
    static const QString Quote(QLatin1Char('"'));
    const char16_t sep = separator.unicode();
    const auto* const data = reinterpret_cast<const char16_t*>(text.data());
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        if (quoted) {
            qsizetype end = findChar(text, u'"', i);
            if (end < 0)
                end = size;
            const QStringView run = text.mid(i, end - i);
            line += int(run.count(QLatin1Char('\n')));
            append(run);
            i = end;
            if (i == size)
                break;
            if (i + 1 < size && data[i + 1] == u'"') {
                append(QStringView(Quote));
                i += 2;
            } else {
                quoted = false;
                ++i;
            }
            continue;
        }
        qsizetype end = findFirstOf(text, i, sep, u'\n', u'\r', u'"');
        if (end < 0)
            end = size;
        append(text.mid(i, end - i));
        i = end;
        if (i == size)
            break;
        const char16_t ch = data[i++];
        if (ch == u'"' && current.isEmpty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (ch == sep) {
            endField();
        } else if (ch == u'\n') {
            endField();
            take(row);
            row.fields.clear();
            row.line = ++line;
        } else if (ch == u'"') {
            append(QStringView(Quote));
        } // a '\r' is left out
    }
    if (quoted) {
        error = Convert::tr("line %1: a quoted field is not closed").arg(row.line);
        return false;
    }
    if (!current.isEmpty() || !row.fields.empty()) {
        endField();
        take(row);
    }
    return true;
}

// A field as a question keeps it: a text of its own, exactly its size, its line breaks '\n'.
QString kept(QStringView field) {
    return unifyLineBreaks(field.toString());
}

// The separator the header line uses: a comma, a semicolon (as a Russian spreadsheet saves) or a tab.
QChar separatorOf(QStringView text) {
    const QStringView header = text.left(findChar(text, u'\n'));
    QChar best = QLatin1Char(',');
    qsizetype most = 0;
    for (const QChar candidate : {QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t')})
        if (const qsizetype n = header.count(candidate); n > most) {
            most = n;
            best = candidate;
        }
    return best;
}

// The kit's own header (columns after it are a teacher's own, named apart).
bool isHeader(const std::vector<QStringView>& fields, const QStringList& names) {
    if (qsizetype(fields.size()) < names.size())
        return false;
    for (qsizetype i = 0; i < names.size(); ++i)
        if (fields[std::size_t(i)].trimmed().compare(names[i], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

// The right answer as a teacher types it: 1..4, А..Г, A..D, in either case; 0 or nothing for none.
std::optional<int> rightAnswer(QStringView typed) {
    const QStringView value = typed.trimmed();
    if (value.isEmpty())
        return 0;
    if (value.size() != 1)
        return std::nullopt;
    const char16_t upper = QChar::toUpper(value[0].unicode());
    if (upper == u'0')
        return 0;
    for (int n = 1; n <= 4; ++n)
        if (upper == u'0' + n || upper == u'А' + n - 1 || upper == u'A' + n - 1)
            return n;
    return std::nullopt;
}

enum class Alphabet { None, Latin, Cyrillic };

Alphabet alphabetOf(QStringView typed) {
    const QStringView value = typed.trimmed();
    if (value.size() != 1 || !value[0].isLetter())
        return Alphabet::None;
    return value[0].unicode() < 0x80 ? Alphabet::Latin : Alphabet::Cyrillic;
}

// A letter that looks the same in the other alphabet, where it means another answer or none: what
// the look-alike is there, and what it means.
struct LookAlike {
    QChar twin;
    int meaning; // 0: no answer
};
std::optional<LookAlike> lookAlike(QStringView typed) {
    const QStringView value = typed.trimmed();
    if (value.size() != 1)
        return std::nullopt;
    switch (value[0].unicode()) {
    case u'B':
        return LookAlike{QChar(u'В'), 3};
    case u'C':
        return LookAlike{QChar(u'С'), 0};
    case u'c':
        return LookAlike{QChar(u'с'), 0};
    case u'В':
        return LookAlike{QLatin1Char('B'), 2};
    case u'С':
        return LookAlike{QLatin1Char('C'), 3};
    case u'с':
        return LookAlike{QLatin1Char('c'), 3};
    default:
        return std::nullopt;
    }
}

QString letterName(QStringView typed) {
    const QStringView value = typed.trimmed();
    return (alphabetOf(value) == Alphabet::Latin ? Convert::tr("Latin %1") : Convert::tr("Cyrillic %1")).arg(value);
}

QString meaningText(int meaning) {
    return meaning == 0 ? Convert::tr("no answer letter") : Convert::tr("answer %1").arg(meaning);
}

constexpr int RightColumn = 6;

} // namespace

ReadResult readCsv(const QString& withMark, Losses& losses) {
    ReadResult result;
    const QStringView text = QStringView(withMark).startsWith(QChar(0xFEFF)) ? QStringView(withMark).mid(1) : withMark;
    const QChar separator = separatorOf(text);
    bool first = true;
    int number = 0;
    QStringList header; // its cells, by which extra columns are named
    std::set<qsizetype> extra;
    int extraLine = 0;
    // The rows whose right answer is a letter, to be checked against the alphabet the others use.
    struct Lettered {
        std::size_t index;
        int number;
        int line;
        QString typed;
    };
    std::vector<Lettered> lettered;
    std::array<int, 3> alphabets{};
    const bool read = rows(text, separator, result.error, [&](const Row& row) {
        // Cells a spreadsheet writes empty after the last filled one are no columns of the row.
        qsizetype filled = row.fields.size();
        while (filled > 0 && row.fields[filled - 1].trimmed().isEmpty())
            --filled;
        if (filled == 0)
            return; // a blank row
        if (first) {
            first = false;
            // A first row whose right-answer cell holds no answer is a header, in whatever words.
            const QStringView right = row.fields.size() >= RightColumn ? row.fields[RightColumn - 1] : QStringView();
            if (right.trimmed().isEmpty() || !rightAnswer(right)) {
                for (const QStringView cell : row.fields)
                    header << cell.toString();
                if (!isHeader(row.fields, Header) && !isHeader(row.fields, RussianHeader))
                    losses.note(Convert::tr("line %1: taken as a header, not a question").arg(row.line));
                return;
            }
        }
        ++number;
        if (row.fields.size() < RightColumn) {
            losses.add(number,
                       Convert::tr("(line %1) has %2 columns; a row has six: the question, four answers and the "
                                   "right one: dropped")
                           .arg(row.line)
                           .arg(row.fields.size()),
                       Loss::Dropped);
            return;
        }
        for (qsizetype column = RightColumn; column < filled; ++column)
            if (!row.fields[column].trimmed().isEmpty()) {
                extra.insert(column + 1);
                extraLine = extraLine == 0 ? row.line : extraLine;
            }
        const QStringView typed = row.fields[RightColumn - 1];
        const std::optional<int> right = rightAnswer(typed);
        if (!right) {
            const std::optional<LookAlike> twin = lookAlike(typed);
            losses.add(
                number,
                Convert::tr("(line %1, column 6) «%2» is not an answer letter%3: the right answer is 1 to "
                            "4, А to Г or A to D (or 0 for none); dropped")
                    .arg(row.line)
                    .arg(typed.trimmed().toString(), twin ? Convert::tr(" (it is %1; Latin «%2» would be answer %3)")
                                                                .arg(letterName(typed))
                                                                .arg(twin->twin)
                                                                .arg(twin->meaning)
                                                          : QString()),
                Loss::Dropped);
            return;
        }
        ExchangeQuestion q;
        q.text = kept(row.fields[0]);
        for (int n = 0; n < 4; ++n)
            q.answers[std::size_t(n)] = kept(row.fields[n + 1]);
        q.right = *right;
        q.number = number;
        q.line = row.line;
        if (const Alphabet alphabet = alphabetOf(typed); alphabet != Alphabet::None) {
            ++alphabets[std::size_t(alphabet)];
            if (lookAlike(typed))
                lettered.push_back({result.test.questions.size(), number, row.line, typed.trimmed().toString()});
        }
        result.test.questions.push_back(std::move(q));
    });
    if (!read)
        return result;
    // A letter that reads as another answer in the alphabet the other rows use: both readings named,
    // since on the screen they are one letter.
    std::vector<bool> refused(result.test.questions.size(), false);
    for (const Lettered& row : lettered) {
        const Alphabet own = alphabetOf(row.typed);
        const Alphabet other = own == Alphabet::Latin ? Alphabet::Cyrillic : Alphabet::Latin;
        if (alphabets[std::size_t(other)] <= alphabets[std::size_t(own)] - 1)
            continue;
        const LookAlike twin = *lookAlike(row.typed);
        refused[row.index] = true;
        losses.add(row.number,
                   Convert::tr("(line %1, column 6) «%2» is %3 (%4); the other rows use %5 letters, where «%6» is "
                               "%7: type the letter again; dropped")
                       .arg(row.line)
                       .arg(row.typed, letterName(row.typed), meaningText(*rightAnswer(row.typed)),
                            other == Alphabet::Latin ? Convert::tr("Latin") : Convert::tr("Cyrillic"), twin.twin,
                            meaningText(twin.meaning)),
                   Loss::Dropped);
    }
    if (std::find(refused.begin(), refused.end(), true) != refused.end()) {
        std::vector<ExchangeQuestion> left;
        for (std::size_t k = 0; k < refused.size(); ++k)
            if (!refused[k])
                left.push_back(std::move(result.test.questions[k]));
        result.test.questions = std::move(left);
    }
    if (!extra.empty()) {
        // A header cell names its column: said apart from the line, whose own cells hold something else.
        QStringList columns;
        for (const qsizetype column : extra)
            columns << (column - 1 < header.size() && !header[column - 1].trimmed().isEmpty()
                            ? Convert::tr("%1 (headed «%2»)").arg(column).arg(header[column - 1].trimmed())
                            : QString::number(column));
        losses.note(
            (columns.size() == 1
                 ? Convert::tr(
                       "line %1, column %2: not read — a row holds the question, four answers and the right one")
                 : Convert::tr(
                       "line %1, columns %2: not read — a row holds the question, four answers and the right one"))
                .arg(extraLine)
                .arg(columns.join(QStringLiteral(", "))));
    }
    return result;
}

QString writeCsv(const ExchangeTest& test, QChar separator) {
    QString out;
    // A quote is doubled and a line break written as CR LF; a row takes five separators, the right
    // answer's digit, CR LF and up to five pairs of quotes. Reserved at once, so that a large output is
    // never moved or grown while it is written.
    out.reserve(textLength(test) + charactersIn(test, AsciiSet("\"\n")) + qsizetype(test.questions.size()) * 18 + 64);
    // A byte order mark first, by which a spreadsheet knows the text is UTF-8.
    out += QString(QChar(0xFEFF)) + Header.join(separator) + QLatin1String("\r\n");
    for (const ExchangeQuestion& q : test.questions) {
        QStringList fields{csvField(QString(q.text).replace(QLatin1String("\n"), QLatin1String("\r\n")), separator)};
        for (const QString& a : q.answers)
            fields << csvField(QString(a).replace(QLatin1String("\n"), QLatin1String("\r\n")), separator);
        fields << QString::number(q.right);
        out += fields.join(separator) + QLatin1String("\r\n");
    }
    return out;
}
