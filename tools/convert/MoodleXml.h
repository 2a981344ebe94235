#pragma once
// Moodle XML: <question type="multichoice"> with <single>true</single> and four answers.

#include "Exchange.h"

// Category entries are skipped; another type of question, more than one right answer or other than
// four answers is a loss; XML that does not parse is an error, named by its line.
[[nodiscard]] ReadResult readMoodleXml(const QString& text, Losses& losses);
// A question with no right answer cannot be written (a loss; the question is left out).
[[nodiscard]] QString writeMoodleXml(const ExchangeTest& test, Losses& losses);
