#pragma once
// Moodle XML: <question type="multichoice"> with <single>true</single> and four answers.

#include "Exchange.h"

// Category entries are skipped; another type of question, more than one right answer or other than
// four answers is a loss; XML that does not parse is an error, named by its line.
[[nodiscard]] ReadResult readMoodleXml(const QByteArray& utf8, Losses& losses);
[[nodiscard]] ReadResult readMoodleXml(const QString& text, Losses& losses);
// A question with no right answer cannot be written (a loss; the question is left out).
[[nodiscard]] QString writeMoodleXml(const ExchangeTest& test, Losses& losses);
// The same as the bytes of the file, which is how the tool writes it: a large file is not made text on
// the way.
[[nodiscard]] QByteArray writeMoodleXmlUtf8(const ExchangeTest& test, Losses& losses);
