#include "MoodleXml.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <array>

namespace {

// The context of this file's messages in translations/korvane_ru.ts.
class Convert {
    Q_DECLARE_TR_FUNCTIONS(Convert)
};

// An entity the document never declares is read as nothing, and named: the question it stood in
// has lost that text.
class UndeclaredEntities : public QXmlStreamEntityResolver {
public:
    QString resolveUndeclaredEntity(const QString& name) override {
        names << name;
        return QString(QLatin1String("")); // not null: read as empty text, not as an error
    }
    QStringList names;
};

// What a question holds that the kit cannot carry, found while it is read; the first found is named.
struct Unkept {
    QString what;
    void note(const QString& found) {
        if (what.isEmpty())
            what = found;
    }
};

// Whether the element's name is `wanted`: most names are told apart by their length alone.
bool isNamed(QStringView name, QLatin1String wanted) {
    return name.size() == wanted.size() && name == wanted;
}

// The <text> inside the current element (questiontext, answer, feedback), read in its own format.
QString readText(QXmlStreamReader& xml, Unkept& unkept) {
    const QStringView format = xml.attributes().value(QLatin1String("format"));
    if (format == QLatin1String("markdown"))
        unkept.note(Convert::tr("is written in Markdown, which the kit would show with its marks: kept with them"));
    const bool html = format == QLatin1String("html") || format == QLatin1String("moodle_auto_format");
    QString text;
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        if (isNamed(name, QLatin1String("text"))) {
            text = xml.readElementText();
        } else if (isNamed(name, QLatin1String("feedback"))) {
            if (!readText(xml, unkept).isEmpty())
                unkept.note(Convert::tr("has feedback, which the kit does not show: left out"));
        } else {
            if (isNamed(name, QLatin1String("file")))
                unkept.note(Convert::tr("holds a picture, a sound or a file, which the kit cannot show: left out"));
            xml.skipCurrentElement();
        }
    }
    if (holdsMedia(text))
        unkept.note(Convert::tr("holds a picture, a sound or a file, which the kit cannot show: left out"));
    return html ? plainFromHtml(text) : unifyLineBreaks(text).trimmed();
}

// An answer's fraction as a number: 0 and 100, which nearly every answer has, told without a parse.
double creditOf(QStringView fraction) {
    if (fraction == QLatin1String("0"))
        return 0.0;
    if (fraction == QLatin1String("100"))
        return 100.0;
    return fraction.toDouble();
}

// The name of the entity reference a fault was found in (an '&' and the name up to the fault, on its
// line), for the message that names it; empty when the fault is elsewhere.
QString entityBefore(const QByteArray& utf8, qint64 lineNumber, qint64 column) {
    qsizetype begin = 0;
    for (qint64 line = 1; line < lineNumber; ++line) {
        const qsizetype next = utf8.indexOf('\n', begin);
        if (next < 0)
            return {};
        begin = next + 1;
    }
    const qsizetype end = utf8.indexOf('\n', begin);
    const QString line = QString::fromUtf8(utf8.mid(begin, end < 0 ? -1 : end - begin));
    const QString before = line.left(column);
    const qsizetype amp = before.lastIndexOf(QLatin1Char('&'));
    if (amp < 0)
        return {};
    QString name = before.mid(amp + 1);
    while (!name.isEmpty() &&
           !(name.back().isLetterOrNumber() || name.back() == QLatin1Char('#') || name.back() == QLatin1Char('_')))
        name.chop(1);
    const bool named = !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar ch) {
        return ch.isLetterOrNumber() || ch == QLatin1Char('#') || ch == QLatin1Char('_') || ch == QLatin1Char('-') ||
               ch == QLatin1Char('.');
    });
    return named && before.size() - amp <= 40 ? name : QString();
}

// A Moodle question type by name, for the message that names a question the kit cannot hold.
QString kindOf(const QString& type) {
    static const std::array<std::pair<const char*, const char*>, 9> kinds{{
        {"truefalse", QT_TRANSLATE_NOOP("Convert", "a true/false question")},
        {"shortanswer", QT_TRANSLATE_NOOP("Convert", "a short-answer question")},
        {"numerical", QT_TRANSLATE_NOOP("Convert", "a numerical question")},
        {"essay", QT_TRANSLATE_NOOP("Convert", "an essay question")},
        {"matching", QT_TRANSLATE_NOOP("Convert", "a matching question")},
        {"cloze", QT_TRANSLATE_NOOP("Convert", "an embedded-answers (cloze) question")},
        {"multianswer", QT_TRANSLATE_NOOP("Convert", "an embedded-answers (cloze) question")},
        {"description", QT_TRANSLATE_NOOP("Convert", "a description")},
        {"calculated", QT_TRANSLATE_NOOP("Convert", "a calculated question")},
    }};
    for (const auto& [name, kind] : kinds)
        if (type == QLatin1String(name))
            return Convert::tr(kind);
    return Convert::tr("a question of the type '%1'").arg(type);
}

// A <text> as Moodle's own exporter writes it: in a CDATA section whenever escaping would change it,
// since Moodle's reader drops the white space after an entity ("\&quot; в" comes back "\"в").
// Qt splits a "]]>" inside across two sections.
void writeText(QXmlStreamWriter& xml, const QString& value) {
    xml.writeStartElement(QStringLiteral("text"));
    static const QRegularExpression escaped(QStringLiteral("[&<>\"']"));
    if (value.contains(escaped))
        xml.writeCDATA(value);
    else
        xml.writeCharacters(value);
    xml.writeEndElement();
}

} // namespace

ReadResult readMoodleXml(const QString& text, Losses& losses) {
    return readMoodleXml(text.toUtf8(), losses);
}

ReadResult readMoodleXml(const QByteArray& utf8, Losses& losses) {
    ReadResult result;
    // Read through a device: given the bytes whole, the parser would decode all of them into text at
    // once, and a large file would be held three times over. The text is made only where an external
    // entity must be looked for in it.
    QBuffer device;
    device.setData(utf8);
    device.open(QIODevice::ReadOnly);
    QXmlStreamReader xml(&device);
    QString text;
    UndeclaredEntities undeclared;
    xml.setEntityResolver(&undeclared);
    int number = 0;
    // Entities that name a file or an address are never read (nor should be): only named.
    QStringList external;
    while (!xml.atEnd() && !xml.hasError() && xml.readNext() != QXmlStreamReader::StartElement)
        if (xml.tokenType() == QXmlStreamReader::DTD)
            for (const QXmlStreamEntityDeclaration& entity : xml.entityDeclarations())
                if (!entity.systemId().isEmpty() || !entity.publicId().isEmpty())
                    external << entity.name().toString();
    if (xml.tokenType() == QXmlStreamReader::StartElement && xml.name() != QLatin1String("quiz"))
        xml.raiseError(Convert::tr("the document is not a <quiz>"));
    std::vector<MarkedAnswer> answers; // of the question being read; its room kept for the next
    while (!xml.hasError() && xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("question")) {
            xml.skipCurrentElement();
            continue;
        }
        const QString type = xml.attributes().value(QLatin1String("type")).toString();
        if (type == QLatin1String("category")) {
            xml.skipCurrentElement();
            continue;
        }
        ++number;
        const auto line = xml.lineNumber();
        const qint64 begin = xml.characterOffset();
        const qsizetype undeclaredBefore = undeclared.names.size();
        ExchangeQuestion q;
        // As Moodle reads it: single unless it says false, 0 or nothing.
        bool single = true;
        QStringList weights;
        Unkept unkept;
        answers.clear();
        while (xml.readNextStartElement()) {
            const QStringView name = xml.name();
            if (isNamed(name, QLatin1String("questiontext"))) {
                q.text = readText(xml, unkept);
            } else if (isNamed(name, QLatin1String("single"))) {
                const QString value = xml.readElementText().trimmed();
                single = !(value.isEmpty() || value == QLatin1String("false") || value == QLatin1String("0"));
            } else if (isNamed(name, QLatin1String("answer"))) {
                const QStringView fraction = xml.attributes().value(QLatin1String("fraction")).trimmed();
                const double credit = creditOf(fraction);
                if (credit != 0.0 && credit != 100.0)
                    weights << fraction.toString() + QLatin1Char('%');
                answers.emplace_back(credit == 100.0, readText(xml, unkept));
            } else if (isNamed(name, QLatin1String("generalfeedback"))) {
                if (!readText(xml, unkept).isEmpty())
                    unkept.note(Convert::tr("has feedback, which the kit does not show: left out"));
            } else {
                xml.skipCurrentElement();
            }
        }
        if (xml.hasError())
            break;
        QStringList unread = undeclared.names.mid(undeclaredBefore);
        if (!external.isEmpty() && text.isEmpty())
            text = QString::fromUtf8(utf8);
        const QStringView source =
            external.isEmpty() ? QStringView() : QStringView(text).mid(begin, xml.characterOffset() - begin);
        for (const QString& name : external)
            if (source.contains(QLatin1Char('&') + name + QLatin1Char(';')))
                unread << name;
        if (!unread.isEmpty()) {
            losses.add(number, Convert::tr("(line %1) uses the entity &%2;, which is not read: its text is left out")
                                   .arg(line)
                                   .arg(unread.constFirst()));
        }
        if (type != QLatin1String("multichoice")) {
            losses.add(number,
                       Convert::tr("(line %1) is %2, not a multiple-choice one: dropped").arg(line).arg(kindOf(type)),
                       Loss::Dropped);
            continue;
        }
        // Named; with --lossy the question is kept without it.
        if (!unkept.what.isEmpty())
            losses.add(number, Convert::tr("(line %1) %2").arg(line).arg(unkept.what));
        if (!weights.isEmpty())
            losses.add(number, Convert::tr("(line %1) gives %2 for an answer; the kit has only right and wrong "
                                           "answers: it became a wrong answer")
                                   .arg(line)
                                   .arg(weights.constFirst()));
        if (!single) {
            losses.add(number,
                       Convert::tr("(line %1) allows more than one answer; a test question has one right answer: "
                                   "dropped")
                           .arg(line),
                       Loss::Dropped);
            continue;
        }
        if (const auto question = singleAnswerQuestion(std::move(q.text), std::move(answers), number, line, losses))
            result.test.questions.push_back(*question);
    }
    if (xml.hasError()) {
        const QString entity = entityBefore(utf8, xml.lineNumber(), xml.columnNumber());
        result.error =
            Convert::tr("line %1, column %2: not well-formed XML%3 (%4); export it from Moodle again, or "
                        "check it in an XML editor")
                .arg(xml.lineNumber())
                .arg(xml.columnNumber())
                .arg(entity.isEmpty() ? QString() : Convert::tr(" in the entity «&%1»").arg(entity), xml.errorString());
    }
    return result;
}

QString writeMoodleXml(const ExchangeTest& test, Losses& losses) {
    return QString::fromUtf8(writeMoodleXmlUtf8(test, losses));
}

QByteArray writeMoodleXmlUtf8(const ExchangeTest& test, Losses& losses) {
    QByteArray out; // written as bytes, so the declaration names UTF-8, as Moodle expects
    out.reserve(textLength(test) * 2 + qsizetype(test.questions.size()) * 720);
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("quiz"));
    int number = 0;
    const auto text = [&xml](const QString& element, const QString& value) {
        xml.writeStartElement(element);
        xml.writeAttribute(QStringLiteral("format"), QStringLiteral("plain_text"));
        writeText(xml, value);
        xml.writeEndElement();
    };
    for (const ExchangeQuestion& q : test.questions) {
        ++number;
        if (q.right < 1 || q.right > 4) {
            losses.add(q, number, Convert::tr("has no right answer, which Moodle XML needs: dropped"), Loss::Dropped);
            continue;
        }
        xml.writeStartElement(QStringLiteral("question"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("multichoice"));
        xml.writeStartElement(QStringLiteral("name"));
        xml.writeTextElement(QStringLiteral("text"), QStringLiteral("Вопрос %1").arg(number));
        xml.writeEndElement();
        text(QStringLiteral("questiontext"), q.text);
        xml.writeTextElement(QStringLiteral("defaultgrade"), QStringLiteral("1"));
        xml.writeTextElement(QStringLiteral("single"), QStringLiteral("true"));
        xml.writeTextElement(QStringLiteral("shuffleanswers"), QStringLiteral("false"));
        xml.writeTextElement(QStringLiteral("answernumbering"), QStringLiteral("abc"));
        for (int n = 1; n <= 4; ++n) {
            xml.writeStartElement(QStringLiteral("answer"));
            xml.writeAttribute(QStringLiteral("fraction"), n == q.right ? QStringLiteral("100") : QStringLiteral("0"));
            xml.writeAttribute(QStringLiteral("format"), QStringLiteral("plain_text"));
            writeText(xml, q.answers[std::size_t(n - 1)]);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}
