#pragma once
// GUI test support: the dialogs seam recorded instead of shown.
#include <QString>
#include <QStringList>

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

} // namespace skinwell::test
