// The window while a handler's long work runs, against the loopback server dripping a list and an
// archive: its event loop runs (timers fire, paints reach it), clicks and keys on its controls are
// not acted upon and never replayed, and closing it is always safe: during a transfer the run
// ends at once with nothing left in temp and nothing installed; during an install run or a
// removal the work ends whole, without a box, and then the window closes.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/Controls.h"
#include "gui/CatalogueWorld.h"
#include "platform/FileFault.h"
#include "platform/WriterLock.h"
#include "support/ZipMaker.h"

using namespace skinwell;
using skinwell::test::HttpResponse;
using skinwell::test::ZipMaker;
namespace fs = std::filesystem;

namespace {

const std::string OldCfg = "[fltsim.0]\r\ntitle=Jet House\r\ntexture=House\r\nui_variation=House\r\n\r\n"
                           "[fltsim.1]\r\ntitle=Jet Gold\r\ntexture=Gold\r\nui_variation=Gold\r\n\r\n"
                           "[General]\r\natc_type=ZVR\r\n";

std::string Descriptor(const std::string &livery)
{
    return "[fltsim.xx]\r\ntitle=Jet " + livery + "\r\nui_variation=" + livery +
           "\r\nproductfolder=Jet\r\ntexture=" + livery + "\r\n";
}

// Counts the paint events that reach the window's widgets while a handler's work runs.
class BusyPaints : public QObject {
public:
    explicit BusyPaints(TForm1 &form) : form_(form) { qApp->installEventFilter(this); }
    ~BusyPaints() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && form_.IsBusy() && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == &form_)
            ++count;
        return false;
    }

private:
    TForm1 &form_;
};

// Calls `then` once when the watched widget is hidden.
class OnHide : public QObject {
public:
    OnHide(QWidget *widget, std::function<void()> then) : then_(std::move(then)) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && then_)
            std::exchange(then_, nullptr)();
        return false;
    }

private:
    std::function<void()> then_;
};

} // namespace

class BusyWindowGuiTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::CatalogueWorld> world_;

    fs::path Product() const { return world_->dir.Path() / "fs9" / "Aircraft" / "ZVR_Jet"; }
    fs::path Cfg() const { return Product() / "aircraft.cfg"; }
    fs::path Temp() const { return world_->dir.Path() / "temp"; }
    std::string CfgPath() const { return Cfg().string(); }

    // The form on the catalogue panel, FS9 chosen with the install path in the test folder, and
    // DownloadUrl at the archive's address.
    std::unique_ptr<TForm1> MakeForm()
    {
        auto form = world_->MakeForm();
        if (!form)
            return nullptr;
        form->p4->hide();
        form->p2->show();
        form->cb2->setCurrentIndex(1);
        form->e1->setText(QString::fromStdString((world_->dir.Path() / "fs9").string()));
        form->State.DownloadUrl = world_->Url("/skinwell/archives/pack.zip");
        return form;
    }

    // An archive of three packages with textures, served as it is or dripped (a minute in all).
    std::string Archive()
    {
        ZipMaker zip;
        for (const char *livery : {"Red", "Blue", "Green"})
            zip.File(std::string("P") + livery + "/installerinfo.txt", Descriptor(livery))
                .File(std::string("P") + livery + "/texture." + livery + "/fuselage.bmp", std::string(400000, livery[0]),
                      {.store = true});
        const fs::path file = world_->dir.Path() / "made.zip";
        zip.Write(file);
        std::string bytes = test::ReadFile(file);
        fs::remove(file);
        return bytes;
    }
    void ServeDripped(const std::string &path, const std::string &body)
    {
        HttpResponse drip = HttpResponse::Ok(body, HttpResponse::Mode::Drip);
        drip.dripBytes = std::max<std::size_t>(1, body.size() / 600);
        drip.dripMilliseconds = 100;
        world_->server.Serve(path, drip);
    }
    void ServeLists()
    {
        world_->server.Serve("/skinwell/a.txt", "Red&&" + world_->Url("/skinwell/archives/pack.zip") + ";;!!\n");
    }

    // The three sections of an installed archive, whole: each section with its texture folder and
    // the folder's file complete.
    bool WholeInstall() const
    {
        const std::string cfg = test::ReadFile(Cfg());
        for (const char *livery : {"Red", "Blue", "Green"}) {
            const fs::path texture = Product() / (std::string("texture.") + livery) / "fuselage.bmp";
            if (cfg.find(std::string("title=Jet ") + livery) == std::string::npos || !fs::exists(texture) ||
                fs::file_size(texture) != 400000)
                return false;
        }
        return true;
    }
    bool NothingInstalled() const
    {
        if (test::ReadFile(Cfg()) != OldCfg)
            return false;
        for (const char *livery : {"Red", "Blue", "Green"})
            if (fs::exists(Product() / (std::string("texture.") + livery)))
                return false;
        return true;
    }

private slots:
    void init()
    {
        world_ = std::make_unique<test::CatalogueWorld>();
        world_->dir.Write("fs9/Aircraft/ZVR_Jet/aircraft.cfg", OldCfg);
        world_->dir.Write("fs9/Aircraft/ZVR_Jet/texture.House/house.bmp", "house");
        world_->dir.Write("fs9/Aircraft/ZVR_Jet/texture.Gold/gold.bmp", "gold");
        fs::copy_file(SKINWELL_ART_DIR "/thumbnail.jpg", world_->dir.Path() / "thumbnail.jpg");
    }
    void cleanup() { world_.reset(); }

    // A timer started before the click fires while the handler waits for the server, and a paint
    // asked for then reaches the window.
    void eventLoopRunsWhileTheHandlerWaits_data()
    {
        QTest::addColumn<QString>("fetch");
        QTest::newRow("product list") << "product list";
        QTest::newRow("archive") << "archive";
    }
    void eventLoopRunsWhileTheHandlerWaits()
    {
        QFETCH(QString, fetch);
        ServeLists();
        if (fetch == "product list") {
            ServeDripped("/skinwell/prod.txt", "Jet&&a.txt;;\n");
        } else {
            world_->server.Serve("/skinwell/prod.txt", "Jet&&a.txt;;\n");
            const std::string archive = Archive();
            HttpResponse drip = HttpResponse::Ok(archive, HttpResponse::Mode::Drip);
            drip.dripBytes = archive.size() / 15; // 1.5 s in all
            drip.dripMilliseconds = 100;
            world_->server.Serve("/skinwell/archives/pack.zip", drip);
        }
        auto form = MakeForm();
        QVERIFY(form);
        BusyPaints paints(*form);
        QElapsedTimer clock;
        qint64 firedAfter = -1;
        bool firedWhileBusy = false;
        QTimer::singleShot(0, form.get(), [&] {
            firedAfter = clock.elapsed();
            firedWhileBusy = form->IsBusy();
            form->update();
        });
        clock.start();
        QTest::mouseClick(fetch == "archive" ? form->BitBtn8 : form->BitBtn11, Qt::LeftButton);

        QVERIFY(firedWhileBusy);
        // The loop turns at once; a generous bound, so that a loaded machine does not fail it.
        QVERIFY2(firedAfter < 1000, qPrintable(QString::number(firedAfter)));
        QVERIFY(paints.count > 0);
        QVERIFY(!form->IsBusy());
        QCOMPARE(world_->dialogs.Texts(),
                 fetch == "archive" ? QStringList{"Downloading and Installing completed"} : QStringList{});
        QVERIFY(form->p2->isVisible());
    }

    // Clicks on the tabs and a key on the product list during a transfer change nothing, then or
    // afterwards; only the close button stays usable (the tests below).
    void clicksAndKeysDuringTheWorkAreDropped()
    {
        ServeLists();
        world_->server.Serve("/skinwell/prod.txt", "Jet&&a.txt;;\nProp&&b.txt;;\n");
        world_->server.Serve("/skinwell/b.txt", "Blue&&" + world_->Url("/skinwell/archives/blue.zip") + ";;!!\n");
        auto form = MakeForm();
        QVERIFY(form);
        form->BitBtn11Click();
        QCOMPARE(form->cb5->count(), 2);
        QCOMPARE(form->cb5->currentIndex(), 0);
        const std::string archive = Archive();
        HttpResponse drip = HttpResponse::Ok(archive, HttpResponse::Mode::Drip);
        drip.dripBytes = archive.size() / 10; // a second in all
        drip.dripMilliseconds = 100;
        world_->server.Serve("/skinwell/archives/pack.zip", drip);
        world_->server.ClearRequests();
        world_->dialogs.Clear();

        bool triedWhileBusy = false;
        QTimer::singleShot(200, form.get(), [&] {
            triedWhileBusy = form->IsBusy();
            QTest::mouseClick(form->BitBtn10, Qt::LeftButton); // the install panel's tab
            QTest::mouseClick(form->BitBtn12, Qt::LeftButton); // the removal panel's tab
            QTest::keyClick(form->cb5, Qt::Key_Down);          // the next product
            QTest::mouseClick(form->BitBtn8, Qt::LeftButton);  // the download again
        });
        QTest::mouseClick(form->BitBtn8, Qt::LeftButton);
        QVERIFY(triedWhileBusy);
        QTest::qWait(300); // anything held back would come now
        QCOMPARE(world_->dialogs.Texts(), QStringList{"Downloading and Installing completed"});
        QVERIFY(form->p2->isVisible());
        QVERIFY(!form->p4->isVisible() && !form->p1->isVisible());
        QCOMPARE(form->cb5->currentIndex(), 0);
        QCOMPARE(world_->server.Requests(), std::vector<std::string>{"/skinwell/archives/pack.zip"});
        QVERIFY(WholeInstall());
        QVERIFY(form->isVisible());
    }

    // The caption bar's close box and Alt+F4 come to the window as a close event (close());
    // BitBtn4 is the window's own close button. During a transfer each stops it at once: the
    // handler ends long before the server would have sent everything, without a box, with temp
    // empty and the simulator's folders as they were, and the window closes (the program ends).
    void closeDuringATransferEndsTheRun_data()
    {
        QTest::addColumn<QString>("fetch");
        QTest::addColumn<bool>("closeButton");
        QTest::newRow("archive, close event") << "archive" << false;
        QTest::newRow("archive, BitBtn4") << "archive" << true;
        QTest::newRow("product list, close event") << "product list" << false;
        QTest::newRow("livery list, BitBtn4") << "livery list" << true;
    }
    void closeDuringATransferEndsTheRun()
    {
        QFETCH(QString, fetch);
        QFETCH(bool, closeButton);
        world_->server.Serve("/skinwell/prod.txt", "Jet&&a.txt;;\n");
        ServeLists();
        if (fetch == "archive")
            ServeDripped("/skinwell/archives/pack.zip", Archive());
        else if (fetch == "product list")
            ServeDripped("/skinwell/prod.txt", "Jet&&a.txt;;\n" + std::string(1000, '\n'));
        else
            ServeDripped("/skinwell/a.txt", "Red&&" + world_->Url("/skinwell/archives/pack.zip") + ";;!!\n" +
                                                std::string(1000, '\n'));
        world_->dir.Write("temp/left.txt", "from before");
        const auto before = test::TreeOf(world_->dir.Path() / "fs9");
        auto form = MakeForm();
        QVERIFY(form);
        form->p2->hide();
        form->p4->show();

        bool closedWhileBusy = false;
        QTimer::singleShot(300, form.get(), [&] {
            closedWhileBusy = form->IsBusy();
            if (closeButton)
                QTest::mouseClick(form->BitBtn4, Qt::LeftButton);
            else
                form->close();
        });
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(fetch == "archive" ? form->BitBtn8 : form->BitBtn11, Qt::LeftButton);

        QVERIFY(closedWhileBusy);
        // The transfer alone would take a minute; a stop takes far less than the bound.
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(world_->dialogs.Texts(), QStringList{});
        // Closed (as the program's last window, with WA_QuitOnClose: the program ends).
        QVERIFY(!form->isVisible());
        QVERIFY(fs::is_empty(Temp()) || fetch != "archive");
        QVERIFY(test::TreeOf(world_->dir.Path() / "fs9") == before);
        QVERIFY(fs::is_empty(world_->dir.Path() / "images"));
        // The catalogue panel did not come: the handler ended where it was.
        if (fetch != "archive")
            QVERIFY(!form->p2->isVisible());
    }

    // A close while an archive's install run, or a removal, waits for the lock of aircraft.cfg
    // (another program's save, here the test's): the work ends whole once the lock is free, no box
    // is shown, temp is emptied, and then the window closes.
    void closeDuringAnInstallOrRemovalLetsItEndWhole_data()
    {
        QTest::addColumn<QString>("work");
        QTest::newRow("the archive's install run") << "install";
        QTest::newRow("a removal") << "removal";
    }
    void closeDuringAnInstallOrRemovalLetsItEndWhole()
    {
        QFETCH(QString, work);
        world_->server.Serve("/skinwell/archives/pack.zip", Archive());
        auto form = MakeForm();
        QVERIFY(form);
        if (work == "removal") {
            form->BitBtn12Click();
            form->cb3->setCurrentIndex(0);
            form->cb3Change();
            QCOMPARE(form->cb4->count(), 2);
            form->cb4->setCurrentIndex(1); // Gold
        }
        std::optional<WriterLock> otherWriter;
        otherWriter.emplace(CfgPath());
        QVERIFY(otherWriter->Held());
        bool closedWhileBusy = false;
        auto closeSoon = [&] {
            QTimer::singleShot(0, form.get(), [&] {
                closedWhileBusy = form->IsBusy();
                form->close();
                QTimer::singleShot(300, form.get(), [&] { otherWriter.reset(); });
            });
        };
        // The install run starts as soon as the transfer's panel has gone.
        OnHide whenTransferred(form->p3, work == "install" ? std::function<void()>(closeSoon) : nullptr);
        if (work == "removal")
            closeSoon();
        QTest::mouseClick(work == "install" ? form->BitBtn8 : form->BitBtn6, Qt::LeftButton);

        QVERIFY(closedWhileBusy);
        QVERIFY(!otherWriter);
        QCOMPARE(world_->dialogs.Texts(), QStringList{});
        QVERIFY(!form->isVisible());
        QVERIFY(fs::is_empty(Temp()));
        if (work == "install") {
            QVERIFY(WholeInstall());
        } else {
            QCOMPARE(test::ReadFile(Cfg()), OldCfg.substr(0, OldCfg.find("[fltsim.1]")) + "[General]\r\natc_type=ZVR\r\n");
            QVERIFY(!fs::exists(Product() / "texture.Gold"));
            QVERIFY(fs::exists(Product() / "texture.House" / "house.bmp"));
        }
    }

    // The fault tests' plan for file calls, set on the GUI thread, follows the handler's work to
    // its thread: the install fails at the planned call as a full disk would, and is taken back.
    void faultPlanReachesTheWork()
    {
        world_->dir.Write("downloads/Blue/installerinfo.txt", Descriptor("Blue"));
        world_->dir.Write("downloads/Blue/texture.Blue/fuselage.bmp", std::string(1000, 'b'));
        auto form = MakeForm();
        QVERIFY(form);
        QCOMPARE(form->cb1->count(), 1);
        FileFault fault;
        fault.only = "write";
        fault.failCall = 0;
        fault.error = ENOSPC;
        SetFileFault(&fault);
        form->BitBtn3Click();
        SetFileFault(nullptr);
        QVERIFY(fault.failed != nullptr);
        QCOMPARE(world_->dialogs.boxes.size(), qsizetype(1));
        QVERIFY(world_->dialogs.boxes[0].error);
        QVERIFY2(world_->dialogs.boxes[0].text.contains("I/O error 112"), qPrintable(world_->dialogs.boxes[0].text));
        QVERIFY(NothingInstalled());
        QVERIFY(!fs::exists(Product() / "texture.Blue"));
    }
};

QTEST_MAIN(BusyWindowGuiTest)
#include "BusyWindowGuiTest.moc"
