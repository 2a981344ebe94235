#pragma once
// How plain a window shows which of its controls has the focus: the window is rendered with the
// control focused and not, and the focus ring's pixels are measured against what is around them.

#include "Contrast.h"
#include "FocusRing.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

namespace fixture {

struct FocusContrast {
    double ring = 1;  // the ring against the pixels just outside and just inside it: the least of them
    double style = 1; // what the style alone changes of the control when focused: the most of any pixel
};

// Focuses `target` in `window`, measures, and takes the focus away again. A ring that never shows
// measures 1.
inline FocusContrast measureFocus(QWidget& window, QWidget* target) {
    FocusContrast measured;
    const QImage before = window.grab().toImage();
    target->setFocus(Qt::TabFocusReason);
    auto* ring = window.findChild<FocusRing*>();
    if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == target && ring && ring->isVisible(); }))
        return measured;
    const QImage after = window.grab().toImage();
    const QRect r = ring->geometry();
    measured.ring = 21;
    for (const QPoint& at : {QPoint(r.left(), r.center().y()), QPoint(r.center().x(), r.top()),
                             QPoint(r.right(), r.center().y()), QPoint(r.center().x(), r.bottom())}) {
        const QPoint inward((at.x() == r.left()) - (at.x() == r.right()), (at.y() == r.top()) - (at.y() == r.bottom()));
        const QColor ringColour = after.pixelColor(at);
        if (window.rect().contains(at - inward))
            measured.ring = std::min(measured.ring, contrast(ringColour, before.pixelColor(at - inward)));
        measured.ring = std::min(measured.ring, contrast(ringColour, after.pixelColor(at + inward * FocusRing::Width)));
    }
    ring->hide();
    const QImage styleOnly = window.grab().toImage();
    const QRect area(target->mapTo(&window, QPoint(0, 0)), target->size());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            measured.style = std::max(measured.style, contrast(before.pixelColor(x, y), styleOnly.pixelColor(x, y)));
    target->clearFocus();
    return measured;
}

// The check both windows' tests make of a control: its ring stands out at least 3:1 from what is
// around it (the figures are printed beside the style's alone), and goes when the focus does.
inline void verifyFocusIsVisible(QWidget& window, QWidget* target, const QString& name) {
    const FocusContrast measured = measureFocus(window, target);
    qInfo("%s: the ring %.2f:1 against what is around it; the style alone %.2f:1", qPrintable(name), measured.ring,
          measured.style);
    QVERIFY2(measured.ring >= 3, qPrintable(QString::number(measured.ring)));
    QTRY_VERIFY(!window.findChild<FocusRing*>()->isVisible());
}

} // namespace fixture
