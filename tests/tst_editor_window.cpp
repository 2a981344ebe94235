#include "Codepage.h"
#include "FailingIo.h"
#include "Fixtures.h"
#include "FocusContrast.h"
#include "FocusRing.h"
#include "TextQueries.h"
#include "Translations.h"
#include "Unit1.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using fixture::cp1251;
using fixture::Record;

namespace {

// Types text as key presses; QTest::keyClicks cannot type Cyrillic.
void typeText(QWidget* widget, const QString& text) {
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\n'))
            QTest::keyClick(widget, Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

void retype(QWidget* widget, const QString& text) {
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(widget, Qt::Key_Backspace);
    typeText(widget, text);
}

// Answers the next time `dialog` shows, as a person would: types `name` into its file name field and
// accepts, or cancels when `name` is empty. Gives up and cancels after a few seconds.
void answerDialog(QFileDialog* dialog, const QString& name, QString* shownName = nullptr) {
    auto* timer = new QTimer(dialog);
    timer->setInterval(10);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, dialog, [=] {
        if (!dialog->isVisible())
            return;
        if (++*tries == 1 && shownName)
            *shownName = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        if (name.isEmpty() || *tries > 300) {
            timer->deleteLater();
            dialog->reject();
            return;
        }
        // Typing a name drops the file the dialog opened at from its selection, which would win.
        dialog->setDirectory(QFileInfo(name).path());
        dialog->selectFile(QFileInfo(name).fileName());
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QFileInfo(name).fileName());
        static_cast<QDialog*>(dialog)->accept();
        if (!dialog->isVisible())
            timer->deleteLater();
    });
    timer->start();
}

// Answers the next message boxes with these buttons in turn, and keeps each one's text. Gives up
// after a few seconds.
void answerBoxes(QList<QMessageBox::StandardButton> buttons, QStringList* asked = nullptr) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, qApp, [=]() mutable {
        if (buttons.isEmpty() || ++*tries > 300) {
            timer->deleteLater();
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (asked)
            *asked << box->text();
        box->button(buttons.takeFirst())->click();
    });
    timer->start();
}

// Answers the next message box with a key, as a person would, and keeps its text and its buttons'
// texts. Gives up after a few seconds.
void answerBoxByKey(Qt::Key key, QStringList* seen) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, qApp, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (++*tries > 300 || (box && box->isVisible())) {
            timer->deleteLater();
            if (!box)
                return;
            *seen << box->text();
            for (const QAbstractButton* button : box->buttons())
                *seen << button->text();
            QTest::keyClick(box, key);
        }
    });
    timer->start();
}

} // namespace

class EditorWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

    void showAndActivate(TForm1& form) {
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // The offscreen platform tells no window when a dialog closes: Qt may still think it active.
        QApplication::setActiveWindow(&form);
        QTRY_COMPARE(QApplication::activeWindow(), &form);
    }
    void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }
    void leave(QWidget* field) { field->clearFocus(); }

private Q_SLOTS:
    void authoringAWholeTest() {
        TForm1 form;
        showAndActivate(form);
        retype(form.SpinEdit3, "2");
        retype(form.SpinEdit2, "5");
        QTest::keyClick(form.SpinEdit2, Qt::Key_Down); // 4
        QCOMPARE(form.SpinEdit2->value(), 4);
        click(form.Button3);
        QVERIFY(form.Button1->isEnabled() && form.Button2->isEnabled());

        click(form.Button1); // go to 1
        QCOMPARE(form.Label1->text(), QStringLiteral("Текущий: 1"));
        QCOMPARE(form.Label2->text(), QStringLiteral("Всего: 2/4"));
        form.Memo1->setFocus();
        typeText(form.Memo1, QStringLiteral("Первая строка\nвторая строка"));
        const std::array edits{form.Edit1, form.Edit2, form.Edit3, form.Edit4};
        for (int n = 1; n <= 4; ++n) {
            edits[size_t(n - 1)]->setFocus();
            typeText(edits[size_t(n - 1)], QStringLiteral("ответ %1").arg(n));
        }
        click(form.RadioButton3);
        click(form.Button2); // accept with the button

        form.SpinEdit1->setFocus();
        QTest::keyClick(form.SpinEdit1, Qt::Key_Up); // 2
        click(form.Button1);
        QCOMPARE(form.Memo1->toPlainText(), QString());
        for (const QRadioButton* radio : {form.RadioButton1, form.RadioButton2, form.RadioButton3, form.RadioButton4})
            QVERIFY(!radio->isChecked()); // question 2 has no right answer yet
        form.Memo1->setFocus();
        typeText(form.Memo1, QStringLiteral("Second"));
        form.Edit1->setFocus();
        typeText(form.Edit1, QStringLiteral("yes"));
        click(form.RadioButton1);
        QTest::keyClick(form.Edit1, Qt::Key_Return); // accept with Enter in an edit

        answerDialog(form.SaveDialog1(), path("authored.tst"));
        form.Memo1->setFocus();
        QTest::keyClick(form.Memo1, Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(QFile::exists(path("authored.tst")));
        QCOMPARE(form.StatusText->text(),
                 QStringLiteral("Сохранено в «authored.tst»: 4 вопроса; без правильного ответа: 3, 4; пустые: 3, 4; "
                                "пустой ответ: 2"));

        QByteArray expected;
        Record first{4, 2, cp1251(QStringLiteral("Первая строка\r\nвторая строка")), {}, 3};
        for (int n = 1; n <= 4; ++n)
            first.answers[n - 1] = cp1251(QStringLiteral("ответ %1").arg(n));
        expected += fixture::recordBytes(first);
        expected += fixture::recordBytes(Record{4, 2, "Second", {"yes"}, 1});
        expected += fixture::recordBytes(Record{4, 2, {}, {}, 0});
        expected += fixture::recordBytes(Record{4, 2, {}, {}, 0});
        QCOMPARE(fixture::readFile(path("authored.tst")), expected);

        // The next save goes to the same name without a dialog.
        showAndActivate(form);
        click(form.Button1);
        form.Memo1->setFocus();
        form.Memo1->moveCursor(QTextCursor::End);
        typeText(form.Memo1, QStringLiteral("!"));
        click(form.Button2);
        QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(fixture::readFile(path("authored.tst")).mid(784 + 8, 8), QByteArray("\x07Second!"));
    }

    // Go to then accept without an edit leaves a row byte for byte, whatever bytes of the code page it
    // holds; only a lone CR or LF, not tried here, becomes CR LF.
    void goToThenAcceptKeepsEveryByte() {
        QByteArray file;
        int rows = 0;
        for (int b = 0; b < 256; ++b) {
            if (b == '\r' || b == '\n')
                continue;
            const QByteArray c(1, char(b));
            ++rows;
            file += fixture::recordBytes(Record{
                254, 1, c + "a" + c + c, {c, "a" + c, c + "b", QByteArray(128, char(b))}, std::uint8_t(b % 4 + 1)});
        }
        QCOMPARE(rows, 254);
        QVERIFY(fixture::writeFile(path("every-byte.tst"), file));
        TForm1 form;
        showAndActivate(form);
        answerDialog(form.OpenDialog1(), path("every-byte.tst"));
        form.Open1->trigger();
        showAndActivate(form);
        for (int row = 1; row <= rows; ++row) {
            form.SpinEdit1->setValue(row);
            click(form.Button1);
            click(form.Button2);
            const TQuestion& q = form.editor().questions()[size_t(row)];
            const QByteArray got(reinterpret_cast<const char*>(&q), sizeof q);
            QVERIFY2(got == file.mid((row - 1) * 784, 784), qPrintable(QStringLiteral("row %1").arg(row)));
        }
    }

    // What the author sees is what is saved: typed and pasted text is composed, loses what the code
    // page cannot hold, and is refused where it would not fit the field.
    void fieldsTakeOnlyWhatTheFileHolds() {
        TForm1 form;
        showAndActivate(form);
        click(form.Button3);
        click(form.Button1);
        form.Edit1->setFocus();
        typeText(form.Edit1,
                 QStringLiteral("7 × 8 − 1 é ") + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral(" е"));
        QTest::sendKeyEvent(QTest::Click, form.Edit1, Qt::Key_unknown, QString(QChar(0x0308)), Qt::NoModifier);
        QCOMPARE(form.Edit1->text(), QStringLiteral("7  8  1   ё"));
        form.Edit2->setFocus();
        form.Edit2->insert(QString(127, QChar(u'ж')) + QStringLiteral("€")); // as pasted: 128 bytes fit
        QCOMPARE(form.Edit2->text().size(), 128);
        typeText(form.Edit2, QStringLiteral("x")); // the 129th is refused
        QCOMPARE(form.Edit2->text().size(), 128);

        form.Memo1->setFocus();
        form.Memo1->insertPlainText(QStringLiteral("×") + QString(250, QChar(u'в')) + QStringLiteral("\nю"));
        QCOMPARE(form.Memo1->toPlainText(), QString(250, QChar(u'в')) + QStringLiteral("\nю")); // 253 bytes
        typeText(form.Memo1, QStringLiteral("я"));
        QCOMPARE(form.Memo1->toPlainText().size(), 253); // 254 bytes
        QTest::keyClick(form.Memo1, Qt::Key_Return);     // a line break is two bytes: refused
        typeText(form.Memo1, QStringLiteral("ab"));      // one more fits, the next does not
        QCOMPARE(form.Memo1->toPlainText(), QString(250, QChar(u'в')) + QStringLiteral("\nюяa"));
        click(form.Button2);
        QCOMPARE(form.editor().questions()[1].QuestionText.bytes().size(), size_t(255));
        QCOMPARE(displayText(form.editor().questions()[1].QuestionText.bytes()), form.Memo1->toPlainText());
        QCOMPARE(toCp1251(form.Edit1->text()),
                 QByteArray(form.editor().questions()[1].Answer1.bytes().data(),
                            qsizetype(form.editor().questions()[1].Answer1.bytes().size())));
    }

    // A character the field refuses leaves the caret where the author was typing.
    void aRefusedCharacterLeavesTheCaret() {
        TForm1 form;
        showAndActivate(form);
        click(form.Button3);
        form.Edit1->setFocus();
        typeText(form.Edit1, QStringLiteral("абв"));
        form.Edit1->setCursorPosition(1);
        typeText(form.Edit1, QStringLiteral("×"));
        QCOMPARE(form.Edit1->text(), QStringLiteral("абв"));
        QCOMPARE(form.Edit1->cursorPosition(), 1);
        typeText(form.Edit1, QStringLiteral("г"));
        QCOMPARE(form.Edit1->text(), QStringLiteral("агбв"));

        form.Memo1->setFocus();
        typeText(form.Memo1, QStringLiteral("где\nкто"));
        QTextCursor cursor = form.Memo1->textCursor();
        cursor.setPosition(2);
        form.Memo1->setTextCursor(cursor);
        typeText(form.Memo1, QStringLiteral("€×"));
        QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("гд€е\nкто"));
        QCOMPARE(form.Memo1->textCursor().position(), 3);
        form.Memo1->setPlainText(QString(254, QChar(u'ы')));
        cursor.setPosition(100);
        form.Memo1->setTextCursor(cursor);
        QTest::keyClick(form.Memo1, Qt::Key_Return); // would not fit: refused whole
        QCOMPARE(form.Memo1->toPlainText().size(), 254);
        QCOMPARE(form.Memo1->textCursor().position(), 100);
    }

    // The focused control, and only it, has a ring that stands out at 3:1 or more from what is
    // around it, on both sides; with no focus in the window nothing is drawn.
    void focusIsVisible_data() {
        QTest::addColumn<QString>("control");
        for (const char* name : {"Button1", "Button3", "SpinEdit2", "Memo1", "Edit1", "RadioButton2"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void focusIsVisible() {
        QFETCH(QString, control);
        TForm1 form;
        showAndActivate(form);
        click(form.Button3);
        auto* target = form.findChild<QWidget*>(control);
        QVERIFY(target);
        fixture::verifyFocusIsVisible(form, target, control);
    }

    void spinFieldsHoldToTheirRange_data() {
        QTest::addColumn<int>("field"); // 1..3
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("expected");
        QTest::newRow("ask count typed") << 3 << "40" << 40;
        QTest::newRow("ask count empty reads as minimum") << 3 << "" << 1;
        QTest::newRow("ask count letters are refused") << 3 << "abc" << 1;
        QTest::newRow("ask count above maximum") << 3 << "999" << 150;
        QTest::newRow("ask count 200") << 3 << "200" << 150;
        QTest::newRow("ask count 0") << 3 << "0" << 1;
        QTest::newRow("total 500") << 2 << "500" << 300;
        QTest::newRow("total 0") << 2 << "0" << 2;
        QTest::newRow("total below minimum") << 2 << "1" << 2;
        QTest::newRow("total empty") << 2 << "" << 2;
        QTest::newRow("total typed") << 2 << "250" << 250;
        QTest::newRow("question number 0") << 1 << "0" << 1;
        QTest::newRow("question number minus") << 1 << "-" << 1;
    }
    void spinFieldsHoldToTheirRange() {
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(int, expected);
        TForm1 form;
        showAndActivate(form);
        SpinEdit* spin = std::array{form.SpinEdit1, form.SpinEdit2, form.SpinEdit3}[size_t(field - 1)];
        retype(spin, typed);
        form.Memo1->setFocus(); // leaving the field brings its text into range
        QCOMPARE(spin->value(), expected);
        QCOMPARE(spin->text(), QString::number(expected));
    }

    void countLinkThroughTheRealField() {
        TForm1 form;
        showAndActivate(form);
        retype(form.SpinEdit2, "50");
        retype(form.SpinEdit3, "40"); // typed
        QCOMPARE(form.SpinEdit2->minimum(), 80);
        QCOMPARE(form.SpinEdit2->value(), 80);
        retype(form.SpinEdit3, "10");
        QCOMPARE(form.SpinEdit2->minimum(), 20);
        QCOMPARE(form.SpinEdit2->value(), 80);
        form.SpinEdit3->setValue(149);
        QTest::keyClick(form.SpinEdit3, Qt::Key_Up); // stepped
        QCOMPARE(form.SpinEdit3->value(), 150);
        QCOMPARE(form.SpinEdit2->value(), 300);
        QTest::keyClick(form.SpinEdit3, Qt::Key_Up);
        QCOMPARE(form.SpinEdit3->value(), 150);

        QVERIFY(fixture::writeFile(path("five.tst"), fixture::numberedTest(5, 5)));
        answerDialog(form.OpenDialog1(), path("five.tst"));
        form.Open1->trigger(); // set by the open
        QCOMPARE(form.SpinEdit3->value(), 5);
        QCOMPARE(form.SpinEdit2->minimum(), 10);
        QCOMPARE(form.SpinEdit2->value(), 10);
        QCOMPARE(form.SpinEdit1->maximum(), 10);
        QCOMPARE(form.editor().questions().size(), size_t(11));
    }

    void enterGoesWhereAPersonExpects() {
        TForm1 form;
        showAndActivate(form);
        click(form.Button3);
        click(form.Button1);
        form.Memo1->setFocus();
        typeText(form.Memo1, QStringLiteral("a"));
        QTest::keyClick(form.Memo1, Qt::Key_Return); // a new line, no accept
        QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("a\n"));
        QCOMPARE(form.editor().questions()[1].QuestionText.bytes(), "");

        form.SpinEdit1->setFocus();
        QTest::keyClick(form.SpinEdit1, Qt::Key_Return); // a field: accept
        QCOMPARE(form.editor().questions()[1].QuestionText.bytes(), "a\r\n");

        form.Memo1->setPlainText(QStringLiteral("not accepted"));
        form.Button1->setFocus();
        answerBoxes({QMessageBox::No});                // not accepted, as asked
        QTest::keyClick(form.Button1, Qt::Key_Return); // a focused button presses itself: go to
        QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("a\n"));
        QCOMPARE(form.editor().questions()[1].QuestionText.bytes(), "a\r\n");

        form.Memo1->setPlainText(QStringLiteral("b"));
        form.Edit2->setFocus();
        QTest::keyClick(form.Edit2, Qt::Key_Enter, Qt::KeypadModifier); // the keypad's Enter as well
        QCOMPARE(form.editor().questions()[1].QuestionText.bytes(), "b");
    }

    void enterDoesNothingBeforeTheButtonsAreEnabled() {
        TForm1 form;
        showAndActivate(form);
        form.Edit1->setFocus();
        typeText(form.Edit1, QStringLiteral("x"));
        QTest::keyClick(form.Edit1, Qt::Key_Return);
        QCOMPARE(form.editor().questions()[0].Answer1.bytes(), "");
    }

    void shortcutsActFromTheMemo() {
        QVERIFY(fixture::writeFile(path("opened.tst"), fixture::numberedTest(4, 2)));
        TForm1 form;
        showAndActivate(form);
        answerDialog(form.OpenDialog1(), path("opened.tst"));
        form.Open1->trigger();
        showAndActivate(form); // a closed dialog leaves no window active without a window manager
        click(form.Button1);
        form.Memo1->setFocus();
        form.Memo1->selectAll();
        typeText(form.Memo1, QStringLiteral("Новый"));
        click(form.Button2);
        form.Memo1->setFocus();
        QTest::keyClick(form.Memo1, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(fixture::readFile(path("opened.tst")).mid(8, 6), QByteArray("\x05") + cp1251(QStringLiteral("Новый")));
        QVERIFY(form.isVisible());
        QTest::keyClick(form.Memo1, Qt::Key_Escape);
        QVERIFY(!form.isVisible());
    }

    void buttonsAndErrors() {
        TForm1 form;
        showAndActivate(form);
        QVERIFY(!form.Button1->isEnabled() && !form.Button2->isEnabled());
        answerDialog(form.OpenDialog1(), QString()); // cancelled: nothing changes
        form.Open1->trigger();
        QVERIFY(!form.Button1->isEnabled());

        QString shown;
        answerDialog(form.OpenDialog1(), path("does-not-exist.tst"));
        form.Open1->trigger();
        QVERIFY(form.Button1->isEnabled() && form.Button2->isEnabled());
        QCOMPARE(form.StatusText->text(), QStringLiteral("ERROR!"));
        QVERIFY(!QFile::exists(path("does-not-exist.tst")));

        answerDialog(form.OpenDialog1(), QString(), &shown); // opens showing the name last chosen
        form.Open1->trigger();
        QCOMPARE(shown, QStringLiteral("does-not-exist.tst"));
        QCOMPARE(form.StatusText->text(), QStringLiteral("ERROR!")); // a cancelled open changes nothing

        // The menu's status tips must not wipe it: passing over the menu shows a temporary message.
        QStatusTipEvent tip(QStringLiteral("подсказка"));
        QApplication::sendEvent(&form, &tip);
        QVERIFY(form.StatusText->isVisible());
        QCOMPARE(form.StatusText->text(), QStringLiteral("ERROR!"));
        QCOMPARE(QAccessible::queryAccessibleInterface(form.StatusBar1)->text(QAccessible::Name),
                 QStringLiteral("ERROR!"));
    }

    // The save dialog gives a bare name the test file's extension, and asks before it replaces a file.
    void saveDialogAsksBeforeReplacingAndAddsTst() {
        QVERIFY(fixture::writeFile(path("history.tst"), "old"));
        TForm1 form;
        showAndActivate(form);
        click(form.Button3);
        QCOMPARE(form.SaveDialog1()->nameFilters(), QStringList{QStringLiteral("файлы теста (*.tst)")});
        QCOMPARE(form.OpenDialog1()->nameFilters(), QStringList{QStringLiteral("файлы теста (*.tst)")});
        QStringList asked;
        answerBoxes({QMessageBox::No, QMessageBox::Yes}, &asked);
        answerDialog(form.SaveDialog1(), path("history"));
        form.Save1->trigger();
        QCOMPARE(asked.size(), 2); // No leaves the dialog open; Yes replaces
        QVERIFY2(asked[0].contains(QStringLiteral("history.tst")), qPrintable(asked[0]));
        QCOMPARE(QFileInfo(path("history.tst")).size(), 2 * 784);
        QVERIFY(!QFile::exists(path("history")));

        showAndActivate(form);
        click(form.Button1);
        form.Memo1->setPlainText(QStringLiteral("снова"));
        click(form.Button2);
        form.Save1->trigger(); // the same target: no dialog, no question
        QCOMPARE(asked.size(), 2);
        QCOMPARE(fixture::readFile(path("history.tst")).mid(8, 6),
                 QByteArray("\x05") + cp1251(QStringLiteral("снова")));

        TForm1 other; // a new name asks nothing
        showAndActivate(other);
        click(other.Button3);
        answerDialog(other.SaveDialog1(), path("fresh"));
        other.Save1->trigger();
        QCOMPARE(QFileInfo(path("fresh.tst")).size(), 2 * 784);
    }

    // The menu from the keyboard: F10 and Alt+F open it, Ctrl+O opens a file; every command is
    // spoken by the window's announcer.
    void theMenuAndTheCommandsByKeyboard() {
        TForm1 form;
        showAndActivate(form);
        QCOMPARE(form.menuBar()->actions().constFirst()->text(), QStringLiteral("&File"));
        QCOMPARE(form.Open1->text(), QStringLiteral("&Open"));
        QCOMPARE(form.Exit1->text(), QStringLiteral("E&xit"));
        form.Memo1->setFocus();
        QTest::keyClick(form.Memo1, Qt::Key_F10);
        QTRY_VERIFY(form.menuBar()->activeAction() && form.menuBar()->activeAction()->menu()->isVisible());
        form.menuBar()->activeAction()->menu()->close();
        showAndActivate(form);
        answerDialog(form.OpenDialog1(), QString());
        QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier); // the open dialog, cancelled
        QVERIFY(!form.OpenDialog1()->isVisible());
        showAndActivate(form);
        QAccessibleInterface* announcer = QAccessible::queryAccessibleInterface(form.Announcer1);
        QCOMPARE(announcer->role(), QAccessible::Notification);
        click(form.Button3);
        // Said once the window has been active a moment, so that a screen reader speaks it in full.
        QTRY_COMPARE(announcer->text(QAccessible::Name), QStringLiteral("Вопросов 2, задать 1, показан вопрос 1"));
        click(form.Button2);
        // Held too if a late activation of the window (a loaded machine) started the moment again.
        QTRY_COMPARE(form.Announcer1->text(), QStringLiteral("Вопрос 1 принят"));
    }

    // Esc, Exit and the close button ask about unsaved work; Отмена keeps the editor and its text.
    void closingAsksAboutUnsavedWork() {
        TForm1 form;
        showAndActivate(form);
        click(form.Button3);
        form.Memo1->setFocus();
        typeText(form.Memo1, QStringLiteral("не принято"));
        QStringList asked;
        answerBoxes({QMessageBox::Cancel}, &asked);
        QTest::keyClick(form.Memo1, Qt::Key_Escape);
        QCOMPARE(asked, QStringList{QStringLiteral("Сохранить изменения в новом тесте?")});
        QVERIFY(form.isVisible());
        QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("не принято"));

        answerBoxes({QMessageBox::Cancel}, &asked);
        form.close(); // the window's close button
        QCOMPARE(asked.size(), 2);
        QVERIFY(form.isVisible());

        answerBoxes({QMessageBox::Save}, &asked);
        answerDialog(form.SaveDialog1(), path("kept.tst"));
        form.Exit1->trigger();
        QCOMPARE(asked.size(), 3);
        QVERIFY(!form.isVisible());
        QCOMPARE(fixture::readFile(path("kept.tst")).mid(8, 11),
                 QByteArray("\x0A") + cp1251(QStringLiteral("не принято")));

        TForm1 discarded;
        showAndActivate(discarded);
        click(discarded.Button3);
        answerBoxes({QMessageBox::Discard}, &asked);
        QTest::keyClick(&discarded, Qt::Key_Escape);
        QCOMPARE(asked.size(), 4);
        QVERIFY(!discarded.isVisible());
    }

    // Open shows the opened file's question at once, and go to a question with no right answer
    // checks no radio: an accept and a save then keep that file's own question.
    void theFieldsShowTheRowAcceptStoresInto() {
        QByteArray b;
        for (int k = 1; k <= 10; ++k)
            b += fixture::recordBytes(Record{10, 4, "B" + QByteArray::number(k), {"b1", "b2", "b3", "b4"}, 0});
        QVERIFY(fixture::writeFile(path("a.tst"), fixture::numberedTest(12, 5)));
        QVERIFY(fixture::writeFile(path("b.tst"), b));
        TForm1 form;
        showAndActivate(form);
        answerDialog(form.OpenDialog1(), path("a.tst"));
        form.Open1->trigger();
        showAndActivate(form);
        form.SpinEdit1->setValue(10);
        click(form.Button1);
        QVERIFY(form.RadioButton2->isChecked());
        answerDialog(form.OpenDialog1(), path("b.tst"));
        form.Open1->trigger();
        showAndActivate(form);
        QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("B10"));
        QCOMPARE(form.Edit4->text(), QStringLiteral("b4"));
        QCOMPARE(form.Label1->text(), QStringLiteral("Текущий: 10"));
        QCOMPARE(form.Label2->text(), QStringLiteral("Всего: 4/10"));
        for (const QRadioButton* radio : {form.RadioButton1, form.RadioButton2, form.RadioButton3, form.RadioButton4})
            QVERIFY(!radio->isChecked());
        click(form.Button2);
        QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(fixture::readFile(path("b.tst")), b);
        QVERIFY(
            form.StatusText->text().startsWith(QStringLiteral("Сохранено в «b.tst»: 10 вопросов; без правильного ответа: 1–10")));
    }

    // A question typed right after the counts are applied is question 1, and is saved.
    void aQuestionTypedAfterApplyingCountsIsSaved() {
        TForm1 form;
        showAndActivate(form);
        click(form.Button3);
        QCOMPARE(form.Label1->text(), QStringLiteral("Текущий: 1"));
        form.Memo1->setFocus();
        typeText(form.Memo1, QStringLiteral("Первый"));
        click(form.RadioButton2);
        click(form.Button2);
        answerDialog(form.SaveDialog1(), path("first.tst"));
        QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
        const QByteArray saved = fixture::readFile(path("first.tst"));
        QCOMPARE(saved.mid(8, 7), QByteArray("\x06") + cp1251(QStringLiteral("Первый")));
        QCOMPARE(int(saved[780]), 2);
    }

    // After a failed save the status says why, and the next save shows the dialog at the name that
    // failed, so the work can go elsewhere.
    void aFailedSaveOffersAnotherName() {
        TForm1 form;
        showAndActivate(form);
        click(form.Button3);
        form.Memo1->setPlainText(QStringLiteral("спасти"));
        click(form.Button2);
        QVERIFY(fixture::makeOdd(fixture::Odd::Fifo, path("x.tst"), {})); // refused even as root
        answerBoxes({QMessageBox::Yes});                                  // it exists: replace it
        answerDialog(form.SaveDialog1(), path("x.tst"));
        form.Save1->trigger();
        const QString why =
            QStringLiteral("Не удалось сохранить «x.tst»: под этим именем не файл, а папка или устройство");
        QCOMPARE(form.StatusText->text(), QStringLiteral("ERROR!"));
        QCOMPARE(form.StatusText->toolTip(), why);
        QCOMPARE(QAccessible::queryAccessibleInterface(form.StatusBar1)->text(QAccessible::Description), why);

        QString shown;
        answerDialog(form.SaveDialog1(), path("rescued.tst"), &shown);
        showAndActivate(form);
        QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(shown, QStringLiteral("x.tst"));
        QCOMPARE(fixture::readFile(path("rescued.tst")).mid(8, 7),
                 QByteArray("\x06") + cp1251(QStringLiteral("спасти")));
        QVERIFY(form.StatusText->text().startsWith(QStringLiteral("Сохранено")));
    }

    // Перейти over typed fields asks in a box: Enter accepts them into the row and goes, Esc stays
    // with the text as it was typed.
    void goToAsksAboutTypedFields() {
        TForm1 form;
        showAndActivate(form);
        click(form.Button3);
        click(form.Button1);
        form.Memo1->setFocus();
        typeText(form.Memo1, QStringLiteral("набрано"));
        form.SpinEdit1->setValue(2);
        QStringList seen;
        answerBoxByKey(Qt::Key_Escape, &seen);
        click(form.Button1);
        QCOMPARE(seen.mid(0, 1), QStringList{QStringLiteral("Принять изменения в вопросе 1?")});
        seen.removeFirst();
        seen.sort();
        QCOMPARE(seen, (QStringList{QStringLiteral("Не принимать"), QStringLiteral("Отмена"), QStringLiteral("Принять")}));
        QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("набрано"));
        QCOMPARE(form.Label1->text(), QStringLiteral("Текущий: 1"));

        seen.clear();
        showAndActivate(form);
        answerBoxByKey(Qt::Key_Return, &seen);
        click(form.Button1);
        QCOMPARE(seen.size(), 4);
        QCOMPARE(form.Label1->text(), QStringLiteral("Текущий: 2"));
        QCOMPARE(form.Memo1->toPlainText(), QString());
        QCOMPARE(form.editor().questions()[1].QuestionText.bytes(), cp1251(QStringLiteral("набрано")).toStdString());

        seen.clear();
        showAndActivate(form);
        form.SpinEdit1->setValue(1);
        click(form.Button1); // nothing typed: it goes at once
        QTest::qWait(50);
        QVERIFY(seen.isEmpty());
        QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("набрано"));
    }

    // A file that is not a test is refused at open, with the reason where a person and a screen
    // reader find it; the save still goes to the test opened before, not over that file.
    void aFileThatIsNotATestIsNeverSavedOver() {
        QVERIFY(fixture::writeFile(path("история.tst"), fixture::numberedTest(10, 5)));
        const QByteArray text = cp1251(QStringLiteral("Вопрос 1. Когда?\r\nа) 862\r\nб) 988\r\n"));
        QVERIFY(fixture::writeFile(path("вопросы (текст).tst"), text));
        TForm1 form;
        showAndActivate(form);
        form.openFile(path("история.tst"));
        QCOMPARE(form.StatusText->text(), QStringLiteral("Открыт «история.tst»: 10 вопросов"));
        answerDialog(form.OpenDialog1(), path("вопросы (текст).tst"));
        form.Open1->trigger();
        const QString why = QStringLiteral("Не удалось открыть «вопросы (текст).tst»: не файл теста");
        QCOMPARE(form.StatusText->text(), QStringLiteral("ERROR!"));
        QCOMPARE(form.StatusText->toolTip(), why);
        QCOMPARE(QAccessible::queryAccessibleInterface(form.StatusBar1)->text(QAccessible::Description), why);
        QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("Вопрос 1"));
        showAndActivate(form);
        QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(fixture::readFile(path("вопросы (текст).tst")), text);
        QCOMPARE(form.StatusText->text(), QStringLiteral("Сохранено в «история.tst»: 10 вопросов"));
    }

    // Save As, between Save and Exit, writes a copy under a new name; later saves go there.
    void saveAsKeepsTheOldVersion() {
        const QByteArray old = fixture::numberedTest(4, 2);
        QVERIFY(fixture::writeFile(path("v1.tst"), old));
        TForm1 form;
        showAndActivate(form);
        const QList<QAction*> items = form.Save1->associatedObjects().isEmpty()
                                          ? QList<QAction*>{}
                                          : qobject_cast<QMenu*>(form.Save1->associatedObjects().constFirst())->actions();
        QCOMPARE(items, (QList<QAction*>{form.Open1, form.Save1, form.SaveAs1, form.Exit1}));
        QCOMPARE(form.SaveAs1->text(), QStringLiteral("Save &As…"));
        form.openFile(path("v1.tst"));
        form.Memo1->setPlainText(QStringLiteral("вторая версия"));
        click(form.Button2);
        QString shown;
        answerDialog(form.SaveDialog1(), path("v2"), &shown);
        QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(shown, QStringLiteral("v1.tst"));
        QCOMPARE(fixture::readFile(path("v1.tst")), old);
        QCOMPARE(fixture::readFile(path("v2.tst")).mid(8, 14),
                 QByteArray("\x0d") + cp1251(QStringLiteral("вторая версия")));
        QCOMPARE(form.StatusText->text(), QStringLiteral("Сохранено в «v2.tst»: 4 вопроса"));
        QCOMPARE(form.editor().target(), path("v2.tst"));
    }

    // Where the folder takes no new file the save writes in place; a close that fails once the new
    // content is durable is a save, and said so.
    void aCloseFailingAfterTheDataIsSafeIsASave() {
        KIT_UNDER_FAILING_IO();
        QTemporaryDir folder;
        const QString name = folder.filePath("x.tst");
        QVERIFY(fixture::writeFile(name, fixture::numberedTest(12, 3)));
        TForm1 form;
        showAndActivate(form);
        form.openFile(name);
        form.Memo1->setPlainText(QStringLiteral("новое"));
        click(form.Button2);
        qputenv("KIT_FAIL_CREATE_UNDER", QFile::encodeName(folder.path()));
        qputenv("KIT_FAIL_CREATE_ERRNO", QByteArray::number(EACCES));
        fixture::armFailures(QStringLiteral("close:1:%1").arg(EIO), folder.path());
        QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
        fixture::disarmFailures();
        qunsetenv("KIT_FAIL_CREATE_UNDER");
        QCOMPARE(form.StatusText->text(), QStringLiteral("Сохранено в «x.tst»: 12 вопросов"));
        QCOMPARE(fixture::readFile(name).mid(8, 6), QByteArray("\x05") + cp1251(QStringLiteral("новое")));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"x.tst"});
    }

    // Qt's own texts follow the system language; a CTest entry of its own runs this under
    // LANG=ru_RU.UTF-8.
    void qtTextsSpeakTheSystemLanguage() {
        if (QLocale::system().language() != QLocale::Russian)
            QSKIP("runs under LANG=ru_RU.UTF-8");
        loadQtTranslations(*QCoreApplication::instance(), QLocale::system());
        TForm1 form;
        showAndActivate(form);
        QStringList texts;
        for (const QAbstractButton* button : form.SaveDialog1()->findChild<QDialogButtonBox*>()->buttons())
            texts << button->text();
        QCOMPARE(texts, (QStringList{QStringLiteral("&Сохранить"), QStringLiteral("Отмена")}));
        QCOMPARE(form.SaveDialog1()->findChild<QLabel*>("lookInLabel")->text(), QStringLiteral("Перейти к:"));
    }

    void layout() {
        TForm1 form;
        showAndActivate(form);
        QCOMPARE(form.windowTitle(), QStringLiteral("Korvane"));
        QVERIFY(form.windowFlags().testFlag(Qt::Tool));
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QCOMPARE(form.pos(), QPoint(224, 107));
        QCOMPARE(form.centralWidget()->size(), QSize(550, 410));
        QCOMPARE(form.StatusBar1->geometry(), QRect(0, form.height() - 19, 550, 19));
        QCOMPARE(form.height() - form.menuBar()->height(), 429);
        QCOMPARE(form.Panel1->geometry(), QRect(0, 0, 81, 410));
        QCOMPARE(form.Panel2->geometry(), QRect(81, 0, 469, 410));
        QCOMPARE(form.Panel1->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(form.Panel2->palette().color(QPalette::Window), QColor(0x80, 0x80, 0x80));
        QCOMPARE(form.SpinEdit2->geometry(), QRect(8, 32, 65, 22));
        QCOMPARE(form.SpinEdit3->geometry(), QRect(8, 80, 65, 22));
        QCOMPARE(form.SpinEdit1->geometry(), QRect(8, 312, 65, 22));
        QCOMPARE(form.Button3->geometry(), QRect(8, 112, 65, 25));
        QCOMPARE(form.Button1->geometry(), QRect(8, 344, 65, 25));
        QCOMPARE(form.Button2->geometry(), QRect(8, 376, 65, 25));
        QCOMPARE(form.Label3->text(), QStringLiteral("Всего"));
        QCOMPARE(form.Label4->text(), QStringLiteral("Задать"));
        QCOMPARE(form.Button3->text(), QStringLiteral("Пр. Кол-во"));
        QCOMPARE(form.Memo1->geometry(), QRect(2, 2, 465, 208));
        QCOMPARE(form.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        const std::array edits{form.Edit1, form.Edit2, form.Edit3, form.Edit4};
        const std::array radios{form.RadioButton1, form.RadioButton2, form.RadioButton3, form.RadioButton4};
        for (int n = 1; n <= 4; ++n) {
            QCOMPARE(edits[size_t(n - 1)]->geometry(), QRect(16, 240 + 32 * (n - 1), 409, 21));
            QCOMPARE(radios[size_t(n - 1)]->geometry(), QRect(432, 240 + 32 * (n - 1), 17, 17));
            QCOMPARE(radios[size_t(n - 1)]->text(), QString());
            QCOMPARE(radios[size_t(n - 1)]->cursor().shape(), Qt::PointingHandCursor);
            QCOMPARE(QAccessible::queryAccessibleInterface(edits[size_t(n - 1)])->text(QAccessible::Name),
                     QStringLiteral("ответ %1").arg(n));
            QCOMPARE(QAccessible::queryAccessibleInterface(radios[size_t(n - 1)])->text(QAccessible::Name),
                     QStringLiteral("правильный ответ %1").arg(n));
        }
        for (QWidget* spin : {static_cast<QWidget*>(form.SpinEdit1), static_cast<QWidget*>(form.SpinEdit2),
                              static_cast<QWidget*>(form.SpinEdit3)})
            QVERIFY(!QAccessible::queryAccessibleInterface(spin)->text(QAccessible::Name).isEmpty());
        QCOMPARE(form.SpinEdit1->maximum(), 300);
        QCOMPARE(form.SpinEdit2->minimum(), 2);
        QCOMPARE(form.SpinEdit3->maximum(), 150);
        QCOMPARE(form.Button1->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(form.Button2->isDefault());
    }

    // To a screen reader the panels are named groups of controls, not windows of their own.
    void panelsAreNamedGroups() {
        TForm1 form;
        for (const auto& [panel, name] : {std::pair{form.Panel1, QStringLiteral("счётчики")},
                                          std::pair{form.Panel2, QStringLiteral("вопрос и ответы")}}) {
            QAccessibleInterface* group = QAccessible::queryAccessibleInterface(panel);
            QCOMPARE(group->role(), QAccessible::Grouping);
            QCOMPARE(group->text(QAccessible::Name), name);
        }
    }

    void tabOrder() {
        TForm1 form;
        showAndActivate(form);
        click(form.Button3); // enables the first two buttons
        form.RadioButton1->setChecked(true);
        form.Button1->setFocus();
        const std::array<QWidget*, 12> order{form.Button2, form.SpinEdit1, form.SpinEdit2,    form.SpinEdit3,
                                             form.Button3, form.Memo1,     form.Edit1,        form.Edit2,
                                             form.Edit3,   form.Edit4,     form.RadioButton1, form.Button1};
        for (QWidget* next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    // The right-answer radios are one Tab stop, on the checked radio (the first when none is), and
    // each is named by the answer it marks, as that answer is typed; arrows move and check as ever.
    void theRightAnswerRadiosSayWhatTheyMark() {
        TForm1 form;
        showAndActivate(form);
        click(form.Button3);
        const std::array radios{form.RadioButton1, form.RadioButton2, form.RadioButton3, form.RadioButton4};
        const auto name = [&](int n) { return QAccessible::queryAccessibleInterface(radios[size_t(n - 1)])->text(QAccessible::Name); };
        retype(form.Edit2, QStringLiteral("Москва"));
        QCOMPARE(name(2), QStringLiteral("правильный ответ 2: Москва"));
        QCOMPARE(name(3), QStringLiteral("правильный ответ 3"));
        typeText(form.Edit2, QStringLiteral("-на-Оке"));
        QCOMPARE(name(2), QStringLiteral("правильный ответ 2: Москва-на-Оке"));

        const auto tabInto = [&](QWidget* from, Qt::Key key) {
            from->setFocus();
            QTest::keyClick(from, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            return QApplication::focusWidget();
        };
        QCOMPARE(tabInto(form.Edit4, Qt::Key_Tab), form.RadioButton1); // none checked: the first
        form.RadioButton2->setChecked(true);
        QCOMPARE(tabInto(form.Edit4, Qt::Key_Tab), form.RadioButton2);
        QCOMPARE(tabInto(form.Button1, Qt::Key_Backtab), form.RadioButton2);
        QTest::keyClick(form.RadioButton2, Qt::Key_Tab); // out of the group at once
        QCOMPARE(QApplication::focusWidget(), form.Button1);
        QTest::keyClick(form.Button1, Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::keyClick(form.RadioButton2, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), form.RadioButton3);
        QVERIFY(form.RadioButton3->isChecked());
        QCOMPARE(tabInto(form.Edit4, Qt::Key_Tab), form.RadioButton3);
    }

    // A right answer a file names that is no answer (5 to 255) is shown as none checked.
    void aRightAnswerOutOfRangeShowsNone_data() {
        QTest::addColumn<int>("right");
        QTest::newRow("5") << 5;
        QTest::newRow("255") << 255;
    }
    void aRightAnswerOutOfRangeShowsNone() {
        QFETCH(int, right);
        QByteArray bytes = fixture::numberedTest(4, 2);
        bytes[780] = char(right); // of the first question, the one shown on opening
        QVERIFY(fixture::writeFile(path("right.tst"), bytes));
        TForm1 form;
        showAndActivate(form);
        form.openFile(path("right.tst"));
        QCOMPARE(form.StatusText->text(), QStringLiteral("Открыт «right.tst»: 4 вопроса"));
        for (const QRadioButton* radio : {form.RadioButton1, form.RadioButton2, form.RadioButton3, form.RadioButton4})
            QVERIFY(!radio->isChecked());
    }

    // Entered by Tab, a field shows its text with nothing selected: a screen reader then reads the
    // text once and says nothing of a selection the author never made, also on leaving.
    void fieldsEnteredByTabSelectNothing() {
        TForm1 form;
        showAndActivate(form);
        form.Edit1->setText(QStringLiteral("Лион"));
        form.Edit2->setText(QStringLiteral("Париж"));
        form.Edit1->setFocus();
        QTest::keyClick(form.Edit1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.Edit2);
        QVERIFY(!form.Edit2->hasSelectedText());
        form.SpinEdit1->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.SpinEdit2);
        QAccessibleInterface* spin = QAccessible::queryAccessibleInterface(form.SpinEdit2);
        QCOMPARE(spin->textInterface()->selectionCount(), 0);
        QCOMPARE(spin->text(QAccessible::Value), QStringLiteral("2"));
        QTest::keyClick(form.SpinEdit2, Qt::Key_Backspace); // the caret after the number
        QTest::keyClick(form.SpinEdit2, Qt::Key_7);
        QCOMPARE(form.SpinEdit2->takeValue(), 7);
        QTest::keyClick(form.SpinEdit2, Qt::Key_A, Qt::ControlModifier); // a selection asked for
        QCOMPARE(spin->textInterface()->selectionCount(), 1);
    }

    // No text query of a screen reader (or a braille display, a magnifier) hangs any control of the
    // window: every boundary at every offset, on every control that has text, with Russian text.
    void everyTextQueryOnEveryControlAnswers() {
        TForm1 form;
        showAndActivate(form);
        retype(form.SpinEdit3, "12");
        retype(form.SpinEdit2, "150");
        click(form.Button3);
        form.SpinEdit1->setValue(27);
        form.Memo1->setPlainText(QStringLiteral("Какой город —\nстолица Франции? Выберите один."));
        const std::array edits{form.Edit1, form.Edit2, form.Edit3, form.Edit4};
        for (int n = 1; n <= 4; ++n)
            edits[size_t(n - 1)]->setText(QStringList{"Лион", "Париж", "Ницца", "Марсель, юг"}[n - 1]);
        int fields = 0;
        qint64 slowest = 0;
        for (QWidget* widget : form.findChildren<QWidget*>()) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            if (!accessible || !accessible->textInterface())
                continue;
            ++fields;
            slowest = std::max(slowest, fixture::verifyEveryTextQuery(accessible, widget->objectName()));
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY2(fields >= 8, qPrintable(QString::number(fields))); // memo, four answers, three spin fields
        QVERIFY2(slowest < 250, qPrintable(QStringLiteral("%1 ms").arg(slowest)));
    }
};

QTEST_MAIN(EditorWindowTest)
#include "tst_editor_window.moc"
