#include "HostileFile.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

// Every kept fuzz input, the seeds and every failure a fuzzer found, through both checks.
class HostileFilesTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString previous;

private Q_SLOTS:
    void initTestCase() {
        previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
    }
    void cleanupTestCase() { QDir::setCurrent(previous); }

    void keptInputs_data() {
        QTest::addColumn<QString>("path");
        int rows = 0;
        for (const char* folder : {"corpus", "regressions"}) {
            QDirIterator files(QStringLiteral(KIT_FUZZ_DIR "/") + QLatin1String(folder), QDir::Files);
            while (files.hasNext()) {
                const QString path = files.next();
                if (path.endsWith(QLatin1String(".md")))
                    continue;
                QTest::newRow(qPrintable(QLatin1String(folder) + '/' + QFileInfo(path).fileName())) << path;
                ++rows;
            }
        }
        QVERIFY(rows >= 10);
    }
    void keptInputs() {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(checkRunnerOn(bytes), QString());
        QCOMPARE(checkEditorOn(bytes), QString());
        QCOMPARE(checkConverterOn(bytes), QString());
        QCOMPARE(checkReportOn(bytes), QString());
    }

    // The converter's own fixtures, as text of every format.
    void keptTexts_data() {
        QTest::addColumn<QString>("path");
        QDirIterator files(QStringLiteral(KIT_TEST_DATA), QDir::Files);
        while (files.hasNext()) {
            const QString path = files.next();
            QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path;
        }
    }
    void keptTexts() {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(checkConverterOn(file.readAll()), QString());
    }
};

QTEST_GUILESS_MAIN(HostileFilesTest)
#include "tst_hostile_files.moc"
