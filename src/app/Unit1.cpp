// The main window: its controls and layout, the start sequence, the tab buttons, the links to the
// vendor's pages and the simulator choice.
#include "app/Unit1.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QWindow>
#include <QGuiApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>
#include <algorithm>
#include <climits>

#include "app/Controls.h"
#include "app/Dialogs.h"
#include "app/ProgramStart.h"
#include "install/ChangeJournal.h"
#include "packages/ArrivingZips.h"
#include "platform/Cp1252.h"
#include "platform/ErrorText.h"
#include "platform/FileInfo.h"
#include "platform/FileOps.h"
#include "platform/Registry.h"
#include "platform/WinPath.h"

namespace skinwell {

QString ProgramToQt(std::string_view text) { return QString::fromStdString(ProgramTextToUtf8(text)); }

std::string QtToProgram(const QString &text) { return Utf8ToProgramText(text.toStdString()); }

std::string ExeFileName() { return QtToProgram(QFileInfo(QCoreApplication::applicationFilePath()).fileName()); }

QPoint WindowCorner(const QRect &available, const QSize &frame, QPoint design)
{
    const int x = std::min(design.x(), available.x() + available.width() - frame.width());
    const int y = std::min(design.y(), available.y() + available.height() - frame.height());
    return {std::max(x, available.x()), std::max(y, available.y())};
}

namespace {

const QColor PanelFace(0xE9, 0xF7, 0xD5);
const QColor Olive(0x67, 0x77, 0x1F);
// The panels' face is Bookman Old Style; on Linux its nearest free face is URW Bookman, on a
// Windows without Office (which brings Bookman Old Style) Georgia, as wide and round. The
// family is chosen once from those the system has: asking for a family it lacks would send every
// font of the window through fontconfig's substitution and fallback search.
const QString &PanelFontFamily()
{
    static const QString family = [] {
        for (const char *candidate :
             {"Bookman Old Style", "URW Bookman", "URW Bookman L", "Bookman URW", "TeX Gyre Bonum", "Bookman", "Georgia"})
            if (QFontDatabase::hasFamily(candidate))
                return QString(candidate);
        return QString("Bookman Old Style"); // none of them: the nearest serif face fontconfig finds
    }();
    return family;
}

QFont PanelFont(int pixelHeight, bool bold)
{
    QFont font(PanelFontFamily());
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    font.setStyleHint(QFont::Serif);
    return font;
}

void SetTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

// Combo box entries are 16 pixels high.
class EntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(16);
        return size;
    }
};

// The system's window colour as the window uses it: the face of the combo boxes, their lists and
// the path field under olive text, and the text on the olive progress panel. The desktop's own
// colour serves while olive keeps on it at least the contrast of olive on the panel face; under a
// dark scheme it would not, and the usual scheme's white takes its place, so the window keeps its
// own light look whatever the desktop's palette is.
QColor WindowColour(const QColor &desktopBase)
{
    if (ContrastRatio(desktopBase, Olive) >= ContrastRatio(PanelFace, Olive))
        return desktopBase;
    return QColor(Qt::white);
}

// The box that shows a label's whole text where it stands: the lines as laid out, and the ink of
// each line, whose descenders or overhanging last letter can reach past the line's own box.
QSize TextBox(const QLabel *label)
{
    const QSize hint = label->sizeHint();
    const QFontMetrics metrics(label->font());
    const QStringList lines = label->text().split('\n');
    const int step = lines.size() > 1 ? (hint.height() - metrics.height()) / int(lines.size() - 1) : 0;
    int width = hint.width(), height = hint.height();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRect ink = metrics.boundingRect(lines[i]);
        width = std::max({width, metrics.horizontalAdvance(lines[i]), ink.right() + 1});
        height = std::max(height, int(i) * step + metrics.ascent() + ink.bottom() + 1);
    }
    return {width, height};
}

// Labels on the window size themselves to their text, as the Windows program's labels do
// (AutoSize): a text larger than the design box (a longer text, a font with deeper descenders or
// wider letters than Bookman Old Style) grows the label to the right and downwards, its corner
// staying where the design puts it; the box never gets smaller than the design's. A label that
// would then reach past its panel's edge moves left just as far as it must, so that its text stays
// whole on the panel (the transfer figures). The check box's text grows in the same way.
// Qt tells a parent's layout synchronously whenever a label's text changes, so a layout that places
// nothing and only sizes its labels catches every new text, also during a long transfer that
// repaints without returning to the event loop.
class GrowingLabels : public QLayout {
public:
    explicit GrowingLabels(QWidget *parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    void Add(QWidget *widget) { items_.push_back({widget, widget->geometry()}); }

    void invalidate() override
    {
        QLayout::invalidate();
        Grow();
    }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        Grow();
    }
    void addItem(QLayoutItem *) override {}
    QLayoutItem *itemAt(int) const override { return nullptr; }
    QLayoutItem *takeAt(int) override { return nullptr; }
    int count() const override { return 0; }
    QSize sizeHint() const override { return {}; }
    QSize minimumSize() const override { return {}; }

private:
    void Grow()
    {
        const QWidget *panel = parentWidget();
        const int right = panel ? panel->contentsRect().right() + 1 : INT_MAX;
        for (const auto &[widget, design] : items_) {
            const auto *label = qobject_cast<const QLabel *>(widget);
            const QSize text = label ? TextBox(label) : widget->sizeHint();
            QRect box(design.topLeft(), design.size().expandedTo(text));
            if (box.right() + 1 > right)
                box.moveLeft(std::max(0, right - box.width()));
            if (widget->geometry() != box)
                widget->setGeometry(box);
        }
    }
    std::vector<std::pair<QWidget *, QRect>> items_;
};

QString Art(const QString &name) { return ":/art/" + name; }

std::string LowerAscii(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The file's bytes; a file that cannot be opened or read fails as the picture loader reports it.
// Only a regular file of at most PictureFileLimit bytes is read (ReadRegularFile).
QByteArray ReadPictureFile(const std::string &path)
{
    std::filesystem::path native = ResolvePath(path);
    auto fail = [&](int err) {
        std::error_code ec;
        std::filesystem::path full = std::filesystem::absolute(native, ec);
        if (ec)
            full = native;
        throw std::runtime_error("Cannot open file \"" + NativeToProgram(full.lexically_normal()) + "\". " +
                                 std::strerror(err));
    };
    if (PathInfo(native).kind == FileKind::Folder)
        fail(EISDIR);
    try {
        const std::string bytes = ReadRegularFile(native, PictureFileLimit);
        return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    } catch (const UnreadableFileError &e) {
        throw std::runtime_error(e.what());
    } catch (const FileError &e) {
        const int code = e.Code();
        fail(code == ErrorAccessDenied ? EACCES : code == ErrorFileNotFound || code == ErrorPathNotFound ? ENOENT : EIO);
    }
    return {};
}

} // namespace

TForm1::TForm1(const FormOptions &options, QWidget *parent)
    : QWidget(parent), vendorUrl_(options.vendorUrl),
      catalogueBase_(options.catalogueBase.empty() ? options.vendorUrl + "/skinwell/" : options.catalogueBase),
      dialogs_(options.dialogs), zipSettleMs_(options.zipSettleMs), zipGiveUpMs_(options.zipGiveUpMs)
{
    if (!dialogs_) {
        ownDialogs_ = std::make_unique<MessageBoxDialogs>();
        dialogs_ = ownDialogs_.get();
    }
    // No failure while the window is built ends the program, not even memory running out over a
    // hostile file: it is shown in the error box and the window opens all the same, with what
    // was built. Without its controls it runs no handler.
    auto step = [this](const std::function<void()> &body) {
        return RunHandler([&body] {
            try {
                body();
            } catch (const std::bad_alloc &) {
                throw std::runtime_error("Out of memory"); // the program's text, not the library's
            }
        });
    };
    step([&] { winePrefixes_ = options.winePrefixes.empty() ? DefaultRegistryPrefixes() : options.winePrefixes; });
    if (step([this] {
            BuildControls();
            AcceptDroppedFiles();
            ConnectHandlers();
        })) {
        if (DecodeArtAhead())
            artAhead_ = std::make_unique<ArtDecodedAhead>(this);
        FormCreate();
        // Zips dropped from downloads before the watch begins are known to it.
        arrivingZips_ = std::make_unique<ArrivingZips>(std::chrono::milliseconds(zipSettleMs_),
                                                       std::chrono::milliseconds(zipGiveUpMs_));
        // A moment after the window is up: nothing of it stands between the start and the first
        // paint, and the start has just listed the folder.
        QTimer::singleShot(zipSettleMs_, this, [this] { WatchDownloads(); });
    }
}

TForm1::~TForm1() = default;

// The design's corner is (192, 114). On a screen too small for the window there (800 x 600, or
// 1600 x 1200 at twice the pixels, where the screen holds 800 x 600 of the window's pixels), the
// window would open with its right and bottom edge, INSTALL and the close box beyond the screen,
// and a fixed-size window cannot be made to fit; so it opens where it is whole. The window
// manager's frame is not known before the window is shown: until then the caption and borders
// of the program's own style stand in for it.
void TForm1::PlaceOnScreen()
{
    const QPoint design(192, 114);
    QScreen *screen = QGuiApplication::screenAt(design);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        move(design);
        return;
    }
    QMargins margins = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (margins.isNull()) {
        const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
        const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
        margins = QMargins(border, caption + border, border, border);
    }
    const QSize frame(width() + margins.left() + margins.right(), height() + margins.top() + margins.bottom());
    move(WindowCorner(screen->availableGeometry(), frame, design));
}

void TForm1::BuildControls()
{
    // The classic look: Qt's own Windows style for the whole program (its one window).
    if (QApplication::style()->name().compare("windows", Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create("Windows"));

    setObjectName("Form1");
    setWindowTitle("Skinwell");
    // A top-level window with only a close box, fixed size. On Windows the program's tool window
    // has a task-bar button of its own; on Linux only a normal window gets one (and a place in
    // Alt+Tab), since window managers leave tool windows out of both. On Windows its border is
    // the thin one of a window that cannot be resized (other systems ignore that hint).
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setAttribute(Qt::WA_QuitOnClose, true);
    setFixedSize(700, 500);
    PlaceOnScreen();
    new FocusCues(this);
    new KeepsItsSize(this);

    const QColor windowColour = WindowColour(palette().color(QPalette::Base)); // the system's window colour
    const QString windowColourName = windowColour.name();

    auto place = [](QWidget *widget, const char *name, int left, int top, int width, int height) {
        widget->setObjectName(name);
        widget->setGeometry(left, top, width, height);
    };

    // Pictures first, so that they lie beneath the panels and buttons; Image3 and Image2 over Image1.
    Image1 = new TImage(this);
    place(Image1, "Image1", 0, 0, 700, 500);
    Image1->SetArt(Art("backdrop.jpg"));
    Image1->setAccessibleName("Skinwell backdrop");
    Image3 = new TImage(this);
    place(Image3, "Image3", 0, 0, 401, 121);
    Image3->SetArt(Art("logo.bmp"));
    Image3->setAccessibleName("ZVR Aviation logo, opens the vendor's home page");
    Image2 = new TImage(this);
    place(Image2, "Image2", 408, 38, 281, 49);
    Image2->SetArt(Art("title.jpg"));
    Image2->setAccessibleName("Skinwell");

    auto panel = [&](const char *name, int left, int top, int width, int height, const QColor &face,
                     QWidget *parentWidget) {
        auto *frame = new QFrame(parentWidget);
        place(frame, name, left, top, width, height);
        frame->setFrameShape(QFrame::Panel);
        frame->setFrameShadow(QFrame::Raised);
        frame->setLineWidth(1);
        frame->setAutoFillBackground(true);
        QPalette palette = frame->palette();
        palette.setColor(QPalette::Window, face);
        frame->setPalette(palette);
        return frame;
    };
    auto label = [&](QWidget *parentWidget, const char *name, int left, int top, int width, int height,
                     const QString &text, const QFont &font, const QColor &colour) {
        auto *widget = new QLabel(text, parentWidget);
        place(widget, name, left, top, width, height);
        widget->setFont(font);
        SetTextColour(widget, colour);
        widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return widget;
    };
    // One style sheet for the panels' flat combo boxes, check box and edit field, set on the
    // three panels that hold them: a sheet that each control carried of its own was parsed and
    // matched for it alone, and the rest of the window keeps its plain style.
    const QString controlSheet =
        QString("QComboBox { border: 1px solid %1; background: %2; color: %1; padding: 0px 0px 0px 3px; }"
                // The focused combo box marks its focus (when the keyboard is in use) as the
                // classic drop-down list does: its entry in the selection's colours.
                "QComboBox[focusMark=\"true\"] { background: %1; color: %2; }"
                "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: top right;"
                " width: 16px; border: none; border-left: 1px solid %1; background: %2; }"
                "QComboBox::down-arrow { image: url(:/art/arrow.png); }"
                "QComboBox QAbstractItemView { border: 1px solid %1; background: %2; color: %1;"
                " selection-background-color: %1; selection-color: %2; outline: 0px; }"
                "QCheckBox { color: %1; background: %3; spacing: 6px; }"
                "QCheckBox::indicator { width: 11px; height: 11px; border: 1px solid %1; background: %3; }"
                "QCheckBox::indicator:checked { image: url(:/art/tick.png); }"
                // The path field's text colours come from its palette: a sheet's colour would make
                // its placeholder that colour half transparent, too faint to read.
                "QLineEdit { border: 1px solid %1; background: %2; padding: 0px 2px; }")
            .arg(Olive.name(), windowColourName, PanelFace.name());
    auto combo = [&](QWidget *parentWidget, const char *name, int left, int top, int width, int height,
                     QLabel *buddy) {
        auto *box = new QComboBox(parentWidget);
        place(box, name, left, top, width, height);
        box->setEditable(false);
        box->setFont(PanelFont(14, false));
        box->setItemDelegate(new EntryDelegate(box));
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        buddy->setBuddy(box);
        // A combo box would otherwise be read out by its current entry alone.
        box->setAccessibleName(buddy->text());
        return box;
    };
    auto button = [&](QWidget *parentWidget, const char *name, int left, int top, int width, int height,
                      const QString &face, int imageCount, const QString &label) {
        auto *btn = new TBitBtn(parentWidget);
        place(btn, name, left, top, width, height);
        btn->SetGlyph(Art(face), imageCount);
        btn->setAccessibleName(label);
        return btn;
    };
    const QFont labelFont = PanelFont(16, true);

    // The install panel.
    p4 = panel("p4", 29, 145, 639, 332, PanelFace, this);
    p4->setStyleSheet(controlSheet);
    Label1 = label(p4, "Label1", 8, 8, 107, 19, "Select livery:", labelFont, Olive);
    cb1 = combo(p4, "cb1", 144, 8, 145, 22, Label1);
    sl1 = new TCheckBox("Select all liveries", p4);
    place(sl1, "sl1", 7, 41, 169, 25);
    sl1->setFont(labelFont);
    m1 = new QPlainTextEdit(p4);
    place(m1, "m1", 8, 96, 345, 97);
    m1->setFrameShape(QFrame::NoFrame);
    m1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m1->setFont(labelFont);
    {
        QPalette palette = m1->palette();
        palette.setColor(QPalette::Base, PanelFace);
        palette.setColor(QPalette::Text, Olive);
        m1->setPalette(palette);
    }
    m1->document()->setDocumentMargin(2);
    m1->setPlainText("Information:");
    m1->setTabChangesFocus(true); // Tab moves on, as in the Windows memo
    m1->setAccessibleName("Information");
    i2 = new TImage(p4);
    place(i2, "i2", 382, 0, 256, 128);
    i2->setAccessibleName("Picture of the selected livery");
    Label2 = label(p4, "Label2", 8, 206, 82, 19, "Select FS:", labelFont, Olive);
    cb2 = combo(p4, "cb2", 136, 203, 145, 22, Label2);
    cb2->addItems({"None", "FS9", "FSX"});
    cb2->setCurrentIndex(0);
    Label3 = label(p4, "Label3", 8, 238, 39, 19, "Path", labelFont, Olive);
    e1 = new QLineEdit(p4);
    place(e1, "e1", 137, 240, 400, 25);
    e1->setFont(PanelFont(15, false));
    // While no simulator was found (or the user emptied the field) it says what to type. Its
    // grey is as readable on the field as the olive text on the panels.
    e1->setPlaceholderText("No FS9 or FSX found: type the simulator's folder");
    {
        QColor grey(0x80, 0x80, 0x80);
        while (grey.red() > 0 && ContrastRatio(grey, windowColour) < ContrastRatio(Olive, PanelFace))
            grey = QColor(grey.red() - 1, grey.green() - 1, grey.blue() - 1);
        QPalette palette = e1->palette();
        palette.setColor(QPalette::Text, Olive);
        palette.setColor(QPalette::PlaceholderText, grey);
        e1->setPalette(palette);
    }
    Label3->setBuddy(e1);
    BitBtn3 = button(p4, "BitBtn3", 464, 268, 145, 53, "install.png", 3, "INSTALL");

    // The removal panel.
    p1 = panel("p1", 25, 145, 639, 332, PanelFace, this);
    p1->setStyleSheet(controlSheet);
    Label4 = label(p1, "Label4", 64, 24, 71, 19, "Product:", labelFont, Olive);
    cb3 = combo(p1, "cb3", 64, 64, 257, 22, Label4);
    Label5 = label(p1, "Label5", 64, 120, 58, 19, "Livery:", labelFont, Olive);
    cb4 = combo(p1, "cb4", 64, 160, 257, 22, Label5);
    BitBtn6 = button(p1, "BitBtn6", 440, 248, 145, 53, "remove.png", 3, "Remove");
    p1->hide();

    // The catalogue panel, with the progress panel inside it.
    p2 = panel("p2", 29, 145, 639, 332, PanelFace, this);
    p2->setStyleSheet(controlSheet);
    Label6 = label(p2, "Label6", 32, 24, 71, 19, "Product:", labelFont, Olive);
    cb5 = combo(p2, "cb5", 32, 56, 273, 22, Label6);
    Label7 = label(p2, "Label7", 32, 104, 58, 19, "Livery:", labelFont, Olive);
    cb6 = combo(p2, "cb6", 32, 136, 273, 22, Label7);
    i3 = new TImage(p2);
    place(i3, "i3", 381, 1, 256, 128);
    i3->setAccessibleName("Preview of the selected livery");
    BitBtn8 = button(p2, "BitBtn8", 456, 264, 145, 53, "load.png", 3, "LOAD");
    p3 = panel("p3", 30, 64, 579, 193, Olive, p2);
    Label8 = label(p3, "Label8", 76, 6, 435, 40,
                   "Downloading livery, please note this can take several \n"
                   "minutes depending on the filesize and download speed",
                   PanelFont(16, false), windowColour);
    Label10 = label(p3, "Label10", 80, 52, 409, 16,
                    "This bar does not always reflect the real progress, please be patient",
                    PanelFont(12, false), windowColour);
    ProgressBar = new QProgressBar(p3);
    place(ProgressBar, "ProgressBar", 1, 71, 577, 97);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    ProgressBar->setAccessibleName("Download progress");
    {
        // The classic bar: navy on the system's button face, not on the olive panel. A dark
        // scheme's button face would hide the navy (under qt6ct's darker 1.6:1), so there the
        // style's own light face serves, as the window keeps its light look.
        const QColor navy(0x00, 0x00, 0x80);
        QColor face = QApplication::palette().color(QPalette::Button);
        if (ContrastRatio(face, navy) < 3.0)
            face = QApplication::style()->standardPalette().color(QPalette::Button);
        QPalette palette = ProgressBar->palette();
        palette.setColor(QPalette::Highlight, navy);
        palette.setColor(QPalette::Window, face);
        palette.setColor(QPalette::Base, face);
        ProgressBar->setPalette(palette);
    }
    Label9 = label(p3, "Label9", 416, 168, 53, 20, "Label9", PanelFont(16, false), windowColour);
    // Every label shows its whole text; the download writes its figures into Label9, longer than
    // the placeholder.
    for (QFrame *frame : {p4, p1, p2, p3}) {
        auto *growing = new GrowingLabels(frame);
        for (QObject *child : frame->children())
            if (qobject_cast<QLabel *>(child) || child == sl1)
                growing->Add(static_cast<QWidget *>(child));
        growing->activate();
    }
    p3->hide();
    p2->hide();

    // The tab buttons above the panels, and help and close in the top right corner.
    BitBtn10 = button(this, "BitBtn10", 176, 122, 161, 18, "tab-install.png", 1, "Add downloaded livery");
    BitBtn11 = button(this, "BitBtn11", 344, 122, 161, 18, "tab-catalogue.png", 1, "Search for liveries online");
    BitBtn12 = button(this, "BitBtn12", 512, 122, 161, 18, "tab-removal.png", 1, "Remove Liveries");
    BitBtn5 = button(this, "BitBtn5", 638, 1, 27, 26, "help.png", 1, "Help");
    BitBtn4 = button(this, "BitBtn4", 672, 0, 27, 26, "close.png", 3, "Close");
}

void TForm1::ConnectHandlers()
{
    // Each handler runs its body inside RunHandler itself, so no failure crosses the event loop.
    // activated: raised by the user's choice only, never by the program setting an entry.
    connect(cb1, &QComboBox::activated, this, &TForm1::cb1Change);
    connect(cb2, &QComboBox::activated, this, &TForm1::cb2Change);
    connect(cb3, &QComboBox::activated, this, &TForm1::cb3Change);
    connect(cb5, &QComboBox::activated, this, &TForm1::cb5Change);
    connect(cb6, &QComboBox::activated, this, &TForm1::cb6Change);
    connect(BitBtn3, &QAbstractButton::clicked, this, &TForm1::BitBtn3Click);
    connect(BitBtn4, &QAbstractButton::clicked, this, &TForm1::BitBtn4Click);
    connect(BitBtn5, &QAbstractButton::clicked, this, &TForm1::BitBtn5Click);
    connect(BitBtn6, &QAbstractButton::clicked, this, &TForm1::BitBtn6Click);
    connect(BitBtn8, &QAbstractButton::clicked, this, &TForm1::BitBtn8Click);
    connect(BitBtn10, &QAbstractButton::clicked, this, &TForm1::BitBtn10Click);
    connect(BitBtn11, &QAbstractButton::clicked, this, &TForm1::BitBtn11Click);
    connect(BitBtn12, &QAbstractButton::clicked, this, &TForm1::BitBtn12Click);
    connect(Image3, &TImage::clicked, this, &TForm1::Image3Click);
}

// The path field shows the start of a long path, as a freshly filled edit field does.
static void SetPath(QLineEdit *edit, const std::string &path)
{
    edit->setText(ProgramToQt(path));
    edit->setCursorPosition(0);
}

void TForm1::FormCreate()
{
    // A failing step ends the sequence; the window opens all the same with what was filled in.
    RunHandler([this] {
        State.AppDir = CurrentDirectory();
        DetectAtStart();
        ListLocalPackages();
    });
}

void TForm1::UseDrivesOf(const std::filesystem::path *answered)
{
    if (answered)
        skinwell::UseDrivesOf(*answered);
    else
        skinwell::UseDrivesOf(winePrefixes_.empty() ? std::filesystem::path() : winePrefixes_.front());
}

void TForm1::DetectAtStart()
{
    UseDrivesOf(nullptr);
    RegistryView registry = SimulatorRegistry(winePrefixes_);
    RecoverInterruptedChanges(registry);
    UseDrivesOf(nullptr);
    if (std::optional<DetectedSimulator> found = DetectSimulator(registry)) {
        UseDrivesOf(&found->prefix);
        SetPath(e1, found->installPath);
        cb2->setCurrentIndex(static_cast<int>(found->simulator));
    }
}

void TForm1::cb2Change()
{
    RunHandler([this] {
        RegistryView registry = SimulatorRegistry(winePrefixes_);
        if (cb2->currentIndex() == static_cast<int>(Simulator::FS9)) {
            std::optional<InstallPathFound> found = LookupInstallPath(registry, Simulator::FS9);
            UseDrivesOf(found ? &found->prefix : nullptr);
            if (found)
                SetPath(e1, found->installPath);
        }
        if (cb2->currentIndex() == static_cast<int>(Simulator::FSX)) {
            std::optional<InstallPathFound> found = LookupInstallPath(registry, Simulator::FSX);
            UseDrivesOf(found ? &found->prefix : nullptr);
            if (found) {
                SetPath(e1, found->installPath);
                cb2->setCurrentIndex(static_cast<int>(Simulator::FSX));
            }
        }
    });
}

void TForm1::BitBtn4Click()
{
    // Also while a handler's work runs: closing then waits for the work as closeEvent says.
    RunHandler([this] { close(); });
}

void TForm1::BitBtn5Click()
{
    // The shell's answer is not examined: a page that cannot be opened is not reported.
    RunHandler([this] { QDesktopServices::openUrl(QUrl(ProgramToQt(vendorUrl_ + "/FAQ"))); });
}

void TForm1::Image3Click()
{
    RunHandler([this] { QDesktopServices::openUrl(QUrl(ProgramToQt(vendorUrl_))); });
}

void TForm1::BitBtn10Click()
{
    RunHandler([this] {
        p4->show();
        p1->hide();
        p2->hide();
    });
}

Simulator TForm1::ChosenSimulator() const
{
    switch (cb2->currentIndex()) {
    case 1:
        return Simulator::FS9;
    case 2:
        return Simulator::FSX;
    default:
        return Simulator::None;
    }
}

std::string TForm1::InstallPath() const { return QtToProgram(e1->text()); }

std::string TForm1::AircraftRoot() const { return skinwell::AircraftRoot(ChosenSimulator(), InstallPath()); }

bool TForm1::SimulatorChosen()
{
    if (ChosenSimulator() != Simulator::None)
        return true;
    ShowMessage("Please select FS");
    return false;
}

// Once the user has closed the window, no box keeps the program from ending.
void TForm1::ShowMessage(const std::string &text)
{
    if (closing_)
        return;
    ++boxDepth_;
    dialogs_->ShowMessage(this, Title(), ProgramToQt(text));
    --boxDepth_;
}

void TForm1::ShowError(const std::string &text)
{
    if (closing_)
        return;
    ++boxDepth_;
    dialogs_->ShowError(this, Title(), ProgramToQt(ErrorBoxText(text)));
    --boxDepth_;
}

QString TForm1::Title() const { return ProgramToQt(ProgramTitle(ExeFileName())); }

void TForm1::RecoverInterruptedChanges(const RegistryView &registry)
{
    // Every simulator found, not only the one chosen: a change cut short in either is repaired
    // before anything else reads its aircraft.
    std::vector<std::string> reports;
    for (Simulator simulator : {Simulator::FS9, Simulator::FSX}) {
        std::optional<InstallPathFound> found;
        try {
            found = LookupInstallPath(registry, simulator);
        } catch (const std::exception &) {
            continue; // a registry that cannot be read is reported by the detection that follows
        }
        if (!found)
            continue;
        UseDrivesOf(&found->prefix);
        std::vector<std::string> more = RecoverAircraftRoot(skinwell::AircraftRoot(simulator, found->installPath));
        reports.insert(reports.end(), more.begin(), more.end());
    }
    ShowRecoveries(reports);
}

void TForm1::ShowRecoveries(const std::vector<std::string> &reports)
{
    if (reports.empty())
        return;
    std::string text;
    for (const std::string &report : reports)
        text += (text.empty() ? "" : "\n") + report;
    ShowMessage(text);
}

bool TForm1::RunHandler(const std::function<void()> &body)
{
    bool done = false;
    ++handlerDepth_;
    try {
        body();
        done = true;
    } catch (const WindowClosing &) {
    } catch (const std::exception &e) {
        ShowError(e.what());
    } catch (...) {
        ShowError("Unknown failure");
    }
    --handlerDepth_;
    // Changes that a killed writer left, repaired when the handler's work took an aircraft's lock.
    if (handlerDepth_ == 0)
        ShowRecoveries(TakeRecoveryReports());
    // Closed while the handler's work ran: now that the handler has ended, the window closes.
    if (closing_ && handlerDepth_ == 0)
        close();
    // Files handed over while the handler ran are brought in now.
    if (!closing_ && handlerDepth_ == 0 && !bringingIn_)
        BringInNextPending();
    return done;
}

void TForm1::LoadPicture(TImage *image, const std::string &path)
{
    // Read by the file's extension, as the picture classes of the Windows program choose their reader.
    const std::string::size_type cut = path.find_last_of("\\/");
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    const std::string::size_type dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : LowerAscii(name.substr(dot));
    QByteArray format;
    if (extension == ".jpg" || extension == ".jpeg")
        format = "JPEG";
    else if (extension == ".bmp")
        format = "BMP";
    else
        throw std::runtime_error("Unknown picture file extension (" + extension + ")");

    QByteArray bytes = ReadPictureFile(path);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(false);
    QImage picture = reader.read();
    if (picture.isNull())
        throw std::runtime_error(QtToProgram(reader.errorString()));
    image->SetPicture(picture);
}

} // namespace skinwell
