#include "PdfFormat.h"

#include "PdfPages.h"

#include <QPainter>
#include <algorithm>
#include <functional>
#include <numeric>

namespace {

const std::array<QString, 4> Letters{QStringLiteral("А"), QStringLiteral("Б"), QStringLiteral("В"),
                                     QStringLiteral("Г")};
// Questions a row of the key's table holds.
constexpr int KeyColumns = 15;

// One variant as it is printed: its questions in its order, their answers in theirs.
using Variant = std::vector<ExchangeQuestion>;

// Questions across a row of an answer sheet.
constexpr int SheetColumns = 3;

// A page of bubbles А–Г for each question of a variant, under name and variant lines. As a
// template (`key`), the same page with the right bubble filled and only its letter shown, laid out
// identically, so that held over a student's sheet against the light it shows each right answer.
bool answerSheet(Pages& pages, const Variant& variant, const QString& title, const QString& variantName, bool key) {
    const QString section = (variantName.isEmpty() ? QString() : variantName + QStringLiteral(", ")) +
                            (key ? QStringLiteral("шаблон") : QStringLiteral("бланк ответов"));
    if (!pages.startSection(section))
        return false;
    const QString what =
        key ? QStringLiteral("Шаблон для проверки: наложите на бланк") : QStringLiteral("Бланк ответов");
    if (!pages.place({{title, serif(16, true)},
                      {variantName.isEmpty() ? what : variantName + QStringLiteral(". ") + what, serif(14, true)},
                      {QStringLiteral("Фамилия, имя: ______________________________"), serif(12)},
                      {QStringLiteral("Вариант: ______   Класс: ______   Дата: ____________"), serif(12)}}))
        return false;
    const double mm = pages.width() / 170.0;
    const int row = int(9 * mm), column = pages.width() / SheetColumns, bubble = int(6 * mm), step = int(8.5 * mm);
    const QFont numberFont = serif(12), letterFont = serif(9);
    for (std::size_t from = 0; from < variant.size(); from += SheetColumns) {
        const bool placed = pages.placeDrawn(row, from == 0 ? pages.gap(1.0) : 0, [&](QPainter& painter, int top) {
            for (std::size_t k = from; k < std::min(variant.size(), from + SheetColumns); ++k) {
                const int left = int(k - from) * column;
                painter.setFont(numberFont);
                painter.setPen(Qt::black);
                painter.drawText(QRect(left, top, int(10 * mm), row), Qt::AlignRight | Qt::AlignVCenter,
                                 QStringLiteral("%1.").arg(k + 1));
                for (int n = 0; n < 4; ++n) {
                    const QRect circle(left + int(12 * mm) + n * step, top + (row - bubble) / 2, bubble, bubble);
                    const bool right = key && variant[k].right == n + 1;
                    painter.setPen(QPen(Qt::black, mm / 4));
                    painter.setBrush(right ? QBrush(Qt::black) : QBrush(Qt::NoBrush));
                    painter.drawEllipse(circle);
                    painter.setBrush(Qt::NoBrush);
                    if (key && !right)
                        continue;
                    painter.setFont(letterFont);
                    painter.setPen(right ? Qt::white : Qt::black);
                    painter.drawText(circle, Qt::AlignCenter, Letters[std::size_t(n)]);
                }
            }
            painter.setPen(Qt::black);
        });
        if (!placed)
            return false;
    }
    return true;
}

// The whole document, on `pages`: each variant (with its answer sheet, when asked), then the key as
// a table, variants down and questions across, in rows of KeyColumns questions, then the sheets'
// templates.
bool layOut(Pages& pages, const std::vector<Variant>& variants, const QString& title, bool sheets) {
    const int indent = int(pages.width() * 6 / 170); // 6 mm of the 170 mm line
    const bool several = variants.size() > 1;
    for (std::size_t v = 0; v < variants.size(); ++v) {
        const QString name = several ? QStringLiteral("Вариант %1").arg(v + 1) : QString();
        if (!pages.startSection(name))
            return false;
        std::vector<Paragraph> heading{{title, serif(16, true)}};
        if (several)
            heading.push_back({name, serif(14, true)});
        heading.push_back({QStringLiteral("Фамилия, имя: ______________________________"), serif(12)});
        if (!pages.place(heading))
            return false;
        int number = 0;
        for (const ExchangeQuestion& q : variants[v]) {
            std::vector<Paragraph> block{{QStringLiteral("%1. %2").arg(++number).arg(q.text), serif(12)}};
            for (int n = 0; n < 4; ++n)
                block.push_back({QStringLiteral("%1) %2").arg(Letters[std::size_t(n)], q.answers[std::size_t(n)]),
                                 serif(12), indent});
            if (!pages.place(block, pages.gap(0.6)))
                return false;
        }
        if (sheets && !answerSheet(pages, variants[v], title, name, false))
            return false;
    }
    if (!pages.startSection(QStringLiteral("Ключ")) || !pages.place({{QStringLiteral("Ключ"), serif(14, true)}}))
        return false;
    const QFont cellFont = serif(11);
    const int row = pages.lineHeight(cellFont) * 3 / 2;
    const int labelWidth = pages.width() / 6;
    const int cell = (pages.width() - labelWidth) / KeyColumns;
    const std::size_t asked = variants.front().size();
    for (std::size_t from = 0; from < asked; from += KeyColumns) {
        const std::size_t to = std::min(asked, from + KeyColumns);
        // A table row for each variant under a row of question numbers; a page break repeats them.
        for (std::size_t v = 0; v < variants.size(); ++v) {
            const bool header = v == 0;
            const int needed = row * (header ? 2 : 1);
            const bool placed = pages.placeDrawn(needed, header ? pages.gap(0.8) : 0, [&](QPainter& painter, int top) {
                painter.setFont(cellFont);
                const auto cellAt = [&](int column, int y, const QString& text, bool label) {
                    const QRect r =
                        label ? QRect(0, y, labelWidth, row) : QRect(labelWidth + column * cell, y, cell, row);
                    painter.drawRect(r);
                    painter.drawText(r, Qt::AlignCenter, text);
                };
                int y = top;
                if (header) {
                    cellAt(0, y, QStringLiteral("№"), true);
                    for (std::size_t k = from; k < to; ++k)
                        cellAt(int(k - from), y, QString::number(k + 1), false);
                    y += row;
                }
                cellAt(0, y, several ? QStringLiteral("Вариант %1").arg(v + 1) : QStringLiteral("Ответ"), true);
                for (std::size_t k = from; k < to; ++k) {
                    const int right = variants[v][k].right;
                    cellAt(int(k - from), y, right >= 1 ? Letters[std::size_t(right - 1)] : QStringLiteral("—"), false);
                }
            });
            if (!placed)
                return false;
        }
    }
    for (std::size_t v = 0; sheets && v < variants.size(); ++v)
        if (!answerSheet(pages, variants[v], title, several ? QStringLiteral("Вариант %1").arg(v + 1) : QString(),
                         true))
            return false;
    pages.finish();
    return true;
}

} // namespace

void shuffleAnswers(ExchangeQuestion& question, std::mt19937& random) {
    std::array<int, 4> order{0, 1, 2, 3};
    std::shuffle(order.begin(), order.end(), random);
    ExchangeQuestion shuffled = question;
    shuffled.right = 0;
    for (int n = 0; n < 4; ++n) {
        shuffled.answers[std::size_t(n)] = question.answers[std::size_t(order[std::size_t(n)])];
        if (question.right == order[std::size_t(n)] + 1)
            shuffled.right = n + 1;
    }
    question = shuffled;
}

std::optional<QByteArray> writePdf(const ExchangeTest& test, const PdfOptions& options, std::mt19937& random) {
    const int count = int(test.questions.size());
    const int asked = options.askCount > 0 ? std::min(options.askCount, count) : count;
    std::vector<Variant> variants;
    const auto drawUp = [&](Pages& counted) {
        // What could never fit is refused before its variants are even drawn up.
        if (counted.leastPagesFor(qint64{asked} * options.variants) > options.pageLimit)
            return false;
        for (int v = 1; v <= options.variants; ++v) {
            std::vector<int> order(static_cast<std::size_t>(count));
            std::iota(order.begin(), order.end(), 0);
            if (options.variants > 1 || asked < count)
                std::shuffle(order.begin(), order.end(), random);
            order.resize(std::size_t(asked));
            Variant variant;
            for (const int k : order) {
                ExchangeQuestion q = test.questions[std::size_t(k)];
                if (options.shuffleAnswers)
                    shuffleAnswers(q, random);
                variant.push_back(q);
            }
            variants.push_back(std::move(variant));
        }
        return true;
    };
    return layOutTwice(
        options.title, QStringLiteral("korvane-convert"), options.pageLimit,
        [&](Pages& pages) { return layOut(pages, variants, options.title, options.answerSheets); }, drawUp);
}
