#include "ClassResults.h"

#include "CsvField.h"
#include "ToolApplication.h"

#include <QCoreApplication>
#include <QFile>
#include <QHashFunctions>
#include <QUuid>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Numbers 0, 1, 2… found by a hash of what each stands for: slots of a number + 1, at most half of them
// taken, so that a set of any size costs a few bytes a number.
class Slots {
public:
    // The number among those of `hash` that `same` accepts, or `next` put in, and whether it was.
    // `hashOf` gives a number's hash again when the slots grow.
    template <typename Same, typename HashOf>
    std::pair<std::uint32_t, bool> findOrAdd(std::size_t hash, std::uint32_t next, const Same& same,
                                             const HashOf& hashOf) {
        if (2 * (count_ + 1) > slots_.size())
            grow(hashOf);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            if (slots_[at] == 0) {
                slots_[at] = next + 1;
                ++count_;
                return {next, true};
            }
            if (same(slots_[at] - 1))
                return {slots_[at] - 1, false};
        }
    }

private:
    template <typename HashOf>
    void grow(const HashOf& hashOf) {
        std::vector<std::uint32_t> old(std::max<std::size_t>(64, 2 * slots_.size()));
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const std::uint32_t n : old) {
            if (n == 0)
                continue;
            std::size_t at = hashOf(n - 1) & mask;
            while (slots_[at] != 0)
                at = (at + 1) & mask;
            slots_[at] = n;
        }
    }

    std::vector<std::uint32_t> slots_;
    std::size_t count_ = 0;
};

// A list grown in pieces of a fixed size, never moved: unlike a vector it never holds its old and its
// new copy at once, nor room for twice what it holds.
template <typename T>
class Chunked {
public:
    void push_back(const T& value) {
        if (size_ == blocks_.size() * BlockSize)
            blocks_.push_back(std::make_unique<T[]>(BlockSize));
        blocks_[size_ / BlockSize][size_ % BlockSize] = value;
        ++size_;
    }
    [[nodiscard]] const T& operator[](std::size_t k) const { return blocks_[k / BlockSize][k % BlockSize]; }
    [[nodiscard]] std::size_t size() const { return size_; }
    void clear() {
        blocks_.clear();
        size_ = 0;
    }

private:
    static constexpr std::size_t BlockSize = std::max<std::size_t>(1, (std::size_t(1) << 16) / sizeof(T));
    std::vector<std::unique_ptr<T[]>> blocks_;
    std::size_t size_ = 0;
};

// Pieces of memory handed out in order and never moved, so that what they hold can be pointed to.
template <typename T>
class Arena {
public:
    T* put(const T* data, std::size_t n) {
        if (blocks_.empty() || used_ + n > BlockSize) {
            blocks_.push_back(std::make_unique<T[]>(std::max(BlockSize, n)));
            used_ = 0;
        }
        T* at = blocks_.back().get() + used_;
        if (data)
            std::copy(data, data + n, at);
        used_ += n;
        return at;
    }

private:
    static constexpr std::size_t BlockSize = std::max<std::size_t>(1, (std::size_t(1) << 18) / sizeof(T));
    std::vector<std::unique_ptr<T[]>> blocks_;
    std::size_t used_ = 0;
};

} // namespace

namespace {

// The context of this file's messages in translations/korvane_ru.ts.
class Results {
    Q_DECLARE_TR_FUNCTIONS(Results)
};

// An entry's bytes when it is a regular file, read into `bytes` (kept from entry to entry, so that no
// read allocates), or why it is skipped. A FIFO a student put in place of a report after the listing
// can neither block the open (O_NONBLOCK) nor be read; a link is never followed (O_NOFOLLOW). An
// entry the listing gave as anything but a regular file is looked at before it is opened, so that no
// device is opened.
bool readEntry(const QByteArray& name, bool listedRegular, QByteArray& bytes, QString& why) {
    struct stat info {};
    const auto kind = [&why](const struct stat& s) {
        if (S_ISLNK(s.st_mode))
            why = Results::tr("a symbolic link, not followed");
        else if (!S_ISREG(s.st_mode))
            why = Results::tr("not a regular file (a FIFO, device or socket)");
        else if (s.st_size > MaxReportBytes)
            why = Results::tr("larger than %1 KiB, which no report is").arg(MaxReportBytes >> 10);
        return why.isEmpty();
    };
    if (!listedRegular) {
        if (::lstat(name.constData(), &info) != 0) {
            why = Results::tr("gone while the folder was read");
            return false;
        }
        if (!kind(info))
            return false;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = errno == ELOOP                      ? Results::tr("a symbolic link, not followed")
              : errno == ENOENT                   ? Results::tr("gone while the folder was read")
              : errno == EACCES || errno == EPERM ? Results::tr("cannot be read: no permission")
                                                  : Results::tr("cannot be read (%1)").arg(systemErrorText(errno));
        return false;
    }
    // Swapped after the listing: what was opened is what counts.
    if (::fstat(fd, &info) == 0 && kind(info)) {
        // At most one byte past the limit, however large the file has grown since.
        const qsizetype most = MaxReportBytes + 1;
        bytes.resize(std::min<qsizetype>(std::max<qsizetype>(bytes.capacity(), qsizetype(info.st_size) + 1), most));
        qsizetype got = 0;
        while (got < most) {
            if (got == bytes.size())
                bytes.resize(std::min(most, 2 * bytes.size()));
            const ssize_t n = ::read(fd, bytes.data() + got, std::size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                why = Results::tr("cannot be read (%1)").arg(systemErrorText(errno));
            if (n <= 0)
                break;
            got += n;
        }
        bytes.truncate(got);
    }
    ::close(fd);
    return why.isEmpty();
}

// Whether students, writing reports into `folder`, can also list, read or delete each other's: unless
// it is set up as a drop box (setgid, sticky, not readable by others).
bool openToStudents(const QString& folder) {
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || (info.st_mode & S_IWOTH) == 0)
        return false;
    return (info.st_mode & S_ISGID) == 0 || (info.st_mode & S_ISVTX) == 0 || (info.st_mode & S_IROTH) != 0;
}

bool isReportName(const char* name) {
    const std::size_t length = std::strlen(name);
    return name[0] != '.' && length >= 5 && ::strcasecmp(name + length - 5, ".json") == 0;
}

// The entries of one folder, without "." and "..", in the order of their paths: a folder's name ends
// in '/', as in a path to what it holds. The names are kept in pieces of 64 KiB, each entry a few bytes
// more, for a folder of any size.
struct Listing {
    enum class Kind : std::uint8_t { File, Folder, Other };
    struct Entry {
        std::uint32_t name; // the piece (above 16 bits) and the place in it
        Kind kind;
    };
    static constexpr std::size_t Piece = std::size_t(1) << 16;
    std::vector<std::unique_ptr<char[]>> pieces;
    std::size_t used = Piece;
    std::vector<Entry> entries;

    [[nodiscard]] const char* name(const Entry& e) const { return pieces[e.name >> 16].get() + (e.name & 0xFFFF); }

    void add(const char* name, Kind kind) {
        const std::size_t length = std::strlen(name);
        const std::size_t size = length + (kind == Kind::Folder ? 2 : 1);
        if (used + size > Piece) {
            pieces.push_back(std::make_unique<char[]>(Piece));
            used = 0;
        }
        char* at = pieces.back().get() + used;
        std::memcpy(at, name, length);
        if (kind == Kind::Folder)
            at[length] = '/';
        at[size - 1] = '\0';
        entries.push_back({std::uint32_t((pieces.size() - 1) << 16 | used), kind});
        used += size;
    }

    // False, with errno saying why, when the folder cannot be opened or listed to its end.
    bool read(const QByteArray& folder) {
        pieces.clear();
        used = Piece;
        entries.clear();
        DIR* dir = ::opendir(folder.constData());
        if (!dir)
            return false;
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (!entry)
                break;
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                continue;
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN) {
                struct stat info {};
                type = ::fstatat(::dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) != 0 ? DT_UNKNOWN
                       : S_ISREG(info.st_mode)                                      ? DT_REG
                       : S_ISDIR(info.st_mode)                                      ? DT_DIR
                                                                                    : DT_LNK;
            }
            // A link to a folder is not walked into.
            add(name, type == DT_REG ? Kind::File : type == DT_DIR ? Kind::Folder : Kind::Other);
        }
        const int failed = errno;
        ::closedir(dir);
        if (failed != 0) {
            entries.clear();
            errno = failed;
            return false;
        }
        std::sort(entries.begin(), entries.end(),
                  [&](const Entry& a, const Entry& b) { return std::strcmp(name(a), name(b)) < 0; });
        // The names again in their order, so that each piece can be let go once its names are read.
        Listing sorted;
        for (const Entry& e : entries)
            sorted.add(name(e), e.kind == Kind::Folder ? Kind::Other : e.kind);
        for (std::size_t k = 0; k < entries.size(); ++k)
            sorted.entries[k].kind = entries[k].kind;
        *this = std::move(sorted);
        return true;
    }

    // Whether the name of entry `k` is still held.
    [[nodiscard]] bool holds(std::size_t k) const { return pieces[entries[k].name >> 16] != nullptr; }
    // Lets go of the names before entry `k` that no later entry shares a piece with.
    void passed(std::size_t k) {
        if (k + 1 < entries.size() && (entries[k + 1].name >> 16) != (entries[k].name >> 16))
            pieces[entries[k].name >> 16].reset();
    }
};

// The folder's walk: a run counted once by its id, the first file of each kept as its folder and its
// place in that folder's listing, so that a copy can name it.
class Walk {
public:
    Walk(Folder& result, const std::function<void(const Report&)>& take) : result_(result), take_(take) {}

    void folder(const QByteArray& path) {
        const auto id = std::uint32_t(folders_.size());
        folders_.push_back(path);
        Listing listing;
        // A folder a student made that the teacher may not read holds runs that would be missing
        // without a word.
        if (!listing.read(path)) {
            result_.problems << Results::tr("%1: the folder cannot be read (%2); the reports in it are not counted")
                                    .arg(QFile::decodeName(path), systemErrorText(errno));
            return;
        }
        for (std::size_t k = 0; k < listing.entries.size(); ++k) {
            const Listing::Entry& entry = listing.entries[k];
            const char* name = listing.name(entry);
            if (name[0] == '.') {
                listing.passed(k);
                continue; // hidden: a report being written, or a folder of its own
            }
            if (entry.kind == Listing::Kind::Folder) {
                folder(path + '/' + QByteArray(name, qsizetype(std::strlen(name)) - 1));
                listing.passed(k);
                continue;
            }
            if (isReportName(name))
                file(path + '/' + name, entry.kind == Listing::Kind::File, id, std::uint32_t(k), listing);
            listing.passed(k);
        }
    }

private:
    struct Seen {
        QUuid id;
        std::uint32_t folder = 0, entry = 0;
    };

    void file(const QByteArray& name, bool listedRegular, std::uint32_t folder, std::uint32_t entry,
              const Listing& listing) {
        ++result_.files;
        QString why;
        const QString path = QFile::decodeName(name);
        std::optional<Report> report =
            readEntry(name, listedRegular, bytes_, why) ? parseReport(bytes_, why) : std::nullopt;
        if (!report) {
            result_.problems << QStringLiteral("%1: %2").arg(path, why);
            return;
        }
        if (!report->runId.isEmpty()) {
            const QUuid id(report->runId);
            const std::size_t hash = qHash(QByteArrayView(reinterpret_cast<const char*>(&id), sizeof id), seed_);
            const auto [n, isNew] = slots_.findOrAdd(
                hash, std::uint32_t(seen_.size()), [&](std::uint32_t k) { return seen_[k].id == id; },
                [&](std::uint32_t k) {
                    return qHash(QByteArrayView(reinterpret_cast<const char*>(&seen_[k].id), sizeof id), seed_);
                });
            if (!isNew) {
                const QByteArray first = firstFile(seen_[n], folder, listing);
                QByteArray theirs;
                QString ignored;
                if (readEntry(first, false, theirs, ignored) && theirs == bytes_)
                    result_.notes << Results::tr("%1: a copy of the run in %2; counted once")
                                         .arg(path, QFile::decodeName(first));
                else
                    result_.problems << Results::tr("%1: the run of %2, but with other content; not counted (was "
                                                    "one of them changed?)")
                                            .arg(path, QFile::decodeName(first));
                return;
            }
            seen_.push_back({id, folder, entry});
        }
        take_(*report);
    }

    // The path of a run's first file: in the folder being read, or in one read before, listed again.
    QByteArray firstFile(const Seen& first, std::uint32_t folder, const Listing& listing) {
        const Listing* in = &listing;
        if (first.folder != folder || !listing.holds(first.entry)) {
            if (relisted_ != first.folder) {
                again_.read(folders_[first.folder]);
                relisted_ = first.folder;
            }
            in = &again_;
        }
        const QByteArray& at = folders_[first.folder];
        return first.entry < in->entries.size() ? at + '/' + in->name(in->entries[first.entry]) : at;
    }

    Folder& result_;
    const std::function<void(const Report&)>& take_;
    QByteArray bytes_;
    std::vector<QByteArray> folders_;
    Chunked<Seen> seen_;
    Slots slots_;
    std::size_t seed_ = QHashSeed::globalSeed();
    Listing again_;
    std::uint32_t relisted_ = std::numeric_limits<std::uint32_t>::max();
};

} // namespace

Folder readFolder(const QString& folder, const std::function<void(const Report&)>& take) {
    Folder result;
    if (openToStudents(folder))
        result.notes << Results::tr(
                            "%1: students can list, read and delete each other's reports here; set the folder up "
                            "as 'man korvane-take' says (chgrp \"$(id -g)\" DIR; chmod 3733 DIR)")
                            .arg(folder);
    QByteArray root = QFile::encodeName(folder);
    while (root.size() > 1 && root.endsWith('/'))
        root.chop(1);
    Walk(result, take).folder(root);
    return result;
}

FolderReports readReports(const QString& folder) {
    FolderReports read;
    static_cast<Folder&>(read) = readFolder(folder, [&read](const Report& report) { read.reports.push_back(report); });
    return read;
}

TestVersion versionOf(const LoadedTest& test) {
    TestVersion version;
    version.digest = testDigest(test);
    version.total = test.Total;
    version.askCount = test.AskCount;
    version.questionDigests.resize(test.Questions.size());
    version.keys.resize(test.Questions.size());
    for (std::size_t row = 1; row < test.Questions.size(); ++row) {
        version.questionDigests[row] = questionDigest(test.Questions[row]);
        version.keys[row] = test.Questions[row].CorrectAnswer;
    }
    return version;
}

namespace {

bool unchanged(const TestVersion& file, const Report& run, std::size_t k) {
    const std::size_t row = std::size_t(run.items[k].row);
    return k < run.questionDigests.size() && row < file.questionDigests.size() &&
           run.questionDigests[k] == file.questionDigests[row];
}

} // namespace

bool isRunOf(const TestVersion& file, const Report& run) {
    if (run.testDigest == file.digest)
        return true;
    if (run.askCount != file.askCount || run.questionDigests.size() != run.items.size() || run.items.empty())
        return false;
    std::size_t same = 0;
    for (std::size_t k = 0; k < run.items.size(); ++k)
        same += unchanged(file, run, k) ? 1 : 0;
    return 2 * same > run.items.size();
}

JudgedRun judge(const TestVersion* file, const Report& run) {
    JudgedRun judged;
    judged.askCount = run.asked();
    judged.finished = run.finished;
    const bool otherVersion = file && run.testDigest != file->digest;
    judged.items.reserve(run.items.size());
    for (std::size_t k = 0; k < run.items.size(); ++k) {
        const RunRecord::Item& item = run.items[k];
        JudgedItem j{item.row, item.chosen, item.correct, JudgedItem::How::AsRun};
        if (otherVersion) {
            if (!unchanged(*file, run, k)) {
                j.how = JudgedItem::How::Changed;
            } else if (file->keys[std::size_t(item.row)] != item.correct) {
                j.key = file->keys[std::size_t(item.row)];
                j.how = JudgedItem::How::Regraded;
                judged.regraded = true;
            }
        }
        judged.right += j.right() ? 1 : 0;
        judged.items.push_back(j);
    }
    return judged;
}

namespace {

std::int16_t offsetOf(const QDateTime& time) {
    // An offset in ISO 8601 is whole minutes.
    return time.timeSpec() == Qt::UTC ? RunRow::Utc : std::int16_t(time.offsetFromUtc() / 60);
}

QDateTime timeOf(qint64 msecs, std::int16_t offset) {
    return offset == RunRow::Utc ? QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC)
                                 : QDateTime::fromMSecsSinceEpoch(msecs, Qt::OffsetFromUTC, 60 * offset);
}

} // namespace

QDateTime RunRow::started() const {
    return timeOf(startedAt, startedOffset);
}

QDateTime RunRow::ended() const {
    return timeOf(endedAt, endedOffset);
}

namespace {

// An answer in two bytes: the row (at most MaxTotal), the answer chosen (0, a row left blank on paper, to
// 4) and whether it was right by the key it was judged by, so that a regraded score and its answers agree.
std::uint16_t packed(const JudgedItem& item) {
    return std::uint16_t(item.row << 4 | (item.chosen & 7) << 1 | (item.right() ? 1 : 0));
}
static_assert(MaxTotal < 1 << 12);

} // namespace

RunRow::Answer RunRow::answer(std::size_t k) const {
    const std::uint16_t a = answers[k];
    return {std::int32_t(a >> 4), (a >> 1) & 7, (a & 1) != 0};
}

// Every text of the class once (a name a thousand runs share is kept once), each after its number
// and its length; every run's row and answers.
struct ClassRuns::Store {
    const QChar* intern(const QString& text) {
        const std::size_t hash = qHash(QStringView(text), seed);
        const auto [n, isNew] = slots.findOrAdd(
            hash, std::uint32_t(texts.size()),
            [&](std::uint32_t k) { return RunRow::textAt(texts[k]) == QStringView(text); },
            [&](std::uint32_t k) { return qHash(RunRow::textAt(texts[k]), seed); });
        if (isNew) {
            // Reports hold texts of at most 1000 characters, which one unit counts.
            QChar* at = chars.put(nullptr, std::size_t(text.size()) + 3);
            at[0] = QChar(char16_t(n & 0xFFFF));
            at[1] = QChar(char16_t(n >> 16));
            at[2] = QChar(char16_t(text.size()));
            std::copy(text.begin(), text.end(), at + 3);
            texts.push_back(at + 3);
        }
        return texts[n];
    }
    static std::uint32_t numberOf(const QChar* text) { return text[-3].unicode() | std::uint32_t(text[-2].unicode()) << 16; }

    std::size_t seed = QHashSeed::globalSeed();
    Arena<QChar> chars;
    Chunked<const QChar*> texts;
    Slots slots;
    Arena<std::uint16_t> answers;
    Arena<RunRow> rows;
    Chunked<const RunRow*> order; // as added
};

struct ClassRuns::Group {
    QString digest;
    QString testName;
    qint64 newest = 0;
    std::int32_t total = 0;
    std::int32_t askCount = 0;
    std::optional<Tally> tally;
    std::array<int, 6> grades{};
    std::set<std::int32_t> rows;
    int finished = 0;
    std::uint32_t runs = 0;
    bool regraded = false;
};

ClassRuns::ClassRuns(std::optional<TestVersion> file, Kept keep)
    : file_(std::move(file)), keep_(keep), store_(std::make_unique<Store>()) {}

ClassRuns::~ClassRuns() = default;

bool ClassRuns::add(const Report& report) {
    if (file_ && !isRunOf(*file_, report))
        return false;
    const auto [found, fresh] =
        byDigest_.try_emplace(file_ ? file_->digest : report.testDigest, std::uint32_t(groups_.size()));
    if (fresh) {
        auto group = std::make_unique<Group>();
        group->digest = found->first;
        group->total = file_ ? file_->total : report.total;
        group->askCount = file_ ? file_->askCount : report.askCount;
        if (keep_.analysis)
            group->tally.emplace(group->total, group->askCount);
        groups_.push_back(std::move(group));
    }
    Group& group = *groups_[found->second];
    const qint64 started = report.started.toMSecsSinceEpoch();
    if (group.runs == 0 || started > group.newest) {
        group.newest = started;
        group.testName = report.testName;
        if (!file_) {
            group.total = report.total;
            group.askCount = report.askCount;
        }
    }
    ++group.runs;

    const JudgedRun judged = judge(file_ ? &*file_ : nullptr, report);
    if (group.tally)
        group.tally->add(judged);
    group.regraded = group.regraded || judged.regraded;
    if (const std::optional<int> g = judged.gradeOf())
        ++group.grades[std::size_t(std::clamp(*g, 0, 5))];
    group.finished += report.finished ? 1 : 0;

    RunRow row;
    row.testNameText = store_->intern(report.testName);
    row.studentText = store_->intern(report.student);
    row.hostText = store_->intern(report.host);
    row.digestText = store_->intern(report.testDigest);
    row.startedAt = started;
    row.startedOffset = offsetOf(report.started);
    row.endedAt = report.ended.toMSecsSinceEpoch();
    row.endedOffset = offsetOf(report.ended);
    row.test = found->second;
    row.askCount = std::uint8_t(report.asked());
    row.rightCount = std::uint8_t(report.rightCount);
    row.regradedRight = std::uint8_t(judged.right);
    row.finished = report.finished;
    std::array<std::uint16_t, MaxAskCount> answers{};
    std::size_t count = 0;
    for (; count < judged.items.size() && count < answers.size(); ++count) {
        group.rows.insert(judged.items[count].row);
        answers[count] = packed(judged.items[count]);
    }
    if (keep_.answers) {
        row.answers = store_->answers.put(answers.data(), count);
        row.answerCount = std::uint8_t(count);
    }
    store_->order.push_back(store_->rows.put(&row, 1));
    return true;
}

const std::vector<TestResults>& ClassRuns::finish() {
    if (!tests_.empty() || store_->order.size() == 0)
        return tests_;
    order_.reserve(store_->order.size());
    for (std::size_t k = 0; k < store_->order.size(); ++k)
        order_.push_back(store_->order[k]);
    store_->order.clear();
    // Each student's place in the order of names, worked out once a name rather than at every
    // comparison: the rows then sort by integers.
    std::vector<std::uint32_t> names(store_->texts.size());
    for (std::uint32_t k = 0; k < names.size(); ++k)
        names[k] = k;
    const auto text = [&](std::uint32_t k) { return RunRow::textAt(store_->texts[k]); };
    std::sort(names.begin(), names.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int order = QString::localeAwareCompare(text(a), text(b));
        return order != 0 ? order < 0 : a < b;
    });
    std::vector<std::uint32_t> place(names.size());
    for (std::uint32_t k = 0; k < names.size(); ++k)
        place[names[k]] = k;
    names = {};
    std::vector<std::uint32_t> groupPlace(groups_.size());
    std::uint32_t n = 0;
    for (const auto& [digest, group] : byDigest_)
        groupPlace[group] = n++;
    std::sort(order_.begin(), order_.end(), [&](const RunRow* a, const RunRow* b) {
        return std::tuple(groupPlace[a->test], place[Store::numberOf(a->studentText)], a->startedAt, a) <
               std::tuple(groupPlace[b->test], place[Store::numberOf(b->studentText)], b->startedAt, b);
    });

    std::size_t at = 0;
    for (const auto& [digest, index] : byDigest_) {
        Group& group = *groups_[index];
        TestResults test;
        test.digest = group.digest;
        test.testName = group.testName;
        test.total = group.total;
        test.askCount = group.askCount;
        test.runs = std::span<const RunRow* const>(order_.data() + at, group.runs);
        at += group.runs;
        test.rows = std::move(group.rows);
        test.finished = group.finished;
        test.regraded = group.regraded;
        test.grades = group.grades;
        test.file = file_;
        if (group.tally)
            test.analysis = group.tally->result();
        group.tally.reset();
        tests_.push_back(std::move(test));
    }
    return tests_;
}

Tally::Tally(std::int32_t total, std::int32_t askCount)
    : askCount_(askCount), rows_(std::size_t(std::max(total, 0)) + 1), rightAt_(std::size_t(std::max(askCount, 0))),
      regraded_(rows_.size()) {}

void Tally::add(const JudgedRun& run) {
    // A row or a position past the counts the tally was made for (a report of another test given to it)
    // is counted all the same.
    for (const JudgedItem& item : run.items) {
        if (item.row < 1)
            continue;
        if (std::size_t(item.row) >= rows_.size()) {
            rows_.resize(std::size_t(item.row) + 1);
            regraded_.resize(rows_.size());
        }
        if (item.how == JudgedItem::How::Regraded)
            regraded_[std::size_t(item.row)] = true;
    }
    if (!run.finished)
        return;
    ++scores_[run.right];
    if (run.items.size() > rightAt_.size())
        rightAt_.resize(run.items.size());
    for (std::size_t k = 0; k < run.items.size(); ++k) {
        const JudgedItem& item = run.items[k];
        rightAt_[k] += item.right() ? 1 : 0;
        if (item.row < 1)
            continue;
        Row& row = rows_[std::size_t(item.row)];
        if (item.how == JudgedItem::How::Changed) {
            ++row.changed;
            continue;
        }
        row.key = item.key;
        Cell& cell = row.byRest[run.right - (item.right() ? 1 : 0)];
        if (item.chosen == 0)
            ++cell.blank;
        else
            ++cell.chosen[std::size_t(item.chosen - 1)];
        cell.right += item.right() ? 1 : 0;
    }
}

namespace {

// The point-biserial correlation of right (0 or 1) with the rest score, from the counts alone, in
// exact integers up to the last division.
std::optional<double> discriminationOf(const std::map<std::int32_t, Tally::Cell>& byRest) {
    std::int64_t n = 0, x = 0, y = 0, xy = 0, yy = 0;
    for (const auto& [rest, cell] : byRest) {
        const std::int64_t all = cell.answers();
        n += all;
        x += cell.right;
        y += rest * all;
        xy += rest * cell.right;
        yy += std::int64_t(rest) * rest * all;
    }
    const std::int64_t sxx = n * x - x * x, syy = n * yy - y * y, sxy = n * xy - x * y;
    if (n < 2 || sxx <= 0 || syy <= 0)
        return std::nullopt;
    return double(sxy) / std::sqrt(double(sxx) * double(syy));
}

// A wrong answer the stronger half chose more often than the key: the runs whose rest score is at
// least that of the middle run, so that runs scoring alike are never split apart.
std::optional<int> suspectedKeyOf(const std::map<std::int32_t, Tally::Cell>& byRest, int asked, std::uint8_t key) {
    const int half = (asked + 1) / 2;
    int taken = 0, keyChosen = 0;
    std::array<int, 4> chosen{};
    for (auto it = byRest.rbegin(); it != byRest.rend() && taken < half; ++it) {
        for (std::size_t k = 0; k < 4; ++k)
            chosen[k] += it->second.chosen[k];
        taken += it->second.answers();
        keyChosen += it->second.right;
    }
    std::optional<int> most;
    for (int k = 1; k <= 4; ++k)
        if (k != key && chosen[std::size_t(k - 1)] > keyChosen &&
            (!most || chosen[std::size_t(k - 1)] > chosen[std::size_t(*most - 1)]))
            most = k;
    return most;
}

std::optional<double> median(const std::map<std::int32_t, int>& counts, int n) {
    if (n < 1)
        return std::nullopt;
    // The scores at places (n - 1) / 2 and n / 2 (from 0) in order, the same place when n is odd.
    std::optional<std::int32_t> low, high;
    int before = 0;
    for (const auto& [score, count] : counts) {
        if (!low && (n - 1) / 2 < before + count)
            low = score;
        if (!high && n / 2 < before + count)
            high = score;
        before += count;
    }
    return (double(*low) + double(*high)) / 2;
}

} // namespace

Analysis Tally::result() const {
    Analysis out;
    for (std::size_t r = 1; r < rows_.size(); ++r) {
        const Row& row = rows_[r];
        ItemAnalysis a;
        a.row = std::int32_t(r);
        a.changed = row.changed;
        a.correct = row.key;
        for (const auto& [rest, cell] : row.byRest) {
            for (std::size_t k = 0; k < 4; ++k)
                a.chosen[k] += cell.chosen[k];
            a.asked += cell.answers();
            a.right += cell.right;
        }
        if (a.asked > 0) {
            a.facility = double(a.right) / a.asked;
            a.discrimination = discriminationOf(row.byRest);
        }
        // A verdict only from answers enough to tell a fault from chance: a correlation from n pairs
        // that are unrelated lies within ±2/√n nineteen times in twenty.
        if (a.asked >= LeastAnswers) {
            a.suspectedKey = suspectedKeyOf(row.byRest, a.asked, a.correct);
            a.tooEasy = *a.facility > 0.9;
            a.tooHard = *a.facility < 0.2;
            a.discriminatesNegatively = a.discrimination && *a.discrimination < -2 / std::sqrt(double(a.asked));
            a.discriminatesBadly = a.discrimination && !a.discriminatesNegatively && *a.discrimination < 0.2;
        }
        out.items.push_back(a);
        if (regraded_[r])
            out.regraded.push_back(a.row);
    }

    // Moodle's test statistics, the score T of each of S runs being the sum of its P positions' x:
    //   mean T̄ = ΣT / S; SD = √(Σ(T − T̄)² / (S − 1));
    //   CIC = 100 · P / (P − 1) · (1 − Σₚ V(xₚ) / SD²), V(xₚ) = Σ(xₚ − x̄ₚ)² / (S − 1);
    //   ER = 100 · √(1 − CIC / 100); SE = ER / 100 · SD.
    TestFigures& t = out.test;
    std::int64_t s = 0, sum = 0, squares = 0;
    for (const auto& [score, count] : scores_) {
        s += count;
        sum += std::int64_t(score) * count;
        squares += std::int64_t(score) * score * count;
    }
    t.runs = int(s);
    if (s < 1)
        return out;
    t.mean = double(sum) / double(s);
    t.median = median(scores_, t.runs);
    if (s < 2)
        return out;
    // S(S − 1) times each variance, in integers.
    const std::int64_t scoreSpread = s * squares - sum * sum;
    t.sd = std::sqrt(double(scoreSpread) / double(s * (s - 1)));
    const std::int64_t p = std::max<std::int64_t>(askCount_, std::int64_t(rightAt_.size()));
    if (p < 2 || scoreSpread <= 0)
        return out;
    std::int64_t positionSpread = 0;
    for (const int right : rightAt_)
        positionSpread += s * right - std::int64_t(right) * right; // xₚ is 0 or 1: Σx² = Σx
    t.cic = 100.0 * double(p) / double(p - 1) * (1 - double(positionSpread) / double(scoreSpread));
    t.errorRatio = 100 * std::sqrt(std::max(0.0, 1 - *t.cic / 100));
    t.se = *t.errorRatio / 100 * *t.sd;
    return out;
}

QStringList marksOf(const ItemAnalysis& item) {
    QStringList marks;
    if (item.changed > 0)
        marks << (item.asked == 0 ? QStringLiteral("изменён после работы — не учтён")
                                  : QStringLiteral("изменён после работы — не учтён в %1 из %2 работ")
                                        .arg(item.changed)
                                        .arg(item.changed + item.asked));
    else if (item.asked == 0)
        marks << QStringLiteral("не задавался ни разу");
    if (item.asked > 0 && item.asked < LeastAnswers)
        marks << QStringLiteral("мало ответов (%1)").arg(item.asked);
    if (item.suspectedKey)
        marks << QStringLiteral("проверьте ключ: чаще выбирают ответ %1").arg(*item.suspectedKey);
    if (item.tooEasy)
        marks << QStringLiteral("слишком лёгкий");
    if (item.tooHard)
        marks << QStringLiteral("слишком трудный");
    if (item.discriminatesNegatively)
        marks << QStringLiteral("различает наоборот");
    else if (item.discriminatesBadly)
        marks << QStringLiteral("плохо различает");
    return marks;
}

namespace {

// A spreadsheet runs a field that starts with = + - @ as a formula: a name typed by a student must
// stay text.
QString textField(QStringView value, QChar separator) {
    const bool formula = !value.isEmpty() && QStringLiteral("=+-@\t\r").contains(value.front());
    return csvField(formula ? QLatin1Char('\'') + value.toString() : value.toString(), separator);
}

QString minutesOf(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Pieces gathered into one of about this size before they go to the sink.
constexpr qsizetype Piece = qsizetype(1) << 16;

// Output gathered into pieces, each handed on when full.
class Pieces {
public:
    explicit Pieces(const ByteSink& out) : out_(out) { buffer_.reserve(2 * Piece); }
    bool add(QByteArrayView bytes) {
        buffer_.append(bytes);
        return buffer_.size() < Piece || flush();
    }
    bool flush() {
        const bool taken = buffer_.isEmpty() || out_(buffer_);
        buffer_.clear();
        return taken;
    }

private:
    const ByteSink& out_;
    QByteArray buffer_;
};

} // namespace

std::set<std::int32_t> askedRows(const std::vector<TestResults>& tests) {
    std::set<std::int32_t> rows;
    for (const TestResults& test : tests)
        rows.insert(test.rows.begin(), test.rows.end());
    return rows;
}

bool anyRegraded(const std::vector<TestResults>& tests) {
    return std::any_of(tests.begin(), tests.end(), [](const TestResults& test) { return test.regraded; });
}

QStringList classHeader(const std::set<std::int32_t>& rows, bool regraded) {
    QStringList header{QStringLiteral("тест"),      QStringLiteral("sha256"),     QStringLiteral("ученик"),
                       QStringLiteral("компьютер"), QStringLiteral("начало"),     QStringLiteral("конец"),
                       QStringLiteral("закончен"),  QStringLiteral("правильных"), QStringLiteral("вопросов"),
                       QStringLiteral("оценка")};
    if (regraded)
        header << QStringLiteral("правильных по исправленному ключу") << QStringLiteral("оценка по исправленному ключу");
    for (const std::int32_t row : rows)
        header << QStringLiteral("вопрос %1: ответ").arg(row) << QStringLiteral("вопрос %1: верно").arg(row);
    return header;
}

bool writeCsv(const std::vector<TestResults>& tests, QChar separator, const ByteSink& out) {
    const std::set<std::int32_t> rows = askedRows(tests);
    const bool regraded = anyRegraded(tests);
    QStringList header;
    for (const QString& name : classHeader(rows, regraded))
        header << csvField(name, separator);
    Pieces pieces(out);
    if (!pieces.add((QString(QChar(0xFEFF)) + header.join(separator) + QLatin1String("\r\n")).toUtf8()))
        return false;
    AnswersByRow byRow(rows);
    for (const TestResults& test : tests) {
        for (const RunRow* each : test.runs) {
            const RunRow& run = *each;
            QStringList fields{textField(run.testName(), separator),
                               run.digest().toString(),
                               textField(run.student(), separator),
                               textField(run.host(), separator),
                               minutesOf(run.started()),
                               minutesOf(run.ended()),
                               run.finished ? QStringLiteral("да") : QStringLiteral("нет"),
                               QString::number(run.rightCount),
                               QString::number(run.askCount),
                               run.gradeOf() ? QString::number(*run.gradeOf()) : QString()};
            if (regraded)
                fields << QString::number(run.regradedRight)
                       << (run.regradedGradeOf() ? QString::number(*run.regradedGradeOf()) : QString());
            byRow.each(run, [&](const std::optional<RunRow::Answer>& answer) {
                if (!answer)
                    fields << QString() << QString();
                else
                    fields << (answer->chosen != 0 ? QString::number(answer->chosen) : QString())
                           << (answer->right ? QStringLiteral("1") : QStringLiteral("0"));
            });
            if (!pieces.add((fields.join(separator) + QLatin1String("\r\n")).toUtf8()))
                return false;
        }
    }
    return pieces.flush();
}

namespace {

// A figure as a plain number of a few decimals, or null where it is undefined.
QJsonValue figure(std::optional<double> value, int decimals = 4) {
    if (!value || !std::isfinite(*value))
        return QJsonValue(QJsonValue::Null);
    const double scale = std::pow(10.0, decimals);
    return std::round(*value * scale) / scale;
}

QJsonValue orNull(std::optional<int> value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// A JSON value as it stands `depth` levels into an indented document: every line after the first
// indented as deep.
QByteArray indented(const QJsonObject& object, int depth) {
    QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    text.chop(1); // the document's last line break
    return text.replace("\n", "\n" + QByteArray(4 * depth, ' '));
}

} // namespace

bool writeJson(const std::vector<TestResults>& tests, bool analysis, const ByteSink& out) {
    // The class table row by row, as QJsonDocument would indent the whole document, and no row kept.
    Pieces pieces(out);
    if (!pieces.add("{\n    \"class\": ["))
        return false;
    bool first = true;
    for (const TestResults& test : tests) {
        for (const RunRow* each : test.runs) {
            const RunRow& run = *each;
            const QJsonObject row{
                {QStringLiteral("test"), run.testName().toString()},
                {QStringLiteral("sha256"), run.digest().toString()},
                {QStringLiteral("student"), run.student().toString()},
                {QStringLiteral("host"), run.host().toString()},
                {QStringLiteral("started"), run.started().toString(Qt::ISODate)},
                {QStringLiteral("ended"), run.ended().toString(Qt::ISODate)},
                {QStringLiteral("finished"), run.finished},
                {QStringLiteral("right"), run.rightCount},
                {QStringLiteral("asked"), run.askCount},
                {QStringLiteral("grade"), orNull(run.gradeOf())},
                {QStringLiteral("regraded"),
                 test.regraded ? QJsonValue(QJsonObject{{QStringLiteral("right"), run.regradedRight},
                                                        {QStringLiteral("grade"), orNull(run.regradedGradeOf())}})
                               : QJsonValue(QJsonValue::Null)},
            };
            if (!pieces.add(first ? "\n        " : ",\n        ") || !pieces.add(indented(row, 2)))
                return false;
            first = false;
        }
    }
    if (!pieces.add("\n    ]"))
        return false;
    if (analysis && tests.size() == 1) {
        const Analysis& a = tests.front().analysis;
        QJsonArray questions;
        for (const ItemAnalysis& item : a.items)
            questions.append(QJsonObject{
                {QStringLiteral("row"), item.row},
                {QStringLiteral("asked"), item.asked},
                {QStringLiteral("facility"), figure(item.facility)},
                {QStringLiteral("discrimination"), figure(item.discrimination)},
                {QStringLiteral("answers"), QJsonArray{item.chosen[0], item.chosen[1], item.chosen[2], item.chosen[3]}},
                {QStringLiteral("flags"), QJsonArray::fromStringList(marksOf(item))},
            });
        const QJsonObject rest{{QStringLiteral("questions"), questions},
                               {QStringLiteral("test"),
                                QJsonObject{{QStringLiteral("runs"), a.test.runs},
                                            {QStringLiteral("mean"), figure(a.test.mean)},
                                            {QStringLiteral("median"), figure(a.test.median)},
                                            {QStringLiteral("sd"), figure(a.test.sd)},
                                            {QStringLiteral("cic"), figure(a.test.cic, 2)},
                                            {QStringLiteral("error_ratio"), figure(a.test.errorRatio, 2)},
                                            {QStringLiteral("se"), figure(a.test.se)}}}};
        // The rest of the document's members, after the class table's, as the document has them.
        QByteArray members = QJsonDocument(rest).toJson(QJsonDocument::Indented);
        members = members.mid(1, members.size() - 4); // within its braces, from its first line break
        if (!pieces.add(",") || !pieces.add(members))
            return false;
    }
    return pieces.add("\n}\n") && pieces.flush();
}

QByteArray classCsv(const std::vector<TestResults>& tests, QChar separator) {
    QByteArray bytes;
    writeCsv(tests, separator, [&](QByteArrayView piece) {
        bytes.append(piece);
        return true;
    });
    return bytes;
}
