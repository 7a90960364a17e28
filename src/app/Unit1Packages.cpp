// The install panel: the local packages in downloads and installing them.
#include "app/Unit1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "aircraftcfg/TextFile.h"
#include "install/Install.h"
#include "packages/LocalPackages.h"
#include "platform/ErrorText.h"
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

// The error box of a "Select all liveries" run that a package ended: which package, why, and
// which packages of the list were installed before it.
std::string SelectAllFailureText(const std::string &name, const std::string &why,
                                 const std::vector<std::string> &installed)
{
    std::string text = "The package \"" + name + "\" could not be installed:\n" + ErrorBoxText(why) + "\n";
    if (installed.empty())
        return text + "No package was installed before it.";
    text += "Installed before it:";
    for (std::size_t i = 0; i < installed.size(); ++i)
        text += (i == 0 ? " \"" : ", \"") + installed[i] + "\"";
    return text + ".";
}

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
        std::vector<std::string> names;
        for (int i = 0; i < cb1->count(); ++i)
            names.push_back(PackageName(cb1, i));
        // Each package is an install of its own: a livery the aircraft has already is passed over
        // and named at the end; a failure ends the list, and the message says where.
        std::vector<std::string> installed;
        std::vector<std::string> passedOver;
        std::optional<std::string> failure;
        // Closing the window meanwhile lets every install of the list end whole.
        Busy([&] {
            for (const std::string &name : names) {
                try {
                    InstallPackage(PackageFolder(name), simulator, installPath, State);
                    installed.push_back(name);
                } catch (const AlreadyInstalledError &e) {
                    passedOver.push_back(e.what());
                } catch (const std::exception &e) {
                    failure = SelectAllFailureText(name, e.what(), installed);
                    break;
                }
            }
        });
        std::string passed;
        for (const std::string &text : passedOver)
            passed += "\n" + text;
        if (failure)
            throw std::runtime_error(*failure + passed);
        ShowMessage("Installation completed" + passed);
    });
}

} // namespace skinwell
