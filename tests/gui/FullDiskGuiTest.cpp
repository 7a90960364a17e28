// A disk that fills up under the download and install buttons, on a real small disk where the
// system lets a test mount one (a tmpfs of 1 MB in a mount namespace of a child process of its
// own) and on a file size limit elsewhere: the error box says why, there is no success message,
// temp is emptied, aircraft.cfg has its exact bytes from before and nothing is left behind.
// Each run is a child process, this executable started again with --on-small-disk, which makes
// its disk, runs the real window's handler and reports what it showed and what the disk holds.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/Unit1.h"
#include "gui/GuiSupport.h"
#include "support/HttpServer.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"
#include "support/ZipMaker.h"

using namespace skinwell;
using skinwell::test::HttpResponse;
using skinwell::test::ZipMaker;
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t DiskBytes = 1 << 20;

const std::string OldCfg = "[fltsim.0]\ntitle=Jet House\r\ntexture=House\r\n\r\n[General]\r\natc_type=ZVR\r\n";

std::string Descriptor(const std::string &livery)
{
    return "[fltsim.xx]\r\ntitle=Jet " + livery + "\r\nui_variation=" + livery +
           "\r\nproductfolder=Jet\r\ntexture=" + livery + "\r\ndescription=" + livery + " livery\r\n";
}

std::string Hex(const std::string &bytes)
{
    std::string hex;
    char digits[3];
    for (unsigned char c : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", c);
        hex += digits;
    }
    return hex;
}

// Bytes that do not deflate.
std::string Noise(std::size_t size)
{
    std::string bytes(size, '\0');
    unsigned seed = 7;
    for (char &c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 23);
    }
    return bytes;
}

// The child: --on-small-disk <download|install> <world folder> <small folder> [<archive address>],
// started in the world's working folder.
int OnSmallDisk(int argc, char **argv)
{
    const std::string what = argv[2];
    const fs::path world = argv[3];
    const fs::path small = argv[4];
    // Before anything else starts a thread.
    const test::SmallDiskKind kind = test::MakeSmallDisk(small, DiskBytes);
    QApplication app(argc, argv);
    test::PrintingDialogs dialogs;
    FormOptions options;
    options.vendorUrl = "http://vendor.test";
    options.winePrefixes = {world / "no-prefix"};
    options.dialogs = &dialogs;
    TForm1 form(options);
    form.cb2->setCurrentIndex(1);
    form.e1->setText(QString::fromStdString((world / "fs9").string()));
    if (what == "download") {
        form.State.DownloadUrl = argv[5];
        form.BitBtn8Click();
    } else {
        form.BitBtn3Click();
    }
    std::printf("disk: %s\n", kind == test::SmallDiskKind::Tmpfs ? "tmpfs" : "file size limit");
    std::printf("cfg: %s\n---\n%s", Hex(test::ReadFile(world / "fs9/Aircraft/ZVR_Jet/aircraft.cfg")).c_str(),
                test::DiskSnapshot(small).c_str());
    return 0;
}

} // namespace

class FullDiskGuiTest : public QObject {
    Q_OBJECT

private slots:
    void fullDiskEndsWithTheReasonAndLeavesNothing_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("small"); // the folder that is the small disk, below the world
        QTest::addColumn<QString>("error"); // @ stands for the archive's address, % for the install path
        QTest::newRow("a texture that does not fit when the archive is unpacked")
            << "download" << "work/temp"
            << "The downloaded archive pack.zip could not be unpacked into temp: I/O error 112.";
        QTest::newRow("an archive that does not fit") << "download" << "work/temp" << "Cannot fetch \"@\": I/O error 112.";
        QTest::newRow("a texture that does not fit when it is copied")
            << "install" << "fs9/Aircraft/ZVR_Jet"
            << "Cannot copy \"downloads\\Blue\\texture.Blue\\big.bmp\" to "
               "\"%\\Aircraft\\ZVR_Jet\\texture.Blue\\big.bmp\": I/O error 112.";
    }
    void fullDiskEndsWithTheReasonAndLeavesNothing()
    {
        QFETCH(QString, what);
        QFETCH(QString, small);
        QFETCH(QString, error);
        test::TempDir world;
        test::HttpServer server;
        world.Write("fs9/Aircraft/ZVR_Jet/aircraft.cfg", OldCfg);
        world.Write("fs9/Aircraft/ZVR_Jet/texture.House/house.bmp", "house");
        world.MakeDir("work/temp");
        world.MakeDir("work/images");
        fs::copy_file(SKINWELL_ART_DIR "/thumbnail.jpg", world / "work/thumbnail.jpg");
        // In alphabetical order big.bmp comes after a.bmp and before c.bmp.
        world.Write("work/downloads/Blue/installerinfo.txt", Descriptor("Blue"));
        world.Write("work/downloads/Blue/texture.Blue/a.bmp", std::string(100000, 'a'));
        world.Write("work/downloads/Blue/texture.Blue/big.bmp", std::string(2 * DiskBytes, 'b'));
        world.Write("work/downloads/Blue/texture.Blue/c.bmp", std::string(100000, 'c'));
        ZipMaker zip;
        zip.File("P1/installerinfo.txt", Descriptor("Red")).File("P1/texture.Red/a.bmp", "BM Red");
        if (QTest::currentDataTag() == QString("an archive that does not fit"))
            zip.File("P1/texture.Red/noise.bmp", Noise(2 * DiskBytes), {.store = true});
        else
            zip.File("P1/texture.Red/big.bmp", std::string(2 * DiskBytes, 'b'));
        zip.Write(world / "pack.zip");
        server.Serve("/skinwell/archives/pack.zip", test::ReadFile(world / "pack.zip"));
        const QString address = QString::fromStdString(server.Url("/skinwell/archives/pack.zip"));
        const std::string before = test::DiskSnapshot(world / small.toStdString());

        const test::ChildRun run =
            test::RunSelf({"--on-small-disk", what, QString::fromStdString(world.Path().string()),
                           QString::fromStdString((world / small.toStdString()).string()), address},
                          QString::fromStdString((world / "work").string()));
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = run.output.split('\n');
        const qsizetype end = lines.indexOf("---");
        QVERIFY2(end >= 2, qPrintable(run.output));
        qInfo("on a disk of a %s", qPrintable(lines[end - 2].mid(6)));

        // One error box and nothing else: no success message.
        QCOMPARE(lines.mid(0, end - 2),
                 QStringList{"error: " + error.replace("@", address)
                                             .replace("%", QString::fromStdString((world / "fs9").string()))});
        QCOMPARE(lines[end - 1], QString::fromStdString("cfg: " + Hex(OldCfg)));
        const std::string after = run.output.mid(run.output.indexOf("---\n") + 4).toStdString();
        if (small == "work/temp")
            QCOMPARE(after, std::string()); // emptied
        else
            QCOMPARE(after, before);
        QVERIFY(!fs::exists(world / "fs9/Aircraft/ZVR_Jet/texture.Red"));
    }
};

int main(int argc, char **argv)
{
    if (argc >= 5 && std::string(argv[1]) == "--on-small-disk")
        return OnSmallDisk(argc, argv);
    QApplication app(argc, argv);
    FullDiskGuiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "FullDiskGuiTest.moc"
