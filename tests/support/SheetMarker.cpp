#include "SheetMarker.h"

#include "AnswerSheet.h"

#include <QImage>
#include <QStringList>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <poppler-qt6.h>

cv::Mat renderPdfPage(const QString& path, int page, double dpi) {
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document || page < 1 || page > document->numPages())
        return {};
    const std::unique_ptr<Poppler::Page> p = document->page(page - 1);
    document->setRenderHint(Poppler::Document::Antialiasing);
    const QImage image = p->renderToImage(dpi, dpi).convertToFormat(QImage::Format_Grayscale8);
    cv::Mat out(image.height(), image.width(), CV_8U);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(out.ptr(y), image.constScanLine(y), std::size_t(image.width()));
    return out;
}

void drawMarks(cv::Mat& page, double dpi, const std::vector<Mark>& marks, std::mt19937& random) {
    const double px = dpi / 25.4;
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    const auto centre = [&](const Mark& m) {
        const sheet::Box b = sheet::bubble(m.slot, m.choice);
        return cv::Point2d((b.centreX() + jitter(random)) * px, (b.centreY() + jitter(random)) * px);
    };
    const double r = sheet::BubbleDiameter / 2 * px;
    constexpr int Shift = 4; // sub-pixel drawing
    const auto at = [](cv::Point2d p) { return cv::Point(int(p.x * (1 << Shift)), int(p.y * (1 << Shift))); };
    const auto disc = [&](cv::Point2d c, double radius, int grey) {
        cv::circle(page, at(c), int(radius * (1 << Shift)), cv::Scalar(grey), cv::FILLED, cv::LINE_AA, Shift);
    };
    const auto line = [&](cv::Point2d a, cv::Point2d b, int grey) {
        cv::line(page, at(a), at(b), cv::Scalar(grey), std::max(1, int(0.7 * px)), cv::LINE_AA, Shift);
    };
    for (const Mark& m : marks) {
        const cv::Point2d c = centre(m);
        switch (m.fill) {
        case Fill::Full:
            disc(c, r * 0.95, 40);
            break;
        case Fill::Partial60:
            // Filled from one side: 60 % of the bubble.
            disc(c + cv::Point2d(r * 0.18, 0), r * 0.77, 40);
            break;
        case Fill::Tick:
            line(c + cv::Point2d(-r * 0.7, 0), c + cv::Point2d(-r * 0.1, r * 0.7), 40);
            line(c + cv::Point2d(-r * 0.1, r * 0.7), c + cv::Point2d(r * 0.9, -r * 0.9), 40);
            break;
        case Fill::Cross:
            line(c + cv::Point2d(-r * 0.8, -r * 0.8), c + cv::Point2d(r * 0.8, r * 0.8), 40);
            line(c + cv::Point2d(-r * 0.8, r * 0.8), c + cv::Point2d(r * 0.8, -r * 0.8), 40);
            break;
        case Fill::LightPencil:
            disc(c, r * 0.9, 165);
            break;
        case Fill::Erased:
            // What an eraser leaves of a full mark.
            disc(c, r * 0.9, 222);
            break;
        }
    }
}

cv::Mat distort(const cv::Mat& page, const Distortion& how, std::mt19937& random) {
    std::uniform_real_distribution<double> unit(-1, 1);
    const double w = page.cols, h = page.rows, pxPerMm = w / sheet::PageWidth;
    const cv::Point2d centre(w / 2, h / 2);
    const double angle = how.degrees * CV_PI / 180, direction = unit(random) * CV_PI;
    const cv::Point2d shift(std::cos(direction) * how.shiftMm * pxPerMm, std::sin(direction) * how.shiftMm * pxPerMm);
    std::array<cv::Point2f, 4> from{cv::Point2f(0, 0), cv::Point2f(float(w), 0), cv::Point2f(0, float(h)),
                                    cv::Point2f(float(w), float(h))};
    std::array<cv::Point2f, 4> to;
    for (std::size_t k = 0; k < 4; ++k) {
        cv::Point2d p = cv::Point2d(from[k]) - centre;
        p = cv::Point2d(p.x * std::cos(angle) - p.y * std::sin(angle), p.x * std::sin(angle) + p.y * std::cos(angle));
        p = p * how.scale + centre + shift +
            cv::Point2d(unit(random) * how.perspective * w, unit(random) * how.perspective * h);
        if (how.upsideDown)
            p = cv::Point2d(w, h) - p;
        to[k] = cv::Point2f(p);
    }
    cv::Mat out;
    cv::warpPerspective(page, out, cv::getPerspectiveTransform(from.data(), to.data()), page.size(), cv::INTER_LINEAR,
                        cv::BORDER_CONSTANT, cv::Scalar(how.background));
    if (how.light > 0) {
        // Light falling off across the page, from one side.
        cv::Mat shade(out.size(), CV_32F);
        for (int y = 0; y < out.rows; ++y)
            for (int x = 0; x < out.cols; ++x)
                shade.at<float>(y, x) = float(1 - how.light * (0.6 * x / w + 0.4 * y / h));
        cv::Mat f;
        out.convertTo(f, CV_32F);
        cv::multiply(f, shade, f);
        f.convertTo(out, CV_8U);
    }
    if (how.blur > 0)
        cv::GaussianBlur(out, out, cv::Size(), how.blur);
    if (how.noise > 0) {
        cv::Mat noise(out.size(), CV_16S);
        cv::randn(noise, 0, how.noise);
        cv::Mat s;
        out.convertTo(s, CV_16S);
        s += noise;
        s.convertTo(out, CV_8U);
    }
    if (how.sideways)
        cv::rotate(out, out, cv::ROTATE_90_CLOCKWISE);
    if (how.jpegQuality > 0) {
        std::vector<uchar> bytes;
        cv::imencode(".jpg", out, bytes, {cv::IMWRITE_JPEG_QUALITY, how.jpegQuality});
        out = cv::imdecode(bytes, cv::IMREAD_GRAYSCALE);
    }
    return out;
}

bool fillNamed(const QString& name, Fill& fill) {
    static const std::vector<std::pair<QString, Fill>> names{
        {QStringLiteral("full"), Fill::Full},   {QStringLiteral("tick"), Fill::Tick},
        {QStringLiteral("cross"), Fill::Cross}, {QStringLiteral("60"), Fill::Partial60},
        {QStringLiteral("light"), Fill::LightPencil}, {QStringLiteral("erased"), Fill::Erased}};
    for (const auto& [n, f] : names)
        if (n == name) {
            fill = f;
            return true;
        }
    return false;
}

bool markNamed(const QString& text, Mark& mark) {
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 3 || !fillNamed(parts[2], mark.fill))
        return false;
    mark.slot = parts[0].toInt();
    mark.choice = parts[1].toInt();
    return true;
}
