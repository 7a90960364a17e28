// The removal panel on a Wine-style prefix: listing products and liveries, removing a livery's
// section and its texture folder, the cases where the livery cannot be told, and the guard.
#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QTest>

#include <array>
#include <filesystem>
#include <memory>

#include "app/Controls.h"
#include "app/Unit1.h"
#include "gui/GuiSupport.h"
#include "support/TempDir.h"

using namespace skinwell;
using skinwell::test::Items;
using skinwell::test::Pick;
using skinwell::test::Crlf;
using skinwell::test::RecordingDialogs;
using skinwell::test::TempDir;
using skinwell::test::WinePrefix;
using skinwell::test::WorkingDirGuard;
namespace fs = std::filesystem;

namespace {

// Compared whole with the recorded dialog texts, so a change of one of the program's messages
// needs the same change here, letter for letter.
const QString NotFound = "The chosen livery could not be found in aircraft.cfg. Nothing was changed.";
const QString Removed = "Removed succesfully";
const QString ChooseFirst = "Please choose an aircraft and a livery to remove.";

// One section as the tests lay it and expect it back. The empty last element makes the text end in
// a line break, so the next section or [General] can be appended and its header still starts on a
// line of its own.
std::string Section(int number, const std::string &name, const std::string &texture)
{
    return Crlf({"[fltsim." + std::to_string(number) + "]", "title=Demo " + name, "sim=demo", "texture=" + texture,
                 "ui_variation=" + name, "description=" + name + " livery", ""});
}
std::string Section(int number, const std::string &name) { return Section(number, name, name); }

const std::string General = Crlf({"[General]", "atc_type=DEMO"});
const std::string Demo = Section(0, "Alpha") + Section(1, "Bravo") + Section(2, "Charlie") + General;

// The sections L0, L1 and so on, without the one at index skip. The name follows i but the header
// number follows n, which counts only the sections written: Sections(12, 3) puts L4 under
// [fltsim.3] and L11 under [fltsim.10], which is what a file looks like after L3 was removed. The
// default -1 equals no index, so nothing is left out.
std::string Sections(int count, int skip = -1)
{
    std::string text;
    for (int i = 0, n = 0; i < count; ++i)
        if (i != skip)
            text += Section(n++, "L" + std::to_string(i));
    return text;
}

QStringList Names(std::initializer_list<const char *> names)
{
    QStringList list;
    for (const char *name : names)
        list << name;
    return list;
}

} // namespace

// Every test works through the real window: it lays files in a fresh temporary folder, presses the
// buttons as a user would, and then compares the recorded messages, the bytes of aircraft.cfg, the
// folders on disk and the lists shown. QtTest calls init and cleanup around each test and each
// data row, so no row sees the files of another.
class RemovalGuiTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> dir_;
    // The program looks for folders such as downloads relative to the working directory, so this
    // guard has to stand before a window is opened.
    std::unique_ptr<WorkingDirGuard> cwd_;
    std::unique_ptr<WinePrefix> prefix_;
    // Handed to each window by address, so it must outlive them. It is a plain member shared by
    // all tests, which is why init clears it and why a test clears it between two actions whose
    // messages it checks apart.
    RecordingDialogs dialogs_;
    std::unique_ptr<TForm1> form_;

    // The three paths are worked out anew from prefix_ at each call, so they can be used only
    // between init and cleanup.
    fs::path Aircraft() const { return prefix_->DriveC() / "FS9" / "Aircraft"; }
    fs::path Product() const { return Aircraft() / "ZVR_Demo"; }
    fs::path Config() const { return Product() / "aircraft.cfg"; }

    // The product ZVR_Demo with its aircraft.cfg and a texture folder with one file per given name
    // (folders are made below the product folder).
    void LayProduct(const std::string &config, std::initializer_list<std::string> textureFolders)
    {
        // Write takes a path below the temporary folder, hence the conversion of the absolute
        // path.
        dir_->Write(fs::relative(Config(), dir_->Path()).string(), config);
        // A name may hold a slash: "texture.Bravo/sub" puts a.bmp into a subfolder. The names are
        // UTF-8 text and pass through Utf8Path so that "texture.Café" gets the right name on disk
        // whatever the platform's narrow encoding.
        for (const std::string &folder : textureFolders)
            dir_->Write(fs::relative(Product() / test::Utf8Path(folder) / "a.bmp", dir_->Path()).string(), "bitmap");
    }

    // Presses the tab button, which lists the products again with none chosen, and then picks the
    // named one, which fills the livery list. A name that is not listed fails the test here, and
    // Pick is not reached with -1.
    void OpenProduct(const QString &name = "ZVR_Demo")
    {
        QTest::mouseClick(form_->BitBtn12, Qt::LeftButton);
        const int index = form_->cb3->findText(name);
        QVERIFY(index >= 0);
        Pick(form_->cb3, index);
    }

    // Presses the remove button with the livery at position k, counted from 0 in the order of the
    // list and not by section number. A negative k leaves the selection as it is, for a list that
    // has nothing to pick.
    void Remove(int k)
    {
        if (k >= 0)
            Pick(form_->cb4, k);
        QTest::mouseClick(form_->BitBtn6, Qt::LeftButton);
    }

    // A window on the world (again, as the user opening the program again).
    void Reopen()
    {
        // The old window goes first. Assigning the new one directly would build it while the old
        // one still lives, and two windows would share the same folder and recorder for a moment.
        form_.reset();
        FormOptions options;
        options.winePrefixes = {prefix_->Dir()}; // none: the user picks FS9 and types its path
        options.dialogs = &dialogs_;
        form_ = std::make_unique<TForm1>(options);
        // No simulator is registered in this prefix, so the choice is made by hand. Index 0 stands
        // for no simulator chosen, the state that withoutSimulatorNothingHappens sets up.
        form_->cb2->setCurrentIndex(1);
        form_->e1->setText(QString::fromStdString(prefix_->OnDriveC("C:\\FS9")));
        form_->show();
        // The tests send mouse clicks and ask for visible panels, both of which need a window that
        // is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }

private slots:
    void init()
    {
        // The order matters: the guard and the prefix need the temporary folder, Aircraft() needs
        // the prefix, and the window comes last because it reads the disk as it starts.
        dir_ = std::make_unique<TempDir>();
        cwd_ = std::make_unique<WorkingDirGuard>(dir_->Path());
        prefix_ = std::make_unique<WinePrefix>(dir_->Path() / "prefix");
        fs::create_directories(Aircraft());
        dialogs_.Clear();
        Reopen();
    }
    void cleanup()
    {
        // The reverse of init: the window goes while its files still exist, and the guard goes
        // before the folder it points into, because Windows does not delete a directory that is
        // some process's working directory.
        form_.reset();
        prefix_.reset();
        cwd_.reset();
        dir_.reset();
    }

    void listsProductsAndTheirLiveries()
    {
        LayProduct(Demo, {});
        // Two folders that must not be listed, one for the dot in its name and one for lacking the
        // ZVR_ prefix. The two plain files written next are listed all the same.
        fs::create_directories(Aircraft() / "ZVR_My.Plane");
        fs::create_directories(Aircraft() / "Other");
        dir_->Write(fs::relative(Aircraft() / "ZVR_Notes", dir_->Path()).string(), "a file");
        dir_->Write(fs::relative(Aircraft() / "zvr_lower", dir_->Path()).string(), "a file");

        QTest::mouseClick(form_->BitBtn12, Qt::LeftButton);
        // The prefix counts in either case and the order ignores case too: sorted by character
        // codes, zvr_lower would come after ZVR_Notes.
        QCOMPARE(Items(form_->cb3), Names({"ZVR_Demo", "zvr_lower", "ZVR_Notes"}));
        QCOMPARE(form_->cb3->currentIndex(), -1);
        QVERIFY(form_->p1->isVisible() && !form_->p2->isVisible() && !form_->p4->isVisible());

        Pick(form_->cb3, 0);
        QCOMPARE(Items(form_->cb4), Names({"Alpha", "Bravo", "Charlie"}));
        // Choosing a product selects its first livery at once, so the remove button has a target
        // without a further choice.
        QCOMPARE(form_->cb4->currentIndex(), 0);

        // The tab button again: products listed anew with none chosen, and the liveries, which
        // belonged to the product chosen before, go with them; a removal now says what to choose
        // and changes nothing.
        QTest::mouseClick(form_->BitBtn12, Qt::LeftButton);
        QCOMPARE(form_->cb3->currentIndex(), -1);
        QCOMPARE(Items(form_->cb4), QStringList{});
        QTest::mouseClick(form_->BitBtn6, Qt::LeftButton);
        QCOMPARE(dialogs_.Texts(), QStringList{ChooseFirst});
        QCOMPARE(test::ReadFile(Config()), Demo);
    }

    // A product whose aircraft.cfg cannot be loaded leaves the livery list empty, not with the
    // earlier product's liveries; a root folder that cannot be listed empties the product list and
    // still shows the panel, without a message.
    void failuresOfListingAndLoading()
    {
        LayProduct(Demo, {});
        dir_->Write(fs::relative(Aircraft() / "ZVR_Notes", dir_->Path()).string(), "a file");
        // A folder without aircraft.cfg and, above, a file where a product folder is expected: two
        // different load failures, each with its own message, in the order in which they are
        // picked below.
        fs::create_directories(Aircraft() / "ZVR_Empty");

        OpenProduct();
        QCOMPARE(form_->cb4->count(), 3);
        Pick(form_->cb3, form_->cb3->findText("ZVR_Empty"));
        QCOMPARE(form_->cb4->count(), 0);
        // Fills the list with the three Demo liveries again. Without this it would still be empty
        // from ZVR_Empty, and the next check would prove nothing.
        OpenProduct();
        Pick(form_->cb3, form_->cb3->findText("ZVR_Notes"));
        QCOMPARE(form_->cb4->count(), 0);
        QCOMPARE(dialogs_.Texts(), QStringList({"error: File not found.", "error: Invalid filename."}));

        dialogs_.Clear();
        QTest::mouseClick(form_->BitBtn10, Qt::LeftButton); // back to the install panel
        form_->e1->setText("C:\\Nowhere");
        QTest::mouseClick(form_->BitBtn12, Qt::LeftButton);
        QCOMPARE(form_->cb3->count(), 0);
        QVERIFY(form_->p1->isVisible() && !form_->p4->isVisible());
        QCOMPARE(dialogs_.Texts(), QStringList{});
    }

    // The values of a row go in the order of these columns: the file before, the position to
    // remove, the exact file afterwards, the list afterwards and the folder that goes.
    void removesTheChosenLivery_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<int>("k");
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QStringList>("liveries");
        QTest::addColumn<QString>("gone"); // the texture folder that must be deleted, if any

        auto bytes = [](const std::string &text) { return QByteArray::fromStdString(text); };
        QTest::newRow("first") << bytes(Demo) << 0
                               << bytes(Section(0, "Bravo") + Section(1, "Charlie") + General)
                               << Names({"Bravo", "Charlie"}) << "texture.Alpha";
        QTest::newRow("middle") << bytes(Demo) << 1
                                << bytes(Section(0, "Alpha") + Section(1, "Charlie") + General)
                                << Names({"Alpha", "Charlie"}) << "texture.Bravo";
        QTest::newRow("last") << bytes(Demo) << 2 << bytes(Section(0, "Alpha") + Section(1, "Bravo") + General)
                              << Names({"Alpha", "Bravo"}) << "texture.Charlie";
        // Twelve sections make the numbers cross from two digits to one: with L3 gone, [fltsim.10]
        // becomes [fltsim.9] and [fltsim.11] becomes [fltsim.10], so headers change their length
        // as well as their number.
        QStringList eleven;
        for (int i = 0; i < 12; ++i)
            if (i != 3)
                eleven << QString("L%1").arg(i);
        QTest::newRow("twelve, the fourth") << bytes(Sections(12) + General) << 3
                                            << bytes(Sections(12, 3) + General) << eleven << "texture.L3";
        // Position counts, not the number in the header: position 1 is Bravo although its header
        // says 0. Afterwards the sections are numbered by their place in the file, so Alpha goes
        // from 1 to 0 and Charlie from 2 to 1.
        QTest::newRow("out of order")
            << bytes(Section(1, "Alpha") + Section(0, "Bravo") + Section(2, "Charlie") + General) << 1
            << bytes(Section(0, "Alpha") + Section(1, "Charlie") + General) << Names({"Alpha", "Charlie"})
            << "texture.Bravo";
        QTest::newRow("only section") << bytes("; top\r\n" + Section(0, "Alpha") + General) << 0
                                      << bytes("; top\r\n" + General) << QStringList{} << "texture.Alpha";
        // Values that name no livery folder of their own: the section goes, no folder is touched.
        const struct {
            // The first three values would give "texture." followed by nothing, dots or blanks.
            // Windows drops dots and blanks at the end of a name, so such a path would mean the
            // aircraft's plain "texture" folder. The two with separators lead from texture.Alpha
            // up to the Aircraft folder and down into another product.
            const char *name;
            std::string value;
        } unsafe[] = {{"empty value", ""},
                      {"dots", ".."},
                      {"blanks", "  "},
                      {"backslash", "Alpha\\..\\..\\ZVR_Other\\texture.Bravo"},
                      {"slash", "Alpha/../../ZVR_Other/texture.Bravo"}};
        for (const auto &u : unsafe)
            QTest::newRow(u.name) << bytes(Section(0, "Alpha") + Section(1, "X", u.value) + General) << 1
                                  << bytes(Section(0, "Alpha") + General) << Names({"Alpha"}) << QString();
        // The section runs to the next header whatever its keys' order; without "texture=" no
        // folder goes, and the next section's "texture=" is not this one's.
        QTest::newRow("keys after description")
            << bytes(Crlf({"[fltsim.0]", "texture=Alpha", "description=A", "ui_variation=Alpha", "atc_heavy=1", "",
                           "[fltsim.1]", "texture=Bravo", "ui_variation=Bravo", "description=B"}))
            << 0 << bytes(Crlf({"[fltsim.0]", "texture=Bravo", "ui_variation=Bravo", "description=B"}))
            << Names({"Bravo"}) << "texture.Alpha";
        QTest::newRow("no texture") << bytes(Crlf({"[fltsim.0]", "ui_variation=Alpha", "description=A", ""}) + General)
                                    << 0 << bytes(General) << QStringList{} << QString();
        // The section that stays has no ui_variation, so the list ends up empty although the file
        // still holds a livery section.
        QTest::newRow("keys in the next section")
            << bytes(Crlf({"[fltsim.0]", "ui_variation=Alpha", "[fltsim.1]", "texture=Bravo", "description=B"})) << 0
            << bytes(Crlf({"[fltsim.0]", "texture=Bravo", "description=B"})) << QStringList{} << QString();
    }
    void removesTheChosenLivery()
    {
        QFETCH(QByteArray, config);
        QFETCH(int, k);
        QFETCH(QByteArray, written);
        QFETCH(QStringList, liveries);
        QFETCH(QString, gone);

        // Every row gets the same folders, so each row also proves that the folders it does not
        // name stay, the plain "texture" among them.
        std::initializer_list<std::string> folders = {"texture",       "texture.Alpha", "texture.Bravo",
                                                      "texture.Charlie", "texture.L3",  "texture.L4"};
        LayProduct(config.toStdString(), folders);
        // The target of the "backslash" and "slash" rows:
        // "texture.Alpha/../../ZVR_Other/texture.Bravo", followed from ZVR_Demo, ends exactly
        // here.
        dir_->Write(fs::relative(Aircraft() / "ZVR_Other" / "texture.Bravo" / "a.bmp", dir_->Path()).string(), "x");

        OpenProduct();
        Remove(k);

        QCOMPARE(dialogs_.Texts(), QStringList{Removed});
        QCOMPARE(QByteArray::fromStdString(test::ReadFile(Config())), written);
        QCOMPARE(Items(form_->cb4), liveries);
        // The list is filled again after a removal with its first entry selected; an empty list
        // has no selection.
        QCOMPARE(form_->cb4->currentIndex(), liveries.isEmpty() ? -1 : 0);
        QCOMPARE(form_->cb3->currentText(), QString("ZVR_Demo"));
        // With an empty "gone" the comparison is true for every folder, so all of them must still
        // exist; otherwise all but the named one.
        for (const std::string &folder : folders)
            QCOMPARE(fs::exists(Product() / test::Utf8Path(folder)), folder != gone.toStdString());
        // The file is checked as well as the folder, because a folder that was emptied but not
        // deleted would pass the loop above.
        QVERIFY(fs::exists(Product() / "texture" / "a.bmp"));
        QVERIFY(fs::exists(Aircraft() / "ZVR_Other" / "texture.Bravo" / "a.bmp"));
    }

    // Each livery of an aircraft laid out as real FSX repaints are: the written file is the original
    // without the section's lines, renumbered; only that livery's folder goes. [fltsim.0]'s empty
    // "texture=" deletes nothing (the aircraft's own texture folder stays), and the Windows-1252
    // "texture=Caf\xe9" of [fltsim.2] deletes the folder whose name is "texture.Café" on disk.
    void removesEachLiveryOfARepaintedAircraft_data()
    {
        // The two line columns give the place of each section in aircraft-repainted.cfg, so an
        // edit that shifts lines in that fixture needs new numbers here.
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("firstLine");
        QTest::addColumn<int>("lastLine");
        QTest::addColumn<QString>("gone");
        QTest::newRow("aircraft's own") << 0 << 7 << 28 << QString();
        QTest::newRow("N208PJ") << 1 << 30 << 47 << "texture.1";
        QTest::newRow("Café Air") << 2 << 49 << 57 << "texture.Café";
        QTest::newRow("Polar") << 3 << 58 << 64 << "texture.Polar";
    }
    void removesEachLiveryOfARepaintedAircraft()
    {
        QFETCH(int, k);
        QFETCH(int, firstLine);
        QFETCH(int, lastLine);
        QFETCH(QString, gone);

        const std::string original = test::ReadFile(test::FixturePath("aircraft-repainted.cfg"));
        const std::initializer_list<std::string> folders = {"texture", "texture.1", "texture.Café", "texture.Polar"};
        LayProduct(original, folders);
        OpenProduct();
        // The aircraft's own livery has an empty name and still takes an entry. If it were
        // skipped, every later position would be one too low and a removal would hit the wrong
        // section.
        QStringList liveries = Names({"", "N208PJ", "Café Air", "Polar"});
        QCOMPARE(Items(form_->cb4), liveries);
        Remove(k);

        QCOMPARE(dialogs_.Texts(), QStringList{Removed});
        // The expected file is cut from the original instead of being written out, so each line
        // outside the section has to come back byte for byte, apart from the header numbers.
        QCOMPARE(QByteArray::fromStdString(test::ReadFile(Config())),
                 QByteArray::fromStdString(test::CutLinesAndRenumber(original, firstLine, lastLine)));
        liveries.removeAt(k);
        QCOMPARE(Items(form_->cb4), liveries);
        for (const std::string &folder : folders)
            QCOMPARE(fs::exists(Product() / test::Utf8Path(folder)), folder != gone.toStdString());
        QVERIFY(fs::exists(Product() / "texture" / "a.bmp"));
    }

    // An aircraft.cfg spelt as some makers and repainters spell it and as the simulators read it:
    // a capitalised first header, keys in other case, blanks or a tab around "=", quoted values.
    // Each livery is listed by its plain name and can be removed, the headers left numbered 0 and
    // 1 (the first keeping its capital), its folder found through the quoted or blank-padded
    // value; then a package installs into the aircraft as section 2 in front of "[GENERAL]", is
    // listed, and removing it gives back the file with one more empty line.
    void removesEachLiveryOfAProfileSpeltAircraftAndInstallsIntoIt_data()
    {
        QTest::addColumn<int>("k");
        QTest::newRow("[Fltsim.0], ui_variation = Alpha") << 0;
        QTest::newRow("[fltsim.1], ui_variation<TAB>= \"Bravo\"") << 1;
        QTest::newRow("[fltsim.2], UI_VARIATION=Charlie") << 2;
    }
    void removesEachLiveryOfAProfileSpeltAircraftAndInstallsIntoIt()
    {
        QFETCH(int, k);
        // The bodies stand without their headers so that the same text can go into the file before
        // and the file expected afterwards under different numbers.
        const std::string bodies[] = {
            Crlf({"title=Demo Alpha", "texture = Alpha", "ui_variation = Alpha", "description=Alpha livery", ""}),
            Crlf({"title=Demo Bravo", "texture=\"Bravo\"", "ui_variation\t= \"Bravo\"", "description=Bravo livery", ""}),
            Crlf({"title=Demo Charlie", "Texture= Charlie ", "UI_VARIATION=Charlie", "description=Charlie livery", ""}),
        };
        const char *headers[] = {"[Fltsim.", "[fltsim.", "[fltsim."};
        const std::string general = Crlf({"[GENERAL]", "atc_type=DEMO"});
        std::string config, written;
        QStringList left;
        // Builds both files in one pass: i numbers the file before, n the one expected after. For
        // k = 0, Bravo goes from [fltsim.1] to [fltsim.0] and Charlie from [fltsim.2] to
        // [fltsim.1], both in small letters, since the capital went with Alpha's header.
        for (int i = 0, n = 0; i < 3; ++i) {
            config += headers[i] + std::to_string(i) + "]\r\n" + bodies[i];
            if (i == k)
                continue;
            written += headers[i] + std::to_string(n) + "]\r\n" + bodies[i]; // each header keeps its letters
            ++n;
            left << QString::fromLatin1(std::array{"Alpha", "Bravo", "Charlie"}[i]);
        }
        config += general;
        written += general;
        const std::initializer_list<std::string> folders = {"texture.Alpha", "texture.Bravo", "texture.Charlie"};
        LayProduct(config, folders);

        OpenProduct();
        QCOMPARE(Items(form_->cb4), Names({"Alpha", "Bravo", "Charlie"}));
        Remove(k);
        QCOMPARE(dialogs_.Texts(), QStringList{Removed});
        QCOMPARE(QByteArray::fromStdString(test::ReadFile(Config())), QByteArray::fromStdString(written));
        QCOMPARE(Items(form_->cb4), left);
        for (std::size_t i = 0; i < folders.size(); ++i)
            QCOMPARE(fs::exists(Product() / test::Utf8Path(folders.begin()[i])), static_cast<int>(i) != k);

        // A package for the same aircraft, listed when the window opens again.
        const std::string descriptor = Crlf({"[fltsim.xx]", "title=Demo Delta", "texture=Delta", "ui_variation=Delta",
                                             "productfolder=Demo", "description=Delta livery"});
        dir_->Write("downloads/Delta/installerinfo.txt", descriptor);
        dir_->Write("downloads/Delta/texture.Delta/a.bmp", "delta");
        dir_->MakeDir("temp");
        dir_->MakeDir("images");
        Reopen();
        // Cleared after the window has opened, so that only the messages of the installation are
        // compared.
        dialogs_.Clear();
        QCOMPARE(form_->cb1->currentText(), QString("Delta"));
        QTest::mouseClick(form_->BitBtn3, Qt::LeftButton);
        QCOMPARE(dialogs_.Texts(), QStringList{"Installation completed"});
        std::string installed = written;
        // Two characters before "[GENERAL]" is the line break in front of it. The new section is
        // put before that break, so the break then separates the section from the header, while
        // the two breaks at the start of the inserted text set it off from the livery above.
        installed.insert(installed.find("[GENERAL]") - 2, "\r\n\r\n" + Crlf({"[fltsim.2]", "title=Demo Delta",
                                                                              "texture=Delta", "ui_variation=Delta",
                                                                              "productfolder=Demo",
                                                                              "description=Delta livery"}));
        QCOMPARE(QByteArray::fromStdString(test::ReadFile(Config())), QByteArray::fromStdString(installed));
        QCOMPARE(test::ReadFile(Product() / "texture.Delta" / "a.bmp"), std::string("delta"));

        OpenProduct();
        QCOMPARE(Items(form_->cb4), left + QStringList{"Delta"});
        dialogs_.Clear();
        // Two liveries were left, so the installed one, which comes last, is at position 2.
        Remove(2);
        QCOMPARE(dialogs_.Texts(), QStringList{Removed});
        std::string back = written;
        // The removal cuts from "[fltsim.2]" up to "[GENERAL]". Of the line breaks the
        // installation put in front of its section, one more than before stays in the file.
        back.insert(back.find("[GENERAL]"), "\r\n");
        QCOMPARE(QByteArray::fromStdString(test::ReadFile(Config())), QByteArray::fromStdString(back));
        QVERIFY(!fs::exists(Product() / "texture.Delta"));
        QCOMPARE(Items(form_->cb4), left);
    }

    // In all rows but the first, the list shows an entry whose line lies outside every livery
    // section, since the list takes such lines wherever they stand. The removal has to find the
    // section itself and refuses when there is none.
    void liveryThatCannotBeToldChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<int>("k");
        QTest::addColumn<QString>("message");
        auto bytes = [](const std::string &text) { return QByteArray::fromStdString(text); };
        // The list is empty here, so -1 leaves it without a selection and the click asks for a
        // choice instead of reporting a livery that was not found.
        QTest::newRow("no liveries, nothing selected") << bytes(General) << -1 << ChooseFirst;
        QTest::newRow("in [General]") << bytes(Section(0, "Alpha") + Crlf({"[General]", "ui_variation=Bravo"})) << 1
                                      << NotFound;
        QTest::newRow("above every section") << bytes(Crlf({"; ui_variation=Old"}) + Section(0, "Alpha")) << 0
                                             << NotFound;
        // Commented out below Alpha's section: Alpha must not go in its place.
        QTest::newRow("in a comment after a section")
            << bytes(Section(0, "Alpha") + Crlf({"//ui_variation=Old", "//texture=Bravo"}) + General) << 1 << NotFound;
    }
    void liveryThatCannotBeToldChangesNothing()
    {
        QFETCH(QByteArray, config);
        QFETCH(int, k);
        QFETCH(QString, message);
        // Both folders exist, so the removal of a neighbouring livery by mistake would show on
        // disk as well as in the file.
        LayProduct(config.toStdString(), {"texture.Alpha", "texture.Bravo"});
        OpenProduct();
        const QStringList before = Items(form_->cb4);
        Remove(k);

        QCOMPARE(dialogs_.Texts(), QStringList{message});
        QCOMPARE(QByteArray::fromStdString(test::ReadFile(Config())), config);
        QVERIFY(fs::exists(Product() / "texture.Alpha" / "a.bmp"));
        QVERIFY(fs::exists(Product() / "texture.Bravo" / "a.bmp"));
        QCOMPARE(Items(form_->cb4), before);
    }

    // Another program changes aircraft.cfg after the list was filled: the remove button removes
    // only when the file's livery at the chosen position is still the one the list shows.
    void fileChangedSinceTheListWasFilled_data()
    {
        QTest::addColumn<QByteArray>("changed");
        QTest::addColumn<QByteArray>("removed"); // empty: nothing may change
        auto bytes = [](const std::string &text) { return QByteArray::fromStdString(text); };
        // The list shows Bravo at position 1, but the file now has Alpha there. Bravo is still
        // present at position 2, yet the removal does not search for it and changes nothing.
        QTest::newRow("a section added in front")
            << bytes(Section(0, "New") + Section(1, "Alpha") + Section(2, "Bravo") + Section(3, "Charlie") + General)
            << QByteArray();
        QTest::newRow("the chosen livery already removed")
            << bytes(Section(0, "Alpha") + Section(1, "Charlie") + General) << QByteArray();
        // The file has no position 1 any more, which must be handled like a livery that does not
        // match.
        QTest::newRow("the list cut short") << bytes(Section(0, "Alpha") + General) << QByteArray();
        // Demo ends with General, so cutting General's length off the end leaves the three
        // sections, and Delta goes in behind them. Position 1 is still Bravo, so the removal
        // proceeds and Delta's number drops from 3 to 2.
        QTest::newRow("a section added after it")
            << bytes(Demo.substr(0, Demo.size() - General.size()) + Section(3, "Delta") + General)
            << bytes(Section(0, "Alpha") + Section(1, "Charlie") + Section(2, "Delta") + General);
    }
    void fileChangedSinceTheListWasFilled()
    {
        QFETCH(QByteArray, changed);
        QFETCH(QByteArray, removed);
        LayProduct(Demo, {"texture.Alpha", "texture.Bravo", "texture.Charlie"});
        OpenProduct();
        Pick(form_->cb4, 1); // Bravo
        // Written after the choice: the window still holds the old list while the file is already
        // another.
        dir_->Write(fs::relative(Config(), dir_->Path()).string(), changed.toStdString());

        QTest::mouseClick(form_->BitBtn6, Qt::LeftButton);

        if (removed.isEmpty()) {
            QCOMPARE(dialogs_.Texts(), QStringList{NotFound});
            QCOMPARE(QByteArray::fromStdString(test::ReadFile(Config())), changed);
            QVERIFY(fs::exists(Product() / "texture.Bravo" / "a.bmp"));
            // A refusal leaves the old list standing; it is not filled from the changed file.
            QCOMPARE(Items(form_->cb4), Names({"Alpha", "Bravo", "Charlie"}));
        } else {
            QCOMPARE(dialogs_.Texts(), QStringList{Removed});
            QCOMPARE(QByteArray::fromStdString(test::ReadFile(Config())), removed);
            QVERIFY(!fs::exists(Product() / "texture.Bravo"));
            // Delta was never in the list before, so its presence shows that the list is read from
            // the file again after a removal.
            QCOMPARE(Items(form_->cb4), Names({"Alpha", "Charlie", "Delta"}));
        }
        QVERIFY(fs::exists(Product() / "texture.Alpha" / "a.bmp"));
        QVERIFY(fs::exists(Product() / "texture.Charlie" / "a.bmp"));
    }

    void textureFolderKeepsWhatCannotBeDeleted()
    {
        LayProduct(Demo, {"texture.Bravo", "texture.Bravo/sub"});
        const fs::path readOnly = dir_->Write(fs::relative(Product() / "texture.Bravo" / "ro.bmp", dir_->Path()).string(), "x");
        // On POSIX systems a read-only file can be deleted if its directory is writable, so there
        // it stays only because the removal itself respects the attribute, as Windows does.
        fs::permissions(readOnly, fs::perms::owner_read);
        dir_->Write(fs::relative(Product() / "texture.Bravo" / "b.bmp", dir_->Path()).string(), "x");

        OpenProduct();
        Remove(1);

        // What stays behind does not alter the message: the section is gone from aircraft.cfg, and
        // the files that can be deleted have been.
        QCOMPARE(dialogs_.Texts(), QStringList{Removed});
        QCOMPARE(test::ReadFile(Config()), Section(0, "Alpha") + Section(1, "Charlie") + General);
        QVERIFY(!fs::exists(Product() / "texture.Bravo" / "a.bmp"));
        QVERIFY(!fs::exists(Product() / "texture.Bravo" / "b.bmp"));
        QVERIFY(fs::exists(readOnly));
        QVERIFY(fs::exists(Product() / "texture.Bravo" / "sub" / "a.bmp"));
    }

    // Two liveries share one texture folder (the values differ in case and quotes, as the
    // simulator reads them alike): removing one keeps the folder for the other and says so;
    // removing the other then deletes it.
    void aSharedTextureFolderIsKeptUntilItsLastLiveryGoes()
    {
        // The quoted "BRAVO" and the plain Bravo both mean texture.Bravo, so the search for other
        // users of a folder has to compare the values without quotes and without regard to case.
        LayProduct(Section(0, "Alpha") + Section(1, "Bravo") + Section(2, "Bravo Floats", "\"BRAVO\"") + General,
                   {"texture.Alpha", "texture.Bravo"});
        OpenProduct();
        Remove(1);

        QCOMPARE(dialogs_.Texts(),
                 QStringList{Removed + "\nThe texture folder \"texture.Bravo\" was kept: another livery of ZVR_Demo uses it."});
        QCOMPARE(test::ReadFile(Config()), Section(0, "Alpha") + Section(1, "Bravo Floats", "\"BRAVO\"") + General);
        QVERIFY(fs::exists(Product() / "texture.Bravo" / "a.bmp"));
        QCOMPARE(Items(form_->cb4), Names({"Alpha", "Bravo Floats"}));

        dialogs_.Clear();
        // Bravo Floats has moved up from position 2 to 1. Its folder must be found as
        // "texture.Bravo" from the value "BRAVO", also on a disk that tells case apart.
        Remove(1);
        QCOMPARE(dialogs_.Texts(), QStringList{Removed});
        QVERIFY(!fs::exists(Product() / "texture.Bravo"));
        QVERIFY(fs::exists(Product() / "texture.Alpha" / "a.bmp"));
    }

    void failedSaveDeletesNothing()
    {
        LayProduct(Demo, {"texture.Bravo"});
        // The file can still be read, so the list fills as usual and only the save fails. As the
        // save comes before any deletion, the texture folder is untouched when the error is
        // reported.
        fs::permissions(Config(), fs::perms::owner_read | fs::perms::group_read);
        OpenProduct();
        Remove(1);

        QCOMPARE(dialogs_.Texts(),
                 QStringList{QString::fromStdString("error: \"" + prefix_->OnDriveC("C:\\FS9\\Aircraft\\ZVR_Demo\\aircraft.cfg") +
                                                    "\": File access denied.")});
        QCOMPARE(test::ReadFile(Config()), Demo);
        QVERIFY(fs::exists(Product() / "texture.Bravo" / "a.bmp"));
        QCOMPARE(Items(form_->cb4), Names({"Alpha", "Bravo", "Charlie"}));
    }

    void withoutSimulatorNothingHappens()
    {
        LayProduct(Demo, {"texture.Alpha"});
        OpenProduct();
        QCOMPARE(form_->cb4->count(), 3);
        // The simulator is unset only after the lists were filled, so the steps below meet a
        // window that already shows a product and its liveries.
        form_->cb2->setCurrentIndex(0);
        QTest::mouseClick(form_->BitBtn10, Qt::LeftButton); // back to the install panel

        QTest::mouseClick(form_->BitBtn12, Qt::LeftButton);
        QVERIFY(form_->p4->isVisible() && !form_->p1->isVisible());
        // The products are listed even though the guard then keeps the panel from changing.
        QCOMPARE(Items(form_->cb3), Names({"ZVR_Demo"}));

        // The product choice empties the livery list before the guard.
        form_->p1->show();
        Pick(form_->cb3, 0);
        QCOMPARE(form_->cb4->count(), 0);
        QTest::mouseClick(form_->BitBtn6, Qt::LeftButton);

        // One message each for the tab button, the product choice and the remove button, as each
        // of them checks the simulator for itself.
        QCOMPARE(dialogs_.Texts(), QStringList({"Please select FS", "Please select FS", "Please select FS"}));
        QCOMPARE(test::ReadFile(Config()), Demo);
        QVERIFY(fs::exists(Product() / "texture.Alpha" / "a.bmp"));
    }
};

// Supplies a main that creates the QApplication and runs the private slots, pairing each test with
// the function of the same name ending in _data. The moc file included after it is needed because
// the Q_OBJECT class is defined in a source file.
QTEST_MAIN(RemovalGuiTest)
#include "RemovalGuiTest.moc"
