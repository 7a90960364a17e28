#pragma once
// A second start in the working folder of a running Skinwell reaches that Skinwell: it hands over
// the files it was given and the desktop's startup id, the running window brings them in and
// comes to the front, and the second start ends.
//
// The running program listens on a local socket named after its working folder's identity
// (InstanceLock's, so every path to the folder meets the same one). On Linux it lies in
// $XDG_RUNTIME_DIR when that is set (a folder only the user can enter), else in the abstract
// namespace, where the connecting process is checked to be the user's own. On Windows it is a
// named pipe that only the user may open; the second start lets the running program's window come
// to the front (AllowSetForegroundWindow) before it hands over.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace skinwell {

// What a second start hands over.
struct StartRequest {
    QByteArray startupId;    // DESKTOP_STARTUP_ID or XDG_ACTIVATION_TOKEN of the second start
    QList<QByteArray> files; // absolute paths (PathToHandOver)
};

class InstanceServer : public QObject {
    Q_OBJECT
public:
    InstanceServer(std::uint64_t device, std::uint64_t inode, QObject *parent = nullptr);
    ~InstanceServer() override;
    // Listens; the caller holds the folder's lock, so a socket left by a crash is removed first.
    bool Listen();
    // Who takes the second starts' requests (the window, once it is made); requests that came
    // before are handed to it from the event loop. It must return at once, with whether it has
    // taken the request (its files are then brought in before the program ends): the second
    // start waits for that answer.
    void SetHandler(std::function<bool(const StartRequest &)> handler);

private:
    void Accept();
    void Read(QLocalSocket *socket);

    bool abstract_ = false;
    QString name_; // after abstract_, which making it sets
    std::unique_ptr<QLocalServer> server_;
    std::function<bool(const StartRequest &)> handler_;
    std::vector<StartRequest> waiting_;
};

enum class HandOver {
    Taken,      // the running Skinwell took the request: its window came to the front
    Refused,    // it is ending and takes no more files
    Unanswered, // none answered within a few seconds
};

// Hands the request to the Skinwell that runs in the folder.
HandOver HandToRunningInstance(std::uint64_t device, std::uint64_t inode, const StartRequest &request);

// What differs by system (SingleInstanceUnix.cpp, SingleInstanceWin.cpp).
// The socket's name for the folder, and whether it lies in Linux's abstract namespace.
QString InstanceSocketName(std::uint64_t device, std::uint64_t inode, bool &abstract);
// Whether the process at the other end of an accepted connection runs as this user.
bool ConnectedBySameUser(const QLocalSocket *socket);
// Called once the second start has reached the running program, before it hands over.
void ReachedRunningInstance(const QLocalSocket *socket);
// A path as it travels to the running program and back: on Linux its native bytes, on Windows
// its UTF-16 name as UTF-8.
QByteArray PathToHandOver(const std::filesystem::path &path);
std::filesystem::path HandedOverPath(const QByteArray &bytes);

} // namespace skinwell
