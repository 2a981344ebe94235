#pragma once
// GIFT, the plain-text exchange format of Moodle: single-answer questions with four answers.

#include "Exchange.h"

// Comments, $CATEGORY lines and ::titles:: are skipped; a question with other than four answers or
// other than one right answer is a loss. Markup the format cannot read (an unclosed brace) is an error.
[[nodiscard]] ReadResult readGift(const QString& text, Losses& losses);
// A question with no right answer cannot be written: GIFT needs one (a loss; the question is left out).
[[nodiscard]] QString writeGift(const ExchangeTest& test, Losses& losses);
