// The program's start: one Skinwell per working folder, then the main window.
#include "app/Dialogs.h"
#include "app/Unit1.h"
#include "catalogue/DeleteTree.h"
#include "platform/ErrorText.h"
#include "platform/InstanceLock.h"
#include "platform/WinPath.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

namespace skinwell {

const char *const WorkingFolderLockName = InstanceLockFileName;

namespace {

// How long a second start waits for a Skinwell that is ending to let go of the folder.
constexpr int EndingWait = 5000;

} // namespace

StartedProgram StartSkinwell(const FormOptions &options, const std::vector<std::filesystem::path> &files,
                             const QByteArray &startupId)
{
    StartedProgram program;
    // Two programs in one working folder would share temp, and the one that starts a download
    // empties it under the other's.
    auto lock = std::make_unique<InstanceLock>(std::filesystem::path());
    if (lock->GetState() == InstanceLock::State::HeldElsewhere) {
        StartRequest request;
        request.startupId = startupId;
        for (const std::filesystem::path &file : files)
            request.files.push_back(PathToHandOver(std::filesystem::absolute(file)));
        const HandOver answer = HandToRunningInstance(lock->Device(), lock->Inode(), request);
        if (answer == HandOver::Taken) {
            program.handedOver = true;
            return program;
        }
        // A Skinwell that ends stops listening just before it lets go of the folder: when it has
        // let go meanwhile, this start is the one to run. One that said it is ending lets go in
        // a moment.
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            lock = std::make_unique<InstanceLock>(std::filesystem::path());
            if (answer != HandOver::Refused || lock->GetState() != InstanceLock::State::HeldElsewhere ||
                clock.elapsed() >= EndingWait)
                break;
            QThread::msleep(50);
        }
    }
    if (lock->GetState() == InstanceLock::State::HeldElsewhere) {
        MessageBoxDialogs boxes;
        Dialogs *dialogs = options.dialogs ? options.dialogs : &boxes;
        std::string text = "Skinwell is already running in " + CurrentDirectory() + ".";
        if (!files.empty()) {
            // The files stay where they are; the user gives them again once it has ended.
            text += "\nThese were not brought in:";
            for (const std::filesystem::path &file : files)
                text += "\n" + NativeToProgram(file);
        }
        dialogs->ShowMessage(nullptr, ProgramToQt(ProgramTitle(ExeFileName())), ProgramToQt(text));
        return program;
    }
    if (lock->Held()) {
        // Listening before the window is made, so a second start meanwhile waits for it.
        program.instanceServer = std::make_unique<InstanceServer>(lock->Device(), lock->Inode());
        if (!program.instanceServer->Listen())
            program.instanceServer.reset(); // a second start then says that this one runs
        program.workingFolderLock = std::move(lock);
        // What a download or an unpack cut short by a kill left in temp (a partial archive can
        // be hundreds of MB). Only the holder of the folder may: another Skinwell's download
        // would lose its archive.
        DeleteDirectoryTree("temp", true, false, false);
    }
    // Else a folder the program may not lock: nothing can be downloaded into its temp either, so
    // there is nothing to share.
    program.form = std::make_unique<TForm1>(options);
    TForm1 *form = program.form.get();
    if (program.instanceServer)
        program.instanceServer->SetHandler([form](const StartRequest &request) {
            std::vector<std::filesystem::path> paths;
            for (const QByteArray &file : request.files)
                paths.push_back(HandedOverPath(file));
            return form->SecondStart(request.startupId, paths);
        });
    if (!files.empty())
        QTimer::singleShot(0, form, [form, files] { form->BringInFiles(files); });
    return program;
}

} // namespace skinwell
