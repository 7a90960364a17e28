// The download button against a real server on 127.0.0.1 and real archives: the transfer with
// its progress panel, the unpacking into temp, installing every package, and the clean-up.
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <filesystem>
#include <memory>

#include "app/Controls.h"
#include "catalogue/SizeText.h"
#include "gui/CatalogueWorld.h"
#include "support/ZipMaker.h"

using namespace skinwell;
using skinwell::test::HttpResponse;
using skinwell::test::HttpServer;
using skinwell::test::ZipEntryOptions;
using skinwell::test::ZipMaker;
namespace fs = std::filesystem;

namespace {

const std::string OldCfg = "[fltsim.0]\r\ntitle=Jet House\r\ntexture=House\r\n\r\n[General]\r\natc_type=ZVR\r\n";

std::string Descriptor(const std::string &livery, const std::string &product = "Jet")
{
    return "[fltsim.xx]\r\ntitle=Jet " + livery + "\r\nui_variation=" + livery + "\r\nproductfolder=" + product +
           "\r\ntexture=" + livery + "\r\ndescription=" + livery + " livery\r\n";
}

// A package folder in an archive: its descriptor and its livery folder with one texture.
ZipMaker &Package(ZipMaker &zip, const std::string &folder, const std::string &livery,
                  const std::string &product = "Jet")
{
    return zip.File(folder + "/installerinfo.txt", Descriptor(livery, product))
        .File(folder + "/texture." + livery + "/fuselage.bmp", "BM " + livery);
}

std::string ReadAll(const fs::path &path) { return test::ReadFile(path); }

// What the progress panel showed each time p3, Label9 or the bar was painted.
class PaintLog : public QObject {
public:
    struct Shown {
        QObject *widget;
        QString label;
        int bar;
        bool operator==(const Shown &) const = default;
    };

    explicit PaintLog(TForm1 &form, std::function<void(const QString &)> onPanelPaint = {})
        : form_(form), onPanelPaint_(std::move(onPanelPaint))
    {
        for (QObject *widget : std::initializer_list<QObject *>{form.p3, form.Label9, form.ProgressBar})
            widget->installEventFilter(this);
    }
    std::vector<Shown> Of(QObject *widget) const
    {
        std::vector<Shown> of;
        for (const Shown &s : shown_)
            if (s.widget == widget)
                of.push_back(s);
        return of;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            shown_.push_back({watched, form_.Label9->text(), form_.ProgressBar->value()});
            if (watched == form_.p3 && onPanelPaint_)
                onPanelPaint_(form_.Label9->text());
        }
        return false;
    }

private:
    TForm1 &form_;
    std::function<void(const QString &)> onPanelPaint_;
    std::vector<Shown> shown_;
};

} // namespace

class DownloadGuiTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::CatalogueWorld> world_;

    fs::path Cfg() const { return world_->dir.Path() / "fs9" / "Aircraft" / "ZVR_Jet" / "aircraft.cfg"; }
    fs::path Temp() const { return world_->dir.Path() / "temp"; }
    fs::path Textures(const std::string &livery) const { return Cfg().parent_path() / ("texture." + livery); }

    // The form on the catalogue panel, FS9 chosen with the install path in the test folder, and
    // DownloadUrl at the archive's address.
    std::unique_ptr<TForm1> MakeForm(const std::string &archivePath = "/skinwell/archives/pack.zip")
    {
        auto form = world_->MakeForm();
        if (!form)
            return nullptr;
        form->p4->hide();
        form->p2->show();
        form->cb2->setCurrentIndex(1);
        form->e1->setText(QString::fromStdString((world_->dir.Path() / "fs9").string()));
        form->State.DownloadUrl = world_->Url(archivePath);
        return form;
    }

    void ServeArchive(const ZipMaker &zip, HttpResponse::Mode mode = HttpResponse::Mode::Normal)
    {
        fs::path file = world_->dir.Path() / "made.zip";
        zip.Write(file);
        world_->server.Serve("/skinwell/archives/pack.zip", HttpResponse::Ok(ReadAll(file), mode));
        fs::remove(file);
    }

private slots:
    void init()
    {
        world_ = std::make_unique<test::CatalogueWorld>();
        world_->dir.Write("fs9/Aircraft/ZVR_Jet/aircraft.cfg", OldCfg);
    }
    void cleanup()
    {
        QLocale::setDefault(QLocale::c());
        world_.reset();
    }

    void installsEveryPackageInListingOrder_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("with Content-Length") << false;
        QTest::newRow("chunked, no length") << true;
    }
    void installsEveryPackageInListingOrder()
    {
        QFETCH(bool, chunked);
        ZipMaker zip;
        Package(zip, "P2", "Blue");
        Package(zip, "P1", "Red");
        // Not listed by "*.", but deleted with the rest.
        Package(zip, "P3.old", "Old");
        zip.File("P1/texture.Red/locked.bmp", "ro", {.attributes = ZipEntryOptions::Attributes::Dos, .readOnly = true});
        zip.File("../escaped.txt", "out");
        zip.File("P1/texture.Red/big.bmp", std::string(300000, 'x'), {.store = true});
        ServeArchive(zip, chunked ? HttpResponse::Mode::Chunked : HttpResponse::Mode::Normal);
        // Left over from a run that stopped: removed before the transfer, never installed.
        world_->dir.Write("temp/Stale/installerinfo.txt", Descriptor("Stale"));
        world_->dir.Write("temp/Stale/texture.Stale/a.bmp", "stale");
        auto form = MakeForm();
        QVERIFY(form);

        QTest::mouseClick(form->BitBtn8, Qt::LeftButton);

        QCOMPARE(world_->dialogs.Texts(), QStringList{"Downloading and Installing completed"});
        // P1 then P2, each numbered after what the one before it added.
        std::string cfg = ReadAll(Cfg());
        std::size_t red = cfg.find("[fltsim.1]\r\ntitle=Jet Red\r\n");
        std::size_t blue = cfg.find("[fltsim.2]\r\ntitle=Jet Blue\r\n");
        QVERIFY(red != std::string::npos && blue != std::string::npos);
        QVERIFY(red < blue && blue < cfg.find("[General]"));
        QVERIFY(cfg.find("Stale") == std::string::npos && cfg.find("Old") == std::string::npos);
        QCOMPARE(ReadAll(Textures("Red") / "fuselage.bmp"), std::string("BM Red"));
        QCOMPARE(ReadAll(Textures("Blue") / "fuselage.bmp"), std::string("BM Blue"));
        QCOMPARE(form->State.LiveryFolder, std::string("texture.Blue"));

        // temp is empty again (the read-only file and the dotted folder too); nothing above it.
        QVERIFY(fs::is_directory(Temp()));
        QVERIFY(fs::is_empty(Temp()));
        QVERIFY(!fs::exists(world_->dir.Path() / "escaped.txt"));

        // The figures of the last chunk stay behind the hidden panel.
        QVERIFY(!form->p3->isVisible());
        QVERIFY(form->p2->isVisible());
        QCOMPARE(world_->server.Requests(), std::vector<std::string>{"/skinwell/archives/pack.zip"});
        if (chunked) {
            QVERIFY(form->Label9->text().endsWith(" MB") && !form->Label9->text().contains("/"));
            QCOMPARE(form->ProgressBar->maximum(), 0);
        } else {
            QCOMPARE(form->ProgressBar->value(), 100);
            QStringList sides = form->Label9->text().split("/");
            QCOMPARE(sides.size(), qsizetype(2));
            QCOMPARE(sides[0], sides[1]);
            QVERIFY(sides[0] != "0.00 MB");
        }
    }

    // About 3000 chunks of a 30 MB archive from the loopback server, faster than any window
    // paints: the panel is painted with 0.00 as the transfer starts, then with figures that only
    // grow, each state once (the window paints the newest figures whenever it gets to them), and
    // last with the full size on both sides and the bar at 100.
    void progressPanelPaintedWhenItsFiguresChange()
    {
        ZipMaker zip;
        Package(zip, "P1", "Red").File("Big.data/big.bin", std::string(30 * 1048576 - 1000, 'x'), {.store = true});
        ServeArchive(zip);
        auto form = MakeForm();
        QVERIFY(form);
        PaintLog log(*form);
        form->BitBtn8Click();
        QCOMPARE(world_->dialogs.Texts(), QStringList{"Downloading and Installing completed"});

        for (QObject *widget : std::initializer_list<QObject *>{form->p3, form->Label9, form->ProgressBar}) {
            std::vector<PaintLog::Shown> shown = log.Of(widget);
            // The label is painted for its text; the bar, and the panel beneath both, for both.
            if (widget == form->Label9)
                for (PaintLog::Shown &s : shown)
                    s.bar = 0;
            QVERIFY2(shown.size() > 10, qPrintable(widget->objectName()));
            QVERIFY(shown.front() == (PaintLog::Shown{widget, "0.00 MB", 0}));
            // The one repeat allowed is the bar's own: it paints itself (and the panel beneath it)
            // at once when it reaches its maximum.
            int repeats = 0;
            for (std::size_t i = 1; i < shown.size(); ++i) {
                if (shown[i] == shown[i - 1]) {
                    ++repeats;
                    QVERIFY2(widget != form->Label9 && shown[i].bar == 100,
                             qPrintable(widget->objectName() + " " + shown[i].label));
                }
                QVERIFY(shown[i].bar >= shown[i - 1].bar);
            }
            QVERIFY(repeats <= 1);
            QVERIFY(shown.back() ==
                    (PaintLog::Shown{widget, "30.00 MB/30.00 MB", widget == form->Label9 ? 0 : 100}));
        }
    }

    // On a line no faster than the window paints, the panel shows the figures of every block as it
    // arrives: the server sends each block of 10240 bytes once the panel has been painted with the
    // figures of the one before.
    void everyBlockPaintedOnASlowLine()
    {
        ZipMaker zip;
        Package(zip, "P1", "Red").File("P1/texture.Red/big.bmp", std::string(90000, 'x'), {.store = true});
        fs::path file = world_->dir.Path() / "made.zip";
        zip.Write(file);
        const std::string bytes = ReadAll(file);
        const auto size = static_cast<std::int64_t>(bytes.size());
        std::vector<QString> blocks; // the figures after each block
        for (std::int64_t at = 10240; at < size + 10240; at += 10240)
            blocks.push_back(QString::fromStdString(TransferLabel(std::min(at, size), size)));

        std::mutex mutex;
        std::condition_variable painted;
        std::size_t paintedBlocks = 0; // the blocks whose figures p3 was painted with, in order
        HttpResponse drip = HttpResponse::Ok(bytes, HttpResponse::Mode::Drip);
        drip.dripBytes = 10240;
        drip.dripMilliseconds = 0;
        drip.beforePiece = [&](std::int64_t sent) {
            std::unique_lock<std::mutex> lock(mutex);
            // A bound so that the test cannot hang; the figures come at once on any machine.
            painted.wait_for(lock, std::chrono::seconds(20), [&] { return paintedBlocks >= std::size_t(sent / 10240); });
        };
        world_->server.Serve("/skinwell/archives/pack.zip", drip);
        auto form = MakeForm();
        QVERIFY(form);
        PaintLog log(*form, [&](const QString &label) {
            const std::lock_guard<std::mutex> lock(mutex);
            if (paintedBlocks < blocks.size() && label == blocks[paintedBlocks]) {
                ++paintedBlocks;
                painted.notify_all();
            }
        });
        form->BitBtn8Click();
        QCOMPARE(world_->dialogs.Texts(), QStringList{"Downloading and Installing completed"});
        QCOMPARE(paintedBlocks, blocks.size());
        QStringList labels;
        for (const PaintLog::Shown &s : log.Of(form->p3))
            if (labels.isEmpty() || labels.back() != s.label)
                labels << s.label;
        QCOMPARE(labels, QStringList("0.00 MB") + QStringList(blocks.begin(), blocks.end()));
    }

    void usersDecimalSeparator()
    {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ZipMaker zip;
        Package(zip, "P1", "Red").File("P1/texture.Red/big.bmp", std::string(600000, 'x'), {.store = true});
        ServeArchive(zip);
        auto form = MakeForm();
        QVERIFY(form);
        form->BitBtn8Click();
        QCOMPARE(world_->dialogs.Texts(), QStringList{"Downloading and Installing completed"});
        QCOMPARE(form->Label9->text(), QString("0,57 MB/0,57 MB"));
    }

    void failuresEmptyTemp_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("404") << 0 << "Cannot fetch \"@\": HTTP/1.1 404 Not Found.";
        QTest::newRow("cut short") << 1 << "Cannot fetch \"@\": the transfer ended after ";
        QTest::newRow("not a zip") << 2 << "The downloaded file pack.zip is not a readable zip archive.";
        QTest::newRow("no package") << 3 << "The downloaded archive pack.zip holds no livery package.";
    }
    void failuresEmptyTemp()
    {
        QFETCH(int, kind);
        QFETCH(QString, error);
        const std::string path = "/skinwell/archives/pack.zip";
        if (kind == 0) {
            world_->server.Serve(path, HttpResponse::Status(404, "<html>no such archive</html>"));
        } else if (kind == 1) {
            ZipMaker zip;
            Package(zip, "P1", "Red");
            ServeArchive(zip, HttpResponse::Mode::CloseMidBody);
        } else if (kind == 2) {
            world_->server.Serve(path, "<html>a page, not an archive</html>");
        } else {
            ZipMaker zip;
            zip.File("readme.txt", "no packages here");
            ServeArchive(zip);
        }
        world_->dir.Write("temp/left.txt", "from before");
        auto form = MakeForm();
        QVERIFY(form);
        form->BitBtn8Click();

        QCOMPARE(world_->dialogs.boxes.size(), qsizetype(1));
        QVERIFY(world_->dialogs.boxes[0].error);
        QVERIFY2(world_->dialogs.boxes[0].text.startsWith(error.replace("@", world_->server.Url(path).c_str())),
                 qPrintable(world_->dialogs.boxes[0].text));
        QVERIFY(!form->p3->isVisible());
        QVERIFY(fs::is_empty(Temp()));
        QCOMPARE(ReadAll(Cfg()), OldCfg);
    }

    void guardComesFirst()
    {
        ZipMaker zip;
        Package(zip, "P1", "Red");
        ServeArchive(zip);
        world_->dir.Write("temp/left.txt", "from before");
        auto form = MakeForm();
        QVERIFY(form);
        form->cb2->setCurrentIndex(0);
        form->BitBtn8Click();
        QCOMPARE(world_->dialogs.Texts(), QStringList{"Please select FS"});
        QVERIFY(world_->server.Requests().empty());
        QCOMPARE(ReadAll(Temp() / "left.txt"), std::string("from before"));
        QCOMPARE(ReadAll(Cfg()), OldCfg);
    }

    void addressWithoutFileName()
    {
        auto form = MakeForm("/skinwell/archives/");
        QVERIFY(form);
        form->BitBtn8Click();
        QCOMPARE(world_->dialogs.boxes.size(), qsizetype(1));
        QVERIFY(world_->dialogs.boxes[0].error);
        QVERIFY(world_->dialogs.boxes[0].text.contains("does not name an archive file"));
        QVERIFY(world_->server.Requests().empty());
        QVERIFY(!form->p3->isVisible());
    }

    void missingTempFolder()
    {
        ZipMaker zip;
        Package(zip, "P1", "Red");
        ServeArchive(zip);
        fs::remove(Temp());
        auto form = MakeForm();
        QVERIFY(form);
        form->BitBtn8Click();
        QCOMPARE(world_->dialogs.Texts(), QStringList{"error: Invalid filename."});
        QVERIFY(world_->server.Requests().empty());
        QVERIFY(!form->p3->isVisible());
        QVERIFY(!fs::exists(Temp()));
    }

    // A package whose product is not installed ends the run, and the archive is one livery: the
    // message says which aircraft is missing and where it was looked for, the package before it
    // is not installed either, so aircraft.cfg has its bytes from before and there is no texture
    // folder; no completion message, and temp keeps what was unpacked.
    void failedPackageUndoesTheWholeArchive()
    {
        ZipMaker zip;
        Package(zip, "P1", "Red");
        Package(zip, "P2", "Gone", "Missing");
        Package(zip, "P3", "Blue");
        ServeArchive(zip);
        auto form = MakeForm();
        QVERIFY(form);
        form->BitBtn8Click();
        QCOMPARE(world_->dialogs.Texts(),
                 QStringList{"error: ZVR_Missing is not installed in FS9: \"" +
                             QString::fromStdString((world_->dir.Path() / "fs9").string()) +
                             "\\Aircraft\\ZVR_Missing\" does not exist."});
        QCOMPARE(ReadAll(Cfg()), OldCfg);
        QVERIFY(!fs::exists(Textures("Red")));
        QVERIFY(fs::exists(Temp() / "pack.zip"));
        QVERIFY(fs::exists(Temp() / "P3" / "installerinfo.txt"));
    }

    // An archive of which the aircraft has a package already is refused whole, before anything
    // is written, and temp is emptied.
    void anArchiveInstalledAlreadyIsRefused()
    {
        ZipMaker zip;
        Package(zip, "P1", "Red");
        Package(zip, "P2", "House");
        ServeArchive(zip);
        auto form = MakeForm();
        QVERIFY(form);
        const auto before = test::TreeOf(world_->dir.Path() / "fs9");
        form->BitBtn8Click();
        QCOMPARE(world_->dialogs.Texts(), QStringList{"error: \"Jet House\" is already installed in ZVR_Jet ([fltsim.0])."});
        QVERIFY(test::TreeOf(world_->dir.Path() / "fs9") == before);
        QVERIFY(fs::is_empty(Temp()));
    }
};

QTEST_MAIN(DownloadGuiTest)
#include "DownloadGuiTest.moc"
