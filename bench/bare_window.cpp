// The baselines for the start-up benchmark: a Qt application with one painted window, which with the
// argument "text" also draws one line of text (so it loads the font system, as any window with
// text must).

#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace {

class Painted : public QWidget {
public:
    explicit Painted(bool text) : text_(text) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::lightGray);
        if (text_)
            painter.drawText(20, 40, QStringLiteral("Кол-во вопросов: 5/12"));
    }

private:
    bool text_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Painted window(app.arguments().contains(QStringLiteral("text")));
    window.resize(551, 489);
    window.show();
    return app.exec();
}
