/*
 * Gathers what the start gives the program and runs fontconfig's initialisation on a background
 * thread. That thread is shared through a file-level variable, and WaitForFontConfiguration has to
 * join it before the program exits, since destroying a joinable std::thread terminates the
 * process.
 */
#include "app/ProgramStart.h"

#include <QFile>
#include <QUrl>
#include <QtGlobal>

#include <string>
#include <thread>

#include <fontconfig/fontconfig.h>

namespace skinwell {

QByteArray LaunchId()
{
    QByteArray startupId = qgetenv("DESKTOP_STARTUP_ID");
    if (startupId.isEmpty())
        startupId = qgetenv("XDG_ACTIVATION_TOKEN");
    return startupId;
}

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

void EnterWorkingFolder() {}

namespace {

std::thread fontConfigurationReader;

} // namespace

// Qt's font database reads the configuration through FcInit as well, and finds it read.
void ReadFontConfigurationAhead() { fontConfigurationReader = std::thread([] { FcInit(); }); }

void WaitForFontConfiguration()
{
    if (fontConfigurationReader.joinable())
        fontConfigurationReader.join();
}

bool DecodeArtAhead() { return true; }

} // namespace skinwell
