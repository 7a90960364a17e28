// The catalogue panel against a real server on 127.0.0.1: the tab button's lists, choosing a
// product and a livery, previews and their fall-back picture, and failed fetches.
#include <QAbstractItemView>
#include <QBuffer>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QTest>

#include <filesystem>
#include <memory>

#include "app/Controls.h"
#include "gui/CatalogueWorld.h"
#include "support/Links.h"

using namespace skinwell;
using skinwell::test::Items;
using skinwell::test::Pick;
using skinwell::test::HttpResponse;
using skinwell::test::HttpServer;

namespace {

// Drives a real TForm1 by button clicks and combo box choices, then checks its boxes, its State,
// the recorded dialogs and the list of requests the server received. Each test gets a new
// CatalogueWorld from init(), registers its answers on the server, makes the form and only then
// acts, because the handlers fetch at that moment. The checks follow without waiting, so they rely
// on a handler having finished its fetches when it returns. MakeForm() forgets the dialogs of the
// start, so recorded boxes belong to the test's own actions.
QByteArray Picture(const QColor &colour, const char *format)
{
    // RGB32 carries no transparency, so JPG, BMP and PNG all hold the same opaque colour. The size
    // must keep pixel (4, 4), which Shows() samples, inside the picture.
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The conversion goes by length, so the zero bytes of a picture file survive it.
std::string Bytes(const QByteArray &bytes) { return bytes.toStdString(); }

// Near enough after JPEG's rounding.
bool Shows(TImage *image, const QColor &colour)
{
    // An image without a picture matches no colour, and there is no pixel to sample.
    if (image->IsEmpty())
        return false;
    QColor c = image->Picture().pixelColor(4, 4);
    // Each channel may be off by at most 23: for Red's 220, a decoded 210 passes and 196 does not.
    return std::abs(c.red() - colour.red()) < 24 && std::abs(c.green() - colour.green()) < 24 &&
           std::abs(c.blue() - colour.blue()) < 24;
}

// Any two of these differ by at least 140 in some channel (DefaultBlue and Green: 60 against 200
// in green), far beyond the tolerance of Shows(). A new colour must keep that distance, or one
// picture could pass for another.
const QColor DefaultBlue(30, 60, 200);
const QColor Red(220, 30, 30);
const QColor Green(30, 200, 60);

} // namespace

class CatalogueGuiTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::CatalogueWorld> world_;

    // Gives an absolute address on this test's server, so it can be used only between init() and
    // cleanup().
    std::string Url(const std::string &path) const { return world_->Url(path); }

    // Three products; a.txt with two liveries (red preview, green preview), b.txt with one
    // livery without preview, c.txt with one livery.
    void ServeCatalogue(const std::string &separator = "\n")
    {
        const std::string s = separator;
        // A product record is name, "&&", list file, ";;", then the separator. "Jet B&&b.txt;;"
        // offers Jet B, and its liveries are asked for at /skinwell/b.txt.
        world_->server.Serve("/skinwell/prod.txt", "Jet A&&a.txt;;" + s + "Jet B&&b.txt;;" + s + "Jet C&&c.txt;;" + s);
        // A livery record is name, "&&", archive address, ";;", preview address, "!!", then the
        // separator. Both addresses are absolute, unlike the list file of a product.
        world_->server.Serve("/skinwell/a.txt", "Red&&" + Url("/skinwell/archives/red.zip") + ";;" +
                                              Url("/skinwell/previews/red.jpg") + "!!" + s + "Green&&" +
                                              Url("/skinwell/archives/green.zip") + ";;" +
                                              Url("/skinwell/previews/green.bmp") + "!!" + s);
        // Nothing stands between ";;" and "!!": this is how a livery says that it has no preview.
        world_->server.Serve("/skinwell/b.txt", "Plain&&" + Url("/skinwell/archives/plain.zip") + ";;!!" + s);
        world_->server.Serve("/skinwell/c.txt", "Gold&&" + Url("/skinwell/archives/gold.zip") + ";;" +
                                              Url("/skinwell/previews/gold.jpg") + "!!" + s);
        world_->server.Serve("/skinwell/previews/red.jpg", Bytes(Picture(Red, "JPG")));
        world_->server.Serve("/skinwell/previews/green.bmp", Bytes(Picture(Green, "BMP")));
        world_->server.Serve("/skinwell/previews/gold.jpg", Bytes(Picture(Green, "JPG")));
    }

    // This overload of is_empty throws when the folder does not exist, so a missing images folder
    // never counts as an empty one.
    bool ImagesEmpty() const { return std::filesystem::is_empty(world_->dir.Path() / "images"); }

private slots:
    void init()
    {
        world_ = std::make_unique<test::CatalogueWorld>();
        // Written before any form exists; the tests that expect DefaultBlue depend on it, and the
        // one about a missing default picture removes it again.
        world_->dir.Write("thumbnail.jpg", Bytes(Picture(DefaultBlue, "JPG")));
    }
    // Runs after the test function has returned, even on a failed check, so the local form is gone
    // before the dialogs it points to.
    void cleanup() { world_.reset(); }

    void tabButtonLoadsTheCatalogue_data()
    {
        // QFETCH looks the columns up by name and type, so both must agree with the test function
        // below.
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QStringList>("products");
        QTest::addColumn<QStringList>("liveries");
        QTest::newRow("LF") << "\n" << QStringList{"Jet A", "Jet B", "Jet C"} << QStringList{"Red", "Green"};
        // The CR is the one separator character; the LF begins every later name.
        QTest::newRow("CR LF") << "\r\n" << QStringList{"Jet A", "\nJet B", "\nJet C"}
                               << QStringList{"Red", "\nGreen"};
    }
    void tabButtonLoadsTheCatalogue()
    {
        QFETCH(QString, separator);
        QFETCH(QStringList, products);
        QFETCH(QStringList, liveries);
        ServeCatalogue(separator.toStdString());
        auto form = world_->MakeForm();
        QVERIFY(form);
        // A real mouse event also proves that the button is connected to its handler; most other
        // tests call the handler directly.
        QTest::mouseClick(form->BitBtn11, Qt::LeftButton);

        QCOMPARE(world_->dialogs.Texts(), QStringList{});
        QCOMPARE(Items(form->cb5), products);
        QCOMPARE(Items(form->cb6), liveries);
        QCOMPARE(form->cb5->currentIndex(), 0);
        QCOMPARE(form->cb6->currentIndex(), 0);
        QVERIFY(Shows(form->i3, Red));
        QCOMPARE(form->State.DownloadUrl, Url("/skinwell/archives/red.zip"));
        // The first record is 14 characters long: 5 for the name, 2 for "&&", 5 for the file and 2
        // for ";;". The separator comes after it, so both rows share this check.
        QCOMPARE(form->State.ProductList.substr(0, 14), std::string("Jet A&&a.txt;;"));
        QVERIFY(form->p2->isVisible() && !form->p1->isVisible() && !form->p4->isVisible());
        // The lists and the first preview, nothing more: setting item 0 fetches nothing.
        QCOMPARE(world_->server.Requests(),
                 (std::vector<std::string>{"/skinwell/prod.txt", "/skinwell/a.txt", "/skinwell/previews/red.jpg"}));
        QVERIFY(ImagesEmpty());
    }

    void choosingProductsAndLiveries()
    {
        ServeCatalogue();
        auto form = world_->MakeForm();
        QVERIFY(form);
        form->BitBtn11Click();
        // Forgets the requests of the opening click, so that the next comparison holds those of
        // the choice alone.
        world_->server.ClearRequests();

        // The third product: two records skipped.
        Pick(form->cb5, 2);
        QCOMPARE(Items(form->cb6), QStringList{"Gold"});
        QCOMPARE(form->cb6->currentIndex(), 0);
        QCOMPARE(form->State.DownloadUrl, Url("/skinwell/archives/gold.zip"));
        QCOMPARE(world_->server.Requests(), (std::vector<std::string>{"/skinwell/c.txt", "/skinwell/previews/gold.jpg"}));
        QCOMPARE(Items(form->cb5), (QStringList{"Jet A", "Jet B", "Jet C"}));

        // A livery without a preview shows the default picture and fetches nothing else.
        world_->server.ClearRequests();
        Pick(form->cb5, 1);
        QVERIFY(Shows(form->i3, DefaultBlue));
        QCOMPARE(world_->server.Requests(), (std::vector<std::string>{"/skinwell/b.txt"}));

        // The second livery: one record skipped; a bitmap preview.
        Pick(form->cb5, 0);
        // Cleared after the product is chosen again, because that choice makes requests of its
        // own.
        world_->server.ClearRequests();
        Pick(form->cb6, 1);
        QVERIFY(Shows(form->i3, Green));
        QCOMPARE(form->State.DownloadUrl, Url("/skinwell/archives/green.zip"));
        // No request for a.txt: choosing a livery works from the list already held.
        QCOMPARE(world_->server.Requests(), (std::vector<std::string>{"/skinwell/previews/green.bmp"}));
        QCOMPARE(Items(form->cb6), (QStringList{"Red", "Green"}));
        QCOMPARE(world_->dialogs.Texts(), QStringList{});
        QVERIFY(ImagesEmpty());
    }

    void listsWithoutRecords()
    {
        // No product record: the base address itself is asked for as the livery list.
        world_->server.Serve("/skinwell/prod.txt", "nothing here\n");
        // With no record the list file's name is empty, so the catalogue base plus nothing gives
        // this path. The empty body then holds no livery record either.
        world_->server.Serve("/skinwell/", "");
        auto form = world_->MakeForm();
        QVERIFY(form);
        // A marker that must be gone afterwards: an empty list clears the address, whereas a
        // failed fetch keeps it.
        form->State.DownloadUrl = "earlier";
        form->i3->SetPicture(QImage::fromData(Picture(Red, "BMP")));
        form->BitBtn11Click();
        QCOMPARE(form->cb5->count(), 0);
        QCOMPARE(form->cb6->count(), 0);
        QCOMPARE(form->cb6->currentIndex(), -1);
        QCOMPARE(form->State.DownloadUrl, std::string());
        QVERIFY(Shows(form->i3, Red)); // the picture it showed before
        QCOMPARE(world_->server.Requests(), (std::vector<std::string>{"/skinwell/prod.txt", "/skinwell/"}));
        // Empty lists are no error, so the panel still opens.
        QVERIFY(form->p2->isVisible());
    }

    // A preview that cannot be used gives way to the default picture; the handler goes on and
    // images is left empty.
    void unusablePreviews_data()
    {
        QTest::addColumn<QString>("preview");
        // Says whether the preview's request reaches the server, which the test turns into an
        // expected count.
        QTest::addColumn<bool>("fetched");
        QTest::newRow("404") << "/skinwell/previews/missing.jpg" << true;
        QTest::newRow("not a picture") << "/skinwell/previews/page.jpg" << true;
        QTest::newRow("empty body") << "/skinwell/previews/empty.jpg" << true;
        QTest::newRow("unknown kind") << "/skinwell/previews/pic.png" << true;
        QTest::newRow("endless, stopped at 16 MB") << "/skinwell/previews/endless.jpg" << true;
        // The address ends in a slash, so there is no name to store the preview under, and it is
        // not asked for.
        QTest::newRow("no file name") << "/skinwell/previews/" << false;
        QTest::newRow("query in the name") << "/skinwell/previews/red.jpg?v=2" << false;
        // Not a path but a marker: the test puts in an address on a closed port. The attempt fails
        // before this server sees anything, hence false.
        QTest::newRow("refused") << "refused" << false;
    }
    void unusablePreviews()
    {
        QFETCH(QString, preview);
        QFETCH(bool, fetched);
        std::string address = preview == "refused"
                                  ? "http://127.0.0.1:" + std::to_string(HttpServer::ClosedPort()) + "/p/red.jpg"
                                  : Url(preview.toStdString());
        world_->server.Serve("/skinwell/prod.txt", "Jet&&a.txt;;\n");
        world_->server.Serve("/skinwell/a.txt", "Red&&" + Url("/skinwell/archives/red.zip") + ";;" + address + "!!\n");
        world_->server.Serve("/skinwell/previews/page.jpg", "<html>Not here</html>");
        world_->server.Serve("/skinwell/previews/empty.jpg", "");
        // A sound PNG, so the fall-back comes from the kind of file and not from damaged bytes.
        world_->server.Serve("/skinwell/previews/pic.png", Bytes(Picture(Red, "PNG")));
        // Served with a usable picture, so that a request made by mistake would succeed and show
        // Red instead of going unnoticed.
        world_->server.Serve("/skinwell/previews/red.jpg?v=2", Bytes(Picture(Red, "JPG")));
        // Chunked transfer announces no length, so the limit has to act on what arrives. The body
        // begins with a whole red JPEG: showing the part received would give Red, not the default
        // picture.
        HttpResponse endless = HttpResponse::Ok(Bytes(Picture(Red, "JPG")), HttpResponse::Mode::Chunked);
        // The cast comes before the shift, since 1 << 40 does not fit a 32-bit int.
        endless.repeatTo = std::int64_t{1} << 40;
        world_->server.Serve("/skinwell/previews/endless.jpg", endless);
        auto form = world_->MakeForm();
        QVERIFY(form);
        form->BitBtn11Click();
        // Unlike a failed list, a failed preview is not reported to the user.
        QCOMPARE(world_->dialogs.Texts(), QStringList{});
        QVERIFY(Shows(form->i3, DefaultBlue));
        QCOMPARE(form->State.DownloadUrl, Url("/skinwell/archives/red.zip"));
        QVERIFY(form->p2->isVisible());
        // The two lists are always fetched; the preview makes the third request only where the row
        // says so.
        QCOMPARE(world_->server.Requests().size(), std::size_t(fetched ? 3 : 2));
        QVERIFY(ImagesEmpty());
    }

    void failedListStopsTheHandler()
    {
        ServeCatalogue();
        auto form = world_->MakeForm();
        QVERIFY(form);
        form->State.DownloadUrl = "earlier";

        // Replaces the answer ServeCatalogue() has just registered, so it has to come after that
        // call.
        world_->server.Serve("/skinwell/prod.txt", HttpResponse::Status(404));
        form->BitBtn11Click();
        QCOMPARE(world_->dialogs.Texts(),
                 QStringList{"error: Cannot fetch \"" + QString::fromStdString(Url("/skinwell/prod.txt")) +
                             "\": HTTP/1.1 404 Not Found."});
        QCOMPARE(world_->dialogs.boxes[0].caption, form->Title());
        QVERIFY(form->p4->isVisible() && !form->p2->isVisible());

        // The product list arrives, the livery list does not: cb5 stays filled, nothing else.
        world_->dialogs.Clear();
        ServeCatalogue();
        // ServeCatalogue() restores prod.txt but also a.txt, so the failing answer is set last.
        world_->server.Serve("/skinwell/a.txt", HttpResponse::Status(500));
        form->BitBtn11Click();
        QCOMPARE(world_->dialogs.boxes.size(), qsizetype(1));
        QVERIFY(world_->dialogs.boxes[0].text.contains("500 Internal Server Error"));
        QCOMPARE(form->cb5->count(), 3);
        // The address changes only once the livery list has arrived, so the marker outlives both
        // failures.
        QCOMPARE(form->State.DownloadUrl, std::string("earlier"));
        QVERIFY(form->p4->isVisible() && !form->p2->isVisible());

        // Choosing a product whose list fails leaves the liveries and the address as they were.
        ServeCatalogue();
        // This run succeeds and sets up the state that the failing choice must leave alone.
        form->BitBtn11Click();
        const std::string liveries = form->State.LiveryList;
        world_->dialogs.Clear();
        world_->server.Serve("/skinwell/b.txt", HttpResponse::Status(404));
        Pick(form->cb5, 1);
        QCOMPARE(world_->dialogs.boxes.size(), qsizetype(1));
        QVERIFY(world_->dialogs.boxes[0].text.contains(QString::fromStdString(Url("/skinwell/b.txt"))));
        QCOMPARE(Items(form->cb6), (QStringList{"Red", "Green"}));
        QCOMPARE(form->cb6->currentIndex(), 0);
        QCOMPARE(form->State.LiveryList, liveries);
        QCOMPARE(form->State.DownloadUrl, Url("/skinwell/archives/red.zip"));
    }

    // A list whose body does not end stops at 16 MB, with a text that says so.
    void endlessListStopsTheHandlerAtItsLimit()
    {
        // Every repeat is a valid product record, so only the size can make this list fail.
        HttpResponse endless = HttpResponse::Ok("Jet&&a.txt;;\n", HttpResponse::Mode::Chunked);
        endless.repeatTo = std::int64_t{1} << 40;
        world_->server.Serve("/skinwell/prod.txt", endless);
        auto form = world_->MakeForm();
        QVERIFY(form);
        form->BitBtn11Click();
        QCOMPARE(world_->dialogs.Texts(),
                 QStringList{"error: Cannot fetch \"" + QString::fromStdString(Url("/skinwell/prod.txt")) +
                             "\": the server sent more than 16 MB."});
        QVERIFY(form->p4->isVisible() && !form->p2->isVisible());
    }

    void missingDefaultPictureStopsTheHandler()
    {
        world_->server.Serve("/skinwell/prod.txt", "Jet&&a.txt;;\n");
        // The first livery has no preview and so needs the default picture. The second is there to
        // show that filling cb6 stops at the first name.
        world_->server.Serve("/skinwell/a.txt", "Plain&&" + Url("/skinwell/archives/plain.zip") + ";;!!\nMore&&m.zip;;!!\n");
        std::filesystem::remove(world_->dir.Path() / "thumbnail.jpg");
        auto form = world_->MakeForm();
        QVERIFY(form);
        form->State.DownloadUrl = "earlier";
        form->BitBtn11Click();
        QCOMPARE(world_->dialogs.boxes.size(), qsizetype(1));
        QVERIFY(world_->dialogs.boxes[0].error);
        QVERIFY(world_->dialogs.boxes[0].text.contains("thumbnail.jpg"));
        // The first name alone with nothing chosen; the address and the panel as before.
        QCOMPARE(Items(form->cb6), QStringList{"Plain"});
        QCOMPARE(form->cb6->currentIndex(), -1);
        QCOMPARE(form->State.DownloadUrl, std::string("earlier"));
        QVERIFY(form->p4->isVisible() && !form->p2->isVisible());
    }

    // A link standing at a preview's name in images (an old unpacked archive's, another
    // program's) is replaced by the preview and never written through: the file it names keeps
    // its bytes, and a dangling one makes no file where it points.
    void previewNameThatIsALinkIsNotWrittenThrough_data()
    {
        QTest::addColumn<bool>("dangling");
        QTest::newRow("link to a file") << false;
        QTest::newRow("dangling link") << true;
    }
    void previewNameThatIsALinkIsNotWrittenThrough()
    {
        QFETCH(bool, dangling);
        // Asked before anything is set up, so that a system without links skips the test instead
        // of failing it.
        if (!test::SymlinksWork())
            QSKIP("this system makes no symbolic links (Wine; Windows without the privilege)");
        ServeCatalogue();
        // Lies outside images, so the final check of that folder concerns only the link and the
        // preview.
        const std::filesystem::path victim = world_->dir.Path() / "victim.dat";
        if (!dangling)
            world_->dir.Write("victim.dat", "precious");
        // The target comes first, then the link. The link takes the name of the first livery's
        // preview, which the click fetches without a further choice.
        test::MakeSymlink(victim, world_->dir.Path() / "images" / "red.jpg");
        auto form = world_->MakeForm();
        QVERIFY(form);
        QTest::mouseClick(form->BitBtn11, Qt::LeftButton);

        QCOMPARE(world_->dialogs.Texts(), QStringList{});
        QVERIFY(Shows(form->i3, Red));
        // symlink_status does not follow links, so anything at all created at the target's place
        // is noticed.
        if (dangling)
            QVERIFY(!std::filesystem::exists(std::filesystem::symlink_status(victim)));
        else
            QCOMPARE(world_->dir.Read("victim.dat"), std::string("precious"));
        // The link itself must be gone as well, not just the preview that took its place.
        QVERIFY(ImagesEmpty());
    }

    void missingImagesFolderStopsTheHandler()
    {
        ServeCatalogue();
        auto form = world_->MakeForm();
        QVERIFY(form);
        form->BitBtn11Click();
        // remove() deletes a folder only when it is empty and throws otherwise, so this relies on
        // the first run having left nothing in images.
        std::filesystem::remove(world_->dir.Path() / "images");
        // Choosing a livery: the address stays that of the livery chosen before.
        Pick(form->cb6, 1);
        QCOMPARE(world_->dialogs.Texts(), QStringList{"error: Invalid filename."});
        QCOMPARE(form->State.DownloadUrl, Url("/skinwell/archives/red.zip"));

        world_->dialogs.Clear();
        // The first run left p2 open. It has to be left here, or the check below could not tell
        // that the failing handler does not open it.
        form->BitBtn10Click();
        form->BitBtn11Click();
        QCOMPARE(world_->dialogs.Texts(), QStringList{"error: Invalid filename."});
        // As with a missing default picture, the failure comes after the first name is added and
        // before the second.
        QCOMPARE(Items(form->cb6), QStringList{"Red"});
        QVERIFY(!form->p2->isVisible());
        // The handler must not create the folder to help itself.
        QVERIFY(!std::filesystem::exists(world_->dir.Path() / "images"));
    }
};

// The Q_OBJECT class is defined in a .cpp file, so moc's output has to be included here, after the
// class it refers to.
QTEST_MAIN(CatalogueGuiTest)
#include "CatalogueGuiTest.moc"
