// The downloads folder, watched while the window is open: package folders that appear there are
// listed in cb1 and ones that go leave it, without a restart; a zip put there (by a browser, by
// the file manager) is brought in as a dropped zip is, once it is complete, and then removed.
//
// The folder is watched through the system (inotify on Linux); every change starts a short wait,
// after which the folder is read once, so that a burst of changes (a package folder being
// copied, a bring-in's own moves) is looked at once it has passed. While zips are still being
// written the folder is looked at again at that pace until they are complete. Nothing is looked
// at while a handler, a message box or a list is open: the look follows when they have ended.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPlainTextEdit>
#include <QTimer>

#include <chrono>
#include <system_error>

#include "app/Controls.h"
#include "app/Unit1.h"
#include "packages/ArrivingZips.h"
#include "packages/LocalPackages.h"
#include "platform/FileOps.h"

namespace fs = std::filesystem;

namespace skinwell {

namespace {

const fs::path DownloadsName = "downloads";

} // namespace

void TForm1::WatchDownloads()
{
    if (!cb1 || downloadsWatcher_)
        return;
    auto *watcher = new QFileSystemWatcher(this);
    downloadsWatcher_ = watcher;
    downloadsLook_ = new QTimer(this);
    downloadsLook_->setSingleShot(true);
    downloadsLook_->setInterval(zipSettleMs_);
    connect(downloadsLook_, &QTimer::timeout, this, &TForm1::LookAtDownloads);
    connect(watcher, &QFileSystemWatcher::directoryChanged, downloadsLook_, qOverload<>(&QTimer::start));
    // The first look, for zips put there while the program was not running.
    LookAtDownloads();
}

void TForm1::LookAtDownloads()
{
    if (closing_ || closed_)
        return;
    // An open list keeps its entries where they are, so that a click takes the one it was aimed at.
    if (busy_ || handlerDepth_ > 0 || bringingIn_ || boxDepth_ > 0 || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget()) {
        downloadsLook_->start(); // once the handler, the box or the list has ended
        return;
    }
    // The working folder, where downloads is made, renamed or taken away (a watch follows the
    // folder it was put on, and is told nothing when that is renamed), and the folder named
    // downloads now, watched afresh at every look: the one watched before may have been renamed
    // and another put in its place.
    auto *watcher = static_cast<QFileSystemWatcher *>(downloadsWatcher_);
    std::error_code ec;
    const bool there = fs::is_directory(DownloadsName, ec);
    if (const QStringList before = watcher->directories(); !before.isEmpty())
        watcher->removePaths(before);
    watcher->addPath(QDir::currentPath());
    if (there)
        watcher->addPath(QFileInfo(QStringLiteral("downloads")).absoluteFilePath());

    RelistPackages();
    ShowChosenWhenCopied();
    if (!showWhenCopied_.empty())
        downloadsLook_->start();
    if (!there)
        return;
    const ArrivingZips::Look look = arrivingZips_->LookAt(DownloadsName, ArrivingZips::Clock::now());
    for (const fs::path &zip : look.ready) {
        if (closing_ || closed_)
            return;
        // One message per zip: what it brought in, or why it stays.
        BringIn({fs::absolute(DownloadsName / zip, ec)}, true);
    }
    if (look.waiting)
        downloadsLook_->start();
}

void TForm1::RelistPackages()
{
    std::vector<std::string> names;
    if (!RunHandler([&] { names = skinwell::ListLocalPackages(); }))
        return;
    std::vector<std::string> listed;
    for (int i = 0; i < cb1->count(); ++i)
        listed.push_back(cb1->itemData(i).toByteArray().toStdString());
    if (names == listed)
        return;
    const int current = cb1->currentIndex();
    const QByteArray chosen = current >= 0 ? cb1->itemData(current).toByteArray() : QByteArray();
    cb1->clear();
    for (const std::string &name : names)
        cb1->addItem(ProgramToQt(name), QByteArray::fromStdString(name));
    const int still = current >= 0 ? cb1->findData(chosen) : -1;
    if (still >= 0) {
        cb1->setCurrentIndex(still); // the package shown stays shown
        return;
    }
    if (cb1->count() == 0) {
        showWhenCopied_.clear();
        // As with an empty downloads at start.
        i2->SetPicture(QImage());
        m1->setPlainText("Information:");
        return;
    }
    // The chosen package has gone (or there was none): the first is chosen and shown, as at start.
    cb1->setCurrentIndex(0);
    showWhenCopied_ = names.front();
    showWhenCopiedSince_ = std::chrono::steady_clock::now();
}

void TForm1::ShowChosenWhenCopied()
{
    if (showWhenCopied_.empty())
        return;
    const int current = cb1->currentIndex();
    if (current < 0 || cb1->itemData(current).toByteArray().toStdString() != showWhenCopied_) {
        showWhenCopied_.clear(); // the user chose another meanwhile
        return;
    }
    // A package folder appears before its files do; until its descriptor is there, showing it
    // would report a file that is only on its way.
    if (!IsReadableFile("downloads\\" + showWhenCopied_ + "\\installerinfo.txt", DescriptorFileLimit) &&
        std::chrono::steady_clock::now() - showWhenCopiedSince_ < std::chrono::milliseconds(zipGiveUpMs_))
        return;
    const std::string name = std::move(showWhenCopied_);
    showWhenCopied_.clear();
    RunHandler([&] { ShowPackage(name); });
}

} // namespace skinwell
