#pragma once
// The runner's window: builds the controls of the test and turns their events into calls of TestRun.

#include "TestRun.h"

#include <QLabel>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

// An answer the person clicks. A mouse click, Alt+number and a screen reader's press action all
// go through press(), which does nothing while the answer is hidden.
class AnswerLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    void press();
    static void installAccessibility();

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressedHere_ = false;
};

class TForm1 : public QWidget, private RunnerWindow {
    Q_OBJECT
public:
    explicit TForm1(TestRun::SeedSource seeds = TestRun::clockSeed);
    ~TForm1() override;

    // False when the test cannot be run: the window must then never be shown.
    [[nodiscard]] bool testLoaded() const { return loaded_; }

    QLabel *Label1, *Label2, *Label3, *Label4, *Label5;
    AnswerLabel *Lab1, *Lab2, *Lab3, *Lab4;
    QPlainTextEdit* Memo1;
    QPushButton *Button1, *Button2;

private:
    bool FormCreate();
    void Button1Click();
    void Lab1Click();
    void Lab2Click();
    void Lab3Click();
    void Lab4Click();
    void Button2Click();

    void setLabelText(RunnerLabel label, const QString& text) override;
    void setMemoText(const QString& text) override;
    void hideLabel(RunnerLabel label) override;
    void hideStartButton() override;
    [[nodiscard]] QLabel* label(RunnerLabel label) const;

    TestRun run_;
    bool loaded_ = false;
};
