#pragma once
// A ring around whichever control of a window has the keyboard focus, drawn over it only while it
// has it, so that a window with no focus looks exactly as it is laid out. Two pixels of black, a
// pixel away from the control: at least 5:1 against every colour these windows use around their
// controls (the grey panel, silver, the button face), where the style's own focus marks reach
// 1.05:1 to 3:1.

#include <QPointer>
#include <QWidget>

class FocusRing : public QWidget {
    Q_OBJECT
public:
    // A child of `window`, following the focus within it.
    explicit FocusRing(QWidget* window);

    static constexpr int Width = 2;
    static constexpr int Gap = 1;
    static const QColor Colour;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(QWidget* focused);
    void place();

    QPointer<QWidget> target_;
};
