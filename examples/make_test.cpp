// Writes a test file from its readable source (the format is described at the top of sample.txt).
// Usage: make_test SOURCE.txt TARGET.tst

#include "Codepage.h"
#include "RecordFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <optional>

namespace {

int fail(const char* message) {
    std::fprintf(stderr, "make_test: %s\n", message);
    return 1;
}

// The bytes of a text when the file holds it exactly: every character in the code page and the whole
// within the field's capacity. A test must never say "7 ? 8" where its source says "7 × 8".
std::optional<QByteArray> exactly(const QByteArray& bytes, const QString& text, std::size_t capacity) {
    if (displayText(std::string_view(bytes.constData(), std::size_t(bytes.size()))) != text ||
        std::size_t(bytes.size()) > capacity)
        return std::nullopt;
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return fail("usage: make_test SOURCE.txt TARGET.tst");

    QFile source(args[1]);
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail("cannot read the source");
    QTextStream in(&source);

    int askCount = 0;
    QuestionTable rows(1);
    QStringList question;
    int answers = 0;
    int lineNumber = 0;
    const auto refuse = [&](const char* what) {
        const QByteArray message =
            QStringLiteral("%1:%2: %3").arg(args[1]).arg(lineNumber).arg(QLatin1String(what)).toLocal8Bit();
        return fail(message.constData());
    };
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNumber;
        if (line.startsWith(QLatin1String("ask "))) {
            askCount = line.mid(4).toInt();
        } else if (line.startsWith(QLatin1String("? "))) {
            if (question.isEmpty()) {
                rows.emplace_back();
                answers = 0;
            }
            question << line.mid(2);
            const QString text = question.join(QLatin1Char('\n'));
            const std::optional<QByteArray> bytes =
                exactly(storedText(text), text, decltype(TQuestion::QuestionText)::capacity);
            if (!bytes)
                return refuse("the question holds a character Windows-1251 lacks, or is longer than 255 bytes");
            rows.back().QuestionText.assign(bytes->toStdString());
        } else if (line.startsWith(QLatin1String("+ ")) || line.startsWith(QLatin1String("- "))) {
            if (rows.size() < 2 || answers == 4)
                return refuse("an answer outside a question, or more than four");
            question.clear();
            ++answers;
            const std::optional<QByteArray> bytes =
                exactly(toCp1251(line.mid(2)), line.mid(2), decltype(TQuestion::Answer1)::capacity);
            if (!bytes)
                return refuse("the answer holds a character Windows-1251 lacks, or is longer than 128 bytes");
            answer(rows.back(), answers).assign(bytes->toStdString());
            if (line.startsWith(QLatin1Char('+')))
                rows.back().CorrectAnswer = static_cast<std::uint8_t>(answers);
        }
    }
    const int total = static_cast<int>(rows.size()) - 1;
    if (askCount < 1 || total < 2 * askCount || total > 300)
        return fail("the counts do not make a test");

    RecordFile target(args[2]);
    target.create();
    for (int k = 1; k <= total; ++k) {
        rows[static_cast<std::size_t>(k)].Total = total;
        rows[static_cast<std::size_t>(k)].AskCount = askCount;
        target.write(rows[static_cast<std::size_t>(k)]);
    }
    target.close();
    return target.takeError() == FileError::None ? 0 : fail("cannot write the target");
}
