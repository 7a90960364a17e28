// The start of the real window on a world that a killed install left half done: the message
// that says what was undone and where, and then exactly the earlier state on disk; and a
// killed removal finished. The leftovers are real: the core install or removal is run in a child
// process that ends itself (no clean-up) at a file call late in its work.
#include <QLineEdit>
#include <QtTest>

#include <QApplication>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "app/Unit1.h"
#include "gui/GuiSupport.h"
#include "install/Install.h"
#include "install/LiveryRemoval.h"
#include "platform/FileFault.h"
#include "platform/WinPath.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace skinwell;
using skinwell::test::Crlf;
using skinwell::test::ReadFile;
using skinwell::test::TreeOf;

namespace {

using Tree = std::map<std::string, std::string>;

const std::string ConfigText = Crlf({"[fltsim.0]", "title=Petrel House", "texture=House", "ui_variation=House", "",
                                     "[General]", "atc_type=PETREL"});

// A prefix with FS9 at C:\FS9 (the product ZVR_Petrel_Jet) and the package PolarExpress in
// downloads.
struct World {
    test::TempDir tmp;
    test::WinePrefix prefix{tmp / "prefix"};
    fs::path work = tmp.MakeDir("work");
    test::WorkingDirGuard cwd{work};
    test::RecordingDialogs dialogs;
    std::unique_ptr<TForm1> form;
    fs::path product = prefix.DriveC() / "FS9" / "Aircraft" / "ZVR_Petrel_Jet";

    // A child process's view of the world its test made.
    explicit World(const fs::path &existing) : tmp(existing) {}

    World()
    {
#ifndef _WIN32
        // Drive letters name this world's prefix (a window of an earlier world chose its own).
        SetDrivePrefix(prefix.Dir());
#endif
        prefix.RegisterSimulators("C:\\FS9", std::nullopt);
        tmp.Write("prefix/drive_c/FS9/Aircraft/ZVR_Petrel_Jet/aircraft.cfg", ConfigText);
        tmp.Write("prefix/drive_c/FS9/Aircraft/ZVR_Petrel_Jet/texture.House/a.bmp", "house");
        tmp.Write("work/downloads/PolarExpress/installerinfo.txt",
                  Crlf({"[fltsim.xx]", "title=Petrel Polar Express", "texture=Polar", "ui_variation=Polar Express",
                        "productfolder=Petrel_Jet"}));
        for (const char *name : {"fuselage.bmp", "wings.bmp", "tail.bmp"})
            tmp.Write(std::string("work/downloads/PolarExpress/texture.Polar/") + name, std::string(4000, name[0]));
    }

    Tree Simulator() const { return TreeOf(prefix.DriveC()); }

    TForm1 &Open()
    {
        // What the start lists of downloads is not this test's concern.
        fs::remove_all(work / "downloads");
        fs::create_directory(work / "downloads");
        FormOptions options;
        options.winePrefixes = {prefix.Dir()};
        options.dialogs = &dialogs;
        form = std::make_unique<TForm1>(options);
        return *form;
    }
};

void InstallPolarExpress(const World &world)
{
    PackageState state;
    InstallPackage("downloads\\PolarExpress", Simulator::FS9, world.prefix.OnDriveC("C:\\FS9"), state);
}

void RemoveHouse(const World &world)
{
    RemoveLivery(world.prefix.OnDriveC("C:\\FS9\\Aircraft\\ZVR_Petrel_Jet"), 0, "House");
}

// In a child process: the install ("install") or the removal ("removal", counting its unlinks
// only) in the world of the second argument, ended at the call counted by the third.
SKINWELL_CHILD_WORK(KilledWork)
{
    const World world{fs::path(arguments.at(1))};
    const bool install = arguments.at(0) == "install";
    FileFault fault{.failCall = std::stol(arguments.at(2)), .only = install ? nullptr : "unlink", .exitCode = 77};
    SetFileFault(&fault);
    try {
        if (install)
            InstallPolarExpress(world);
        else
            RemoveHouse(world);
    } catch (...) {
    }
    return 0;
}

// Runs the work in a child process that ends itself at the call; true when it was ended there.
bool KilledAt(const World &world, const char *work, long call)
{
    return test::RunChild("KilledWork", {work, world.tmp.Path().string(), std::to_string(call)}).exitCode == 77;
}

// The number of file calls the work makes, in a world of its own.
long CallsOf(const std::function<void(const World &)> &work)
{
    World world;
    FileFault count;
    SetFileFault(&count);
    work(world);
    SetFileFault(nullptr);
    return count.calls;
}

} // namespace

class RecoveryGuiTest : public QObject {
    Q_OBJECT
private slots:
    void aKilledInstallIsTakenBackAtStart();
    void aKilledRemovalIsFinishedAtStart();
};

// Killed when aircraft.cfg already names the new livery and its textures are there, but before
// the change was committed: the start takes all of it back and says so.
void RecoveryGuiTest::aKilledInstallIsTakenBackAtStart()
{
    const long calls = CallsOf(InstallPolarExpress);
    bool found = false;
    for (long call = calls - 1; call > 0 && !found; --call) {
        World world;
        const Tree before = world.Simulator();
        QVERIFY(KilledAt(world, "install", call));
        const std::string config = ReadFile(world.product / "aircraft.cfg");
        if (!fs::exists(world.product / ".aircraft.cfg.journal"))
            continue; // killed after the commit: the install is whole
        if (config.find("ui_variation=Polar Express") == std::string::npos)
            continue; // killed before aircraft.cfg named it
        found = true;
        QVERIFY(fs::exists(world.product / "texture.Polar" / "fuselage.bmp"));
        QVERIFY(world.Simulator() != before);

        world.Open();
        QCOMPARE(world.dialogs.Texts(),
                 QStringList{"An installation of \"Polar Express\" into ZVR_Petrel_Jet was interrupted and has been "
                             "undone."});
        QVERIFY(world.Simulator() == before);
        QCOMPARE(world.form->e1->text(), QString::fromStdString(world.prefix.OnDriveC("C:\\FS9")));
    }
    QVERIFY(found);
}

// Killed after the save, with the texture folder partly deleted: the start finishes the deletion.
void RecoveryGuiTest::aKilledRemovalIsFinishedAtStart()
{
    Tree after;
    {
        World finished;
        RemoveHouse(finished);
        after = finished.Simulator();
    }
    bool killed = false;
    // Counting unlinks only: the first deletions in the texture folder come after the save.
    for (long call = 0; !killed && call < 4; ++call) {
        World world;
        world.tmp.Write("prefix/drive_c/FS9/Aircraft/ZVR_Petrel_Jet/texture.House/b.bmp", "house b");
        QVERIFY(KilledAt(world, "removal", call));
        if (ReadFile(world.product / "aircraft.cfg").find("House") != std::string::npos ||
            !fs::exists(world.product / "texture.House"))
            continue; // not yet saved, or the folder already gone
        killed = true;
        world.Open();
        QCOMPARE(world.dialogs.Texts(),
                 QStringList{"A removal of \"House\" from ZVR_Petrel_Jet was interrupted and has been finished."});
        QVERIFY(world.Simulator() == after);
    }
    QVERIFY(killed);
}

// QtTest's main, or a child's work when the test started this executable again for one.
int main(int argc, char **argv)
{
    if (const std::optional<int> code = test::RunChildWorkIfAsked(argc, argv))
        return *code;
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    RecoveryGuiTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "RecoveryGuiTest.moc"
