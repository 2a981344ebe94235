#pragma once
// CSV as spreadsheets make it, one question a row under the header
// question,answer1,answer2,answer3,answer4,right (or вопрос;ответ1;…;правильный): the separator is the
// one the header uses (comma, semicolon or tab), and the right answer 1..4, А..Г or A..D, or 0 for
// none. Written with a byte order mark, so that a spreadsheet opens it as UTF-8.

#include "Exchange.h"

[[nodiscard]] ReadResult readCsv(const QString& text, Losses& losses);
[[nodiscard]] QString writeCsv(const ExchangeTest& test, QChar separator = QLatin1Char(','));
