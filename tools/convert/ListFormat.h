#pragma once
// The readable list examples/sample.txt is written in: "ask N" sets how many a run asks; a question
// is one or more "? " lines, then four answers, "+ " the right one and "- " the others; lines that
// start with "#" are comments.

#include "Exchange.h"

[[nodiscard]] ReadResult readList(const QString& text, Losses& losses);
[[nodiscard]] QString writeList(const ExchangeTest& test, int askCount, Losses& losses);
