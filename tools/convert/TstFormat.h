#pragma once
// The kit's own test file: 784-byte records, texts in Windows-1251 (common/).

#include "Exchange.h"
#include "TQuestion.h"

#include <QString>

// Reads every question the file's counts (record 0) say it holds, and its ask count.
// A right answer above 4 is a loss of its question, named in `losses` when given.
[[nodiscard]] ReadResult readTst(const QString& path, Losses* losses = nullptr);
// The records of the test with the given counts. A text the file cannot hold exactly is a loss: cut
// to its field and with "?" for what the code page lacks, as the editor would store it.
[[nodiscard]] QuestionTable tstRecords(const ExchangeTest& test, int askCount, Losses& losses);
