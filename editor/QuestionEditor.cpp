#include "QuestionEditor.h"

#include "Codepage.h"

#include <QFileInfo>
#include <QStringList>

namespace {

QString number(std::int64_t n) {
    return QString::number(n);
}

// Two rows hold the same question when everything the file means by them is the same; the bytes
// after a text's length mean nothing.
bool sameQuestion(const TQuestion& a, const TQuestion& b) {
    if (a.Total != b.Total || a.AskCount != b.AskCount || a.CorrectAnswer != b.CorrectAnswer ||
        a.QuestionText.bytes() != b.QuestionText.bytes())
        return false;
    for (int n = 1; n <= 4; ++n)
        if (answer(a, n).bytes() != answer(b, n).bytes())
            return false;
    return true;
}

QString questionsCount(std::size_t n) {
    const std::size_t last = n % 10, lastTwo = n % 100;
    const char* word = last == 1 && lastTwo != 11                                 ? "вопрос"
                       : last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14) ? "вопроса"
                                                                                  : "вопросов";
    return number(std::int64_t(n)) + QLatin1Char(' ') + QString::fromUtf8(word);
}

// Row numbers, runs of three or more as a range: "4, 7, 9–12".
QString rowList(const std::vector<std::size_t>& rows) {
    QStringList parts;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        if (j - i >= 2) {
            parts << number(std::int64_t(rows[i])) + QChar(u'–') + number(std::int64_t(rows[j]));
        } else {
            for (std::size_t k = i; k <= j; ++k)
                parts << number(std::int64_t(rows[k]));
        }
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

QString quotedName(const QString& path) {
    return QChar(u'«') + QFileInfo(path).fileName() + QChar(u'»');
}

// The largest count a file can hold and still be taken for a test, however damaged.
constexpr std::int32_t MaxTestCount = 10000;

// A file with a first record is a test only when that record's counts could be a test's.
bool looksLikeATest(const TQuestion& header) {
    return header.Total >= 1 && header.Total <= MaxTestCount && header.AskCount >= 1 &&
           header.AskCount <= MaxTestCount;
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
    const int total = window_.spinValue(Spin::SpinEdit2);
    window_.setSpinMinimum(Spin::SpinEdit2, minimum);
    if (window_.spinValue(Spin::SpinEdit2) < minimum)
        window_.setSpinValue(Spin::SpinEdit2, minimum);
    // A field the author is not in has changed.
    if (total < minimum)
        window_.announce(QStringLiteral("Всего: ") + number(minimum));
}

bool QuestionEditor::resizeTable(int total) {
    Questions.resize(static_cast<std::size_t>(total) + 1);
    Total = static_cast<std::uint16_t>(total);
    window_.setSpinMaximum(Spin::SpinEdit1, Total);
    // Current stays a row of the table, so that accept never stores into the scratch row or a row that
    // is gone: the first row before any was shown, the last when the table shrank below it.
    const std::uint16_t before = Current;
    Current = Total == 0 ? 0 : static_cast<std::uint16_t>(std::clamp(int{Current}, 1, int{Total}));
    return Current != 0 && Current == before;
}

// Which question the fields show, said after a command that changed the table under them.
QString QuestionEditor::shownLine() const {
    return QStringLiteral("показан вопрос %1").arg(Current);
}

// The lines always, and the fields when they are to show the row afresh.
void QuestionEditor::showCurrent(bool withFields) {
    const TQuestion& row = Questions[Current];
    window_.setLabelText(EditorLabel::Label1, QStringLiteral("Текущий: ") + number(Current));
    if (withFields) {
        window_.setMemoText(displayText(row.QuestionText.bytes()));
        for (int n = 1; n <= 4; ++n)
            window_.setEditText(n, fromCp1251(answer(row, n).bytes()));
        window_.checkRadio(hasRightAnswer(row) ? row.CorrectAnswer : 0);
    }
    window_.setLabelText(EditorLabel::Label2,
                         QStringLiteral("Всего: ") + number(row.AskCount) + QLatin1Char('/') + number(row.Total));
}

void QuestionEditor::Button3Click() {
    window_.enableButtons();
    const int total = window_.spinValue(Spin::SpinEdit2);
    AskCount = static_cast<std::uint16_t>(window_.spinValue(Spin::SpinEdit3));
    // Fields that show a row the table keeps keep what the author typed into them.
    const bool sameRow = resizeTable(total);
    for (std::size_t row = 1; row <= Total; ++row) {
        Questions[row].Total = Total;
        Questions[row].AskCount = AskCount;
    }
    showCurrent(!sameRow);
    window_.announce(QStringLiteral("Вопросов %1, задать %2, ").arg(Total).arg(AskCount) + shownLine());
}

void QuestionEditor::Button1Click() {
    // A table of no questions has no row to show. The field may still show a number from before the
    // table shrank.
    if (Total == 0)
        return;
    // The fields are about to show another row: what was typed into them is not dropped unasked.
    if (fieldsEdited()) {
        switch (window_.askToAccept(QStringLiteral("Принять изменения в вопросе %1?").arg(Current))) {
        case AcceptChoice::Accept:
            Button2Click();
            break;
        case AcceptChoice::Discard:
            break;
        case AcceptChoice::Cancel:
            return;
        }
    }
    Current = static_cast<std::uint16_t>(std::clamp(window_.spinValue(Spin::SpinEdit1), 1, int{Total}));
    showCurrent(true);
    const std::uint8_t right = Questions[Current].CorrectAnswer;
    window_.announce(QStringLiteral("Вопрос %1 из %2, ").arg(Current).arg(Total) +
                     (right >= 1 && right <= 4 ? QStringLiteral("правильный ответ %1").arg(right)
                                               : QStringLiteral("правильный ответ не выбран")));
}

void QuestionEditor::storeFields(TQuestion& row) {
    row.QuestionText.assign(storedText(window_.memoText()).toStdString());
    for (int n = 1; n <= 4; ++n)
        answer(row, n).assign(toCp1251(window_.editText(n)).toStdString());
    // Go to shows exactly the row's right answer, so none checked means none.
    row.CorrectAnswer = 0;
    for (int n = 1; n <= 4; ++n)
        if (window_.radioChecked(n))
            row.CorrectAnswer = static_cast<std::uint8_t>(n);
}

void QuestionEditor::Button2Click() {
    if (Current == 0)
        return;
    storeFields(Questions[Current]);
    window_.announce(QStringLiteral("Вопрос %1 принят").arg(Current));
}

bool QuestionEditor::fieldsEdited() {
    if (Current == 0)
        return false;
    TQuestion accepted = Questions[Current];
    storeFields(accepted);
    return !sameQuestion(accepted, Questions[Current]);
}

bool QuestionEditor::hasUnsavedWork() {
    if (fieldsEdited() || AskCount != savedAskCount_ || Questions.size() != savedQuestions_.size())
        return true;
    for (std::size_t row = 1; row < Questions.size(); ++row)
        if (!sameQuestion(Questions[row], savedQuestions_[row]))
            return true;
    return false;
}

void QuestionEditor::markSaved() {
    savedQuestions_ = Questions;
    savedAskCount_ = AskCount;
}

bool QuestionEditor::FormCloseQuery() {
    if (!hasUnsavedWork())
        return true;
    const QString where =
        Target.isEmpty() ? QStringLiteral("в новом тесте") : QStringLiteral("в ") + quotedName(Target);
    switch (window_.askToSave(QStringLiteral("Сохранить изменения ") + where + QLatin1Char('?'))) {
    case SaveChoice::Save:
        if (fieldsEdited())
            Button2Click();
        return save();
    case SaveChoice::Discard:
        return true;
    case SaveChoice::Cancel:
        break;
    }
    return false;
}

void QuestionEditor::showError(const QString& doing, FileCause cause, const QString& left) {
    const QString detail =
        doing + QLatin1Char(' ') + quotedName(Target) + QStringLiteral(": ") + causeText(cause) + left;
    window_.setStatusText(ErrorText, detail);
    window_.announce(ErrorText + QLatin1Char(' ') + detail);
}

// The status speaks only of the last file command, so a success is never shown beside an old error.
void QuestionEditor::clearStatus() {
    window_.setStatusText(QString(), QString());
}

void QuestionEditor::Open1Click() {
    if (!FormCloseQuery())
        return;
    if (const std::optional<QString> chosen = window_.showOpenDialog(OpenName))
        openFile(*chosen);
}

void QuestionEditor::openFile(const QString& name) {
    OpenName = name;
    window_.enableButtons();
    clearStatus();
    const QString opening = QStringLiteral("Не удалось открыть");

    TQuestion header{};
    {
        RecordFile file(name);
        file.openExisting();
        file.read(header);
        file.close();
        const FileError error = file.takeError();
        // A file that is there and holds something, but not a test, is refused before anything is read
        // from it, and is not made the file a save writes to: a save would write a test over it.
        const bool shorterThanARecord =
            error == FileError::ReadFailed && file.lastCause() == FileCause::EndOfFile && QFileInfo(name).size() > 0;
        if (shorterThanARecord || (error == FileError::None && !looksLikeATest(header))) {
            const QString detail = opening + QLatin1Char(' ') + quotedName(name) + QStringLiteral(": не файл теста");
            window_.setStatusText(ErrorText, detail);
            window_.announce(ErrorText + QLatin1Char(' ') + detail);
            return;
        }
        Target = name;
        targetTooShort_ = false;
        // One that does not open, or is empty, changes nothing but the target: a save creates it.
        if (error != FileError::None) {
            showError(opening, file.lastCause());
            return;
        }
    }
    window_.setSpinValue(Spin::SpinEdit3, header.AskCount); // runs the count link
    window_.setSpinValue(Spin::SpinEdit2, header.Total);
    const int total = window_.spinValue(Spin::SpinEdit2);
    AskCount = static_cast<std::uint16_t>(window_.spinValue(Spin::SpinEdit3));
    resizeTable(total);
    targetTooShort_ = header.Total > Total;

    // Rows keep the counts they are read with; a file with fewer records than Total fills what it
    // holds, leaves the other rows as they were, and is reported.
    RecordFile file(Target);
    file.openExisting();
    for (std::size_t row = 1; row <= Total; ++row)
        file.read(Questions[row]);
    file.close();
    if (file.takeError() != FileError::None) {
        showError(opening, file.lastCause());
    } else {
        const QString text = QStringLiteral("Открыт ") + quotedName(Target) + QStringLiteral(": ") + questionsCount(Total);
        window_.setStatusText(text, text);
        window_.announce(QStringLiteral("Открыт ") + quotedName(Target) +
                         QStringLiteral(": вопросов %1, задать %2, ").arg(Total).arg(AskCount) + shownLine());
    }
    markSaved();
    showCurrent(true);
}

void QuestionEditor::Save1Click() {
    save();
}

void QuestionEditor::SaveAs1Click() {
    save(true);
}

bool QuestionEditor::save(bool askName) {
    // The dialog is shown while there is no target, after a failed save at the name that failed, so
    // that the work can always go somewhere else, and before a save would drop questions of the file.
    if (askName || Target.isEmpty() || saveFailed_ || targetTooShort_) {
        const std::optional<QString> chosen = window_.showSaveDialog(Target.isEmpty() ? SaveName : Target);
        if (!chosen)
            return false;
        SaveName = *chosen;
        Target = SaveName;
        targetTooShort_ = false;
    }
    if (Target.isEmpty())
        return false;
    clearStatus();

    RecordFile file(Target);
    file.create();
    FileError error = file.takeError();
    if (error == FileError::None) {
        file.reserve(Total);
        for (std::size_t row = 1; row <= Total; ++row)
            file.write(Questions[row]);
        // The old file is replaced only when every write and the close succeeded.
        file.close();
        error = file.takeError();
    }
    saveFailed_ = error != FileError::None;
    if (saveFailed_) {
        showError(QStringLiteral("Не удалось сохранить"), file.lastCause(),
                  error == FileError::Damaged
                      ? QStringLiteral("; файл повреждён: прежнее содержимое вернуть не удалось")
                      : QString());
        return false;
    }
    markSaved();

    // Said, not refused: the author may mean to finish these later. A question with no text is named
    // once, as empty, not again for its answers.
    std::vector<std::size_t> noRightAnswer, empty, emptyAnswer;
    for (std::size_t row = 1; row <= Total; ++row) {
        const TQuestion& q = Questions[row];
        if (!hasRightAnswer(q))
            noRightAnswer.push_back(row);
        if (q.QuestionText.bytes().empty())
            empty.push_back(row);
        else if (hasEmptyAnswer(q))
            emptyAnswer.push_back(row);
    }
    QString text = QStringLiteral("Сохранено в ") + quotedName(Target) + QStringLiteral(": ") + questionsCount(Total);
    if (!noRightAnswer.empty())
        text += QStringLiteral("; без правильного ответа: ") + rowList(noRightAnswer);
    if (!empty.empty())
        text += QStringLiteral("; пустые: ") + rowList(empty);
    if (!emptyAnswer.empty())
        text += QStringLiteral("; пустой ответ: ") + rowList(emptyAnswer);
    window_.setStatusText(text, text);
    window_.announce(text);
    return true;
}

void QuestionEditor::Exit1Click() {
    window_.closeWindow();
}
