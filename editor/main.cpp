#include "Translations.h"
#include "Unit1.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    loadQtTranslations(app, QLocale::system());
    TForm1 Form1;
    Form1.show();
    return app.exec();
}
