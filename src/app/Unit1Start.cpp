// The program's start: one Skinwell per working folder, then the main window.
#include <QDir>
#include <QLockFile>

#include "app/Dialogs.h"
#include "app/Unit1.h"
#include "platform/ErrorText.h"
#include "platform/WinPath.h"

namespace skinwell {

const char *const WorkingFolderLockName = ".skinwell.lock";

StartedProgram StartSkinwell(const FormOptions &options)
{
    StartedProgram program;
    // Two programs in one working folder would share temp, and the one that starts a download
    // empties it under the other's. QLockFile writes the holder's process id into the file and
    // takes one left behind by a process that no longer runs (a crash) as stale.
    auto lock = std::make_unique<QLockFile>(QDir::current().filePath(WorkingFolderLockName));
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError) {
            MessageBoxDialogs boxes;
            Dialogs *dialogs = options.dialogs ? options.dialogs : &boxes;
            dialogs->ShowMessage(nullptr, ProgramToQt(ProgramTitle(ExeFileName())),
                                 ProgramToQt("Skinwell is already running in " + CurrentDirectory() + "."));
            return program;
        }
        // A folder the program may not write in holds no lock; nothing can be downloaded into
        // its temp either, so there is nothing to share.
        lock.reset();
    }
    program.workingFolderLock = std::move(lock);
    program.form = std::make_unique<TForm1>(options);
    return program;
}

} // namespace skinwell
