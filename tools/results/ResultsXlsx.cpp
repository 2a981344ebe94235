/*
 * Writes the class's results as a workbook: a sheet with the runs of all the tests and, when the
 * texts are given for a single test, a sheet of its questions and one of its overall figures.
 * writeXlsx makes the workbook and its formats, and the sheet functions fill a Sheet from the top
 * row down, which the library's constant-memory mode requires. Sheet remembers column widths and
 * the last row as cells go in, and its finish() turns them into widths and a filter. The workbook
 * is then closed, read back from a temporary folder and passed to the caller's sink in pieces.
 */
#include "ResultsXlsx.h"

#include "Codepage.h"
#include "TestRun.h"
#include "ToolApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <xlsxwriter.h>

namespace {

// The context of this file's messages in translations/korvane_ru.ts.
class Results {
    Q_DECLARE_TR_FUNCTIONS(Results)
};

// Column widths in characters: as wide as the longest cell, within bounds a screen can show.
class Widths {
public:
    void fit(lxw_col_t column, qsizetype characters) {
        // Columns may arrive in any order; those skipped over hold 0 and end up at the least
        // width.
        if (column >= widths_.size())
            widths_.resize(column + 1, 0);
        widths_[column] = std::max(widths_[column], characters);
    }
    // Two characters are added before the bounds apply: a longest cell of 3 gives 6, one of 10
    // gives 12 and one of 200 gives 60.
    void apply(lxw_worksheet* sheet) const {
        for (std::size_t c = 0; c < widths_.size(); ++c)
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c),
                                 double(std::clamp<qsizetype>(widths_[c] + 2, 6, 60)), nullptr);
    }

private:
    std::vector<qsizetype> widths_;
};

// A sheet written cell by cell, each fitting its column's width; row 0 is the bold header, frozen
// and filtered.
class Sheet {
public:
    // The workbook owns the sheet and the format. Only pointers are kept here, so a Sheet must not
    // be used once workbook_close has run.
    Sheet(lxw_workbook* book, const char* name, lxw_format* bold)
        : sheet_(workbook_add_worksheet(book, name)), bold_(bold) {}

    // Must come before the data, since rows are written in order; it also sets columns_, without
    // which finish() adds no filter.
    void header(const QStringList& names) {
        for (qsizetype c = 0; c < names.size(); ++c)
            text(0, lxw_col_t(c), names[c], bold_);
        columns_ = lxw_col_t(names.size());
        worksheet_freeze_panes(sheet_, 1, 0);
    }
    void text(lxw_row_t row, lxw_col_t column, const QString& value, lxw_format* format = nullptr) {
        worksheet_write_string(sheet_, row, column, value.toUtf8().constData(), format);
        // The length is taken from the QString and not from the UTF-8 bytes, where a Cyrillic
        // letter counts as two.
        widths_.fit(column, value.size());
        rows_ = std::max(rows_, row);
    }
    // `shown` is the length of the number as its format displays it. Without it, two thirds would
    // be measured as "0.666667", 8 characters, although the format "0.00" shows 4.
    void number(lxw_row_t row, lxw_col_t column, double value, lxw_format* format = nullptr, int shown = 0) {
        worksheet_write_number(sheet_, row, column, value, format);
        widths_.fit(column, shown > 0 ? shown : QString::number(value).size());
        rows_ = std::max(rows_, row);
    }
    void time(lxw_row_t row, lxw_col_t column, const QDateTime& when, lxw_format* format) {
        // An invalid time leaves its cell empty and counts towards neither the width nor the last
        // row.
        if (!when.isValid())
            return;
        const QDate d = when.date();
        const QTime t = when.time();
        lxw_datetime value{d.year(), d.month(), d.day(), t.hour(), t.minute(), double(t.second())};
        worksheet_write_datetime(sheet_, row, column, &value, format);
        // The length of "dd.mm.yyyy hh:mm", the format writeXlsx makes for these cells.
        widths_.fit(column, 16);
        rows_ = std::max(rows_, row);
    }
    // Widths, and the filter over every row written.
    void finish(lxw_col_t fixedWidth = LXW_COL_MAX, double width = 0, lxw_format* wrap = nullptr) {
        // This must follow the last row, because the widths and rows_ are complete only then. The
        // fixed width is set after the measured ones, so that it wins for its column; LXW_COL_MAX
        // means that there is none.
        widths_.apply(sheet_);
        if (fixedWidth != LXW_COL_MAX)
            worksheet_set_column(sheet_, fixedWidth, fixedWidth, width, wrap);
        // Without a header columns_ is 0, and columns_ - 1 would name no column.
        if (columns_ > 0)
            worksheet_autofilter(sheet_, 0, 0, rows_, lxw_col_t(columns_ - 1));
    }
    [[nodiscard]] lxw_worksheet* sheet() const { return sheet_; }
    [[nodiscard]] lxw_row_t rows() const { return rows_; }

private:
    lxw_worksheet* sheet_;
    lxw_format* bold_;
    Widths widths_;
    // The index of the last row written, not a count: 0 means the header alone.
    lxw_row_t rows_ = 0;
    lxw_col_t columns_ = 0;
};

// r runs on from one test to the next, so the tests share one sheet. Ten columns are fixed, a
// regrade adds two, and then come two for each question in `rows`; classHeader has to give its
// names in the same order.
void classSheet(Sheet& sheet, const std::vector<TestResults>& tests, lxw_format* time) {
    const std::set<std::int32_t> rows = askedRows(tests);
    const bool regraded = anyRegraded(tests);
    sheet.header(classHeader(rows, regraded));
    AnswersByRow byRow(rows);
    lxw_row_t r = 0;
    for (const TestResults& test : tests) {
        for (const RunRow* each : test.runs) {
            const RunRow& run = *each;
            ++r;
            sheet.text(r, 0, run.testName().toString());
            sheet.text(r, 1, run.digest().toString());
            sheet.text(r, 2, run.student().toString());
            sheet.text(r, 3, run.host().toString());
            sheet.time(r, 4, run.started(), time);
            sheet.time(r, 5, run.ended(), time);
            sheet.text(r, 6, run.finished ? QStringLiteral("да") : QStringLiteral("нет"));
            sheet.number(r, 7, run.rightCount);
            sheet.number(r, 8, run.askCount);
            if (const std::optional<int> grade = run.gradeOf())
                sheet.number(r, 9, *grade);
            // The third question in `rows` starts at column 14, or at column 16 when there is a
            // regrade.
            lxw_col_t c = 10;
            if (regraded) {
                sheet.number(r, c, run.regradedRight);
                // A missing grade leaves its cell empty, yet c still moves by two, so that the
                // answers stay under their headers.
                if (const std::optional<int> grade = run.regradedGradeOf())
                    sheet.number(r, lxw_col_t(c + 1), *grade);
                c += 2;
            }
            byRow.each(run, [&](const std::optional<RunRow::Answer>& answer) {
                if (answer) {
                    if (answer->chosen != 0) // a row left blank on paper has no answer
                        sheet.number(r, c, answer->chosen);
                    sheet.number(r, lxw_col_t(c + 1), answer->right ? 1 : 0);
                }
                // Moves on even without an answer; otherwise the later answers would slip under
                // the wrong question.
                c += 2;
            });
        }
    }
    sheet.finish();
}

// One row a question, as the PDF gives it; a flagged row is shaded by the spreadsheet itself, so that
// it stays shaded however the teacher sorts or filters.
void questionsSheet(Sheet& sheet, const TestResults& test, const LoadedTest& texts, lxw_format* figure,
                    lxw_format* wrap, lxw_format* shaded) {
    sheet.header({QStringLiteral("вопрос"), QStringLiteral("текст"), QStringLiteral("задан"),
                  QStringLiteral("решаемость"), QStringLiteral("различение"), QStringLiteral("ответ 1"),
                  QStringLiteral("ответ 2"), QStringLiteral("ответ 3"), QStringLiteral("ответ 4"),
                  QStringLiteral("верный"), QStringLiteral("отметки")});
    lxw_row_t r = 0;
    for (const ItemAnalysis& item : test.analysis.items) {
        ++r;
        sheet.number(r, 0, item.row);
        // A row past the end of the file has no text, but it keeps its figures and takes its key
        // from the item.
        if (item.row < std::int32_t(texts.Questions.size()))
            sheet.text(r, 1, displayText(texts.Questions[std::size_t(item.row)].QuestionText.bytes()), wrap);
        sheet.number(r, 2, item.asked);
        // 4 is the length of "0.67" and the 5 below that of "-0.33", as the figure format shows
        // them.
        if (item.facility)
            sheet.number(r, 3, *item.facility, figure, 4);
        if (item.discrimination)
            sheet.number(r, 4, *item.discrimination, figure, 5);
        for (int k = 0; k < 4; ++k)
            sheet.number(r, lxw_col_t(5 + k), item.chosen[std::size_t(k)]);
        sheet.number(r, 9,
                     item.row < std::int32_t(texts.Questions.size())
                         ? texts.Questions[std::size_t(item.row)].CorrectAnswer
                         : item.correct);
        // The cell is written only when there are marks, because the shading rule below asks
        // whether it is empty.
        if (const QString marks = marksOf(item).join(QStringLiteral(", ")); !marks.isEmpty())
            sheet.text(r, 10, marks);
    }
    // Column 1 holds the question texts, which are set to a width of 60 and wrapped, however short
    // or long they are.
    sheet.finish(1, 60, wrap);
    // With no questions the range would run from row 1 back to row 0, the header.
    if (r > 0) {
        lxw_conditional_format flagged{};
        flagged.type = LXW_CONDITIONAL_TYPE_FORMULA;
        // K is column 10, the marks, and 2 is the first row under the header as a spreadsheet
        // counts. The $ holds the column while the row number moves, so all the cells of row 5 are
        // judged by K5.
        QByteArray rule = "=$K2<>\"\"";
        flagged.value_string = rule.data();
        flagged.format = shaded;
        worksheet_conditional_format_range(sheet.sheet(), 1, 0, r, 10, &flagged);
    }
}

// The figures of the test as a whole, a name and a value a row.
void testSheet(Sheet& sheet, const TestResults& test, lxw_format* figureFormat) {
    sheet.header({QStringLiteral("показатель"), QStringLiteral("значение")});
    // The three helpers share r and move it down before writing, so the order of the calls is the
    // order on the sheet: the test's name in row 1, grades 0 to 5 in rows 7 to 12, the mean in row
    // 13.
    lxw_row_t r = 0;
    const auto text = [&](const QString& name, const QString& value) {
        sheet.text(++r, 0, name);
        sheet.text(r, 1, value);
    };
    const auto number = [&](const QString& name, double value) {
        sheet.text(++r, 0, name);
        sheet.number(r, 1, value);
    };
    text(QStringLiteral("тест"), test.testName);
    text(QStringLiteral("sha256"), test.digest);
    number(QStringLiteral("вопросов в тесте"), test.total);
    number(QStringLiteral("задаётся"), test.askCount);
    number(QStringLiteral("работ"), double(test.runs.size()));
    number(QStringLiteral("закончено"), test.finished);
    const std::array<int, 6>& grades = test.grades;
    for (int g = 0; g <= 5; ++g)
        number(QStringLiteral("оценка %1").arg(g), grades[std::size_t(g)]);
    // The test as a whole, as the PDF gives it; a figure that is undefined leaves its cell empty.
    const TestFigures& f = test.analysis.test;
    // The row is taken before the value is looked at, so an undefined figure keeps its name and
    // does not shift the rows after it. 6 is the length of "100.00".
    const auto figure = [&](const QString& name, std::optional<double> value) {
        sheet.text(++r, 0, name);
        if (value)
            sheet.number(r, 1, *value, figureFormat, 6);
    };
    figure(QStringLiteral("правильных в среднем"), f.mean);
    figure(QStringLiteral("медиана"), f.median);
    figure(QStringLiteral("стандартное отклонение"), f.sd);
    figure(QStringLiteral("коэффициент внутренней согласованности, %"), f.cic);
    figure(QStringLiteral("коэффициент ошибки, %"), f.errorRatio);
    figure(QStringLiteral("стандартная ошибка"), f.se);
    sheet.finish();
}

} // namespace

// Gives false with the reason in `why` when the workbook cannot be made, closed or read back. When
// `out` refuses a piece, false is returned and `why` is left as it stands. The temporary folder is
// removed with `folder` on every return.
bool writeXlsx(const std::vector<TestResults>& tests, const LoadedTest* texts, const ByteSink& out, QString& why) {
    // The library writes to a file of its own: a private folder, read back whole.
    QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("korvane-results-XXXXXX")));
    // Its failures are named by the system call's errno: the system's and the library's own texts are
    // English.
    const auto inTemporaryFolder = [&why] {
        // errno lasts only until another call changes it, so this has to be the first thing done
        // after the step that failed.
        why = Results::tr("in the temporary folder %1: %2").arg(QDir::tempPath(), systemErrorText(errno));
    };
    if (!folder.isValid()) {
        inTemporaryFolder();
        return false;
    }
    const QString path = folder.filePath(QStringLiteral("class.xlsx"));
    // The library's own working files go into the same folder and are removed with it. The bytes
    // sit in a variable so that the pointer in `options` is still valid when the workbook is made.
    QByteArray tmpdir = QFile::encodeName(folder.path());
    lxw_workbook_options options{};
    options.tmpdir = tmpdir.data();
    // Each row goes to the file as it is written, rather than every cell of a large class kept until
    // the end; the rows are written in order.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!book) {
        why = Results::tr("the workbook cannot be made");
        return false;
    }
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* time = workbook_add_format(book);
    format_set_num_format(time, "dd.mm.yyyy hh:mm");
    lxw_format* figure = workbook_add_format(book);
    format_set_num_format(figure, "0.00");
    lxw_format* wrap = workbook_add_format(book);
    format_set_text_wrap(wrap);
    format_set_align(wrap, LXW_ALIGN_VERTICAL_TOP);
    lxw_format* shaded = workbook_add_format(book);
    format_set_bg_color(shaded, 0xFFE0B2);

    Sheet runs(book, "Класс", bold);
    classSheet(runs, tests, time);
    // The texts describe one test, so with several tests, or without texts, the workbook has the
    // class sheet alone.
    if (texts && tests.size() == 1) {
        Sheet questions(book, "Вопросы", bold);
        questionsSheet(questions, tests.front(), *texts, figure, wrap, shaded);
        Sheet figures(book, "Тест", bold);
        testSheet(figures, tests.front(), figure);
    }
    // The finished file is put together here. The book is freed with its sheets and formats even
    // when this fails, so none of them may be touched afterwards.
    if (const lxw_error closed = workbook_close(book); closed != LXW_NO_ERROR) {
        inTemporaryFolder();
        return false;
    }
    QFile made(path);
    if (!made.open(QIODevice::ReadOnly)) {
        inTemporaryFolder();
        return false;
    }
    QByteArray piece;
    while (!made.atEnd()) {
        // Pieces of at most 1 MiB keep the memory bounded: a file of 2.5 MiB goes out as three.
        // The error is checked after each read, because a failed read may also return no bytes and
        // leave atEnd() false, and the loop would go on.
        piece = made.read(qint64(1) << 20);
        if (made.error() != QFileDevice::NoError) {
            inTemporaryFolder();
            return false;
        }
        if (!out(piece))
            return false;
    }
    return true;
}
