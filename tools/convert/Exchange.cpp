#include "Exchange.h"

#include <QRegularExpression>
#include <QStringDecoder>

// Why a file could not be read or written, for the message that names it.
QString fileCauseText(FileCause cause) {
    switch (cause) {
    case FileCause::NotFound:
        return QStringLiteral("no such file or folder");
    case FileCause::NoPermission:
        return QStringLiteral("no permission for the file or its folder");
    case FileCause::NoSpace:
        return QStringLiteral("no space left on the disk or in the quota");
    case FileCause::TooLarge:
        return QStringLiteral("larger than the 64 MiB a file of the kit may be, or than the system allows");
    case FileCause::NotRegularFile:
        return QStringLiteral("a folder, device, FIFO or socket stands under that name");
    case FileCause::ReadOnlyFileSystem:
        return QStringLiteral("the disk is read-only");
    case FileCause::InputOutput:
        return QStringLiteral("the device reported an input/output error");
    case FileCause::EndOfFile:
        return QStringLiteral("the file ends early");
    case FileCause::Locked:
        return QStringLiteral("another program is saving it");
    case FileCause::None:
    case FileCause::Other:
        break;
    }
    return QStringLiteral("an unexpected error");
}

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
    // Built once: compiling them took most of the time of reading a large file.
    static const QRegularExpression lineBreak(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression paragraph(QStringLiteral("</p>\\s*<p[^>]*>"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    text.replace(lineBreak, QStringLiteral("\n"));
    text.replace(paragraph, QStringLiteral("\n"));
    text.remove(tag);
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

namespace {

bool carriable(QChar ch) {
    return !ch.isSurrogate() && (ch.unicode() >= 0x20 || ch == QLatin1Char('\n') || ch == QLatin1Char('\t')) &&
           (ch.unicode() < 0x7F || ch.unicode() > 0x9F);
}

// The text without what cannot be carried; the first such character, for the message, in `dropped`.
QString carried(const QString& text, std::optional<char32_t>& dropped) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += ch;
            out += text[++i];
        } else if (carriable(ch)) {
            out += ch;
        } else if (!dropped) {
            dropped = ch.unicode();
        }
    }
    return out;
}

} // namespace

bool holdsMedia(const QString& source) {
    static const QRegularExpression media(
        QStringLiteral("<(img|audio|video|object|embed|iframe|source)\\b|@@PLUGINFILE@@"),
        QRegularExpression::CaseInsensitiveOption);
    // Most texts have neither mark: spare them the expression.
    return (source.contains(QLatin1Char('<')) || source.contains(QLatin1Char('@'))) && source.contains(media);
}

void nameUnfinished(const ExchangeTest& test, Losses& losses) {
    int number = 0;
    for (const ExchangeQuestion& q : test.questions) {
        ++number;
        if (q.right < 1 || q.right > 4)
            losses.add(number, QStringLiteral("has no right answer: no student could answer it right"));
        if (q.text.trimmed().isEmpty())
            losses.add(number, QStringLiteral("has no question text"));
        for (int n = 1; n <= 4; ++n)
            if (q.answers[std::size_t(n - 1)].trimmed().isEmpty())
                losses.add(number, QStringLiteral("answer %1 is empty").arg(n));
    }
}

void dropUncarriable(ExchangeTest& test, Losses& losses) {
    int number = 0;
    for (ExchangeQuestion& q : test.questions) {
        ++number;
        std::optional<char32_t> dropped;
        q.text = carried(q.text, dropped);
        for (QString& a : q.answers)
            a = carried(a, dropped);
        if (dropped)
            losses.add(number,
                       QStringLiteral("holds U+%1, a character no test text may hold; it is left out")
                           .arg(QString::number(uint(*dropped), 16).toUpper().rightJustified(4, QLatin1Char('0'))));
    }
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
