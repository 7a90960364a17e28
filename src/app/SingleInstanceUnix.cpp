#include "app/SingleInstance.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace skinwell {

namespace {

// sun_path holds 108 bytes with the closing zero.
constexpr int MaxSocketPath = 107;

} // namespace

// The socket's name, and whether it lies in the abstract namespace.
QString InstanceSocketName(std::uint64_t device, std::uint64_t inode, bool &abstract)
{
    const QString name = QString("skinwell-%1-%2-%3")
                             .arg(::getuid())
                             .arg(static_cast<qulonglong>(device), 0, 16)
                             .arg(static_cast<qulonglong>(inode), 0, 16);
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && QFileInfo(QString::fromLocal8Bit(runtime)).isDir()) {
        const QByteArray path = runtime + "/" + name.toLatin1();
        if (path.size() <= MaxSocketPath) {
            abstract = false;
            return QString::fromLocal8Bit(path);
        }
    }
    abstract = true;
    return name;
}

namespace {

// The socket's address: a path, or a name in the abstract namespace (a leading zero byte, the
// name's bytes without a closing zero).
socklen_t AddressOf(const QString &name, bool abstract, sockaddr_un &address)
{
    address = {};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = abstract ? name.toLatin1() : name.toLocal8Bit();
    const std::size_t at = abstract ? 1 : 0;
    const std::size_t size = std::min<std::size_t>(bytes.size(), sizeof address.sun_path - at - 1);
    std::memcpy(address.sun_path + at, bytes.constData(), size);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + at + size + (abstract ? 0 : 1));
}

// Whether the process at the other end runs as this user.
bool ConnectedBySameUser(int socket)
{
    ucred peer {};
    socklen_t size = sizeof peer;
    return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

// One second start's connection: what it has sent so far.
struct Connection {
    int socket = -1;
    QByteArray received;
    std::unique_ptr<QSocketNotifier> readable;

    ~Connection()
    {
        readable.reset();
        if (socket >= 0)
            ::close(socket);
    }
};

} // namespace

struct InstanceServer::Listener {
    int socket = -1;
    QString path; // the socket's file, removed when the program stops listening; empty in the abstract namespace
    std::unique_ptr<QSocketNotifier> incoming;
    std::vector<std::unique_ptr<Connection>> connections;

    ~Listener()
    {
        connections.clear();
        incoming.reset();
        if (socket >= 0) {
            ::close(socket);
            if (!path.isEmpty())
                ::unlink(path.toLocal8Bit().constData());
        }
    }
};

InstanceServer::InstanceServer(std::uint64_t device, std::uint64_t inode, QObject *parent)
    : QObject(parent), name_(InstanceSocketName(device, inode, abstract_)), listener_(std::make_unique<Listener>())
{
}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::Listen()
{
    Listener &l = *listener_;
    sockaddr_un address;
    const socklen_t size = AddressOf(name_, abstract_, address);
    l.socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (l.socket < 0)
        return false;
    if (!abstract_)
        ::unlink(address.sun_path); // left by a Skinwell that crashed: the caller holds the folder's lock
    if (::bind(l.socket, reinterpret_cast<const sockaddr *>(&address), size) != 0 || ::listen(l.socket, 16) != 0) {
        ::close(l.socket);
        l.socket = -1;
        return false;
    }
    if (!abstract_) {
        l.path = name_;
        ::chmod(address.sun_path, S_IRUSR | S_IWUSR); // the user's alone, as the folder it lies in
    }
    l.incoming = std::make_unique<QSocketNotifier>(l.socket, QSocketNotifier::Read);
    connect(l.incoming.get(), &QSocketNotifier::activated, this, [this] {
        Listener &l = *listener_;
        for (;;) {
            const int accepted = ::accept4(l.socket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (accepted < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                return; // none waits (EAGAIN), or the system has no room for it now
            }
            auto connection = std::make_unique<Connection>();
            connection->socket = accepted;
            if (!ConnectedBySameUser(accepted))
                continue; // closed
            Connection *c = connection.get();
            c->readable = std::make_unique<QSocketNotifier>(accepted, QSocketNotifier::Read);
            l.connections.push_back(std::move(connection));
            connect(c->readable.get(), &QSocketNotifier::activated, this, [this, c] {
                char buffer[4096];
                bool ended = false;
                for (;;) {
                    const ssize_t got = ::read(c->socket, buffer, sizeof buffer);
                    if (got > 0) {
                        c->received.append(buffer, got);
                        continue;
                    }
                    if (got < 0 && errno == EINTR)
                        continue;
                    ended = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
                    break;
                }
                StartRequest request;
                const Received received = ReadRequest(c->received, request);
                if (received == Received::Partly && !ended)
                    return; // the rest is still on its way
                // Read no more, also while the handler shows a box whose event loop runs here.
                c->readable->setEnabled(false);
                if (received == Received::Whole) {
                    const char answer = Answer(Take(request));
                    (void)::send(c->socket, &answer, 1, MSG_NOSIGNAL);
                }
                // Closed from the event loop, outside the notifier's own signal.
                QTimer::singleShot(0, this, [this, c] {
                    std::erase_if(listener_->connections, [c](const std::unique_ptr<Connection> &k) { return k.get() == c; });
                });
            });
        }
    });
    return true;
}

HandOver HandToRunningInstance(std::uint64_t device, std::uint64_t inode, const StartRequest &request)
{
    bool abstract = false;
    const QString name = InstanceSocketName(device, inode, abstract);
    sockaddr_un address;
    const socklen_t size = AddressOf(name, abstract, address);
    QElapsedTimer listening;
    listening.start();
    int socket = -1;
    for (;;) {
        socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (socket < 0)
            return HandOver::Unanswered;
        // A Skinwell that accepts no one (its queue of connections full) is not waited for longer.
        const timeval answerWait{AnswerWait / 1000, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &answerWait, sizeof answerWait);
        if (::connect(socket, reinterpret_cast<const sockaddr *>(&address), size) == 0)
            break;
        const int error = errno;
        ::close(socket);
        // Nobody listens yet (no socket, or one left behind): the running Skinwell may be about to.
        if ((error != ENOENT && error != ECONNREFUSED) || listening.elapsed() >= ListenWait)
            return HandOver::Unanswered;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    QElapsedTimer clock;
    clock.start();
    // Waits until the socket is ready for `events` (POLLIN, POLLOUT) within the answer's time.
    auto wait = [&](short events) {
        for (;;) {
            const qint64 left = AnswerWait - clock.elapsed();
            if (left <= 0)
                return false;
            pollfd p{socket, events, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(left));
            if (ready > 0)
                return true;
            if (ready == 0 || errno != EINTR)
                return false;
        }
    };
    const QByteArray message = RequestMessage(request);
    qsizetype sent = 0;
    while (sent < message.size()) {
        if (!wait(POLLOUT)) {
            ::close(socket);
            return HandOver::Unanswered;
        }
        const ssize_t wrote = ::send(socket, message.constData() + sent, static_cast<std::size_t>(message.size() - sent),
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
        if (wrote > 0)
            sent += wrote;
        else if (wrote < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            ::close(socket);
            return HandOver::Unanswered;
        }
    }
    char answer = 0;
    ssize_t got = -1;
    while (got < 0 && wait(POLLIN)) {
        got = ::recv(socket, &answer, 1, MSG_DONTWAIT);
        if (got < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            break;
    }
    ::close(socket);
    return got == 1 ? HandOverOf(answer) : HandOver::Unanswered;
}

QByteArray PathToHandOver(const std::filesystem::path &path) { return QByteArray::fromStdString(path.native()); }

std::filesystem::path HandedOverPath(const QByteArray &bytes) { return bytes.toStdString(); }

} // namespace skinwell
