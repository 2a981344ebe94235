#include "RunReport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUuid>
#include <algorithm>

namespace {

// The context of this file's messages in translations/korvane_ru.ts.
class ReportText {
    Q_DECLARE_TR_FUNCTIONS(ReportText)
};

const QString Format = QStringLiteral("korvane-report");
constexpr int Version = 1;
constexpr qsizetype MaxNameLength = 1000;
constexpr qsizetype QuestionDigestBytes = 16;

bool isHex(const QString& text, qsizetype length) {
    static const QString hex = QStringLiteral("0123456789abcdef");
    return text.size() == length && std::all_of(text.begin(), text.end(), [](QChar c) { return hex.contains(c); });
}

// ISO 8601 with the offset always written out ("+03:00", "+00:00"), as people read it.
QString timeText(const QDateTime& time) {
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return time.toOffsetFromUtc(offset).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// A whole number in [least, most], or nothing: JSON numbers are doubles, and 2.5 or 1e300 are not
// counts.
std::optional<std::int64_t> whole(const QJsonValue& value, std::int64_t least, std::int64_t most) {
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (!(d >= double(least) && d <= double(most)) || d != double(std::int64_t(d)))
        return std::nullopt;
    return std::int64_t(d);
}

std::optional<QDateTime> time(const QJsonValue& value) {
    if (!value.isString() || value.toString().size() > 40)
        return std::nullopt;
    const QDateTime t = QDateTime::fromString(value.toString(), Qt::ISODate);
    // Only a time with its offset from UTC says when it was.
    if (!t.isValid() || (t.timeSpec() != Qt::OffsetFromUTC && t.timeSpec() != Qt::UTC))
        return std::nullopt;
    return t;
}

// A name as it is printed to a teacher's terminal, a spreadsheet or a page: no control character,
// which could move a terminal's cursor or rewrite what it shows.
std::optional<QString> text(const QJsonValue& value, qsizetype most, bool mayBeMissing) {
    if (value.isUndefined() && mayBeMissing)
        return QString();
    const QString s = value.toString();
    if (!value.isString() || s.size() > most || !printable(s))
        return std::nullopt;
    return s;
}

} // namespace

namespace {

bool control(QChar ch) {
    const char16_t u = ch.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

} // namespace

bool printable(const QString& text) {
    return std::none_of(text.begin(), text.end(), control);
}

QString printableOnly(QString text) {
    text.removeIf(control);
    return text;
}

QString studentName(const QString& typed) {
    return printableOnly(typed).simplified();
}

QString questionDigest(const TQuestion& question) {
    // Each text as its length byte and the bytes it holds: what follows the length is no part of it.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const auto add = [&hash](std::string_view bytes) {
        const char length = char(bytes.size());
        hash.addData(QByteArrayView(&length, 1));
        hash.addData(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    };
    add(question.QuestionText.bytes());
    for (int k = 1; k <= 4; ++k)
        add(answer(question, k).bytes());
    // Half of SHA-256 tells a changed text apart as surely, and keeps a report of 150 questions small.
    return QString::fromLatin1(hash.result().left(QuestionDigestBytes).toHex());
}

std::optional<Report> reportOf(const TestRun& run, const QString& testName, const QDateTime& ended) {
    const RunRecord& record = run.record();
    if (!record.started.isValid())
        return std::nullopt;
    Report report;
    report.testName = testName;
    report.runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Of the rows as loaded, which a run never changes; worked out only when a report is asked for.
    report.testDigest = testDigest(run.questions());
    report.total = run.total();
    report.askCount = run.askCount();
    report.started = record.started;
    report.ended = ended;
    report.finished = record.finished;
    report.items = record.items;
    for (const RunRecord::Item& item : report.items)
        report.questionDigests.push_back(questionDigest(run.questions()[std::size_t(item.row)]));
    report.rightCount = std::int32_t(std::count_if(report.items.begin(), report.items.end(),
                                                   [](const RunRecord::Item& i) { return i.chosen == i.correct; }));
    return report;
}

QByteArray toJson(const Report& report) {
    QJsonArray questions;
    const bool digests = report.questionDigests.size() == report.items.size();
    for (std::size_t k = 0; k < report.items.size(); ++k) {
        const RunRecord::Item& item = report.items[k];
        QJsonObject question{{QStringLiteral("row"), item.row},
                             {QStringLiteral("chosen"),
                              item.chosen == 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(item.chosen)},
                             {QStringLiteral("right"), item.correct}};
        if (digests)
            question.insert(QStringLiteral("digest"), report.questionDigests[k]);
        questions.append(question);
    }
    QJsonObject object{
        {QStringLiteral("format"), Format},
        {QStringLiteral("version"), Version},
        {QStringLiteral("test"), QJsonObject{{QStringLiteral("name"), report.testName},
                                             {QStringLiteral("sha256"), report.testDigest},
                                             {QStringLiteral("total"), report.total},
                                             {QStringLiteral("askCount"), report.askCount}}},
        {QStringLiteral("started"), timeText(report.started)},
        {QStringLiteral("ended"), timeText(report.ended)},
        {QStringLiteral("finished"), report.finished},
        {QStringLiteral("right"), report.rightCount},
        {QStringLiteral("asked"), report.asked()},
        {QStringLiteral("answered"), qint64(report.items.size())},
        {QStringLiteral("grade"), report.gradeOf() ? QJsonValue(*report.gradeOf()) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("questions"), questions},
    };
    if (!report.student.isEmpty())
        object.insert(QStringLiteral("student"), report.student);
    if (!report.host.isEmpty())
        object.insert(QStringLiteral("host"), report.host);
    if (!report.runId.isEmpty())
        object.insert(QStringLiteral("run"), report.runId);
    if (report.paper) {
        object.insert(QStringLiteral("source"), QStringLiteral("paper"));
        object.insert(QStringLiteral("scan"), QJsonObject{{QStringLiteral("file"), report.paper->scan},
                                                          {QStringLiteral("page"), report.paper->page},
                                                          {QStringLiteral("variant"), report.paper->variant},
                                                          {QStringLiteral("sha256"), report.paper->image}});
    }
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

std::optional<Report> parseReport(const QByteArray& bytes, QString& why) {
    if (bytes.size() > MaxReportBytes) {
        why = ReportText::tr("larger than %1 KiB, which no report is").arg(MaxReportBytes >> 10);
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        why = bytes.trimmed().isEmpty() ? ReportText::tr("empty") : ReportText::tr("not JSON, or cut short");
        return std::nullopt;
    }
    const QJsonObject o = document.object();
    if (o.value(QStringLiteral("format")).toString() != Format) {
        why = ReportText::tr("not a report of the kit");
        return std::nullopt;
    }
    const auto wrong = [&why](const char* field) {
        why = ReportText::tr("the field '%1' is missing or wrong").arg(QLatin1String(field));
        return std::nullopt;
    };
    if (whole(o.value(QStringLiteral("version")), Version, Version) == std::nullopt)
        return wrong("version");
    Report r;
    const QJsonObject test = o.value(QStringLiteral("test")).toObject();
    const auto name = text(test.value(QStringLiteral("name")), MaxNameLength, false);
    if (!name)
        return wrong("test.name");
    r.testName = *name;
    const QString digest = test.value(QStringLiteral("sha256")).toString();
    if (!isHex(digest, 64))
        return wrong("test.sha256");
    r.testDigest = digest;
    const auto total = whole(test.value(QStringLiteral("total")), 2, MaxTotal);
    const auto askCount = whole(test.value(QStringLiteral("askCount")), 1, MaxAskCount);
    if (!total)
        return wrong("test.total");
    if (!askCount || !countsFit(*total, *askCount))
        return wrong("test.askCount");
    r.total = std::int32_t(*total);
    r.askCount = std::int32_t(*askCount);
    const auto started = time(o.value(QStringLiteral("started")));
    if (!started)
        return wrong("started");
    const auto ended = time(o.value(QStringLiteral("ended")));
    if (!ended || *ended < *started)
        return wrong("ended");
    r.started = *started;
    r.ended = *ended;
    if (!o.value(QStringLiteral("finished")).isBool())
        return wrong("finished");
    r.finished = o.value(QStringLiteral("finished")).toBool();
    const QJsonValue source = o.value(QStringLiteral("source"));
    if (source.toString() == QLatin1String("paper")) {
        // A paper variant asks what it was printed with, every question of the test at most.
        const QJsonObject scan = o.value(QStringLiteral("scan")).toObject();
        const auto file = text(scan.value(QStringLiteral("file")), MaxNameLength, false);
        const auto page = whole(scan.value(QStringLiteral("page")), 1, 100000);
        const auto variant = whole(scan.value(QStringLiteral("variant")), 1, 255);
        const auto image = text(scan.value(QStringLiteral("sha256")), 64, false);
        const auto asked = whole(o.value(QStringLiteral("asked")), 1, r.total);
        if (!file || !page || !variant || !image)
            return wrong("scan");
        if (!asked)
            return wrong("asked");
        r.paper = PaperSource{*file, int(*page), int(*variant), std::int32_t(*asked), *image};
    } else if (!source.isUndefined()) {
        return wrong("source");
    } else if (whole(o.value(QStringLiteral("asked")), r.askCount, r.askCount) == std::nullopt) {
        return wrong("asked");
    }
    const QJsonValue questions = o.value(QStringLiteral("questions"));
    // A finished run may hold fewer: answers clicked before "Начать" count toward its end, but are
    // not a run's answers to its questions.
    if (!questions.isArray() || questions.toArray().size() > r.asked())
        return wrong("questions");
    QSet<std::int32_t> rows;
    std::int32_t rights = 0;
    for (const QJsonValue& value : questions.toArray()) {
        const QJsonObject item = value.toObject();
        const auto row = whole(item.value(QStringLiteral("row")), 1, r.total);
        // A row left blank on paper has no answer.
        const bool blank = r.paper && item.value(QStringLiteral("chosen")).isNull();
        const auto chosen = blank ? std::optional<std::int64_t>(0) : whole(item.value(QStringLiteral("chosen")), 1, 4);
        const auto correct = whole(item.value(QStringLiteral("right")), 0, 255);
        // A run never asks a question twice.
        if (!row || !chosen || !correct || rows.contains(std::int32_t(*row)))
            return wrong("questions");
        // Every question with its digest, or (a report written before they were kept) none.
        const QJsonValue digestValue = item.value(QStringLiteral("digest"));
        if (!digestValue.isUndefined() || !r.questionDigests.empty()) {
            if (!isHex(digestValue.toString(), 2 * QuestionDigestBytes) || r.questionDigests.size() != r.items.size())
                return wrong("questions");
            r.questionDigests.push_back(digestValue.toString());
        }
        rows.insert(std::int32_t(*row));
        r.items.push_back({std::int32_t(*row), std::uint8_t(*chosen), std::uint8_t(*correct)});
        rights += *chosen != 0 && *chosen == *correct ? 1 : 0;
    }
    const auto right = whole(o.value(QStringLiteral("right")), 0, r.asked());
    if (!right || *right != rights)
        return wrong("right");
    r.rightCount = std::int32_t(*right);
    if (whole(o.value(QStringLiteral("answered")), qint64(r.items.size()), qint64(r.items.size())) == std::nullopt)
        return wrong("answered");
    const QJsonValue gradeValue = o.value(QStringLiteral("grade"));
    if (r.finished ? whole(gradeValue, *r.gradeOf(), *r.gradeOf()) == std::nullopt : !gradeValue.isNull())
        return wrong("grade");
    const auto student = text(o.value(QStringLiteral("student")), MaxStudentLength, true);
    if (!student)
        return wrong("student");
    const auto host = text(o.value(QStringLiteral("host")), 255, true);
    if (!host)
        return wrong("host");
    r.student = *student;
    r.host = *host;
    // Missing from reports written before runs had an id; such a report is counted as its own run.
    const QJsonValue run = o.value(QStringLiteral("run"));
    if (!run.isUndefined()) {
        const QString id = run.toString();
        if (!run.isString() || id.size() != 36 || QUuid::fromString(id).isNull())
            return wrong("run");
        r.runId = id.toLower();
    }
    return r;
}
