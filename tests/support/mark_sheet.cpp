// mark_sheet SHEETS.pdf PAGE DPI OUT.png [SLOT:CHOICE:FILL…]: a page of answer sheets rendered and
// marked, for the end-to-end scenarios (CHOICE 0..3 for А..Г; FILL full, tick, cross, 60, light,
// erased).

#include "SheetMarker.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <opencv2/imgcodecs.hpp>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: mark_sheet SHEETS.pdf PAGE DPI OUT.png [SLOT:CHOICE:FILL...]\n");
        return 2;
    }
    cv::Mat page = renderPdfPage(args[1], args[2].toInt(), args[3].toDouble());
    if (page.empty()) {
        std::fprintf(stderr, "mark_sheet: %s: no page %s\n", qPrintable(args[1]), qPrintable(args[2]));
        return 1;
    }
    std::vector<Mark> marks;
    for (qsizetype i = 5; i < args.size(); ++i) {
        Mark m;
        if (!markNamed(args[i], m)) {
            std::fprintf(stderr, "mark_sheet: %s: SLOT:CHOICE:FILL expected\n", qPrintable(args[i]));
            return 2;
        }
        marks.push_back(m);
    }
    std::mt19937 random(1);
    drawMarks(page, args[3].toDouble(), marks, random);
    return cv::imwrite(args[4].toStdString(), page) ? 0 : 1;
}
