#pragma once
// The editor's window as plain state. Its spin fields behave as the real ones: the value is kept in
// range (by the same SpinRange), a raised minimum or lowered maximum moves it, and a change of
// SpinEdit3's value runs the count link.

#include "Codepage.h"
#include "QuestionEditor.h"

#include <QStringList>
#include <array>
#include <deque>

struct FakeEditorWindow : EditorWindow {
    struct Field {
        SpinRange range;
        int value;
    };
    QuestionEditor* editor = nullptr;
    std::array<Field, 3> spins{{{SpinEdit1Range, 1}, {SpinEdit2Range, 2}, {SpinEdit3Range, 1}}};
    QString memo;
    std::array<QString, 4> edits;
    std::array<bool, 4> radios{};
    QString label1, label2, status, statusDetail;
    bool buttonsEnabled = false;
    bool closed = false;
    // What the person chooses in the next dialogs; an empty queue cancels.
    std::deque<QString> openChoices, saveChoices;
    int openDialogs = 0, saveDialogs = 0;
    // The answers to the next questions about unsaved work, and the questions asked; an empty queue
    // answers Cancel.
    std::deque<SaveChoice> saveAnswers;
    QStringList questionsAsked;
    // The same for the question go to asks about typed fields.
    std::deque<AcceptChoice> acceptAnswers;
    QStringList acceptQuestions;
    QStringList announced;
    QString lastSaveDialogName;

    Field& field(Spin spin) { return spins[static_cast<std::size_t>(spin)]; }

    // What the field holds; the editor brings a stale number in itself.
    int spinValue(Spin spin) override { return field(spin).value; }
    void setSpinValue(Spin spin, int value) override {
        Field& f = field(spin);
        const int old = f.value;
        f.value = f.range.bring(value);
        if (spin == Spin::SpinEdit3 && f.value != old && editor)
            editor->SpinEdit3Change();
    }
    void setSpinMinimum(Spin spin, int minimum) override {
        field(spin).range.minimum = minimum;
        field(spin).range.maximum = std::max(field(spin).range.maximum, minimum);
        setSpinValue(spin, field(spin).value);
    }
    void setSpinMaximum(Spin spin, int maximum) override {
        field(spin).range.maximum = maximum;
        field(spin).range.minimum = std::min(field(spin).range.minimum, maximum);
        setSpinValue(spin, field(spin).value);
    }
    // As the person types text into the field and leaves it.
    void typeInto(Spin spin, const QString& text) { setSpinValue(spin, field(spin).range.read(text)); }

    QString memoText() override { return memo; }
    void setMemoText(const QString& text) override { memo = text; }
    QString editText(int n) override { return edits[static_cast<std::size_t>(n - 1)]; }
    void setEditText(int n, const QString& text) override { edits[static_cast<std::size_t>(n - 1)] = text; }
    void checkRadio(int n) override {
        radios = {};
        if (n != 0)
            radios[static_cast<std::size_t>(n - 1)] = true;
    }
    bool radioChecked(int n) override { return radios[static_cast<std::size_t>(n - 1)]; }
    void setLabelText(EditorLabel label, const QString& text) override {
        (label == EditorLabel::Label1 ? label1 : label2) = text;
    }
    void enableButtons() override { buttonsEnabled = true; }
    void setStatusText(const QString& text, const QString& detail) override {
        status = text;
        statusDetail = detail;
    }
    SaveChoice askToSave(const QString& question) override { return reply(saveAnswers, questionsAsked, question); }
    AcceptChoice askToAccept(const QString& question) override {
        return reply(acceptAnswers, acceptQuestions, question);
    }
    std::optional<QString> showOpenDialog(const QString&) override { return choose(openChoices, openDialogs); }
    std::optional<QString> showSaveDialog(const QString& lastChosen) override {
        lastSaveDialogName = lastChosen;
        return choose(saveChoices, saveDialogs);
    }
    // As the real window: it closes only when the editor lets it.
    void closeWindow() override { closed = editor->FormCloseQuery(); }
    void announce(const QString& text) override { announced << text; }

private:
    template <typename Choice>
    static Choice reply(std::deque<Choice>& answers, QStringList& asked, const QString& question) {
        asked << question;
        if (answers.empty())
            return Choice::Cancel;
        const Choice choice = answers.front();
        answers.pop_front();
        return choice;
    }
    static std::optional<QString> choose(std::deque<QString>& choices, int& shown) {
        ++shown;
        if (choices.empty())
            return std::nullopt;
        QString name = choices.front();
        choices.pop_front();
        return name;
    }
};

// An editor with its window, wired as the real window wires them.
struct EditorUnderTest {
    FakeEditorWindow window;
    QuestionEditor core{window};
    EditorUnderTest() { window.editor = &core; }

    void apply(int total, int askCount) {
        window.setSpinValue(Spin::SpinEdit3, askCount);
        window.setSpinValue(Spin::SpinEdit2, total);
        core.Button3Click();
    }
    void goTo(int n) {
        window.setSpinValue(Spin::SpinEdit1, n);
        core.Button1Click();
    }
    // Go to question n, fill the fields and accept.
    void author(int n, const QString& question, int right) {
        goTo(n);
        window.memo = question;
        for (int a = 1; a <= 4; ++a)
            window.edits[size_t(a - 1)] = QStringLiteral("%1: ответ %2").arg(n).arg(a);
        window.checkRadio(right);
        core.Button2Click();
    }
    // Open, not keeping the work before it if asked.
    void open(const QString& name) {
        window.openChoices.push_back(name);
        window.saveAnswers.push_back(SaveChoice::Discard);
        core.Open1Click();
        window.saveAnswers.clear();
    }
    // Save, answering the save dialog with name if it is shown.
    void saveAs(const QString& name) {
        window.saveChoices.push_back(name);
        core.Save1Click();
    }
    QString question(int row) const { return displayText(core.questions()[size_t(row)].QuestionText.bytes()); }
};
