#include "Fonts.h"
#include "Translations.h"
#include "Unit1.h"

#include <QApplication>
#include <QIcon>
#include <QLocale>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The desktop entry and the icon a desktop shows for the window (from the installed theme).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.korvane.korvane"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.korvane.korvane")));
    // The window's face for the whole program, so that Qt's default face is never loaded as well.
    QApplication::setFont(sansFont(11));
    QApplication::setStyle(new EditorStyle);
    loadQtTranslations(app, QLocale::system());
    TForm1 Form1;
    Form1.show();
    return app.exec();
}
