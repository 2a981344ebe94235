#include "Dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

std::optional<QString> askStudentName(const QString& test) {
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Тест «%1»").arg(test));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(QStringLiteral("&Фамилия, имя:"), &dialog);
    auto* name = new QLineEdit(&dialog);
    name->setMaxLength(200);
    name->setMinimumWidth(320);
    label->setBuddy(name);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* start = buttons->addButton(QStringLiteral("Начать тест"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    start->setDefault(true);
    start->setEnabled(false);
    QObject::connect(name, &QLineEdit::textChanged, start,
                     [start](const QString& text) { start->setEnabled(!text.trimmed().isEmpty()); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(name);
    layout->addWidget(buttons);
    name->setFocus();
    if (dialog.exec() != QDialog::Accepted || name->text().trimmed().isEmpty())
        return std::nullopt;
    return name->text().simplified();
}

void showMessage(const QString& title, const QString& text, bool warning) {
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Information, title, text, QMessageBox::Ok);
    box.exec();
}
