// The window's looks on any desktop: under the default palette and dark palettes set on the
// application, every text of the window (labels, combo boxes and their lists, the path field, the
// memo, the check box, the progress panel's labels, the message and error boxes) keeps at least
// the contrast of olive on the panel face against its background, and shows its whole ink inside
// its box. ctest runs this test with the fonts the package depends on and again with DejaVu alone
// (a fontconfig file of its own), and at the scales 1.5 and 2; SKINWELL_EXPECT_FONT names the
// family the panels must get.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "app/Controls.h"
#include "app/Dialogs.h"
#include "app/Unit1.h"
#include "gui/GuiSupport.h"
#include "gui/PanelShots.h"
#include "support/TempDir.h"

using namespace skinwell;
using skinwell::test::RecordingDialogs;
using skinwell::test::TempDir;
using skinwell::test::WorkingDirGuard;

namespace {

const QColor Olive(0x67, 0x77, 0x1F);
const QColor PanelFace(0xE9, 0xF7, 0xD5);
// The least contrast a text of the window may have: olive on the panel face.
const double LeastContrast = ContrastRatio(Olive, PanelFace);

// A palette from its colour roles in QPalette's order (WindowText, Button, Light, Midlight, Dark,
// Mid, Text, BrightText, ButtonText, Base, Window, Shadow, Highlight, HighlightedText).
QPalette PaletteOf(std::initializer_list<const char *> colours)
{
    QPalette palette;
    int role = 0;
    for (const char *colour : colours)
        palette.setColor(QPalette::ColorRole(role++), QColor(colour));
    return palette;
}

// The dark schemes users run: qt6ct's "darker" and the GTK platform theme's Adwaita:dark.
QPalette Qt6ctDarker()
{
    return PaletteOf({"#ffffff", "#424245", "#979797", "#5e5c5b", "#302f2e", "#4a4947", "#ffffff", "#ffffff",
                      "#ffffff", "#3d3d3d", "#222020", "#e7e4e0", "#12608a", "#f9f9f9"});
}
QPalette AdwaitaDark()
{
    return PaletteOf({"#eeeeec", "#353535", "#4a4a4a", "#404040", "#1b1b1b", "#282828", "#ffffff", "#ffffff",
                      "#eeeeec", "#2d2d2d", "#353535", "#000000", "#15539e", "#ffffff"});
}

// How far a pixel is from the background towards the text colour, 0 to 1.
double Coverage(QColor pixel, QColor background, QColor ink)
{
    double best = 0;
    const int channels[3][3] = {{pixel.red(), background.red(), ink.red()},
                                {pixel.green(), background.green(), ink.green()},
                                {pixel.blue(), background.blue(), ink.blue()}};
    int widest = 0;
    for (const auto &c : channels)
        if (std::abs(c[2] - c[1]) > widest) {
            widest = std::abs(c[2] - c[1]);
            best = double(c[0] - c[1]) / double(c[2] - c[1]);
        }
    return widest == 0 ? 0 : std::clamp(best, 0.0, 1.0);
}

// A pixel counts as ink where it lies at least this far towards the text colour: the faint
// anti-aliased fringe does not, on the window as in the reference drawing.
constexpr double InkCoverage = 0.4;

struct Ink {
    QRect box;            // the ink's bounding box, null when there is none
    double contrast = 1;  // the text colour's contrast against the background beneath it
    QColor colour;        // the text colour seen
};

// The ink of a text inside rect: the pixels where the shot with the text differs from the shot
// without it.
Ink InkOf(const QImage &with, const QImage &without, const QRect &rect)
{
    Ink ink;
    QPoint strongest;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const double contrast = ContrastRatio(with.pixelColor(x, y), without.pixelColor(x, y));
            if (contrast > ink.contrast) {
                ink.contrast = contrast;
                strongest = {x, y};
            }
        }
    if (ink.contrast <= 1.05)
        return ink;
    ink.colour = with.pixelColor(strongest);
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (Coverage(with.pixelColor(x, y), without.pixelColor(x, y), ink.colour) >= InkCoverage)
                ink.box |= QRect(x, y, 1, 1);
    return ink;
}

// The size in device pixels of the ink of a text drawn whole in the font, black on white, lines as
// a label lays them out, on a canvas of the window's pixel ratio: the glyphs come out as the window
// draws them, scaled from the font's own size. (A font made ratio times as large draws other
// glyphs: Qt's FreeType engine hints glyphs drawn at their size, fully by default on Windows,
// which can make them up to two pixels taller, and leaves unhinted those it scales.)
QSize ReferenceInk(const QFont &font, const QString &text, qreal ratio)
{
    QImage canvas(2000, 400, QImage::Format_RGB32);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(QPointF(40, 40), canvas.deviceIndependentSize() - QSizeF(80, 80)),
                         Qt::AlignLeft | Qt::AlignTop, text);
    }
    QRect box;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (Coverage(canvas.pixelColor(x, y), Qt::white, Qt::black) >= InkCoverage)
                box |= QRect(x, y, 1, 1);
    return box.size();
}

// A box of the window's pixels in the device pixels of a shot.
QRect DeviceRect(const QRect &logical, qreal ratio)
{
    return QRectF(QPointF(logical.topLeft()) * ratio, QSizeF(logical.size()) * ratio).toAlignedRect();
}

// A control of the window that shows a text, and how to show it or none.
struct TextControl {
    QWidget *widget;
    QString text;
};

QString ShownText(QWidget *widget)
{
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return combo->currentText();
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        return edit->text();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(widget))
        return memo->toPlainText();
    if (auto *check = qobject_cast<QCheckBox *>(widget))
        return check->text();
    return {};
}

void Show(QWidget *widget, const QString &text)
{
    if (auto *label = qobject_cast<QLabel *>(widget))
        label->setText(text);
    else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        combo->clear();
        if (!text.isEmpty()) {
            combo->addItem(text);
            combo->setCurrentIndex(0);
        }
    } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        edit->setText(text);
        edit->setCursorPosition(0);
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(widget))
        memo->setPlainText(text);
    else if (auto *check = qobject_cast<QCheckBox *>(widget))
        check->setText(text);
}

enum class Scheme { Default, Qt6ctDarker, AdwaitaDark };

} // namespace

class LooksGuiTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<WorkingDirGuard> cwd_;
    RecordingDialogs dialogs_;
    QPalette default_;

    void UseScheme(Scheme scheme)
    {
        QApplication::setPalette(scheme == Scheme::Qt6ctDarker   ? Qt6ctDarker()
                                 : scheme == Scheme::AdwaitaDark ? AdwaitaDark()
                                                                 : default_);
    }

    std::unique_ptr<TForm1> MakeForm()
    {
        FormOptions options;
        options.vendorUrl = "http://vendor.test";
        options.winePrefixes = {dir_->Path() / "prefix"};
        options.dialogs = &dialogs_;
        auto form = std::make_unique<TForm1>(options);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            return nullptr;
        return form;
    }

    // Shows the panel with the given controls' texts, grabs the window with and without them and
    // checks each text's contrast and that its ink is whole inside its box.
    void CheckTexts(TForm1 &form, const std::vector<TextControl> &controls)
    {
        for (const TextControl &control : controls)
            Show(control.widget, control.text);
        QCoreApplication::processEvents();
        const QImage with = form.grab().toImage();
        for (const TextControl &control : controls)
            Show(control.widget, QString());
        QCoreApplication::processEvents();
        const QImage without = form.grab().toImage();
        for (const TextControl &control : controls)
            Show(control.widget, control.text);
        QCoreApplication::processEvents();
        // The shot is in device pixels; the boxes are in the window's pixels.
        const qreal ratio = with.devicePixelRatio();
        for (const TextControl &control : controls) {
            QWidget *widget = control.widget;
            const QString name = widget->objectName();
            QVERIFY2(widget->isVisible(), qPrintable(name));
            const QRect logical(widget->mapTo(&form, QPoint(0, 0)), widget->size());
            const QRect rect = DeviceRect(logical, ratio);
            const Ink ink = InkOf(with, without, rect);
            QVERIFY2(!ink.box.isNull(), qPrintable(name + ": no text seen"));
            QVERIFY2(ink.contrast >= LeastContrast - 0.005,
                     qPrintable(QString("%1: contrast %2:1 of %3, less than %4:1")
                                    .arg(name)
                                    .arg(ink.contrast, 0, 'f', 2)
                                    .arg(ink.colour.name())
                                    .arg(LeastContrast, 0, 'f', 2)));
            // The ink as the font draws the whole text: as wide and as high on the window.
            const QSize whole = ReferenceInk(widget->font(), control.text, ratio);
            // At a fractional or doubled scale the letters fall on other sub-pixel positions than
            // in the reference, and a line's end moves by up to a quarter of a device pixel a
            // letter; a cut descender is more than the pixel allowed for its height, and a text
            // cut at the box's edge leaves ink in the box's last column or row. At ratio 1 the
            // reference is exact, and a box may end flush with its text's ink.
            const int widthSlack = ratio == 1 ? 0 : 2 + int(control.text.size()) / 4;
            const int heightSlack = ratio == 1 ? 0 : 1;
            QVERIFY2(ratio == 1 || (ink.box.right() < rect.right() && ink.box.bottom() < rect.bottom()),
                     qPrintable(name + ": ink reaches the box's edge"));
            QVERIFY2(ink.box.width() >= whole.width() - widthSlack && ink.box.height() >= whole.height() - heightSlack,
                     qPrintable(QString("%1: \"%2\" shows %3 x %4 of its %5 x %6 pixels of ink in %7 x %8")
                                    .arg(name, control.text)
                                    .arg(ink.box.width())
                                    .arg(ink.box.height())
                                    .arg(whole.width())
                                    .arg(whole.height())
                                    .arg(widget->width())
                                    .arg(widget->height())));
            // Inside the panel it stands on.
            QWidget *panel = widget->parentWidget();
            QVERIFY2(panel->contentsRect().contains(widget->geometry()), qPrintable(name + " leaves its panel"));
        }
    }

private slots:
    void initTestCase()
    {
        default_ = QApplication::palette();
        QApplication::setCursorFlashTime(0); // a caret that does not blink
        const QByteArray expected = qgetenv("SKINWELL_EXPECT_FONT");
        dir_ = std::make_unique<TempDir>();
        cwd_ = std::make_unique<WorkingDirGuard>(dir_->Path());
        auto form = MakeForm();
        QVERIFY(form);
        const QString family = QFontInfo(form->Label1->font()).family();
        QVERIFY2(family.contains(QString::fromLatin1(expected.isEmpty() ? "Bookman" : expected.constData())),
                 qPrintable(family));
        cwd_.reset();
        dir_.reset();
    }
    void init()
    {
        dir_ = std::make_unique<TempDir>();
        cwd_ = std::make_unique<WorkingDirGuard>(dir_->Path());
        dialogs_.Clear();
    }
    void cleanup()
    {
        QApplication::setPalette(default_);
        cwd_.reset();
        dir_.reset();
    }

    // With no simulator found the path field is empty and says in grey what to type: as readable
    // on the field as olive on the panels, under a dark desktop too, and whole in the field.
    void emptyPathSaysWhatToType_data()
    {
        QTest::addColumn<int>("scheme");
        QTest::newRow("default") << int(Scheme::Default);
        QTest::newRow("qt6ct darker") << int(Scheme::Qt6ctDarker);
        QTest::newRow("Adwaita dark") << int(Scheme::AdwaitaDark);
    }
    void emptyPathSaysWhatToType()
    {
        QFETCH(int, scheme);
        UseScheme(Scheme(scheme));
        auto form = MakeForm();
        QVERIFY(form);
        QCOMPARE(form->cb2->currentText(), QString("None"));
        QCOMPARE(form->e1->text(), QString());
        const QString hint = form->e1->placeholderText();
        QCOMPARE(hint, QString("No FS9 or FSX found: type the simulator's folder"));
        const QImage with = form->e1->grab().toImage();
        form->e1->setPlaceholderText(QString());
        const QImage without = form->e1->grab().toImage();
        form->e1->setPlaceholderText(hint);
        const Ink ink = InkOf(with, without, with.rect());
        QVERIFY2(!ink.box.isNull(), "no placeholder seen");
        QVERIFY2(ink.contrast >= LeastContrast - 0.005,
                 qPrintable(QString("contrast %1:1 of %2").arg(ink.contrast, 0, 'f', 2).arg(ink.colour.name())));
        QVERIFY2(ink.box.right() < with.width() - 2, "the placeholder is cut at the field's end");
        // Grey, not the olive of a path that was typed.
        QVERIFY2(std::abs(ink.colour.red() - ink.colour.blue()) < 24, qPrintable(ink.colour.name()));
    }

    void textsReadableAndWhole_data()
    {
        QTest::addColumn<int>("scheme");
        QTest::addColumn<QString>("panel");
        for (auto [scheme, schemeName] : {std::pair{Scheme::Default, "default"},
                                          std::pair{Scheme::Qt6ctDarker, "qt6ct darker"},
                                          std::pair{Scheme::AdwaitaDark, "Adwaita dark"}})
            for (const char *panel : {"p4", "p1", "p2", "p3"})
                QTest::addRow("%s, %s", schemeName, panel) << int(scheme) << panel;
    }
    void textsReadableAndWhole()
    {
        QFETCH(int, scheme);
        QFETCH(QString, panel);
        UseScheme(Scheme(scheme));
        auto form = MakeForm();
        QVERIFY(form);
        for (QFrame *frame : {form->p1, form->p2, form->p4})
            frame->setVisible(frame->objectName() == panel || (panel == "p3" && frame == form->p2));
        form->p3->setVisible(panel == "p3");
        // Entries with descenders and capitals, as livery names have them.
        std::vector<TextControl> controls;
        auto keep = [&](QWidget *widget, QString text = QString()) {
            controls.push_back({widget, text.isNull() ? ShownText(widget) : text});
        };
        if (panel == "p4") {
            for (QWidget *label : {form->Label1, form->Label2, form->Label3})
                keep(label);
            keep(form->cb1, "Skylark jpq Gy");
            keep(form->cb2, "FSX");
            keep(form->sl1);
            keep(form->m1, "Information:");
            keep(form->e1, "D:\\Games\\FS9 gjpqy");
            // The shot without the texts would show the empty field's placeholder (checked on its own).
            form->e1->setPlaceholderText(QString());
        } else if (panel == "p1") {
            for (QWidget *label : {form->Label4, form->Label5})
                keep(label);
            keep(form->cb3, "ZVR_Skylark_200");
            keep(form->cb4, "Northern Air jpqy");
        } else if (panel == "p2") {
            for (QWidget *label : {form->Label6, form->Label7})
                keep(label);
            keep(form->cb5, "Skylark 200 jpqy");
            keep(form->cb6, "Northern Air Gypsy");
        } else {
            keep(form->Label8);
            keep(form->Label10);
            keep(form->Label9, "9.9E02 MB/9.9E02 MB");
        }
        CheckTexts(*form, controls);
        if (panel == "p3") {
            // The bar's navy stands out of its face (3:1, as a control's parts should).
            form->ProgressBar->setValue(50);
            const QImage bar = form->ProgressBar->grab().toImage();
            const qreal ratio = bar.devicePixelRatio();
            const QColor done = bar.pixelColor(QPointF(QPointF(20, 48) * ratio).toPoint());
            const QColor rest = bar.pixelColor(QPointF(QPointF(540, 48) * ratio).toPoint());
            QVERIFY2(ContrastRatio(done, rest) >= 3.0, qPrintable(done.name() + " on " + rest.name()));
        }
        QVERIFY(dialogs_.boxes.isEmpty());
    }

    // Every figure the size text gives stays whole on the progress panel, the widest included.
    void transferFiguresWhole_data()
    {
        QTest::addColumn<QString>("figures");
        for (const char *figures : {"0.00 MB/0.00 MB", "0.12 MB/16.00 MB", "11.00 MB/50.00 MB",
                                    "99.00 MB/99.00 MB", "0.98 MB/9.9E02 MB", "9.9E02 MB/9.9E02 MB",
                                    "8.8E02 MB/8.8E02 MB", "1E03 MB/1E03 MB"})
            QTest::newRow(figures) << figures;
    }
    void transferFiguresWhole()
    {
        QFETCH(QString, figures);
        auto form = MakeForm();
        QVERIFY(form);
        form->p4->hide();
        form->p2->show();
        form->p3->show();
        CheckTexts(*form, {{form->Label9, figures}});
        QVERIFY(form->Label9->height() >= 20 && form->Label9->y() == 168);
    }

    // The drop-down lists: the entries and the chosen one, on their faces.
    void listsReadable_data()
    {
        QTest::addColumn<int>("scheme");
        QTest::newRow("default") << int(Scheme::Default);
        QTest::newRow("qt6ct darker") << int(Scheme::Qt6ctDarker);
        QTest::newRow("Adwaita dark") << int(Scheme::AdwaitaDark);
    }
    void listsReadable()
    {
        QFETCH(int, scheme);
        UseScheme(Scheme(scheme));
        auto form = MakeForm();
        QVERIFY(form);
        QComboBox *combo = form->cb2;
        combo->setCurrentIndex(1);
        combo->showPopup();
        QAbstractItemView *view = combo->view();
        QVERIFY(QTest::qWaitForWindowExposed(view->window()));
        const QImage shot = view->viewport()->grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        for (int row = 0; row < combo->count(); ++row) {
            const QRect logical = view->visualRect(view->model()->index(row, 0));
            const QRect rect = DeviceRect(logical, ratio);
            // The background is the colour most of the row has; the text is what stands out of it.
            std::map<QRgb, int> counts;
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x = rect.left(); x <= rect.right(); ++x)
                    ++counts[shot.pixel(x, y)];
            const QColor background(
                std::max_element(counts.begin(), counts.end(), [](auto a, auto b) { return a.second < b.second; })
                    ->first);
            double contrast = 1;
            for (const auto &[pixel, count] : counts)
                contrast = std::max(contrast, ContrastRatio(QColor(pixel), background));
            QVERIFY2(contrast >= LeastContrast - 0.005,
                     qPrintable(QString("entry %1 \"%2\": contrast %3:1 on %4")
                                    .arg(row)
                                    .arg(combo->itemText(row))
                                    .arg(contrast, 0, 'f', 2)
                                    .arg(background.name())));
        }
        combo->hidePopup();
    }

    // The real message and error boxes: readable under every scheme.
    void boxesReadable_data()
    {
        QTest::addColumn<int>("scheme");
        QTest::addColumn<bool>("error");
        for (auto [scheme, name] : {std::pair{Scheme::Default, "default"}, std::pair{Scheme::Qt6ctDarker, "qt6ct darker"},
                                    std::pair{Scheme::AdwaitaDark, "Adwaita dark"}}) {
            QTest::addRow("%s, message", name) << int(scheme) << false;
            QTest::addRow("%s, error", name) << int(scheme) << true;
        }
    }
    void boxesReadable()
    {
        QFETCH(int, scheme);
        QFETCH(bool, error);
        UseScheme(Scheme(scheme));
        QWidget owner;
        QImage shot, blank;
        QRect textRect;
        QTimer::singleShot(0, &owner, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            auto *label = box->findChild<QLabel *>("qt_msgbox_label");
            if (label) {
                shot = box->grab().toImage();
                const QString text = label->text();
                label->setText(QString());
                blank = box->grab().toImage();
                label->setText(text);
                const qreal ratio = shot.devicePixelRatio();
                const QRect logical(label->mapTo(box, QPoint(0, 0)), label->size());
                textRect = DeviceRect(logical, ratio);
            }
            box->button(QMessageBox::Ok)->click();
        });
        MessageBoxDialogs dialogs;
        if (error)
            dialogs.ShowError(&owner, "Skinwell", "File access denied.");
        else
            dialogs.ShowMessage(&owner, "Skinwell", "Please select FS");
        QVERIFY(!shot.isNull());
        const Ink ink = InkOf(shot, blank, textRect);
        QVERIFY(!ink.box.isNull());
        QVERIFY2(ink.contrast >= LeastContrast - 0.005, qPrintable(QString("contrast %1:1").arg(ink.contrast)));
    }

    // The four panels under qt6ct's darker scheme, for people to look at (SKINWELL_SHOTS_DIR).
    void darkScreenshots()
    {
        UseScheme(Scheme::Qt6ctDarker);
        QString prefix = "dark";
        if (qEnvironmentVariableIsSet("SKINWELL_EXPECT_FONT"))
            prefix += "-dejavu";
        if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
            prefix += "-x" + qEnvironmentVariable("QT_SCALE_FACTOR");
        QVERIFY(test::ShootPanels(*dir_, dialogs_, prefix));
        QVERIFY(dialogs_.boxes.isEmpty());
    }
};

QTEST_MAIN(LooksGuiTest)
#include "LooksGuiTest.moc"
