#include "app/SingleInstance.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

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
struct InstanceServer::Listener {
    QLocalServer server;
};

InstanceServer::InstanceServer(std::uint64_t device, std::uint64_t inode, QObject *parent)
    : QObject(parent), name_(InstanceSocketName(device, inode, abstract_)), listener_(std::make_unique<Listener>())
{
    connect(&listener_->server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = listener_->server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            auto read = [this, socket] {
                StartRequest request;
                const Received received = ReadRequest(socket->peek(socket->bytesAvailable()), request);
                if (received == Received::Partly)
                    return; // the rest is still on its way
                socket->disconnect(this);
                if (received == Received::Foreign) {
                    socket->abort();
                    return;
                }
                const char answer = Answer(Take(request));
                socket->write(&answer, 1);
                socket->flush();
                socket->disconnectFromServer();
            };
            connect(socket, &QLocalSocket::readyRead, this, read);
            read();
        }
    });
}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::Listen()
{
    listener_->server.setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(name_);
    return listener_->server.listen(name_);
}

HandOver HandToRunningInstance(std::uint64_t device, std::uint64_t inode, const StartRequest &request)
{
    bool abstract = false;
    QLocalSocket socket;
    socket.setServerName(InstanceSocketName(device, inode, abstract));
    QElapsedTimer listening;
    listening.start();
    for (;;) {
        socket.connectToServer();
        if (socket.waitForConnected(AnswerWait))
            break;
        const QLocalSocket::LocalSocketError error = socket.error();
        if ((error != QLocalSocket::ServerNotFoundError && error != QLocalSocket::ConnectionRefusedError) ||
            listening.elapsed() >= ListenWait)
            return HandOver::Unanswered;
        QThread::msleep(50);
    }
    // Windows lets a window come to the front only when the program in front allows it: the second
    // start is that program (the user has just started it), so it lets the running one come up.
    ULONG server = 0;
    if (GetNamedPipeServerProcessId(reinterpret_cast<HANDLE>(socket.socketDescriptor()), &server) && server != 0)
        AllowSetForegroundWindow(server);

    socket.write(RequestMessage(request));
    QElapsedTimer clock;
    clock.start();
    while (socket.bytesToWrite() > 0 && clock.elapsed() < AnswerWait)
        if (!socket.waitForBytesWritten(AnswerWait - static_cast<int>(clock.elapsed())))
            break;
    while (socket.bytesAvailable() < 1 && clock.elapsed() < AnswerWait)
        if (!socket.waitForReadyRead(AnswerWait - static_cast<int>(clock.elapsed())))
            break;
    char answer = 0;
    if (socket.read(&answer, 1) != 1)
        return HandOver::Unanswered;
    return HandOverOf(answer);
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
