#pragma once
// Answer sheets as a student and a scanner leave them, for the scanner's tests and benchmarks: a page
// of the kit's own PDF rendered, bubbles filled the ways people fill them (at the places the sheet's
// layout gives), and the image then distorted as scanners and phones distort it.

#include <QString>
#include <opencv2/core.hpp>
#include <random>
#include <vector>

enum class Fill { Full, Tick, Cross, Partial60, LightPencil, Erased };

struct Mark {
    int slot = 0;   // the row on the page, 0..SlotsPerPage-1
    int choice = 0; // 0..3 for А..Г
    Fill fill = Fill::Full;
};

struct Distortion {
    double degrees = 0;       // rotation
    double shiftMm = 0;       // in a random direction
    double scale = 1;
    double perspective = 0;   // each corner moved up to this share of the page
    double noise = 0;         // grey levels, standard deviation
    double blur = 0;          // pixels, standard deviation
    int jpegQuality = 0;      // 0 for none
    double light = 0;         // how much darker the far side is, 0..1
    bool upsideDown = false;
    bool sideways = false; // scanned lying on its side, a quarter turn
    int background = 235;  // what lies around the page: a scanner's lid, or a desk
};

// Page `page` (from 1) of a PDF at `dpi`, 8-bit grey; empty when it cannot be rendered.
[[nodiscard]] cv::Mat renderPdfPage(const QString& path, int page, double dpi);
// The marks drawn on a page rendered at `dpi`.
void drawMarks(cv::Mat& page, double dpi, const std::vector<Mark>& marks, std::mt19937& random);
// The page as a scanner or a phone gives it back.
[[nodiscard]] cv::Mat distort(const cv::Mat& page, const Distortion& how, std::mt19937& random);
// "full", "tick", "cross", "60", "light", "erased".
[[nodiscard]] bool fillNamed(const QString& name, Fill& fill);
// "SLOT:CHOICE:FILL", as "2:1:60".
[[nodiscard]] bool markNamed(const QString& text, Mark& mark);
