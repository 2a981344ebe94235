#include "PdfFormat.h"

#include <QBuffer>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <algorithm>
#include <numeric>

namespace {

const std::array<QString, 4> Letters{QStringLiteral("А"), QStringLiteral("Б"), QStringLiteral("В"),
                                     QStringLiteral("Г")};

QString html(const QString& text) {
    return text.toHtmlEscaped().replace(QLatin1String("\n"), QLatin1String("<br>"));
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

QByteArray writePdf(const ExchangeTest& test, const PdfOptions& options, std::mt19937& random) {
    QString body = QStringLiteral("<html><body>");
    QString key = QStringLiteral("<h2 style=\"page-break-before: always\">Ключ</h2>");
    const int count = int(test.questions.size());
    const int asked = options.askCount > 0 ? std::min(options.askCount, count) : count;
    for (int variant = 1; variant <= options.variants; ++variant) {
        std::vector<int> order(static_cast<std::size_t>(count));
        std::iota(order.begin(), order.end(), 0);
        if (options.variants > 1 || asked < count)
            std::shuffle(order.begin(), order.end(), random);
        order.resize(std::size_t(asked));

        body += QStringLiteral("<h1%1>%2</h1>")
                    .arg(variant > 1 ? QStringLiteral(" style=\"page-break-before: always\"") : QString())
                    .arg(html(options.title));
        if (options.variants > 1)
            body += QStringLiteral("<h2>Вариант %1</h2>").arg(variant);
        body += QStringLiteral("<p>Фамилия, имя: ______________________________</p>");
        QStringList rights;
        for (int i = 0; i < asked; ++i) {
            ExchangeQuestion q = test.questions[std::size_t(order[std::size_t(i)])];
            if (options.shuffleAnswers)
                shuffleAnswers(q, random);
            body += QStringLiteral("<p style=\"margin-top: 10px; margin-bottom: 2px\"><b>%1.</b> %2</p>")
                        .arg(i + 1)
                        .arg(html(q.text));
            for (int n = 0; n < 4; ++n)
                body += QStringLiteral("<p style=\"margin: 0 0 0 24px\">%1) %2</p>")
                            .arg(Letters[std::size_t(n)], html(q.answers[std::size_t(n)]));
            rights << QStringLiteral("%1 — %2").arg(i + 1).arg(q.right >= 1 ? Letters[std::size_t(q.right - 1)]
                                                                            : QStringLiteral("нет ответа"));
        }
        key += QStringLiteral("<p>%1%2</p>")
                   .arg(options.variants > 1 ? QStringLiteral("<b>Вариант %1:</b> ").arg(variant) : QString())
                   .arg(rights.join(QStringLiteral(", ")));
    }
    body += key + QStringLiteral("</body></html>");

    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
        writer.setTitle(options.title);
        writer.setCreator(QStringLiteral("korvane-convert"));
        QTextDocument document;
        // A face that holds Cyrillic, at a size for paper.
        QFont font(QStringLiteral("Liberation Serif"));
        font.setStyleHint(QFont::Serif);
        font.setPointSize(12);
        document.setDefaultFont(font);
        document.setHtml(body);
        document.print(&writer);
    } // the writer finishes the file when it goes
    return bytes;
}
