// Skinwell: installs, removes and downloads liveries of the vendor's add-on aircraft for FS9 and FSX.
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <filesystem>
#include <vector>

#include "app/DisplayPlatform.h"
#include "app/ProgramStart.h"
#include "app/Unit1.h"

namespace {

// Sets the program's window icon, drawn in every size there is of it, once the first widget has
// been painted: X11 takes all the sizes with the icon, and decoding them at start kept the first
// frame waiting. The icon comes when the events of the painted frame have been handled.
class WindowIconAfterFirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            QCoreApplication::instance()->removeEventFilter(this);
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::LowEventPriority);
        }
        return QObject::eventFilter(watched, event);
    }

    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        QIcon icon;
        const QDir art(":/art");
        // Each size decoded and turned into the screen's pixmap in place, one copy of it at a time.
        for (const QString &name : art.entryList({"icon-*.png"}))
            icon.addPixmap(QPixmap::fromImage(QImage(art.filePath(name))));
        QApplication::setWindowIcon(icon);
        deleteLater();
        return true;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    const QByteArray startupId = skinwell::LaunchId();

    skinwell::ChooseDisplayPlatform(argc, argv); // through XWayland where there is one
    // Read while the application object connects to the display; the window's first text needs it.
    skinwell::ReadFontConfigurationAhead();
    QApplication app(argc, argv);
    skinwell::WaitForFontConfiguration();
    // The files are made absolute against the folder the program was started in before the
    // program moves to its working folder.
    const std::vector<std::filesystem::path> files = skinwell::GivenFiles(argc, argv);
    skinwell::EnterWorkingFolder();
    // How the desktop knows the program: the window class (the desktop entry's StartupWMClass),
    // the desktop entry's name (task bars take the entry's icon and name by it) and the window's
    // icon, drawn with the rest of the artwork in every size there is of it.
    QApplication::setApplicationName("Skinwell");
    QGuiApplication::setDesktopFileName(SKINWELL_APP_ID);
    // The icon's files are decoded once the window's first frame is on the screen, which does not
    // need them (see WindowIconAfterFirstPaint).
    app.installEventFilter(new WindowIconAfterFirstPaint(&app));

    skinwell::StartedProgram program = skinwell::StartSkinwell({}, files, startupId);
    if (!program.form)
        return program.handedOver ? 0 : 1; // another Skinwell runs in this folder: its window came up, or the message said so
    program.form->show();
    return app.exec();
}
