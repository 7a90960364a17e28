// The start on Windows: the working folder is the program's own whatever folder the start came
// from, the files given are taken from the UTF-16 command line and made absolute against the
// folder the start came from, and a second start hands them over on the folder's named pipe with
// their names whole. The program's start is this executable started again with
// SKINWELL_PRINT_GIVEN_FILES set, which prints what GivenFiles made of its arguments (argv is
// left as it came, so Qt takes the arguments from the command line as the program does).
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "app/ProgramStart.h"
#include "app/SingleInstance.h"
#include "platform/InstanceLock.h"

namespace fs = std::filesystem;

namespace skinwell {
namespace {

// Letters of no single ANSI code page: Greek, Cyrillic and Japanese.
const QString Foreign = QString::fromUtf8("Liv\u00e9ry \u0391\u0436\u6771\u4eac");

// The child: one line per file, the path as UTF-8.
int PrintGivenFiles(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    for (const fs::path &file : GivenFiles(argc, argv)) {
        const QByteArray line = QString::fromStdWString(file.wstring()).toUtf8() + "\n";
        std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    }
    return 0;
}

} // namespace

class StartWinTest : public QObject {
    Q_OBJECT
private slots:
    void workingFolderIsTheProgramsWhereverTheStartCameFrom()
    {
        QTemporaryDir elsewhere;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        EnterWorkingFolder();
        QCOMPARE(QDir::cleanPath(QDir::currentPath()), QDir::cleanPath(QCoreApplication::applicationDirPath()));
        QDir::setCurrent(before);
    }

    void givenFilesAreAbsoluteAgainstTheFolderTheStartCameFrom()
    {
        QTemporaryDir started;
        QProcess child;
        child.setWorkingDirectory(started.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("SKINWELL_PRINT_GIVEN_FILES", "1");
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {Foreign + ".zip", "sub\\package", "C:\\elsewhere\\b.zip"});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        // The child's standard output is a text stream: its lines end in CR LF.
        const QStringList lines =
            QString::fromUtf8(child.readAllStandardOutput()).remove('\r').split('\n', Qt::SkipEmptyParts);
        const QString base = QDir::toNativeSeparators(QDir(started.path()).absolutePath());
        QCOMPARE(lines, QStringList({base + "\\" + Foreign + ".zip", base + "\\sub\\package", "C:\\elsewhere\\b.zip"}));
    }

    void secondStartHandsOverNamesWhole()
    {
        QTemporaryDir work;
        InstanceLock lock(fs::path(QDir(work.path()).absolutePath().toStdWString()));
        QVERIFY(lock.Held());
        InstanceServer server(lock.Device(), lock.Inode());
        QVERIFY(server.Listen());
        std::optional<StartRequest> received;
        server.SetHandler([&](const StartRequest &request) {
            received = request;
            return true;
        });

        const fs::path file = fs::path(QString("C:\\downloads\\" + Foreign + ".zip").toStdWString());
        StartRequest request;
        request.files.push_back(PathToHandOver(file));
        std::atomic<bool> taken = false, done = false;
        QThread *second = QThread::create([&] {
            taken = HandToRunningInstance(lock.Device(), lock.Inode(), request) == HandOver::Taken;
            done = true;
        });
        second->start();
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
        second->wait();
        delete second;
        QVERIFY(taken);
        QVERIFY(received);
        QCOMPARE(received->files.size(), 1);
        QCOMPARE(HandedOverPath(received->files.front()), file);

        // Another folder's pipe is another one: no one answers there.
        bool abstract = true;
        QVERIFY(InstanceSocketName(lock.Device(), lock.Inode(), abstract) !=
                InstanceSocketName(lock.Device(), lock.Inode() + 1, abstract));
        QVERIFY(!abstract);
    }
};

} // namespace skinwell

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet("SKINWELL_PRINT_GIVEN_FILES"))
        return skinwell::PrintGivenFiles(argc, argv);
    QCoreApplication app(argc, argv);
    skinwell::StartWinTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "StartWinTest.moc"
