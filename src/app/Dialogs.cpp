#include "app/Dialogs.h"

#include <QMessageBox>

namespace skinwell {

namespace {

void ShowBox(QWidget *owner, QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

void MessageBoxDialogs::ShowMessage(QWidget *owner, const QString &caption, const QString &text)
{
    ShowBox(owner, QMessageBox::NoIcon, caption, text);
}

void MessageBoxDialogs::ShowError(QWidget *owner, const QString &caption, const QString &text)
{
    ShowBox(owner, QMessageBox::Critical, caption, text);
}

} // namespace skinwell
