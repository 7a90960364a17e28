// The second start's way to the running program on Linux: a Unix socket in $XDG_RUNTIME_DIR, or in
// the abstract namespace without one. A socket file left by a crash does not stop the next
// program listening; the file is the user's alone and goes when the program stops listening;
// names of any bytes pass whole; what is not a second start's request is answered with nothing
// and reaches no handler, and the program goes on answering the next start.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/SingleInstance.h"
#include "platform/InstanceLock.h"

namespace fs = std::filesystem;

namespace skinwell {
namespace {

// $XDG_RUNTIME_DIR as the test sets it, restored afterwards.
class RuntimeDir {
public:
    explicit RuntimeDir(const QByteArray &value) : had_(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")),
                                                   before_(qgetenv("XDG_RUNTIME_DIR"))
    {
        if (value.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", value);
    }
    ~RuntimeDir()
    {
        if (had_)
            qputenv("XDG_RUNTIME_DIR", before_);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

private:
    bool had_;
    QByteArray before_;
};

// A connected socket to the folder's running program, made without the program's own client.
int ConnectRaw(const InstanceLock &lock)
{
    bool abstract = false;
    const QByteArray name = InstanceSocketName(lock.Device(), lock.Inode(), abstract).toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t at = abstract ? 1 : 0;
    std::memcpy(address.sun_path + at, name.constData(), static_cast<std::size_t>(name.size()));
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + at + name.size() + (abstract ? 0 : 1));
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket >= 0 && ::connect(socket, reinterpret_cast<const sockaddr *>(&address), size) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

// The second start's hand-over, from a thread of its own while the test's event loop answers.
HandOver HandOverFromAnotherThread(const InstanceLock &lock, const StartRequest &request)
{
    std::atomic<bool> done = false;
    HandOver answer = HandOver::Unanswered;
    QThread *second = QThread::create([&] {
        answer = HandToRunningInstance(lock.Device(), lock.Inode(), request);
        done = true;
    });
    second->start();
    while (!done) // HandToRunningInstance gives up within its own time
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    second->wait();
    delete second;
    return answer;
}

} // namespace

class StartUnixTest : public QObject {
    Q_OBJECT
private slots:
    void secondStartReachesTheSocketInTheRuntimeFolder()
    {
        QTemporaryDir runtime, work;
        QVERIFY(::chmod(runtime.path().toLocal8Bit().constData(), S_IRWXU) == 0);
        RuntimeDir set(runtime.path().toLocal8Bit());
        InstanceLock lock(fs::path(work.path().toStdString()));
        QVERIFY(lock.Held());
        bool abstract = true;
        const QString path = InstanceSocketName(lock.Device(), lock.Inode(), abstract);
        QVERIFY(!abstract);
        QVERIFY(path.startsWith(runtime.path() + "/"));

        // The socket of a program that crashed: bound, never removed.
        {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strcpy(address.sun_path, path.toLocal8Bit().constData());
            const int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QVERIFY(::bind(left, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0);
            ::close(left);
        }
        QVERIFY(fs::exists(path.toStdString()));

        std::optional<StartRequest> received;
        bool take = true;
        {
            InstanceServer server(lock.Device(), lock.Inode());
            QVERIFY(server.Listen());
            server.SetHandler([&](const StartRequest &request) {
                received = request;
                return take;
            });
            struct stat info{};
            QVERIFY(::stat(path.toLocal8Bit().constData(), &info) == 0);
            QVERIFY(S_ISSOCK(info.st_mode));
            QCOMPARE(info.st_mode & 0777, 0600u);
            QCOMPARE(info.st_uid, ::getuid());

            // A name that is no UTF-8 goes over as its bytes.
            const fs::path file = std::string("/downloads/Livr\xe9\xff.zip");
            StartRequest request;
            request.startupId = "startup-id-42";
            request.files = {PathToHandOver(file), PathToHandOver("/downloads/b.zip")};
            QCOMPARE(HandOverFromAnotherThread(lock, request), HandOver::Taken);
            QVERIFY(received);
            QCOMPARE(received->startupId, QByteArray("startup-id-42"));
            QCOMPARE(received->files.size(), 2);
            QCOMPARE(HandedOverPath(received->files.front()), file);

            take = false; // a program that is ending
            QCOMPARE(HandOverFromAnotherThread(lock, request), HandOver::Refused);
        }
        // Stopped listening: the socket's file is gone.
        QVERIFY(!fs::exists(path.toStdString()));
    }

    // In the abstract namespace (no runtime folder): bytes that are no request, and a request cut
    // short, are answered with nothing; the handler sees neither, and the next start is answered.
    void whatIsNoRequestIsLeftUnanswered()
    {
        QTemporaryDir work;
        RuntimeDir unset(QByteArray{});
        InstanceLock lock(fs::path(work.path().toStdString()));
        QVERIFY(lock.Held());
        bool abstract = false;
        InstanceSocketName(lock.Device(), lock.Inode(), abstract);
        QVERIFY(abstract);
        InstanceServer server(lock.Device(), lock.Inode());
        QVERIFY(server.Listen());
        int handled = 0;
        server.SetHandler([&](const StartRequest &) {
            ++handled;
            return true;
        });

        StartRequest request;
        request.files = {PathToHandOver("/downloads/a.zip")};
        const QByteArray whole = RequestMessage(request);
        QByteArray foreign = whole;
        foreign[6] = 'X'; // inside the magic word
        for (const QByteArray &sent : {QByteArray("GET / HTTP/1.0\r\n\r\n"), foreign, whole.left(whole.size() - 3)}) {
            const int socket = ConnectRaw(lock);
            QVERIFY(socket >= 0);
            QCOMPARE(::send(socket, sent.constData(), static_cast<std::size_t>(sent.size()), MSG_NOSIGNAL),
                     static_cast<ssize_t>(sent.size()));
            ::shutdown(socket, SHUT_WR); // cut short here
            char answer = 0;
            ssize_t got = -1;
            QTRY_VERIFY((got = ::recv(socket, &answer, 1, MSG_DONTWAIT)) >= 0); // the program closed it
            QCOMPARE(got, ssize_t(0));
            ::close(socket);
        }
        QCOMPARE(handled, 0);
        QCOMPARE(HandOverFromAnotherThread(lock, request), HandOver::Taken);
        QCOMPARE(handled, 1);
    }
};

} // namespace skinwell

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    skinwell::StartUnixTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "StartUnixTest.moc"
