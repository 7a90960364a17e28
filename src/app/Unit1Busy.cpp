// The window while a handler's long work runs: the work on a thread of its own, the window's
// event loop running meanwhile with the user's input to it refused, and closing the window at
// any time.
//
// Qt's guidance for long work is a worker thread, or a local event loop that excludes user input.
// Both are used: the core's call runs on a worker thread (it knows nothing of Qt), and the GUI
// thread runs a local event loop until it ends, so the window repaints and answers the window
// manager's pings. QEventLoop::ExcludeUserInputEvents would only hold the input back and deliver
// it once the work has ended, which would replay clicks behind the user's back; an event filter
// drops it instead.
#include "app/Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QEventLoop>
#include <QWidget>

#include <exception>
#include <thread>

#include "app/Controls.h"
#include "platform/FileFault.h"

namespace skinwell {

namespace {

// Drops the user's input to the program's windows while it is installed, except what goes to the
// window's close button, which stays usable.
class RefuseInput : public QObject {
public:
    explicit RefuseInput(QWidget *closeButton) : closeButton_(closeButton) { qApp->installEventFilter(this); }
    ~RefuseInput() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::NativeGesture:
        case QEvent::Gesture:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            break;
        default:
            return false;
        }
        // A window (QWindow) hands its input on to the widget it is meant for, where it is judged.
        if (!watched->isWidgetType())
            return false;
        return watched != closeButton_;
    }

private:
    QWidget *closeButton_;
};

// The busy pointer for the time of the work: the window answers, its controls wait.
class BusyPointer {
public:
    BusyPointer() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;
};

} // namespace

void TForm1::RunBusy(const std::function<void()> &work)
{
    if (closing_)
        throw WindowClosing();
    if (busy_) {
        // Only the GUI thread starts work, and no handler starts while work runs.
        work();
        return;
    }
    // The fault tests' plan for file calls follows the work to its thread.
    FileFault *const fault = CurrentFileFault();
    std::exception_ptr failure;
    QEventLoop loop;
    {
        struct Flag {
            bool &flag;
            explicit Flag(bool &f) : flag(f) { flag = true; }
            ~Flag() { flag = false; }
        } busy(busy_);
        const RefuseInput refuse(BitBtn4);
        const BusyPointer pointer;
        std::thread worker([&] {
            SetFileFault(fault);
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            SetFileFault(nullptr);
            // Posted after everything the work posted to the window, so that all of it is shown
            // before the handler goes on.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        worker.join();
    }
    if (closing_)
        throw WindowClosing();
    if (failure)
        std::rethrow_exception(failure);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (!busy_) {
        BringInPendingBeforeTheEnd();
        QWidget::closeEvent(event);
        return;
    }
    // The work ends first: a fetch at once, anything else whole (an install run or a removal is
    // never left half done). The handler then ends without a box, and closes the window.
    closing_ = true;
    fetchStop_.Stop();
    event->ignore();
}

} // namespace skinwell
