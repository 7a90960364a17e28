#pragma once
// What the program takes from its start before the window is made: the launch it belongs to, the
// files it was given and the folder it works in.
#include <QByteArray>

#include <filesystem>
#include <vector>

namespace skinwell {

// The launch this start belongs to, read before Qt takes it for its own window: when another
// Skinwell runs in the working folder, that one's window is the one the launch brings up. On
// Linux the desktop's DESKTOP_STARTUP_ID (X11) or XDG_ACTIVATION_TOKEN (Wayland); on Windows
// none (empty): the system lets the running window come up because the second start allows it.
QByteArray LaunchId();

// The files the program was given (livery zips, package folders): the arguments Qt leaves (on
// Linux the native bytes they came as, on Windows the command line's own UTF-16 text), or file
// URLs, made absolute against the folder the program was started in. Called once the
// application object exists and before EnterWorkingFolder.
std::vector<std::filesystem::path> GivenFiles(int argc, char *argv[]);

// Makes the program's working folder the current directory: on Windows the folder of
// Skinwell.exe, whatever folder the start came from (Open with, a prompt elsewhere, a shortcut),
// so downloads, temp, images and thumbnail.jpg lie beside the program. On Linux the launcher has
// chosen it already: the folder the program was started in stays.
void EnterWorkingFolder();

// Reads the system's font configuration on a thread of its own while the application object
// connects to the display: on Linux fontconfig's configuration files and font caches, which the
// window's first text would otherwise read on the way to the first paint. The window's fonts are
// the same either way. WaitForFontConfiguration returns once it has been read. Windows has
// nothing of the kind to read.
void ReadFontConfigurationAhead();
void WaitForFontConfiguration();

// Whether the pictures of the window's first frame are decoded on a thread of their own while the
// start goes on to it (ArtDecodedAhead). On Linux. Not on Windows: there Qt's reading of an image
// on a second thread ended the program in Qt Core (seen under Wine), and the start is within its
// goal without it.
bool DecodeArtAhead();

} // namespace skinwell
