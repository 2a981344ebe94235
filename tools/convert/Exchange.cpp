#include "Exchange.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>
#include <functional>

namespace {

// The context of this file's messages in translations/korvane_ru.ts.
class Convert {
    Q_DECLARE_TR_FUNCTIONS(Convert)
};

} // namespace

std::optional<QString> decodeUtf8(const QByteArray& bytes) {
    // Decoded whole, in one pass: Qt's decoder reads runs of ASCII many bytes at a time, and makes
    // room for the longest text the bytes could be, of which the pages never written are never
    // touched and are given back below. A fault in the bytes shows as U+FFFD (a character cut at
    // the end too), so only a text holding one, which the input itself may hold, is checked again.
    // The decoder drops a byte order mark at the start; a second one is dropped with the first.
    constexpr std::string_view Mark("\xEF\xBB\xBF");
    const bool marked = std::string_view(bytes.constData(), std::size_t(bytes.size())).starts_with(Mark);
    QString text = QString::fromUtf8(QByteArrayView(bytes).sliced(marked ? qsizetype(Mark.size()) : 0));
    if (QStringView(text).contains(QChar::ReplacementCharacter) && !isUtf8(bytes))
        return std::nullopt;
    text.squeeze();
    return text;
}

qsizetype textLength(const ExchangeTest& test) {
    qsizetype length = 0;
    for (const ExchangeQuestion& q : test.questions) {
        length += q.text.size();
        for (const QString& a : q.answers)
            length += a.size();
    }
    return length;
}

qsizetype charactersIn(const ExchangeTest& test, AsciiSet which) {
    qsizetype count = 0;
    const auto add = [&](const QString& text) {
        for (const QChar ch : text)
            count += which.contains(ch);
    };
    for (const ExchangeQuestion& q : test.questions) {
        add(q.text);
        for (const QString& a : q.answers)
            add(a);
    }
    return count;
}

bool isUtf8(const QByteArray& bytes) {
    // As strict as the decoder: no overlong form, surrogate or code beyond U+10FFFF, and no character
    // cut off at the end.
    return QByteArrayView(bytes).isValidUtf8();
}

QString unifyLineBreaks(QString text) {
    // In place, in one pass: of a CR LF the LF is kept, a lone CR becomes one.
    qsizetype at = findChar(text, u'\r');
    if (at < 0)
        return text;
    QChar* const data = text.data();
    const qsizetype size = text.size();
    qsizetype to = at;
    for (; at < size; ++at) {
        if (data[at] != QLatin1Char('\r'))
            data[to++] = data[at];
        else if (at + 1 >= size || data[at + 1] != QLatin1Char('\n'))
            data[to++] = QLatin1Char('\n');
    }
    text.truncate(to);
    return text;
}

namespace {

// The character an entity's name stands for: the ones question texts use, as a browser reads them.
std::optional<char32_t> namedEntity(QStringView name) {
    using Entry = std::pair<QLatin1String, char32_t>;
    // In the order of their names, for a search without a copy of the name.
    static const std::vector<Entry> names = [] {
        std::vector<Entry> table{
            {QLatin1String("lt"), U'<'},      {QLatin1String("gt"), U'>'},       {QLatin1String("amp"), U'&'},
            {QLatin1String("quot"), U'"'},    {QLatin1String("apos"), U'\''},    {QLatin1String("nbsp"), 0xA0},
            {QLatin1String("mdash"), 0x2014}, {QLatin1String("ndash"), 0x2013},  {QLatin1String("minus"), 0x2212},
            {QLatin1String("laquo"), 0xAB},   {QLatin1String("raquo"), 0xBB},    {QLatin1String("bdquo"), 0x201E},
            {QLatin1String("ldquo"), 0x201C}, {QLatin1String("rdquo"), 0x201D},  {QLatin1String("lsquo"), 0x2018},
            {QLatin1String("rsquo"), 0x2019}, {QLatin1String("hellip"), 0x2026}, {QLatin1String("middot"), 0xB7},
            {QLatin1String("bull"), 0x2022},  {QLatin1String("deg"), 0xB0},      {QLatin1String("plusmn"), 0xB1},
            {QLatin1String("times"), 0xD7},   {QLatin1String("divide"), 0xF7},   {QLatin1String("le"), 0x2264},
            {QLatin1String("ge"), 0x2265},    {QLatin1String("ne"), 0x2260},     {QLatin1String("asymp"), 0x2248},
            {QLatin1String("sup2"), 0xB2},    {QLatin1String("sup3"), 0xB3},     {QLatin1String("frac12"), 0xBD},
            {QLatin1String("frac14"), 0xBC},  {QLatin1String("frac34"), 0xBE},   {QLatin1String("copy"), 0xA9},
            {QLatin1String("reg"), 0xAE},     {QLatin1String("trade"), 0x2122},  {QLatin1String("euro"), 0x20AC},
            {QLatin1String("sect"), 0xA7},    {QLatin1String("para"), 0xB6},     {QLatin1String("micro"), 0xB5},
            {QLatin1String("pi"), 0x3C0},     {QLatin1String("alpha"), 0x3B1},   {QLatin1String("beta"), 0x3B2},
            {QLatin1String("gamma"), 0x3B3},  {QLatin1String("delta"), 0x3B4},   {QLatin1String("lambda"), 0x3BB},
            {QLatin1String("mu"), 0x3BC},     {QLatin1String("sigma"), 0x3C3},   {QLatin1String("omega"), 0x3C9},
            {QLatin1String("Delta"), 0x394},  {QLatin1String("Omega"), 0x3A9},   {QLatin1String("infin"), 0x221E},
            {QLatin1String("radic"), 0x221A}, {QLatin1String("larr"), 0x2190},   {QLatin1String("rarr"), 0x2192},
            {QLatin1String("harr"), 0x2194},  {QLatin1String("shy"), 0xAD},      {QLatin1String("ensp"), 0x2002},
            {QLatin1String("emsp"), 0x2003},  {QLatin1String("thinsp"), 0x2009}, {QLatin1String("numero"), 0x2116},
        };
        std::sort(table.begin(), table.end(), [](const Entry& a, const Entry& b) {
            return QtPrivate::compareStrings(a.first, b.first, Qt::CaseSensitive) < 0;
        });
        return table;
    }();
    const auto found = std::lower_bound(names.begin(), names.end(), name, [](const Entry& entry, QStringView key) {
        return QtPrivate::compareStrings(entry.first, key, Qt::CaseSensitive) < 0;
    });
    return found != names.end() && QtPrivate::compareStrings(found->first, name, Qt::CaseSensitive) == 0
               ? std::optional<char32_t>(found->second)
               : std::nullopt;
}

// Character references decoded in place, none longer than what it stands for; one the table does
// not know is kept as written.
void decodeEntities(QString& text) {
    qsizetype at = findChar(text, u'&');
    if (at < 0)
        return;
    QChar* const data = text.data();
    const qsizetype size = text.size();
    const QStringView all(data, size);
    qsizetype to = at;
    while (at < size) {
        // The run up to the next '&', moved down over what the references before it gave back.
        const qsizetype amp = findChar(all, u'&', at);
        const qsizetype end = amp < 0 ? size : amp;
        std::copy(data + at, data + end, data + to);
        to += end - at;
        at = end;
        if (at == size)
            break;
        // The ';' that ends it, no further than 12 characters on.
        qsizetype semicolon = at + 1;
        while (semicolon < size && semicolon - at <= 12 && data[semicolon] != QLatin1Char(';'))
            ++semicolon;
        std::optional<char32_t> code;
        if (semicolon < size && semicolon - at <= 12) {
            const QStringView name(data + at + 1, semicolon - at - 1);
            if (name.startsWith(QLatin1Char('#'))) {
                const bool hex = name.size() > 1 && (name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X'));
                bool ok = false;
                const uint value = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
                if (ok && value > 0 && value <= 0x10FFFF)
                    code = char32_t(value);
            } else {
                code = namedEntity(name);
            }
        }
        if (!code) {
            data[to++] = data[at++];
            continue;
        }
        // As QString::fromUcs4() writes it, without a string made for it: a byte order mark gives nothing.
        if (QChar::requiresSurrogates(*code)) {
            data[to++] = QChar(QChar::highSurrogate(*code));
            data[to++] = QChar(QChar::lowSurrogate(*code));
        } else if (*code != 0xFEFF) {
            data[to++] = QChar(char16_t(*code));
        }
        at = semicolon + 1;
    }
    text.truncate(to);
}

bool isAsciiSpace(QChar ch) {
    const char16_t c = ch.unicode();
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

bool isLetter(QChar ch, char lower) {
    return ch.unicode() == char16_t(lower) || ch.unicode() == char16_t(lower - 'a' + 'A');
}

// Whether a tag, from its '<' to its '>', is <br>, <br/> or <br />, in any case and spacing.
bool isLineBreakTag(QStringView tag) {
    if (tag.size() < 4 || !isLetter(tag[1], 'b') || !isLetter(tag[2], 'r'))
        return false;
    qsizetype at = 3;
    while (at < tag.size() - 1 && isAsciiSpace(tag[at]))
        ++at;
    if (at < tag.size() - 1 && tag[at] == QLatin1Char('/'))
        ++at;
    return at == tag.size() - 1;
}

bool isParagraphEnd(QStringView tag) {
    return tag.size() == 4 && tag[1] == QLatin1Char('/') && isLetter(tag[2], 'p');
}

bool startsParagraph(QStringView tag) {
    return tag.size() >= 3 && isLetter(tag[1], 'p');
}

// What the tags of HTML leave, by three expressions in turn: for HTML where a tag opens before the
// last one closed, or never closes, since there the order of the three decides what is left.
QString tagsRemovedByExpressions(QString text) {
    static const QRegularExpression lineBreak(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression paragraph(QStringLiteral("</p>\\s*<p[^>]*>"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    text.replace(lineBreak, QStringLiteral("\n"));
    text.replace(paragraph, QStringLiteral("\n"));
    text.remove(tag);
    return text;
}

// The text without its tags, in one pass: a <br>, and a paragraph's end with the next one's start
// (with only white space and <br>s between), each become a line break; any other tag nothing. Null
// when a tag opens before the last one closed, or never closes. `marks`: whether what is left holds
// an '&' or a CR, for the passes after it.
QString tagsRemoved(QStringView html, bool& marks) {
    const auto* const in = reinterpret_cast<const char16_t*>(html.data());
    const qsizetype size = html.size();
    QString out(size, Qt::Uninitialized); // the text only shrinks
    auto* to = reinterpret_cast<char16_t*>(out.data());
    // The tag at `at`, from its '<' to its '>'; empty when another '<' or the end comes first.
    const auto tagAt = [&](qsizetype at) {
        const qsizetype end = findFirstOf(html, at + 1, u'>', u'<');
        return end >= 0 && in[end] == u'>' ? html.mid(at, end - at + 1) : QStringView();
    };
    bool found = false;
    for (qsizetype at = 0; at < size;) {
        // The text up to the next tag, copied at once.
        const qsizetype stop = found ? findChar(html, u'<', at) : findFirstOf(html, at, u'<', u'&', u'\r');
        const qsizetype end = stop < 0 ? size : stop;
        to = std::copy(in + at, in + end, to);
        at = end;
        if (at == size)
            break;
        if (in[at] != u'<') {
            found = true;
            *to++ = in[at++];
            continue;
        }
        const QStringView tag = tagAt(at);
        if (tag.isEmpty())
            return {};
        at += tag.size();
        if (isLineBreakTag(tag)) {
            *to++ = u'\n';
        } else if (isParagraphEnd(tag)) {
            for (qsizetype next = at;;) {
                while (next < size && isAsciiSpace(html[next]))
                    ++next;
                const QStringView following = next < size && in[next] == u'<' ? tagAt(next) : QStringView();
                if (following.isEmpty())
                    break;
                next += following.size();
                if (startsParagraph(following)) {
                    *to++ = u'\n';
                    at = next;
                    break;
                }
                if (!isLineBreakTag(following))
                    break;
            }
        }
    }
    marks = found;
    out.truncate(to - reinterpret_cast<const char16_t*>(out.constData()));
    return out;
}

// Entities decoded, line breaks made '\n' and the ends trimmed, of a text from which the tags are gone.
QString finished(QString text, bool marks) {
    if (marks) {
        decodeEntities(text);
        text = unifyLineBreaks(std::move(text));
    }
    return trimmedText(std::move(text));
}

} // namespace

QString plainFromHtml(QStringView html) {
    if (findChar(html, u'<') < 0)
        return finished(html.toString(), true);
    bool marks = true;
    QString text = tagsRemoved(html, marks);
    return text.isNull() ? finished(tagsRemovedByExpressions(html.toString()), true) : finished(std::move(text), marks);
}

QString plainFromHtml(const QString& html) {
    return findChar(html, u'<') < 0 ? finished(html, true) : plainFromHtml(QStringView(html));
}

namespace {

// U+FFFE and U+FFFF are not characters at all: no XML reader takes them.
bool carriable(char16_t c) {
    return c >= 0x20 ? c < 0x7F || (c > 0x9F && (c < 0xD800 || c > 0xDFFF) && c < 0xFFFE)
                     : c == u'\n' || c == u'\t';
}

// Drops from the text what cannot be carried, copying it only when it holds such a character; the
// first one, for the message, in `dropped`.
void carry(QString& text, std::optional<char32_t>& dropped) {
    const auto* const data = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    const auto pairAt = [&](qsizetype i) {
        return QChar::isHighSurrogate(data[i]) && i + 1 < size && QChar::isLowSurrogate(data[i + 1]);
    };
    // Eight characters at a time, for the common text that holds nothing to drop, the last eight read
    // over some already read rather than one by one; then one at a time from the first eight that may.
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i space = _mm_set1_epi16(0x1F), lineBreak = _mm_set1_epi16('\n'), tab = _mm_set1_epi16('\t');
    const __m128i c1 = _mm_set1_epi16(0x7F), c1Span = _mm_set1_epi16(0x9F - 0x7F);
    const __m128i surrogate = _mm_set1_epi16(short(0xD800)), surrogateSpan = _mm_set1_epi16(0xDFFF - 0xD800);
    const __m128i zero = _mm_setzero_si128();
    const auto mayDrop = [&](const char16_t* eight) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(eight));
        // x <= limit, unsigned, where the saturated x - limit is 0.
        const __m128i control = _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi16(c, lineBreak), _mm_cmpeq_epi16(c, tab)),
                                                 _mm_cmpeq_epi16(_mm_subs_epu16(c, space), zero));
        const __m128i c1Control = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(c, c1), c1Span), zero);
        const __m128i half = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(c, surrogate), surrogateSpan), zero);
        const __m128i notCharacter = _mm_cmpeq_epi16(_mm_or_si128(c, _mm_set1_epi16(1)), _mm_set1_epi16(-1));
        return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(control, notCharacter), _mm_or_si128(c1Control, half))) != 0;
    };
    while (i + 8 <= size && !mayDrop(data + i))
        i += 8;
    if (i < size && size >= 8 && i + 8 > size && !mayDrop(data + size - 8))
        return;
#endif
    for (; i < size; ++i) {
        if (carriable(data[i]))
            continue;
        if (!pairAt(i))
            break;
        ++i;
    }
    if (i == size)
        return;
    QString out;
    out.reserve(size - 1);
    out.append(QStringView(data, i));
    for (; i < size; ++i) {
        if (carriable(data[i])) {
            out.append(QChar(data[i]));
        } else if (pairAt(i)) {
            out.append(QStringView(data + i, 2));
            ++i;
        } else if (!dropped) {
            dropped = data[i];
        }
    }
    text = std::move(out);
}

// Whether the text at `at` holds the ASCII `word`, in any case; a long s is an s, as Unicode's
// case-blind matching has it.
bool holdsWordAt(QStringView text, qsizetype at, std::string_view word) {
    if (text.size() - at < qsizetype(word.size()))
        return false;
    for (const char letter : word) {
        const QChar ch = text[at++];
        if (!isLetter(ch, letter) && !(letter == 's' && ch.unicode() == u'\u017F'))
            return false;
    }
    return true;
}

bool isAsciiWordCharacter(QChar ch) {
    const char16_t c = ch.unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

} // namespace

bool holdsMedia(QStringView source) {
    // An element that shows media, its name a word of its own after '<', or the mark of Moodle's own
    // files; in any case.
    static constexpr std::array<std::string_view, 7> Names{"img",   "audio",  "video", "object",
                                                          "embed", "iframe", "source"};
    for (qsizetype at = findFirstOf(source, 0, u'<', u'@'); at >= 0; at = findFirstOf(source, at + 1, u'<', u'@')) {
        if (source[at] == QLatin1Char('@')) {
            if (source.mid(at).startsWith(QLatin1String("@@")) && holdsWordAt(source, at + 2, "pluginfile") &&
                source.mid(at + 12).startsWith(QLatin1String("@@")))
                return true;
            continue;
        }
        if (at + 1 == source.size())
            continue;
        const char16_t first = source[at + 1].unicode() | 0x20; // a long s is 0x17F either way
        if (first != u'i' && first != u'a' && first != u'v' && first != u'o' && first != u'e' && first != u's' &&
            first != u'\u017F')
            continue;
        for (const std::string_view name : Names) {
            const qsizetype end = at + 1 + qsizetype(name.size());
            if (holdsWordAt(source, at + 1, name) && (end == source.size() || !isAsciiWordCharacter(source[end])))
                return true;
        }
    }
    return false;
}

namespace {

const std::array<const char*, 4> Ordinals{QT_TRANSLATE_NOOP("Convert", "first"), QT_TRANSLATE_NOOP("Convert", "second"),
                                          QT_TRANSLATE_NOOP("Convert", "third"),
                                          QT_TRANSLATE_NOOP("Convert", "fourth")};

} // namespace

QString quoted(const QString& text) {
    const QString line = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed();
    return QStringLiteral("«%1»").arg(line.size() > 40 ? line.left(39) + QStringLiteral("…") : line);
}

void nameUnfinished(const ExchangeTest& test, Losses& losses, bool noRightAnswerNamedLater) {
    int place = 0;
    for (const ExchangeQuestion& q : test.questions) {
        ++place;
        if ((q.right < 1 || q.right > 4) && !noRightAnswerNamedLater)
            losses.add(q, place,
                       Convert::tr("has no right answer: no student could answer it right; kept without one — "
                                   "mark it in Korvane"));
        if (q.text.trimmed().isEmpty())
            losses.add(q, place, Convert::tr("has no question text; left empty — fill it in Korvane"));
        std::array<bool, 4> empty{};
        for (std::size_t n = 0; n < 4; ++n)
            empty[n] = q.answers[n].trimmed().isEmpty();
        // The answers a question came with, when the rest after them are empty: 3 of a question of three.
        int given = 4;
        while (given > 0 && empty[std::size_t(given - 1)])
            --given;
        const bool trailing =
            given > 0 && given < 4 && std::none_of(empty.begin(), empty.begin() + given, std::identity{});
        if (trailing) {
            QStringList left;
            for (int n = given; n < 4; ++n)
                left << Convert::tr(Ordinals[std::size_t(n)]);
            const QString which = left.size() == 1
                                      ? left.front()
                                      : Convert::tr("%1 and %2")
                                            .arg(left.mid(0, left.size() - 1).join(QStringLiteral(", ")), left.back());
            const QString answers = given == 1 ? Convert::tr("1 answer") : Convert::tr("%1 answers").arg(given);
            losses.add(q, place,
                       (left.size() == 1 ? Convert::tr("holds %1; the %2 is left empty — fill it in Korvane")
                                         : Convert::tr("holds %1; the %2 are left empty — fill them in Korvane"))
                           .arg(answers, which));
            continue;
        }
        for (int n = 1; n <= 4; ++n)
            if (empty[std::size_t(n - 1)])
                losses.add(q, place, Convert::tr("answer %1 is empty; left empty — fill it in Korvane").arg(n));
    }
}

void dropUncarriable(ExchangeTest& test, Losses& losses) {
    int place = 0;
    for (ExchangeQuestion& q : test.questions) {
        ++place;
        std::optional<char32_t> dropped;
        carry(q.text, dropped);
        for (QString& a : q.answers)
            carry(a, dropped);
        if (dropped)
            losses.add(q, place,
                       Convert::tr("holds U+%1, a character no test text may hold; it is left out")
                           .arg(QString::number(uint(*dropped), 16).toUpper().rightJustified(4, QLatin1Char('0'))));
    }
}

std::optional<ExchangeQuestion> singleAnswerQuestion(QString text, std::vector<MarkedAnswer>&& answers, int number,
                                                     qint64 line, Losses& losses, bool unanswered) {
    const auto rights = std::count_if(answers.begin(), answers.end(), [](const MarkedAnswer& a) { return a.first; });
    if (rights != 1 && !(rights == 0 && unanswered)) {
        losses.add(
            number,
            Convert::tr("(line %1) has %2 right answers; a test question has one: dropped").arg(line).arg(rights),
            Loss::Dropped);
        return std::nullopt;
    }
    if (answers.size() < 2) {
        losses.add(number,
                   Convert::tr("(line %1) has %2; a test question has two to four: dropped")
                       .arg(line)
                       .arg(answers.empty() ? Convert::tr("no answers") : Convert::tr("one answer")),
                   Loss::Dropped);
        return std::nullopt;
    }
    // The wrong answers kept, by their place among all the answers: the first three, or three drawn.
    // Most questions have four: they keep every answer, and are spared the lists.
    std::vector<bool> kept;
    const std::size_t room = 4 - std::size_t(rights);
    if (answers.size() > 4) {
        std::vector<std::size_t> wrong;
        for (std::size_t k = 0; k < answers.size(); ++k)
            if (!answers[k].first)
                wrong.push_back(k);
        kept.assign(answers.size(), true);
        if (losses.drawWrongAnswers)
            std::shuffle(wrong.begin(), wrong.end(), *losses.drawWrongAnswers);
        for (std::size_t k = room; k < wrong.size(); ++k)
            kept[wrong[k]] = false;
    }
    ExchangeQuestion q;
    q.text = std::move(text);
    q.number = number;
    q.line = line;
    int n = 0;
    for (std::size_t k = 0; k < answers.size(); ++k) {
        if (!kept.empty() && !kept[k]) {
            losses.add(number, Convert::tr("(line %1) answer %2 %3 left out (the kit holds four)")
                                   .arg(line)
                                   .arg(k + 1)
                                   .arg(quoted(answers[k].second)));
            continue;
        }
        q.answers[std::size_t(n)] = std::move(answers[k].second);
        if (answers[k].first)
            q.right = n + 1;
        ++n;
    }
    return q;
}
