// Skinwell: installs, removes and downloads liveries of the vendor's add-on aircraft for FS9 and FSX.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QUrl>

#include <filesystem>
#include <vector>

#include "app/DisplayPlatform.h"
#include "app/Unit1.h"

namespace {

// The files the program was given (livery zips, package folders): the arguments Qt leaves, as
// the native bytes they came as, or file URLs. Made absolute here, against the folder the
// program was started in.
std::vector<std::filesystem::path> GivenFiles(int argc, char *argv[])
{
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument.rfind("file://", 0) == 0)
            argument = QFile::encodeName(QUrl::fromEncoded(argument.c_str()).toLocalFile()).toStdString();
        if (!argument.empty())
            files.push_back(std::filesystem::absolute(argument));
    }
    return files;
}

} // namespace

int main(int argc, char *argv[])
{
    // The launch this start belongs to, read before Qt takes it for its own window: when another
    // Skinwell runs here, that one's window is the one the launch brings up.
    QByteArray startupId = qgetenv("DESKTOP_STARTUP_ID");
    if (startupId.isEmpty())
        startupId = qgetenv("XDG_ACTIVATION_TOKEN");

    skinwell::ChooseDisplayPlatform(argc, argv); // through XWayland where there is one
    QApplication app(argc, argv);
    // How the desktop knows the program: the window class (the desktop entry's StartupWMClass),
    // the desktop entry's name (task bars take the entry's icon and name by it) and the window's
    // icon, drawn with the rest of the artwork in every size there is of it.
    QApplication::setApplicationName("Skinwell");
    QGuiApplication::setDesktopFileName(SKINWELL_APP_ID);
    QIcon icon;
    const QDir art(":/art");
    for (const QString &name : art.entryList({"icon-*.png"}))
        icon.addFile(art.filePath(name));
    QApplication::setWindowIcon(icon);

    skinwell::StartedProgram program = skinwell::StartSkinwell({}, GivenFiles(argc, argv), startupId);
    if (!program.form)
        return program.handedOver ? 0 : 1; // another Skinwell runs in this folder: its window came up, or the message said so
    program.form->show();
    return app.exec();
}
