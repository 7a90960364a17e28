// Linked into both programs that the start-up benchmark starts: once the first widget has been
// painted and the frame handed to the platform, "painted" goes to stdout and the program quits.
// It hooks in as the application object is made, so Skinwell's own main.cpp runs unchanged.
// On Windows the line before it, "peak <KiB>", gives the process's peak working set at that
// moment: under Wine a driver cannot ask for it once the process has ended.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#endif

namespace {

class FirstPaint : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!seen_ && event->type() == QEvent::Paint) {
            seen_ = true;
            // A paint event is one widget of the frame; the frame has been painted and flushed
            // when the event that painted it has been handled, which is when this timer fires.
            QTimer::singleShot(0, [] {
#ifdef _WIN32
                PROCESS_MEMORY_COUNTERS counters{};
                counters.cb = sizeof counters;
                if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
                    std::printf("peak %llu\n", static_cast<unsigned long long>(counters.PeakWorkingSetSize / 1024));
#endif
                std::fputs("painted\n", stdout);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

void InstallFirstPaint() { QCoreApplication::instance()->installEventFilter(new FirstPaint); }

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallFirstPaint)
