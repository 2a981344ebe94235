#pragma once
// The test file is nothing but TQuestion records back to back, stored byte for byte as they are in
// memory. The layout below is pinned, so a record moves between file and table in one 784-byte copy.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

static_assert(std::endian::native == std::endian::little, "the test file stores little-endian integers");

// A length byte and up to Capacity bytes of Windows-1251 text.
template <std::size_t Capacity> struct ShortString {
    static constexpr std::size_t capacity = Capacity;
    std::uint8_t Length;
    std::array<char, Capacity> Chars;

    // A length byte above the capacity (never written by the editor) reads as the capacity.
    [[nodiscard]] std::string_view bytes() const { return {Chars.data(), std::min<std::size_t>(Length, Capacity)}; }

    // Longer text is cut to the capacity; the bytes after it are zeroed so no old tail reaches the file.
    void assign(std::string_view text) {
        const std::size_t n = std::min(text.size(), Capacity);
        Length = static_cast<std::uint8_t>(n);
        std::copy_n(text.data(), n, Chars.data());
        std::fill(Chars.begin() + static_cast<std::ptrdiff_t>(n), Chars.end(), '\0');
    }
};

struct TQuestion {
    std::int32_t Total;
    std::int32_t AskCount;
    ShortString<255> QuestionText;
    ShortString<128> Answer1;
    ShortString<128> Answer2;
    ShortString<128> Answer3;
    ShortString<128> Answer4;
    std::uint8_t CorrectAnswer;
    std::array<std::uint8_t, 3> Fill;
};

inline constexpr std::size_t RecordSize = 784;

static_assert(sizeof(TQuestion) == RecordSize);
static_assert(offsetof(TQuestion, Total) == 0);
static_assert(offsetof(TQuestion, AskCount) == 4);
static_assert(offsetof(TQuestion, QuestionText) == 8);
static_assert(offsetof(TQuestion, Answer1) == 264);
static_assert(offsetof(TQuestion, Answer2) == 393);
static_assert(offsetof(TQuestion, Answer3) == 522);
static_assert(offsetof(TQuestion, Answer4) == 651);
static_assert(offsetof(TQuestion, CorrectAnswer) == 780);
static_assert(offsetof(TQuestion, Fill) == 781);

// The counts a test may have: what the editor writes, the runner runs and korvane-convert writes.
inline constexpr std::int32_t MaxTotal = 300;
inline constexpr std::int32_t MaxAskCount = 150;
// 1..150 asked of at most 300 questions, and at least twice as many questions as asked.
[[nodiscard]] constexpr bool countsFit(std::int64_t total, std::int64_t askCount) {
    return askCount >= 1 && askCount <= MaxAskCount && total <= MaxTotal && 2 * askCount <= total;
}

// A row made from RawRow is left as its memory holds it: only for a read that fills it right away.
struct RawRow {};

// The standard allocator, but for RawRow rows: a whole test is read into rows that nothing zeroes
// first. Every other new row is all zero, as with std::allocator.
template <typename T> struct RowAllocator : std::allocator<T> {
    template <typename U> struct rebind {
        using other = RowAllocator<U>;
    };
    RowAllocator() = default;
    template <typename U> RowAllocator(const RowAllocator<U>&) noexcept {}
    template <typename U, typename... Args> void construct(U* place, Args&&... args) {
        std::construct_at(place, std::forward<Args>(args)...);
    }
    template <typename U> void construct(U* place, RawRow) noexcept { ::new (static_cast<void*>(place)) U; }
    friend bool operator==(const RowAllocator&, const RowAllocator&) noexcept { return true; }
};

// The question table: Total + 1 rows, row 0 never read from or written to a file. A resize keeps the
// rows that survive it and adds all-zero rows (vector value-initialises them).
using QuestionTable = std::vector<TQuestion, RowAllocator<TQuestion>>;

// The answers of a record by number 1..4.
[[nodiscard]] inline const ShortString<128>& answer(const TQuestion& q, int number) {
    const std::array answers{&q.Answer1, &q.Answer2, &q.Answer3, &q.Answer4};
    return *answers.at(static_cast<std::size_t>(number - 1));
}
[[nodiscard]] inline ShortString<128>& answer(TQuestion& q, int number) {
    return const_cast<ShortString<128>&>(answer(std::as_const(q), number));
}

// What a question of the pool needs before a student can answer it: a right answer among its four,
// and none of its answers empty. The editor saves it without them; korvane-take will not give it.
[[nodiscard]] inline bool hasRightAnswer(const TQuestion& q) { return q.CorrectAnswer >= 1 && q.CorrectAnswer <= 4; }
[[nodiscard]] inline bool hasEmptyAnswer(const TQuestion& q) {
    return q.Answer1.bytes().empty() || q.Answer2.bytes().empty() || q.Answer3.bytes().empty() ||
           q.Answer4.bytes().empty();
}
