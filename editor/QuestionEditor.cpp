#include "QuestionEditor.h"

#include "Codepage.h"
#include "RecordFile.h"

namespace {

QString number(std::int64_t n) {
    return QString::number(n);
}

} // namespace

std::optional<QString> editedQuestion(const QString& before, const QString& edited) {
    QString kept = storableText(edited);
    const auto size = std::size_t(storedText(kept).size());
    if (size > decltype(TQuestion::QuestionText)::capacity && size > std::size_t(storedText(before).size()))
        return std::nullopt;
    return kept;
}

std::optional<QString> editedAnswer(const QString& edited) {
    QString kept = storableText(edited);
    if (std::size_t(toCp1251(kept).size()) > decltype(TQuestion::Answer1)::capacity)
        return std::nullopt;
    return kept;
}

QuestionEditor::QuestionEditor(EditorWindow& window) : window_(window) {}

void QuestionEditor::SpinEdit3Change() {
    const int minimum = 2 * window_.spinValue(Spin::SpinEdit3);
    window_.setSpinMinimum(Spin::SpinEdit2, minimum);
    if (window_.spinValue(Spin::SpinEdit2) < minimum)
        window_.setSpinValue(Spin::SpinEdit2, minimum);
}

void QuestionEditor::resizeTable(int total) {
    Questions.resize(static_cast<std::size_t>(total) + 1);
    Total = static_cast<std::uint16_t>(total);
    // Accept must never store into a row the table no longer has.
    if (Current > Total)
        Current = 0;
    window_.setSpinMaximum(Spin::SpinEdit1, Total);
}

void QuestionEditor::Button3Click() {
    window_.enableButtons();
    const int total = window_.spinValue(Spin::SpinEdit2);
    AskCount = static_cast<std::uint16_t>(window_.spinValue(Spin::SpinEdit3));
    resizeTable(total);
    for (std::size_t row = 1; row <= Total; ++row) {
        Questions[row].Total = Total;
        Questions[row].AskCount = AskCount;
    }
}

void QuestionEditor::Button1Click() {
    // The field may still show a number from before the table shrank; a table of no questions
    // leaves only the scratch row.
    Current =
        static_cast<std::uint16_t>(Total == 0 ? 0 : std::clamp(window_.spinValue(Spin::SpinEdit1), 1, int{Total}));
    const TQuestion& row = Questions[Current];
    window_.setLabelText(EditorLabel::Label1, QStringLiteral("Текущий: ") + number(Current));
    window_.setMemoText(displayText(row.QuestionText.bytes()));
    for (int n = 1; n <= 4; ++n)
        window_.setEditText(n, fromCp1251(answer(row, n).bytes()));
    if (row.CorrectAnswer >= 1 && row.CorrectAnswer <= 4)
        window_.checkRadio(row.CorrectAnswer);
    window_.setLabelText(EditorLabel::Label2,
                         QStringLiteral("Всего: ") + number(row.AskCount) + QLatin1Char('/') + number(row.Total));
}

void QuestionEditor::Button2Click() {
    TQuestion& row = Questions[Current];
    row.QuestionText.assign(storedText(window_.memoText()).toStdString());
    for (int n = 1; n <= 4; ++n)
        answer(row, n).assign(toCp1251(window_.editText(n)).toStdString());
    for (int n = 1; n <= 4; ++n)
        if (window_.radioChecked(n))
            row.CorrectAnswer = static_cast<std::uint8_t>(n);
}

void QuestionEditor::showError() {
    window_.setStatusText(ErrorText);
}

// The status speaks only of the last file command, so a success is never shown beside an old error.
void QuestionEditor::clearStatus() {
    window_.setStatusText(QString());
}

void QuestionEditor::Open1Click() {
    const std::optional<QString> chosen = window_.showOpenDialog(OpenName);
    if (!chosen)
        return;
    OpenName = *chosen;
    Target = OpenName;
    window_.enableButtons();
    clearStatus();

    TQuestion header{};
    {
        RecordFile file(OpenName);
        file.openExisting();
        file.read(header);
        file.close();
        // A file that does not open or has no whole first record changes nothing.
        if (file.takeError() != FileError::None) {
            showError();
            return;
        }
    }
    window_.setSpinValue(Spin::SpinEdit3, header.AskCount); // runs the count link
    window_.setSpinValue(Spin::SpinEdit2, header.Total);
    const int total = window_.spinValue(Spin::SpinEdit2);
    AskCount = static_cast<std::uint16_t>(window_.spinValue(Spin::SpinEdit3));
    resizeTable(total);

    // Rows keep the counts they are read with; a file with fewer records than Total fills what it
    // holds, leaves the other rows as they were, and is reported.
    RecordFile file(OpenName);
    file.openExisting();
    for (std::size_t row = 1; row <= Total; ++row)
        file.read(Questions[row]);
    file.close();
    if (file.takeError() != FileError::None)
        showError();
}

void QuestionEditor::Save1Click() {
    if (OpenName.isEmpty() && SaveName.isEmpty()) {
        if (const std::optional<QString> chosen = window_.showSaveDialog(SaveName)) {
            SaveName = *chosen;
            Target = SaveName;
        }
    }
    if (Target.isEmpty())
        return;
    clearStatus();

    RecordFile file(Target);
    file.create();
    if (file.takeError() != FileError::None) {
        showError();
        return;
    }
    for (std::size_t row = 1; row <= Total; ++row)
        file.write(Questions[row]);
    // The old file is replaced only when every write and the close succeeded.
    file.close();
    if (file.takeError() != FileError::None)
        showError();
}

void QuestionEditor::Exit1Click() {
    window_.closeWindow();
}
