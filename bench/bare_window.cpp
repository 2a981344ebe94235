// The baseline of the start-up benchmark: a Qt application with one window of the runner's size that
// shows one label. Any window with text pays for the font system's start-up, so this is the floor a
// real window of the kit can be held to.

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Кол-во вопросов: 5/12"));
    window.resize(551, 489);
    window.show();
    return app.exec();
}
