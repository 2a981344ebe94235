#include "PdfPages.h"

#include <QPageSize>

QFont serif(int points, bool bold) {
    QFont font(QStringLiteral("Liberation Serif"));
    font.setStyleHint(QFont::Serif);
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

std::unique_ptr<QPdfWriter> a4Writer(QBuffer& buffer, const QString& title, const QString& creator) {
    auto writer = std::make_unique<QPdfWriter>(&buffer);
    writer->setPageSize(QPageSize(QPageSize::A4));
    writer->setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    writer->setTitle(title);
    writer->setCreator(creator);
    return writer;
}
