// The window on a high-resolution screen (device pixel ratio 2, QT_SCALE_FACTOR=2 set by this
// test's own main): its artwork is the one drawn for the ratio, shown pixel for pixel without
// upscaling; and the artwork of ratio 1 is byte for byte what it always was.
#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QImageReader>
#include <QtTest>

#include <memory>

#include "app/Controls.h"
#include "app/Unit1.h"
#include "gui/GuiSupport.h"
#include "gui/PanelShots.h"
#include "support/TempDir.h"

using namespace skinwell;

class HiDpiGuiTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> dir_;
    std::unique_ptr<test::WorkingDirGuard> cwd_;
    test::RecordingDialogs dialogs_;

    std::unique_ptr<TForm1> MakeForm()
    {
        FormOptions options;
        options.winePrefixes = {dir_->Path() / "prefix"};
        options.dialogs = &dialogs_;
        auto form = std::make_unique<TForm1>(options);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            return nullptr;
        return form;
    }

private slots:
    void init()
    {
        dir_ = std::make_unique<test::TempDir>();
        cwd_ = std::make_unique<test::WorkingDirGuard>(dir_->Path());
    }
    void cleanup()
    {
        cwd_.reset();
        dir_.reset();
    }

    void artDrawnForTheRatio()
    {
        auto form = MakeForm();
        QVERIFY(form);
        QCOMPARE(form->devicePixelRatioF(), 2.0);
        QCOMPARE(form->size(), QSize(700, 500));
        struct Picture {
            TImage *image;
            QSize natural;
        } const pictures[] = {{form->Image1, {700, 500}}, {form->Image3, {400, 120}}, {form->Image2, {269, 44}}};
        for (const Picture &picture : pictures) {
            const QImage &shown = picture.image->Picture();
            QCOMPARE(shown.devicePixelRatio(), 2.0);
            QCOMPARE(shown.size(), picture.natural * 2);
            QCOMPARE(shown.deviceIndependentSize().toSize(), picture.natural);
        }
        struct Face {
            TBitBtn *button;
            QSize natural;
        } const faces[] = {{form->BitBtn3, {146, 54}},  {form->BitBtn6, {146, 54}},  {form->BitBtn8, {146, 54}},
                           {form->BitBtn10, {165, 21}}, {form->BitBtn11, {165, 21}}, {form->BitBtn12, {165, 21}},
                           {form->BitBtn5, {26, 25}},   {form->BitBtn4, {26, 25}}};
        for (const Face &face : faces)
            for (bool pressed : {false, true}) {
                const QImage image = face.button->FaceImage(pressed);
                QCOMPARE(image.devicePixelRatio(), 2.0);
                QCOMPARE(image.size(), face.natural * 2);
            }
        QVERIFY(form->BitBtn3->FaceImage(true) != form->BitBtn3->FaceImage(false));
    }

    // The window shows the pictures' own device pixels: the logo and the install button's face
    // in the grabbed window equal the pictures drawn for ratio 2, pixel for pixel.
    void windowShowsTheArtUnscaled()
    {
        auto form = MakeForm();
        QVERIFY(form);
        const QImage shot = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shot.size(), QSize(1400, 1000));
        QImage logo = form->Image3->Picture().convertToFormat(QImage::Format_RGB32);
        logo.setDevicePixelRatio(1);
        QImage shownLogo = shot.copy(0, 0, logo.width(), logo.height());
        shownLogo.setDevicePixelRatio(1);
        QCOMPARE(shownLogo, logo);
        // BitBtn3 stands at (29 + 464, 145 + 268); its face of 146 x 54 starts at its corner and is
        // clipped to the button's 145 x 53.
        const QImage face = form->BitBtn3->FaceImage(false).convertToFormat(QImage::Format_RGB32);
        QImage shown = shot.copy(2 * 493, 2 * 413, 2 * 145, 2 * 53);
        shown.setDevicePixelRatio(1);
        QImage expected = face.copy(0, 0, 2 * 145, 2 * 53);
        expected.setDevicePixelRatio(1);
        QCOMPARE(shown, expected);
    }

    // Every picture of the window is drawn for 1.5 and 2 as well, at its natural size times the ratio.
    void artForEveryRatio_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("natural");
        const std::pair<const char *, QSize> art[] = {
            {"backdrop.jpg", {700, 500}}, {"logo.bmp", {400, 120}},   {"title.jpg", {269, 44}},
            {"install.png", {438, 54}},   {"remove.png", {438, 54}},  {"load.png", {438, 54}},
            {"tab-install.png", {165, 21}}, {"tab-catalogue.png", {165, 21}}, {"tab-removal.png", {165, 21}},
            {"help.png", {26, 25}},       {"close.png", {78, 25}},    {"arrow.png", {9, 5}},
            {"tick.png", {11, 11}}};
        for (const auto &[name, natural] : art)
            QTest::newRow(name) << name << natural;
    }
    void artForEveryRatio()
    {
        QFETCH(QString, name);
        QFETCH(QSize, natural);
        for (qreal ratio : {1.0, 1.5, 2.0}) {
            const QString file = DeferredImage::ArtFile(":/art/" + name, ratio);
            QImageReader reader(file);
            const QSize expected(qCeil(natural.width() * ratio - 1e-9), qCeil(natural.height() * ratio - 1e-9));
            QVERIFY2(reader.size() == expected,
                     qPrintable(QString("%1: %2 x %3").arg(file).arg(reader.size().width()).arg(reader.size().height())));
        }
    }

    // At ratio 1 the artwork is exactly what the program has always shown (the README's
    // screenshots): the files' SHA-256 as they were before the finer variants were drawn.
    void artOfRatioOneUnchanged_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("sha256");
        const std::pair<const char *, const char *> sums[] = {
            {"backdrop.jpg", "00858e928dcc145b8ddef668baa7386fe4666e24b024bfe2b31972002647ba7a"},
            {"logo.bmp", "5686a19fb3c1f4228384d85882a170d261ff8ae08b649990acce20dc9bd034d8"},
            {"title.jpg", "e2b490d201451121d9437effe12e749378601242970409699f508e414afc510d"},
            {"install.png", "147d05edba12abf156d44acdeee945c037e4b386af36eb120f84653b960485a1"},
            {"remove.png", "d0c0dd5591ac3d26c170145dfc0906fae589060b5de69034c34c6abcd97d4654"},
            {"load.png", "3eaf2f9b320649bfba212ffed2593f12845f9b6cd6048f87c8d17a54544deb9b"},
            {"tab-install.png", "81ae8457b516fef860d35c6f78266af202d30ef985bbeadf2a9e48393654f63c"},
            {"tab-catalogue.png", "3ce5a49e8a1d411098f31949fca42012f32f3a46eca0a170232a255df8e34300"},
            {"tab-removal.png", "4d0448451d712f083c5c35d6bcafb04fda0e69c9fd34c6bc13e86dcb97e2946b"},
            {"help.png", "79d2c2912199b5a71af237deb08dc2af5ed50d3653f9cbfaca8258f09bb23c59"},
            {"close.png", "b312a8892a9d644af69a405c5dbe6bfa1c1104512e32baab9140ecc70168ad09"},
            {"arrow.png", "84002335108f947186f22712391ae323cb851a2ebda277acd9efa0031f40dfdc"},
            {"tick.png", "115e926627fe4bb86df6a7d1dc8ca53ac2b94ed3f35be591f4f7f281582d4498"}};
        for (const auto &[name, sum] : sums)
            QTest::newRow(name) << name << QByteArray(sum);
    }
    void artOfRatioOneUnchanged()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, sha256);
        QFile file(":/art/" + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex(), sha256);
    }

    // The four panels at twice the pixels, for people to look at (SKINWELL_SHOTS_DIR).
    void screenshots()
    {
        QVERIFY(test::ShootPanels(*dir_, dialogs_, "hidpi"));
        QVERIFY(dialogs_.boxes.isEmpty());
    }
};

int main(int argc, char *argv[])
{
    // A screen of twice the pixels, before the application reads its screens.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    HiDpiGuiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "HiDpiGuiTest.moc"
