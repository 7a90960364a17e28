// Livery zips and package folders dropped on the real window (on any panel, on the edit field
// too): they are brought into downloads, nothing is installed, the install panel shows them with
// the first one chosen; a drop that fails says why and leaves downloads, the list and the
// simulator's folders as they were, and nothing in the staging folder.
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QWindow>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/Controls.h"
#include "app/Unit1.h"
#include "gui/GuiSupport.h"
#include "packages/BringIn.h"
#include "platform/FileFault.h"
#include "support/TempDir.h"
#include "support/ZipMaker.h"

namespace fs = std::filesystem;
using namespace skinwell;
using skinwell::test::Crlf;
using skinwell::test::TreeOf;

namespace {

// The texture line names the same letter AddPackage puts in its texture folder: for "A" the text
// says texture=A and the folder is texture.A. A change to one needs the other.
std::string Descriptor(const std::string &letter)
{
    return Crlf({"[fltsim.xx]", "title=Example " + letter, "texture=" + letter,
                 "ui_variation=Example " + letter + " scheme", "productfolder=Example-Jet"});
}

// Hands back the zip it was given, so calls nest and end in Write; the innermost call adds its
// entries first. The package name and the letter are separate, so a package can carry a known name
// with different content.
test::ZipMaker &AddPackage(test::ZipMaker &zip, const std::string &name, const std::string &letter)
{
    return zip.File(name + "/installerinfo.txt", Descriptor(letter))
        .File(name + "/texture." + letter + "/fuselage.bmp", "fuselage " + letter);
}

} // namespace

// The members are declared in the order init fills them. Each may rest on the ones before it, and
// cleanup lets them go from the last to the first.
class BringInGuiTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> tmp_;
    std::unique_ptr<test::WinePrefix> prefix_;
    std::unique_ptr<test::WorkingDirGuard> cwd_;
    // The form gets only a raw pointer to this, so it has to live longer than form_.
    std::unique_ptr<test::RecordingDialogs> dialogs_;
    std::unique_ptr<TForm1> form_;
    fs::path work_, mine_;

    // A drop as the window system delivers it: to the window, at a point of it, so that the
    // widget there (or the nearest one that takes drops) gets it.
    bool Drop(const std::vector<fs::path> &items, QWidget *over)
    {
        QList<QUrl> urls;
        for (const fs::path &item : items)
            urls << QUrl::fromLocalFile(QString::fromStdString(item.string()));
        QMimeData data;
        data.setUrls(urls);
        // The centre is turned into window coordinates, because the events go to the window and
        // not to the widget. mapTo needs the widget to lie inside the form.
        const QPoint at = over->mapTo(form_.get(), over->rect().center());
        QWindow *window = form_->windowHandle();
        // Qt chooses the receiving widget on the enter and move events and gives the drop to that
        // widget, so a drop sent alone would reach none. The events carry only a pointer to the
        // mime data, which therefore stays alive through all three.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        // True means that the drop was taken, not that the bring-in worked: a drop that ends in an
        // error box is accepted as well.
        return enter.isAccepted() && drop.isAccepted();
    }

private slots:
    // Qt Test runs this before each test function and before each data row, so no row sees the
    // packages or boxes of another.
    void init()
    {
        tmp_ = std::make_unique<test::TempDir>();
        prefix_ = std::make_unique<test::WinePrefix>(tmp_->Path() / "prefix");
        prefix_->RegisterSimulators("C:\\FS9", "C:\\FSX");
        tmp_->Write("prefix/drive_c/FS9/Aircraft/ZVR_Example_Jet/aircraft.cfg",
                    Crlf({"[fltsim.0]", "title=Example Z", "texture=Z", "", "[General]", "atc_type=EXAMPLE"}));
        work_ = tmp_->MakeDir("work");
        mine_ = tmp_->MakeDir("my downloads");
        for (const char *folder : {"work/temp", "work/images"})
            tmp_->MakeDir(folder);
        // The package that is there before any drop. It stays in the list beside the new ones, and
        // its name is the one the "name taken" row collides with.
        tmp_->Write("work/downloads/Example_Old/installerinfo.txt", Descriptor("O"));
        tmp_->MakeDir("work/downloads/Example_Old/texture.O");
        fs::copy_file(SKINWELL_ART_DIR "/thumbnail.jpg", work_ / "thumbnail.jpg");
        // The options below name no downloads folder, while the tests look for it under work_, so
        // the working directory has to be set before the form is made.
        cwd_ = std::make_unique<test::WorkingDirGuard>(work_);
        dialogs_ = std::make_unique<test::RecordingDialogs>();
        FormOptions options;
        options.vendorUrl = "http://vendor.test";
        options.winePrefixes = {prefix_->Dir()};
        options.dialogs = dialogs_.get();
        form_ = std::make_unique<TForm1>(options);
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    }
    void cleanup()
    {
        // The form goes first, while the dialogs it points to still exist; the test folder goes
        // last, after the prefix inside it and the guard that made its work folder current.
        form_.reset();
        dialogs_.reset();
        cwd_.reset();
        prefix_.reset();
        tmp_.reset();
    }

    void dropBringsIn_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("panel"); // the panel showing when the drop comes, and where it lands
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("chosen");
        // The zip is written with Example_B before Example_A, so this row also shows that the box,
        // the list and the choice go by name and not by the order in the archive.
        QTest::newRow("zip with two packages, on the path field")
            << "two" << "e1" << QStringList{"Brought into downloads:\nExample_A\nExample_B"}
            << QStringList{"Example_A", "Example_B", "Example_Old"} << "Example_A";
        // Each dot becomes an underscore, so Example_C.v1.1 turns into Example_C_v1_1; the box
        // gives the old name too.
        QTest::newRow("package folder with a dot, on the removal panel")
            << "folder" << "p1" << QStringList{"Brought into downloads:\nDots in package names were made \"_\":\n"
                                               "Example_C_v1_1 (was Example_C.v1.1)"}
            << QStringList{"Example_C_v1_1", "Example_Old"} << "Example_C_v1_1";
        // Only Example_H is expected: the top-level link Example_L is neither named in the box nor
        // listed.
        QTest::newRow("hostile zip, on the catalogue panel")
            << "hostile" << "p2" << QStringList{"Brought into downloads:\nExample_H"}
            << QStringList{"Example_H", "Example_Old"} << "Example_H";
    }
    void dropBringsIn()
    {
        QFETCH(QString, what);
        QFETCH(QString, panel);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, listed);
        QFETCH(QString, chosen);
        std::vector<fs::path> items;
        if (what == "two") {
            test::ZipMaker zip;
            AddPackage(AddPackage(zip, "Example_B", "B"), "Example_A", "A").Write(mine_ / "two.zip");
            items = {mine_ / "two.zip"};
        } else if (what == "folder") {
            tmp_->Write("my downloads/Example_C.v1.1/installerinfo.txt", Descriptor("C"));
            tmp_->Write("my downloads/Example_C.v1.1/texture.C/fuselage.bmp", "fuselage C");
            items = {mine_ / "Example_C.v1.1"};
        } else {
            test::ZipMaker zip;
            // One proper package among entries that must not arrive as they are: a path that
            // climbs out of its folder, an absolute path, and links to places outside. The good
            // package still has to come in, and the checks after the drop look for each stray path
            // and link.
            AddPackage(zip, "Example_H", "H")
                .File("../escaped.txt", "out")
                .File("/tmp/skinwell-drop-absolute.txt", "out")
                .Symlink("Example_H/texture.H/passwd.bmp", "/etc/passwd")
                .Symlink("Example_L", "/etc")
                .Bomb("Example_H/texture.H/bomb.bmp", 100, 4 * 1024 * 1024)
                .Write(mine_ / "hostile.zip");
            items = {mine_ / "hostile.zip"};
        }
        // findChild goes by object name and finds hidden widgets too, so the panel can be looked
        // up before it is shown.
        QWidget *over = form_->findChild<QWidget *>(panel);
        QVERIFY(over);
        if (panel == "p1")
            form_->BitBtn12->click();
        // This panel is shown by hand, because its button, BitBtn11, would first ask the vendor's
        // address for the product list, and no server is set up here.
        if (panel == "p2") {
            form_->p4->hide();
            form_->p2->show();
        }
        const auto simulator = TreeOf(prefix_->DriveC());
        QVERIFY(Drop(items, over));
        // This polls while the event loop runs, since the box may come after the drop event has
        // returned. The checks after it are made once, so the list and the panels must be set by
        // the time the box is recorded.
        QTRY_COMPARE(dialogs_->Texts(), boxes);
        QCOMPARE(test::Items(form_->cb1), listed);
        QCOMPARE(form_->cb1->currentText(), chosen);
        QVERIFY(form_->p4->isVisible());
        QVERIFY(!form_->p1->isVisible());
        QVERIFY(!form_->p2->isVisible());
        // The space after "Example" shows that the text comes from the descriptor; the package's
        // folder name has an underscore there.
        QCOMPARE(form_->m1->toPlainText().startsWith("Information:\nExample "), true);
        QVERIFY(fs::is_regular_file(work_ / "downloads" / chosen.toStdString() / "installerinfo.txt"));
        // Nothing installed, nothing left in staging, nothing outside the working folder.
        QVERIFY(TreeOf(prefix_->DriveC()) == simulator);
        QVERIFY(!fs::exists(work_ / BringInStagingName));
        // One step up from a folder directly in work_ ends in work_, and one step up from work_
        // itself ends in the test folder, so both places are looked at.
        QVERIFY(!fs::exists(work_ / "escaped.txt") && !fs::exists(tmp_->Path() / "escaped.txt"));
        QVERIFY(!fs::exists("/tmp/skinwell-drop-absolute.txt"));
        // symlink_status looks at the link itself, so a link would be found even if its target did
        // not exist.
        QVERIFY(!fs::exists(fs::symlink_status(work_ / "downloads/Example_L")));
        QVERIFY(!fs::exists(fs::symlink_status(work_ / "downloads/Example_H/texture.H/passwd.bmp")));
        for (const fs::path &item : items)
            QVERIFY(fs::exists(item)); // the dropped items stay where they were
    }

    void failingDropLeavesEverything_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("box");
        // In both rows a good zip comes first in the same drop. One bad item makes the whole drop
        // fail, so Example_A must not arrive either, and the only box is the error.
        QTest::newRow("name taken") << "taken" << "error: A package named \"Example_Old\" is already in downloads.";
        QTest::newRow("zip without a package") << "empty" << "error: \"pictures.zip\" holds no livery package.";
    }
    void failingDropLeavesEverything()
    {
        QFETCH(QString, what);
        QFETCH(QString, box);
        test::ZipMaker good;
        AddPackage(good, "Example_A", "A").Write(mine_ / "good.zip");
        if (what == "taken") {
            test::ZipMaker zip;
            // The letter X differs from the O of the package already there, so replacing or
            // merging it would show in the tree comparison.
            AddPackage(zip, "Example_Old", "X").Write(mine_ / "bad.zip");
        } else {
            test::ZipMaker().File("Example/picture.jpg", "jpg").Write(mine_ / "pictures.zip");
        }
        const fs::path bad = mine_ / (what == "taken" ? "bad.zip" : "pictures.zip");
        // Taken after the zips are written, and they lie outside work_. It covers the whole
        // working folder, so leftovers in staging or temp would show as well as changes in
        // downloads.
        const auto before = TreeOf(work_);
        const QStringList listed = test::Items(form_->cb1);
        QVERIFY(Drop({mine_ / "good.zip", bad}, form_->cb1));
        QTRY_COMPARE(dialogs_->Texts(), QStringList{box});
        QVERIFY(TreeOf(work_) == before);
        QCOMPARE(test::Items(form_->cb1), listed);
    }

    // The unpacking runs as a handler's long work: on a thread of its own while the window's event
    // loop runs (a timer posted before it fires during it), with the fault tests' plan following it.
    void bringInRunsWhileTheWindowStaysAlive()
    {
        test::ZipMaker zip;
        AddPackage(zip, "Example_A", "A").Write(mine_ / "a.zip");
        // The flags are atomic because the trace sets them on the worker's thread while the test
        // reads them on its own; gui is filled in here, on the test's thread.
        struct Seen {
            std::thread::id gui = std::this_thread::get_id();
            std::atomic<bool> onWorker{false};
            std::atomic<bool> waited{false};
        } seen;
        FileFault fault;
        fault.traceContext = &seen;
        fault.trace = [](void *context, const char *, int, const char *) {
            auto *s = static_cast<Seen *>(context);
            if (std::this_thread::get_id() != s->gui)
                s->onWorker = true;
            // exchange gives back the old value, so only the first traced call sleeps. On the
            // window's own thread that sleep would hold up the timer too.
            if (!s->waited.exchange(true))
                std::this_thread::sleep_for(std::chrono::milliseconds(300)); // long enough for a timer
        };
        bool fired = false, firedWhileBusy = false;
        // The timer can fire only when an event loop turns, and the test runs none itself before
        // it checks fired, so it must have fired inside BringInFiles.
        QTimer::singleShot(0, form_.get(), [&] {
            fired = true;
            firedWhileBusy = form_->IsBusy();
        });
        SetFileFault(&fault);
        form_->BringInFiles({mine_ / "a.zip"});
        // The plan points to locals of this test, so it is taken away before they go out of scope.
        SetFileFault(nullptr);
        QVERIFY(seen.onWorker);
        QVERIFY(fired);
        QVERIFY(firedWhileBusy);
        QCOMPARE(dialogs_->Texts(), QStringList{"Brought into downloads:\nExample_A"});
        QCOMPARE(form_->cb1->currentText(), QString("Example_A"));
    }

    // Files a second start hands over are brought in before the program ends, also when the
    // window is closed first: while a bring-in's work runs, or before the event loop has turned
    // to them. Only a failure is still said then; once the window has closed, no more are taken.
    void handedOverFilesOutliveTheWindow_data()
    {
        QTest::addColumn<bool>("whileBusy");
        QTest::addColumn<QString>("handed");
        QTest::addColumn<QStringList>("boxes");
        // No box is expected here, although both zips are brought in: a success is not announced
        // once the window has been closed.
        QTest::newRow("closed while a bring-in runs") << true << "b.zip" << QStringList{};
        QTest::newRow("closed at once") << false << "b.zip" << QStringList{};
        QTest::newRow("a bad zip, closed while a bring-in runs")
            << true << "bad.zip" << QStringList{"error: \"bad.zip\" is not a readable zip archive."};
    }
    void handedOverFilesOutliveTheWindow()
    {
        QFETCH(bool, whileBusy);
        QFETCH(QString, handed);
        QFETCH(QStringList, boxes);
        test::ZipMaker zip;
        AddPackage(zip, "Example_A", "A").Write(mine_ / "a.zip");
        test::ZipMaker second;
        AddPackage(second, "Example_B", "B").Write(mine_ / "b.zip");
        tmp_->Write("my downloads/bad.zip", "PK\x03\x04 but nothing more");
        const fs::path file = mine_ / handed.toStdString();
        if (!whileBusy) {
            // Nothing turns the event loop between the hand-over and the close, so the file is
            // still waiting when the window is told to close.
            QVERIFY(form_->SecondStart({}, {file}));
            form_->close();
        } else {
            // The first bring-in's work waits on its thread until the window has been closed.
            std::atomic<bool> closed{false};
            FileFault fault;
            fault.traceContext = &closed;
            fault.trace = [](void *context, const char *, int, const char *) {
                // Holds the worker at its first traced file call until closed is set; after that
                // the calls pass straight through.
                while (!static_cast<std::atomic<bool> *>(context)->load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            };
            // Posted before BringInFiles, which returns only when its work is done, while that
            // work waits for the flag set here. Posted after it, the timer would never get its
            // turn.
            QTimer::singleShot(0, form_.get(), [&] {
                QVERIFY(form_->IsBusy());
                QVERIFY(form_->SecondStart({}, {file}));
                form_->close();
                closed = true;
            });
            SetFileFault(&fault);
            form_->BringInFiles({mine_ / "a.zip"});
            SetFileFault(nullptr);
            QVERIFY(closed);
            QVERIFY(fs::is_directory(work_ / "downloads/Example_A/texture.A"));
        }
        // The window goes only when the handed-over file has been dealt with. The checks below
        // rely on this, as they are made once and do not wait.
        QTRY_VERIFY(!form_->isVisible());
        // Holds in both directions: Example_B is there when b.zip was handed over and absent when
        // bad.zip was.
        QCOMPARE(fs::is_directory(work_ / "downloads/Example_B/texture.B"), handed == "b.zip");
        QCOMPARE(dialogs_->Texts(), boxes);
        QVERIFY(!fs::exists(work_ / BringInStagingName));
        // The program ends now: a later second start is told so.
        QVERIFY(!form_->SecondStart({}, {mine_ / "a.zip"}));
    }

    // What is no local file is not taken.
    void remoteAddressesAreRefused()
    {
        QMimeData data;
        data.setUrls({QUrl("https://vendor.test/livery.zip")});
        // Only the enter event is sent, as refusing it is what tells the source that nothing can
        // be dropped here.
        QDragEnterEvent enter(QPoint(350, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form_->windowHandle(), &enter);
        QVERIFY(!enter.isAccepted());
    }
};

// Makes the QApplication that widgets need and runs the slots. As the Q_OBJECT class is defined in
// a source file, its moc output has to be included below, or the program would not link.
QTEST_MAIN(BringInGuiTest)
#include "BringInGuiTest.moc"
