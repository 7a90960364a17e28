// The install panel driven on the real window: the package list, showing a package, and the
// install button in single and all mode, against a Wine-style prefix in a temp folder.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "app/Controls.h"
#include "aircraftcfg/FltsimRemoval.h"
#include "app/Unit1.h"
#include "gui/GuiSupport.h"
#include "platform/WinPath.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace skinwell;
using skinwell::test::Crlf;
using skinwell::test::ReadFile;

namespace {

const std::string ConfigText =
    Crlf({"[fltsim.0]", "title=Example X", "texture=X", "", "[fltsim.1]", "title=Example Y", "texture=Y", "",
          "[General]", "atc_type=EXAMPLE"});

std::string Descriptor(const std::string &letter, const std::string &product = "Example-Jet")
{
    return Crlf({"[fltsim.xx]", "title=Example " + letter, "texture=" + letter,
                 "ui_variation=Example " + letter + " scheme", "productfolder=" + product,
                 "description=Example " + letter + " livery"});
}

std::string Installed(const std::string &letter)
{
    return Crlf({"[fltsim.0]", "title=Example X", "texture=X", "", "[fltsim.1]", "title=Example Y", "texture=Y", "",
                 "", "[fltsim.2]", "title=Example " + letter, "texture=" + letter,
                 "ui_variation=Example " + letter + " scheme", "productfolder=Example-Jet",
                 "description=Example " + letter + " livery", "", "[General]", "atc_type=EXAMPLE"});
}

using FileMap = std::map<std::string, std::string>;

// Maps each name directly in the folder to its bytes. A subfolder is entered as its name with a
// slash and empty content, without being descended into, so an unexpected folder still makes a
// comparison fail.
FileMap FolderFiles(const fs::path &dir)
{
    FileMap files;
    // directory_iterator throws on a path that is not there; with this check a missing folder
    // gives an empty map, the same as an empty folder.
    if (fs::is_directory(dir))
        for (const fs::directory_entry &entry : fs::directory_iterator(dir))
            files[entry.path().filename().string() + (entry.is_directory() ? "/" : "")] =
                entry.is_directory() ? "" : ReadFile(entry.path());
    return files;
}

void WriteAt(const fs::path &path, const std::string &bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    QVERIFY(out.flush());
}

// The picture is one plain colour, so its size is what tells the tests which file is shown: 40 by
// 20 for the fallback, 64 by 32 for a package's own.
void SaveJpeg(const fs::path &path, QSize size)
{
    fs::create_directories(path.parent_path());
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QVERIFY(picture.save(QString::fromStdString(path.string()), "JPEG"));
}

// A prefix with FS9 at C:\FS9 and FSX at C:\FSX in its registry, the product ZVR_Example_Jet in
// both, and the working folder with downloads/ and the fallback thumbnail.jpg (40 by 20).
struct World {
    // Members are built in this order and destroyed in reverse. The temp folder comes first
    // because the paths below are made from it, and the form last so that it goes while the
    // dialogs it points to and its folders still exist.
    test::TempDir tmp;
    test::WinePrefix prefix{tmp / "prefix"};
    fs::path work = tmp.MakeDir("work");
    test::WorkingDirGuard cwd{work};
    test::RecordingDialogs dialogs;
    std::unique_ptr<TForm1> form;

    // The same product name lies under Aircraft in FS9 but under SimObjects/Airplanes in FSX.
    fs::path fs9Product = prefix.DriveC() / "FS9" / "Aircraft" / "ZVR_Example_Jet";
    fs::path fsxProduct = prefix.DriveC() / "FSX" / "SimObjects" / "Airplanes" / "ZVR_Example_Jet";

    World()
    {
        prefix.RegisterSimulators("C:\\FS9", "C:\\FSX");
        tmp.MakeDir("work/downloads");
        SaveJpeg(work / "thumbnail.jpg", {40, 20});
        tmp.Write("prefix/drive_c/FS9/Aircraft/ZVR_Example_Jet/aircraft.cfg", ConfigText);
        tmp.Write("prefix/drive_c/FSX/SimObjects/Airplanes/ZVR_Example_Jet/aircraft.cfg", ConfigText);
    }

    // downloads/<name> with the descriptor for <letter> and texture.<letter>/fuselage.bmp.
    void Package(const std::string &name, const std::string &letter, bool withThumbnail = false,
                 const std::string &product = "Example-Jet") const
    {
        const std::string livery = "work/downloads/" + name + "/texture." + letter + "/";
        tmp.Write("work/downloads/" + name + "/installerinfo.txt", Descriptor(letter, product));
        tmp.Write(livery + "fuselage.bmp", "package fuselage " + letter);
        if (withThumbnail)
            SaveJpeg(tmp / (livery + "thumbnail.jpg"), {64, 32});
    }

    // Call this after the packages and any faults are in place: the window fills its list and
    // shows the first package while it is being built, and errors from that already land in
    // dialogs. A second call would destroy the form an earlier reference points to.
    TForm1 &Open()
    {
        FormOptions options;
        options.winePrefixes = {prefix.Dir()};
        options.dialogs = &dialogs;
        form = std::make_unique<TForm1>(options);
        return *form;
    }

    // QComboBox sends activated only for a user's pick, not for setCurrentIndex, so the signal is
    // sent by hand after the index is set.
    void Choose(QComboBox *box, int index) const
    {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    // A program path on drive C as the program shows it: the prefix's own on Windows.
    QString OnDriveC(QString text) const
    {
        return text.replace("C:\\", QString::fromStdString(prefix.OnDriveC("C:\\")));
    }

    // The working folder as a message names it.
    QString Work() const { return ProgramToQt(NativeToProgram(fs::canonical(work))); }

    QStringList ListItems() const
    {
        QStringList items;
        for (int i = 0; i < form->cb1->count(); ++i)
            items << form->cb1->itemText(i);
        return items;
    }
};

} // namespace

class InstallGuiTest : public QObject {
    Q_OBJECT
private slots:
    void listsPackagesAndShowsTheChosenOne();
    void showPackageFailureLeavesTheLaterSteps_data();
    void showPackageFailureLeavesTheLaterSteps();
    void installsTheChosenPackage_data();
    void installsTheChosenPackage();
    void noSimulatorStopsBeforeAnythingIsWritten_data();
    void noSimulatorStopsBeforeAnythingIsWritten();
    void allModeStopsAtTheFirstFailure_data();
    void allModeStopsAtTheFirstFailure();
    void missingAircraftFilesAreReported_data();
    void missingAircraftFilesAreReported();
    void aLiveryInstalledAlreadyIsNotInstalledAgain();
};

// Entries without a dot are listed (a file too), the first is shown at start with its own
// thumbnail, another falls back to the working folder's picture, and the listed file fails at
// its descriptor with the memo left as it was.
void InstallGuiTest::listsPackagesAndShowsTheChosenOne()
{
    World world;
    world.Package("Alpha", "A", true);
    world.Package("Bravo", "B");
    // A complete package, left out of the list only because of the dot in its name.
    world.Package("Pkg.v2", "V");
    world.tmp.Write("work/downloads/notes", "a file without a dot");
    world.tmp.Write("work/downloads/readme.txt", "");
    TForm1 &form = world.Open();

    QCOMPARE(world.ListItems(), QStringList({"Alpha", "Bravo", "notes"}));
    QCOMPARE(form.cb1->currentIndex(), 0);
    QCOMPARE(world.dialogs.Texts(), QStringList());
    QCOMPARE(form.i2->Picture().size(), QSize(64, 32));
    QCOMPARE(form.m1->toPlainText(), QString("Information:\nExample A\nExample A scheme"));
    QCOMPARE(form.State.LiveryFolder, std::string("texture.A"));
    QCOMPARE(form.State.InstallerInfo, Descriptor("A"));
    // The descriptor says productfolder=Example-Jet; the state holds the folder name made from it,
    // with ZVR_ in front and the hyphen turned into an underscore.
    QCOMPARE(form.State.ProductFolder, std::string("ZVR_Example_Jet"));

    world.Choose(form.cb1, 1);
    QCOMPARE(world.dialogs.Texts(), QStringList());
    QCOMPARE(form.i2->Picture().size(), QSize(40, 20));
    QCOMPARE(form.m1->toPlainText(), QString("Information:\nExample B\nExample B scheme"));
    QCOMPARE(form.State.LiveryFolder, std::string("texture.B"));

    // Index 2 is the plain file notes, so there can be no installerinfo.txt below it.
    world.Choose(form.cb1, 2);
    QCOMPARE(world.dialogs.boxes.size(), qsizetype(1));
    QVERIFY(world.dialogs.boxes[0].error);
    QCOMPARE(world.dialogs.boxes[0].text, QString("Invalid filename."));
    QCOMPARE(form.m1->toPlainText(), QString("Information:\nExample B\nExample B scheme"));
    QCOMPARE(form.State.InstallerInfo, Descriptor("B"));
}

void InstallGuiTest::showPackageFailureLeavesTheLaterSteps_data()
{
    QTest::addColumn<QString>("fault");
    // The value "reader" stands for whatever text the picture reader gives, which is checked only
    // loosely.
    QTest::addColumn<QString>("error");   // "@thumbnail.jpg": the full path of the working folder's one
    QTest::addColumn<QSize>("picture");   // i2 afterwards
    QTest::newRow("no thumbnail anywhere")
        << "no fallback" << "Cannot open file \"@thumbnail.jpg\". No such file or directory." << QSize(64, 32);
    QTest::newRow("thumbnail the reader rejects") << "bad thumbnail" << "reader" << QSize(64, 32);
    // The picture is set before the descriptor is read. Bravo has no thumbnail of its own, so the
    // 40 by 20 fallback is already showing when this error comes.
    QTest::newRow("no descriptor") << "no descriptor" << "File not found." << QSize(40, 20);
}

// Choosing Bravo after Alpha: the steps before the failure are done (the livery folder always, the
// picture when the descriptor fails), the later ones keep Alpha's memo and values.
void InstallGuiTest::showPackageFailureLeavesTheLaterSteps()
{
    QFETCH(QString, fault);
    QFETCH(QString, error);
    QFETCH(QSize, picture);
    World world;
    world.Package("Alpha", "A", true);
    world.Package("Bravo", "B");
    // Alpha brings its own thumbnail, so the window still opens without an error and the fault
    // appears only when Bravo is chosen.
    if (fault == "no fallback")
        fs::remove(world.work / "thumbnail.jpg");
    if (fault == "bad thumbnail")
        world.tmp.Write("work/downloads/Bravo/texture.B/thumbnail.jpg", "not a picture");
    if (fault == "no descriptor")
        fs::remove(world.work / "downloads/Bravo/installerinfo.txt");
    TForm1 &form = world.Open();
    QCOMPARE(world.dialogs.Texts(), QStringList());

    world.Choose(form.cb1, 1);

    QCOMPARE(world.dialogs.boxes.size(), qsizetype(1));
    QVERIFY(world.dialogs.boxes[0].error);
    const QString text = world.dialogs.boxes[0].text;
    // The reader's wording is not fixed here; it must only be non-empty and differ from the error
    // for a file that cannot be opened.
    if (error == "reader")
        QVERIFY2(!text.isEmpty() && !text.startsWith("Cannot open"), qPrintable(text));
    else
        QCOMPARE(text, QString(error).replace("@thumbnail.jpg",
                                             ProgramToQt(NativeToProgram(world.work / "thumbnail.jpg"))));
    QCOMPARE(form.i2->Picture().size(), picture);
    QCOMPARE(form.State.LiveryFolder, std::string("texture.B"));
    QCOMPARE(form.m1->toPlainText(), QString("Information:\nExample A\nExample A scheme"));
    QCOMPARE(form.State.InstallerInfo, Descriptor("A"));
    QCOMPARE(form.State.ProductFolder, std::string("ZVR_Example_Jet"));
}

void InstallGuiTest::installsTheChosenPackage_data()
{
    // The index in cb2: 0 is no simulator, 1 is FS9 and 2 is FSX.
    QTest::addColumn<int>("simulator");
    QTest::addColumn<bool>("fsx");
    QTest::newRow("FS9") << 1 << false;
    QTest::newRow("FSX") << 2 << true;
}

// The exact new aircraft.cfg and the copied files; for FSX the texbase bitmaps the package lacks
// join its own, whose fuselage.bmp wins.
void InstallGuiTest::installsTheChosenPackage()
{
    QFETCH(int, simulator);
    QFETCH(bool, fsx);
    World world;
    world.Package("Alpha", "A");
    world.Package("Charlie", "C", true);
    const fs::path product = fsx ? world.fsxProduct : world.fs9Product;
    for (const fs::path &each : {world.fs9Product, world.fsxProduct}) {
        WriteAt(each / "texbase" / "fuselage.bmp", "base fuselage");
        WriteAt(each / "texbase" / "Wings.BMP", "base wings");
    }
    TForm1 &form = world.Open();
    world.Choose(form.cb2, simulator);
    QCOMPARE(form.e1->text(), world.OnDriveC(fsx ? "C:\\FSX" : "C:\\FS9"));
    world.Choose(form.cb1, 1);

    form.BitBtn3->click();

    QCOMPARE(world.dialogs.Texts(), QStringList({"Installation completed"}));
    QCOMPARE(ReadFile(product / "aircraft.cfg"), Installed("C"));
    FileMap expected{{"fuselage.bmp", "package fuselage C"},
                     {"thumbnail.jpg", world.tmp.Read("work/downloads/Charlie/texture.C/thumbnail.jpg")}};
    if (fsx)
        expected["Wings.BMP"] = "base wings";
    QVERIFY(FolderFiles(product / "texture.C") == expected);
    QCOMPARE(ReadFile((fsx ? world.fs9Product : world.fsxProduct) / "aircraft.cfg"), ConfigText);
    QCOMPARE(form.cb1->currentIndex(), 1);
    QCOMPARE(form.State.InstallerInfo.substr(0, 10), std::string("[fltsim.2]"));
}

void InstallGuiTest::noSimulatorStopsBeforeAnythingIsWritten_data()
{
    QTest::addColumn<bool>("all");
    QTest::addColumn<bool>("descriptor"); // the first package has its installerinfo.txt
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("single") << false << true << QStringList{"Please select FS"};
    QTest::newRow("all") << true << true << QStringList{"Please select FS"};
    // Single mode reads the package before the guard, all mode reads none.
    QTest::newRow("single, no descriptor")
        << false << false
        << QStringList{"error: \"@work\\downloads\\Alpha\\installerinfo.txt\": File not found."};
    QTest::newRow("all, no descriptor") << true << false << QStringList{"Please select FS"};
}

// "Please select FS" once in either mode, after the package's own file error in single mode; all
// mode reads no package, so the shown one stays the current package; "Installation completed"
// does not follow.
void InstallGuiTest::noSimulatorStopsBeforeAnythingIsWritten()
{
    QFETCH(bool, all);
    QFETCH(bool, descriptor);
    QFETCH(QStringList, boxes);
    World world;
    world.Package("Alpha", "A");
    world.Package("Bravo", "B");
    world.Package("Charlie", "C");
    if (!descriptor)
        fs::remove(world.work / "downloads/Alpha/installerinfo.txt");
    TForm1 &form = world.Open();
    world.Choose(form.cb2, 0);
    form.sl1->setChecked(all);
    world.dialogs.Clear();

    form.BitBtn3->click();

    QCOMPARE(world.dialogs.Texts(), boxes.replaceInStrings("@work", world.Work()));
    QCOMPARE(ReadFile(world.fs9Product / "aircraft.cfg"), ConfigText);
    QVERIFY(FolderFiles(world.fs9Product) == (FileMap{{"aircraft.cfg", ConfigText}}));
    QCOMPARE(form.State.LiveryFolder, std::string("texture.A"));
}

void InstallGuiTest::allModeStopsAtTheFirstFailure_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");
    QTest::newRow("no descriptor") << "no descriptor"
                                   << "error: The package \"Bravo\" could not be installed:\n"
                                      "\"@work\\downloads\\Bravo\\installerinfo.txt\": File not found.\n"
                                      "Installed before it: \"Alpha\".";
    QTest::newRow("aircraft not installed") << "no aircraft"
                                            << "error: The package \"Bravo\" could not be installed:\n"
                                               "ZVR_Albatross is not installed in FS9: "
                                               "\"C:\\FS9\\Aircraft\\ZVR_Albatross\" does not exist.\n"
                                               "Installed before it: \"Alpha\".";
}

// The second of three packages fails: the first is installed, the error names the package, why
// it failed and what was installed before it; the third is not handled, and no "Installation
// completed".
void InstallGuiTest::allModeStopsAtTheFirstFailure()
{
    QFETCH(QString, fault);
    QFETCH(QString, error);
    World world;
    world.Package("Alpha", "A");
    world.Package("Bravo", "B", false, fault == "no aircraft" ? "Albatross" : "Example-Jet");
    if (fault == "no descriptor")
        fs::remove(world.work / "downloads/Bravo/installerinfo.txt");
    world.Package("Charlie", "C");
    TForm1 &form = world.Open();
    form.sl1->setChecked(true);

    form.BitBtn3->click();

    QCOMPARE(world.dialogs.Texts(), QStringList({world.OnDriveC(error).replace("@work", world.Work())}));
    QCOMPARE(ReadFile(world.fs9Product / "aircraft.cfg"), Installed("A"));
    QVERIFY(FolderFiles(world.fs9Product / "texture.A") == (FileMap{{"fuselage.bmp", "package fuselage A"}}));
    QVERIFY(!fs::exists(world.fs9Product / "texture.B"));
    QVERIFY(!fs::exists(world.fs9Product / "texture.C"));
    QVERIFY(!fs::exists(world.prefix.DriveC() / "FS9" / "Aircraft" / "ZVR_Albatross"));
}

void InstallGuiTest::missingAircraftFilesAreReported_data()
{
    QTest::addColumn<int>("simulator");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");
    QTest::newRow("aircraft folder") << 1 << "no folder"
                                     << "error: ZVR_Example_Jet is not installed in FS9: "
                                        "\"C:\\FS9\\Aircraft\\ZVR_Example_Jet\" does not exist.";
    QTest::newRow("aircraft folder in FSX") << 2 << "no folder"
                                            << "error: ZVR_Example_Jet is not installed in FSX: "
                                               "\"C:\\FSX\\SimObjects\\Airplanes\\ZVR_Example_Jet\" does not exist.";
    QTest::newRow("aircraft.cfg") << 1 << "no aircraft.cfg"
                                  << "error: \"C:\\FS9\\Aircraft\\ZVR_Example_Jet\\aircraft.cfg\": File not found.";
    QTest::newRow("read-only aircraft.cfg")
        << 1 << "read-only" << "error: \"C:\\FS9\\Aircraft\\ZVR_Example_Jet\\aircraft.cfg\": File access denied.";
}

// What is wrong and where, before anything is written.
void InstallGuiTest::missingAircraftFilesAreReported()
{
    QFETCH(int, simulator);
    QFETCH(QString, fault);
    QFETCH(QString, error);
    World world;
    world.Package("Alpha", "A");
    const fs::path product = simulator == 1 ? world.fs9Product : world.fsxProduct;
    if (fault == "no folder")
        fs::remove_all(product);
    if (fault == "no aircraft.cfg")
        fs::remove(product / "aircraft.cfg");
    if (fault == "read-only")
        fs::permissions(product / "aircraft.cfg", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    const std::map<std::string, std::string> before = test::TreeOf(world.prefix.DriveC());
    TForm1 &form = world.Open();
    world.Choose(form.cb2, simulator);
    world.dialogs.Clear();

    form.BitBtn3->click();

    QCOMPARE(world.dialogs.Texts(), QStringList({world.OnDriveC(error)}));
    QVERIFY(test::TreeOf(world.prefix.DriveC()) == before);
}

// A livery the aircraft has already is refused before anything is written: a second click on
// INSTALL, and a package of another name for the same texture folder. With "Select all
// liveries" such packages are passed over and named under "Installation completed", and the
// others are installed.
void InstallGuiTest::aLiveryInstalledAlreadyIsNotInstalledAgain()
{
    World world;
    world.Package("Alpha", "A");
    world.Package("Bravo", "B");
    world.Package("Charlie", "C");
    world.Package("Charlie_copy", "C");
    TForm1 &form = world.Open();

    form.BitBtn3->click();
    QCOMPARE(world.dialogs.Texts(), QStringList({"Installation completed"}));
    const std::map<std::string, std::string> once = test::TreeOf(world.prefix.DriveC());
    world.dialogs.Clear();
    form.BitBtn3->click();
    QCOMPARE(world.dialogs.Texts(),
             QStringList({"error: \"Example A\" is already installed in ZVR_Example_Jet ([fltsim.2])."}));
    QVERIFY(test::TreeOf(world.prefix.DriveC()) == once);

    world.dialogs.Clear();
    form.sl1->setChecked(true);
    form.BitBtn3->click();
    QCOMPARE(world.dialogs.Texts(),
             QStringList({"Installation completed\n"
                          "\"Example A\" is already installed in ZVR_Example_Jet ([fltsim.2]).\n"
                          "\"Example C\" is already installed in ZVR_Example_Jet ([fltsim.4])."}));
    QCOMPARE(ListUiVariations(ReadFile(world.fs9Product / "aircraft.cfg")),
             (std::vector<std::string>{"Example A scheme", "Example B scheme", "Example C scheme"}));
    QVERIFY(FolderFiles(world.fs9Product / "texture.B") == (FileMap{{"fuselage.bmp", "package fuselage B"}}));
}

// Supplies a main that creates the application object the widgets need and then runs the test
// slots.
QTEST_MAIN(InstallGuiTest)
#include "InstallGuiTest.moc"
