// The download button: fetch the archive with the progress panel, unpack, install, clean up.
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>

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

void TForm1::BitBtn8Click()
{
    RunHandler([this] {
        // Checked before anything is fetched: without a simulator nothing could be installed.
        if (!SimulatorChosen())
            return;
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
            p3->show();
            ProgressBar->setRange(0, 100);
            ProgressBar->setValue(0);
            Label9->clear();
            const QString separator = QLocale().decimalPoint();
            std::string figures; // Label9's text as it was made, before the user's separator
            try {
                HttpDownload(
                    address, file,
                    [&](std::int64_t downloaded, std::int64_t total) {
                        // Told every 10240 bytes: most calls change nothing that shows, and
                        // they cost no more than making the figures' text and comparing it.
                        std::string label = TransferLabel(downloaded, total);
                        int position = ProgressPosition(downloaded, total);
                        bool changed = false;
                        if (label != figures) {
                            figures = std::move(label);
                            Label9->setText(ProgramToQt(figures).replace('.', separator));
                            changed = true;
                        }
                        if (position < 0) {
                            // No usable length: the bar only shows that something is happening.
                            if (ProgressBar->maximum() != 0) {
                                ProgressBar->setRange(0, 0);
                                changed = true;
                            }
                        } else {
                            if (ProgressBar->maximum() != 100)
                                ProgressBar->setRange(0, 100);
                            if (ProgressBar->value() != position) {
                                ProgressBar->setValue(position);
                                changed = true;
                            }
                        }
                        // The window handles no events during the transfer: the panel is brought
                        // up to date here, and only when what it shows has changed. Repainting p3
                        // repaints the bar and the labels on it too; repainting them one by one
                        // again would paint the panel beneath them twice more for nothing.
                        if (changed)
                            p3->repaint();
                    },
                    ArchiveHttpSettings());
                try {
                    file.Close();
                } catch (const FileError &e) {
                    throw FileError(e.Code(), FetchFailureText(address, e.what()));
                }
            } catch (...) {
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

        // Unpacking and installing as one run; a failure's text is the one to show.
        InstallDownloadedArchive(State.AppDir, *archiveName, ChosenSimulator(), InstallPath(), State);

        ShowMessage("Downloading and Installing completed");
        emptyTemp();
    });
}

} // namespace skinwell
