/*
 * Turns scanned pages into reports for one test, and later settles the rows that scanning left
 * open. Scanner::page() checks a page, gathers the pages of a sheet in open_ and hands a whole
 * sheet to take(), which delivers its report or stores it as JSON, with row crops, in the held
 * folder. finish() has to follow the last page, because a sheet still short of pages is refused
 * there. ReviewQueue works from those held files: decide() writes one answer into the stored
 * report and delivers it when no row is left. Both classes update review.jsonl through
 * rewriteReviewList().
 */
#include "Scanning.h"

#include "ClassResults.h"
#include "Delivery.h"
#include "RecordFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSysInfo>
#include <QUuid>

namespace {

// The context of this file's messages in translations/korvane_ru.ts.
class Scan {
    Q_DECLARE_TR_FUNCTIONS(Scan)
};

// A page is known by its exact pixels: the same image fed again gives the same digest, while the
// same paper scanned anew practically never does.
QString pixelDigest(const cv::Mat& grey) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Row by row, because the rows of a cv::Mat may have padding between them; `cols` bytes a row
    // holds for one byte a pixel.
    for (int y = 0; y < grey.rows; ++y)
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(grey.ptr(y)), qsizetype(grey.cols)));
    return QString::fromLatin1(hash.result().toHex());
}

// Variant 2 and student "X" give "2/X". The variant is a number, so the first slash ends it
// whatever the name contains, and the name goes in last, so a percent sign in it is not taken for
// a placeholder.
QString studentKey(int variant, const QString& student) {
    return QStringLiteral("%1/%2").arg(variant).arg(student);
}

QJsonArray darknessArray(const std::array<double, 4>& d) {
    QJsonArray out;
    // To three decimals: 0.12345 becomes 123.45, is rounded to 123 and stored as 0.123.
    for (const double v : d)
        out.append(std::round(v * 1000) / 1000);
    return out;
}

std::optional<QJsonObject> readObject(const QString& path) {
    QFile file(path);
    // The size is looked at before reading, so an oversized file is not loaded. A held file wraps
    // a report together with its pending rows, so it may be larger than MaxReportBytes.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 4 * MaxReportBytes)
        return std::nullopt;
    // Broken JSON gives a null document, which is not an object, so it ends in nullopt too.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

bool saveObject(const QString& path, const QJsonObject& object) {
    return saveWholeFile(path, QJsonDocument(object).toJson(QJsonDocument::Compact)).saved();
}

// review.jsonl without the lines of `sheet` (of its row printed as `number` alone, when given), or with
// `line` added.
bool rewriteReviewList(const QString& folder, const QString& dropSheet, int dropNumber,
                       const std::optional<QJsonObject>& line) {
    // The list is read whole, filtered and written anew, even to add one line. An empty
    // `dropSheet` drops nothing; a `dropNumber` of 0 drops all lines of the sheet.
    const QString path = folder + QLatin1Char('/') + ReviewListName;
    QByteArray kept;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& old : file.readAll().split('\n')) {
            // Splitting leaves an empty piece after the last newline; kept, it would add a blank
            // line at each rewrite.
            if (old.trimmed().isEmpty())
                continue;
            const QJsonObject o = QJsonDocument::fromJson(old).object();
            // Refused pages have a null sheet, which reads as an empty string. Without the
            // isEmpty() test, a call that only adds a line would match them and drop them.
            if (!dropSheet.isEmpty() && o.value(QStringLiteral("sheet")).toString() == dropSheet &&
                (dropNumber == 0 || o.value(QStringLiteral("number")).toInt() == dropNumber))
                continue;
            kept += old + '\n';
        }
        file.close();
    }
    if (line)
        kept += QJsonDocument(*line).toJson(QJsonDocument::Compact) + '\n';
    return saveWholeFile(path, kept).saved();
}

QString reportFileName() {
    return QStringLiteral("paper-") + reportName(QSysInfo::machineHostName(), QCoreApplication::applicationPid());
}

} // namespace

std::optional<ScanTest> loadScanTest(const QString& path, QString& why) {
    ScanTest test;
    test.loaded = readTestFile(path);
    if (!test.loaded.runnable()) {
        why = problemText(test.loaded, QFileInfo(path).size());
        return std::nullopt;
    }
    test.name = QFileInfo(path).fileName();
    // Compared in page() with the digest in a sheet's QR code, and in the constructor with that of
    // earlier reports.
    test.digest = testDigest(test.loaded);
    return test;
}

// `test` is kept by reference, so it must outlive the Scanner.
Scanner::Scanner(const ScanTest& test, QString folder) : test_(test), folder_(std::move(folder)) {
    // What was read before: the reports of paper runs in the folder, and the sheets still held.
    for (const Report& report : readReports(folder_).reports) {
        if (!report.paper || report.testDigest != test_.digest)
            continue;
        // A report records the image of its sheet's first page alone. Later pages fed again in
        // another batch normally fall with it: once page 1 is refused, they have no page 1 before
        // them.
        images_.insert(report.paper->image);
        // Sheets without a name cannot be told apart by student, so for them the image is the only
        // check.
        if (!report.student.isEmpty())
            students_.insert(studentKey(report.paper->variant, report.student));
    }
    const QDir held(folder_ + QLatin1Char('/') + HeldFolderName);
    for (const QString& entry : held.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        const std::optional<QJsonObject> o = readObject(held.filePath(entry));
        if (!o)
            continue;
        images_.insert(o->value(QStringLiteral("image")).toString());
        const QJsonObject report = o->value(QStringLiteral("report")).toObject();
        const QString student = report.value(QStringLiteral("student")).toString();
        if (!student.isEmpty())
            students_.insert(studentKey(report.value(QStringLiteral("scan")).toObject().value(QStringLiteral("variant")).toInt(),
                                        student));
    }
}

// A failed write becomes an entry in the summary's errors and does not stop the batch.
void Scanner::appendReview(const QJsonObject& line) {
    if (!rewriteReviewList(folder_, QString(), 0, line))
        summary_.errors << Scan::tr("%1: cannot be written").arg(QDir(folder_).filePath(ReviewListName));
}

// Page 0 stands for the whole file, and the message then names no page. The null sheet written
// below keeps the line in the list when a held sheet's lines are dropped.
void Scanner::refuse(const QString& file, int page, const QString& why) {
    ++summary_.refused;
    // The page number is passed as a string so that all three values go in with one arg() call: a
    // "%2" inside a file name is then left as it is.
    summary_.refusals << (page > 0 ? Scan::tr("%1, page %2: %3").arg(file, QString::number(page), why)
                                   : QStringLiteral("%1: %2").arg(file, why));
    appendReview({{QStringLiteral("sheet"), QJsonValue::Null},
                  {QStringLiteral("file"), file},
                  {QStringLiteral("page"), page},
                  {QStringLiteral("row"), QJsonValue::Null},
                  {QStringLiteral("reason"), why}});
}

void Scanner::unreadable(const QString& file, const QString& why) {
    refuse(file, 0, why);
}

void Scanner::page(const QString& file, int pageNumber, const cv::Mat& grey) {
    ++summary_.pages;
    if (grey.empty()) {
        refuse(file, pageNumber, Scan::tr("the page cannot be decoded"));
        return;
    }
    Part part{file, pageNumber, readSheet(grey), pixelDigest(grey), {}};
    if (!part.reading.refusal.isEmpty()) {
        refuse(file, pageNumber, part.reading.refusal);
        return;
    }
    const sheet::Code& code = part.reading.code;
    // The code carries raw bytes and the test lowercase hex text, so the bytes are converted
    // first.
    if (QString::fromLatin1(code.digest.toHex()) != test_.digest) {
        refuse(file, pageNumber, Scan::tr("a sheet of another test (its digest differs)"));
        return;
    }
    // Rows count from 1 up to Total. take() indexes Questions with them unchecked, so a row
    // outside this range must not get past here.
    for (const sheet::Code::Position& p : code.positions)
        if (p.row < 1 || p.row > test_.loaded.Total) {
            refuse(file, pageNumber, Scan::tr("its QR code names row %1, which the test does not have").arg(p.row));
            return;
        }
    // Checked before the order of pages, so a repeat does not break an open sheet: page 1, the
    // same page 1 again, then page 2 still makes a whole sheet of two.
    if (images_.contains(part.image)) {
        refuse(file, pageNumber, Scan::tr("this page was scanned before"));
        return;
    }
    // The pages of a sheet of several come one after another.
    if (!open_.empty()) {
        const sheet::Code& last = open_.back().reading.code;
        // On a mismatch the pages gathered so far are refused, but the new page goes on, as it may
        // start the next sheet. Page 1 of 3 followed by page 3: 3 is not 1 + 1, so page 1 is
        // refused here and page 3 by the test below.
        if (code.page != last.page + 1 || code.variant != last.variant || code.student != last.student ||
            code.pages != last.pages) {
            for (const Part& p : open_)
                refuse(p.file, p.page, Scan::tr("the other pages of its sheet do not follow it"));
            open_.clear();
        }
    }
    if (open_.empty() && code.page != 1) {
        refuse(file, pageNumber, Scan::tr("page %1 of a sheet whose page 1 does not come before it").arg(code.page));
        return;
    }
    // Asked at page 1 only, as later pages belong to a sheet already let in. take() records the
    // name once the sheet is whole, so one left incomplete does not block the student's next try.
    if (code.page == 1 && !code.student.isEmpty() && students_.contains(studentKey(code.variant, code.student))) {
        refuse(file, pageNumber, Scan::tr("%1's sheet of variant %2 was scanned before").arg(code.student).arg(code.variant));
        return;
    }
    // Recorded after all the checks, so a page refused above can be fed again.
    images_.insert(part.image);
    // Done now because the Part does not keep `grey`.
    if (keepSheets_)
        part.straight = straightPage(grey, part.reading);
    open_.push_back(std::move(part));
    // A sheet of one page satisfies this at once, 1 being equal to 1.
    if (open_.back().reading.code.page == open_.back().reading.code.pages) {
        std::vector<Part> whole = std::move(open_);
        // A moved-from vector has no guaranteed content; clear() makes sure the next sheet starts
        // from none.
        open_.clear();
        take(std::move(whole));
    }
}

void Scanner::finish() {
    // page() notices a broken sheet only when another page arrives, so the last sheet of a batch
    // has to be caught here.
    for (const Part& p : open_)
        refuse(p.file, p.page, Scan::tr("the other pages of its sheet are missing"));
    open_.clear();
}

void Scanner::take(std::vector<Part> parts) {
    // The first page stands for the sheet: its code gives variant and student, its image the id.
    // Both references point into `parts`, which must stay unchanged below.
    const Part& first = parts.front();
    const sheet::Code& code = first.reading.code;
    if (!code.student.isEmpty())
        students_.insert(studentKey(code.variant, code.student));
    Report report;
    report.testName = test_.name;
    report.testDigest = test_.digest;
    report.total = test_.loaded.Total;
    report.askCount = test_.loaded.AskCount;
    report.started = report.ended = QDateTime::currentDateTime();
    report.finished = true;
    report.student = code.student;
    // Counted once, as a run on screen is, wherever its file is copied.
    report.runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::vector<QJsonObject> pending;
    // The first 16 hex digits of the first page's digest name the held JSON file and the crops,
    // and are the "sheet" value in review.jsonl.
    const QString id = first.image.left(16);
    std::int32_t asked = 0;
    for (const Part& part : parts) {
        const sheet::Code& c = part.reading.code;
        // readSheet() makes one row for each position, in the same order, so `k` serves both
        // lists.
        for (std::size_t k = 0; k < c.positions.size(); ++k) {
            const sheet::Code::Position& p = c.positions[k];
            const RowReading& row = part.reading.rows[k];
            const std::uint8_t correct = test_.loaded.Questions[std::size_t(p.row)].CorrectAnswer;
            // `order` maps a printed bubble to the test's own answer, counted from 0. With order
            // {2, 0, 3, 1} and bubble 1, order[1] is 0 and chosen becomes 1. Zero means no answer,
            // for an empty row and for one awaiting review alike.
            const std::uint8_t chosen =
                row.state == RowReading::State::Answer ? std::uint8_t(p.order[std::size_t(row.bubble)] + 1) : 0;
            report.items.push_back({p.row, chosen, correct});
            if (row.state == RowReading::State::Review) {
                const QString crop = QStringLiteral("%1-%2.png").arg(id).arg(row.number);
                QJsonArray order;
                for (const std::uint8_t o : p.order)
                    order.append(int(o));
                // The item index runs over the whole sheet: after a first page of 20 rows, the
                // first row of page 2 is item 20. decide() finds the question by it.
                pending.push_back({{QStringLiteral("item"), qint64(report.items.size() - 1)},
                                   {QStringLiteral("file"), part.file},
                                   {QStringLiteral("page"), part.page},
                                   {QStringLiteral("number"), row.number},
                                   {QStringLiteral("row"), p.row},
                                   {QStringLiteral("order"), order},
                                   {QStringLiteral("darkness"), darknessArray(row.darkness)},
                                   {QStringLiteral("ink"), darknessArray(row.ink)},
                                   {QStringLiteral("described"), describeRow(row)},
                                   {QStringLiteral("reason"), row.reason},
                                   {QStringLiteral("crop"), crop}});
                // Saving an image does not create its folder, so this comes first.
                QDir().mkpath(folder_ + QLatin1Char('/') + HeldFolderName);
                rowCrop(part.reading, row.slot).save(folder_ + QLatin1Char('/') + HeldFolderName + QLatin1Char('/') + crop);
            }
        }
        asked += std::int32_t(c.positions.size());
    }
    report.paper = PaperSource{first.file, first.page, code.variant, asked, first.image};
    // Rows awaiting review have chosen 0 and do not count yet; decide() counts again after each
    // answer.
    report.rightCount = std::int32_t(std::count_if(report.items.begin(), report.items.end(), [](const RunRecord::Item& i) {
        return i.chosen != 0 && i.chosen == i.correct;
    }));
    if (keepSheets_) {
        CheckedSheet checked{first.straight, first.reading.rows, code.positions, report, {}};
        // In the report a held row looks the same as an unanswered one, so the items waiting are
        // listed apart.
        for (const QJsonObject& p : pending)
            checked.held.insert(p.value(QStringLiteral("item")).toInt());
        sheets_.push_back(std::move(checked));
    }
    if (pending.empty()) {
        const Delivered delivered = deliverReport(toJson(report), folder_, reportFileName());
        if (delivered.fileName.isEmpty())
            summary_.errors << Scan::tr("%1, page %2: its report cannot be written into %3 (%4)")
                                   .arg(first.file)
                                   .arg(first.page)
                                   .arg(folder_, delivered.error);
        else
            ++summary_.written;
        return;
    }
    QJsonArray pendingArray;
    for (const QJsonObject& p : pending)
        pendingArray.append(p);
    // The constructor of Scanner reads "image" and "report" back to recognise the sheet;
    // ReviewQueue reads "report" and "pending".
    const QJsonObject held{{QStringLiteral("image"), first.image},
                           {QStringLiteral("report"), QJsonDocument::fromJson(toJson(report)).object()},
                           {QStringLiteral("pending"), pendingArray}};
    // Saved before the rows are listed, so review.jsonl does not point to a sheet that could not
    // be stored.
    if (!saveObject(folder_ + QLatin1Char('/') + HeldFolderName + QLatin1Char('/') + id + QStringLiteral(".json"), held)) {
        summary_.errors << Scan::tr("%1, page %2: cannot be held for review in %3").arg(first.file).arg(first.page).arg(folder_);
        return;
    }
    ++summary_.held;
    summary_.rowsToReview += int(pending.size());
    for (const QJsonObject& p : pending)
        appendReview({{QStringLiteral("sheet"), id},
                      {QStringLiteral("file"), p.value(QStringLiteral("file"))},
                      {QStringLiteral("page"), p.value(QStringLiteral("page"))},
                      {QStringLiteral("variant"), code.variant},
                      {QStringLiteral("student"), code.student},
                      {QStringLiteral("number"), p.value(QStringLiteral("number"))},
                      {QStringLiteral("row"), p.value(QStringLiteral("row"))},
                      {QStringLiteral("darkness"), p.value(QStringLiteral("darkness"))},
                      {QStringLiteral("ink"), p.value(QStringLiteral("ink"))},
                      {QStringLiteral("reason"), p.value(QStringLiteral("reason"))}});
}

ReviewQueue::ReviewQueue(QString folder) : folder_(std::move(folder)) {
    const QDir held(folder_ + QLatin1Char('/') + HeldFolderName);
    // Sorted by name, so the entries come in the same order each time the queue is opened.
    for (const QString& entry : held.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        const std::optional<QJsonObject> o = readObject(held.filePath(entry));
        if (!o)
            continue;
        const QJsonObject report = o->value(QStringLiteral("report")).toObject();
        const QJsonArray pending = o->value(QStringLiteral("pending")).toArray();
        for (const QJsonValue& v : pending) {
            const QJsonObject p = v.toObject();
            Entry e;
            // Removes ".json" and leaves the sheet's id, from which decide() builds the path
            // again.
            e.sheet = QFileInfo(entry).completeBaseName();
            e.file = p.value(QStringLiteral("file")).toString();
            e.page = p.value(QStringLiteral("page")).toInt();
            e.variant = report.value(QStringLiteral("scan")).toObject().value(QStringLiteral("variant")).toInt();
            e.number = p.value(QStringLiteral("number")).toInt();
            e.student = report.value(QStringLiteral("student")).toString();
            e.described = p.value(QStringLiteral("described")).toString();
            e.crop = QImage(held.filePath(p.value(QStringLiteral("crop")).toString()));
            entries_.push_back(std::move(e));
        }
    }
    // Decided entries stay in the list and are only flagged, so the indexes a caller holds remain
    // valid.
    done_.assign(entries_.size(), false);
}

bool ReviewQueue::decide(std::size_t index, int bubble, QString& why) {
    // Cleared first, so that a failed decision does not leave the name of an earlier report.
    lastReport_.clear();
    if (index >= entries_.size() || done_[index]) {
        why = Scan::tr("already decided");
        return false;
    }
    const Entry& e = entries_[index];
    const QString heldDir = folder_ + QLatin1Char('/') + HeldFolderName;
    const QString path = heldDir + QLatin1Char('/') + e.sheet + QStringLiteral(".json");
    // Read anew for each decision, since an earlier one on the same sheet has changed the file.
    std::optional<QJsonObject> o = readObject(path);
    if (!o) {
        why = Scan::tr("%1 cannot be read").arg(path);
        return false;
    }
    QJsonArray pending = o->value(QStringLiteral("pending")).toArray();
    QJsonObject report = o->value(QStringLiteral("report")).toObject();
    QJsonArray questions = report.value(QStringLiteral("questions")).toArray();
    // Which of the sheet's pending rows this is: they are kept in order, each once.
    qsizetype at = -1;
    // Found by number, because places shift as rows are removed: with 3, 7 and 9 pending, 9 moves
    // from index 2 to 1 once 7 is decided.
    for (qsizetype k = 0; k < pending.size(); ++k)
        if (pending[k].toObject().value(QStringLiteral("number")).toInt() == e.number)
            at = k;
    if (at < 0) {
        why = Scan::tr("already decided");
        return false;
    }
    const QJsonObject p = pending[at].toObject();
    const int item = p.value(QStringLiteral("item")).toInt();
    QJsonObject q = questions[item].toObject();
    const QJsonArray order = p.value(QStringLiteral("order")).toArray();
    // The same conversion as in take(): the bubble goes through the printed order to an answer
    // counted from 1. `bubble` must not exceed 3.
    q.insert(QStringLiteral("chosen"), bubble < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(order[bubble].toInt() + 1));
    // QJsonArray hands out copies, so the changed question has to be put back, and the array back
    // into the report.
    questions[item] = q;
    report.insert(QStringLiteral("questions"), questions);
    pending.removeAt(at);
    // The counts follow the answers: read back through the report's own reader, then written anew.
    int right = 0;
    for (const QJsonValue& v : questions) {
        const QJsonObject x = v.toObject();
        // A null would read as 0 through toInt(), so unanswered questions are ruled out before
        // comparing.
        right += !x.value(QStringLiteral("chosen")).isNull() &&
                 x.value(QStringLiteral("chosen")).toInt() == x.value(QStringLiteral("right")).toInt();
    }
    report.insert(QStringLiteral("right"), right);
    const int asked = report.value(QStringLiteral("asked")).toInt();
    report.insert(QStringLiteral("grade"), asked > 0 ? grade(right, asked) : 0);
    // While rows remain, the sheet stays held with the new answer inside, and just this row's line
    // leaves the list.
    if (!pending.isEmpty()) {
        o->insert(QStringLiteral("pending"), pending);
        o->insert(QStringLiteral("report"), report);
        if (!saveObject(path, *o)) {
            why = Scan::tr("%1 cannot be written").arg(path);
            return false;
        }
        rewriteReviewList(folder_, e.sheet, e.number, std::nullopt);
    } else {
        QString invalid;
        // A report its reader rejects stops here with nothing changed on disk, so the sheet is
        // still held.
        const std::optional<Report> parsed = parseReport(QJsonDocument(report).toJson(), invalid);
        if (!parsed) {
            why = Scan::tr("the sheet's report is not whole: %1").arg(invalid);
            return false;
        }
        // Delivered before the held file is removed: if delivery fails, the sheet remains and can
        // be decided again.
        const Delivered delivered = deliverReport(toJson(*parsed), folder_, reportFileName());
        if (delivered.fileName.isEmpty()) {
            why = delivered.error;
            return false;
        }
        lastReport_ = delivered.fileName;
        QFile::remove(path);
        // Crops of rows decided earlier were left in place until now, so this goes through all the
        // sheet's entries, not just the current one.
        for (const Entry& other : entries_)
            if (other.sheet == e.sheet)
                QFile::remove(heldDir + QStringLiteral("/%1-%2.png").arg(e.sheet).arg(other.number));
        rewriteReviewList(folder_, e.sheet, 0, std::nullopt);
    }
    // Reached on success alone; after a failure above, the entry is still open for another try.
    done_[index] = true;
    ++decided_;
    return true;
}
