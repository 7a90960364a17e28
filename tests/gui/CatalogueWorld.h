#pragma once
// What the catalogue and download GUI tests stand in: a test folder that is the working folder,
// with images and temp in it, a server on 127.0.0.1 for the catalogue and the archives, and the
// form pointed at that server with its boxes recorded.
#include <QTest>

#include <memory>
#include <string>

#include "app/Unit1.h"
#include "gui/GuiSupport.h"
#include "support/HttpServer.h"
#include "support/TempDir.h"

namespace skinwell::test {

class CatalogueWorld {
public:
    CatalogueWorld()
    {
        dir.MakeDir("images");
        dir.MakeDir("temp");
    }

    TempDir dir;
    HttpServer server;
    RecordingDialogs dialogs;

    std::string Url(const std::string &path) const { return server.Url(path); }

    // The form on its start panel with no simulator found, shown and exposed, the boxes of its
    // start forgotten; null when the window does not show.
    std::unique_ptr<TForm1> MakeForm()
    {
        FormOptions options;
        options.vendorUrl = "http://vendor.test";
        options.catalogueBase = Url("/skinwell/");
        options.winePrefixes = {dir.Path() / "no-prefix"};
        options.dialogs = &dialogs;
        auto form = std::make_unique<TForm1>(options);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            return nullptr;
        dialogs.Clear();
        return form;
    }

private:
    WorkingDirGuard cwd_{dir.Path()};
};

} // namespace skinwell::test
