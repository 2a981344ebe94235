#include "DesktopIdentity.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QTimer>
#include <QWidget>

namespace {

class AfterFirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.korvane.korvane")));
                deleteLater();
            });
        }
        return false;
    }
};

} // namespace

void setDesktopIdentity(QWidget& window, const QString& desktopFileName) {
    QGuiApplication::setDesktopFileName(desktopFileName);
    window.installEventFilter(new AfterFirstPaint(&window));
}
