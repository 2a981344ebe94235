#include "TextFieldAccessible.h"

#include <QAccessibleTextInterface>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

// What a screen reader asks of a text field, at every offset and for every boundary, answered at
// once and within the text.
class TextFieldsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { installTextFieldAccessibility(); }

    void everyBoundaryAtEveryOffset_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("memo");
        const QStringList texts{QString(),
                                QStringLiteral("Париж"),
                                QStringLiteral("22"),
                                QStringLiteral("Что, где? Когда! Да… нет."),
                                QStringLiteral("слово  "),
                                QStringLiteral("первая строка\nвторая, строка\n"),
                                QStringLiteral("😀 и ё")};
        for (const QString& text : texts) {
            QTest::newRow(qPrintable("edit: " + text)) << text << false;
            QTest::newRow(qPrintable("memo: " + text)) << text << true;
        }
    }
    void everyBoundaryAtEveryOffset() {
        QFETCH(QString, text);
        QFETCH(bool, memo);
        QLineEdit edit;
        QPlainTextEdit plain;
        QWidget* field = memo ? static_cast<QWidget*>(&plain) : &edit;
        if (memo)
            plain.setPlainText(text);
        else
            edit.setText(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        field->show();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
        QAccessibleTextInterface* textInterface = accessible->textInterface();
        QVERIFY(textInterface);
        const int size = textInterface->characterCount();
        QCOMPARE(size, int(text.size()));
        const QString all = textInterface->text(0, size);
        using Boundary = QAccessible::TextBoundaryType;
        for (const Boundary boundary :
             {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
              QAccessible::LineBoundary, QAccessible::ParagraphBoundary, QAccessible::NoBoundary}) {
            for (int offset = 0; offset <= size; ++offset) {
                QElapsedTimer timer;
                timer.start();
                int start = -1, end = -1;
                const QString at = textInterface->textAtOffset(offset, boundary, &start, &end);
                const QString why = QStringLiteral("boundary %1 at %2").arg(int(boundary)).arg(offset);
                QVERIFY2(0 <= start && start <= end && end <= size, qPrintable(why));
                QCOMPARE(at, all.mid(start, end - start));
                if (size > 0) // at the end, the last part
                    QVERIFY2(start <= std::min(offset, size - 1) && std::min(offset, size - 1) < end, qPrintable(why));
                int beforeStart = -1, beforeEnd = -1, afterStart = -1, afterEnd = -1;
                textInterface->textBeforeOffset(offset, boundary, &beforeStart, &beforeEnd);
                textInterface->textAfterOffset(offset, boundary, &afterStart, &afterEnd);
                QVERIFY2(beforeEnd <= start || beforeStart == beforeEnd, qPrintable(why));
                QVERIFY2(afterStart >= end || afterStart == afterEnd, qPrintable(why));
                QVERIFY2(timer.elapsed() < 1000, qPrintable(why));
            }
        }
    }

    void wordsAndSentences() {
        const QString text = QStringLiteral("Что, где? Когда!\nДа");
        const auto at = [&](int offset, QAccessible::TextBoundaryType boundary) {
            const TextPart part = textPartAt(text, offset, boundary);
            return text.mid(part.start, part.end - part.start);
        };
        QCOMPARE(at(0, QAccessible::WordBoundary), QStringLiteral("Что"));
        QCOMPARE(at(5, QAccessible::WordBoundary), QStringLiteral("где"));
        QCOMPARE(at(int(text.size()), QAccessible::WordBoundary), QStringLiteral("Да"));
        QCOMPARE(at(0, QAccessible::SentenceBoundary), QStringLiteral("Что, где? "));
        QCOMPARE(at(12, QAccessible::SentenceBoundary), QStringLiteral("Когда!\n"));
        QCOMPARE(at(18, QAccessible::LineBoundary), QStringLiteral("Да"));
    }

    // The field's selection and caret as the field has them: a field selected whole on focus reads
    // whole.
    void selectionAndCaret() {
        QLineEdit edit(QStringLiteral("Париж"));
        edit.show();
        edit.selectAll();
        QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&edit)->textInterface();
        int start = -1, end = -1;
        QCOMPARE(text->selectionCount(), 1);
        text->selection(0, &start, &end);
        QCOMPARE(start, 0);
        QCOMPARE(end, 5);
        text->setSelection(0, 1, 3);
        QCOMPARE(edit.selectedText(), QStringLiteral("ар"));
        text->setCursorPosition(2);
        QCOMPARE(text->cursorPosition(), 2);
    }
};

QTEST_MAIN(TextFieldsTest)
#include "tst_text_fields.moc"
