#include "DesktopIdentity.h"
#include "Fonts.h"
#include "Translations.h"
#include "Unit1.h"

#include <QApplication>
#include <QLocale>
#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The window's face for the whole program, so that Qt's default face is never loaded as well.
    QApplication::setFont(sansFont(11));
    TForm1::installAccessibility();
    TForm1 Form1;
    // A test that cannot be run ends the program before its window is ever shown.
    if (!Form1.testLoaded())
        return EXIT_FAILURE;
    loadQtTranslations(app, QLocale::system());
    setDesktopIdentity(Form1, QStringLiteral("org.korvane.korvane.take"));
    Form1.show();
    return app.exec();
}
