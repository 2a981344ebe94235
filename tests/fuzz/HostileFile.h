#pragma once
// What must hold for any bytes given as a test file, checked by the fuzz targets and, on every kept
// input, by the ordinary test suite. Each check works in the current folder and returns an empty
// string when everything held, or what went wrong.

#include <QByteArray>
#include <QString>

// The runner loads the bytes as test.tst and, when it accepts them, takes a whole run answering in a
// pattern drawn from the bytes.
[[nodiscard]] QString checkRunnerOn(const QByteArray& bytes);

// The editor opens the bytes, goes to and accepts every row, saves back, and opens the file again.
[[nodiscard]] QString checkEditorOn(const QByteArray& bytes);

// The bytes as a text file of each exchange format: whatever a reader accepts is written to every
// format, and each output must read back.
[[nodiscard]] QString checkConverterOn(const QByteArray& bytes);

// The bytes as a run's report: what the reader accepts is consistent, writes back to the same report,
// and goes through the class's figures and CSV with figures in their ranges.
[[nodiscard]] QString checkReportOn(const QByteArray& bytes);
