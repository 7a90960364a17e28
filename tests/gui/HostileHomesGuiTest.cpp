// Homes and packages built to attack what Skinwell reads: links to /dev/zero, pipes, sparse files
// of many gigabytes, files of no line breaks or of endless tiny nodes, in every place the program
// reads from. Each case is a start of the real window in a child process (this executable started
// again with --hostile), which reports what it showed and its peak memory (its own high-water mark): the window
// opens within its time with the expected boxes, memory stays bounded, and nothing outside the
// working folder is written.
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <string>

#include "app/Controls.h"
#include "app/Unit1.h"
#include "gui/GuiSupport.h"
#include "support/HomeWorld.h"
#include "support/TempDir.h"

using namespace skinwell;
namespace fs = std::filesystem;

// The one allocation of a size named by SKINWELL_TEST_FAIL_ALLOCATION fails as memory running out
// does, so that a child can meet std::bad_alloc while its window is built.
namespace {
std::size_t FailingSize()
{
    static const std::size_t size = [] {
        const char *value = std::getenv("SKINWELL_TEST_FAIL_ALLOCATION");
        return value ? static_cast<std::size_t>(std::strtoull(value, nullptr, 10)) : std::size_t{0};
    }();
    return size;
}
} // namespace

void *operator new(std::size_t size)
{
    if (size != 0 && size == FailingSize())
        throw std::bad_alloc();
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size) { return operator new(size); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

namespace {

// What a start in the working folder of a home like this does: the boxes shown, whether the
// simulator was found, which picture the package shows, the peak memory.
struct Outcome {
    QStringList boxes;
    bool simulatorFound = false;
    QString picture; // "package", "default" or "none"
    long peakKb = 0;
    bool window = false;
};

Outcome Parse(const QString &output)
{
    Outcome outcome;
    for (const QString &line : output.split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith("message: ") || line.startsWith("error: "))
            outcome.boxes << line;
        else if (line.startsWith("simulator: "))
            outcome.simulatorFound = line.mid(11) != "none";
        else if (line.startsWith("picture: "))
            outcome.picture = line.mid(9);
        else if (line.startsWith("peak: "))
            outcome.peakKb = line.mid(6).toLong();
        else if (line == "window")
            outcome.window = true;
    }
    return outcome;
}

// The child's own peak memory in KB. getrusage's ru_maxrss is the figure one would take, but
// Linux carries the starting process's size over fork and exec into it, so the high-water mark of
// the child's own memory map (VmHWM) is read instead, and ru_maxrss only where that is missing.
long PeakKb()
{
    if (std::FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        long kb = -1;
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
                break;
        std::fclose(status);
        if (kb >= 0)
            return kb;
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The child: the window on the home of HOME in the working folder, then (with "--open-product")
// the removal panel's product ZVR_Jet chosen, which reads its aircraft.cfg.
int Hostile(int argc, char **argv)
{
    QApplication app(argc, argv);
    test::PrintingDialogs dialogs;
    FormOptions options;
    options.vendorUrl = "http://vendor.test";
    options.dialogs = &dialogs;
    TForm1 form(options);
    form.show();
    if (argc >= 3 && std::string(argv[2]) == "--open-product" && form.cb3) {
        form.BitBtn12Click();
        form.cb3->setCurrentIndex(form.cb3->findText("ZVR_Jet"));
        form.cb3Change(); // as when the user picks it
    }
    if (form.cb2)
        std::printf("simulator: %s\n", form.cb2->currentIndex() > 0 ? qPrintable(form.e1->text()) : "none");
    if (form.i2) {
        const char *picture = "none";
        if (!form.i2->IsEmpty())
            picture = form.i2->Picture().width() == 8 ? "package" : "default";
        std::printf("picture: %s\n", picture);
    }
    std::printf("peak: %ld\nwindow\n", PeakKb());
    std::fflush(stdout);
    return 0;
}

// A JPEG of the given width, 8 by 8 for a package's thumbnail.
std::string Jpeg(int width)
{
    QImage image(width, 8, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes.toStdString();
}

void Sparse(const fs::path &file, std::uintmax_t size, const std::string &start = "")
{
    fs::create_directories(file.parent_path());
    fs::remove(file);
    std::FILE *out = std::fopen(file.c_str(), "wb");
    std::fwrite(start.data(), 1, start.size(), out);
    std::fclose(out);
    fs::resize_file(file, size);
}

void Fifo(const fs::path &file)
{
    fs::remove(file);
    fs::create_directories(file.parent_path());
    QVERIFY(::mkfifo(file.c_str(), 0600) == 0);
}

void LinkTo(const fs::path &file, const char *target)
{
    fs::remove(file);
    fs::create_directories(file.parent_path());
    fs::create_symlink(target, file);
}

void WriteBig(const fs::path &file, const std::string &text)
{
    fs::create_directories(file.parent_path());
    std::FILE *out = std::fopen(file.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
}

std::string Zeros(std::size_t size)
{
    std::string text = "x: [0";
    while (text.size() < size)
        text += ",0";
    return text + "]\n";
}

// Every entry below a folder (links not followed) with its kind, size and time of change.
std::map<std::string, std::string> Snapshot(const fs::path &folder)
{
    std::map<std::string, std::string> entries;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end; !ec && it != end;
         it.increment(ec)) {
        struct stat info {};
        ::lstat(it->path().c_str(), &info);
        entries[it->path().string()] = std::to_string(info.st_mode) + " " + std::to_string(info.st_size) + " " +
                                       std::to_string(info.st_mtim.tv_sec) + "." +
                                       std::to_string(info.st_mtim.tv_nsec);
    }
    return entries;
}

// The world of every case: a home with ~/.wine, where FS9 is registered and ZVR_Jet installed,
// and a working folder with one package in downloads and the default picture.
struct World {
    test::HomeWorld home;
    test::TempDir work;
    fs::path Pkg() const { return work / "downloads" / "Pkg"; }
    fs::path Prefix() const { return home / ".wine"; }
    fs::path Cfg() const
    {
        return Prefix() / "drive_c/Program Files (x86)/Microsoft Games/Flight Simulator 9/Aircraft/ZVR_Jet/aircraft.cfg";
    }
    World()
    {
        home.MakePrefix(".wine");
        home.CopyFixture("system.reg", ".wine/system.reg");
        home.Write(fs::relative(Cfg(), home.Home()).string(), "[fltsim.0]\r\ntitle=Jet\r\nui_variation=House\r\n");
        work.Write("downloads/Pkg/installerinfo.txt",
                   "[fltsim.xx]\r\ntitle=Jet Gold\r\nui_variation=Gold\r\nproductfolder=Jet\r\ntexture=Gold\r\n"
                   "description=Gold\r\n");
        work.Write("downloads/Pkg/texture.Gold/thumbnail.jpg", Jpeg(8));
        work.Write("thumbnail.jpg", Jpeg(256));
        work.MakeDir("images");
        work.MakeDir("temp");
    }
};

using Build = std::function<void(World &)>;

QString NotReadable(const fs::path &file, const char *why)
{
    return "error: \"" + QString::fromStdString(file.string()) + "\" is not a file Skinwell can read: " + why + ".";
}

} // namespace

class HostileHomesGuiTest : public QObject {
    Q_OBJECT

private slots:
    void hostileFilesNeitherStopTheWindowNorEatTheMemory_data()
    {
        QTest::addColumn<Build>("build");
        QTest::addColumn<bool>("openProduct");
        QTest::addColumn<QString>("allocationThatFails"); // a size, or empty
        QTest::addColumn<QString>("box");                 // the one box expected, or empty for none
        QTest::addColumn<bool>("simulatorFound");
        QTest::addColumn<QString>("picture");

        auto row = [](const char *name, Build build, QString box = {}, bool found = true, QString picture = "package",
                      bool open = false, QString failing = {}) {
            QTest::newRow(name) << build << open << failing << box << found << picture;
        };
        row("the baseline home", [](World &) {});
        // A package's files.
        row("thumbnail links to /dev/zero",
            [](World &w) { LinkTo(w.Pkg() / "texture.Gold/thumbnail.jpg", "/dev/zero"); }, {}, true, "default");
        row("thumbnail is a pipe", [](World &w) { Fifo(w.Pkg() / "texture.Gold/thumbnail.jpg"); }, {}, true,
            "default");
        row("thumbnail of 17 MB", [](World &w) { Sparse(w.Pkg() / "texture.Gold/thumbnail.jpg", 17u << 20); }, {},
            true, "default");
        row("descriptor links to /dev/zero",
            [](World &w) { LinkTo(w.Pkg() / "installerinfo.txt", "/dev/zero"); });
        row("descriptor is a pipe", [](World &w) { Fifo(w.Pkg() / "installerinfo.txt"); });
        row("descriptor of 1 GB", [](World &w) { Sparse(w.Pkg() / "installerinfo.txt", 1u << 30, "[fltsim.xx]\r\n"); });
        // The aircraft.cfg of the product chosen for removal.
        row("aircraft.cfg links to /dev/zero", [](World &w) { LinkTo(w.Cfg(), "/dev/zero"); }, {}, true, "package",
            true);
        row("aircraft.cfg is a pipe", [](World &w) { Fifo(w.Cfg()); }, {}, true, "package", true);
        row("aircraft.cfg of 100 GB", [](World &w) { Sparse(w.Cfg(), std::uintmax_t{100} << 30, "[fltsim.0]\r\n"); },
            {}, true, "package", true);
        // Settings files of Lutris, Bottles and Steam.
        row("Lutris game of 16 MB of nodes",
            [](World &w) { WriteBig(w.home / ".config/lutris/games/fs9.yml", Zeros(16u << 20)); });
        row("Lutris game of 1 MB of nodes",
            [](World &w) { WriteBig(w.home / ".config/lutris/games/fs9.yml", Zeros((1u << 20) - 16)); });
        row("bottle.yml is a pipe", [](World &w) {
            w.home.MakePrefix(".local/share/bottles/bottles/B");
            Fifo(w.home / ".local/share/bottles/bottles/B/bottle.yml");
        });
        row("bottle.yml links to /dev/zero", [](World &w) {
            w.home.MakePrefix(".local/share/bottles/bottles/B");
            LinkTo(w.home / ".local/share/bottles/bottles/B/bottle.yml", "/dev/zero");
        });
        row("libraryfolders.vdf of 500 MB", [](World &w) {
            Sparse(w.home / ".local/share/Steam/steamapps/libraryfolders.vdf", 500u << 20, "\"libraryfolders\"\n{\n");
        });
        row("libraryfolders.vdf of 10,000 libraries", [](World &w) {
            std::string vdf = "\"libraryfolders\"\n{\n";
            for (int i = 0; i < 10000; ++i) {
                const fs::path library = w.home / "libs" / std::to_string(i);
                fs::create_directories(library);
                vdf += "\"" + std::to_string(i) + "\" { \"path\" \"" + library.string() + "\" }\n";
            }
            w.home.Write(".local/share/Steam/steamapps/libraryfolders.vdf", vdf + "}\n");
        });
        // The registry files.
        row("system.reg with 300 KB of unclosed key lines", [](World &w) {
            std::string text = test::ReadFile(w.Prefix() / "system.reg");
            std::string junk;
            for (int i = 0; i < 100 * 1024; ++i)
                junk += "[\\\n";
            WriteBig(w.Prefix() / "system.reg", text.insert(text.find("[Software"), junk));
        });
        row("system.reg of 32 MB of empty lines", [](World &w) {
            std::string text = test::ReadFile(w.Prefix() / "system.reg");
            WriteBig(w.Prefix() / "system.reg", text.insert(text.find("[Software"), std::string(32u << 20, '\n')));
        });
        row("system.reg of a header and no line break, 100 GB",
            [](World &w) { Sparse(w.Prefix() / "system.reg", std::uintmax_t{100} << 30, "WINE REGISTRY Version 2\n#"); },
            {}, false);
        row("system.reg links to a kernel file", [](World &w) { LinkTo(w.Prefix() / "system.reg", "/proc/self/pagemap"); },
            {}, false);
        row("system.reg is a pipe", [](World &w) { Fifo(w.Prefix() / "system.reg"); }, {}, false);
        row("user.reg links to /dev/zero", [](World &w) { LinkTo(w.Prefix() / "user.reg", "/dev/zero"); });
        // Memory running out while the window is built: shown, and the window opens all the same.
        row("memory runs out in the prefix search", [](World &w) {
            WriteBig(w.home / ".local/share/Steam/steamapps/libraryfolders.vdf", std::string(3333333, ' '));
        }, "error: Out of memory.", false, "package", false, "3333335");  // the reader's buffer: the file's size and one, and its NUL
    }

    void hostileFilesNeitherStopTheWindowNorEatTheMemory()
    {
        QFETCH(Build, build);
        QFETCH(bool, openProduct);
        QFETCH(QString, allocationThatFails);
        QFETCH(QString, box);
        QFETCH(bool, simulatorFound);
        QFETCH(QString, picture);

        World world;
        build(world);
        QString expectedBox = box;
        const QString tag = QTest::currentDataTag();
        if (tag.startsWith("descriptor"))
            expectedBox = NotReadable(world.Pkg() / "installerinfo.txt",
                                      tag.contains("GB") ? "larger than 4 MB" : "not a regular file");
        if (tag.startsWith("aircraft.cfg")) // named as the program reaches it, through the prefix's drive C:
            expectedBox = NotReadable(world.Prefix() / "dosdevices/c:" /
                                          world.Cfg().lexically_relative(world.Prefix() / "drive_c"),
                                      tag.contains("GB") ? "larger than 64 MB" : "not a regular file");
        test::TempDir outside; // the caches of the libraries the window uses
        const std::map<std::string, std::string> before = Snapshot(world.home.Home());

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CACHE_HOME", QString::fromStdString(outside.Path().string()));
        if (!allocationThatFails.isEmpty())
            env.insert("SKINWELL_TEST_FAIL_ALLOCATION", allocationThatFails);
        child.setProcessEnvironment(env);
        child.setWorkingDirectory(QString::fromStdString(world.work.Path().string()));
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{"--hostile"};
        if (openProduct)
            arguments << "--open-product";
        child.start(QCoreApplication::applicationFilePath(), arguments);
        // Generous, so a loaded machine passes; what it catches is a start that never ends.
        if (!child.waitForFinished(60000)) {
            child.kill();
            child.waitForFinished();
            QFAIL("the window did not open within a minute");
        }
        const Outcome outcome = Parse(QString::fromUtf8(child.readAllStandardOutput()));
        QVERIFY(outcome.window);
        QCOMPARE(outcome.boxes, expectedBox.isEmpty() ? QStringList{} : QStringList{expectedBox});
        QCOMPARE(outcome.simulatorFound, simulatorFound);
        QCOMPARE(outcome.picture, picture);
        qInfo("peak memory %ld KB", outcome.peakKb);
        // What the window holds is a few MB; the unbounded reads of old took gigabytes.
        const bool sanitized = std::getenv("ASAN_OPTIONS") != nullptr;
        QVERIFY2(outcome.peakKb < (sanitized ? 1200 : 400) * 1024,
                 qPrintable(QString("peak memory %1 KB").arg(outcome.peakKb)));
        QVERIFY(Snapshot(world.home.Home()) == before);
    }
};

int main(int argc, char **argv)
{
    if (argc >= 2 && std::string(argv[1]) == "--hostile")
        return Hostile(argc, argv);
    QApplication app(argc, argv);
    HostileHomesGuiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "HostileHomesGuiTest.moc"
