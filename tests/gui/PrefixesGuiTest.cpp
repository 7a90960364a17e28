// The start sequence and the simulator choice on a user's home in a temp folder, with nothing
// told to the form: FS9 in ~/.wine and FSX Steam Edition in the Proton prefix of a second Steam
// library listed in libraryfolders.vdf, its folder recorded for the user as a Z: path.
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTest>

#include <filesystem>
#include <memory>

#include "app/Controls.h"
#include "app/Unit1.h"
#include "gui/GuiSupport.h"
#include "platform/WinPath.h"
#include "support/HomeWorld.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace skinwell;
using skinwell::test::Crlf;
using skinwell::test::Items;
using skinwell::test::Pick;
using skinwell::test::ReadFile;

namespace {

std::string Config(const std::string &livery)
{
    return Crlf({"[fltsim.0]", "title=" + livery, "texture=" + livery, "ui_variation=" + livery, "",
                 "[General]", "atc_type=EXAMPLE"});
}

const std::string Descriptor = Crlf({"[fltsim.xx]", "title=Example N", "texture=N", "ui_variation=Example N scheme",
                                     "productfolder=Petrel-Jet", "description=Example N livery"});

const std::string Library = "Games/SteamLibrary";
const std::string SteamFsx = Library + "/steamapps/common/FSX";

struct World {
    test::HomeWorld home;
    fs::path work = home.Home().parent_path() / "work";
    std::unique_ptr<test::WorkingDirGuard> cwd;
    test::RecordingDialogs dialogs;
    std::unique_ptr<TForm1> form;
    fs::path previousDrives = SetDrivePrefix({});

    // FS9 in ~/.wine when asked for; FSX Steam Edition under Proton always.
    explicit World(bool withFs9)
    {
        const fs::path wine = home.MakePrefix(".wine");
        if (withFs9) {
            home.Write(".wine/system.reg", test::SystemRegText("C:\\Program Files\\FS9", std::nullopt));
            home.Write(".wine/drive_c/Program Files/FS9/Aircraft/ZVR_Skylark_200/aircraft.cfg",
                       Config("Skylark House"));
        }
        home.CopyFixture("steam/libraryfolders.vdf", ".local/share/Steam/steamapps/libraryfolders.vdf");
        home.MakeSteamFsx(Library);
        home.CopyFixture("user.reg", Library + "/steamapps/compatdata/314160/pfx/user.reg");
        home.Write(SteamFsx + "/SimObjects/Airplanes/ZVR_Petrel_Jet/aircraft.cfg", Config("Petrel House"));
        home.Write(SteamFsx + "/SimObjects/Airplanes/ZVR_Storm/aircraft.cfg", Config("Storm House"));
        fs::create_directories(work / "downloads/Petrel/texture.N");
        home.Write("../work/downloads/Petrel/installerinfo.txt", Descriptor);
        home.Write("../work/downloads/Petrel/texture.N/fuselage.bmp", "petrel fuselage");
        QImage thumbnail(40, 20, QImage::Format_RGB32);
        thumbnail.fill(Qt::darkGreen);
        thumbnail.save(QString::fromStdString((work / "thumbnail.jpg").string()), "JPEG");
        cwd = std::make_unique<test::WorkingDirGuard>(work);
        FormOptions options;
        options.dialogs = &dialogs;
        form = std::make_unique<TForm1>(options);
    }
    ~World()
    {
        form.reset();
        SetDrivePrefix(previousDrives);
    }

    QString SteamPath() const { return QString::fromStdString(test::HomeWorld::ZPath(home / SteamFsx)) + "\\"; }

    // The removal tab with its first product chosen: cb3 lists the products, cb4 its liveries.
    void OpenRemoval() const
    {
        QTest::mouseClick(form->BitBtn12, Qt::LeftButton);
        Pick(form->cb3, 0);
    }
};

} // namespace

class PrefixesGuiTest : public QObject {
    Q_OBJECT
private slots:
    // Without FS9 anywhere the window opens on FSX Steam Edition's path, and a package installs
    // into its aircraft folder inside the Steam library.
    void startFindsFsxSteamEditionAndInstallsThere()
    {
        World world(false);
        TForm1 &form = *world.form;
        QCOMPARE(world.dialogs.Texts(), QStringList());
        QCOMPARE(form.cb2->currentText(), QString("FSX"));
        QCOMPARE(form.e1->text(), world.SteamPath());
        QCOMPARE(Items(form.cb1), QStringList({"Petrel"}));

        QTest::mouseClick(form.BitBtn3, Qt::LeftButton);

        QCOMPARE(world.dialogs.Texts(), QStringList({"Installation completed"}));
        const fs::path product = world.home / (SteamFsx + "/SimObjects/Airplanes/ZVR_Petrel_Jet");
        QCOMPARE(ReadFile(product / "aircraft.cfg"),
                 Crlf({"[fltsim.0]", "title=Petrel House", "texture=Petrel House", "ui_variation=Petrel House", "",
                       "", "[fltsim.1]", "title=Example N", "texture=N", "ui_variation=Example N scheme",
                       "productfolder=Petrel-Jet", "description=Example N livery", "", "[General]",
                       "atc_type=EXAMPLE"}));
        QCOMPARE(ReadFile(product / "texture.N" / "fuselage.bmp"), std::string("petrel fuselage"));
    }

    // FS9 wins at start; choosing FSX gives the Steam Edition's Z: path and its aircraft, choosing
    // FS9 again gives FS9's C: path, whose C: is ~/.wine's again, and its aircraft.
    void fs9AndFsxSteamEditionChosenInTurn()
    {
        World world(true);
        TForm1 &form = *world.form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(world.dialogs.Texts(), QStringList());
        QCOMPARE(form.cb2->currentText(), QString("FS9"));
        QCOMPARE(form.e1->text(), QString("C:\\Program Files\\FS9"));
        world.OpenRemoval();
        QCOMPARE(Items(form.cb3), QStringList({"ZVR_Skylark_200"}));
        QCOMPARE(Items(form.cb4), QStringList({"Skylark House"}));

        QTest::mouseClick(form.BitBtn10, Qt::LeftButton);
        Pick(form.cb2, 2);
        QCOMPARE(form.e1->text(), world.SteamPath());
        world.OpenRemoval();
        QCOMPARE(Items(form.cb3), QStringList({"ZVR_Petrel_Jet", "ZVR_Storm"}));
        QCOMPARE(Items(form.cb4), QStringList({"Petrel House"}));

        QTest::mouseClick(form.BitBtn10, Qt::LeftButton);
        Pick(form.cb2, 1);
        QCOMPARE(form.e1->text(), QString("C:\\Program Files\\FS9"));
        world.OpenRemoval();
        QCOMPARE(Items(form.cb3), QStringList({"ZVR_Skylark_200"}));
        QCOMPARE(Items(form.cb4), QStringList({"Skylark House"}));
        QCOMPARE(world.dialogs.Texts(), QStringList());
    }
};

QTEST_MAIN(PrefixesGuiTest)
#include "PrefixesGuiTest.moc"
