/*
 * Steers Qt to its X11 plugin through the environment variable that Qt reads when the application
 * object is made, and otherwise leaves the environment as it was.
 */
#include "app/DisplayPlatform.h"

#include <QByteArray>
#include <QtGlobal>
#include <cstring>

namespace skinwell {

void ChooseDisplayPlatform(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    // Both spellings count: "-platform xcb" as two arguments, "-platform=xcb" as one.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strncmp(argv[i], "-platform=", 10) == 0)
            return;
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                         qgetenv("XDG_SESSION_TYPE").compare("wayland", Qt::CaseInsensitive) == 0;
    if (wayland && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

} // namespace skinwell
