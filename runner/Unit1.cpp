#include "Unit1.h"

#include "Fonts.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

namespace {

const QColor Silver(0xC0, 0xC0, 0xC0);

// A label the person clicks reads to a screen reader as its text with a press action.
class AnswerAccessible : public QAccessibleWidget {
public:
    explicit AnswerAccessible(AnswerLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return static_cast<const AnswerLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction())
            static_cast<AnswerLabel*>(widget())->press();
    }
};

QAccessibleInterface* answerAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("AnswerLabel") && object && object->isWidgetType())
        return new AnswerAccessible(static_cast<AnswerLabel*>(object));
    return nullptr;
}

} // namespace

void AnswerLabel::press() {
    if (isVisible())
        Q_EMIT clicked();
}

void AnswerLabel::installAccessibility() {
    QAccessible::installFactory(answerAccessibleFactory);
}

void AnswerLabel::mousePressEvent(QMouseEvent* event) {
    pressedHere_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void AnswerLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A click is a press and a release of the left button on the label.
    const bool click =
        pressedHere_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressedHere_ = false;
    QLabel::mouseReleaseEvent(event);
    if (click)
        press();
}

TForm1::TForm1(TestRun::SeedSource seeds) : run_(*this, std::move(seeds)) {
    setWindowTitle(QStringLiteral("Test"));
    // A fixed-size dialog-style window.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(551, 489);
    setFont(sansFont(11));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Silver);
    setPalette(palette);

    auto makeLabel = [this](int left, int top) {
        auto* label = new QLabel(this);
        label->move(left, top);
        return label;
    };
    Label4 = makeLabel(88, 24);
    Label3 = makeLabel(232, 24);
    Label1 = makeLabel(328, 24);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setGeometry(40, 56, 473, 201);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setTabChangesFocus(true);
    Memo1->setAccessibleName(QStringLiteral("вопрос"));

    Label2 = makeLabel(56, 264);

    auto makeButton = [this](const QString& caption, int left, int top) {
        auto* button = new QPushButton(caption, this);
        button->setGeometry(left, top, 75, 25);
        button->setCursor(Qt::PointingHandCursor);
        button->setAutoDefault(false);
        return button;
    };
    Button1 = makeButton(QStringLiteral("Начать"), 232, 264);

    // Created in this order so that Lab4 lies above Lab3 where they overlap.
    QPalette red = palette;
    red.setColor(QPalette::WindowText, Qt::red);
    QFont answerFont = sansFont(24);
    answerFont.setUnderline(true);
    auto makeAnswer = [&](int top, int number) {
        auto* lab = new AnswerLabel(this);
        lab->setObjectName(QStringLiteral("Lab%1").arg(number));
        lab->move(32, top);
        lab->setPalette(red);
        lab->setFont(answerFont);
        lab->setCursor(Qt::PointingHandCursor);
        lab->resize(lab->sizeHint().width(), 29);
        auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_0 + number)), this);
        connect(shortcut, &QShortcut::activated, lab, &AnswerLabel::press);
        return lab;
    };
    Lab1 = makeAnswer(304, 1);
    Lab2 = makeAnswer(336, 2);
    Lab3 = makeAnswer(368, 3);
    Lab4 = makeAnswer(392, 4);

    Button2 = makeButton(QStringLiteral("Закрыть"), 456, 456);

    Label5 = new QLabel(QStringLiteral("Korvane — тесты"), this);
    Label5->setGeometry(184, 472, 160, 16);
    QFont credit = serifFont(13);
    credit.setBold(true);
    credit.setItalic(true);
    Label5->setFont(credit);
    Label5->setPalette(red);

    for (QLabel* l : {Label1, Label2, Label3, Label4})
        l->adjustSize();

    setTabOrder(Memo1, Button1);
    setTabOrder(Button1, Button2);
    Memo1->setFocus();

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }

    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Lab1, &AnswerLabel::clicked, this, &TForm1::Lab1Click);
    connect(Lab2, &AnswerLabel::clicked, this, &TForm1::Lab2Click);
    connect(Lab3, &AnswerLabel::clicked, this, &TForm1::Lab3Click);
    connect(Lab4, &AnswerLabel::clicked, this, &TForm1::Lab4Click);

    loaded_ = FormCreate();
}

TForm1::~TForm1() = default;

bool TForm1::FormCreate() {
    return run_.load();
}
void TForm1::Button1Click() {
    run_.start();
}
void TForm1::Lab1Click() {
    run_.cli(1);
}
void TForm1::Lab2Click() {
    run_.cli(2);
}
void TForm1::Lab3Click() {
    run_.cli(3);
}
void TForm1::Lab4Click() {
    run_.cli(4);
}
void TForm1::Button2Click() {
    close();
}

QLabel* TForm1::label(RunnerLabel label) const {
    switch (label) {
    case RunnerLabel::Label1:
        return Label1;
    case RunnerLabel::Label2:
        return Label2;
    case RunnerLabel::Label3:
        return Label3;
    case RunnerLabel::Label4:
        return Label4;
    case RunnerLabel::Lab1:
        return Lab1;
    case RunnerLabel::Lab2:
        return Lab2;
    case RunnerLabel::Lab3:
        return Lab3;
    case RunnerLabel::Lab4:
        return Lab4;
    }
    return Label1;
}

void TForm1::setLabelText(RunnerLabel which, const QString& text) {
    QLabel* l = label(which);
    l->setText(text);
    // Labels are sized to their text; the answers keep their height of 29.
    if (qobject_cast<AnswerLabel*>(l))
        l->resize(l->sizeHint().width(), 29);
    else
        l->adjustSize();
}

void TForm1::setMemoText(const QString& text) {
    Memo1->setPlainText(text);
}
void TForm1::hideLabel(RunnerLabel which) {
    label(which)->hide();
}
void TForm1::hideStartButton() {
    Button1->hide();
}
