#include "app/ProgramStart.h"

#include <QFile>
#include <QUrl>
#include <QtGlobal>

#include <string>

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

} // namespace skinwell
