#pragma once
// Where a report goes: into the class's results folder, under a name no other run takes, or, when
// that folder cannot be written, into a pending folder of the student's own, from which the next
// korvane-take with results on delivers it. A report is never half-written under its final name, and
// never replaces another.

#include <QByteArray>
#include <QString>
#include <optional>

// Writes `bytes` into `folder` as `name`.json, or `name`-2.json and on when that is taken: first as a
// hidden temporary file, flushed to the disk, then renamed without replacing. The name it was given,
// or why it could not be written (in Russian, as the student is told).
struct Delivered {
    QString fileName; // empty when not delivered
    QString error;
};
[[nodiscard]] Delivered deliverReport(const QByteArray& bytes, const QString& folder, const QString& name);

// ~/.local/share/korvane/pending, where reports wait for the results folder.
[[nodiscard]] QString pendingFolder();

// Moves every report waiting in the pending folder into `folder`; how many were delivered, and how
// many still wait.
struct PendingMoved {
    int delivered = 0;
    int waiting = 0;
};
PendingMoved deliverPending(const QString& folder);

// The name a report takes: when it is written, the host and the process, YYYYMMDD-HHMMSS-HOST-PID,
// with only letters, digits, '.' and '-' from the host's name.
[[nodiscard]] QString reportName(const QString& host, qint64 pid);
