#pragma once
// Which desktop entry a program's window belongs to, and its icon from the installed theme. The
// icon is set just after the window's first paint: reading the theme and handing every size of the
// icon to the window system costs more than drawing the whole window, and the window must open at
// once.

class QString;
class QWidget;

void setDesktopIdentity(QWidget& window, const QString& desktopFileName);
