// The catalogue panel: product and livery lists from the vendor's server, and previews.
#include <QComboBox>
#include <QFrame>

#include "app/CatalogueHttp.h"
#include "app/Unit1.h"
#include "catalogue/Catalogue.h"
#include "catalogue/Http.h"
#include "platform/FileError.h"
#include "platform/FileOps.h"
#include "platform/WinPath.h"


namespace skinwell {

HttpSettings ProgramHttpSettings(FetchStop &stop)
{
    HttpSettings settings;
    if (std::string exe = ExeFileName(); !exe.empty())
        settings.userAgent = std::move(exe);
    settings.stop = &stop;
    return settings;
}

HttpSettings ArchiveHttpSettings(FetchStop &stop) { return WithoutFetchLimits(ProgramHttpSettings(stop)); }

namespace {

// Deletes the preview file however the preview step ends.
class DeleteOnExit {
public:
    explicit DeleteOnExit(std::string path) : path_(std::move(path)) {}
    ~DeleteOnExit() { DeleteFileAt(path_); }
    DeleteOnExit(const DeleteOnExit &) = delete;
    DeleteOnExit &operator=(const DeleteOnExit &) = delete;

private:
    std::string path_;
};

} // namespace

void TForm1::PreviewStep(const std::string &previewAddress)
{
    const std::string defaultPicture = "thumbnail.jpg";
    // Only a plain file name is written into images: no address can make the program write
    // anywhere else.
    std::optional<std::string> name = PlainFileName(previewAddress);
    if (previewAddress.empty() || !name) {
        LoadPicture(i3, defaultPicture);
        return;
    }
    const std::string file = State.AppDir + "\\images\\" + *name;
    // The preview is written beside its name and renamed into place, so that whatever stands at
    // the name (a symbolic link to another file) is replaced and never written through.
    const std::string part = NameBeside(file);
    bool shown = false;
    {
        {
            NewFile made(part); // a missing images folder fails here and ends the handler
            // Creating finds no file only where a folder of the path is missing.
            if (!made.IsOpen() || !made.Keep())
                throw FileError(made.Error() == ErrorFileNotFound ? ErrorPathNotFound : made.Error());
        }
        DeleteOnExit cleanupPart(part);
        OutputFile out(part);
        DeleteOnExit cleanup(file);
        try {
            const HttpSettings settings = ProgramHttpSettings(Fetches());
            Busy([&] { HttpDownload(previewAddress, out, {}, settings); });
            out.Close();
            if (!RenameReplacing(part, file))
                throw FileError(LastFileError());
            // A preview that did not arrive, or that the picture reader rejects, gives way to the
            // default picture.
            if (FileSize(file) > 0) {
                LoadPicture(i3, file);
                shown = true;
            }
        } catch (const HttpError &) {
        } catch (const FileError &) {
            throw;
        } catch (const std::runtime_error &) {
        }
    }
    if (!shown)
        LoadPicture(i3, defaultPicture);
}

// Record scan of LiveryList into cb6: the first name, its preview, then the other names and item 0.
static void FillLiveries(TForm1 &form)
{
    form.cb6->clear();
    std::vector<LiveryRecord> liveries = ScanLiveryList(form.State.LiveryList);
    if (liveries.empty())
        return;
    form.cb6->addItem(ProgramToQt(liveries.front().name));
    // The first name stands alone with nothing chosen while its preview loads.
    form.cb6->setCurrentIndex(-1);
    form.PreviewStep(liveries.front().previewAddress);
    for (std::size_t i = 1; i < liveries.size(); ++i)
        form.cb6->addItem(ProgramToQt(liveries[i].name));
    form.cb6->setCurrentIndex(0);
}

void TForm1::BitBtn11Click()
{
    RunHandler([this] {
        const HttpSettings settings = ProgramHttpSettings(Fetches());
        const std::string productsAddress = CatalogueBase() + "prod.txt";
        State.ProductList = Busy([&] { return HttpGet(productsAddress, settings); });

        cb5->clear();
        std::vector<ProductRecord> products = ScanProductList(State.ProductList);
        for (const ProductRecord &product : products)
            cb5->addItem(ProgramToQt(product.name));
        if (!products.empty())
            cb5->setCurrentIndex(0);
        const std::string listFile = products.empty() ? std::string() : products.front().listFile;

        const std::string liveriesAddress = CatalogueBase() + listFile;
        State.LiveryList = Busy([&] { return HttpGet(liveriesAddress, settings); });
        FillLiveries(*this);
        State.DownloadUrl = FirstRecordField(State.LiveryList);

        p1->hide();
        p4->hide();
        p2->show();
    });
}

void TForm1::cb5Change()
{
    RunHandler([this] {
        const std::string listFile = FirstRecordField(SkipProductRecords(State.ProductList, cb5->currentIndex()));
        const HttpSettings settings = ProgramHttpSettings(Fetches());
        const std::string liveriesAddress = CatalogueBase() + listFile;
        State.LiveryList = Busy([&] { return HttpGet(liveriesAddress, settings); });
        FillLiveries(*this);
        State.DownloadUrl = FirstRecordField(State.LiveryList);
    });
}

void TForm1::cb6Change()
{
    RunHandler([this] {
        std::string_view record = SkipLiveryRecords(State.LiveryList, cb6->currentIndex());
        PreviewStep(FirstPreviewField(record));
        State.DownloadUrl = FirstRecordField(record);
    });
}

} // namespace skinwell
