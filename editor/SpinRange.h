#pragma once
// The rules of an integer spin field, in one place for the real widget and for tests: a number is
// kept within the range, and text that is not a number reads as the minimum.

#include <QString>
#include <algorithm>

struct SpinRange {
    int minimum;
    int maximum;

    [[nodiscard]] int bring(int value) const { return std::clamp(value, minimum, std::max(minimum, maximum)); }
    [[nodiscard]] int read(const QString& text) const {
        bool number = false;
        const int value = text.trimmed().toInt(&number);
        return number ? bring(value) : minimum;
    }
};
