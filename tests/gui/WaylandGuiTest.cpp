// The window under a Wayland compositor (weston, headless, with XWayland): it opens through
// XWayland at 700 x 500, and a maximise request leaves it running at that size. Skipped where
// weston or Xwayland is not installed or cannot run.
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/DisplayPlatform.h"
#include "app/Unit1.h"
#include "gui/GuiSupport.h"

using namespace skinwell;

namespace {

const char *const MaximiseChild = "--maximise-child";

// The child: the program's start on the display it is given, the window shown, maximised, and
// its size reported a while later.
int RunMaximiseChild(int argc, char *argv[])
{
    ChooseDisplayPlatform(argc, argv);
    QApplication app(argc, argv);
    test::PrintingDialogs dialogs;
    FormOptions options;
    options.winePrefixes = {std::filesystem::current_path() / "prefix"};
    options.dialogs = &dialogs;
    TForm1 form(options);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form, 20000)) {
        std::printf("not exposed\n");
        return 2;
    }
    QTest::qWait(500);
    std::printf("opened=%dx%d\n", form.width(), form.height());
    form.showMaximized();
    QTest::qWait(2000);
    std::printf("platform=%s size=%dx%d maximised=%d\n", qPrintable(QGuiApplication::platformName()), form.width(),
                form.height(), form.isMaximized() ? 1 : 0);
    std::fflush(stdout);
    return 0;
}

} // namespace

class WaylandGuiTest : public QObject {
    Q_OBJECT

private slots:
    void maximiseLeavesTheWindowAtItsSize()
    {
        const QString weston = QStandardPaths::findExecutable("weston");
        if (weston.isEmpty() || QStandardPaths::findExecutable("Xwayland").isEmpty())
            QSKIP("weston or Xwayland is not installed");
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString socket = QString("skinwell-test-%1").arg(QCoreApplication::applicationPid());

        QProcess compositor;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        compositor.setProcessEnvironment(env);
        compositor.setProcessChannelMode(QProcess::MergedChannels);
        compositor.start(weston, {"--backend=headless-backend.so", "--socket=" + socket, "--xwayland",
                                  "--width=1280", "--height=1024", "--idle-time=0"});
        if (!compositor.waitForStarted(10000))
            QSKIP("weston cannot start here");
        // Weston names the X display it offers once XWayland listens.
        QString log, display;
        const QRegularExpression listening("xserver listening on display (:\\d+)");
        QElapsedTimer waited;
        waited.start();
        while (display.isEmpty() && waited.elapsed() < 15000 && compositor.state() == QProcess::Running) {
            compositor.waitForReadyRead(200);
            log += QString::fromLocal8Bit(compositor.readAll());
            if (auto match = listening.match(log); match.hasMatch())
                display = match.captured(1);
        }
        if (display.isEmpty()) {
            compositor.kill();
            compositor.waitForFinished();
            QSKIP(qPrintable("weston cannot run here: " + log.right(300)));
        }

        QProcess child;
        QProcessEnvironment childEnv = env;
        childEnv.remove("QT_QPA_PLATFORM"); // the program chooses, as started from a desktop
        childEnv.insert("WAYLAND_DISPLAY", socket);
        childEnv.insert("DISPLAY", display);
        // libxkbcommon-x11, which Qt's xcb plugin calls as it connects, strndup's atom names out
        // of X replies that are not terminated within the length it gives; the sanitizer build's
        // strict string checks then report a read past the reply, whenever a name ends a reply
        // (not every run). The fault is the system library's, so the child runs without those
        // checks, however the options spell them (a later option wins), and its own code is
        // checked all the same.
        if (childEnv.contains("ASAN_OPTIONS"))
            childEnv.insert("ASAN_OPTIONS", childEnv.value("ASAN_OPTIONS") + ":strict_string_checks=0");
        child.setProcessEnvironment(childEnv);
        child.setWorkingDirectory(runtime.path());
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {MaximiseChild});
        const bool ended = child.waitForFinished(60000);
        const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
        const bool compositorAlive = compositor.state() == QProcess::Running;
        compositor.terminate();
        if (!compositor.waitForFinished(5000)) {
            compositor.kill();
            compositor.waitForFinished();
        }
        if (!ended) {
            child.kill();
            child.waitForFinished();
        }
        QVERIFY2(ended, qPrintable(output));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, qPrintable(output));
        QVERIFY2(output.contains("opened=700x500"), qPrintable(output));
        QVERIFY2(output.contains("platform=xcb size=700x500 maximised=0"), qPrintable(output));
        QVERIFY(compositorAlive);
    }

    // The platform choice itself: XWayland where a compositor offers an X display, the user's
    // own choice kept.
    void platformChoice_data()
    {
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("chosen"); // QT_QPA_PLATFORM before
        QTest::addColumn<QString>("platform");
        QTest::newRow("Wayland with XWayland") << "wayland-0" << ":0" << "" << "xcb";
        QTest::newRow("Wayland alone") << "wayland-0" << "" << "" << "";
        QTest::newRow("X11") << "" << ":0" << "" << "";
        QTest::newRow("the user's choice") << "wayland-0" << ":0" << "wayland" << "wayland";
    }
    void platformChoice()
    {
        QFETCH(QString, wayland);
        QFETCH(QString, display);
        QFETCH(QString, chosen);
        QFETCH(QString, platform);
        const QByteArray saved[] = {qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"), qgetenv("QT_QPA_PLATFORM"),
                                    qgetenv("XDG_SESSION_TYPE")};
        auto set = [](const char *name, const QString &value) {
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value.toLocal8Bit());
        };
        set("WAYLAND_DISPLAY", wayland);
        set("DISPLAY", display);
        set("QT_QPA_PLATFORM", chosen);
        qunsetenv("XDG_SESSION_TYPE");
        char name[] = "Skinwell";
        char *argv[] = {name, nullptr};
        ChooseDisplayPlatform(1, argv);
        const QString result = QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM"));
        const char *names[] = {"WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"};
        for (int i = 0; i < 4; ++i)
            set(names[i], QString::fromLocal8Bit(saved[i]));
        QCOMPARE(result, platform);
    }
};

int main(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], MaximiseChild) == 0)
            return RunMaximiseChild(argc, argv);
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    WaylandGuiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WaylandGuiTest.moc"
