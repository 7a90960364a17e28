#include "app/WindowActivation.h"

#include <QGuiApplication>
#include <QWidget>

#include <windows.h>

namespace skinwell {

// The second start has allowed this program to come to the front (AllowSetForegroundWindow), so
// the window is restored if it was minimized and made the foreground window; the desktop it is
// on is the user's (Windows moves to it). Windows has no launch id to end.
void BringWindowToFront(QWidget *window, const QByteArray &)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    if (QGuiApplication::platformName() == "windows") {
        const HWND handle = reinterpret_cast<HWND>(window->winId());
        if (IsIconic(handle))
            ShowWindow(handle, SW_RESTORE);
        SetForegroundWindow(handle);
    }
    window->activateWindow();
}

} // namespace skinwell
