#pragma once
// A field of a CSV file as spreadsheets read it (RFC 4180): quoted, its quotes doubled, whenever it
// holds a separator of any kind, a quote, a line break, or white space at either end.

#include <QChar>
#include <QString>

[[nodiscard]] QString csvField(const QString& value, QChar separator);
