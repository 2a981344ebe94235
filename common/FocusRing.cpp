#include "FocusRing.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

const QColor FocusRing::Colour(0, 0, 0);

FocusRing::FocusRing(QWidget* window) : QWidget(window) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
}

void FocusRing::follow(QWidget* focused) {
    if (target_)
        target_->removeEventFilter(this);
    target_ = focused && focused != parentWidget() && focused->window() == parentWidget() ? focused : nullptr;
    if (target_)
        target_->installEventFilter(this);
    place();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == target_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            place();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::place() {
    if (!target_ || !target_->isVisible()) {
        hide();
        return;
    }
    const int margin = Gap + Width;
    const QRect around(target_->mapTo(parentWidget(), QPoint(0, 0)), target_->size());
    setGeometry(around.adjusted(-margin, -margin, margin, margin));
    raise();
    show();
    update();
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect r = rect();
    for (int i = 0; i < Width; ++i) {
        const QRect line = r.adjusted(i, i, -i - 1, -i - 1);
        painter.setPen(Colour);
        painter.drawRect(line);
    }
}
