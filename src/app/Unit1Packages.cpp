// The install panel: the local packages in downloads and installing them.
#include "app/Unit1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>

#include "aircraftcfg/TextFile.h"
#include "install/Install.h"
#include "packages/LocalPackages.h"
#include "platform/FileOps.h"

namespace skinwell {

namespace {

// The names are kept as program strings beside their shown text, so a name goes back to the
// file system exactly as it was listed.
std::string PackageName(const QComboBox *box, int index)
{
    const QVariant name = box->itemData(index);
    if (name.isValid())
        return name.toByteArray().toStdString();
    return QtToProgram(box->itemText(index));
}

std::string PackageFolder(const std::string &name) { return "downloads\\" + name; }

} // namespace

void TForm1::ListLocalPackages()
{
    for (const std::string &name : skinwell::ListLocalPackages())
        cb1->addItem(ProgramToQt(name), QByteArray::fromStdString(name));
    if (cb1->count() == 0)
        return;
    // Setting the entry from the program raises no cb1Change, so the package is shown once.
    cb1->setCurrentIndex(0);
    ShowPackage(PackageName(cb1, 0));
}

void TForm1::ShowPackage(const std::string &name)
{
    const std::string package = PackageFolder(name);
    try {
        State.LiveryFolder = FindLiveryFolder(package);
    } catch (const PackageError &) {
        // Showing a package without a livery folder goes on with the earlier name; installing it
        // refuses it with the package's name. A listed file fails below at its descriptor.
    }

    const std::string thumbnail = package + "\\" + State.LiveryFolder + "\\thumbnail.jpg";
    // A thumbnail that is no regular file or too large a one gives way to the default picture.
    LoadPicture(i2, IsReadableFile(thumbnail, PictureFileLimit) ? thumbnail : "thumbnail.jpg");

    State.InstallerInfo = LoadTextFile(package + "\\installerinfo.txt", DescriptorFileLimit);
    m1->setPlainText(ProgramToQt("Information:\n" + InstallerValue(State.InstallerInfo, "title=") + "\n" +
                                 InstallerValue(State.InstallerInfo, "ui_variation=")));
    State.ProductFolder = ProductFolderName(InstallerValue(State.InstallerInfo, "productfolder="));
}

void TForm1::cb1Change()
{
    RunHandler([this] { ShowPackage(PackageName(cb1, cb1->currentIndex())); });
}

void TForm1::BitBtn3Click()
{
    RunHandler([this] {
        const Simulator simulator = ChosenSimulator();
        const std::string installPath = InstallPath();
        if (!sl1->isChecked()) {
            // The package is read before the simulator is checked, so its own errors come first.
            const std::string package = PackageFolder(PackageName(cb1, cb1->currentIndex()));
            if (Busy([&] { return InstallPackage(package, simulator, installPath, State); }))
                ShowMessage("Installation completed");
            else
                SimulatorChosen(); // "Please select FS"
            return;
        }
        // Every package would meet the same guard, so it is asked once, before any is read.
        if (!SimulatorChosen())
            return;
        std::vector<std::string> packages;
        for (int i = 0; i < cb1->count(); ++i)
            packages.push_back(PackageFolder(PackageName(cb1, i)));
        // Closing the window meanwhile lets every install of the list end whole.
        Busy([&] {
            for (const std::string &package : packages)
                InstallPackage(package, simulator, installPath, State);
        });
        ShowMessage("Installation completed");
    });
}

} // namespace skinwell
