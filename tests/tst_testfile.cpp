#include "Codepage.h"
#include "FailingIo.h"
#include "Fixtures.h"
#include "RecordFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using fixture::cp1251;
using fixture::Record;
using fixture::recordBytes;

namespace {

QByteArray bytesOf(const TQuestion& q) {
    return QByteArray(reinterpret_cast<const char*>(&q), sizeof q);
}

// The same test, all its texts changed: a save of it over the other touches every record.
QByteArray otherVersion(int total, int askCount) {
    QByteArray bytes = fixture::numberedTest(total, askCount);
    for (qsizetype at = 0; at < bytes.size(); at += 784)
        bytes[at + 9] = 'X';
    return bytes;
}

// Saves through the record layer, as the editor does.
SaveResult saveRecords(const QString& name, const QByteArray& bytes) {
    RecordFile file(name);
    file.create();
    for (qsizetype at = 0; at + qsizetype(RecordSize) <= bytes.size(); at += RecordSize) {
        TQuestion q;
        std::memcpy(&q, bytes.constData() + at, RecordSize);
        file.write(q);
    }
    file.close();
    const FileError error = file.takeError();
    return {error, error == FileError::None ? FileCause::None : file.lastCause()};
}

TQuestion readRecord(RecordFile& file) {
    TQuestion q{};
    file.read(q);
    return q;
}

} // namespace

class TestFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

private Q_SLOTS:
    void recordReadsTheBytesOfTheLayout() {
        const Record r{10,
                       5,
                       cp1251(QStringLiteral("Столица\r\nФранции?")),
                       {cp1251(QStringLiteral("Париж")), "Lyon", "", cp1251(QStringLiteral("Ницца"))},
                       1};
        QVERIFY(fixture::writeFile(path("one.tst"), recordBytes(r)));

        RecordFile file(path("one.tst"));
        file.openExisting();
        const TQuestion q = readRecord(file);
        file.close();
        QCOMPARE(file.takeError(), FileError::None);
        QCOMPARE(q.Total, 10);
        QCOMPARE(q.AskCount, 5);
        QCOMPARE(displayText(q.QuestionText.bytes()), QStringLiteral("Столица\nФранции?"));
        QCOMPARE(fromCp1251(q.Answer1.bytes()), QStringLiteral("Париж"));
        QCOMPARE(fromCp1251(q.Answer2.bytes()), QStringLiteral("Lyon"));
        QCOMPARE(fromCp1251(q.Answer3.bytes()), QString());
        QCOMPARE(fromCp1251(answer(q, 4).bytes()), QStringLiteral("Ницца"));
        QCOMPARE(q.CorrectAnswer, 1);
    }

    void writtenRecordIsTheLayoutWithZeroedTails() {
        TQuestion q{};
        std::memset(&q, 0x55, sizeof q); // an old record full of junk
        q.Total = 10;
        q.AskCount = 5;
        q.QuestionText.assign(storedText(QStringLiteral("Столица\nФранции?")).toStdString());
        for (int n = 1; n <= 4; ++n)
            answer(q, n).assign(cp1251(QStringLiteral("Ответ %1").arg(n)).toStdString());
        q.CorrectAnswer = 3;
        q.Fill = {};

        RecordFile file(path("written.tst"));
        file.create();
        file.write(q);
        file.close();
        QCOMPARE(file.takeError(), FileError::None);

        Record expected{10, 5, cp1251(QStringLiteral("Столица\r\nФранции?")), {}, 3};
        for (int n = 1; n <= 4; ++n)
            expected.answers[n - 1] = cp1251(QStringLiteral("Ответ %1").arg(n));
        QCOMPARE(fixture::readFile(path("written.tst")), recordBytes(expected));
    }

    void shortStringsCutToCapacity_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("isQuestion");
        QTest::addColumn<int>("kept");
        QTest::newRow("question 300") << 300 << true << 255;
        QTest::newRow("question 255") << 255 << true << 255;
        QTest::newRow("answer 200") << 200 << false << 128;
        QTest::newRow("answer 128") << 128 << false << 128;
        QTest::newRow("answer 5") << 5 << false << 5;
    }
    void shortStringsCutToCapacity() {
        QFETCH(int, length);
        QFETCH(bool, isQuestion);
        QFETCH(int, kept);
        const QByteArray text = cp1251(QString(length, QChar(u'Ж')));
        TQuestion q{};
        q.QuestionText.assign(text.toStdString());
        q.Answer2.assign(text.toStdString());
        const std::string_view got = isQuestion ? q.QuestionText.bytes() : q.Answer2.bytes();
        QCOMPARE(int(got.size()), kept);
        QCOMPARE(QByteArray(got.data(), qsizetype(got.size())), text.left(kept));
    }

    void lengthByteAboveCapacityReadsAsCapacity() {
        QByteArray bytes = recordBytes(Record{2, 1, QByteArray(255, 'q'), {QByteArray(128, 'a')}, 1});
        bytes[264] = char(200); // Answer1 claims 200 bytes in a field of 128
        QVERIFY(fixture::writeFile(path("long.tst"), bytes));
        RecordFile file(path("long.tst"));
        file.openExisting();
        const TQuestion q = readRecord(file);
        QCOMPARE(q.Answer1.bytes(), std::string_view(QByteArray(128, 'a').constData(), 128));
    }

    void everyByteSurvivesTheCodepage() {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        const QString text = fromCp1251(std::string_view(all.constData(), size_t(all.size())));
        QCOMPARE(text.size(), 256);
        QCOMPARE(toCp1251(text), all);
        QCOMPARE(text.mid(0xC0, 3), QStringLiteral("АБВ"));
    }

    // Against pairs written out here, not against the codec the code itself uses: a swapped letter
    // would survive any round trip through that codec.
    void codePageMatchesItsTable_data() {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("character");
        QTest::newRow("Ё") << 0xA8 << 0x0401;
        QTest::newRow("ё") << 0xB8 << 0x0451;
        QTest::newRow("А") << 0xC0 << 0x0410;
        QTest::newRow("я") << 0xFF << 0x044F;
        QTest::newRow("№") << 0xB9 << 0x2116;
        QTest::newRow("€") << 0x88 << 0x20AC;
        QTest::newRow("0x98, unmapped, kept") << 0x98 << 0x0098;
    }
    void codePageMatchesItsTable() {
        QFETCH(int, byte);
        QFETCH(int, character);
        const char b = char(byte);
        QCOMPARE(fromCp1251(std::string_view(&b, 1)), QString(QChar(character)));
        QCOMPARE(toCp1251(QString(QChar(character))), QByteArray(1, b));
    }

    void unmappableCharactersBecomeQuestionMarks() {
        QCOMPARE(toCp1251(QStringLiteral("Да ☃ 中")), cp1251(QStringLiteral("Да ? ?")));
    }

    void lineBreaks() {
        QCOMPARE(displayText("a\r\nb\rc\nd"), QStringLiteral("a\nb\nc\nd"));
        QCOMPARE(storedText(QStringLiteral("a\nb\r\nc\rd")), QByteArray("a\r\nb\r\nc\r\nd"));
    }

    void trailingBytesAndShortRecords() {
        // Two whole records, then 100 bytes of a third.
        const QByteArray two = recordBytes(Record{3, 1, "first", {}, 1}) + recordBytes(Record{3, 1, "second", {}, 2});
        const QByteArray partial = recordBytes(Record{3, 1, "third", {}, 3}).left(100);
        QVERIFY(fixture::writeFile(path("short.tst"), two + partial));

        RecordFile file(path("short.tst"));
        file.openExisting();
        QCOMPARE(readRecord(file).QuestionText.bytes(), "first");
        QCOMPARE(readRecord(file).QuestionText.bytes(), "second");
        QCOMPARE(file.takeError(), FileError::None);

        TQuestion row{};
        std::memset(&row, 0x77, sizeof row);
        TQuestion expected = row;
        std::memcpy(&expected, partial.constData(), 100);
        file.read(row);
        QCOMPARE(file.takeError(), FileError::ReadFailed);
        QCOMPARE(bytesOf(row), bytesOf(expected));

        const TQuestion before = row;
        file.read(row); // at the end: nothing copied
        QCOMPARE(file.takeError(), FileError::ReadFailed);
        QCOMPARE(bytesOf(row), bytesOf(before));
        file.close();
    }

    // The whole file in one read: row by row what read() gives record by record, a cut-off record
    // kept as far as it goes and zero after.
    void readRecordsAppendsTheFilesRecords_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("fails");
        const QByteArray five = fixture::numberedTest(5, 2);
        QTest::newRow("whole records") << five << 300 << 5 << false;
        QTest::newRow("more than the limit") << five << 3 << 3 << false;
        QTest::newRow("last record cut short") << five.left(2 * 784 + 100) << 300 << 3 << true;
        QTest::newRow("cut short beyond the limit") << five.left(2 * 784 + 100) << 2 << 2 << false;
        QTest::newRow("one byte") << five.left(1) << 300 << 1 << true;
        QTest::newRow("empty") << QByteArray() << 300 << 0 << false;
        QTest::newRow("no limit") << five << 0 << 0 << false;
    }
    void readRecordsAppendsTheFilesRecords() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, limit);
        QFETCH(int, rows);
        QFETCH(bool, fails);
        QVERIFY(fixture::writeFile(path("whole.tst"), bytes));
        RecordFile file(path("whole.tst"));
        file.openExisting();
        QuestionTable table(1);
        std::memset(table.data(), 0x55, sizeof(TQuestion)); // rows already there stay as they are
        const qint64 got = file.readRecords(table, limit);
        QCOMPARE(got, std::min<qint64>(bytes.size(), qint64(limit) * 784));
        QCOMPARE(file.takeError(), fails ? FileError::ReadFailed : FileError::None);
        QCOMPARE(table.size(), std::size_t(rows) + 1);
        QCOMPARE(bytesOf(table[0]), QByteArray(784, 0x55));
        for (int row = 1; row <= rows; ++row) {
            QByteArray expected = bytes.mid(qsizetype(row - 1) * 784, 784);
            expected += QByteArray(784 - expected.size(), '\0');
            QCOMPARE(bytesOf(table[std::size_t(row)]), expected);
        }
        // The position is where it was: the first record comes next.
        const QByteArray first = bytes.left(784);
        QCOMPARE(bytesOf(readRecord(file)), first + QByteArray(784 - first.size(), '\0'));
        (void)file.takeError();
        file.close();
        QCOMPARE(file.takeError(), FileError::None);
    }

    void readRecordsOfAFileNotOpenFails() {
        QuestionTable table;
        RecordFile missing(path("none.tst"));
        missing.openExisting();
        QCOMPARE(missing.takeError(), FileError::NotFound);
        QCOMPARE(missing.readRecords(table, 300), 0);
        QCOMPARE(missing.takeError(), FileError::NotOpen);

        RecordFile created(path("created.tst"));
        created.create();
        QCOMPARE(created.readRecords(table, 300), 0);
        QCOMPARE(created.takeError(), FileError::ReadFailed);
        QVERIFY(table.empty());
    }

    void seekPositionsAtARecord() {
        QVERIFY(fixture::writeFile(path("seek.tst"), fixture::numberedTest(4, 2)));
        RecordFile file(path("seek.tst"));
        file.openExisting();
        file.seek(2);
        QCOMPARE(displayText(readRecord(file).QuestionText.bytes()), QStringLiteral("Вопрос 3"));
        file.seek(10); // past the end: the seek is fine, the read fails
        QCOMPARE(file.takeError(), FileError::None);
        readRecord(file);
        QCOMPARE(file.takeError(), FileError::ReadFailed);
    }

    void failuresStayPendingUntilTaken() {
        RecordFile file(path("missing.tst"));
        file.openExisting();
        TQuestion q{};
        file.read(q);  // not open
        file.write(q); // not open
        file.seek(0);  // not open: the last failure is the one pending
        QCOMPARE(file.takeError(), FileError::NotOpen);
        QCOMPARE(file.takeError(), FileError::None);

        file.openExisting();
        QCOMPARE(file.takeError(), FileError::NotFound);
        QVERIFY(!QFile::exists(path("missing.tst")));

        file.close();
        QCOMPARE(file.takeError(), FileError::NotOpen);
    }

    void folderIsNotAFile() {
        QVERIFY(QDir(dir.path()).mkdir("folder.tst"));
        RecordFile file(path("folder.tst"));
        file.openExisting();
        QVERIFY(file.takeError() != FileError::None);
        file.create();
        QVERIFY(file.takeError() != FileError::None);
        QVERIFY(QFileInfo(path("folder.tst")).isDir());
    }

    // A whole-file save over the layer's limit is refused as too large, and the old file stays.
    void aSaveOverTheLimitIsNamedTooLarge() {
        const QString name = dir.filePath("large.tst");
        QVERIFY(fixture::writeFile(name, "old"));
        const SaveResult saved = saveWholeFile(name, QByteArray((qint64{64} << 20) + 1, 'x'));
        QCOMPARE(saved.error, FileError::WriteFailed);
        QCOMPARE(saved.cause, FileCause::TooLarge);
        QCOMPARE(fixture::readFile(name), QByteArray("old"));
    }

    void createReplacesOnlyOnClose() {
        const QByteArray old = fixture::numberedTest(3, 1);
        QVERIFY(fixture::writeFile(path("replace.tst"), old));
        {
            RecordFile file(path("replace.tst"));
            file.create();
            file.write(TQuestion{});
            QCOMPARE(fixture::readFile(path("replace.tst")), old);
            // dropped without close: the old file stays
        }
        QCOMPARE(fixture::readFile(path("replace.tst")), old);

        RecordFile file(path("replace.tst"));
        file.create();
        file.close();
        QCOMPARE(file.takeError(), FileError::None);
        QCOMPARE(QFileInfo(path("replace.tst")).size(), 0);
    }

    // A save in place (the folder takes no new file) failing at each of its steps, over a test that
    // grows, shrinks or keeps its size: the file is the old one, byte for byte, and the save says it
    // failed; or it is the new one and the save says it saved; or the save says it is damaged, and
    // it is neither. The temporary-file save keeps the old file until its data is durable.
    void savesFailingAtEachStep_data() {
        QTest::addColumn<int>("oldQuestions");
        QTest::addColumn<int>("newQuestions");
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<QString>("calls"); // as KIT_FAIL_CALLS takes them
        QTest::addColumn<QString>("left");  // "old", "new" or "damaged"
        const QString eio = QString::number(EIO), nospc = QString::number(ENOSPC);
        QTest::newRow("grows, no room") << 4 << 12 << true << "fallocate:1:" + nospc << "old";
        // Room is made before the first byte is overwritten: a put back that would fail is never needed.
        QTest::newRow("grows, no room, a put back failing")
            << 4 << 12 << true << "fallocate:1:" + nospc + ",pwrite:2:" + eio << "old";
        QTest::newRow("grows, the write fails") << 4 << 12 << true << "pwrite:1:" + nospc << "old";
        QTest::newRow("grows, fsync fails") << 4 << 12 << true << "fsync:1:" + eio << "old";
        QTest::newRow("grows, close fails") << 4 << 12 << true << "close:1:" + eio << "new";
        QTest::newRow("grows, fsync and the put back fail")
            << 4 << 12 << true << "fsync:1:" + eio + ",pwrite:2:" + eio << "damaged";
        QTest::newRow("shrinks, the write fails") << 12 << 4 << true << "pwrite:1:" + eio << "old";
        QTest::newRow("shrinks, fsync fails") << 12 << 4 << true << "fsync:1:" + QString::number(EDQUOT) << "old";
        QTest::newRow("shrinks, the cut fails") << 12 << 4 << true << "ftruncate:1:" + eio << "old";
        QTest::newRow("shrinks, fsync after the cut fails") << 12 << 4 << true << "fsync:2:" + eio << "old";
        QTest::newRow("shrinks, close fails") << 12 << 4 << true << "close:1:" + eio << "new";
        QTest::newRow("shrinks, fsync and the put back fail")
            << 12 << 4 << true << "fsync:1:" + eio + ",pwrite:2:" + eio << "damaged";
        QTest::newRow("same size, the write fails") << 12 << 12 << true << "pwrite:1:" + eio << "old";
        QTest::newRow("same size, fsync fails") << 12 << 12 << true << "fsync:1:" + eio << "old";
        QTest::newRow("same size, close fails") << 12 << 12 << true << "close:1:" + eio << "new";
        // A file system without locks (as some NFS mounts are) is saved to without them.
        for (const int error : {ENOLCK, EINVAL})
            QTest::addRow("no locks (errno %d)", error)
                << 4 << 12 << true << QStringLiteral("fcntl:1:%1,fcntl:2:%1").arg(error) << "new";
        QTest::newRow("temporary file, fdatasync fails") << 12 << 4 << false << "fdatasync:1:" + eio << "old";
        QTest::newRow("temporary file, close fails") << 4 << 12 << false << "close:1:" + eio << "new";
    }
    void savesFailingAtEachStep() {
        KIT_UNDER_FAILING_IO();
        QFETCH(int, oldQuestions);
        QFETCH(int, newQuestions);
        QFETCH(bool, inPlace);
        QFETCH(QString, calls);
        QFETCH(QString, left);
        QTemporaryDir folder;
        const QString name = folder.filePath("test.tst");
        const QByteArray old = fixture::numberedTest(oldQuestions, 2);
        const QByteArray saved = otherVersion(newQuestions, 2);
        for (const auto save : {saveWholeFile, saveRecords}) {
            QVERIFY(fixture::writeFile(name, old));
            if (inPlace) {
                qputenv("KIT_FAIL_CREATE_UNDER", QFile::encodeName(folder.path()));
                qputenv("KIT_FAIL_CREATE_ERRNO", QByteArray::number(EACCES));
            }
            fixture::armFailures(calls, folder.path());
            const SaveResult result = save(name, saved);
            fixture::disarmFailures();
            qunsetenv("KIT_FAIL_CREATE_UNDER");
            const QByteArray now = fixture::readFile(name);
            QCOMPARE(now == old, left == "old");
            QCOMPARE(now == saved, left == "new");
            QCOMPARE(result.error, left == "new"       ? FileError::None
                                   : left == "damaged" ? FileError::Damaged
                                                       : FileError::WriteFailed);
            if (left == "old")
                QVERIFY(result.cause == FileCause::InputOutput || result.cause == FileCause::NoSpace);
            QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"test.tst"});
        }
    }

    // A drive pulled out while a save is made, its folder gone before the new file takes the name: the
    // save says it failed, and why.
    void aFolderGoneBeforeTheRenameFailsTheSave() {
        QTemporaryDir parent;
        const QString folder = parent.filePath("stick");
        QVERIFY(QDir().mkpath(folder));
        const QString name = folder + "/test.tst";
        const SaveResult result = saveStreamed(name, [&](const ByteSink& put) {
            return put(fixture::numberedTest(4, 2)) && QDir(folder).removeRecursively();
        });
        QCOMPARE(result.error, FileError::WriteFailed);
        QCOMPARE(result.cause, FileCause::NotFound);
        QVERIFY(!QFile::exists(name));
    }

    // A disk that turned read-only is named so, not as a file without permission, whichever save.
    void aReadOnlyDiskIsNamed() {
        KIT_UNDER_FAILING_IO();
        QTemporaryDir folder;
        const QString name = folder.filePath("test.tst");
        for (const auto save : {saveWholeFile, saveRecords}) {
            QVERIFY(fixture::writeFile(name, fixture::numberedTest(4, 2)));
            qputenv("KIT_FAIL_CREATE_UNDER", QFile::encodeName(folder.path()));
            qputenv("KIT_FAIL_CREATE_ERRNO", QByteArray::number(EROFS));
            fixture::armFailures("pwrite:1:" + QString::number(EROFS) + ",fallocate:1:" + QString::number(EROFS),
                                 folder.path());
            const SaveResult result = save(name, otherVersion(4, 2));
            fixture::disarmFailures();
            qunsetenv("KIT_FAIL_CREATE_UNDER");
            QVERIFY(result.error != FileError::None);
            QCOMPARE(result.cause, FileCause::ReadOnlyFileSystem);
            QCOMPARE(causeText(result.cause), QStringLiteral("диск доступен только для чтения"));
            QCOMPARE(fixture::readFile(name), fixture::numberedTest(4, 2));
        }
    }

    // A symlink at a save's name is followed only where no other user can have planted it.
    void savesFollowOnlyTrustedSymlinks_data() {
        QTest::addColumn<bool>("othersLink");   // the link belongs to another user
        QTest::addColumn<int>("folderMode");    // of the folder the link is in
        QTest::addColumn<bool>("folderOthers"); // that folder belongs to the link's owner, not to us
        QTest::addColumn<bool>("followed");
        QTest::addColumn<bool>("throughOwnLink"); // saved through a link of ours in a private folder
        QTest::newRow("own link, shared folder") << false << 0777 << false << true << false;
        QTest::newRow("another's link, private folder") << true << 0755 << false << true << false;
        QTest::newRow("another's link, shared folder") << true << 0777 << false << false << false;
        QTest::newRow("another's link, folder writable by its group") << true << 0775 << false << false << false;
        QTest::newRow("another's link, sticky shared folder of ours") << true << 01777 << false << false << false;
        QTest::newRow("another's link, sticky shared folder of its owner") << true << 01777 << true << true << false;
        QTest::newRow("own link to another's, shared folder") << true << 0777 << false << false << true;
    }
    void savesFollowOnlyTrustedSymlinks() {
        QFETCH(bool, othersLink);
        QFETCH(int, folderMode);
        QFETCH(bool, folderOthers);
        QFETCH(bool, followed);
        QFETCH(bool, throughOwnLink);
        if (geteuid() != 0)
            QSKIP("giving a link to another user needs root");
        QTemporaryDir home, share;
        const QString notes = home.filePath("notes.txt");
        QVERIFY(fixture::writeFile(notes, "the teacher's notes"));
        const QString link = share.filePath("class.tst");
        QVERIFY(QFile::link(notes, link));
        const unsigned other = fixture::ordinaryUid();
        if (othersLink)
            QVERIFY(lchown(QFile::encodeName(link).constData(), other, fixture::ordinaryGid()) == 0);
        if (folderOthers)
            QVERIFY(chown(QFile::encodeName(share.path()).constData(), other, fixture::ordinaryGid()) == 0);
        QVERIFY(chmod(QFile::encodeName(share.path()).constData(), mode_t(folderMode)) == 0);
        const QString before = fixture::stateOf(link);
        const QString own = home.filePath("own.tst");
        if (throughOwnLink)
            QVERIFY(QFile::link(link, own));
        const QByteArray test = fixture::numberedTest(4, 2);
        for (const auto save : {saveWholeFile, saveRecords}) {
            const SaveResult result = save(throughOwnLink ? own : link, test);
            QCOMPARE(result.saved(), followed);
            QCOMPARE(fixture::readFile(notes) == test, followed);
            if (!followed) {
                QCOMPARE(result.cause, FileCause::UntrustedLink);
                QCOMPARE(fixture::readFile(notes), QByteArray("the teacher's notes"));
                QCOMPARE(fixture::stateOf(link), before);
                QCOMPARE(QDir(share.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                         QStringList{"class.tst"});
            }
            QVERIFY(QFileInfo(link).isSymLink());
        }
        chmod(QFile::encodeName(share.path()).constData(), 0700);
    }

    void readOnlyFileRefusesBothOpens() {
        fixture::openToOthers(dir.path());
        const QByteArray old = fixture::numberedTest(2, 1);
        const QString name = path("readonly.tst");
        QVERIFY(fixture::writeFile(name, old));
        QVERIFY(QFile::setPermissions(name, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(fixture::asOrdinaryUser([&] {
            RecordFile file(name);
            file.openExisting();
            const bool openRefused = file.takeError() == FileError::AccessDenied;
            file.create();
            const bool createRefused = file.takeError() == FileError::AccessDenied;
            return openRefused && createRefused;
        }));
        QCOMPARE(fixture::readFile(name), old);
    }
};

QTEST_GUILESS_MAIN(TestFileTest)
#include "tst_testfile.moc"
