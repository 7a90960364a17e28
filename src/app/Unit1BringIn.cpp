// Bringing downloaded liveries in: livery zips and package folders dropped on the window (any
// panel) or given to the command, and a second start handing over its files.
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTimer>
#include <QUrl>

#include <cstdint>
#include <optional>

#include "app/Dialogs.h"
#include "app/Unit1.h"
#include "app/WindowActivation.h"
#include "packages/ArrivingZips.h"
#include "packages/BringIn.h"
#include "packages/LocalPackages.h"
#include "platform/ErrorText.h"
#include "platform/FileInfo.h"

namespace skinwell {

namespace {

// The dropped items as native paths; empty when anything dropped is not a local file or folder.
std::vector<std::filesystem::path> DroppedFiles(const QMimeData *data)
{
    std::vector<std::filesystem::path> files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            return {};
        files.emplace_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    return files;
}

// What tells a zip from another put in its place: its size and modification time.
struct ZipStamp {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified;
    bool operator==(const ZipStamp &) const = default;
};

std::optional<ZipStamp> StampOf(const std::filesystem::path &file)
{
    std::error_code ec;
    ZipStamp stamp;
    stamp.size = std::filesystem::file_size(file, ec);
    if (ec)
        return std::nullopt;
    const std::optional<std::filesystem::file_time_type> modified = ModifiedTime(file);
    if (!modified)
        return std::nullopt;
    stamp.modified = *modified;
    return stamp;
}

} // namespace

void TForm1::AcceptDroppedFiles()
{
    // A drop anywhere on the window reaches the form: the edit field and the memo would take the
    // files' addresses as text.
    setAcceptDrops(true);
    e1->setAcceptDrops(false);
    m1->setAcceptDrops(false);
    m1->viewport()->setAcceptDrops(false);
}

void TForm1::dragEnterEvent(QDragEnterEvent *event)
{
    if (!bringingIn_ && !DroppedFiles(event->mimeData()).empty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TForm1::dragMoveEvent(QDragMoveEvent *event)
{
    if (!bringingIn_ && !DroppedFiles(event->mimeData()).empty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void TForm1::dropEvent(QDropEvent *event)
{
    std::vector<std::filesystem::path> files = DroppedFiles(event->mimeData());
    if (bringingIn_ || files.empty()) {
        event->ignore();
        return;
    }
    // A copy: the dropped items stay where they are.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // After the drop has ended, so the file manager that dragged them does not wait on the boxes.
    QTimer::singleShot(0, this, [this, files = std::move(files)] { BringInFiles(files); });
}

bool TForm1::SecondStart(const QByteArray &startupId, const std::vector<std::filesystem::path> &files)
{
    if (!cb1 || closed_)
        return false; // no window to bring them in (or it has closed: the program ends now)
    if (!closing_)
        BringWindowToFront(this, startupId);
    if (!files.empty()) {
        // Kept here until they are brought in: when the window is closed first, they are brought
        // in as it closes.
        pendingBringIns_.push_back(files);
        BringInNextPending();
    }
    return true;
}

void TForm1::BringInFiles(const std::vector<std::filesystem::path> &files) { BringIn(files, false); }

void TForm1::BringIn(const std::vector<std::filesystem::path> &files, bool zipsOfDownloads)
{
    if (!cb1)
        return; // the window could not be built: it runs no handler
    if (closing_)
        return;
    if (bringingIn_ || handlerDepth_ > 0) {
        // One bring-in at a time, and never while another handler's work runs (a second start
        // reaches the window while it waits for a download): the next one starts when this one,
        // or that handler, has ended.
        pendingBringIns_.push_back(files);
        return;
    }
    bringingIn_ = true;
    std::vector<BroughtInPackage> brought;
    const bool done = RunHandler([&] {
        // The unpacking and copying run as every handler's long work does: the window stays a
        // window meanwhile.
        brought = Busy([&] {
            std::vector<std::optional<ZipStamp>> before;
            if (zipsOfDownloads)
                for (const std::filesystem::path &file : files)
                    before.push_back(StampOf(file));
            std::vector<BroughtInPackage> packages = BringIntoDownloads(files);
            // A zip put into downloads has its packages there now: it goes, also when the window
            // is closed meanwhile; unless another has taken its place meanwhile, which is still to
            // be brought in.
            for (std::size_t i = 0; i < before.size(); ++i) {
                std::error_code ec;
                if (before[i] && StampOf(files[i]) == before[i])
                    std::filesystem::remove(files[i], ec);
            }
            return packages;
        });
        // Nothing is installed: the install panel shows the packages, the first one brought in
        // chosen, so that INSTALL does the rest.
        p4->show();
        p1->hide();
        p2->hide();
        cb1->clear();
        for (const std::string &name : skinwell::ListLocalPackages())
            cb1->addItem(ProgramToQt(name), QByteArray::fromStdString(name));
        const int chosen = brought.empty() ? -1 : cb1->findData(QByteArray::fromStdString(brought.front().name));
        cb1->setCurrentIndex(chosen >= 0 ? chosen : (cb1->count() > 0 ? 0 : -1));
    });
    if (done && cb1->currentIndex() >= 0) {
        const std::string name = cb1->itemData(cb1->currentIndex()).toByteArray().toStdString();
        RunHandler([&] { ShowPackage(name); });
    }
    if (done && !zipsOfDownloads && arrivingZips_) {
        // A zip dropped from downloads itself stays there, as any dropped file stays where it
        // is; it is not brought in once more as a zip put there.
        std::error_code ec;
        const std::filesystem::path downloads = std::filesystem::absolute("downloads", ec);
        for (const std::filesystem::path &file : files)
            if (std::filesystem::equivalent(file.parent_path(), downloads, ec))
                arrivingZips_->Taken(file);
    }
    if (done && !brought.empty())
        ShowMessage(BroughtInText(brought));
    bringingIn_ = false;
    BringInNextPending();
}

void TForm1::BringInNextPending()
{
    if (pendingBringIns_.empty() || bringInScheduled_)
        return;
    bringInScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        bringInScheduled_ = false;
        // Taken off the list only when it is brought in: a handler or a bring-in that runs now
        // asks again when it ends, and a window that closes meanwhile brings it in as it closes.
        if (pendingBringIns_.empty() || closing_ || bringingIn_ || handlerDepth_ > 0)
            return;
        std::vector<std::filesystem::path> next = std::move(pendingBringIns_.front());
        pendingBringIns_.erase(pendingBringIns_.begin());
        BringInFiles(next);
    });
}

void TForm1::BringInPendingBeforeTheEnd()
{
    closed_ = true;
    while (!pendingBringIns_.empty()) {
        std::vector<std::filesystem::path> next = std::move(pendingBringIns_.front());
        pendingBringIns_.erase(pendingBringIns_.begin());
        // On this thread: the window is going, and the program ends once this is done. What was
        // brought in shows in the list at the next start; a failure is still said, since the
        // user would otherwise never learn that these files did not arrive.
        try {
            BringIntoDownloads(next);
        } catch (const std::exception &e) {
            dialogs_->ShowError(this, Title(), ProgramToQt(ErrorBoxText(e.what())));
        }
    }
}

} // namespace skinwell
