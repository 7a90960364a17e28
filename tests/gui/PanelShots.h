#pragma once
// The window's four panels filled as a user sees them and drawn into SKINWELL_SHOTS_DIR
// (<prefix>-install.png, -removal.png, -catalogue.png, -progress.png): the looks under other
// palettes and screens, for people to look at. Run under Xvfb with -platform xcb for the real
// window system's drawing.
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include <filesystem>
#include <memory>

#include "app/Unit1.h"
#include "gui/GuiSupport.h"
#include "support/TempDir.h"

namespace skinwell::test {

// Makes the working folder (cwd) hold a package and the default picture, opens the window on it
// and shoots the panels. False when the window does not show.
inline bool ShootPanels(const TempDir &dir, Dialogs &dialogs, const QString &prefix)
{
    std::filesystem::copy_file(SKINWELL_ART_DIR "/thumbnail.jpg", dir.Path() / "thumbnail.jpg",
                               std::filesystem::copy_options::overwrite_existing);
    dir.Write("downloads/Skylark_House/installerinfo.txt",
              Crlf({"[fltsim.xx]", "title=ZVR Skylark 200 House colours", "texture=House",
                    "ui_variation=House colours 2008", "productfolder=Skylark-200"}));
    dir.MakeDir("downloads/Skylark_House/texture.House");
    dir.Write("prefix/system.reg", SystemRegText("C:\\FS9", std::nullopt));
    FormOptions options;
    options.vendorUrl = "http://vendor.test";
    options.winePrefixes = {dir.Path() / "prefix"};
    options.dialogs = &dialogs;
    TForm1 form(options);
    form.cb3->addItem("ZVR_Skylark_200");
    form.cb4->addItem("House colours 2008");
    form.cb5->addItem("Skylark 200");
    form.cb6->addItem("Northern Air");
    form.LoadPicture(form.i3, "thumbnail.jpg");
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return false;
    QDir().mkpath(SKINWELL_SHOTS_DIR);
    bool saved = true;
    auto shoot = [&](const char *panel) {
        QTest::qWait(50);
        saved = form.grab().save(QString(SKINWELL_SHOTS_DIR "/%1-%2.png").arg(prefix, panel)) && saved;
    };
    form.BitBtn10Click();
    shoot("install");
    form.p4->hide();
    form.p1->show();
    shoot("removal");
    form.p1->hide();
    form.p2->show();
    shoot("catalogue");
    form.ProgressBar->setValue(35);
    form.Label9->setText("11.00 MB/50.00 MB");
    form.p3->show();
    shoot("progress");
    return saved;
}

} // namespace skinwell::test
