#pragma once
// Reading one scanned page of an answer sheet: its four corner marks found and the page straightened
// by them (perspective included), its QR code read, and each bubble's darkness measured against the
// sheet's own paper, ink and empty bubbles. A mark is never guessed: a row with two marked bubbles,
// or one neither clearly marked nor clearly empty, is sent to review.

#include "AnswerSheet.h"

#include <QImage>
#include <QString>
#include <array>
#include <map>
#include <opencv2/core.hpp>
#include <vector>

// What is measured of a bubble counts from the sheet's own levels: darkness 0 is its paper, 1 its
// ink (the corner marks), and an empty bubble of the same letter elsewhere on the sheet is taken
// away, so its printed letter and outline, blur and the scanner's contrast count for nothing.
// Darkness is that of the bubble's inside on the whole; ink the share of the ring around its letter
// that is as dark as ink. A full bubble or one 60 % filled comes to about 0.6 to 0.8, a tick or a
// cross to 0.15 to 0.35 with a quarter of the ring inked, a light pencil mark to 0.25 uniformly
// grey, an erased mark to 0.02 to 0.09, an empty bubble within 0.03 of nothing.
// A bubble is filled from FilledAtLeast; marked (a tick, a cross, a light pencil mark) from
// MarkedAtLeast, or when strokes of ink cover StrokeAtLeast of its ring; clean up to CleanAtMost
// with at most InkAtMost of ink; the trace of an erased mark up to TraceAtMost without ink; and
// anything else is not clear.
inline constexpr double FilledAtLeast = 0.4, MarkedAtLeast = 0.18, StrokeAtLeast = 0.12;
inline constexpr double CleanAtMost = 0.05, TraceAtMost = 0.15, InkAtMost = 0.04;

struct RowReading {
    int slot = 0;                  // on the page, 0..SlotsPerPage-1
    int number = 0;                // as printed, from 1
    std::array<double, 4> darkness{}; // as above: what an empty bubble of its letter has taken away
    std::array<double, 4> ink{};
    enum class State { Answer, NoAnswer, Review } state = State::NoAnswer;
    int bubble = -1;               // 0..3 for an answer
    QString reason;                // why it goes to review
};

struct SheetReading {
    QString refusal; // why the page could not be read as a sheet; empty when it was
    sheet::Code code;
    std::vector<RowReading> rows;
    std::array<cv::Point2f, 4> marks{}; // the corner marks in the scan, top left, top right, bottom left, bottom right
    std::map<int, cv::Mat> crops;       // of each row sent to review, by slot, straightened at ScanScale
};

// Pixels a millimetre of the straightened page (about 130 dpi): a bubble is 30 pixels across.
inline constexpr double ScanScale = 5;

// Reads a page given as 8-bit grey.
[[nodiscard]] SheetReading readSheet(const cv::Mat& grey);

// The state of a row from what was measured of its bubbles, and why when it goes to review. One
// bubble filled is the answer beside traces of erased marks; one only marked, beside clean ones.
void judgeRow(RowReading& row);

// What was measured, as a person is told it: "кружки А и В закрашены", "кружок Б закрашен слабо".
[[nodiscard]] QString describeRow(const RowReading& row);

// The crop around a row sent to review, straightened; empty for another row.
[[nodiscard]] QImage rowCrop(const SheetReading& reading, int slot);
// The whole page of a sheet read from `grey`, straightened.
[[nodiscard]] QImage straightPage(const cv::Mat& grey, const SheetReading& reading);
