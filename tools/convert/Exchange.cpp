#include "Exchange.h"

#include <QRegularExpression>
#include <QStringDecoder>

std::optional<QString> decodeUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QString unifyLineBreaks(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString plainFromHtml(const QString& html) {
    QString text = html;
    text.replace(QRegularExpression(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption),
                 QStringLiteral("\n"));
    text.replace(QRegularExpression(QStringLiteral("</p>\\s*<p[^>]*>"), QRegularExpression::CaseInsensitiveOption),
                 QStringLiteral("\n"));
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    static const std::array<std::pair<const char*, const char*>, 6> entities{
        {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", "\u00A0"}, {"&amp;", "&"}}};
    for (const auto& [entity, character] : entities)
        text.replace(QLatin1String(entity), QString::fromUtf8(character));
    static const QRegularExpression numeric(QStringLiteral("&#(x?)([0-9a-fA-F]+);"));
    QString out;
    qsizetype at = 0;
    for (auto match = numeric.globalMatch(text); match.hasNext();) {
        const auto m = match.next();
        out += text.mid(at, m.capturedStart() - at);
        bool ok = false;
        const uint code = m.captured(2).toUInt(&ok, m.captured(1).isEmpty() ? 10 : 16);
        out += ok && code > 0 && code <= 0x10FFFF ? QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1)
                                                  : m.captured(0);
        at = m.capturedEnd();
    }
    out += text.mid(at);
    return unifyLineBreaks(out).trimmed();
}

std::optional<ExchangeQuestion> singleAnswerQuestion(const QString& text, const std::vector<MarkedAnswer>& answers,
                                                     int number, qint64 line, Losses& losses) {
    if (answers.size() != 4) {
        losses.add(number,
                   QStringLiteral("(line %1) has %2 answers; a test question has four").arg(line).arg(answers.size()));
        return std::nullopt;
    }
    const auto rights = std::count_if(answers.begin(), answers.end(), [](const MarkedAnswer& a) { return a.first; });
    if (rights != 1) {
        losses.add(number,
                   QStringLiteral("(line %1) has %2 right answers; a test question has one").arg(line).arg(rights));
        return std::nullopt;
    }
    ExchangeQuestion q;
    q.text = text;
    for (int n = 0; n < 4; ++n) {
        q.answers[std::size_t(n)] = answers[std::size_t(n)].second;
        if (answers[std::size_t(n)].first)
            q.right = n + 1;
    }
    return q;
}
