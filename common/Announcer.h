#pragma once
// Tells a screen reader what a command just did, without the user moving and without changing the
// screen. Qt 6.4 has no announcement event, and Orca 43 drops a label's text change, alert events and
// a repeated focus event; a label whose accessible role is Notification and that is hidden, given its
// text and shown again is spoken in full. So that is what announce() does, on a label that draws
// nothing. With Qt 6.8 as the floor this becomes one QAccessibleAnnouncementEvent.

#include <QLabel>

class Announcer : public QLabel {
    Q_OBJECT
public:
    explicit Announcer(QWidget* parent);
    void announce(const QString& text);
    // Gives the announcer its Notification role; before the first one is made. Calls after the
    // first do nothing.
    static void installAccessibility();

protected:
    void paintEvent(QPaintEvent* event) override;
};
