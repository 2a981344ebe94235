#include "PdfPages.h"

#include <QPageSize>

QFont serif(int points, bool bold) {
    QFont font(QStringLiteral("Liberation Serif"));
    font.setStyleHint(QFont::Serif);
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

namespace {

// An A4 writer with 20 mm margins into `buffer`.
std::unique_ptr<QPdfWriter> a4Writer(QBuffer& buffer, const QString& title, const QString& creator) {
    auto writer = std::make_unique<QPdfWriter>(&buffer);
    writer->setPageSize(QPageSize(QPageSize::A4));
    writer->setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    writer->setTitle(title);
    writer->setCreator(creator);
    return writer;
}

} // namespace

std::optional<QByteArray> layOutTwice(const QString& title, const QString& creator, int pageLimit,
                                      const std::function<bool(Pages&)>& layOut,
                                      const std::function<bool(Pages&)>& first) {
    std::vector<int> sectionPages;
    QByteArray countedBytes, bytes;
    QBuffer countedBuffer(&countedBytes), buffer(&bytes);
    countedBuffer.open(QIODevice::WriteOnly);
    buffer.open(QIODevice::WriteOnly);
    {
        const auto counting = a4Writer(countedBuffer, title, creator);
        Pages counted(*counting, pageLimit, &sectionPages, false);
        if ((first && !first(counted)) || !layOut(counted))
            return std::nullopt;
    }
    {
        const auto writer = a4Writer(buffer, title, creator);
        Pages pages(*writer, pageLimit, &sectionPages, true);
        if (!layOut(pages))
            return std::nullopt;
    } // the painter ends, and the writer finishes the file
    return bytes;
}
