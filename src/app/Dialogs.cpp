#include "app/Dialogs.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace skinwell {

namespace {

void ShowBox(QWidget *owner, QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    // A box as narrow as "Please select FS" leaves the window manager no room for the caption
    // beside its caption buttons (openbox shortens "Skinwell" to "S… ll"). The box is made wide
    // enough for the caption in a bold face a quarter larger than the box's own, and five caption
    // buttons with the margins; QMessageBox sizes itself to its layout's minimum, so a spacer
    // row of that width widens it.
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int captionRoom = QFontMetrics(titleFont).horizontalAdvance(caption) * 5 / 4 + 5 * 24 + 32;
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(captionRoom, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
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
