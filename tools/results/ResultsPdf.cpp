#include "ResultsPdf.h"

#include "Codepage.h"
#include "PdfPages.h"
#include "TestRun.h"

#include <QLocale>

namespace {

// "1 раз", "2 раза", "5 раз".
QString times(int n) {
    const int lastTwo = n % 100, last = n % 10;
    const bool few = last >= 2 && last <= 4 && !(lastTwo >= 12 && lastTwo <= 14);
    return QString::number(n) + (few ? QStringLiteral(" раза") : QStringLiteral(" раз"));
}

QString capitalised(QString text) {
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

QString decimal(double value, int digits = 2) {
    return QLocale(QLocale::Russian).toString(value, 'f', digits);
}

// A row of cells of the given widths (fractions of the line), text centred but for `leftColumns`.
void drawRow(QPainter& painter, int top, int height, int width, const std::vector<double>& widths,
             const QStringList& cells, bool bold, int leftColumns = 0) {
    QFont font = serif(10, bold);
    painter.setFont(font);
    int x = 0;
    for (std::size_t c = 0; c < widths.size(); ++c) {
        const int w = int(width * widths[c]);
        const QRect r(x, top, w, height);
        painter.drawRect(r);
        const int pad = height / 5;
        painter.drawText(r.adjusted(pad, 0, -pad, 0),
                         (int(c) < leftColumns ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(cells.value(qsizetype(c)), Qt::ElideRight, w - 2 * pad));
        x += w;
    }
}

bool table(Pages& pages, const std::vector<double>& widths, const QStringList& header,
           const std::vector<QStringList>& rows, int leftColumns) {
    const int height = pages.lineHeight(serif(10)) * 3 / 2;
    const int width = pages.width();
    for (std::size_t r = 0; r <= rows.size(); ++r) {
        const bool head = r == 0;
        if (!pages.placeDrawn(height, head ? pages.gap(0.5) : 0, [&](QPainter& painter, int top) {
                drawRow(painter, top, height, width, widths, head ? header : rows[r - 1], head, leftColumns);
            }))
            return false;
    }
    return true;
}

// The chart under its heading, the two always on one page.
bool gradeChart(Pages& pages, const QString& heading, const std::array<int, 6>& counts) {
    const double mm = pages.width() / 170.0;
    const int title = pages.lineHeight(serif(13, true)) * 3 / 2;
    const int height = title + int(60 * mm);
    const int most = std::max(1, *std::max_element(counts.begin(), counts.end()));
    return pages.placeDrawn(height, pages.gap(0.8), [&](QPainter& painter, int at) {
        painter.setFont(serif(13, true));
        painter.drawText(QRect(0, at, pages.width(), title), Qt::AlignLeft | Qt::AlignTop, heading);
        const int top = at + title;
        painter.setFont(serif(10));
        const int label = painter.fontMetrics().height();
        const int left = int(12 * mm), bottom = at + height - label - int(2 * mm);
        const int plot = bottom - top - label - int(2 * mm);
        const int slot = (pages.width() - left) / 6;
        painter.drawLine(left, bottom, pages.width(), bottom);
        painter.drawText(QRect(0, top, left, label), Qt::AlignLeft, QStringLiteral("работ"));
        for (int g = 0; g <= 5; ++g) {
            const int x = left + g * slot;
            const int bar = plot * counts[std::size_t(g)] / most;
            painter.fillRect(QRect(x + slot / 4, bottom - bar, slot / 2, bar), QColor(90, 90, 90));
            painter.drawText(QRect(x, bottom - bar - label, slot, label), Qt::AlignCenter,
                             QString::number(counts[std::size_t(g)]));
            painter.drawText(QRect(x, bottom + int(1 * mm), slot, label), Qt::AlignCenter,
                             QStringLiteral("оценка %1").arg(g));
        }
    });
}

QString answerText(const LoadedTest& test, std::int32_t row, int n) {
    if (row < 1 || std::size_t(row) >= test.Questions.size())
        return {};
    return fromCp1251(answer(test.Questions[std::size_t(row)], n).bytes());
}

bool layOut(Pages& pages, const std::vector<TestResults>& tests, const LoadedTest* texts) {
    for (const TestResults& test : tests) {
        if (!pages.startSection(test.testName))
            return false;
        int finished = 0;
        for (const Report* run : test.runs)
            finished += run->finished ? 1 : 0;
        if (!pages.place({{QStringLiteral("Результаты: %1").arg(test.testName), serif(16, true)},
                          {QStringLiteral("Вопросов в тесте %1, задаётся %2. Работ: %3, из них закончено: %4. "
                                          "SHA-256: %5")
                               .arg(test.total)
                               .arg(test.askCount)
                               .arg(test.runs.size())
                               .arg(finished)
                               .arg(test.digest.left(16) + QStringLiteral("…")),
                           serif(10)}}))
            return false;
        std::vector<QStringList> rows;
        int n = 0;
        for (const Report* run : test.runs)
            rows.push_back({QString::number(++n), run->student.isEmpty() ? QStringLiteral("—") : run->student,
                            run->started.toString(QStringLiteral("dd.MM.yyyy HH:mm")),
                            QStringLiteral("%1 из %2").arg(run->rightCount).arg(run->askCount),
                            run->gradeOf() ? QString::number(*run->gradeOf()) : QStringLiteral("—"),
                            run->finished ? QStringLiteral("да") : QStringLiteral("нет")});
        const int someRows = pages.lineHeight(serif(10)) * 6;
        if (!pages.keepRoom(pages.lineHeight(serif(13, true)) * 2 + someRows) ||
            !pages.place({{QStringLiteral("Класс"), serif(13, true)}}, pages.gap(0.8)) ||
            !table(pages, {0.06, 0.38, 0.20, 0.13, 0.10, 0.13},
                   {QStringLiteral("№"), QStringLiteral("Ученик"), QStringLiteral("Начало"),
                    QStringLiteral("Правильно"), QStringLiteral("Оценка"), QStringLiteral("Закончен")},
                   rows, 2))
            return false;
        if (!gradeChart(pages, QStringLiteral("Оценки законченных работ"), gradeCounts(test)))
            return false;
        const std::vector<ItemAnalysis> items = analyse(test);
        if (!pages.keepRoom(pages.lineHeight(serif(13, true)) * 4 + someRows) ||
            !pages.place({{QStringLiteral("Вопросы"), serif(13, true)},
                          {QStringLiteral("По законченным работам. Решаемость — доля верных ответов; различение — "
                                          "корреляция ответа с остальными баллами (точечно-бисериальная). Число "
                                          "выборов верного ответа отмечено *."),
                           serif(10)}},
                         pages.gap(0.8)))
            return false;
        const auto counts = [](const ItemAnalysis& item, int k) {
            return QString::number(item.chosen[std::size_t(k - 1)]) +
                   (item.correct == k ? QStringLiteral("*") : QString());
        };
        const auto figures = [&](const ItemAnalysis& item) {
            return QStringList{QString::number(item.row),
                               QString::number(item.asked),
                               decimal(item.facility),
                               item.discrimination ? decimal(*item.discrimination) : QStringLiteral("—"),
                               counts(item, 1),
                               counts(item, 2),
                               counts(item, 3),
                               counts(item, 4),
                               marksOf(item)};
        };
        const std::vector<double> widths{0.09, 0.08, 0.13, 0.13, 0.06, 0.06, 0.06, 0.06, 0.33};
        const QStringList header{QStringLiteral("Вопрос"),     QStringLiteral("Задан"), QStringLiteral("Решаемость"),
                                 QStringLiteral("Различение"), QStringLiteral("1"),     QStringLiteral("2"),
                                 QStringLiteral("3"),          QStringLiteral("4"),     QStringLiteral("Отметки")};
        if (!texts) {
            std::vector<QStringList> itemRows;
            for (const ItemAnalysis& item : items)
                itemRows.push_back(figures(item));
            if (!table(pages, widths, header, itemRows, 0))
                return false;
            continue;
        }
        // With the test's texts, each question as a block: its text and answers above its figures.
        for (const ItemAnalysis& item : items) {
            std::vector<Paragraph> block{
                {QStringLiteral("%1. %2").arg(item.row).arg(
                     item.row < std::int32_t(texts->Questions.size())
                         ? displayText(texts->Questions[std::size_t(item.row)].QuestionText.bytes())
                         : QString()),
                 serif(11, true)}};
            for (int k = 1; k <= 4; ++k)
                block.push_back({QStringLiteral("%1) %2 — выбран %3%4")
                                     .arg(k)
                                     .arg(answerText(*texts, item.row, k))
                                     .arg(times(item.chosen[std::size_t(k - 1)]))
                                     .arg(item.correct == k ? QStringLiteral(" (верный)") : QString()),
                                 serif(10), int(pages.width() * 0.04)});
            block.push_back(
                {QStringLiteral("Задан %1; решаемость %2; различение %3%4")
                     .arg(times(item.asked))
                     .arg(decimal(item.facility))
                     .arg(item.discrimination ? decimal(*item.discrimination) : QStringLiteral("—"))
                     .arg(marksOf(item).isEmpty() ? QString() : QStringLiteral(". ") + capitalised(marksOf(item))),
                 serif(10, !marksOf(item).isEmpty()), int(pages.width() * 0.04)});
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
    return layOutTwice(title, QStringLiteral("korvane-results"), pageLimit,
                       [&](Pages& pages) { return layOut(pages, tests, texts); });
}
