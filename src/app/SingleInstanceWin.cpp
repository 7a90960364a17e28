#include "app/SingleInstance.h"

#include <QLocalSocket>

#include <windows.h>

namespace skinwell {

// A named pipe of the session (\\.\pipe\skinwell-<session>-<volume>-<file index>): the instance
// lock is the session's, and so is the program that holds it.
QString InstanceSocketName(std::uint64_t device, std::uint64_t inode, bool &abstract)
{
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    abstract = false;
    return QString("skinwell-%1-%2-%3")
        .arg(session)
        .arg(static_cast<qulonglong>(device), 0, 16)
        .arg(static_cast<qulonglong>(inode), 0, 16);
}

// The pipe is made with the user's access alone (QLocalServer::UserAccessOption), so only the
// user's own processes can open it.
bool ConnectedBySameUser(const QLocalSocket *) { return true; }

// Windows lets a window come to the front only when the program in front allows it: the second
// start is that program (the user has just started it), so it lets the running one come up.
void ReachedRunningInstance(const QLocalSocket *socket)
{
    ULONG server = 0;
    if (GetNamedPipeServerProcessId(reinterpret_cast<HANDLE>(socket->socketDescriptor()), &server) && server != 0)
        AllowSetForegroundWindow(server);
}

QByteArray PathToHandOver(const std::filesystem::path &path)
{
    return QString::fromStdWString(path.native()).toUtf8();
}

std::filesystem::path HandedOverPath(const QByteArray &bytes)
{
    return std::filesystem::path(QString::fromUtf8(bytes).toStdWString());
}

} // namespace skinwell
