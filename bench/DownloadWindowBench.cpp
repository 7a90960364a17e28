// The download button's transfer of a 200 MB body from the loopback server, with the window
// alive (shown, its event loop running, the progress panel painted as the figures change), against
// `curl -s -o` of the same body: the medians of runs in turns, and their ratio. Ours is timed from
// the click to the moment the progress panel goes, when the archive is on the disk; what follows
// (the body is no zip, so the unpack refuses it at once) is not timed.
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLineEdit>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "RatioReport.h"
#include "SideBySide.h"
#include "app/Dialogs.h"
#include "app/Unit1.h"
#include "support/HttpServer.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using namespace skinwell;

namespace {

constexpr std::int64_t DownloadSize = 200ll * 1024 * 1024;

class NoBoxes : public Dialogs {
public:
    void ShowMessage(QWidget *, const QString &, const QString &text) override { last = text; }
    void ShowError(QWidget *, const QString &, const QString &text) override { last = text; }
    QString last;
};

// The moment the watched panel is hidden, and how often it was painted.
class PanelWatch : public QObject {
public:
    explicit PanelWatch(QWidget *panel) { panel->installEventFilter(this); }
    std::chrono::steady_clock::time_point hidden{};
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            hidden = std::chrono::steady_clock::now();
        else if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    test::TempDir dir;
    dir.MakeDir("work/temp");
    dir.MakeDir("work/images");
    dir.MakeDir("curl");
    test::HttpServer server;
    test::HttpResponse body;
    body.body = std::string("ZVR livery texture data 0123456789abcdefghijklmnopqrstuvwxyz\n");
    body.repeatTo = DownloadSize;
    server.Serve("/skinwell/archives/big.zip", body);
    const std::string url = server.Url("/skinwell/archives/big.zip");
    fs::current_path(dir / "work");

    NoBoxes boxes;
    FormOptions options;
    options.vendorUrl = "http://vendor.test";
    options.catalogueBase = server.Url("/skinwell/");
    options.winePrefixes = {dir / "no-prefix"};
    options.dialogs = &boxes;
    TForm1 form(options);
    form.show();
    form.p4->hide();
    form.p2->show();
    form.cb2->setCurrentIndex(1);
    form.e1->setText(QString::fromStdString((dir / "fs9").string()));
    form.State.DownloadUrl = url;
    QCoreApplication::processEvents();

    bench::PairedTimes times;
    bool failed = false;
    int paints = 0;
    const std::string theirs = (dir / "curl" / "big.zip").string();
    for (int round = 0; round < 15 && !failed; ++round) {
        std::chrono::steady_clock::duration ours{};
        PanelWatch watch(form.p3);
        bench::TimeInTurns(
            times,
            [&] {
                const auto start = std::chrono::steady_clock::now();
                form.BitBtn8Click();
                ours = watch.hidden - start;
                failed = failed || !boxes.last.contains("is not a readable zip archive");
            },
            [&] { failed = failed || bench::RunChild({"curl", "-s", "-o", theirs, url}).status != 0; });
        // Only the transfer counts: the handler's time after the panel went is taken off again.
        times.ours.back() = bench::Seconds(ours);
        paints = watch.paints;
    }
    if (failed || fs::file_size(theirs) != static_cast<std::uintmax_t>(DownloadSize)) {
        std::printf("download with the window alive 200 MB / curl -s -o: a download failed (%s)\n",
                    qPrintable(boxes.last));
        return 1;
    }
    std::printf("body %lld MB from 127.0.0.1; the progress panel painted %d times in the last run\n",
                static_cast<long long>(DownloadSize >> 20), paints);
    std::printf("time ratios (ours / tool):\n");
    bench::PrintPair("window alive 200 MB / curl -s -o", times);
    return 0;
}
