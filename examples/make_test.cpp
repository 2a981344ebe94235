// Writes a test file from its readable source (the format is described at the top of sample.txt).
// Usage: make_test SOURCE.txt TARGET.tst

#include "Codepage.h"
#include "RecordFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <cstdio>

namespace {

int fail(const char* message) {
    std::fprintf(stderr, "make_test: %s\n", message);
    return 1;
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
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(QLatin1String("ask "))) {
            askCount = line.mid(4).toInt();
        } else if (line.startsWith(QLatin1String("? "))) {
            if (question.isEmpty()) {
                rows.emplace_back();
                answers = 0;
            }
            question << line.mid(2);
            rows.back().QuestionText.assign(storedText(question.join(QLatin1Char('\n'))).toStdString());
        } else if (line.startsWith(QLatin1String("+ ")) || line.startsWith(QLatin1String("- "))) {
            if (rows.size() < 2 || answers == 4)
                return fail("an answer outside a question, or more than four");
            question.clear();
            ++answers;
            answer(rows.back(), answers).assign(toCp1251(line.mid(2)).toStdString());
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
