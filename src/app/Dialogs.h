#pragma once
// The one seam through which the program's modal boxes go; tests put a recorder in its place.
#include <QString>

class QWidget;

namespace skinwell {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A plain message: one OK button, no icon.
    virtual void ShowMessage(QWidget *owner, const QString &caption, const QString &text) = 0;
    // An error box: the error icon; the text already has its full stop.
    virtual void ShowError(QWidget *owner, const QString &caption, const QString &text) = 0;
};

// The real boxes (QMessageBox).
class MessageBoxDialogs : public Dialogs {
public:
    void ShowMessage(QWidget *owner, const QString &caption, const QString &text) override;
    void ShowError(QWidget *owner, const QString &caption, const QString &text) override;
};

} // namespace skinwell
