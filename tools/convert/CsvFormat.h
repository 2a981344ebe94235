#pragma once
// CSV as RFC 4180 has it, UTF-8, one question a row under the header
// question,answer1,answer2,answer3,answer4,right ("right" 1..4, or 0 for none).

#include "Exchange.h"

[[nodiscard]] ReadResult readCsv(const QString& text, Losses& losses);
[[nodiscard]] QString writeCsv(const ExchangeTest& test);
