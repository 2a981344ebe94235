#include "PdfFormat.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <numeric>

namespace {

const std::array<QString, 4> Letters{QStringLiteral("А"), QStringLiteral("Б"), QStringLiteral("В"),
                                     QStringLiteral("Г")};

QFont serif(int points, bool bold = false) {
    // A face that holds Cyrillic, at a size for paper.
    QFont font(QStringLiteral("Liberation Serif"));
    font.setStyleHint(QFont::Serif);
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

struct Paragraph {
    QString text;
    QFont font;
    int indent = 0;
};

// Lays paragraphs out page by page, a block of them always whole on one page, and counts the pages as
// it goes: a block that would need a page past the limit is refused.
class Pages {
public:
    Pages(QPdfWriter& writer, int limit)
        : writer_(writer), painter_(&writer), width_(writer.width()), height_(writer.height()), limit_(limit) {}

    [[nodiscard]] bool place(const std::vector<Paragraph>& block, int gapAbove = 0) {
        int needed = 0;
        for (const Paragraph& p : block)
            needed += bounds(p, 0).height();
        if (y_ > 0 && y_ + gapAbove + needed > height_) {
            if (!newPage())
                return false;
        } else if (y_ > 0) {
            y_ += gapAbove;
        }
        for (const Paragraph& p : block) {
            painter_.setFont(p.font);
            QRect used;
            painter_.drawText(QRect(p.indent, y_, width_ - p.indent, height_), Qt::TextWordWrap, p.text, &used);
            y_ += used.height();
        }
        return true;
    }
    [[nodiscard]] bool newPage() {
        if (pages_ >= limit_)
            return false;
        writer_.newPage();
        ++pages_;
        y_ = 0;
        return true;
    }
    // A gap the height of a fraction of a line of the body type.
    [[nodiscard]] int gap(double lines) {
        painter_.setFont(serif(12));
        return int(painter_.fontMetrics().height() * lines);
    }
    // Pages that questions need at the very least, each being five lines of the body type at least.
    [[nodiscard]] qint64 leastPagesFor(qint64 questions) {
        const qint64 perPage = std::max<qint64>(1, height_ / (5 * gap(1.0) + gap(0.6)));
        return (questions + perPage - 1) / perPage;
    }

private:
    QRect bounds(const Paragraph& p, int top) {
        painter_.setFont(p.font);
        return painter_.boundingRect(QRect(p.indent, top, width_ - p.indent, height_), Qt::TextWordWrap, p.text);
    }

    QPdfWriter& writer_;
    QPainter painter_;
    const int width_, height_, limit_;
    int pages_ = 1;
    int y_ = 0;
};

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
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    writer.setTitle(options.title);
    writer.setCreator(QStringLiteral("korvane-convert"));
    bool fits = true;
    {
        Pages pages(writer, options.pageLimit);
        const int indent = int(writer.resolution() * 6 / 25.4); // 6 mm
        const int count = int(test.questions.size());
        const int asked = options.askCount > 0 ? std::min(options.askCount, count) : count;
        // What could never fit is refused before any of it is laid out.
        fits = pages.leastPagesFor(qint64{asked} * options.variants) <= options.pageLimit;
        QStringList keys;
        for (int variant = 1; fits && variant <= options.variants; ++variant) {
            std::vector<int> order(static_cast<std::size_t>(count));
            std::iota(order.begin(), order.end(), 0);
            if (options.variants > 1 || asked < count)
                std::shuffle(order.begin(), order.end(), random);
            order.resize(std::size_t(asked));

            if (variant > 1)
                fits = pages.newPage();
            std::vector<Paragraph> heading{{options.title, serif(16, true)}};
            if (options.variants > 1)
                heading.push_back({QStringLiteral("Вариант %1").arg(variant), serif(14, true)});
            heading.push_back({QStringLiteral("Фамилия, имя: ______________________________"), serif(12)});
            fits = fits && pages.place(heading);
            QStringList rights;
            for (int i = 0; fits && i < asked; ++i) {
                ExchangeQuestion q = test.questions[std::size_t(order[std::size_t(i)])];
                if (options.shuffleAnswers)
                    shuffleAnswers(q, random);
                std::vector<Paragraph> block{{QStringLiteral("%1. %2").arg(i + 1).arg(q.text), serif(12)}};
                for (int n = 0; n < 4; ++n)
                    block.push_back({QStringLiteral("%1) %2").arg(Letters[std::size_t(n)], q.answers[std::size_t(n)]),
                                     serif(12), indent});
                fits = pages.place(block, pages.gap(0.6));
                rights << QStringLiteral("%1 — %2").arg(i + 1).arg(q.right >= 1 ? Letters[std::size_t(q.right - 1)]
                                                                                : QStringLiteral("нет ответа"));
            }
            keys << (options.variants > 1 ? QStringLiteral("Вариант %1: ").arg(variant) : QString()) +
                        rights.join(QStringLiteral(", "));
        }
        fits = fits && pages.newPage() && pages.place({{QStringLiteral("Ключ"), serif(14, true)}});
        for (qsizetype i = 0; fits && i < keys.size(); ++i)
            fits = pages.place({{keys[i], serif(12)}}, pages.gap(0.4));
    } // the painter ends, and the writer finishes the file
    if (!fits)
        return std::nullopt;
    return bytes;
}
