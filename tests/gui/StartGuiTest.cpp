// One Skinwell per working folder: a second start in the folder of a running one brings that
// one's window to the front, hands it its files and ends without a window of its own; only when
// the running one cannot be reached does it show a plain message naming the folder. A start in
// another folder, a start after the first one ended, and a start after one that crashed (its
// lock file left behind) all open the window. The other starts are other processes: this
// executable started again with --start [files], which runs the program's start with boxes that
// print what they would show.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#ifdef _WIN32
#include <windows.h>
#endif
#include <filesystem>
#include <string>

#include "app/SingleInstance.h"
#include "app/Unit1.h"
#include "gui/GuiSupport.h"
#include "packages/BringIn.h"
#include "platform/InstanceLock.h"
#include "support/TempDir.h"
#include "support/ZipMaker.h"

using namespace skinwell;
namespace fs = std::filesystem;

namespace {

FormOptions Options(Dialogs *dialogs)
{
    FormOptions options;
    options.vendorUrl = "http://vendor.test";
    options.winePrefixes = {std::filesystem::current_path() / "no-prefix"};
    options.dialogs = dialogs;
    return options;
}

// The child: --start, or --start-and-crash (killed while it runs, as a crash ends a program).
int Start(int argc, char **argv)
{
    QApplication app(argc, argv);
    test::PrintingDialogs dialogs;
    std::vector<fs::path> files;
    for (int i = 2; i < argc; ++i)
        files.emplace_back(argv[i]);
    StartedProgram program = StartSkinwell(Options(&dialogs), files, "skinwell-test-launch_TIME1234");
    if (program.handedOver)
        std::printf("handed over\n");
    if (!program.form)
        return program.handedOver ? 0 : 1; // as the program's main ends

    program.form->show();
    std::printf("window\n");
    std::fflush(stdout);
    if (!files.empty()) {
        // The files it was given, once brought in.
        QElapsedTimer clock;
        clock.start();
        while (program.form->cb1->count() == 0 && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        for (int i = 0; i < program.form->cb1->count(); ++i)
            std::printf("listed %s\n", qPrintable(program.form->cb1->itemText(i)));
    }
    if (std::string(argv[1]) == "--start-and-crash") {
#ifdef _WIN32
        // Ended as a crash ends a program on Windows: with the exception's status as its code.
        TerminateProcess(GetCurrentProcess(), STATUS_ACCESS_VIOLATION);
#else
        std::raise(SIGKILL);
#endif
    }
    return 0;
}

// A child run while this process's event loop runs, so that the window in this process answers.
test::ChildRun RunWhileRunning(const QStringList &arguments, const QString &workingFolder)
{
    QProcess child;
    child.setWorkingDirectory(workingFolder);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    test::ChildRun run;
    QElapsedTimer clock;
    clock.start();
    while (child.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        child.waitForFinished(10);
    }
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished();
        return run;
    }
    // Lines as the child wrote them, whatever the system's line end of text output (CR LF on Windows).
    run.output = QString::fromUtf8(child.readAllStandardOutput()).replace("\r\n", "\n");
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    return run;
}

} // namespace

class StartGuiTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> dir_;

    QString Folder(const std::string &name = "work") const { return QString::fromStdString((dir_->Path() / name).string()); }

private slots:
    void init()
    {
        dir_ = std::make_unique<test::TempDir>();
        for (const char *folder : {"work/temp", "work/images", "other/temp", "other/images"})
            dir_->MakeDir(folder);
    }
    void cleanup() { dir_.reset(); }

    // The second start brings the running window to the front, also from behind another window
    // and out of its minimized state, and ends with status 0, showing nothing itself.
    void secondStartBringsTheRunningWindowToTheFront()
    {
        test::RecordingDialogs dialogs;
        test::WorkingDirGuard cwd(dir_->Path() / "work");
        StartedProgram first = StartSkinwell(Options(&dialogs));
        QVERIFY(first.form);
        first.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(first.form.get()));
        QVERIFY(QFile::exists(Folder() + "/" + WorkingFolderLockName));

        QWidget other;
        other.setWindowTitle("another program");
        other.show();
        other.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &other);
        QCOMPARE(RunWhileRunning({"--start"}, Folder()).output, QString("handed over\n"));
        QTRY_COMPARE(QApplication::activeWindow(), first.form.get());

        first.form->showMinimized();
        QTRY_VERIFY(first.form->isMinimized());
        const test::ChildRun second = RunWhileRunning({"--start"}, Folder());
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(second.output, QString("handed over\n"));
        QTRY_VERIFY(!first.form->isMinimized());
        QVERIFY(first.form->isVisible());
        QVERIFY(dialogs.boxes.isEmpty());

        // Another working folder is another Skinwell's.
        QCOMPARE(test::RunSelf({"--start"}, Folder("other")).output, QString("window\n"));

        // Once the first has ended, its folder is free again and its lock file gone.
        first = {};
        QVERIFY(!QFile::exists(Folder() + "/" + WorkingFolderLockName));
        QCOMPARE(test::RunSelf({"--start"}, Folder()).output, QString("window\n"));
        QVERIFY(dialogs.boxes.isEmpty());
    }

    // The files of a second start are brought in by the running window: one window, both
    // packages in downloads, the last one chosen.
    void secondStartHandsOverItsFiles()
    {
        dir_->MakeDir("work/downloads");
        fs::copy_file(SKINWELL_ART_DIR "/thumbnail.jpg", dir_->Path() / "work/thumbnail.jpg");
        test::ZipMaker()
            .File("Skylark_A/installerinfo.txt", "[fltsim.xx]\r\ntitle=A\r\ntexture=A\r\nui_variation=A\r\n")
            .Folder("Skylark_A/texture.A")
            .Write(dir_->Path() / "a.zip");
        dir_->Write("Skylark_B/installerinfo.txt", "[fltsim.xx]\r\ntitle=B\r\ntexture=B\r\nui_variation=B\r\n");
        dir_->MakeDir("Skylark_B/texture.B");
        test::RecordingDialogs dialogs;
        test::WorkingDirGuard cwd(dir_->Path() / "work");
        StartedProgram first = StartSkinwell(Options(&dialogs), {dir_->Path() / "a.zip"});
        QVERIFY(first.form);
        first.form->show();
        QTRY_COMPARE(dialogs.Texts(), QStringList{"Brought into downloads:\nSkylark_A"});

        const test::ChildRun second =
            RunWhileRunning({"--start", QString::fromStdString((dir_->Path() / "Skylark_B").string())}, Folder());
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(second.output, QString("handed over\n"));
        QTRY_COMPARE(dialogs.Texts(),
                     (QStringList{"Brought into downloads:\nSkylark_A", "Brought into downloads:\nSkylark_B"}));
        QCOMPARE(test::Items(first.form->cb1), (QStringList{"Skylark_A", "Skylark_B"}));
        QCOMPARE(first.form->cb1->currentText(), QString("Skylark_B"));
        QVERIFY(fs::is_directory(dir_->Path() / "work/downloads/Skylark_B/texture.B"));
        QVERIFY(fs::is_directory(dir_->Path() / "Skylark_B")); // a folder is copied, not moved
    }

    // A Skinwell that holds the folder but does not answer (here: its lock alone): the second
    // start says that Skinwell runs in the folder, and opens no window. It leaves temp alone:
    // the download there is the other one's.
    void unansweredSecondStartSaysSo()
    {
        dir_->Write("work/temp/pack.zip", "PK\x03\x04 the other one's download");
        InstanceLock held(dir_->Path() / "work");
        QVERIFY(held.Held());
        const test::ChildRun second = test::RunSelf({"--start"}, Folder());
        QCOMPARE(second.exitCode, 1);
        QCOMPARE(second.output, "message: Skinwell is already running in " + Folder() + ".\n");
        QVERIFY(fs::is_regular_file(dir_->Path() / "work/temp/pack.zip"));
    }

    // A running Skinwell whose window has closed takes no more files: a second start waits for
    // it to let go of the folder and then runs itself, bringing its files in; when it does not
    // let go, the second start ends with status 1 and says which files were not brought in.
    void secondStartWhileTheRunningOneEnds()
    {
        dir_->Write("Skylark_B/installerinfo.txt", "[fltsim.xx]\r\ntitle=B\r\ntexture=B\r\nui_variation=B\r\n");
        dir_->MakeDir("Skylark_B/texture.B");
        fs::copy_file(SKINWELL_ART_DIR "/thumbnail.jpg", dir_->Path() / "work/thumbnail.jpg");
        const QString file = QString::fromStdString((dir_->Path() / "Skylark_B").string());
        test::RecordingDialogs dialogs;
        auto cwd = std::make_unique<test::WorkingDirGuard>(dir_->Path() / "work");
        StartedProgram first = StartSkinwell(Options(&dialogs));
        QVERIFY(first.form);
        first.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(first.form.get()));
        first.form->close(); // the window has gone; the program has not ended yet

        const test::ChildRun refused = RunWhileRunning({"--start", file}, Folder());
        QCOMPARE(refused.exitCode, 1);
        QCOMPARE(refused.output, "message: Skinwell is already running in " + Folder() +
                                     ".\nThese were not brought in:\n" + file + "\n");
        QVERIFY(!fs::exists(dir_->Path() / "work/downloads/Skylark_B"));

        QTimer::singleShot(1000, [&] { first = {}; });
        const test::ChildRun next = RunWhileRunning({"--start", file}, Folder());
        QCOMPARE(next.exitCode, 0);
        QCOMPARE(next.output, QString("window\nmessage: Brought into downloads:\nSkylark_B\nlisted Skylark_B\n"));
        QVERIFY(fs::is_directory(dir_->Path() / "work/downloads/Skylark_B/texture.B"));
        QVERIFY(dialogs.boxes.isEmpty());
    }

    // A download or unpack cut short by a kill leaves its archive and packages in temp: the next
    // start that holds the folder empties it (read-only files too) and keeps the folder; a link
    // there goes, not what it leads to.
    void startEmptiesWhatAKilledDownloadLeftInTemp()
    {
        dir_->Write("work/temp/pack.zip", std::string(100000, 'x'));
        dir_->Write("work/temp/Skylark_A/installerinfo.txt", "[fltsim.xx]\r\n");
        dir_->Write("work/temp/Skylark_A/texture.A/a.bmp", "BM");
        fs::permissions(dir_->Path() / "work/temp/Skylark_A/texture.A/a.bmp", fs::perms::owner_read);
        dir_->Write("kept/keep.txt", "mine");
#ifndef _WIN32
        // (Wine makes no links; Windows' own are made only with a privilege.)
        fs::create_directory_symlink(dir_->Path() / "kept", dir_->Path() / "work/temp/link");
#endif
        dir_->Write("work/images/preview.jpg", "JFIF");
        test::RecordingDialogs dialogs;
        test::WorkingDirGuard cwd(dir_->Path() / "work");
        StartedProgram program = StartSkinwell(Options(&dialogs));
        QVERIFY(program.form);
        QVERIFY(fs::is_directory(dir_->Path() / "work/temp"));
        QVERIFY(fs::is_empty(dir_->Path() / "work/temp"));
        QVERIFY(fs::is_regular_file(dir_->Path() / "kept/keep.txt"));
        QVERIFY(fs::is_regular_file(dir_->Path() / "work/images/preview.jpg"));
        QVERIFY(dialogs.boxes.isEmpty());
    }

    // A first start takes the folder's lock a moment before it listens for second starts: a
    // second start in that moment waits for it instead of saying that Skinwell runs and ending
    // with its files. (Here the lock is held first and the listening begins a second later.)
    void secondStartWaitsForTheFirstToListen()
    {
        InstanceLock held(dir_->Path() / "work");
        QVERIFY(held.Held());
        InstanceServer server(held.Device(), held.Inode());
        QList<QByteArray> handed;
        server.SetHandler([&](const StartRequest &request) {
            handed = request.files;
            return true;
        });
        QTimer::singleShot(1000, &server, [&] { QVERIFY(server.Listen()); });
        const QString file = QString::fromStdString((dir_->Path() / "a.zip").string());
        const test::ChildRun second = RunWhileRunning({"--start", file}, Folder());
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(second.output, QString("handed over\n"));
        QCOMPARE(handed, QList<QByteArray>{file.toUtf8()});
    }

    // A Skinwell that is ending stops listening a moment before it lets go of the folder: a
    // start in that moment, which finds the folder held and no one answering, opens its window
    // once the folder is free instead of saying that Skinwell runs. (Here the lock alone is held,
    // and let go a second later.)
    void startWhileTheRunningOneEndsOpensTheWindow()
    {
        auto held = std::make_unique<InstanceLock>(dir_->Path() / "work");
        QVERIFY(held->Held());
        QTimer::singleShot(1000, [&] { held.reset(); });
        const test::ChildRun next = RunWhileRunning({"--start"}, Folder());
        QCOMPARE(next.exitCode, 0);
        QCOMPARE(next.output, QString("window\n"));
    }

    // A Skinwell killed while it runs leaves its lock file; the next start sees that no program
    // holds it any more and starts all the same.
    void lockLeftByACrashDoesNotBlock()
    {
        const test::ChildRun crashed = test::RunSelf({"--start-and-crash"}, Folder());
        QCOMPARE(crashed.exitCode, -1);
        QCOMPARE(crashed.output, QString("window\n"));
        QVERIFY(QFile::exists(Folder() + "/" + WorkingFolderLockName));

        test::RecordingDialogs dialogs;
        test::WorkingDirGuard cwd(dir_->Path() / "work");
        StartedProgram next = StartSkinwell(Options(&dialogs));
        QVERIFY(next.form);
        QVERIFY(dialogs.boxes.isEmpty());
        // And it holds the folder now, and answers a second start.
        next.form->show();
        QCOMPARE(RunWhileRunning({"--start"}, Folder()).output, QString("handed over\n"));
    }
};

int main(int argc, char **argv)
{
    if (argc >= 2 && (std::string(argv[1]) == "--start" || std::string(argv[1]) == "--start-and-crash"))
        return Start(argc, argv);
    QApplication app(argc, argv);
    StartGuiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "StartGuiTest.moc"
