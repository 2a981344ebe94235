#pragma once
// The private folder a test runs in: made new under TMPDIR for each run, holding the copy of the test
// and the runner's report, and removed when the run ends. Each holds the process that made it, so
// that one left behind by a korvane-take that was killed is removed by the next one to start.

#include <QString>

class PrivateFolder {
public:
    // Made at once; path() is empty when it could not be.
    PrivateFolder();
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    [[nodiscard]] const QString& path() const { return path_; }
    [[nodiscard]] QString filePath(const QString& name) const { return path_ + QLatin1Char('/') + name; }

    // Removes the folders under TMPDIR that this user's korvane-take processes made and that no such
    // process still holds; how many it removed.
    static int removeStale();

private:
    QString path_;
};
