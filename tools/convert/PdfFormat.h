#pragma once
// A printable test: A4, a title line, numbered questions with answers lettered А–Г, and on the
// last page the answer key. Several variants each get their own question order and key.

#include "Exchange.h"

#include <random>

struct PdfOptions {
    QString title;
    int variants = 1;
    int askCount = 0;            // questions in each variant, drawn without repetition; 0 for all
    bool shuffleAnswers = false; // done here per variant, so each variant has its own order
};

// The PDF's bytes. Each variant after the first has its questions in an order of its own.
[[nodiscard]] QByteArray writePdf(const ExchangeTest& test, const PdfOptions& options, std::mt19937& random);
// The four answers in a new order, the right-answer mark moved with them.
void shuffleAnswers(ExchangeQuestion& question, std::mt19937& random);
