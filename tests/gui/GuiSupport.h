#pragma once
// GUI test support: the dialogs seam recorded or printed instead of shown, the test executable run
// again as a child process, and lists picked and read as a user does.
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

#include <cstdio>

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

// Dialogs that print what they would show, one line each ("message: <text>" or "error: <text>"),
// for a child process to report to the test that started it.
class PrintingDialogs : public Dialogs {
public:
    void ShowMessage(QWidget *, const QString &, const QString &text) override { Print("message: ", text); }
    void ShowError(QWidget *, const QString &, const QString &text) override { Print("error: ", text); }

private:
    static void Print(const char *kind, const QString &text)
    {
        std::printf("%s%s\n", kind, qPrintable(text));
        std::fflush(stdout);
    }
};

struct ChildRun {
    int exitCode = -1; // -1: it did not end by itself within the time
    QString output;
};

// The test executable itself run again with arguments that its own main takes for a child's
// work, in a working folder of the test's choosing: a second start of the program, a start on a
// disk of its own.
inline ChildRun RunSelf(const QStringList &arguments, const QString &workingFolder)
{
    QProcess child;
    child.setWorkingDirectory(workingFolder);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    ChildRun run;
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        return run;
    }
    // Lines as the child wrote them, whatever the system's line end of text output (CR LF on Windows).
    run.output = QString::fromUtf8(child.readAllStandardOutput()).replace("\r\n", "\n");
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    return run;
}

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
