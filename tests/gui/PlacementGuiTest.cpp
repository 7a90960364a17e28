// Where the window opens: at the design's corner (192, 114) on a screen that holds it there, and
// whole on a smaller one (800 x 600, or 1600 x 1200 at twice the pixels), where the corner would
// put INSTALL and the close box beyond the screen's edge. The screen is the offscreen platform's,
// of the size SKINWELL_TEST_SCREEN gives (800x600 when unset); QT_SCALE_FACTOR scales it.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QtTest>

#include <memory>

#include "app/Unit1.h"
#include "gui/GuiSupport.h"
#include "support/TempDir.h"

using namespace skinwell;

class PlacementGuiTest : public QObject {
    Q_OBJECT

private slots:
    void corner_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QPoint>("corner");
        const QSize frame(708, 526);
        QTest::newRow("1024x768") << QRect(0, 0, 1024, 768) << frame << QPoint(192, 114);
        QTest::newRow("exactly whole") << QRect(0, 0, 900, 640) << frame << QPoint(192, 114);
        QTest::newRow("top panel") << QRect(0, 28, 1024, 740) << frame << QPoint(192, 114);
        QTest::newRow("tall top panel") << QRect(0, 150, 1024, 618) << frame << QPoint(192, 150);
        QTest::newRow("dock on the left") << QRect(220, 0, 1060, 1024) << frame << QPoint(220, 114);
        QTest::newRow("800x600") << QRect(0, 0, 800, 600) << frame << QPoint(92, 74);
        QTest::newRow("800x600 with a bottom panel") << QRect(0, 0, 800, 568) << frame << QPoint(92, 42);
        QTest::newRow("1600x1200 at 2") << QRect(0, 0, 800, 600) << QSize(702, 521) << QPoint(98, 79);
        QTest::newRow("smaller than the frame") << QRect(0, 0, 640, 480) << frame << QPoint(0, 0);
        QTest::newRow("smaller, with a panel") << QRect(0, 24, 640, 456) << frame << QPoint(0, 24);
    }
    void corner()
    {
        QFETCH(QRect, available);
        QFETCH(QSize, frame);
        QFETCH(QPoint, corner);
        QCOMPARE(WindowCorner(available, frame, QPoint(192, 114)), corner);
    }

    // The real window on this run's screen: its frame on the screen, at the design's corner when
    // the screen holds it there.
    void opensWhole()
    {
        test::TempDir dir;
        test::WorkingDirGuard cwd(dir.Path());
        test::RecordingDialogs dialogs;
        FormOptions options;
        options.winePrefixes = {dir.Path() / "prefix"};
        options.dialogs = &dialogs;
        TForm1 form(options);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QRect available = form.screen()->availableGeometry();
        const QRect frame = form.frameGeometry();
        qInfo("screen %dx%d, frame at %d,%d size %dx%d", available.width(), available.height(), frame.x(), frame.y(),
              frame.width(), frame.height());
        QCOMPARE(form.size(), QSize(700, 500));
        QVERIFY2(available.contains(frame), "the window's frame reaches beyond the screen");
        const QRect atDesign(QPoint(192, 114), frame.size());
        if (available.contains(atDesign))
            QCOMPARE(form.pos(), QPoint(192, 114));
    }
};

int main(int argc, char *argv[])
{
    // A screen of the size asked for, through the offscreen platform's screen description.
    QByteArray size = qgetenv("SKINWELL_TEST_SCREEN");
    if (size.isEmpty())
        size = "800x600";
    std::unique_ptr<test::TempDir> configDir;
#ifdef _WIN32
    QString before; // the current folder, while the platform starts in the file's
#endif
    {
        const QList<QByteArray> sides = size.split('x');
        configDir = std::make_unique<test::TempDir>();
        const QString config = QString::fromStdString((configDir->Path() / "screens.json").string());
        QFile file(config);
        if (sides.size() != 2 || !file.open(QIODevice::WriteOnly))
            return 2;
        file.write("{\"screens\": [{\"name\": \"Screen\", \"x\": 0, \"y\": 0, \"width\": " + sides[0] +
                   ", \"height\": " + sides[1] + ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96}]}");
        file.close();
#ifdef _WIN32
        // The platform's arguments are split at every ":", a drive's too: the file is named from
        // the folder it lies in, the current one while the platform starts.
        before = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(configDir->Path().string()));
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=screens.json");
#else
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
#endif
    }
    QApplication app(argc, argv);
#ifdef _WIN32
    QGuiApplication::primaryScreen(); // the platform has started
    QDir::setCurrent(before);
#endif
    PlacementGuiTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "PlacementGuiTest.moc"
