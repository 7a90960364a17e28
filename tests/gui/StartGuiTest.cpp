// One Skinwell per working folder: a second start in the folder of a running one shows a plain
// message naming the folder and opens no window; a start in another folder, a start after the
// first one ended, and a start after one that crashed (its lock file left behind) all open the
// window. The other starts are other processes: this executable started again with --start,
// which runs the program's start with boxes that print what they would show.
#include <QApplication>
#include <QFile>
#include <QTest>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/Unit1.h"
#include "gui/GuiSupport.h"
#include "support/TempDir.h"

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
    StartedProgram program = StartSkinwell(Options(&dialogs));
    if (!program.form)
        return 0;
    program.form->show();
    std::printf("window\n");
    std::fflush(stdout);
    if (std::string(argv[1]) == "--start-and-crash")
        std::raise(SIGKILL);
    return 0;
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

    void secondStartInTheSameFolderOnlySaysSo()
    {
        test::RecordingDialogs dialogs;
        test::WorkingDirGuard cwd(dir_->Path() / "work");
        StartedProgram first = StartSkinwell(Options(&dialogs));
        QVERIFY(first.form);
        first.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(first.form.get()));
        QVERIFY(QFile::exists(Folder() + "/" + WorkingFolderLockName));

        const test::ChildRun second = test::RunSelf({"--start"}, Folder());
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(second.output, "message: Skinwell is already running in " + Folder() + ".\n");
        // However long the first one has run.
        fs::last_write_time(dir_->Path() / "work" / WorkingFolderLockName,
                            fs::file_time_type::clock::now() - std::chrono::hours(30));
        QCOMPARE(test::RunSelf({"--start"}, Folder()).output,
                 "message: Skinwell is already running in " + Folder() + ".\n");

        // Another working folder is another Skinwell's.
        QCOMPARE(test::RunSelf({"--start"}, Folder("other")).output, QString("window\n"));

        // Once the first has ended, its folder is free again and its lock file gone.
        first = {};
        QVERIFY(!QFile::exists(Folder() + "/" + WorkingFolderLockName));
        QCOMPARE(test::RunSelf({"--start"}, Folder()).output, QString("window\n"));
        QVERIFY(dialogs.boxes.isEmpty());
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
        // And it holds the folder now.
        QCOMPARE(test::RunSelf({"--start"}, Folder()).output,
                 "message: Skinwell is already running in " + Folder() + ".\n");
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
