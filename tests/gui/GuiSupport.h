#pragma once
// GUI test support: the dialogs seam recorded instead of shown.
#include <QAbstractItemView>
#include <QComboBox>
#include <QString>
#include <QStringList>
#include <QTest>

#include "app/Dialogs.h"

namespace skinwell::test {

struct ShownBox {
    bool error = false;
    QString caption;
    QString text;
};

class RecordingDialogs : public Dialogs {
public:
    void ShowMessage(QWidget *, const QString &caption, const QString &text) override
    {
        boxes.push_back({false, caption, text});
    }
    void ShowError(QWidget *, const QString &caption, const QString &text) override
    {
        boxes.push_back({true, caption, text});
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (const ShownBox &box : boxes)
            texts << (box.error ? "error: " : "") + box.text;
        return texts;
    }
    void Clear() { boxes.clear(); }

    QList<ShownBox> boxes;
};

// Picks an entry as the user does: opens the list and clicks the entry.
inline void Pick(QComboBox *combo, int index)
{
    combo->showPopup();
    QAbstractItemView *view = combo->view();
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    QRect entry = view->visualRect(view->model()->index(index, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, entry.center());
    QTRY_VERIFY(!view->window()->isVisible());
}

// The entries of a list, in order.
inline QStringList Items(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

} // namespace skinwell::test
