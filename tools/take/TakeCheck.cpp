#include "TakeCheck.h"

#include <QCoreApplication>
#include <QStringList>
#include <vector>

namespace {

// The context of this file's messages in translations/korvane_ru.ts.
class Take {
    Q_DECLARE_TR_FUNCTIONS(Take)
};

// "question 4" or "questions 4, 5, 9", at most ten numbers named.
QString rows(const std::vector<std::size_t>& numbers) {
    QStringList named;
    for (std::size_t i = 0; i < numbers.size() && i < 10; ++i)
        named << QString::number(numbers[i]);
    if (numbers.size() > 10)
        named << QStringLiteral("…");
    return (numbers.size() == 1 ? Take::tr("question %1") : Take::tr("questions %1"))
        .arg(named.join(QStringLiteral(", ")));
}

} // namespace

QString whyNotWhole(const LoadedTest& test) {
    const QString finish = Take::tr(" — finish the test in Korvane");
    if (!test.complete)
        return Take::tr("the file is shorter than its %1 questions: it is cut short or was not saved to the end")
            .arg(test.Total);
    std::vector<std::size_t> noText, emptyAnswer, noRightAnswer;
    for (std::size_t row = 1; row < test.Questions.size(); ++row) {
        const TQuestion& q = test.Questions[row];
        if (q.QuestionText.bytes().empty())
            noText.push_back(row);
        if (hasEmptyAnswer(q))
            emptyAnswer.push_back(row);
        if (!hasRightAnswer(q))
            noRightAnswer.push_back(row);
    }
    QStringList problems;
    if (!noText.empty())
        problems << rows(noText) + Take::tr(": no question text");
    if (!emptyAnswer.empty())
        problems << rows(emptyAnswer) + Take::tr(": an empty answer");
    if (!noRightAnswer.empty())
        problems << rows(noRightAnswer) + Take::tr(": no right answer");
    return problems.isEmpty() ? QString() : problems.join(QStringLiteral("; ")) + finish;
}
