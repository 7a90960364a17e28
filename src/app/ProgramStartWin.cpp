#include "app/ProgramStart.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <QUrl>

namespace skinwell {

QByteArray LaunchId() { return {}; }

// The command line as Windows gives it (UTF-16), not the ANSI argv, which would lose every
// letter the code page lacks; Qt's own options are gone from it as from argv.
std::vector<std::filesystem::path> GivenFiles(int, char *[])
{
    std::vector<std::filesystem::path> files;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString argument = arguments[i];
        if (argument.startsWith("file:", Qt::CaseInsensitive))
            argument = QDir::toNativeSeparators(QUrl(argument).toLocalFile());
        if (!argument.isEmpty())
            files.push_back(std::filesystem::absolute(std::filesystem::path(argument.toStdWString())));
    }
    return files;
}

void EnterWorkingFolder() { QDir::setCurrent(QCoreApplication::applicationDirPath()); }

void ReadFontConfigurationAhead() {}

void WaitForFontConfiguration() {}

bool DecodeArtAhead() { return false; }

} // namespace skinwell
