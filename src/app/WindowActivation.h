#pragma once
// Bringing the program's window to the front when the user starts Skinwell again.
#include <QByteArray>

class QWidget;

namespace skinwell {

// Shows the window if it was minimized, moves it to the desktop the user is on and makes it the
// active window. startupId is the second start's DESKTOP_STARTUP_ID (X11; its launch feedback
// ends here, as that start opens no window) or XDG_ACTIVATION_TOKEN (Wayland), or empty.
void BringWindowToFront(QWidget *window, const QByteArray &startupId);

} // namespace skinwell
