// The removal panel: installed products, their liveries, and removing one.
#include "app/Unit1.h"

#include <QComboBox>
#include <QFrame>
#include <QSignalBlocker>

#include "aircraftcfg/FltsimRemoval.h"
#include "aircraftcfg/TextFile.h"
#include "install/Install.h"

namespace skinwell {

namespace {

// The selected entry of a list as a program string; empty with nothing selected. An entry filled
// with its program string beside its shown text gives that string back exactly.
std::string SelectedEntry(const QComboBox *box)
{
    if (box->currentIndex() < 0)
        return {};
    const QVariant name = box->currentData();
    return name.isValid() ? name.toByteArray().toStdString() : QtToProgram(box->currentText());
}

// Fills the livery list from an aircraft.cfg text and selects the first entry, if any.
// Filling is not a choice of the user, so the list's signals stay quiet.
void FillLiveries(QComboBox *box, const std::string &configText)
{
    const QSignalBlocker quiet(box);
    for (const std::string &name : ListUiVariations(configText))
        box->addItem(ProgramToQt(name), QByteArray::fromStdString(name));
    if (box->count() > 0)
        box->setCurrentIndex(0);
}

void ClearList(QComboBox *box)
{
    const QSignalBlocker quiet(box);
    box->clear();
}

} // namespace

void TForm1::BitBtn12Click()
{
    RunHandler([this] {
        if (!SimulatorChosen())
            return;
        {
            const QSignalBlocker quiet(cb3);
            cb3->clear();
            for (const std::string &name : ListInstalledProducts(AircraftRoot()))
                cb3->addItem(ProgramToQt(name));
            cb3->setCurrentIndex(-1);
        }
        p2->hide();
        p4->hide();
        p1->show();
    });
}

void TForm1::cb3Change()
{
    RunHandler([this] {
        ClearList(cb4);
        if (!SimulatorChosen())
            return;
        const std::string configPath = AircraftRoot() + SelectedEntry(cb3) + "\\aircraft.cfg";
        FillLiveries(cb4, LoadTextFile(configPath));
    });
}

void TForm1::BitBtn6Click()
{
    RunHandler([this] {
        if (!SimulatorChosen())
            return;
        const std::string productFolder = AircraftRoot() + SelectedEntry(cb3);
        const std::string configPath = productFolder + "\\aircraft.cfg";
        bool removedIt = false;
        {
            // No other writer changes aircraft.cfg from this read to the save, and the texture
            // folder goes while that still holds.
            TextFileEdit config(configPath);
            const int k = cb4->currentIndex();
            // The list shows the file as it was when it was filled; another program may have
            // changed it since, and then the k-th livery of the file is another one.
            const std::vector<std::string> liveries = ListUiVariations(config.Text());
            const std::optional<RemovedSection> removed =
                k >= 0 && static_cast<std::size_t>(k) < liveries.size() && liveries[k] == SelectedEntry(cb4)
                    ? RemoveFltsimSection(config.Text(), k)
                    : std::nullopt;
            if (removed) {
                // aircraft.cfg is written before anything is deleted, so a failed save deletes nothing.
                config.Save(RenumberFltsimSections(removed->configText));
                // A value that names no folder of its own deletes nothing.
                DeleteTextureFolder(productFolder, removed->textureValue);
                removedIt = true;
            }
        }
        // The boxes wait for the user, so they come once the lock is released.
        if (!removedIt) {
            ShowMessage("The chosen livery could not be found in aircraft.cfg. Nothing was changed.");
            return;
        }
        ClearList(cb4);
        FillLiveries(cb4, LoadTextFile(configPath));
        ShowMessage("Removed succesfully");
    });
}

} // namespace skinwell
