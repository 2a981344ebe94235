/*
 * Lays out the class's results block by block: layOut walks the tests and hands Pages, for one
 * test, its heading, the table of runs, the chart of grades, the figures of the whole test and
 * then its questions. A step that Pages refuses returns false, and that answer goes straight up to
 * resultsPdf with nothing further placed. The position on paper is kept in Pages alone, so the
 * order of the calls is the order of the blocks. The small functions at the top turn numbers into
 * Russian text, with a dash for a figure that is undefined.
 */
#include "ResultsPdf.h"

#include "Codepage.h"
#include "PdfPages.h"
#include "TestRun.h"

#include <QLocale>
#include <algorithm>
#include <set>

namespace {

// "1 раз", "2 раза", "5 раз".
QString times(int n) {
    const int lastTwo = n % 100, last = n % 10;
    // The last digit decides, except that 12 to 14 go with the other form: 22 has last 2 and gives
    // "22 раза", 12 also has last 2 but gives "12 раз", and 0, 21 and 25 give "раз". The count
    // must not be negative, since % would then yield negative digits.
    const bool few = last >= 2 && last <= 4 && !(lastTwo >= 12 && lastTwo <= 14);
    return QString::number(n) + (few ? QStringLiteral(" раза") : QStringLiteral(" раз"));
}

QString capitalised(QString text) {
    // An empty text has no first character to replace, so it goes back as it came.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// On paper a negative figure (a question that tells the weak from the strong the wrong way round) is
// typeset with the minus sign, not the hyphen the machine-readable outputs keep; a figure that rounds
// to zero has no sign.
QString decimal(double value, int digits = 2) {
    QString text = QLocale(QLocale::Russian).toString(value, 'f', digits);
    if (text.startsWith(QLatin1Char('-'))) {
        // The test is made on the rounded text, because the value itself need not be zero: -0.004
        // comes as "-0,00" and leaves as "0,00", while -0.25 keeps a sign and becomes "−0,25".
        const bool zero = std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'1' && c <= u'9'; });
        text.replace(0, 1, zero ? QString() : QString(QChar(0x2212)));
    }
    return text;
}

// The dash means that there is no figure, which differs from a figure of zero, printed as "0,00".
// explained() compares with this very dash, so the two must change together.
QString orDash(std::optional<double> value, int digits = 2) {
    return value ? decimal(*value, digits) : QStringLiteral("—");
}

// The value is in per cent already and is not multiplied: 75.5 prints as "75,50 %".
QString percent(std::optional<double> value) {
    return value ? decimal(*value) + QStringLiteral(" %") : QStringLiteral("—");
}

// A table of cells of the given widths (fractions of the line), text centred but for `leftColumns`;
// the cells of `wrapColumns` (a name, the marks) are wrapped at words over as many lines as they need,
// never cut, and the others (a date, a figure) cut to their width.
struct Table {
    // Their number decides how many columns are drawn; a sum above 1 would run past the right
    // edge.
    std::vector<double> widths;
    QStringList header;
    // Counted from the left edge, so 2 means columns 0 and 1.
    int leftColumns = 0;
    // Column numbers from 0. Each needs an entry in `widths`, because the height of a row is
    // worked out from it.
    std::set<int> wrapColumns;
};

// Measures a row by its wrapped cells, then hands it to Pages as one drawn block with its borders.
// False comes back at the first row that Pages refuses, the rows before it being placed by then.
// With no rows the header is still drawn.
bool table(Pages& pages, const Table& t, const std::vector<QStringList>& rows) {
    const QFont font = serif(10), bold = serif(10, true);
    const int line = pages.lineHeight(font);
    const int pad = line * 3 / 10;
    const int width = pages.width();
    // One turn more than there are rows: r 0 is the header and r 1 is rows[0], hence the inclusive
    // bound.
    for (std::size_t r = 0; r <= rows.size(); ++r) {
        const bool head = r == 0;
        const QStringList& cells = head ? t.header : rows[r - 1];
        int height = line * 3 / 2;
        for (const int c : t.wrapColumns) {
            // This must equal the width of `inside` below. Measured any wider, the text could
            // break into more lines when drawn than the row has room for.
            const int w = int(width * t.widths[std::size_t(c)]) - 2 * pad;
            height = std::max(height, pages.textHeight(head ? bold : font, w, cells.value(c)) + 2 * pad);
        }
        // The gap goes above the header; the other rows have none, so that their borders meet.
        if (!pages.placeDrawn(height, head ? pages.gap(0.5) : 0, [&](QPainter& painter, int top) {
                painter.setFont(head ? bold : font);
                int x = 0;
                for (std::size_t c = 0; c < t.widths.size(); ++c) {
                    const int w = int(width * t.widths[c]);
                    const QRect cell(x, top, w, height);
                    painter.drawRect(cell);
                    const QRect inside = cell.adjusted(pad, 0, -pad, 0);
                    // value() gives an empty string past the end of the list, so a row with fewer
                    // cells than there are widths still gets its full set of frames.
                    const QString text = cells.value(qsizetype(c));
                    const bool wraps = t.wrapColumns.contains(int(c));
                    const int align =
                        (int(c) < t.leftColumns || wraps ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter;
                    if (wraps)
                        painter.drawText(inside, align | Qt::TextWordWrap, text);
                    else
                        painter.drawText(inside, align,
                                         painter.fontMetrics().elidedText(text, Qt::ElideRight, inside.width()));
                    x += w;
                }
            }))
            return false;
    }
    return true;
}

// The chart under its heading, the two always on one page.
bool gradeChart(Pages& pages, const QString& heading, const std::array<int, 6>& counts) {
    // Distances are counted in parts of the line, 170 to its width, so the chart keeps its
    // proportions whatever units the pages are measured in.
    const double mm = pages.width() / 170.0;
    const int title = pages.lineHeight(serif(13, true)) * 3 / 2;
    const int height = title + int(60 * mm);
    // At least 1, because the bars are divided by it and six zero counts would otherwise divide by
    // zero.
    const int most = std::max(1, *std::max_element(counts.begin(), counts.end()));
    return pages.placeDrawn(height, pages.gap(0.8), [&](QPainter& painter, int at) {
        painter.setFont(serif(13, true));
        painter.drawText(QRect(0, at, pages.width(), title), Qt::AlignLeft | Qt::AlignTop, heading);
        const int top = at + title;
        painter.setFont(serif(10));
        const int label = painter.fontMetrics().height();
        const int left = int(12 * mm), bottom = at + height - label - int(2 * mm);
        // One label's height is kept free above the tallest bar for its number, which would
        // otherwise run into the heading.
        const int plot = bottom - top - label - int(2 * mm);
        const int slot = (pages.width() - left) / 6;
        painter.drawLine(left, bottom, pages.width(), bottom);
        painter.drawText(QRect(0, top, left, label), Qt::AlignLeft, QStringLiteral("работ"));
        for (int g = 0; g <= 5; ++g) {
            const int x = left + g * slot;
            // The largest count fills the plot: with plot 200 and most 8, a count of 2 gives 50.
            // The multiplication comes first, since 2 / 8 in whole numbers is 0.
            const int bar = plot * counts[std::size_t(g)] / most;
            // The bar takes half of its slot with a quarter blank on either side. A count of zero
            // draws no bar but still gets its number, just above the axis.
            painter.fillRect(QRect(x + slot / 4, bottom - bar, slot / 2, bar), QColor(90, 90, 90));
            painter.drawText(QRect(x, bottom - bar - label, slot, label), Qt::AlignCenter,
                             QString::number(counts[std::size_t(g)]));
            painter.drawText(QRect(x, bottom + int(1 * mm), slot, label), Qt::AlignCenter,
                             QStringLiteral("оценка %1").arg(g));
        }
    });
}

QString answerText(const LoadedTest& test, std::int32_t row, int n) {
    // A question's number is its index, and index 0 is not accepted as a question: with size() 31,
    // rows 1 to 30 have texts. Any other row gives an empty string. The answer number n is passed
    // on unchecked; layOut calls this with 1 to 4.
    if (row < 1 || std::size_t(row) >= test.Questions.size())
        return {};
    return fromCp1251(answer(test.Questions[std::size_t(row)], n).bytes());
}

QString rowList(const std::vector<std::int32_t>& rows) {
    QStringList numbers;
    for (const std::int32_t row : rows)
        numbers << QString::number(row);
    return numbers.join(QStringLiteral(", "));
}

// Builds the cells first and then picks the table that fits them: once a question has been
// regraded, a row has eight cells instead of six, the two extra ones standing before the last.
// Cells, widths and headers follow one order, so a new column has to go into all of them, and into
// both tables.
bool classTable(Pages& pages, const TestResults& test, const Analysis& analysis) {
    const bool regraded = !analysis.regraded.empty();
    std::vector<QStringList> rows;
    int n = 0;
    const auto gradeText = [](std::optional<int> g) { return g ? QString::number(*g) : QStringLiteral("—"); };
    // The numbers follow the order of test.runs, and unfinished runs are numbered along with the
    // rest.
    for (const RunRow* each : test.runs) {
        const RunRow& run = *each;
        QStringList row{QString::number(++n), run.student().isEmpty() ? QStringLiteral("—") : run.student().toString(),
                        run.started().toString(QStringLiteral("dd.MM.yyyy HH:mm")),
                        QStringLiteral("%1 из %2").arg(run.rightCount).arg(run.askCount), gradeText(run.gradeOf())};
        if (regraded)
            row << QStringLiteral("%1 из %2").arg(run.regradedRight).arg(run.askCount)
                << gradeText(run.regradedGradeOf());
        row << (run.finished ? QStringLiteral("да") : QStringLiteral("нет"));
        rows.push_back(row);
    }
    // The widths add up to 1 in both tables. With the regrade, most of the space for the two new
    // columns comes from the name, which goes from 0.38 to 0.22 and wraps when it does not fit.
    const Table plain{{0.06, 0.38, 0.20, 0.13, 0.10, 0.13},
                      {QStringLiteral("№"), QStringLiteral("Ученик"), QStringLiteral("Начало"),
                       QStringLiteral("Правильно"), QStringLiteral("Оценка"), QStringLiteral("Закончен")},
                      2,
                      {1}};
    const Table withRegrade{{0.05, 0.22, 0.17, 0.13, 0.09, 0.13, 0.09, 0.12},
                            {QStringLiteral("№"), QStringLiteral("Ученик"), QStringLiteral("Начало"),
                             QStringLiteral("Правильно"), QStringLiteral("Оценка"), QStringLiteral("Пересчёт"),
                             QStringLiteral("Оценка"), QStringLiteral("Закончен")},
                            2,
                            {1}};
    std::vector<Paragraph> heading{{QStringLiteral("Класс"), serif(13, true)}};
    if (regraded)
        heading.push_back({QStringLiteral("«Пересчёт» и оценка рядом с ним — пересчитано по исправленному ключу: "
                                          "вопросы %1.")
                               .arg(rowList(analysis.regraded)),
                           serif(10)});
    // The room is asked for before anything is placed, enough for the heading and some rows under
    // it. Asked after the heading, it would come too late to keep the two together.
    const int someRows = pages.lineHeight(serif(10)) * 6;
    return pages.keepRoom(pages.lineHeight(serif(13, true)) * 3 + someRows) && pages.place(heading, pages.gap(0.8)) &&
           table(pages, regraded ? withRegrade : plain, rows);
}

// A figure and the dash its explanation follows; an undefined one is its dash alone.
QString explained(const QString& figure) {
    // "80,00 %" becomes "80,00 % —", while an undefined figure does not end up with two dashes.
    return figure == QStringLiteral("—") ? figure : figure + QStringLiteral(" —");
}

// Any of the figures may be undefined by itself, so the sentences have to read well with a dash in
// place of a number. A % followed by a space is not a place for arg() to fill, which is why "75 %"
// can stand in the same string as %1.
bool wholeTest(Pages& pages, const TestResults& test, const TestFigures& f) {
    return pages.place(
        {{QStringLiteral("Тест в целом"), serif(13, true)},
         {QStringLiteral("Законченных работ: %1. Правильных ответов из %2: в среднем %3, медиана %4, стандартное "
                         "отклонение %5 (насколько баллы учеников расходятся).")
              .arg(f.runs)
              .arg(test.askCount)
              .arg(orDash(f.mean), orDash(f.median), orDash(f.sd)),
          serif(10)},
         {QStringLiteral("Коэффициент внутренней согласованности: %1 насколько вопросы теста измеряют одно и то же; "
                         "выше 75 % хорошо, ниже 64 % тест в целом ненадёжен.")
              .arg(explained(percent(f.cic))),
          serif(10)},
         {QStringLiteral("Коэффициент ошибки: %1 какая часть разброса баллов вызвана случаем, а не знаниями; больше "
                         "50 % много. Стандартная ошибка: %2 на столько правильных ответов балл ученика может "
                         "отличаться от заслуженного случайно.")
              .arg(explained(percent(f.errorRatio)), explained(orDash(f.se))),
          serif(10)},
         {QStringLiteral("Каждая работа задаёт вопросы в своём порядке, поэтому согласованность считается по местам: "
                         "первый заданный вопрос, второй и так далее."),
          serif(10)}},
        pages.gap(0.8));
}

// The texts change how the questions are shown and not what comes before them: a compact table
// without them, a block for a question with them. The same texts serve each test in the list.
// finish() is reached only when everything has been placed; an empty list goes straight to it.
bool layOut(Pages& pages, const std::vector<TestResults>& tests, const LoadedTest* texts) {
    for (const TestResults& test : tests) {
        if (!pages.startSection(test.testName))
            return false;
        if (!pages.place({{QStringLiteral("Результаты: %1").arg(test.testName), serif(16, true)},
                          {QStringLiteral("Вопросов в тесте %1, задаётся %2. Работ: %3, из них закончено: %4. "
                                          "SHA-256: %5")
                               .arg(test.total)
                               .arg(test.askCount)
                               .arg(test.runs.size())
                               .arg(test.finished)
                               .arg(test.digest.left(16) + QStringLiteral("…")),
                           serif(10)}}))
            return false;
        const Analysis& analysis = test.analysis;
        if (!classTable(pages, test, analysis))
            return false;
        if (!gradeChart(pages,
                        analysis.regraded.empty() ? QStringLiteral("Оценки законченных работ")
                                                  : QStringLiteral("Оценки законченных работ по исправленному ключу"),
                        test.grades))
            return false;
        if (!wholeTest(pages, test, analysis.test))
            return false;
        // The explanation under this heading is long, so more is reserved than for the table of
        // runs: six heading lines and six lines of ordinary text.
        const int someRows = pages.lineHeight(serif(10)) * 6;
        if (!pages.keepRoom(pages.lineHeight(serif(13, true)) * 6 + someRows) ||
            !pages.place(
                {{QStringLiteral("Вопросы"), serif(13, true)},
                 {QStringLiteral("По законченным работам. Решаемость — доля верных ответов. Различение — насколько "
                                 "вопрос отделяет сильных от слабых, от −1 до 1: сильнее те, кто лучше ответил на "
                                 "остальные вопросы своей работы; у хорошего вопроса оно не ниже 0,2. Отметки "
                                 "ставятся, только когда на вопрос ответили хотя бы в %1 работах; «различает "
                                 "наоборот» — только когда различение ниже −2/√n (n — число ответов), то есть не "
                                 "объясняется случаем; «проверьте ключ» — когда сильная половина класса чаще выбирает "
                                 "другой ответ, чем верный. %2")
                      .arg(LeastAnswers)
                      .arg(texts ? QStringLiteral("Верный ответ отмечен «(верный)».")
                                 : QStringLiteral("Число выборов верного ответа отмечено *.")),
                  serif(10)}},
                pages.gap(0.8)))
            return false;
        // Answers are numbered from 1 and `chosen` from 0. If answer 2 is correct and was chosen
        // seven times, its cell reads "7*".
        const auto counts = [](const ItemAnalysis& item, int k) {
            return QString::number(item.chosen[std::size_t(k - 1)]) +
                   (item.correct == k ? QStringLiteral("*") : QString());
        };
        const auto marks = [](const ItemAnalysis& item) { return marksOf(item).join(QStringLiteral(", ")); };
        // The nine cells must keep the order of the `questions` table below, where the marks are
        // column 8, the one that wraps.
        const auto figures = [&](const ItemAnalysis& item) {
            return QStringList{QString::number(item.row),
                               QString::number(item.asked),
                               orDash(item.facility),
                               orDash(item.discrimination),
                               counts(item, 1),
                               counts(item, 2),
                               counts(item, 3),
                               counts(item, 4),
                               marks(item)};
        };
        if (!texts) {
            std::vector<QStringList> itemRows;
            for (const ItemAnalysis& item : analysis.items)
                itemRows.push_back(figures(item));
            const Table questions{{0.09, 0.08, 0.13, 0.13, 0.06, 0.06, 0.06, 0.06, 0.33},
                                  {QStringLiteral("Вопрос"), QStringLiteral("Задан"), QStringLiteral("Решаемость"),
                                   QStringLiteral("Различение"), QStringLiteral("1"), QStringLiteral("2"),
                                   QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("Отметки")},
                                  0,
                                  {8}};
            if (!table(pages, questions, itemRows))
                return false;
            // The table has covered this test's questions, so the blocks below are passed over.
            continue;
        }
        // With the test's texts, each question as a block: its text and answers above its figures.
        for (const ItemAnalysis& item : analysis.items) {
            const bool inFile = item.row < std::int32_t(texts->Questions.size());
            // The answer marked as correct is the one in the given file; the item's own key serves
            // for a row beyond the end of that file. Such a row still gets its block, with its
            // counts and figures but no texts.
            const int key = inFile ? texts->Questions[std::size_t(item.row)].CorrectAnswer : item.correct;
            std::vector<Paragraph> block{
                {QStringLiteral("%1. %2").arg(item.row).arg(
                     inFile ? displayText(texts->Questions[std::size_t(item.row)].QuestionText.bytes()) : QString()),
                 serif(11, true)}};
            for (int k = 1; k <= 4; ++k)
                block.push_back({QStringLiteral("%1) %2 — выбран %3%4")
                                     .arg(k)
                                     .arg(answerText(*texts, item.row, k))
                                     .arg(times(item.chosen[std::size_t(k - 1)]))
                                     .arg(key == k ? QStringLiteral(" (верный)") : QString()),
                                 serif(10), int(pages.width() * 0.04)});
            // Marks turn this whole line bold and follow a full stop, hence the capital letter.
            // Without marks the line ends at the discrimination figure.
            block.push_back(
                {QStringLiteral("Задан %1; решаемость %2; различение %3%4")
                     .arg(times(item.asked))
                     .arg(orDash(item.facility), orDash(item.discrimination))
                     .arg(marks(item).isEmpty() ? QString() : QStringLiteral(". ") + capitalised(marks(item))),
                 serif(10, !marks(item).isEmpty()), int(pages.width() * 0.04)});
            // The question, its four answers and its figures go in as one call, so that Pages has
            // them as a unit.
            if (!pages.place(block, pages.gap(0.6)))
                return false;
        }
    }
    pages.finish();
    return true;
}

} // namespace

std::optional<QByteArray> resultsPdf(const std::vector<TestResults>& tests, const LoadedTest* texts, int pageLimit) {
    const QString title = tests.size() == 1 ? QStringLiteral("Результаты: ") + tests.front().testName
                                            : QStringLiteral("Результаты класса");
    // layOut only reads `tests` and `texts` and keeps nothing between calls, so running it again
    // makes the same requests in the same order as long as Pages answers alike. One test lends the
    // title its name; several, or none, get the general title.
    return layOutTwice(title, QStringLiteral("korvane-results"), pageLimit,
                       [&](Pages& pages) { return layOut(pages, tests, texts); });
}
