// The downloads folder watched by the real window: package folders put there or taken away show
// in cb1 without a restart, the chosen one staying chosen while it is there; a zip put there is
// brought in once it is complete (one message), then removed; a zip that cannot be brought in
// stays and the message says why, once; a zip still being written brings no message.
#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QtTest>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>
#include <thread>

#include "app/Controls.h"
#include "app/Unit1.h"
#include "gui/GuiSupport.h"
#include "platform/FileFault.h"
#include "support/TempDir.h"
#include "support/ZipMaker.h"

namespace fs = std::filesystem;
using namespace skinwell;
using skinwell::test::Crlf;

namespace {

// Short times for the test: a zip counts as complete after 100 ms without change, a damaged one
// is tried after 2 s.
constexpr int Settle = 100;
constexpr int GiveUp = 2000;

std::string Descriptor(const std::string &letter)
{
    return Crlf({"[fltsim.xx]", "title=Example " + letter, "texture=" + letter,
                 "ui_variation=Example " + letter + " scheme", "productfolder=Example-Jet"});
}

} // namespace

class DownloadsWatchGuiTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> tmp_;
    std::unique_ptr<test::WorkingDirGuard> cwd_;
    std::unique_ptr<test::RecordingDialogs> dialogs_;
    std::unique_ptr<TForm1> form_;
    fs::path work_;

    void AddPackage(const std::string &name, const std::string &letter)
    {
        tmp_->Write("work/downloads/" + name + "/texture." + letter + "/fuselage.bmp", "BM " + letter);
        tmp_->Write("work/downloads/" + name + "/installerinfo.txt", Descriptor(letter));
    }
    std::string ZipOf(const std::string &name, const std::string &letter)
    {
        const fs::path scratch = tmp_->Path() / "scratch.zip";
        test::ZipMaker()
            .File(name + "/installerinfo.txt", Descriptor(letter))
            .File(name + "/texture." + letter + "/fuselage.bmp", std::string(20000, letter[0]))
            .Write(scratch);
        // Read and closed before the removal: Windows removes no file that is open.
        const std::string bytes = test::ReadFile(scratch);
        fs::remove(scratch);
        return bytes;
    }
    // Appends to a file as a copy in progress does, without making it anew.
    void Append(const fs::path &file, const std::string &bytes)
    {
        std::ofstream out(file, std::ios::binary | std::ios::app);
        out << bytes;
    }

private slots:
    void init()
    {
        tmp_ = std::make_unique<test::TempDir>();
        work_ = tmp_->MakeDir("work");
        for (const char *folder : {"work/temp", "work/images"})
            tmp_->MakeDir(folder);
        AddPackage("Example_A", "A");
        AddPackage("Example_B", "B");
        fs::copy_file(SKINWELL_ART_DIR "/thumbnail.jpg", work_ / "thumbnail.jpg");
        cwd_ = std::make_unique<test::WorkingDirGuard>(work_);
        dialogs_ = std::make_unique<test::RecordingDialogs>();
        FormOptions options;
        options.vendorUrl = "http://vendor.test";
        options.winePrefixes = {tmp_->Path() / "no-prefix"};
        options.dialogs = dialogs_.get();
        options.zipSettleMs = Settle;
        options.zipGiveUpMs = GiveUp;
        form_ = std::make_unique<TForm1>(options);
        form_->show();
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        QCOMPARE(test::Items(form_->cb1), (QStringList{"Example_A", "Example_B"}));
    }
    void cleanup()
    {
        form_.reset();
        dialogs_.reset();
        cwd_.reset();
        tmp_.reset();
    }

    // Folders that come and go are listed and unlisted; the chosen one stays chosen (and shown)
    // while it is there; when it goes, the first one is chosen and shown (once its files are
    // there); when all have gone, the panel is as with an empty downloads. Nothing says a word.
    void packageFoldersComeAndGo()
    {
        test::Pick(form_->cb1, 1);
        QCOMPARE(form_->m1->toPlainText(), QString("Information:\nExample B\nExample B scheme"));

        AddPackage("Example_C", "C");
        QTRY_COMPARE(test::Items(form_->cb1), (QStringList{"Example_A", "Example_B", "Example_C"}));
        QCOMPARE(form_->cb1->currentText(), QString("Example_B"));
        QCOMPARE(form_->m1->toPlainText(), QString("Information:\nExample B\nExample B scheme"));

        fs::remove_all(work_ / "downloads/Example_A");
        QTRY_COMPARE(test::Items(form_->cb1), (QStringList{"Example_B", "Example_C"}));
        QCOMPARE(form_->cb1->currentText(), QString("Example_B"));

        fs::remove_all(work_ / "downloads/Example_B");
        QTRY_COMPARE(test::Items(form_->cb1), QStringList{"Example_C"});
        QCOMPARE(form_->cb1->currentText(), QString("Example_C"));
        QCOMPARE(form_->m1->toPlainText(), QString("Information:\nExample C\nExample C scheme"));
        QCOMPARE(form_->State.ProductFolder, std::string("ZVR_Example_Jet"));

        // The whole folder taken away, and made again.
        fs::remove_all(work_ / "downloads");
        QTRY_COMPARE(form_->cb1->count(), 0);
        QCOMPARE(form_->m1->toPlainText(), QString("Information:"));
        QVERIFY(form_->i2->IsEmpty());
        // A package folder being copied: listed and chosen at once, shown once its descriptor
        // has arrived, without an error about the file on its way.
        tmp_->Write("work/downloads/Example_D/texture.D/fuselage.bmp", "BM D");
        QTRY_COMPARE(test::Items(form_->cb1), QStringList{"Example_D"});
        QCOMPARE(form_->cb1->currentText(), QString("Example_D"));
        QTest::qWait(Settle * 5);
        QCOMPARE(form_->m1->toPlainText(), QString("Information:"));
        AddPackage("Example_D", "D");
        QTRY_COMPARE(form_->m1->toPlainText(), QString("Information:\nExample D\nExample D scheme"));
        QVERIFY(!form_->i2->IsEmpty());
        QVERIFY(dialogs_->boxes.isEmpty());
    }

    // While the user has the list open the entries stay where they are, so that a click takes the
    // package it was aimed at; a package that arrived meanwhile is listed once the list has closed.
    void listStaysWhileOpen()
    {
        QTest::qWait(Settle * 3); // the watch has begun
        form_->cb1->showPopup();
        QVERIFY(QApplication::activePopupWidget());
        AddPackage("Example_0", "0"); // listed first
        QTest::qWait(Settle * 10);
        QCOMPARE(test::Items(form_->cb1), (QStringList{"Example_A", "Example_B"}));
        form_->cb1->hidePopup();
        QTRY_COMPARE(test::Items(form_->cb1), (QStringList{"Example_0", "Example_A", "Example_B"}));
        QCOMPARE(form_->cb1->currentText(), QString("Example_A"));
    }

    // The folder renamed to keep it aside, another made in its place, the two swapped: the list
    // follows the folder that is named downloads now.
    void downloadsFolderRenamed()
    {
        QTest::qWait(Settle * 3); // the watch has begun
        fs::rename(work_ / "downloads", work_ / "downloads.old");
        QTRY_COMPARE(form_->cb1->count(), 0);
        AddPackage("Example_N", "N");
        QTRY_COMPARE(test::Items(form_->cb1), QStringList{"Example_N"});

        fs::rename(work_ / "downloads", work_ / "downloads.new");
        fs::rename(work_ / "downloads.old", work_ / "downloads");
        QTRY_COMPARE(test::Items(form_->cb1), (QStringList{"Example_A", "Example_B"}));
        AddPackage("Example_C", "C");
        QTRY_COMPARE(test::Items(form_->cb1), (QStringList{"Example_A", "Example_B", "Example_C"}));
        QVERIFY(dialogs_->boxes.isEmpty());
    }

    // A zip copied in by parts is brought in only once it is whole: one message, its package
    // chosen on the install panel, the zip gone. Nothing more is said after (the bring-in's own
    // changes to downloads included).
    void zipIsBroughtInOnceComplete()
    {
        const std::string bytes = ZipOf("Example_Z", "Z");
        const fs::path zip = work_ / "downloads/Example_Z.zip";
        tmp_->Write("work/downloads/Example_Z.zip", bytes.substr(0, bytes.size() / 2));
        QTest::qWait(GiveUp / 5);
        QVERIFY(dialogs_->boxes.isEmpty());
        QVERIFY(fs::exists(zip));
        Append(zip, bytes.substr(bytes.size() / 2));

        QTRY_COMPARE(dialogs_->Texts(), QStringList{"Brought into downloads:\nExample_Z"});
        QVERIFY(!fs::exists(zip));
        QVERIFY(fs::is_regular_file(work_ / "downloads/Example_Z/texture.Z/fuselage.bmp"));
        QCOMPARE(test::Items(form_->cb1), (QStringList{"Example_A", "Example_B", "Example_Z"}));
        QCOMPARE(form_->cb1->currentText(), QString("Example_Z"));
        QCOMPARE(form_->m1->toPlainText(), QString("Information:\nExample Z\nExample Z scheme"));
        QTest::qWait(Settle * 5);
        QCOMPARE(dialogs_->boxes.size(), 1);
    }

    // A zip that another zip replaces while its packages are brought in (a copy over it, a
    // browser's second download of that name) is not removed with it: the new one has not been
    // brought in, and is brought in next, as any zip that arrives.
    void zipReplacedWhileBroughtInStays()
    {
        const fs::path zip = work_ / "downloads/Example_Z.zip";
        tmp_->Write("elsewhere/Example_Y.zip", ZipOf("Example_Y", "Y"));
        struct Replace {
            std::thread::id gui = std::this_thread::get_id();
            fs::path from, to;
            std::atomic<bool> done{false};
        } replace;
        replace.from = tmp_->Path() / "elsewhere/Example_Y.zip";
        replace.to = zip;
        FileFault fault;
        fault.traceContext = &replace;
        // As the bring-in's thread takes its staging folder away, once the package has been moved
        // into downloads: the zip has been taken and unpacked, and let go (while it is held,
        // Windows lets no one write over it).
        fault.trace = [](void *context, const char *name, int, const char *) {
            auto *r = static_cast<Replace *>(context);
            if (std::this_thread::get_id() == r->gui || std::string_view(name) != "rmdir" || r->done.exchange(true))
                return;
            std::error_code ec;
            fs::rename(r->from, r->to, ec);
        };
        SetFileFault(&fault);
        tmp_->Write("work/downloads/Example_Z.zip", ZipOf("Example_Z", "Z"));
        QTRY_COMPARE(dialogs_->Texts(), QStringList{"Brought into downloads:\nExample_Z"});
        SetFileFault(nullptr);
        QVERIFY(replace.done);
        QTRY_COMPARE(dialogs_->Texts(),
                     (QStringList{"Brought into downloads:\nExample_Z", "Brought into downloads:\nExample_Y"}));
        QVERIFY(fs::is_regular_file(work_ / "downloads/Example_Y/texture.Y/fuselage.bmp"));
        QVERIFY(!fs::exists(zip));
    }

    // What Skinwell itself does to downloads brings no second message: a zip dropped from
    // elsewhere (its package moved in), and a zip dropped from downloads itself, which stays
    // there as a dropped file does and is not brought in again as one put there.
    void ownChangesBringNoSecondMessage()
    {
        tmp_->Write("elsewhere/Example_E.zip", ZipOf("Example_E", "E"));
        form_->BringInFiles({tmp_->Path() / "elsewhere/Example_E.zip"});
        tmp_->Write("work/downloads/Example_F.zip", ZipOf("Example_F", "F"));
        form_->BringInFiles({work_ / "downloads/Example_F.zip"});
        QCOMPARE(dialogs_->Texts(),
                 (QStringList{"Brought into downloads:\nExample_E", "Brought into downloads:\nExample_F"}));
        QTest::qWait(Settle * 10);
        QCOMPARE(dialogs_->boxes.size(), 2);
        QVERIFY(fs::is_regular_file(work_ / "downloads/Example_F.zip"));
        QVERIFY(fs::is_regular_file(tmp_->Path() / "elsewhere/Example_E.zip"));
        QCOMPARE(test::Items(form_->cb1), (QStringList{"Example_A", "Example_B", "Example_E", "Example_F"}));
    }

    // A zip that cannot be brought in stays, and the one message says why.
    void zipThatCannotBeBroughtInStays_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a zip") << "bad.zip" << "error: \"bad.zip\" is not a readable zip archive.";
        QTest::newRow("no package in it") << "pictures.zip" << "error: \"pictures.zip\" holds no livery package.";
        QTest::newRow("its package is there") << "Example_A.zip"
                                              << "error: A package named \"Example_A\" is already in downloads.";
    }
    void zipThatCannotBeBroughtInStays()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        const fs::path zip = work_ / "downloads" / name.toStdString();
        if (name == "bad.zip")
            tmp_->Write("work/downloads/bad.zip", "PK\x03\x04 and nothing after");
        else if (name == "pictures.zip")
            test::ZipMaker().File("a.jpg", "JFIF").Write(zip);
        else
            tmp_->Write("work/downloads/" + name.toStdString(), ZipOf("Example_A", "X"));

        QTRY_COMPARE_WITH_TIMEOUT(dialogs_->Texts(), QStringList{message}, GiveUp * 3);
        QVERIFY(fs::is_regular_file(zip));
        QCOMPARE(test::Items(form_->cb1), (QStringList{"Example_A", "Example_B"}));
        QVERIFY(!fs::exists(work_ / ".bringin"));
        QTest::qWait(Settle * 5);
        QCOMPARE(dialogs_->boxes.size(), 1);
    }
};

QTEST_MAIN(DownloadsWatchGuiTest)
#include "DownloadsWatchGuiTest.moc"
