// The window driven by the keyboard as the Windows program is: Tab and Shift+Tab move through the
// controls, Return, keypad Enter and Space press the focused button, and the focused control marks
// its focus visibly once the keyboard is used; a mouse click leaves no mark.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

#include <filesystem>
#include <memory>

#include "app/Controls.h"
#include "app/Unit1.h"
#include "gui/GuiSupport.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace skinwell;
using skinwell::test::Crlf;

namespace {

// A prefix with FS9 at C:\FS9 holding ZVR_Example_Jet, and one package in downloads.
struct World {
    test::TempDir tmp;
    test::WinePrefix prefix{tmp / "prefix"};
    fs::path work = tmp.MakeDir("work");
    test::WorkingDirGuard cwd{work};
    test::RecordingDialogs dialogs;
    std::unique_ptr<TForm1> form;

    World()
    {
        prefix.RegisterSimulators("C:\\FS9", std::nullopt);
        tmp.Write("prefix/drive_c/FS9/Aircraft/ZVR_Example_Jet/aircraft.cfg",
                  Crlf({"[fltsim.0]", "title=Example A", "texture=A", "", "[General]", "atc_type=EXAMPLE"}));
        tmp.Write("work/downloads/Example_B/installerinfo.txt",
                  Crlf({"[fltsim.xx]", "title=Example B", "texture=B", "ui_variation=Example B scheme",
                        "productfolder=Example-Jet"}));
        tmp.Write("work/downloads/Example_B/texture.B/fuselage.bmp", "fuselage B");
        std::filesystem::copy_file(SKINWELL_ART_DIR "/thumbnail.jpg", work / "thumbnail.jpg");
    }

    TForm1 &Open()
    {
        FormOptions options;
        options.winePrefixes = {prefix.Dir()};
        options.dialogs = &dialogs;
        form = std::make_unique<TForm1>(options);
        form->show();
        form->activateWindow();
        return *form;
    }
};

// Tab (or Shift+Tab) until the control has the focus; false when it is never reached.
bool TabTo(TForm1 &form, QWidget *target, bool back = false)
{
    for (int i = 0; i < 40 && QApplication::focusWidget() != target; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form, Qt::Key_Tab,
                        back ? Qt::ShiftModifier : Qt::NoModifier);
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents(); // the mark follows the focus
    return QApplication::focusWidget() == target;
}

// The control as the window shows it.
QImage Shot(TForm1 &form, QWidget *widget)
{
    QCoreApplication::processEvents();
    const QImage window = form.grab().toImage();
    const qreal ratio = window.devicePixelRatio();
    const QRect box(widget->mapTo(&form, QPoint(0, 0)), widget->size());
    return window.copy(QRectF(QPointF(box.topLeft()) * ratio, QSizeF(box.size()) * ratio).toAlignedRect());
}

// The pixels where two shots differ with at least a 3:1 contrast: what a user sees change.
int VisibleChange(const QImage &a, const QImage &b)
{
    int changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (ContrastRatio(a.pixelColor(x, y), b.pixelColor(x, y)) >= 3.0)
                ++changed;
    return changed;
}

} // namespace

class KeyboardGuiTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setCursorFlashTime(0); }

    void keysPressTheFocusedButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
    }
    void keysPressTheFocusedButton()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        World world;
        TForm1 &form = world.Open();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(form.cb2->currentText(), QString("FS9"));
        QVERIFY(TabTo(form, form.BitBtn3));
        QTest::keyClick(form.BitBtn3, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(world.dialogs.Texts(), QStringList{"Installation completed"});
        QVERIFY(fs::exists(world.prefix.DriveC() / "FS9/Aircraft/ZVR_Example_Jet/texture.B/fuselage.bmp"));

        // Return on a tab button switches panels; on the combo box it presses nothing.
        world.dialogs.Clear();
        QVERIFY(TabTo(form, form.BitBtn12));
        QTest::keyClick(form.BitBtn12, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(form.p1->isVisible() && !form.p4->isVisible());
        QVERIFY(world.dialogs.boxes.isEmpty());
    }

    // Every control that takes the focus shows it once reached by the keyboard, from cb1 at the
    // start on; the edit field and the memo show their caret.
    void focusMarkedWhenReachedByKeyboard()
    {
        World world;
        TForm1 &form = world.Open();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(QApplication::focusWidget(), form.cb1);
        // At start the keyboard is not in use yet: no mark.
        QVERIFY(!HasFocusMark(form.cb1));
        const QImage plain = Shot(form, form.cb1);
        QVERIFY(TabTo(form, form.sl1));
        QVERIFY(TabTo(form, form.cb1, true));
        QVERIFY(HasFocusMark(form.cb1));
        QVERIFY2(VisibleChange(plain, Shot(form, form.cb1)) >= 100, "cb1 shows no focus");

        // The whole tab order: each control differs visibly from itself unfocused.
        QList<QWidget *> order{form.sl1,     form.m1,      form.cb2,      form.e1,      form.BitBtn3,
                               form.BitBtn10, form.BitBtn11, form.BitBtn12, form.BitBtn5, form.BitBtn4};
        for (QWidget *widget : order) {
            const QImage unfocused = Shot(form, widget);
            QVERIFY2(TabTo(form, widget), qPrintable(widget->objectName()));
            const QImage focused = Shot(form, widget);
            const int changed = VisibleChange(unfocused, focused);
            // A caret is one line of the text's height; a mark goes round the control.
            const int least = qobject_cast<QLineEdit *>(widget) || qobject_cast<QPlainTextEdit *>(widget)
                                  ? 10
                                  : (widget->width() + widget->height()) / 2;
            QVERIFY2(changed >= least,
                     qPrintable(QString("%1: %2 pixels change").arg(widget->objectName()).arg(changed)));
        }
        // The combo boxes of the other panels too.
        form.BitBtn10Click();
        form.p4->hide();
        form.p1->show();
        for (QComboBox *combo : {form.cb3, form.cb4}) {
            combo->addItem("ZVR_Example_Jet");
            const QImage unfocused = Shot(form, combo);
            QVERIFY2(TabTo(form, combo), qPrintable(combo->objectName()));
            QVERIFY2(VisibleChange(unfocused, Shot(form, combo)) >= 100, qPrintable(combo->objectName()));
        }
        QVERIFY(world.dialogs.boxes.isEmpty());
    }

    // A click gives the focus without a mark; the keyboard brings the mark back.
    void noMarkFromAClick_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("tab button") << "BitBtn10";
        QTest::newRow("install button") << "BitBtn3";
        QTest::newRow("combo box") << "cb2";
        QTest::newRow("check box") << "sl1";
    }
    void noMarkFromAClick()
    {
        QFETCH(QString, control);
        World world;
        TForm1 &form = world.Open();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto *widget = form.findChild<QWidget *>(control);
        QVERIFY(widget);
        QVERIFY(TabTo(form, form.sl1)); // the keyboard in use
        QVERIFY(HasFocusMark(form.sl1));
        const bool checked = form.sl1->isChecked();
        if (widget == form.cb2) {
            // A click opens the list; Escape closes it again without a choice.
            QTest::mouseClick(widget, Qt::LeftButton);
            QTRY_VERIFY(form.cb2->view()->window()->isVisible());
            form.cb2->hidePopup();
            QTRY_VERIFY(!form.cb2->view()->window()->isVisible());
            // The offscreen platform leaves no window active when the popup closes.
            form.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&form));
        } else {
            QTest::mouseClick(widget, Qt::LeftButton);
        }
        QCoreApplication::processEvents();
        if (widget == form.sl1)
            form.sl1->setChecked(checked);
        world.dialogs.Clear();
        QCOMPARE(QApplication::focusWidget(), widget);
        QVERIFY(!HasFocusMark(widget));
        widget->clearFocus();
        const QImage unfocused = Shot(form, widget);
        widget->setFocus(Qt::MouseFocusReason);
        QCOMPARE(VisibleChange(unfocused, Shot(form, widget)), 0);
        // The next Tab marks the control it reaches.
        QTest::keyClick(widget, Qt::Key_Tab);
        QCoreApplication::processEvents();
        QVERIFY(QApplication::focusWidget() != widget);
        QVERIFY(HasFocusMark(QApplication::focusWidget()));
    }
};

QTEST_MAIN(KeyboardGuiTest)
#include "KeyboardGuiTest.moc"
