#pragma once
// A batch of scanned pages into the class's results folder: each sheet read becomes one report in the
// runner's own format, delivered as korvane-take delivers one. A sheet with a row that is not clear
// is held, with a crop of each such row, in the folder's hidden .korvane-review, and gets its report
// once the teacher has decided (ReviewQueue). A page that is not a sheet of the test, or one scanned
// before, is refused with the reason, and nothing of it is written as a result. review.jsonl in the
// folder lists, one JSON object a line, every row waiting and every page refused.

#include "RunReport.h"
#include "SheetReader.h"

#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

inline const QString HeldFolderName = QStringLiteral(".korvane-review");
inline const QString ReviewListName = QStringLiteral("review.jsonl");

struct ScanTest {
    QString name; // the file's name, without its folder
    QString digest;
    LoadedTest loaded;
};

// A page read into a sheet, kept for the checked copies.
struct CheckedSheet {
    QImage page;                    // straightened
    std::vector<RowReading> rows;
    std::vector<sheet::Code::Position> positions;
    Report report;                  // answers as read; rows held for review have none yet
    QSet<int> held;                 // positions (items) waiting for review
};

class Scanner {
public:
    Scanner(const ScanTest& test, QString folder);

    // Reads one page of `file` (page numbers from 1); an empty image is a page that could not be
    // decoded.
    void page(const QString& file, int pageNumber, const cv::Mat& grey);
    // A file that could not be read at all.
    void unreadable(const QString& file, const QString& why);
    // Ends the batch: a sheet of several pages not yet whole is refused.
    void finish();

    struct Summary {
        int pages = 0, written = 0, held = 0, rowsToReview = 0, refused = 0;
        QStringList refusals; // "FILE, page N: why"
        QStringList errors;   // what could not be written, and why
    };
    [[nodiscard]] const Summary& summary() const { return summary_; }
    // Every sheet read, when asked for, to write the checked copies.
    void keepSheets(bool keep) { keepSheets_ = keep; }
    [[nodiscard]] const std::vector<CheckedSheet>& sheets() const { return sheets_; }

private:
    struct Part {
        QString file;
        int page = 0;
        SheetReading reading;
        QString image;
        QImage straight; // the whole page, for the checked copies when they are asked for
    };
    void refuse(const QString& file, int page, const QString& why);
    void take(std::vector<Part> parts);
    void appendReview(const QJsonObject& line);

    const ScanTest& test_;
    QString folder_;
    QSet<QString> images_;   // pages already read: reports, held sheets, this batch
    QSet<QString> students_; // "variant/student" of named sheets already read
    std::vector<Part> open_; // the pages so far of a sheet of several
    Summary summary_;
    bool keepSheets_ = false;
    std::vector<CheckedSheet> sheets_;
};

// The rows waiting for review in a results folder, and the teacher's decisions on them.
class ReviewQueue {
public:
    explicit ReviewQueue(QString folder);

    struct Entry {
        QString sheet; // the held sheet's id
        QString file;
        int page = 0, variant = 0, number = 0;
        QString student;
        QString described; // "кружки А и В закрашены"
        QImage crop;
    };
    [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }
    [[nodiscard]] int decided() const { return decided_; }

    // Decides entry `index`: bubble 0..3, or -1 for no answer. When it was its sheet's last row, the
    // sheet's report is delivered. False and why when the decision could not be kept.
    bool decide(std::size_t index, int bubble, QString& why);
    // The report written by the last decision, when it wrote one.
    [[nodiscard]] const QString& lastReport() const { return lastReport_; }

private:
    QString folder_;
    std::vector<Entry> entries_;
    std::vector<bool> done_;
    int decided_ = 0;
    QString lastReport_;
};

// korvane-scan's own reading of a test file: refused, with the reason, as korvane-take refuses it.
[[nodiscard]] std::optional<ScanTest> loadScanTest(const QString& path, QString& why);

// The checked copies: each sheet as a page, every read answer circled, green where right and red
// where wrong, the right answer marked, and the score and grade at the top. False when it could not
// be written.
bool writeCheckedPdf(const QString& path, const std::vector<CheckedSheet>& sheets, QString& why);
