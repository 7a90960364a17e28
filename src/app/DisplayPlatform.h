#pragma once
// Which of Qt's display platforms the program's window opens on; decided before the application
// object exists.

namespace skinwell {

// Under a Wayland compositor that offers an X display as well (XWayland), the window opens
// through XWayland. Qt 6.4's own Wayland decorations offer maximise for the fixed-size window, and
// a maximise there gets the program killed by the compositor (the window's size does not match
// the maximised state it acknowledged), ending any transfer; through XWayland the window manager
// draws a caption with close alone. Without an X display the window opens on Wayland itself.
// A platform the user chose (QT_QPA_PLATFORM, -platform) is kept.
void ChooseDisplayPlatform(int argc, char *argv[]);

} // namespace skinwell
