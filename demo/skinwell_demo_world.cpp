// skinwell_demo_world --out DIR --vendor-url http://127.0.0.1:PORT [--thumbnail FILE]
// Writes the demo world below DIR: home/ (Skinwell's HOME, with FS9 in ~/.wine and FSX Steam
// Edition in a Steam library's Proton prefix), work/ (Skinwell's working folder) and
// www/ (the folder the demo web server serves, with the catalogue in www/skinwell).
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "DemoWorld.h"

namespace {

// Qt notes that the runtime folder is unset; nothing here uses it.
void QuietHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (message.startsWith("QStandardPaths:"))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(message));
    if (type == QtFatalMsg)
        std::abort();
}

int Usage()
{
    std::fprintf(stderr, "usage: skinwell_demo_world --out DIR --vendor-url http://127.0.0.1:PORT [--thumbnail FILE]\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    skinwell::demo::WorldOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return Usage();
        const std::string value = argv[++i];
        if (arg == "--out")
            options.root = value;
        else if (arg == "--vendor-url")
            options.vendorUrl = value;
        else if (arg == "--thumbnail")
            options.defaultThumbnail = value;
        else
            return Usage();
    }
    if (options.root.empty() || options.vendorUrl.empty())
        return Usage();
    while (!options.vendorUrl.empty() && options.vendorUrl.back() == '/')
        options.vendorUrl.pop_back();

    // Drawing text needs a GUI application, never a display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(QuietHandler);
    QGuiApplication app(argc, argv);
    try {
        const skinwell::demo::WorldLayout layout = skinwell::demo::BuildDemoWorld(options);
        std::printf("demo world: home %s, working folder %s, catalogue %s/skinwell\n", layout.home.c_str(),
                    layout.work.c_str(), layout.www.c_str());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "skinwell_demo_world: %s\n", e.what());
        return 1;
    }
    return 0;
}
