#include "SheetReader.h"

#include <QCoreApplication>
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace {

// The context of this file's messages in translations/korvane_ru.ts.
class Scan {
    Q_DECLARE_TR_FUNCTIONS(Scan)
};

using sheet::Box;

cv::Point2f centreOf(const Box& b, double scale) {
    return {float(b.centreX() * scale), float(b.centreY() * scale)};
}

// A corner mark's centre to a fraction of a pixel of the scan, from a guess at the coarse copy: the
// centre of the pixels darker than halfway between ink and paper, in a window a little larger than
// the mark. Bubbles are measured where the marks say; a pixel off at 50 dpi is half a millimetre.
cv::Point2f refineMark(const cv::Mat& grey, cv::Point2f guess, double side) {
    const int half = int(side * 0.8);
    const cv::Rect window = cv::Rect(int(guess.x) - half, int(guess.y) - half, 2 * half + 1, 2 * half + 1) &
                            cv::Rect(0, 0, grey.cols, grey.rows);
    if (window.area() == 0)
        return guess;
    const cv::Mat part = grey(window);
    std::array<int, 256> histogram{};
    for (int y = 0; y < part.rows; ++y)
        for (const std::uint8_t* p = part.ptr(y); p != part.ptr(y) + part.cols; ++p)
            ++histogram[*p];
    const auto level = [&](double share) {
        int seen = 0;
        for (int v = 0; v < 256; ++v)
            if ((seen += histogram[std::size_t(v)]) >= share * window.area())
                return v;
        return 255;
    };
    cv::Mat dark;
    cv::threshold(part, dark, (level(0.1) + level(0.9)) / 2.0, 255, cv::THRESH_BINARY_INV);
    const cv::Moments m = cv::moments(dark, true);
    if (m.m00 < side * side * 0.3)
        return guess;
    return {float(window.x + m.m10 / m.m00), float(window.y + m.m01 / m.m00)};
}

// The four corner marks in `grey`, as top left, top right, bottom left, bottom right of the image,
// or nothing. Looked for on a copy of 50 to 100 dpi: solid squares, of about the size a page filling
// the image gives them, each the one nearest its corner of the image.
std::optional<std::array<cv::Point2f, 4>> findMarks(const cv::Mat& grey) {
    // By a whole factor, to a long side of 600 to 1200 pixels: a linear resize, much cheaper than
    // averaging, leaves squares of this size as solid as they are.
    const int factor = std::max(1, std::max(grey.cols, grey.rows) / 600);
    cv::Mat small;
    cv::resize(grey, small, cv::Size(grey.cols / factor, grey.rows / factor), 0, 0, cv::INTER_LINEAR);
    // Pixels a millimetre, were the page's long side the image's.
    const double pxPerMm = std::max(small.cols, small.rows) / sheet::PageHeight;
    const double side = sheet::MarkSize * pxPerMm;
    cv::Mat dark;
    const int block = int(side * 3) | 1;
    cv::adaptiveThreshold(small, dark, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, std::max(block, 3), 25);
    std::vector<std::vector<cv::Point>> contours;
    // Every outline, not only the outer ones: on a photo, the desk around the page encloses it all.
    cv::findContours(dark, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    std::vector<cv::Point2f> found;
    for (const auto& contour : contours) {
        const double area = cv::contourArea(contour);
        // A page photographed from a little away is smaller than the image; a scan never larger.
        if (area < side * side * 0.2 || area > side * side * 2.0)
            continue;
        const cv::RotatedRect box = cv::minAreaRect(contour);
        const double w = box.size.width, h = box.size.height;
        if (w <= 0 || h <= 0 || std::max(w, h) / std::min(w, h) > 1.4 || area / (w * h) < 0.8)
            continue;
        // Solid: a QR code's finder pattern has white inside.
        const cv::Rect bounds = cv::boundingRect(contour);
        cv::Mat mask = cv::Mat::zeros(bounds.size(), CV_8U);
        cv::drawContours(mask, std::vector<std::vector<cv::Point>>{contour}, 0, 255, cv::FILLED, cv::LINE_8,
                         cv::noArray(), 0, -bounds.tl());
        if (cv::mean(dark(bounds), mask)[0] < 255 * 0.9)
            continue;
        const cv::Moments m = cv::moments(contour);
        found.emplace_back(float(m.m10 / m.m00), float(m.m01 / m.m00));
    }
    if (found.size() < 4)
        return std::nullopt;
    const std::array<cv::Point2f, 4> corners{cv::Point2f(0, 0), cv::Point2f(float(small.cols), 0),
                                             cv::Point2f(0, float(small.rows)),
                                             cv::Point2f(float(small.cols), float(small.rows))};
    std::array<cv::Point2f, 4> marks;
    for (std::size_t c = 0; c < 4; ++c) {
        const auto nearest = std::min_element(found.begin(), found.end(), [&](const cv::Point2f& a, const cv::Point2f& b) {
            return cv::norm(a - corners[c]) < cv::norm(b - corners[c]);
        });
        // Within the corner's quarter of the image.
        if (std::abs(nearest->x - corners[c].x) > small.cols / 2.0 || std::abs(nearest->y - corners[c].y) > small.rows / 2.0)
            return std::nullopt;
        marks[c] = refineMark(grey, (*nearest + cv::Point2f(0.5f, 0.5f)) * float(factor) - cv::Point2f(0.5f, 0.5f),
                              side * factor);
    }
    // A page's marks lie at the corners of a rectangle of its proportions, however it was turned.
    const auto length = [&](int a, int b) { return double(cv::norm(marks[std::size_t(a)] - marks[std::size_t(b)])); };
    const double top = length(0, 1), bottom = length(2, 3), left = length(0, 2), right = length(1, 3);
    const double across = sheet::PageWidth - 2 * (sheet::MarkInset + sheet::MarkSize / 2);
    const double down = sheet::PageHeight - 2 * (sheet::MarkInset + sheet::MarkSize / 2);
    const double ratio = (top + bottom) / (left + right);
    if (std::abs(top / bottom - 1) > 0.25 || std::abs(left / right - 1) > 0.25)
        return std::nullopt;
    if (std::abs(ratio / (across / down) - 1) < 0.2)
        return marks;
    // A page lying on its side: its top left is the image's top right, or its bottom left.
    if (std::abs(ratio / (down / across) - 1) < 0.2)
        return std::array<cv::Point2f, 4>{marks[1], marks[3], marks[0], marks[2]};
    return std::nullopt;
}

// The page straightened at `scale` pixels a millimetre, the marks taken as the page's corners in the
// order given.
cv::Mat straighten(const cv::Mat& grey, const std::array<cv::Point2f, 4>& marks, double scale, const Box& region) {
    std::array<cv::Point2f, 4> target;
    for (int c = 0; c < 4; ++c) {
        const cv::Point2f p = centreOf(sheet::cornerMark(c), scale);
        target[std::size_t(c)] = p - cv::Point2f(float(region.x * scale), float(region.y * scale));
    }
    const cv::Mat transform = cv::getPerspectiveTransform(marks.data(), target.data());
    cv::Mat out;
    cv::warpPerspective(grey, out, transform, cv::Size(int(region.width * scale), int(region.height * scale)),
                        cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255));
    return out;
}

// The QR code read with more effort at each step, as a blurred, noisy or unevenly lit code needs:
// 0 as it is, 1 looked at harder, 2 sharpened first (a phone's photo of a 150 dpi page blurs its
// modules into each other).
constexpr int CodeEfforts = 3;
std::optional<sheet::Code> readCode(const cv::Mat& grey, const std::array<cv::Point2f, 4>& marks, int effort) {
    // The QR code alone, at about 300 dpi: a few pixels to a module whatever the scan's resolution;
    // sharpened at 200 dpi, over a quarter of a millimetre, about half a module.
    const Box box = sheet::qrBox();
    const double scale = effort < 2 ? 12 : 8;
    cv::Mat qr = straighten(grey, marks, scale, {box.x - 2, box.y - 2, box.width + 4, box.height + 4});
    if (effort == 2) {
        cv::Mat blurred;
        cv::GaussianBlur(qr, blurred, cv::Size(), 0.25 * scale);
        cv::addWeighted(qr, 3, blurred, -2, 0, qr);
    }
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryRotate(false);
    hints.setTryDownscale(false);
    hints.setTryHarder(effort > 0);
    hints.setBinarizer(ZXing::Binarizer::LocalAverage);
    const ZXing::ImageView view(qr.data, qr.cols, qr.rows, ZXing::ImageFormat::Lum, int(qr.step));
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return std::nullopt;
    const ZXing::ByteArray& bytes = result.bytes();
    return sheet::decode(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}

// The page as straightened at ScanScale pixels a millimetre, a pixel at a time: each read from the
// scan where the marks put it, between its four nearest pixels (as warpPerspective would), so that
// only what is measured is straightened, not the whole page.
class Straightened {
public:
    Straightened(const cv::Mat& grey, const std::array<cv::Point2f, 4>& marks) : grey_(grey) {
        std::array<cv::Point2f, 4> page;
        for (std::size_t c = 0; c < 4; ++c)
            page[c] = centreOf(sheet::cornerMark(int(c)), ScanScale);
        toScan_ = cv::Matx33d(cv::getPerspectiveTransform(page.data(), marks.data()));
    }
    // Paper white where the page runs off the scan.
    [[nodiscard]] double at(int x, int y) const {
        const cv::Matx33d& h = toScan_;
        const double w = h(2, 0) * x + h(2, 1) * y + h(2, 2);
        const double u = (h(0, 0) * x + h(0, 1) * y + h(0, 2)) / w, v = (h(1, 0) * x + h(1, 1) * y + h(1, 2)) / w;
        const int u0 = int(std::floor(u)), v0 = int(std::floor(v));
        if (u0 < 0 || v0 < 0 || u0 + 1 >= grey_.cols || v0 + 1 >= grey_.rows)
            return 255;
        const double fu = u - u0, fv = v - v0;
        const std::uint8_t* p = grey_.ptr(v0) + u0;
        const std::uint8_t* q = p + grey_.step;
        return (p[0] + (p[1] - p[0]) * fu) * (1 - fv) + (q[0] + (q[1] - q[0]) * fu) * fv;
    }

private:
    const cv::Mat& grey_;
    cv::Matx33d toScan_;
};

// Of the pixels inside a circle of the straightened page: the mean grey, and the share of those in
// the ring from `inner` out that are darker than `inkGrey`.
struct Measured {
    double mean = 255, ink = 0;
};
Measured measure(const Straightened& page, cv::Point2f centre, double radius, double inner, double inkGrey) {
    const int r = int(std::ceil(radius));
    double sum = 0;
    int n = 0, ring = 0, dark = 0;
    for (int y = int(centre.y) - r; y <= int(centre.y) + r; ++y)
        for (int x = int(centre.x) - r; x <= int(centre.x) + r; ++x) {
            const double dx = x - centre.x, dy = y - centre.y, d2 = dx * dx + dy * dy;
            if (d2 > radius * radius)
                continue;
            const double grey = page.at(x, y);
            sum += grey;
            ++n;
            if (d2 >= inner * inner) {
                ++ring;
                dark += grey < inkGrey ? 1 : 0;
            }
        }
    return {n > 0 ? sum / n : 255, ring > 0 ? double(dark) / ring : 0};
}

// Mean grey of the pixels inside a circle.
double meanInCircle(const cv::Mat& image, cv::Point2f centre, double radius) {
    const int r = int(std::ceil(radius));
    const cv::Rect area = cv::Rect(int(centre.x) - r, int(centre.y) - r, 2 * r + 1, 2 * r + 1) &
                          cv::Rect(0, 0, image.cols, image.rows);
    double sum = 0;
    int n = 0;
    for (int y = area.y; y < area.y + area.height; ++y) {
        const std::uint8_t* line = image.ptr<std::uint8_t>(y);
        for (int x = area.x; x < area.x + area.width; ++x) {
            const double dx = x - centre.x, dy = y - centre.y;
            if (dx * dx + dy * dy <= radius * radius) {
                sum += line[x];
                ++n;
            }
        }
    }
    return n > 0 ? sum / n : 255;
}

// What an empty bubble of each letter measures on a sheet, of `field`: the median over the rows in
// which that bubble is not the darkest, as most of them are empty. Never more than `cap`, which an
// empty bubble does not reach, and on a sheet of a few rows the lowest letter's: there the median
// may be a second mark or an erased one, which would then be taken for nothing.
constexpr double MaxEmptyDarkness = 0.2, MaxEmptyInk = 0.04;
constexpr std::size_t FewRows = 4;
std::array<double, 4> emptyLevels(const std::vector<RowReading>& rows, std::array<double, 4> RowReading::*field,
                                  double cap) {
    std::array<std::vector<double>, 4> samples;
    for (const RowReading& row : rows) {
        const auto darkest = std::max_element(row.darkness.begin(), row.darkness.end()) - row.darkness.begin();
        for (std::size_t n = 0; n < 4; ++n)
            if (std::ptrdiff_t(n) != darkest)
                samples[n].push_back((row.*field)[n]);
    }
    std::array<double, 4> median{cap, cap, cap, cap};
    for (std::size_t n = 0; n < 4; ++n) {
        std::vector<double>& v = samples[n];
        if (v.empty())
            continue;
        // The lower of the two middle ones.
        const auto middle = v.begin() + std::ptrdiff_t((v.size() - 1) / 2);
        std::nth_element(v.begin(), middle, v.end());
        median[n] = std::min(cap, *middle);
    }
    const double lowest = *std::min_element(median.begin(), median.end());
    std::array<double, 4> out{};
    for (std::size_t n = 0; n < 4; ++n)
        out[n] = samples[n].size() >= FewRows ? median[n] : lowest;
    return out;
}

} // namespace

namespace {

enum class Bubble { Clean, Trace, Unclear, Marked, Filled };
Bubble bubbleState(const RowReading& row, int n) {
    const double d = row.darkness[std::size_t(n)], ink = row.ink[std::size_t(n)];
    if (d >= FilledAtLeast)
        return Bubble::Filled;
    if (d >= MarkedAtLeast || ink >= StrokeAtLeast)
        return Bubble::Marked;
    if (ink <= InkAtMost)
        return d <= CleanAtMost ? Bubble::Clean : d <= TraceAtMost ? Bubble::Trace : Bubble::Unclear;
    return Bubble::Unclear;
}

} // namespace

void judgeRow(RowReading& row) {
    int marked = 0, traces = 0, unclear = 0, filled = 0;
    row.bubble = -1;
    for (int n = 0; n < 4; ++n) {
        switch (bubbleState(row, n)) {
        case Bubble::Filled:
            ++filled;
            [[fallthrough]];
        case Bubble::Marked:
            ++marked;
            row.bubble = n;
            break;
        case Bubble::Trace:
            ++traces;
            break;
        case Bubble::Unclear:
            ++unclear;
            break;
        case Bubble::Clean:
            break;
        }
    }
    // A trace beside a filled bubble is a mark erased for it; alone, or beside a mark that is not
    // filled, it may be a faint mark as well.
    const char* reason = unclear > 0 || (traces > 0 && marked == 0) ? "a faint mark"
                         : marked > 1                               ? "more than one bubble marked"
                         : traces > 0 && filled == 0                ? "a light mark beside an erased one"
                                                                    : nullptr;
    if (reason) {
        row.state = RowReading::State::Review;
        row.bubble = -1;
        row.reason = QLatin1String(reason);
    } else {
        row.state = marked == 1 ? RowReading::State::Answer : RowReading::State::NoAnswer;
    }
}

QString describeRow(const RowReading& row) {
    std::array<QStringList, 3> letters; // filled, marked, faint
    for (int n = 0; n < 4; ++n) {
        const Bubble b = bubbleState(row, n);
        if (b != Bubble::Clean)
            letters[b == Bubble::Filled ? 0 : b == Bubble::Marked ? 1 : 2] << sheet::letter(n);
    }
    const auto list = [](const QStringList& l) {
        return l.size() == 1 ? l.front()
                             : l.mid(0, l.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" и ") + l.back();
    };
    static const std::array<std::pair<QString, QString>, 3> words{
        std::pair{QStringLiteral("кружок %1 закрашен"), QStringLiteral("кружки %1 закрашены")},
        std::pair{QStringLiteral("кружок %1 отмечен"), QStringLiteral("кружки %1 отмечены")},
        std::pair{QStringLiteral("кружок %1 закрашен слабо"), QStringLiteral("кружки %1 закрашены слабо")}};
    QStringList parts;
    for (std::size_t k = 0; k < 3; ++k)
        if (!letters[k].isEmpty())
            parts << (letters[k].size() == 1 ? words[k].first : words[k].second).arg(list(letters[k]));
    return parts.isEmpty() ? QStringLiteral("все кружки пусты") : parts.join(QStringLiteral(", "));
}

SheetReading readSheet(const cv::Mat& grey) {
    SheetReading reading;
    const std::optional<std::array<cv::Point2f, 4>> found = findMarks(grey);
    if (!found) {
        reading.refusal = Scan::tr("the four corner marks cannot be found");
        return reading;
    }
    // A sheet fed upside down has the same marks: the QR code says which way up it is. Both ways are
    // tried before either is tried harder.
    const std::array<std::array<cv::Point2f, 4>, 2> ways{
        *found, std::array<cv::Point2f, 4>{(*found)[3], (*found)[2], (*found)[1], (*found)[0]}};
    std::array<cv::Point2f, 4> marks = ways[0];
    std::optional<sheet::Code> code;
    for (int effort = 0; effort < CodeEfforts && !code; ++effort)
        for (std::size_t way = 0; way < 2 && !code; ++way)
            if ((code = readCode(grey, ways[way], effort)))
                marks = ways[way];
    if (!code) {
        reading.refusal = Scan::tr("the QR code cannot be read");
        return reading;
    }
    reading.code = *code;
    reading.marks = marks;
    const Straightened page(grey, marks);
    const auto place = [](const Box& b) {
        return cv::Rect(int(b.x * ScanScale), int(b.y * ScanScale), int(b.width * ScanScale), int(b.height * ScanScale));
    };
    // The ink: the middle of each corner mark, where the scan has it.
    const double across = sheet::cornerMark(1).centreX() - sheet::cornerMark(0).centreX();
    const double pixelsPerMm = (cv::norm(marks[1] - marks[0]) + cv::norm(marks[3] - marks[2])) / (2 * across);
    double ink = 0;
    for (std::size_t c = 0; c < 4; ++c)
        ink += meanInCircle(grey, marks[c], sheet::MarkSize * pixelsPerMm / 4) / 4;
    const double inside = (sheet::BubbleDiameter / 2 - 0.75) * ScanScale;
    for (int slot = 0; slot < int(code->positions.size()); ++slot) {
        RowReading row;
        row.slot = slot;
        row.number = code->firstNumber + slot;
        // The paper here: light differs across a photographed page, so the row's own brightest part,
        // from every fourth pixel (most of the row is paper).
        const Box b = sheet::rowBox(slot);
        const cv::Rect area = place(b);
        std::vector<double> values;
        for (int y = area.y; y < area.y + area.height; y += 4)
            for (int x = area.x; x < area.x + area.width; x += 4)
                values.push_back(page.at(x, y));
        auto at = values.begin() + std::ptrdiff_t(values.size() * 9 / 10);
        std::nth_element(values.begin(), at, values.end());
        const double paper = values.empty() ? 255 : *at;
        const double range = std::max(paper - ink, 40.0);
        for (int n = 0; n < 4; ++n) {
            // The printed letter lies within 1.3 mm of the centre.
            const Measured m =
                measure(page, centreOf(sheet::bubble(slot, n), ScanScale), inside, 1.4 * ScanScale, paper - range / 2);
            row.darkness[std::size_t(n)] = std::clamp((paper - m.mean) / range, 0.0, 1.0);
            row.ink[std::size_t(n)] = m.ink;
        }
        reading.rows.push_back(row);
    }
    // Less what an empty bubble of the same letter measures here.
    const std::array<double, 4> emptyDarkness = emptyLevels(reading.rows, &RowReading::darkness, MaxEmptyDarkness);
    const std::array<double, 4> emptyInk = emptyLevels(reading.rows, &RowReading::ink, MaxEmptyInk);
    for (RowReading& row : reading.rows) {
        for (std::size_t n = 0; n < 4; ++n) {
            row.darkness[n] = std::max(0.0, row.darkness[n] - emptyDarkness[n]);
            row.ink[n] = std::max(0.0, row.ink[n] - emptyInk[n]);
        }
        judgeRow(row);
        // What the teacher is shown.
        if (row.state == RowReading::State::Review)
            reading.crops[row.slot] = straighten(grey, marks, ScanScale, sheet::rowBox(row.slot));
    }
    return reading;
}

QImage straightPage(const cv::Mat& grey, const SheetReading& reading) {
    const cv::Mat m = straighten(grey, reading.marks, ScanScale, {0, 0, sheet::PageWidth, sheet::PageHeight});
    return QImage(m.data, m.cols, m.rows, int(m.step), QImage::Format_Grayscale8).copy();
}

QImage rowCrop(const SheetReading& reading, int slot) {
    const auto found = reading.crops.find(slot);
    if (found == reading.crops.end())
        return {};
    const cv::Mat& m = found->second;
    return QImage(m.data, m.cols, m.rows, int(m.step), QImage::Format_Grayscale8).copy();
}
