// The main window: its controls at their boxes, the start sequence with the simulator detection,
// the simulator choice, the tab button of the install panel, the links, the boxes and pictures.
#include <QAbstractItemView>
#include <QAccessible>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QApplication>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

#include "app/Controls.h"
#include "app/Unit1.h"
#include "gui/GuiSupport.h"
#include "platform/WinPath.h"
#include "support/TempDir.h"

using namespace skinwell;
using skinwell::test::Items;
using skinwell::test::Pick;
using skinwell::test::RecordingDialogs;
using skinwell::test::SystemRegText;
using skinwell::test::TempDir;
using skinwell::test::WorkingDirGuard;

namespace {

// This path has no closing backslash while the FSX path below has one, and startSequence expects
// both in e1 exactly as they stand here. AircraftRoot is then expected to put its own backslash
// after whatever path it finds.
const char *const Fs9Path = "C:\\Program Files (x86)\\Microsoft Games\\Flight Simulator 9";
const char *const FsxPath = "C:\\Program Files (x86)\\Microsoft Games\\Microsoft Flight Simulator X\\";
// The scheme has to stay http, because links() catches the opened addresses with a handler for
// that scheme alone.
const char *const VendorUrl = "http://vendor.test";

// Each backslash is escaped twice, once for C++ and once for the registry file, so four in the
// source become the two that the file's text holds for a single separator. Wow6432Node is the
// branch where 64-bit Windows keeps the keys of 32-bit programs, which is why Win64 puts a win64
// header in front.
const std::string Fs9Key = "[Software\\\\Wow6432Node\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\9.0] 1\n";
const std::string FsxKey = "[Software\\\\Wow6432Node\\\\Microsoft\\\\Microsoft Games\\\\Flight Simulator\\\\10.0] 2\n";
// Each section passed in must bring its own line ends and the blank line before the next key,
// since nothing is added after the header.
std::string Win64(const std::string &sections)
{
    return "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=win64\n\n" + sections;
}

// The ways the registry can stand at start. Empty: no system.reg at all.
enum class Reg { NoFile, Both, Fs9Only, FsxOnly, Fs9KeyWithoutPath, WrongType };

// Gives the text of system.reg for a case, used where the registry is a file. MakeForm doesn't
// write the empty text of NoFile: an empty file would be another case than a missing one.
std::string RegText(Reg reg)
{
    switch (reg) {
    case Reg::NoFile:
        return {};
    case Reg::Both:
        return SystemRegText(Fs9Path, FsxPath);
    case Reg::Fs9Only:
        return SystemRegText(Fs9Path, std::nullopt);
    case Reg::FsxOnly:
        return SystemRegText(std::nullopt, FsxPath);
    // The FS9 key exists but lacks the path value, while FSX is complete. The start sequence is
    // expected to end at None here, so a bare FS9 key is enough to keep the start from moving on
    // to FSX.
    case Reg::Fs9KeyWithoutPath:
        return Win64(Fs9Key + "\"Version\"=\"9.1\"\n\n" + FsxKey + "\"SetupPath\"=\"C:\\\\FSX\"\n");
    // The value has the right name but holds a number instead of a string. The complete FSX key
    // beside it shows that the error ends the detection instead of letting it fall through to FSX.
    case Reg::WrongType:
        return Win64(Fs9Key + "\"exe path\"=dword:00000001\n\n" + FsxKey + "\"SetupPath\"=\"C:\\\\FSX\"\n");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // that checks switches can point out a newly added case that isn't handled.
    return {};
}

// A failure text whose "@name" stands for the full program path of a file in the working folder.
QString Expected(QString failure)
{
    // The path runs from behind the "@" up to the next double quote, so a text with an "@" needs
    // that quote. For Cannot open file "@none/thumbnail.jpg". the part none/thumbnail.jpg is cut
    // out, joined to the current folder with the system's separators and put back in program form,
    // "@" included in what is replaced. Texts without "@" come back unchanged.
    int at = failure.indexOf('@');
    if (at < 0)
        return failure;
    int end = failure.indexOf('"', at);
    std::string relative = failure.mid(at + 1, end - at - 1).toStdString();
    // The folder is read at the moment of the call, so this must run while the test's working
    // folder is still the current one.
    return failure.replace(
        at, end - at,
        ProgramToQt(NativeToProgram(std::filesystem::current_path() / std::filesystem::path(relative).make_preferred())));
}

// What a screen reader announces for a control: on Linux a combo box's name is its current entry
// and its label comes from the label relation (the buddy), so the label is what counts there.
QString AccessibleName(QWidget *widget)
{
    // A null interface gives an empty name, so a control without accessibility support fails the
    // comparison instead of crashing the test.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    if (!face)
        return {};
    // The relation holds pairs of an interface and its kind, and the first pair's name is taken. A
    // combo box that no label names gives an empty string, which shows up as a missing buddy.
    if (qobject_cast<QComboBox *>(widget)) {
        const auto labels = face->relations(QAccessible::Label);
        return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
    }
    return face->text(QAccessible::Name);
}

} // namespace

// Records the addresses handed to the shell.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices finds this slot by its name, given as the string "open" in links().
    // Renaming it here alone would still compile, but the addresses would no longer arrive.
    void open(const QUrl &url) { urls << url; }
};

// Runs the real form against a registry and working folder made afresh for each data row. Tests
// get their form from MakeForm, which runs the start sequence, and then compare the controls, the
// form's State and the boxes recorded in dialogs_. The form keeps a pointer to dialogs_, so boxes
// from the start stay in the list until a test clears it. Test functions with a _data partner run
// once per row, with init and cleanup around each.
class MainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> dir_;
    // Declared after dir_, so that it is also destroyed before it if cleanup should not have run.
    std::unique_ptr<WorkingDirGuard> cwd_;
    RecordingDialogs dialogs_;

    // Filled only on Windows, where it must live as long as the form reads the registry. Elsewhere
    // it stays null and resetting it does nothing.
    std::unique_ptr<skinwell::test::WinePrefix> prefix_;

    // Puts the registry into the wanted state and only then builds the form, because the simulator
    // detection already runs during construction: startSequence compares its results before the
    // window is shown. The caller owns the form.
    std::unique_ptr<TForm1> MakeForm(Reg reg)
    {
        std::filesystem::path registryFile = dir_->Path() / "prefix" / "system.reg";
#ifdef _WIN32
        // The same registry in the system's own: the keys and values that the file would hold.
        prefix_.reset();
        // The previous object is released on the line before, since plain assignment would build
        // the new one while the old one still exists.
        prefix_ = std::make_unique<skinwell::test::WinePrefix>(registryFile.parent_path());
        prefix_->RegisterSimulators(std::nullopt, std::nullopt);
        // The conditions overlap on purpose: Both sets the two paths, Fs9Only and FsxOnly one
        // each, and NoFile matches none of them. A new case of Reg needs its line here as well as
        // in RegText.
        if (reg == Reg::Both || reg == Reg::Fs9Only)
            prefix_->SetSimulatorValue(9, "EXE Path", std::string(Fs9Path));
        if (reg == Reg::Both || reg == Reg::FsxOnly)
            prefix_->SetSimulatorValue(10, "SetupPath", std::string(FsxPath));
        if (reg == Reg::Fs9KeyWithoutPath)
            prefix_->SetSimulatorValue(9, "Version", std::string("9.1"));
        if (reg == Reg::WrongType)
            prefix_->SetSimulatorValue(9, "exe path", std::uint32_t{1});
        if (reg == Reg::Fs9KeyWithoutPath || reg == Reg::WrongType)
            prefix_->SetSimulatorValue(10, "SetupPath", std::string("C:\\FSX"));
#else
        // Removing a file that isn't there is no error, so this also works on a fresh folder. For
        // NoFile the file then stays absent.
        std::filesystem::remove(registryFile);
        if (reg != Reg::NoFile)
            dir_->Write("prefix/system.reg", RegText(reg));
#endif
        FormOptions options;
        options.vendorUrl = VendorUrl;
        // Naming a prefix keeps the form away from the user's own, which it would read if this
        // list were empty, as optionsChooseCatalogueAndRegistry shows. Otherwise the results would
        // depend on the machine.
        options.winePrefixes = {registryFile.parent_path()};
        options.dialogs = &dialogs_;
        return std::make_unique<TForm1>(options);
    }

private slots:
    // Qt Test calls this before each test function and each data row. The folder must exist before
    // the guard can make it the working folder, and the recorded boxes must be emptied because
    // dialogs_ lives through the whole run.
    void init()
    {
        dir_ = std::make_unique<TempDir>();
        cwd_ = std::make_unique<WorkingDirGuard>(dir_->Path());
        dialogs_.Clear();
    }
    // Runs after each row, also after a failed one. The order is the reverse of the setup: the
    // folder goes last, because the registry object and the working folder both lie in it.
    void cleanup()
    {
        prefix_.reset();
        cwd_.reset();
        dir_.reset();
    }

    void startSequence_data()
    {
        // The enumeration travels as an int, because a column's type must be known to Qt's
        // meta-type system; the test casts it back to Reg. The simulator column is the index in
        // cb2: 0 None, 1 FS9, 2 FSX.
        QTest::addColumn<int>("reg");
        QTest::addColumn<int>("simulator");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("no registry file") << int(Reg::NoFile) << 0 << "" << QStringList{};
        // With both simulators present, FS9 is the one expected to be chosen.
        QTest::newRow("FS9 and FSX") << int(Reg::Both) << 1 << Fs9Path << QStringList{};
        QTest::newRow("FSX only") << int(Reg::FsxOnly) << 2 << FsxPath << QStringList{};
        QTest::newRow("FS9 key without exe path") << int(Reg::Fs9KeyWithoutPath) << 0 << "" << QStringList{};
        // The closing quote sorts before ".", so no full stop is added.
        QTest::newRow("wrong value type") << int(Reg::WrongType) << 0 << ""
                                          << QStringList{"error: Invalid data type for 'exe path'"};
    }
    void startSequence()
    {
        QFETCH(int, reg);
        QFETCH(int, simulator);
        QFETCH(QString, path);
        QFETCH(QStringList, boxes);
        auto form = MakeForm(Reg(reg));
        // Compared before the window is shown, so these boxes can only come from the construction
        // of the form.
        QCOMPARE(dialogs_.Texts(), boxes);
        QCOMPARE(form->cb2->currentIndex(), simulator);
        QCOMPARE(form->cb2->currentText(), QStringList({"None", "FS9", "FSX"})[simulator]);
        QCOMPARE(form->e1->text(), path);
        // AppDir is a program string with the system's separators, so the current folder is
        // brought into the same form before the comparison. The folder is the temporary one that
        // init entered.
        QCOMPARE(form->State.AppDir, QtToProgram(QDir::toNativeSeparators(QDir::currentPath())));
        // The window opens all the same, on the install panel.
        form->show();
        // A child widget counts as visible only when its window is shown too, so the panels can't
        // be checked before this point.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(form->p4->isVisible());
        QVERIFY(!form->p1->isVisible() && !form->p2->isVisible() && !form->p3->isVisible());
        QCOMPARE(form->m1->toPlainText(), QString("Information:"));
        for (const auto &box : dialogs_.boxes)
            QCOMPARE(box.caption, form->Title());
    }

    // A failing start step ends the sequence: a wrong registry value leaves the packages unlisted;
    // a first package without its descriptor leaves the list filled, the simulator detected and
    // the package's livery folder and picture taken, but its memo and values unset.
    void startSequenceStopsAtTheFailingStep_data()
    {
        QTest::addColumn<int>("reg");
        QTest::addColumn<bool>("descriptor");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<int>("simulator");
        QTest::addColumn<QString>("livery");
        // The descriptors are written for this row, so that the empty package list can only be the
        // result of the registry error.
        QTest::newRow("wrong value type") << int(Reg::WrongType) << true
                                          << "error: Invalid data type for 'exe path'" << QStringList{} << 0 << "";
        // The simulator is 1 and the livery folder is set, which shows that these steps come
        // before the reading of the descriptor that fails.
        QTest::newRow("first descriptor missing") << int(Reg::Both) << false << "error: File not found."
                                                  << QStringList{"Alpha", "Bravo"} << 1 << "texture.A";
    }
    void startSequenceStopsAtTheFailingStep()
    {
        QFETCH(int, reg);
        QFETCH(bool, descriptor);
        QFETCH(QString, box);
        QFETCH(QStringList, listed);
        QFETCH(int, simulator);
        QFETCH(QString, livery);
        // The packages below contain no picture, so this one in the working folder is what i2 can
        // show. The check further down expects i2 to be filled exactly when packages are listed.
        std::filesystem::copy_file(SKINWELL_ART_DIR "/thumbnail.jpg", dir_->Path() / "thumbnail.jpg");
        // Two packages show that the list is filled completely before the first one is opened:
        // with the descriptor missing in both, Alpha and Bravo are still listed, but there is just
        // one box.
        for (const char *name : {"Alpha", "Bravo"}) {
            dir_->MakeDir(std::string("downloads/") + name + "/texture.A");
            if (descriptor)
                dir_->Write(std::string("downloads/") + name + "/installerinfo.txt",
                            skinwell::test::Crlf({"[fltsim.xx]", "title=T", "productfolder=P"}));
        }
        auto form = MakeForm(Reg(reg));
        QCOMPARE(dialogs_.Texts(), QStringList{box});
        QStringList items;
        for (int i = 0; i < form->cb1->count(); ++i)
            items << form->cb1->itemText(i);
        QCOMPARE(items, listed);
        // An empty combo box has the current index -1; a filled one is expected to stand on its
        // first entry.
        QCOMPARE(form->cb1->currentIndex(), listed.isEmpty() ? -1 : 0);
        QCOMPARE(form->cb2->currentIndex(), simulator);
        QCOMPARE(form->e1->text(), QString(simulator ? Fs9Path : ""));
        // The folder name is kept whole, with its "texture." part.
        QCOMPARE(form->State.LiveryFolder, livery.toStdString());
        QCOMPARE(form->i2->IsEmpty(), listed.isEmpty());
        QCOMPARE(form->m1->toPlainText(), QString("Information:"));
        QVERIFY(form->State.InstallerInfo.empty() && form->State.ProductFolder.empty());
        // The window opens all the same, on the install panel.
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(form->p4->isVisible());
    }

    void userChoosesSimulator_data()
    {
        QTest::addColumn<int>("reg");
        // Null and empty differ here: a default QString is null and leaves e1 alone, while a
        // string literal makes the test clear the field and type.
        QTest::addColumn<QString>("typed"); // e1 before the choice; null keeps what detection gave
        QTest::addColumn<int>("pick");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("FSX fills its path") << int(Reg::Both) << QString() << 2 << FsxPath << QStringList{};
        // FS9 is already the current entry after the start. Choosing it again must still act and
        // replace the typed text with the detected path.
        QTest::newRow("FS9 again") << int(Reg::Both) << "typed" << 1 << Fs9Path << QStringList{};
        QTest::newRow("None keeps the path") << int(Reg::Both) << QString() << 0 << Fs9Path << QStringList{};
        QTest::newRow("FSX absent keeps the FS9 path") << int(Reg::Fs9Only) << QString() << 2 << Fs9Path
                                                       << QStringList{};
        QTest::newRow("FS9 absent keeps typed text") << int(Reg::FsxOnly) << "D:\\Mine" << 1 << "D:\\Mine"
                                                     << QStringList{};
        // At the start the incomplete FS9 key leads to None, but a direct choice of FSX looks up
        // its own path and finds it.
        QTest::newRow("FSX after an FS9 key without path")
            << int(Reg::Fs9KeyWithoutPath) << QString() << 2 << "C:\\FSX" << QStringList{};
        QTest::newRow("no registry file") << int(Reg::NoFile) << "D:\\Mine" << 2 << "D:\\Mine" << QStringList{};
        // The start raises the same error, but the test clears the list after that. The one box
        // expected here is therefore raised by the choice itself.
        QTest::newRow("wrong type keeps the text")
            << int(Reg::WrongType) << "D:\\Mine" << 1 << "D:\\Mine"
            << QStringList{"error: Invalid data type for 'exe path'"};
    }
    void userChoosesSimulator()
    {
        QFETCH(int, reg);
        QFETCH(QString, typed);
        QFETCH(int, pick);
        QFETCH(QString, path);
        QFETCH(QStringList, boxes);
        auto form = MakeForm(Reg(reg));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Drops what the start sequence reported, so that the comparison at the end counts only
        // the boxes of the choice.
        dialogs_.Clear();
        // The field is cleared first because the key presses would otherwise be added to the
        // detected path. Real key events are sent, so the text passes through the same way as a
        // user's.
        if (!typed.isNull()) {
            form->e1->clear();
            QTest::keyClicks(form->e1, typed);
        }
        Pick(form->cb2, pick);
        QCOMPARE(form->cb2->currentIndex(), pick); // the user's choice stays, found or not
        QCOMPARE(form->e1->text(), path);
        QCOMPARE(dialogs_.Texts(), boxes);
    }

    // Follows one form through its three choices. AircraftRoot joins the text of e1 with the
    // folder of the chosen simulator, and SimulatorChosen is the guard that reports a missing
    // choice.
    void aircraftRootAndGuard()
    {
        auto form = MakeForm(Reg::Both);
        QCOMPARE(form->ChosenSimulator(), Simulator::FS9);
        QCOMPARE(form->AircraftRoot(), std::string(Fs9Path) + "\\Aircraft\\");
        QVERIFY(form->SimulatorChosen());

        // The text of e1 at the moment of use, as typed, with the FSX folder.
        Pick(form->cb2, 2);
        // Set after the choice, because choosing FSX writes the detected path into e1 and would
        // overwrite it.
        form->e1->setText(QString::fromUtf8("E:\\Spiele\\Fl\u00fcgel\\"));
        // The program string is Windows-1252, where the letter is the single byte 0xFC, while the
        // control holds Unicode. The hex escape ends before the "g" because that is no hex digit;
        // a following letter from a to f would be read as part of it.
        QCOMPARE(form->InstallPath(), std::string("E:\\Spiele\\Fl\xfcgel\\"));
        // The typed path already ends in a backslash and AircraftRoot adds another, so two stand
        // before SimObjects. The path is used as typed and not tidied.
        QCOMPARE(form->AircraftRoot(), std::string("E:\\Spiele\\Fl\xfcgel\\\\SimObjects\\Airplanes\\"));
        QVERIFY(dialogs_.boxes.isEmpty());

        // With None chosen, the guard says so once and stops; an empty path passes it otherwise.
        Pick(form->cb2, 0);
        QCOMPARE(form->AircraftRoot(), std::string());
        QVERIFY(!form->SimulatorChosen());
        QCOMPARE(dialogs_.Texts(), QStringList{"Please select FS"});
        QCOMPARE(dialogs_.boxes[0].caption, form->Title());
        dialogs_.Clear();
        // Choosing FS9 fills e1 again, so the field has to be emptied after it. The guard then
        // passes with an empty path: it looks at the choice, not at the text.
        Pick(form->cb2, 1);
        form->e1->clear();
        QVERIFY(form->SimulatorChosen());
        QVERIFY(dialogs_.boxes.isEmpty());
    }

    void installTabShowsInstallPanel_data()
    {
        QTest::addColumn<QString>("visible");
        QTest::newRow("from install") << "p4";
        QTest::newRow("from removal") << "p1";
        QTest::newRow("from catalogue") << "p2";
    }
    void installTabShowsInstallPanel()
    {
        QFETCH(QString, visible);
        auto form = MakeForm(Reg::Both);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Shows just the panel named in the row, relying on object names that equal the member
        // names. p3 is left out because it is a child of p2 and has its own hidden state.
        for (QFrame *panel : {form->p1, form->p2, form->p4})
            panel->setVisible(panel->objectName() == visible);
        // Content of the panels stays as it was.
        form->cb3->addItem("ZVR_Jet");
        form->cb5->addItem("Skylark");
        form->m1->setPlainText("Information:\nSome livery");
        QTest::mouseClick(form->BitBtn10, Qt::LeftButton);
        QVERIFY(form->p4->isVisible());
        QVERIFY(!form->p1->isVisible());
        QVERIFY(!form->p2->isVisible());
        // isHidden asks for the panel's own state. isVisible would be false here anyway, since the
        // parent p2 is hidden, and would not show whether p3 itself would reappear with it.
        QVERIFY(form->p3->isHidden());
        QCOMPARE(form->cb3->count(), 1);
        QCOMPARE(form->cb5->count(), 1);
        QCOMPARE(form->m1->toPlainText(), QString("Information:\nSome livery"));
        QCOMPARE(form->e1->text(), QString(Fs9Path));
        QVERIFY(dialogs_.boxes.isEmpty());
    }

    // The rows pin the rule for the full stop: it is added when the last character sorts after "."
    // (0x2E). So "/" (0x2F), letters and 0xFC get one, while ")" (0x29), "," (0x2C) and "." itself
    // do not. An empty text has no last character and stays empty.
    void errorBoxText_data()
    {
        QTest::addColumn<QByteArray>("failure"); // a program string
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter gets a full stop") << QByteArray("File not found") << "File not found.";
        QTest::newRow("full stop kept") << QByteArray("Done.") << "Done.";
        QTest::newRow("slash sorts after") << QByteArray("a/") << "a/.";
        QTest::newRow("bracket sorts before") << QByteArray("(x)") << "(x)";
        QTest::newRow("comma sorts before") << QByteArray("a,") << "a,";
        QTest::newRow("Windows-1252 letter") << QByteArray("Fl\xfc") << QString::fromUtf8("Fl\u00fc.");
        QTest::newRow("empty") << QByteArray() << "";
    }
    void errorBoxText()
    {
        QFETCH(QByteArray, failure);
        QFETCH(QString, shown);
        auto form = MakeForm(Reg::NoFile);
        bool ranOn = false;
        // RunHandler catches the exception, shows its text as an error box and returns false. The
        // assignment after the throw proves that the rest of the handler is skipped.
        bool ok = form->RunHandler([&] {
            throw std::runtime_error(failure.toStdString());
            ranOn = true;
        });
        QVERIFY(!ok);
        QVERIFY(!ranOn);
        QCOMPARE(dialogs_.boxes.size(), 1);
        QVERIFY(dialogs_.boxes[0].error);
        QCOMPARE(dialogs_.boxes[0].text, shown);
        QCOMPARE(dialogs_.boxes[0].caption, form->Title());
        // The caption is the program's file name up to its first full stop, capitalised.
        QCOMPARE(form->Title(), QString("Mainwindowtest"));
        // A handler that returns normally gives true and adds no box, so the count stays at the
        // one from before.
        QVERIFY(form->RunHandler([] {}));
        QCOMPARE(dialogs_.boxes.size(), 1);
    }

    // Each box is x, y, width and height relative to the parent named in the row, not to the
    // window. An empty accessible name means that the test doesn't check it.
    void controlsAtTheirBoxes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("box");
        QTest::addColumn<QString>("accessible");
        // The control's name serves both as the row's title and as its first column, so a failure
        // names the control directly.
        auto row = [](const char *name, const char *parent, QRect box, const char *accessible) {
            QTest::newRow(name) << name << parent << box << accessible;
        };
        row("Image1", "Form1", {0, 0, 700, 500}, "Skinwell backdrop");
        row("Image3", "Form1", {0, 0, 401, 121}, "ZVR Aviation logo, opens the vendor's home page");
        row("Image2", "Form1", {408, 38, 281, 49}, "Skinwell");
        row("BitBtn10", "Form1", {176, 122, 161, 18}, "Add downloaded livery");
        row("BitBtn11", "Form1", {344, 122, 161, 18}, "Search for liveries online");
        row("BitBtn12", "Form1", {512, 122, 161, 18}, "Remove Liveries");
        row("BitBtn5", "Form1", {638, 1, 27, 26}, "Help");
        row("BitBtn4", "Form1", {672, 0, 27, 26}, "Close");
        row("p4", "Form1", {29, 145, 639, 332}, "");
        row("p1", "Form1", {25, 145, 639, 332}, "");
        row("p2", "Form1", {29, 145, 639, 332}, "");
        row("p3", "p2", {30, 64, 579, 193}, "");
        // The label and cb1 expect the same name, because the combo box or field takes its
        // announced name from the label whose buddy it is. The same pairing holds for the other
        // labelled controls below.
        row("Label1", "p4", {8, 8, 107, 19}, "Select livery:");
        row("cb1", "p4", {144, 8, 145, 22}, "Select livery:");
        row("sl1", "p4", {7, 41, 169, 25}, "Select all liveries");
        row("m1", "p4", {8, 96, 345, 97}, "Information");
        row("i2", "p4", {382, 0, 256, 128}, "Picture of the selected livery");
        row("Label2", "p4", {8, 206, 82, 19}, "Select FS:");
        row("cb2", "p4", {136, 203, 145, 22}, "Select FS:");
        row("Label3", "p4", {8, 238, 39, 19}, "Path");
        row("e1", "p4", {137, 240, 400, 25}, "Path");
        row("BitBtn3", "p4", {464, 268, 145, 53}, "INSTALL");
        row("Label4", "p1", {64, 24, 71, 19}, "Product:");
        row("cb3", "p1", {64, 64, 257, 22}, "Product:");
        row("Label5", "p1", {64, 120, 58, 19}, "Livery:");
        row("cb4", "p1", {64, 160, 257, 22}, "Livery:");
        row("BitBtn6", "p1", {440, 248, 145, 53}, "Remove");
        row("Label6", "p2", {32, 24, 71, 19}, "Product:");
        row("cb5", "p2", {32, 56, 273, 22}, "Product:");
        row("Label7", "p2", {32, 104, 58, 19}, "Livery:");
        row("cb6", "p2", {32, 136, 273, 22}, "Livery:");
        row("i3", "p2", {381, 1, 256, 128}, "Preview of the selected livery");
        row("BitBtn8", "p2", {456, 264, 145, 53}, "LOAD");
        row("Label8", "p3", {76, 6, 435, 40}, "");
        row("Label10", "p3", {80, 52, 409, 16},
            "This bar does not always reflect the real progress, please be patient");
        row("ProgressBar", "p3", {1, 71, 577, 97}, "Download progress");
        row("Label9", "p3", {416, 168, 53, 20}, "Label9");
    }
    void controlsAtTheirBoxes()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, box);
        QFETCH(QString, accessible);
        auto form = MakeForm(Reg::NoFile);
        // The search goes down through all levels of children, so it finds p3 inside p2 too. The
        // parent is checked separately, since the same box under another parent would stand
        // elsewhere in the window.
        QWidget *widget = form->findChild<QWidget *>(name);
        QVERIFY(widget);
        QCOMPARE(widget->parentWidget()->objectName(), parent);
        if (qobject_cast<QLabel *>(widget) || widget == form->sl1) {
            // Labels and the check box size themselves to their text from the design's corner,
            // never smaller than the design box (the looks test checks that the text is whole).
            QCOMPARE(widget->pos(), box.topLeft());
            QVERIFY2(widget->width() >= box.width() && widget->height() >= box.height(),
                     qPrintable(QString("%1 x %2").arg(widget->width()).arg(widget->height())));
        } else {
            QCOMPARE(widget->geometry(), box);
        }
        if (!accessible.isEmpty())
            QCOMPARE(AccessibleName(widget), accessible);
    }

    // Checks the finished window in one pass: size and flags, pictures, fonts and colours, then
    // the contents given by the design. A failed comparison leaves the function, so the later
    // checks don't run after it.
    void windowAndLooks()
    {
        auto form = MakeForm(Reg::NoFile);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->windowTitle(), QString("Skinwell"));
        QCOMPARE(form->size(), QSize(700, 500));
        // Equal minimum and maximum sizes are what fix the window at 700 by 500 on each platform,
        // whatever border it gets.
        QCOMPARE(form->minimumSize(), QSize(700, 500));
        QCOMPARE(form->maximumSize(), QSize(700, 500));
        // The design's corner (192, 114) where the screen holds the window there (PlacementGuiTest);
        // the offscreen platform's 800 x 800 does not, and the window opens whole on it.
        QVERIFY(form->screen()->availableGeometry().contains(form->frameGeometry()));
        // A normal top-level window of its own, which task bars and Alt+Tab list (a tool window
        // is left out of both on Linux), with a caption and only the close box.
        Qt::WindowFlags flags = form->windowFlags();
        // Window types such as dialog and tool are combinations of bits that include Qt::Window.
        // Testing that bit alone would accept them too, so the type part is masked out and
        // compared whole.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
        QVERIFY(form->isWindow() && !form->parentWidget());
        QVERIFY(form->windowHandle() && !form->windowHandle()->transientParent());
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(flags & Qt::WindowTitleHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::MSWindowsFixedSizeDialogHint); // Windows' thin border: not resizable
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                           Qt::WindowContextHelpButtonHint | Qt::WindowStaysOnTopHint)));
        // The style's name is compared in lower case, since only the style matters and not the
        // spelling of its name.
        QCOMPARE(form->style()->name().toLower(), QString("windows"));

        // Pictures at their natural sizes.
        QCOMPARE(form->Image1->Picture().size(), QSize(700, 500));
        // The picture is 400 by 120 in a control of 401 by 121, so Picture() must give the
        // picture's own size and not that of the control.
        QCOMPARE(form->Image3->Picture().size(), QSize(400, 120));
        QCOMPARE(form->Image2->Picture().size(), QSize(269, 44));
        QVERIFY(form->i2->IsEmpty() && form->i3->IsEmpty());
        // Face pictures: the big buttons and the close box hold three images, the pressed one differs.
        for (TBitBtn *button : {form->BitBtn3, form->BitBtn6, form->BitBtn8}) {
            // FaceImage(false) is the released face and FaceImage(true) the pressed one. Here,
            // too, the picture's size of 146 by 54 differs from the button's box of 145 by 53.
            QCOMPARE(button->FaceImage(false).size(), QSize(146, 54));
            QVERIFY(button->FaceImage(true) != button->FaceImage(false));
        }
        QCOMPARE(form->BitBtn4->FaceImage(false).size(), QSize(26, 25));
        QVERIFY(form->BitBtn4->FaceImage(true) != form->BitBtn4->FaceImage(false));
        for (TBitBtn *button : {form->BitBtn10, form->BitBtn11, form->BitBtn12})
            QCOMPARE(button->FaceImage(false).size(), QSize(165, 21));
        QCOMPARE(form->BitBtn5->FaceImage(false).size(), QSize(26, 25));

        // Fonts and colours.
        const QColor olive(0x67, 0x77, 0x1F), face(0xE9, 0xF7, 0xD5);
        struct Look {
            QWidget *widget;
            int pixels;
            bool bold;
        } const looks[] = {{form->Label1, 16, true}, {form->Label7, 16, true},  {form->sl1, 16, true},
                           {form->m1, 16, true},     {form->cb1, 14, false},    {form->cb6, 14, false},
                           {form->e1, 15, false},    {form->Label8, 16, false}, {form->Label9, 16, false},
                           {form->Label10, 12, false}};
        for (const Look &look : looks) {
            // The widget's font only tells what was asked for; QFontInfo tells what the system
            // really supplied. The family check therefore fails when the Bookman font isn't
            // available and another one is used in its place.
            QFontInfo info(look.widget->font());
            QCOMPARE(look.widget->font().pixelSize(), look.pixels);
            QCOMPARE(info.bold(), look.bold);
            QVERIFY2(info.family().contains("Bookman"), qPrintable(info.family()));
        }
        QCOMPARE(form->Label1->palette().color(QPalette::WindowText), olive);
        QCOMPARE(form->m1->palette().color(QPalette::Text), olive);
        QCOMPARE(form->m1->palette().color(QPalette::Base), face);
        for (QFrame *panel : {form->p1, form->p2, form->p4}) {
            QCOMPARE(panel->palette().color(QPalette::Window), face);
            QCOMPARE(panel->frameShape(), QFrame::Panel);
            QCOMPARE(panel->frameShadow(), QFrame::Raised);
            QCOMPARE(panel->lineWidth(), 1);
        }
        QCOMPARE(form->p3->palette().color(QPalette::Window), olive);
        QCOMPARE(form->Label8->palette().color(QPalette::WindowText), form->palette().color(QPalette::Base));

        // The grabbed window shows these colours where nothing else stands.
        QImage shot = form->grab().toImage();
        // The point is given as the corner of p4 (29, 145) plus (600, 200) inside it. There it
        // lies right of e1, which ends at 537, above BitBtn3, which starts at 268, and below i2,
        // which ends at 128, so the bare panel shows.
        QCOMPARE(shot.pixelColor(29 + 600, 145 + 200), face);
        // Image1 and Image3 both cover the window's corner. Finding the pixel of Image3 there
        // proves that the logo lies above the backdrop.
        QCOMPARE(QColor(shot.pixel(0, 0)), QColor(form->Image3->Picture().pixel(0, 0)));

        // Design contents.
        QCOMPARE(form->Label8->text(), QString("Downloading livery, please note this can take several \n"
                                               "minutes depending on the filesize and download speed"));
        QCOMPARE(form->Label9->text(), QString("Label9"));
        QCOMPARE(form->ProgressBar->minimum(), 0);
        QCOMPARE(form->ProgressBar->maximum(), 100);
        QCOMPARE(form->ProgressBar->value(), 0);
        QVERIFY(!form->sl1->isChecked());
        QCOMPARE(form->sl1->text(), QString("Select all liveries"));
        QVERIFY(!form->m1->isReadOnly());
        QCOMPARE(form->m1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(form->m1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(form->m1->frameShape(), QFrame::NoFrame);
        for (QComboBox *combo : {form->cb1, form->cb2, form->cb3, form->cb4, form->cb5, form->cb6}) {
            QVERIFY(!combo->isEditable());
            // sizeHintForRow gives -1 when the row doesn't exist. An empty combo box is therefore
            // counted as 16 and passes, and one with entries must really have rows 16 pixels high.
            QCOMPARE(combo->view()->sizeHintForRow(0) > 0 ? combo->view()->sizeHintForRow(0) : 16, 16);
        }
        // cb2 has its fixed entries from the start, so this row is sure to exist and is measured
        // without the fallback used above.
        QCOMPARE(form->cb2->view()->sizeHintForRow(1), 16);
        QCOMPARE(form->Label1->buddy(), form->cb1);
        QCOMPARE(form->Label3->buddy(), form->e1);
        QCOMPARE(form->Label5->buddy(), form->cb4);
    }

    void selectingFromTheProgramRaisesNoEvent()
    {
        auto form = MakeForm(Reg::Both);
        // QComboBox sends activated only for a user's choice, not for setCurrentIndex. The start
        // sequence can thus select a simulator without triggering the lookup that a user's choice
        // causes; a handler on currentIndexChanged would break that.
        QSignalSpy spy(form->cb2, &QComboBox::activated);
        form->cb2->setCurrentIndex(2);
        QCOMPARE(spy.count(), 0);
        // Not the user's choice: e1 keeps the FS9 path.
        QCOMPARE(form->e1->text(), QString(Fs9Path));
    }

    void links()
    {
        UrlRecorder recorder;
        // The recorder must outlive its registration. It is declared before the form and so is
        // destroyed after it.
        QDesktopServices::setUrlHandler("http", &recorder, "open");
        auto form = MakeForm(Reg::NoFile);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTest::mouseClick(form->BitBtn5, Qt::LeftButton);
        // The point lies well inside the logo's box of 401 by 121.
        QTest::mouseClick(form->Image3, Qt::LeftButton, {}, QPoint(200, 60));
        // Done before the comparisons, because a failing one returns at once and would leave the
        // handler pointing at a destroyed recorder.
        QDesktopServices::unsetUrlHandler("http");
        // The order follows the clicks: the help button adds /FAQ to the vendor's address, and the
        // logo opens the bare address.
        QCOMPARE(recorder.urls, (QList<QUrl>{QUrl("http://vendor.test/FAQ"), QUrl("http://vendor.test")}));
        QVERIFY(dialogs_.boxes.isEmpty());
        // With no catalogue base in the options, the form derives it from the vendor's address by
        // adding /skinwell/.
        QCOMPARE(form->CatalogueBase(), std::string("http://vendor.test/skinwell/"));
    }

    void optionsChooseCatalogueAndRegistry()
    {
        // Without prefixes of its own the form reads the user's: here a home with only ~/.wine.
        test::UserEnvironment env(dir_->Path() / "home");
        dir_->MakeDir("home/.wine/drive_c");
        FormOptions options;
        // The given base is used unchanged, without the /skinwell/ part that a derived one gets.
        // The vendor's address is left unset, so it must fall back to the value built in at
        // compile time.
        options.catalogueBase = "http://127.0.0.1:1/cat/";
        options.dialogs = &dialogs_;
        TForm1 form(options);
        QCOMPARE(form.CatalogueBase(), std::string("http://127.0.0.1:1/cat/"));
        QCOMPARE(form.VendorUrl(), std::string(SKINWELL_VENDOR_URL));
#ifndef _WIN32
        // (Windows has no prefixes: the registry is the system's.)
        QCOMPARE(form.WinePrefixes(), std::vector<std::filesystem::path>{dir_->Path() / "home" / ".wine"});
#endif
    }

    void closeButtonClosesTheWindow()
    {
        auto form = MakeForm(Reg::NoFile);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // The event loop, and with it the program, ends when the window closes (a tool window
        // would not end it by Qt's default). The second timer only keeps a fault from hanging the run.
        QTimer::singleShot(0, form.get(), [&] { QTest::mouseClick(form->BitBtn4, Qt::LeftButton); });
        QTimer guard;
        guard.setSingleShot(true);
        // The code 99 differs from the 0 of a normal end, so running into the 20 seconds fails the
        // comparison below instead of passing as a proper close.
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(20000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!form->isVisible());
        QVERIFY(dialogs_.boxes.isEmpty());
    }

    // The kind of failure is coded in the last column: empty for success, "reader" for some
    // message of the image reader whose wording isn't fixed, and otherwise the exact text, with
    // "@" filled in by Expected.
    void loadPicture_data()
    {
        QTest::addColumn<QString>("file");    // written into the working folder; empty: none
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("path"); // the program path to load
        QTest::addColumn<QSize>("size");      // invalid: the load fails
        QTest::addColumn<QString>("failure");
        QByteArray jpeg, bmp;
        {
            // The pictures are read and built once and then shared by the rows. The bitmap's 7 by
            // 5 differs from the jpeg's 256 by 128, so a size also tells which picture was loaded.
            QFile art(SKINWELL_ART_DIR "/thumbnail.jpg");
            QVERIFY(art.open(QIODevice::ReadOnly));
            jpeg = art.readAll();
            QImage small(7, 5, QImage::Format_RGB32);
            small.fill(Qt::red);
            QBuffer buffer(&bmp);
            buffer.open(QIODevice::WriteOnly);
            small.save(&buffer, "BMP");
        }
        QTest::newRow("jpeg") << "thumbnail.jpg" << jpeg << QByteArray("thumbnail.jpg") << QSize(256, 128) << "";
        // The file is written with a slash and loaded with a backslash, so the program path has to
        // be translated for the system.
        QTest::newRow("bitmap in a folder, backslashes")
            << "pics/a.bmp" << bmp << QByteArray("pics\\a.bmp") << QSize(7, 5) << "";
        QTest::newRow("extension in capitals") << "A.JPG" << jpeg << QByteArray("A.JPG") << QSize(256, 128) << "";
        QTest::newRow("missing") << "" << QByteArray() << QByteArray("none\\thumbnail.jpg") << QSize()
                                 << "Cannot open file \"@none/thumbnail.jpg\". No such file or directory";
        QTest::newRow("a folder") << "" << QByteArray() << QByteArray("folder.jpg") << QSize()
                                  << "Cannot open file \"@folder.jpg\". Is a directory";
        QTest::newRow("no extension") << "pic" << jpeg << QByteArray("pic") << QSize()
                                      << "Unknown picture file extension ()";
        QTest::newRow("not a jpeg") << "bad.jpg" << QByteArray("not a picture") << QByteArray("bad.jpg")
                                    << QSize() << "reader";
        // Read by the extension: a bitmap named .jpg is rejected by the JPEG reader.
        QTest::newRow("bitmap named jpg") << "b.jpg" << bmp << QByteArray("b.jpg") << QSize() << "reader";
        QTest::newRow("empty bmp") << "e.bmp" << QByteArray() << QByteArray("e.bmp") << QSize() << "reader";
        // The file exists but its content is no picture, so the message shows that the extension
        // alone decides the refusal.
        QTest::newRow("png") << "p.png" << QByteArray("x") << QByteArray("p.png") << QSize()
                             << "Unknown picture file extension (.png)";
    }
    void loadPicture()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, path);
        QFETCH(QSize, size);
        QFETCH(QString, failure);
        dir_->MakeDir("pics");
        // A folder whose name ends in .jpg passes the check of the extension and fails only when
        // it is opened.
        dir_->MakeDir("folder.jpg");
        if (!file.isEmpty())
            dir_->Write(file.toStdString(), bytes.toStdString());
        auto form = MakeForm(Reg::NoFile);
        QImage earlier(3, 3, QImage::Format_RGB32);
        // The size of 3 by 3 occurs in no row, so it shows later whether the earlier picture was
        // kept. Only the size is compared, so the pixels needn't be filled.
        form->i2->SetPicture(earlier);
        try {
            form->LoadPicture(form->i2, path.toStdString());
            // Reached only when nothing was thrown, so a row with an invalid size has to fail
            // here. The catch block holds the opposite check for an unexpected exception.
            QVERIFY2(size.isValid(), "no failure");
            QCOMPARE(form->i2->Picture().size(), size);
        } catch (const std::runtime_error &e) {
            QVERIFY2(!size.isValid(), e.what());
            QString text = QString::fromStdString(e.what());
            // The reader's wording may differ between Qt versions and plugins. It is enough that
            // there is a text and that the failure doesn't come from opening the file.
            if (failure == "reader")
                QVERIFY2(!text.isEmpty() && !text.startsWith("Cannot open"), e.what());
            else
                QCOMPARE(text, Expected(failure));
            QCOMPARE(form->i2->Picture().size(), QSize(3, 3)); // the earlier picture stays
        }
    }

    // Label9 has to fit itself to its text at once. The checks follow each setText directly, so a
    // resize that waits for the event loop would come too late for them.
    void progressFiguresAreNotCutOff()
    {
        auto form = MakeForm(Reg::NoFile);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->p4->hide();
        // p3 is a child of p2, so it can only become visible once p2 is shown.
        form->p2->show();
        // Text set before the panel first shows, then while it shows, without the event loop running.
        form->Label9->setText("0.00 MB/16.00 MB");
        form->p3->show();
        QVERIFY(form->Label9->width() >= form->Label9->sizeHint().width());
        QCOMPARE(form->Label9->pos(), QPoint(416, 168));
        // A figure too wide to fit from the design corner moves left, staying whole on the panel.
        form->Label9->setText("12.75 MB/160.00 MB");
        QVERIFY(form->Label9->width() > 53);
        QVERIFY(form->Label9->width() >= form->Label9->sizeHint().width());
        QCOMPARE(form->Label9->y(), 168);
        QVERIFY(form->Label9->x() <= 416);
        QVERIFY(form->p3->contentsRect().contains(form->Label9->geometry()));
        // Never smaller than its design box, and back at its corner.
        form->Label9->setText("1");
        QCOMPARE(form->Label9->pos(), QPoint(416, 168));
        QCOMPARE(form->Label9->width(), 53);
        QVERIFY(form->Label9->height() >= 20);
    }

    void realBoxes_data()
    {
        QTest::addColumn<bool>("error");
        QTest::addColumn<int>("icon");
        QTest::newRow("message") << false << int(QMessageBox::NoIcon);
        QTest::newRow("error") << true << int(QMessageBox::Critical);
    }
    // Uses the form's own message boxes instead of the recorder, so something has to press OK or
    // the test would wait forever.
    void realBoxes()
    {
        QFETCH(bool, error);
        QFETCH(int, icon);
        FormOptions options;
        // This folder doesn't exist, so no simulator is found and no box can come up during
        // construction, where nobody would close it.
        options.winePrefixes = {dir_->Path() / "none"};
        TForm1 form(options); // the real message boxes
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        struct Seen {
            bool found = false;
            int icon = -1;
            int buttons = 0;
            QString caption, text;
            int width = 0;
        } seen;
        // ShowError and ShowMessage return only after the box is closed, so the answer has to be
        // scheduled beforehand. The timer fires in the box's own event loop, when the box is the
        // active modal widget.
        QTimer::singleShot(0, &form, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // All values are copied before the click, because the box may be gone once it is
            // closed.
            seen = {true, int(box->icon()), int(box->buttons().size()), box->windowTitle(), box->text(), box->width()};
            box->button(QMessageBox::Ok)->click();
        });
        if (error)
            form.ShowError("Invalid filename");
        else
            form.ShowMessage("Installation completed");
        QVERIFY(seen.found);
        QCOMPARE(seen.icon, icon);
        QCOMPARE(seen.buttons, 1);
        QCOMPARE(seen.caption, QString("Mainwindowtest"));
        // The error text gets a full stop by the rule shown in errorBoxText, while a plain message
        // is shown unchanged.
        QCOMPARE(seen.text, QString(error ? "Invalid filename." : "Installation completed"));
        // Room for the caption beside the window manager's caption buttons: openbox's default
        // theme shows "Skinwell" whole from 182 pixels on.
        QVERIFY2(seen.width >= 200, qPrintable(QString::number(seen.width)));
    }

    // Saves one picture for each state of the window. The panels are switched by hand and their
    // lists filled directly, so no removal or download has to run.
    void screenshots()
    {
        // A package in downloads and the default picture, so the install panel shows one at start.
        std::filesystem::copy_file(SKINWELL_ART_DIR "/thumbnail.jpg", dir_->Path() / "thumbnail.jpg");
        dir_->Write("downloads/Skylark_House/installerinfo.txt",
                    skinwell::test::Crlf({"[fltsim.xx]", "title=ZVR Skylark 200 House colours", "texture=House",
                                          "ui_variation=House colours 2008", "productfolder=Skylark-200"}));
        dir_->MakeDir("downloads/Skylark_House/texture.House");
        auto form = MakeForm(Reg::Both);
        // What the other panels would show once filled.
        form->cb3->addItem("ZVR_Skylark_200");
        form->cb4->addItem("House colours 2008");
        form->cb5->addItem("Skylark 200");
        form->cb6->addItem("Northern Air");
        // The relative name is looked up in the working folder, where the picture was copied
        // above.
        form->LoadPicture(form->i3, "thumbnail.jpg");
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // mkpath creates missing parent folders as well and also succeeds when the folder is
        // already there.
        QDir().mkpath(SKINWELL_SHOTS_DIR);
        auto shoot = [&](const char *file) {
            QVERIFY(form->grab().save(QString(SKINWELL_SHOTS_DIR "/") + file));
        };
        // Calls the button's handler directly to bring the install panel forward, without sending
        // a mouse click.
        form->BitBtn10Click();
        shoot("main-install.png");
        form->p4->hide();
        form->p2->hide();
        form->p1->show();
        shoot("main-removal.png");
        form->p1->hide();
        form->p2->show();
        shoot("main-catalogue.png");
        // The bar and the text agree: 5.60 of 16.00 MB is 35 percent.
        form->ProgressBar->setValue(35);
        form->Label9->setText("5.60 MB/16.00 MB");
        // Shown after p2, its parent, so that the progress panel appears on top of the catalogue
        // panel in the last picture.
        form->p3->show();
        shoot("main-progress.png");
        QVERIFY(dialogs_.boxes.isEmpty());
    }
};

// The macro supplies main() with a QApplication, which the widgets need. The moc file is included
// after it because the classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
