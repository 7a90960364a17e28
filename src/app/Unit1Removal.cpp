// The removal panel: installed products, their liveries, and removing one.
#include "app/Unit1.h"

#include <QComboBox>
#include <QFrame>
#include <QSignalBlocker>

#include "aircraftcfg/FltsimRemoval.h"
#include "aircraftcfg/TextFile.h"
#include "install/Install.h"
#include "install/LiveryRemoval.h"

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
        // The liveries shown belong to a product of the list that goes.
        ClearList(cb4);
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
        if (cb3->currentIndex() < 0 || cb4->currentIndex() < 0) {
            ShowMessage("Please choose an aircraft and a livery to remove.");
            return;
        }
        const std::string productFolder = AircraftRoot() + SelectedEntry(cb3);
        const std::string configPath = productFolder + "\\aircraft.cfg";
        // The list shows the file as it was when it was filled; the removal checks that its
        // position still holds the chosen name.
        const int position = cb4->currentIndex();
        const std::string name = SelectedEntry(cb4);
        // Closing the window meanwhile lets the removal end whole.
        const LiveryRemoval removal = Busy([&] { return RemoveLivery(productFolder, position, name); });
        // The boxes wait for the user, so they come once the lock is released.
        if (!removal) {
            ShowMessage("The chosen livery could not be found in aircraft.cfg. Nothing was changed.");
            return;
        }
        ClearList(cb4);
        FillLiveries(cb4, LoadTextFile(configPath));
        ShowMessage(removal.keptFolderNote.empty() ? "Removed succesfully"
                                                   : "Removed succesfully\n" + removal.keptFolderNote);
    });
}

} // namespace skinwell
