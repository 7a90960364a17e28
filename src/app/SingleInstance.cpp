#include "app/SingleInstance.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

namespace skinwell {

namespace {

const char Magic[] = "skinwell-start-1";
const char Taken = 'y';
const char Refused = 'n';
// A running Skinwell answers from its event loop; it may be filling its window still.
constexpr int AnswerWait = 15000;
// A Skinwell takes its folder's lock a moment before it listens: a second start that finds no one
// listening tries again for this long before it gives up.
constexpr int ListenWait = 3000;

} // namespace

InstanceServer::InstanceServer(std::uint64_t device, std::uint64_t inode, QObject *parent)
    : QObject(parent), name_(InstanceSocketName(device, inode, abstract_)), server_(std::make_unique<QLocalServer>())
{
    connect(server_.get(), &QLocalServer::newConnection, this, &InstanceServer::Accept);
}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::Listen()
{
    if (abstract_) {
        server_->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    } else {
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        QLocalServer::removeServer(name_);
    }
    return server_->listen(name_);
}

void InstanceServer::SetHandler(std::function<bool(const StartRequest &)> handler)
{
    handler_ = std::move(handler);
    if (waiting_.empty())
        return;
    QTimer::singleShot(0, this, [this] {
        std::vector<StartRequest> requests = std::move(waiting_);
        waiting_.clear();
        for (const StartRequest &request : requests)
            handler_(request);
    });
}

void InstanceServer::Accept()
{
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!ConnectedBySameUser(socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
        Read(socket);
    }
}

void InstanceServer::Read(QLocalSocket *socket)
{
    QDataStream in(socket);
    in.setVersion(QDataStream::Qt_6_0);
    in.startTransaction();
    QByteArray magic;
    StartRequest request;
    in >> magic >> request.startupId >> request.files;
    if (!in.commitTransaction())
        return; // the rest is still on its way
    socket->disconnect(this);
    if (magic != Magic) {
        socket->abort();
        return;
    }
    bool taken = true;
    if (handler_)
        taken = handler_(request);
    else
        waiting_.push_back(request); // the window is still being made (a box at its start)
    socket->write(taken ? &Taken : &Refused, 1);
    socket->flush();
    socket->disconnectFromServer();
}

HandOver HandToRunningInstance(std::uint64_t device, std::uint64_t inode, const StartRequest &request)
{
    bool abstract = false;
    const QString name = InstanceSocketName(device, inode, abstract);
    QLocalSocket socket;
    if (abstract)
        socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    QElapsedTimer listening;
    listening.start();
    for (;;) {
        socket.connectToServer(name);
        if (socket.waitForConnected(AnswerWait))
            break;
        const QLocalSocket::LocalSocketError error = socket.error();
        if ((error != QLocalSocket::ServerNotFoundError && error != QLocalSocket::ConnectionRefusedError) ||
            listening.elapsed() >= ListenWait)
            return HandOver::Unanswered;
        QThread::msleep(50);
    }
    ReachedRunningInstance(&socket);
    QByteArray message;
    {
        QDataStream out(&message, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << QByteArray(Magic) << request.startupId << request.files;
    }
    socket.write(message);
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
    return answer == Taken ? HandOver::Taken : answer == Refused ? HandOver::Refused : HandOver::Unanswered;
}

} // namespace skinwell
