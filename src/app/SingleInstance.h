#pragma once
// A second start in the working folder of a running Skinwell reaches that Skinwell: it hands over
// the files it was given and the desktop's startup id, the running window brings them in and
// comes to the front, and the second start ends.
//
// The running program listens on a local socket named after its working folder's identity
// (InstanceLock's, so every path to the folder meets the same one). On Linux it lies in
// $XDG_RUNTIME_DIR when that is set (a folder only the user can enter), else in the abstract
// namespace, where the connecting process is checked to be the user's own; it is a plain Unix
// socket, so that Qt Network (with Kerberos and the proxy library it needs) is not loaded at every
// start. On Windows it is Qt's named pipe (QLocalServer) that only the user may open; the second
// start lets the running program's window come to the front (AllowSetForegroundWindow) before it
// hands over.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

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
    // The listening socket and its connections (SingleInstanceUnix.cpp, SingleInstanceWin.cpp).
    struct Listener;
    friend struct Listener;
    // Gives a whole request to the handler, or keeps it for the handler to come; whether it is taken.
    bool Take(const StartRequest &request);

    bool abstract_ = false;
    QString name_; // after abstract_, which making it sets
    std::unique_ptr<Listener> listener_;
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

// What both ends say, the same on every system (SingleInstance.cpp): the request as one message,
// answered with one byte.
QByteArray RequestMessage(const StartRequest &request);
enum class Received {
    Partly,  // the rest is still on its way
    Whole,   // `request` holds it
    Foreign, // not a second start's request
};
Received ReadRequest(const QByteArray &bytes, StartRequest &request);
char Answer(bool taken);
HandOver HandOverOf(char answer);
// A running Skinwell answers from its event loop; it may be filling its window still.
constexpr int AnswerWait = 15000;
// A Skinwell takes its folder's lock a moment before it listens: a second start that finds no one
// listening tries again for this long before it gives up (ms).
constexpr int ListenWait = 3000;
// A path as it travels to the running program and back: on Linux its native bytes, on Windows
// its UTF-16 name as UTF-8.
QByteArray PathToHandOver(const std::filesystem::path &path);
std::filesystem::path HandedOverPath(const QByteArray &bytes);

} // namespace skinwell
