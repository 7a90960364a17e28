#pragma once
// The main window: its controls, the program-wide strings and every handler.
// The handlers are spread over Unit1*.cpp by panel; each reads its controls, calls the core in
// order and fills the controls.
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/SingleInstance.h"
#include "catalogue/Http.h"
#include "install/Simulator.h"
#include "packages/Package.h"
#include "platform/InstanceLock.h"

class QCheckBox;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QCloseEvent;
class QProgressBar;
class QTimer;

namespace skinwell {

class ArrivingZips;
class Dialogs;
class ArtDecodedAhead;
class TBitBtn;
class TImage;

// Shown text and program strings (Windows-1252) at the Qt boundary.
QString ProgramToQt(std::string_view text);
std::string QtToProgram(const QString &text);

// The program's own file name as a program string (the boxes' caption and the HTTP agent come
// from it); empty when Qt cannot tell it.
std::string ExeFileName();

// Where the window's frame opens: at the design's corner when the frame fits on the screen's
// free area there (as it does on any screen of 1024 x 768 and more at its own pixels), else moved
// as little as needed to keep it whole on that area, and to the area's top left when the frame is
// larger than the area. Frame and area in the window system's (scaled) pixels.
QPoint WindowCorner(const QRect &available, const QSize &frame, QPoint design);

// The program-wide strings: empty at start, kept until a handler replaces them, never saved.
struct SharedState : PackageState {
    std::string AppDir;
    std::string ProductList;
    std::string LiveryList;
    std::string DownloadUrl;
};

// Ends a handler whose window was closed while its long work ran: no box follows, the program ends.
class WindowClosing : public std::exception {
public:
    const char *what() const noexcept override { return "The window was closed"; }
};

struct FormOptions {
    std::string vendorUrl = SKINWELL_VENDOR_URL;  // scheme and host
    std::string catalogueBase;                    // empty: vendorUrl + "/skinwell/"
    // The Wine prefixes whose registries name the simulators, in order; empty: the user's own
    // (DefaultRegistryPrefixes). On Windows the system's registry is read whatever this holds.
    std::vector<std::filesystem::path> winePrefixes;
    Dialogs *dialogs = nullptr;                   // not owned; null: the real message boxes
    // A zip put into downloads is brought in once it has stayed the same this long and opens as
    // a zip; one that does not open, once it has stayed the same for the longer time.
    int zipSettleMs = 1000;
    int zipGiveUpMs = 10000;
};

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(const FormOptions &options = {}, QWidget *parent = nullptr);
    ~TForm1() override;

    SharedState State;

    // Controls, named as on the window (each widget's objectName is the same).
    TImage *Image1 = nullptr, *Image2 = nullptr, *Image3 = nullptr;
    TBitBtn *BitBtn3 = nullptr, *BitBtn4 = nullptr, *BitBtn5 = nullptr, *BitBtn6 = nullptr,
            *BitBtn8 = nullptr, *BitBtn10 = nullptr, *BitBtn11 = nullptr, *BitBtn12 = nullptr;
    QFrame *p1 = nullptr, *p2 = nullptr, *p3 = nullptr, *p4 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr,
           *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr, *Label9 = nullptr, *Label10 = nullptr;
    QComboBox *cb1 = nullptr, *cb2 = nullptr, *cb3 = nullptr, *cb4 = nullptr, *cb5 = nullptr, *cb6 = nullptr;
    QCheckBox *sl1 = nullptr;
    QPlainTextEdit *m1 = nullptr;
    QLineEdit *e1 = nullptr;
    TImage *i2 = nullptr, *i3 = nullptr;
    QProgressBar *ProgressBar = nullptr;

    // The start sequence; the constructor runs it once the controls exist.
    void FormCreate();

    // Handlers (Unit1.cpp: window, links, simulator choice).
    void BitBtn4Click();
    void BitBtn5Click();
    void Image3Click();
    void BitBtn10Click();
    void cb2Change();
    // Unit1Packages.cpp: the local packages and installing them.
    void cb1Change();
    void BitBtn3Click();
    // Unit1Removal.cpp
    void BitBtn12Click();
    void cb3Change();
    void BitBtn6Click();
    // Unit1Catalogue.cpp
    void BitBtn11Click();
    void cb5Change();
    void cb6Change();
    // Unit1Download.cpp
    void BitBtn8Click();
    // Unit1BringIn.cpp: livery zips and package folders dropped on the window or given to the
    // command (native paths) are brought into downloads; the install panel shows them.
    void BringInFiles(const std::vector<std::filesystem::path> &files);
    // A second start in the working folder: the window comes to the front and the start's files
    // are brought in once the handler running now (if any) has ended, and before the program
    // ends even when the window is closed meanwhile. Returns at once; false when the window has
    // closed already (the files are not taken).
    bool SecondStart(const QByteArray &startupId, const std::vector<std::filesystem::path> &files);

    // Shared by the handlers.
    Simulator ChosenSimulator() const;     // the index of cb2
    std::string InstallPath() const;       // e1's text as a program string
    std::string AircraftRoot() const;      // empty for None
    // The guard: with None chosen shows "Please select FS" and gives false.
    bool SimulatorChosen();
    void ShowMessage(const std::string &text);      // a plain message box (program string)
    void ShowError(const std::string &text);        // an error box, full stop rule applied
    QString Title() const;                          // the caption of the boxes

    void ListLocalPackages();
    void ShowPackage(const std::string &name);
    // Loads a picture file (read by its extension) into a picture control; throws with the
    // reader's text, or 'Cannot open file "<full path>". <reason>' where the full path is the
    // absolute path the file was looked for at and the reason the system's text.
    void LoadPicture(TImage *image, const std::string &path);
    // The catalogue's preview step for one address (may be empty).
    void PreviewStep(const std::string &previewAddress);

    const std::string &CatalogueBase() const { return catalogueBase_; }
    const std::string &VendorUrl() const { return vendorUrl_; }
    const std::vector<std::filesystem::path> &WinePrefixes() const { return winePrefixes_; }

    // Runs one handler body: any exception becomes an error box; none crosses the event loop.
    // Gives false when the body failed. When the window was closed while the body ran, no box is
    // shown and the window closes once the body has ended.
    bool RunHandler(const std::function<void()> &body);

    // A handler's long work (a fetch, the unpack and installs, a removal): runs `work` on a thread
    // of its own while the window stays a window: it repaints, answers the window manager and can
    // be moved, while clicks and keys on its controls are not acted upon (and never replayed).
    // `work` must not touch a widget: the handler reads its controls before and fills them after.
    // Gives what `work` gives and throws what it throws. Closing the window meanwhile stops a
    // fetch at once (FetchStop) and lets any other work end whole; then Busy throws WindowClosing.
    template <typename Work> std::invoke_result_t<Work &> Busy(Work &&work)
    {
        using Result = std::invoke_result_t<Work &>;
        if constexpr (std::is_void_v<Result>) {
            RunBusy(std::function<void()>(std::ref(work)));
        } else {
            std::optional<Result> result;
            RunBusy([&] { result.emplace(work()); });
            return std::move(*result);
        }
    }
    // Whether a handler's work runs on its thread now.
    bool IsBusy() const { return busy_; }
    // Whether the window was asked to close while a handler ran; it closes when the handler ends.
    bool Closing() const { return closing_; }
    // The stop of the window's fetches, given when the window is closed during one.
    FetchStop &Fetches() { return fetchStop_; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildControls();
    void PlaceOnScreen();
    void AcceptDroppedFiles();
    void ConnectHandlers();
    void DetectAtStart();
    // Finishes or takes back the changes that a kill or a power cut cut short, in the ZVR_
    // aircraft of every simulator the registry names, and says in one message what was repaired.
    void RecoverInterruptedChanges(const RegistryView &registry);
    void ShowRecoveries(const std::vector<std::string> &reports);
    // Drive letters from now on name the drives of the prefix that answered the simulator's
    // lookup, or of the first prefix when none did.
    void UseDrivesOf(const std::filesystem::path *answered);

    std::string vendorUrl_;
    std::string catalogueBase_;
    std::vector<std::filesystem::path> winePrefixes_;
    Dialogs *dialogs_ = nullptr;
    std::unique_ptr<Dialogs> ownDialogs_;
    bool bringingIn_ = false;
    std::vector<std::vector<std::filesystem::path>> pendingBringIns_;
    // Brings the files in; zips of downloads itself are removed once their packages are there.
    void BringIn(const std::vector<std::filesystem::path> &files, bool zipsOfDownloads);
    // The first of the files handed over meanwhile, brought in once the event loop turns.
    void BringInNextPending();
    // The window closes: what was handed over and not yet brought in is brought in now.
    void BringInPendingBeforeTheEnd();
    bool bringInScheduled_ = false;
    bool closed_ = false;

    // Unit1Watch.cpp: the downloads folder, watched while the window is open. Package folders
    // that come and go are listed in cb1; zips put there are brought in.
    void WatchDownloads();
    void LookAtDownloads();
    // cb1 listed anew when downloads holds other packages than it lists; the chosen one stays
    // chosen while it is there.
    void RelistPackages();
    QObject *downloadsWatcher_ = nullptr; // a QFileSystemWatcher
    QTimer *downloadsLook_ = nullptr;
    std::unique_ptr<ArrivingZips> arrivingZips_;
    // The artwork of the window's first frame, decoded while the start goes on to it.
    std::unique_ptr<ArtDecodedAhead> artAhead_;
    int zipSettleMs_ = 1000, zipGiveUpMs_ = 10000;
    int boxDepth_ = 0; // message boxes open now
    // A package chosen by the watch whose descriptor has not arrived yet (a copy in progress):
    // shown once it has, or once the give-up time has passed.
    std::string showWhenCopied_;
    std::chrono::steady_clock::time_point showWhenCopiedSince_;
    void ShowChosenWhenCopied();

    void RunBusy(const std::function<void()> &work);
    bool busy_ = false;
    bool closing_ = false;
    int handlerDepth_ = 0;
    FetchStop fetchStop_;
};

// The working folder's lock file, beside downloads, temp and images while the program runs.
extern const char *const WorkingFolderLockName;

// A started program: the main window, the lock that makes it the one Skinwell of its working
// folder and the socket through which a second start reaches it (both released when the
// program ends).
struct StartedProgram {
    std::unique_ptr<InstanceLock> workingFolderLock;
    std::unique_ptr<InstanceServer> instanceServer;
    std::unique_ptr<TForm1> form;
    bool handedOver = false; // another Skinwell runs here and took the start: its window came up
};

// The start of the program with the files it was given (native paths). When another Skinwell
// runs in the working folder, the files and the startup id go to it and its window comes to the
// front (handedOver); when it cannot be reached, a plain message names the folder. In both cases
// there is no window (form is null). Otherwise the folder is locked and the main window made
// (FormCreate runs), not yet shown; the files are brought in once the event loop runs.
StartedProgram StartSkinwell(const FormOptions &options = {}, const std::vector<std::filesystem::path> &files = {},
                             const QByteArray &startupId = {});

} // namespace skinwell
