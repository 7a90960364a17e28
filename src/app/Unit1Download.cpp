// The download button: fetch the archive with the progress panel, unpack, install, clean up.
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>

#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/CatalogueHttp.h"
#include "app/Unit1.h"
#include "catalogue/Catalogue.h"
#include "catalogue/DeleteTree.h"
#include "catalogue/SizeText.h"
#include "install/ArchiveInstall.h"
#include "platform/FileError.h"
#include "platform/FileOps.h"

namespace skinwell {

namespace {

// The transfer's figures as the progress panel shows them: Label9's text before the user's
// decimal separator, and the bar's position (-1: no usable length).
struct Figures {
    std::string label;
    int position = 0;
    bool operator==(const Figures &) const = default;
};

// Hands the figures from the transfer's thread to the window. The transfer never waits for the
// window: it leaves its newest figures here and, unless the window has yet to take the last ones,
// tells the window that there are new ones. So the window shows the figures of every block that
// arrives while it can keep up (a real line), and the newest ones when blocks come faster than it
// paints (a fast local network), and a transfer runs as fast as the network allows.
class FigureRelay {
public:
    // Transfer thread: figures that differ from the ones offered last.
    template <typename Post> void Offer(const Figures &figures, Post &&post)
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            newest_ = figures;
            if (told_)
                return;
            told_ = true;
        }
        post();
    }
    // GUI thread: the newest figures, once told.
    Figures Take()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        told_ = false;
        return newest_;
    }

private:
    std::mutex mutex_;
    Figures newest_;
    bool told_ = false;
};

} // namespace

void TForm1::BitBtn8Click()
{
    RunHandler([this] {
        // Checked before anything is fetched: without a simulator nothing could be installed.
        if (!SimulatorChosen())
            return;
        const Simulator simulator = ChosenSimulator();
        const std::string installPath = InstallPath();
        const std::string address = State.DownloadUrl;
        std::optional<std::string> archiveName = PlainFileName(address);
        if (!archiveName)
            throw std::runtime_error("The livery's address \"" + address + "\" does not name an archive file");

        const std::string tempFolder = State.AppDir + "\\temp";
        const std::string temp = tempFolder + "\\";
        auto emptyTemp = [&] { DeleteDirectoryTree(tempFolder, true, false, false); };
        // Whatever an earlier run left behind would be installed again: start from an empty folder.
        emptyTemp();
        const std::string archive = temp + *archiveName;

        {
            OutputFile file(archive); // a missing temp folder fails here, before p3 is shown
            const QString separator = QLocale().decimalPoint();
            const Figures start{TransferLabel(0, -1), 0};
            // Shows figures on the panel. The label and the bar have what changed painted (the
            // panel beneath them with them) the next time the window's event loop turns, so
            // figures that change again before that are painted once, in their newest state;
            // paint() paints what is due at once.
            auto paint = [this] {
                // What showing the panel left for later first (its layout, the updates of the
                // widgets that were hidden until now), then the paint itself.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
                QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest);
            };
            auto show = [&](const Figures &figures) {
                Label9->setText(ProgramToQt(figures.label).replace('.', separator));
                if (figures.position < 0) {
                    // No usable length: the bar only shows that something is happening.
                    if (ProgressBar->maximum() != 0)
                        ProgressBar->setRange(0, 0);
                } else {
                    if (ProgressBar->maximum() != 100)
                        ProgressBar->setRange(0, 100);
                    ProgressBar->setValue(figures.position);
                }
            };
            // The panel is on the screen with its first figures before the transfer starts.
            p3->show();
            ProgressBar->setRange(0, 100);
            ProgressBar->setValue(0);
            show(start);
            paint();

            FigureRelay relay;
            Figures offered = start; // the transfer thread's own
            const HttpSettings settings = ArchiveHttpSettings(Fetches());
            try {
                Busy([&] {
                    HttpDownload(
                        address, file,
                        [&](std::int64_t downloaded, std::int64_t total) {
                            // Told every 10240 bytes: most calls change nothing that shows, and
                            // they cost no more than making the figures' text and comparing it.
                            Figures figures{TransferLabel(downloaded, total), ProgressPosition(downloaded, total)};
                            if (figures == offered)
                                return;
                            offered = figures;
                            relay.Offer(figures, [&] {
                                // Handled before Busy returns: the end of the work is posted after it.
                                QMetaObject::invokeMethod(
                                    this, [&] { show(relay.Take()); }, Qt::QueuedConnection);
                            });
                        },
                        settings);
                    try {
                        file.Close();
                    } catch (const FileError &e) {
                        throw FileError(e.Code(), FetchFailureText(address, e.what()));
                    }
                });
                // The last figures, the full size on both sides, are on the screen before the
                // panel goes.
                paint();
            } catch (...) {
                // Also when the window was closed during the transfer: nothing of it stays.
                try {
                    file.Close();
                } catch (const FileError &) {
                    // The transfer's own failure is the one to report.
                }
                p3->hide();
                emptyTemp();
                throw;
            }
        }
        p3->hide();

        // Unpacking and installing as one run; a failure's text is the one to show. Closing the
        // window meanwhile lets the run end whole (all of it or nothing), without the message.
        try {
            Busy([&] { InstallDownloadedArchive(State.AppDir, *archiveName, simulator, installPath, State); });
        } catch (const WindowClosing &) {
            emptyTemp();
            throw;
        }

        ShowMessage("Downloading and Installing completed");
        emptyTemp();
    });
}

} // namespace skinwell
