#include "DesktopIdentity.h"
#include "Fonts.h"
#include "Translations.h"
#include "Unit1.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The window's face for the whole program, so that Qt's default face is never loaded as well.
    QApplication::setFont(sansFont(11));
    QApplication::setStyle(new EditorStyle);
    loadQtTranslations(app, QLocale::system());
    TForm1 Form1;
    setDesktopIdentity(Form1, QStringLiteral("org.korvane.korvane"));
    Form1.show();
    return app.exec();
}
