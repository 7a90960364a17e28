#include "app/SingleInstance.h"

#include <QFileInfo>
#include <QLocalSocket>

#include <sys/socket.h>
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

// Whether the process at the other end runs as this user.
bool ConnectedBySameUser(const QLocalSocket *socket)
{
    ucred peer {};
    socklen_t size = sizeof peer;
    return ::getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::getuid();
}

void ReachedRunningInstance(const QLocalSocket *) {}

QByteArray PathToHandOver(const std::filesystem::path &path) { return QByteArray::fromStdString(path.native()); }

std::filesystem::path HandedOverPath(const QByteArray &bytes) { return bytes.toStdString(); }

} // namespace skinwell
