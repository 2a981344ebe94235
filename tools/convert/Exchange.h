#pragma once
// The questions korvane-convert carries between formats, as Unicode text, so that what a format
// cannot hold can be found and reported before anything is written. Each format is one file pair
// here: a reader into an ExchangeTest and a writer from one.

#include "RecordFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string_view>
#include <type_traits>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

struct ExchangeQuestion {
    QString text; // line breaks are '\n'
    std::array<QString, 4> answers;
    int right = 0; // 1..4, 0 for a question never given a right answer
    // Where it stands in the input, for messages that come after questions before it were dropped:
    // its number there (0: its place in the test) and its line (0: none to name).
    int number = 0;
    qint64 line = 0;
};

struct ExchangeTest {
    std::vector<ExchangeQuestion> questions;
    std::optional<int> askCount; // what the input says a run asks, when it says so

    // What a run of the kit's file made of it asks: what the input says, or else half its questions.
    [[nodiscard]] int runAskCount() const { return askCount.value_or(std::max(1, int(questions.size()) / 2)); }
};

// What a loss did to its question: left it out of the output, or wrote it otherwise than the input has it.
enum class Loss { Dropped, Changed };

// Every question that cannot be carried over exactly: its number (from 1), why, and what was done,
// each said once; and the notes on how the input was read, which lose nothing. They are told notes
// first, then question by question, whichever pass over the test found them.
class Losses {
public:
    void add(int question, const QString& why, Loss loss = Loss::Changed) {
        entries_.emplace_back(question, QCoreApplication::translate("Convert", "question %1: %2").arg(question).arg(why));
        (loss == Loss::Dropped ? dropped_ : changed_).insert(question);
    }
    // A question as the input numbers it, with its line when it has one: "question 3: (line 7) …".
    void add(const ExchangeQuestion& q, int place, const QString& why, Loss loss = Loss::Changed) {
        add(q.number > 0 ? q.number : place,
            q.line > 0 ? QCoreApplication::translate("Convert", "(line %1) %2").arg(q.line).arg(why) : why, loss);
    }
    void note(const QString& message) { entries_.emplace_back(0, message); }
    [[nodiscard]] bool any() const { return !dropped_.empty() || !changed_.empty(); }
    [[nodiscard]] QStringList messages() const {
        std::vector<std::pair<int, QString>> sorted = entries_;
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QStringList messages;
        for (auto& [question, message] : sorted)
            messages << std::move(message);
        return messages;
    }
    [[nodiscard]] const std::set<int>& dropped() const { return dropped_; }
    [[nodiscard]] const std::set<int>& changed() const { return changed_; }

    // Which wrong answers a question of more than four keeps: the first three, or, given a source of
    // chance, three drawn with it.
    std::mt19937* drawWrongAnswers = nullptr;

private:
    std::vector<std::pair<int, QString>> entries_; // the question each is of; 0 for a note
    std::set<int> dropped_, changed_;
};

// A reader's outcome: the test, or why the input cannot be read at all (with its line, where known).
struct ReadResult {
    ExchangeTest test;
    QString error;
};

// An answer as a format gives it: whether it is marked right, and its text.
using MarkedAnswer = std::pair<bool, QString>;
// The question the kit can hold: four answers, one of them right. Of more than four, the right one
// and three wrong ones are kept in their order, each left out named; two or three come with the rest
// empty, which nameUnfinished names. Another number of right answers, or fewer than two answers, is a
// loss, named by the question's number and its line in the input, and gives nothing. `unanswered`:
// the format may hold a question not yet given its right answer, as the kit's own file does. The texts
// are moved into the question.
[[nodiscard]] std::optional<ExchangeQuestion> singleAnswerQuestion(QString text, std::vector<MarkedAnswer>&& answers,
                                                                   int number, qint64 line, Losses& losses,
                                                                   bool unanswered = false);

// Whether a question's source shows a picture, a sound or a file (an <img>, a media element, a
// link to Moodle's files), which the kit cannot show.
[[nodiscard]] bool holdsMedia(QStringView source);

// Names every question no student could answer right, or that asks or offers nothing: no right
// answer (unless the writer names it, as one it cannot write), no question text, an empty answer.
void nameUnfinished(const ExchangeTest& test, Losses& losses, bool noRightAnswerNamedLater = false);

// Drops what no format carries as text (a lone surrogate half, a control character other than a line
// break or a tab), naming each question it was dropped from, so that no writer ever sees it.
void dropUncarriable(ExchangeTest& test, Losses& losses);

// The characters of all the test's texts, by which a writer makes room for its output at once: grown
// step by step, a large output would for a moment be held twice over.
[[nodiscard]] qsizetype textLength(const ExchangeTest& test);

// A set of ASCII characters, each looked up without a search.
class AsciiSet {
public:
    constexpr explicit AsciiSet(std::string_view chars) {
        for (const char ch : chars)
            bits_[std::size_t(ch) / 64] |= std::uint64_t{1} << (std::size_t(ch) % 64);
    }
    [[nodiscard]] constexpr bool contains(QChar ch) const {
        const char16_t c = ch.unicode();
        return c < 128 && ((bits_[c / 64] >> (c % 64)) & 1) != 0;
    }

private:
    std::uint64_t bits_[2] = {};
};
// How many characters of the set all the test's texts hold: the room beyond textLength() an output
// takes that writes each of them as more than one.
[[nodiscard]] qsizetype charactersIn(const ExchangeTest& test, AsciiSet which);

// Text files of the exchange formats are UTF-8; anything else is refused, never guessed.
[[nodiscard]] std::optional<QString> decodeUtf8(const QByteArray& bytes);
// An answer or a text as a message quotes it: whole when short, else its start.
[[nodiscard]] QString quoted(const QString& text);
[[nodiscard]] bool isUtf8(const QByteArray& bytes);

// The index of the first of the characters `units` in the text from `from`, or -1: eight characters
// at a time, without the cost of the set-up of Qt's searches, which the many short texts of a reader
// would pay each time.
template <typename... Units>
[[nodiscard]] inline qsizetype findFirstOf(QStringView text, qsizetype from, Units... units) {
    static_assert((std::is_same_v<Units, char16_t> && ...));
    const auto* const data = reinterpret_cast<const char16_t*>(text.data());
    const qsizetype size = text.size();
    const qsizetype start = std::max<qsizetype>(from, 0);
    qsizetype at = start;
#ifdef __SSE2__
    // Where in the eight characters from `eight` one of them is first, as bits, two to a character.
    const auto found = [](const char16_t* eight, auto... wanted) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(eight));
        __m128i equal = _mm_setzero_si128();
        ((equal = _mm_or_si128(equal, _mm_cmpeq_epi16(chunk, _mm_set1_epi16(short(wanted))))), ...);
        return unsigned(_mm_movemask_epi8(equal));
    };
    for (; at + 8 <= size; at += 8)
        if (const unsigned mask = found(data + at, units...); mask != 0)
            return at + __builtin_ctz(mask) / 2;
    // The last few read with the ones before them, which hold none, rather than one by one.
    if (at < size && size - 8 >= start) {
        const unsigned mask = found(data + size - 8, units...);
        return mask != 0 ? size - 8 + __builtin_ctz(mask) / 2 : -1;
    }
#endif
    for (; at < size; ++at)
        if (((data[at] == units) || ...))
            return at;
    return -1;
}
[[nodiscard]] inline qsizetype findChar(QStringView text, char16_t ch, qsizetype from = 0) {
    return findFirstOf(text, from, ch);
}
// Whether the character is one QChar::isSpace() plainly is not, told without a look-up: most texts
// begin and end with one.
[[nodiscard]] inline bool plainlyNoSpace(QChar ch) {
    const char16_t c = ch.unicode();
    return (c > u' ' && c < 0x7F) || (c > 0xA0 && c < 0x1680);
}
// The text without white space at either end, as QStringView::trimmed() cuts it: ASCII white space
// cut here, and Qt asked only where an end may be white space of another kind.
[[nodiscard]] inline QStringView trimmedView(QStringView text) {
    const auto asciiSpace = [](QChar ch) { return ch == QLatin1Char(' ') || (ch >= u'\t' && ch <= u'\r'); };
    while (!text.isEmpty() && asciiSpace(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && asciiSpace(text.back()))
        text.chop(1);
    return text.isEmpty() || (plainlyNoSpace(text.front()) && plainlyNoSpace(text.back())) ? text : text.trimmed();
}
// The same of a text of its own.
[[nodiscard]] inline QString trimmedText(QString text) {
    if (text.isEmpty() || (plainlyNoSpace(text.front()) && plainlyNoSpace(text.back())))
        return text;
    return std::move(text).trimmed();
}

// The lines of a text split at '\n', as views of it: a large file is not held a second time as lines.
class Lines {
public:
    explicit Lines(const QString& text) : text_(text) {}
    // The next line, false after the last one.
    bool next(QStringView& line) {
        if (at_ > text_.size())
            return false;
        qsizetype end = findChar(text_, u'\n', at_);
        if (end < 0)
            end = text_.size();
        line = QStringView(text_).mid(at_, end - at_);
        at_ = end + 1;
        return true;
    }

private:
    const QString& text_;
    qsizetype at_ = 0;
};

// Line breaks of any kind become '\n'.
[[nodiscard]] QString unifyLineBreaks(QString text);
// Plain text from the HTML of a learning system's question (paragraphs and <br> as line breaks). Of
// a text with nothing to change, the result shares the text's characters.
[[nodiscard]] QString plainFromHtml(const QString& html);
// The same from a view, as a text of its own.
[[nodiscard]] QString plainFromHtml(QStringView html);
