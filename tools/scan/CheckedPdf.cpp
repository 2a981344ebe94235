#include "Scanning.h"

#include "PdfPages.h"
#include "RecordFile.h"
#include "ToolApplication.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

bool writeCheckedPdf(const QString& path, const std::vector<CheckedSheet>& sheets, QString& why) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        writer.setTitle(QStringLiteral("Проверенные бланки"));
        writer.setCreator(QStringLiteral("korvane-scan"));
        QPainter painter(&writer);
        const double mm = writer.width() / sheet::PageWidth;
        const auto rect = [mm](const sheet::Box& b, double grow = 0) {
            return QRectF((b.x - grow) * mm, (b.y - grow) * mm, (b.width + 2 * grow) * mm, (b.height + 2 * grow) * mm);
        };
        for (std::size_t s = 0; s < sheets.size(); ++s) {
            const CheckedSheet& c = sheets[s];
            if (s > 0)
                writer.newPage();
            painter.drawImage(QRectF(0, 0, sheet::PageWidth * mm, sheet::PageHeight * mm), c.page);
            // Only the first page of a sheet is shown; its rows are the report's first items.
            for (std::size_t k = 0; k < c.rows.size() && k < c.report.items.size(); ++k) {
                const RowReading& row = c.rows[k];
                const RunRecord::Item& item = c.report.items[k];
                if (c.held.contains(int(k))) {
                    painter.setPen(QPen(QColor(0xB0, 0x60, 0x00), mm * 0.6, Qt::DashLine));
                    painter.setBrush(Qt::NoBrush);
                    painter.drawRect(rect(sheet::rowBox(row.slot)));
                    continue;
                }
                const bool ok = item.chosen != 0 && item.chosen == item.correct;
                const QColor green(0x00, 0x90, 0x30), red(0xD0, 0x10, 0x10);
                painter.setBrush(Qt::NoBrush);
                if (row.bubble >= 0) {
                    painter.setPen(QPen(ok ? green : red, mm * 0.7));
                    painter.drawEllipse(rect(sheet::bubble(row.slot, row.bubble), 1.2));
                }
                if (ok)
                    continue;
                // The right answer: its bubble ringed green, dashed.
                for (int n = 0; n < 4 && k < c.positions.size(); ++n)
                    if (c.positions[k].order[std::size_t(n)] + 1 == item.correct) {
                        painter.setPen(QPen(green, mm * 0.5, Qt::DashLine));
                        painter.drawEllipse(rect(sheet::bubble(row.slot, n), 1.6));
                    }
            }
            painter.setPen(Qt::black);
            painter.setFont(serif(12, true));
            const std::optional<int> grade = c.report.gradeOf();
            const QString score =
                c.held.isEmpty()
                    ? QStringLiteral("Верно %1 из %2. Оценка: %3")
                          .arg(c.report.rightCount)
                          .arg(c.report.asked())
                          .arg(grade ? QString::number(*grade) : QStringLiteral("—"))
                    : QStringLiteral("Верно %1 из %2; на проверке у учителя строк: %3")
                          .arg(c.report.rightCount)
                          .arg(c.report.asked())
                          .arg(c.held.size());
            painter.drawText(QRectF(20 * mm, 9 * mm, 130 * mm, 9 * mm), Qt::AlignLeft | Qt::AlignVCenter, score);
        }
    }
    const SaveResult saved = saveWholeFile(path, bytes);
    if (!saved.saved()) {
        why = unsavedText(saved);
        return false;
    }
    return true;
}
