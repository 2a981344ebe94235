#pragma once
// The class's results on paper: per test, the table of runs sorted by name, a bar chart of the grades
// 0–5, and the analysis of each question, with its text and answers when the test file is given.

#include "ClassResults.h"

#include <QByteArray>
#include <optional>

struct LoadedTest;

// Nothing when it would need more than `pageLimit` pages.
[[nodiscard]] std::optional<QByteArray> resultsPdf(const std::vector<TestResults>& tests, const LoadedTest* texts,
                                                   int pageLimit = 2000);
