// Draws the window's artwork into a folder: the backdrop, the vendor's logo, the title, the button
// faces, the combo arrow, the check box tick, the default livery picture and the program's icons.
// Run at build time on the offscreen platform: SkinwellArt <output folder> [icon size ...]
// (icon-<size>.png for each size given) and Skinwell.ico, the Windows program's icon. The pictures the window shows are drawn for the device
// pixel ratios of the screens too: name@1.5x and name@2x beside each, drawn by the same strokes
// on a finer canvas, so that they are as sharp as the text on a high-resolution screen; at ratio
// 1 they are drawn exactly as they always were.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// The device pixel ratios the window's pictures are drawn for.
const double Ratios[] = {1, 1.5, 2};

// A canvas of width x height of the window's pixels at the device pixel ratio: a painter on it
// draws in the window's pixels.
QImage Canvas(int width, int height, QImage::Format format, double ratio)
{
    QImage image(int(std::ceil(width * ratio - 1e-9)), int(std::ceil(height * ratio - 1e-9)), format);
    image.setDevicePixelRatio(ratio);
    return image;
}

const QColor PanelFace(0xE9, 0xF7, 0xD5);
const QColor Olive(0x67, 0x77, 0x1F);
const QColor DarkOlive(0x3B, 0x46, 0x10);
const QColor LightOlive(0x9C, 0xB0, 0x4A);
const QColor FieldTop(0xF5, 0xFB, 0xEC);
const QColor FieldBottom(0xDC, 0xEE, 0xC4);

QFont Font(const QString &family, int pixelSize, int weight, bool italic = false)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(italic);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont SerifFont(int pixelSize, int weight, bool italic = false)
{
    QFont font = Font("URW Bookman", pixelSize, weight, italic);
    font.setStyleHint(QFont::Serif);
    return font;
}

QFont SansFont(int pixelSize, int weight, bool italic = false)
{
    QFont font = Font("Nimbus Sans", pixelSize, weight, italic);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// A swept-wing airliner seen from above, nose to the right, centred on the origin, about 200
// units long.
QPainterPath Airliner()
{
    QPainterPath plane;
    // Fuselage: a rounded nose, a straight cabin and a tail cone.
    plane.moveTo(100, 0);
    plane.cubicTo(100, -6, 94, -9, 84, -9);
    plane.lineTo(-70, -9);
    plane.cubicTo(-86, -8, -100, -4, -108, 0);
    plane.cubicTo(-100, 4, -86, 8, -70, 9);
    plane.lineTo(84, 9);
    plane.cubicTo(94, 9, 100, 6, 100, 0);
    plane.closeSubpath();
    // Wings.
    QPainterPath wing;
    for (int side : {-1, 1}) {
        wing.moveTo(26, side * 7);
        wing.lineTo(-30, side * 95);
        wing.quadTo(-38, side * 99, -44, side * 95);
        wing.lineTo(-26, side * 7);
        wing.closeSubpath();
    }
    // Tailplane.
    for (int side : {-1, 1}) {
        wing.moveTo(-76, side * 6);
        wing.lineTo(-98, side * 36);
        wing.quadTo(-103, side * 39, -107, side * 36);
        wing.lineTo(-97, side * 4);
        wing.closeSubpath();
    }
    // Engines under the wings.
    wing.addRoundedRect(QRectF(-4, -52, 26, 10), 5, 5);
    wing.addRoundedRect(QRectF(-4, 42, 26, 10), 5, 5);
    plane = plane.united(wing);
    return plane;
}

// The pale green field of the window with its soft flight lines; origin shifts the drawing so that
// pictures lying over the backdrop match it pixel for pixel.
void DrawField(QPainter &p, QPoint origin, QSize size)
{
    p.save();
    p.translate(-origin);
    QRect all(0, 0, 700, 500);
    QLinearGradient field(0, 0, 0, 500);
    field.setColorAt(0, FieldTop);
    field.setColorAt(1, FieldBottom);
    p.fillRect(all, field);

    // A light glow behind the title.
    QRadialGradient glow(560, 60, 260);
    glow.setColorAt(0, QColor(255, 255, 255, 150));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(all, glow);

    // Flight lines sweeping across the header.
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 5; ++i) {
        QPainterPath line;
        line.moveTo(-20, 108 - i * 9);
        line.cubicTo(180, 70 - i * 12, 420, 150 - i * 6, 720, 20 - i * 10);
        p.setPen(QPen(QColor(103, 119, 31, 22 + i * 4), 1.2 + i * 0.3));
        p.drawPath(line);
    }
    p.restore();
    Q_UNUSED(size);
}

// The emblem: an olive disc with a white airliner climbing through it, in a white ring and a thin
// dark olive one; the logo and the program's icons show it.
void DrawEmblem(QPainter &p, const QRectF &disc)
{
    QRadialGradient discFill(disc.center() - QPointF(14, 16), 70);
    discFill.setColorAt(0, LightOlive);
    discFill.setColorAt(1, DarkOlive);
    p.setPen(QPen(QColor(255, 255, 255), 3));
    p.setBrush(discFill);
    p.drawEllipse(disc);
    p.setPen(QPen(DarkOlive, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(disc.adjusted(-2.5, -2.5, 2.5, 2.5));
    p.save();
    p.translate(disc.center() + QPointF(2, 2));
    p.rotate(-32);
    p.scale(0.36, 0.36);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawPath(Airliner().translated(6, 8));
    p.setBrush(Qt::white);
    p.drawPath(Airliner());
    p.restore();
}

void DrawLogo(QPainter &p, QPoint at)
{
    p.save();
    p.translate(at);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    DrawEmblem(p, QRectF(18, 14, 92, 92));

    // ZVR in heavy slanted capitals.
    QFont big = SansFont(70, QFont::Black, true);
    big.setLetterSpacing(QFont::AbsoluteSpacing, -2);
    QPainterPath letters;
    letters.addText(126, 78, big, "ZVR");
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 45));
    p.drawPath(letters.translated(3, 3));
    QLinearGradient letterFill(0, 22, 0, 80);
    letterFill.setColorAt(0, QColor(0x84, 0x98, 0x2C));
    letterFill.setColorAt(0.55, Olive);
    letterFill.setColorAt(1, DarkOlive);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(letterFill);
    p.drawPath(letters);

    // A swoosh under the letters and the word AVIATION.
    QPainterPath swoosh;
    swoosh.moveTo(124, 88);
    swoosh.cubicTo(200, 80, 300, 80, 388, 66);
    swoosh.cubicTo(300, 90, 200, 94, 124, 92);
    swoosh.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Olive);
    p.drawPath(swoosh);

    QFont small = SansFont(15, QFont::Bold);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 7.5);
    p.setFont(small);
    p.setPen(DarkOlive);
    p.drawText(QPointF(132, 112), "AVIATION");
    p.restore();
}

void DrawTitle(QPainter &p, QPoint at)
{
    p.save();
    p.translate(at);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = SerifFont(40, QFont::DemiBold, true);
    QPainterPath text;
    text.addText(0, 0, font, "Skinwell");
    QRectF box = text.boundingRect();
    // Centred in the 269 x 44 picture.
    text.translate((269 - box.width()) / 2 - box.left(), (44 - box.height()) / 2 - box.top());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 50));
    p.drawPath(text.translated(2, 2));
    QLinearGradient fill(0, 2, 0, 42);
    fill.setColorAt(0, QColor(0x86, 0x9B, 0x2B));
    fill.setColorAt(1, QColor(0x4E, 0x5B, 0x14));
    p.setPen(QPen(QColor(255, 255, 255, 200), 1));
    p.setBrush(fill);
    p.drawPath(text);
    p.restore();
}

void DrawFrame(QPainter &p)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The tab band and the frame round the panels form one dark olive shape.
    QPainterPath frame;
    frame.addRoundedRect(QRectF(15, 136.5, 665, 350), 9, 9);
    QPainterPath band;
    band.addRoundedRect(QRectF(166, 116, 514, 34), 7, 7);
    frame = frame.united(band);
    QLinearGradient fill(0, 116, 0, 490);
    fill.setColorAt(0, QColor(0x56, 0x64, 0x18));
    fill.setColorAt(1, DarkOlive);
    p.setPen(QPen(QColor(0x2A, 0x32, 0x0A), 1));
    p.setBrush(fill);
    p.drawPath(frame);
    // A light inner edge where the panels meet the frame.
    p.setPen(QPen(QColor(0xB8, 0xCC, 0x7A), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(23.5, 143.5, 646, 335));
    // The panels' own face underneath, so the window looks right even before they are drawn.
    p.fillRect(QRect(25, 145, 643, 332), PanelFace);
    p.restore();
}

QImage Backdrop(double ratio)
{
    QImage image = Canvas(700, 500, QImage::Format_RGB32, ratio);
    QPainter p(&image);
    DrawField(p, QPoint(0, 0), image.size());
    DrawLogo(p, QPoint(0, 0));
    DrawTitle(p, QPoint(408, 38));
    DrawFrame(p);
    return image;
}

QImage Logo(double ratio)
{
    QImage image = Canvas(400, 120, QImage::Format_RGB32, ratio);
    QPainter p(&image);
    DrawField(p, QPoint(0, 0), image.size());
    DrawLogo(p, QPoint(0, 0));
    return image;
}

QImage Title(double ratio)
{
    QImage image = Canvas(269, 44, QImage::Format_RGB32, ratio);
    QPainter p(&image);
    DrawField(p, QPoint(408, 38), image.size());
    DrawTitle(p, QPoint(0, 0));
    return image;
}

// Three faces of 146 x 54 side by side: normal, disabled (the same) and pressed.
QImage BigButton(const QString &label, double ratio)
{
    const int w = 146, h = 54;
    QImage image = Canvas(w * 3, h, QImage::Format_RGB32, ratio);
    image.fill(PanelFace);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (int i = 0; i < 3; ++i) {
        bool pressed = i == 2;
        p.save();
        p.translate(i * w, 0);
        QRectF body(1.5, 1.5, w - 3, h - 3);
        // Soft shadow beneath a raised button.
        if (!pressed) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 40));
            p.drawRoundedRect(body.translated(1, 1.5), 10, 10);
        }
        QLinearGradient fill(0, 0, 0, h);
        if (pressed) {
            fill.setColorAt(0, QColor(0x45, 0x51, 0x12));
            fill.setColorAt(1, QColor(0x6C, 0x7E, 0x22));
        } else {
            fill.setColorAt(0, QColor(0x93, 0xA8, 0x38));
            fill.setColorAt(0.48, QColor(0x6F, 0x81, 0x23));
            fill.setColorAt(0.52, Olive);
            fill.setColorAt(1, QColor(0x4B, 0x57, 0x15));
        }
        p.setPen(QPen(QColor(0x33, 0x3D, 0x0C), 1.2));
        p.setBrush(fill);
        p.drawRoundedRect(body, 10, 10);
        // Inner rim: a highlight when raised, a shadow when sunken.
        p.setPen(QPen(pressed ? QColor(0, 0, 0, 70) : QColor(255, 255, 255, 90), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(body.adjusted(2, 2, -2, -2), 8, 8);

        QFont font = SerifFont(label.size() > 5 ? 21 : 23, QFont::DemiBold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
        QPainterPath text;
        text.addText(0, 0, font, label);
        QRectF box = text.boundingRect();
        QPointF shift((w - box.width()) / 2 - box.left(), (h - box.height()) / 2 - box.top());
        if (pressed)
            shift += QPointF(1, 1);
        text.translate(shift);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 90));
        p.drawPath(text.translated(1, 1.2));
        p.setBrush(Qt::white);
        p.drawPath(text);
        p.restore();
    }
    return image;
}

// One face of 165 x 21: white letters on a dark blue strip.
QImage TabButton(const QString &label, double ratio)
{
    QImage image = Canvas(165, 21, QImage::Format_RGB32, ratio);
    image.fill(QColor(0x10, 0x20, 0x52)); // the strip's foot, in the last device row at 1.5
    QPainter p(&image);
    QLinearGradient fill(0, 0, 0, 21);
    fill.setColorAt(0, QColor(0x3A, 0x5A, 0xA8));
    fill.setColorAt(0.5, QColor(0x1C, 0x34, 0x7A));
    fill.setColorAt(1, QColor(0x10, 0x20, 0x52));
    p.fillRect(QRect(0, 0, 165, 21), fill);
    // The light top edge and the dark foot, one pixel of the window each.
    p.fillRect(QRect(0, 0, 165, 1), QColor(0x7D, 0x97, 0xD6));
    p.fillRect(QRect(0, 20, 165, 1), QColor(0x08, 0x12, 0x33));
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(SansFont(12, QFont::Bold));
    // The button shows the picture from its second column and row, so the letters centre on it.
    QRect textBox(2, 1, 161, 18);
    p.setPen(QColor(0, 0, 0, 120));
    p.drawText(textBox.translated(1, 1), Qt::AlignCenter, label);
    p.setPen(Qt::white);
    p.drawText(textBox, Qt::AlignCenter, label);
    return image;
}

QImage HelpButton(double ratio)
{
    QImage image = Canvas(26, 25, QImage::Format_RGB32, ratio);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Olive, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(3.5, 3, 19, 19));
    p.setFont(SerifFont(17, QFont::DemiBold));
    p.setPen(Olive);
    p.drawText(QRect(0, 0, 26, 25), Qt::AlignCenter, "?");
    return image;
}

// Three faces of 26 x 25: the olive cross on white, on light green (disabled), on dark green (pressed).
QImage CloseButton(double ratio)
{
    const QColor backs[3] = {Qt::white, QColor(0xD2, 0xEB, 0xAE), QColor(0x2E, 0x45, 0x0E)};
    QImage image = Canvas(26 * 3, 25, QImage::Format_RGB32, ratio);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 3; ++i) {
        QRectF face(i * 26, 0, 26, 25);
        p.fillRect(face, backs[i]);
        QPointF c = face.center() + (i == 2 ? QPointF(0.5, 0.5) : QPointF(0, 0));
        QPen pen(i == 2 ? QColor(0x8F, 0xA4, 0x34) : Olive, 3.2, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(c + QPointF(-6, -6), c + QPointF(6, 6));
        p.drawLine(c + QPointF(-6, 6), c + QPointF(6, -6));
    }
    return image;
}

QImage ComboArrow(double ratio)
{
    QImage image = Canvas(9, 5, QImage::Format_ARGB32, ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(Olive);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF arrow{QPointF(0, 0), QPointF(9, 0), QPointF(4.5, 5)};
    p.drawPolygon(arrow);
    return image;
}

QImage Tick(double ratio)
{
    QImage image = Canvas(11, 11, QImage::Format_ARGB32, ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Olive, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPolygonF tick{QPointF(2, 5.5), QPointF(4.5, 8.5), QPointF(9, 2.5)};
    p.drawPolyline(tick);
    return image;
}

// The picture shown for a package that brings none of its own.
QImage Thumbnail()
{
    QImage image(256, 128, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient sky(0, 0, 0, 128);
    sky.setColorAt(0, QColor(0xC9, 0xE2, 0xF5));
    sky.setColorAt(0.65, QColor(0xF2, 0xF8, 0xEA));
    sky.setColorAt(1, QColor(0xDB, 0xEC, 0xC3));
    p.fillRect(image.rect(), sky);
    // A few soft clouds.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 170));
    p.drawEllipse(QRectF(18, 18, 60, 16));
    p.drawEllipse(QRectF(40, 12, 40, 16));
    p.drawEllipse(QRectF(176, 30, 58, 14));
    p.drawEllipse(QRectF(196, 24, 30, 14));
    // The airliner climbing away.
    p.save();
    p.translate(128, 50);
    p.rotate(-14);
    p.scale(0.42, 0.42);
    p.setBrush(QColor(0, 0, 0, 30));
    p.drawPath(Airliner().translated(10, 24));
    p.setBrush(Olive);
    p.drawPath(Airliner());
    p.restore();
    p.setPen(DarkOlive);
    p.setFont(SerifFont(13, QFont::DemiBold, true));
    p.drawText(QRect(0, 100, 256, 22), Qt::AlignCenter, "No picture available");
    p.setPen(QPen(Olive, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, 255, 127));
    return image;
}

// The program's icon, size x size pixels: the emblem alone on a transparent ground, drawn on a
// 100-unit square so that its outer ring (radius 46 + 2.5 and half a pen) just fits.
QImage Icon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double scale = size / 100.0;
    p.scale(scale, scale);
    DrawEmblem(p, QRectF(4, 4, 92, 92));
    return image;
}

// A Windows icon file of the emblem at 16, 32, 48 and 256 pixels: the small ones as 32-bit
// bitmaps (alpha, with the AND mask that readers older than PNG icons need), the large one as a
// PNG, as Windows' own icons keep it.
QByteArray IconFile()
{
    const int sizes[] = {16, 32, 48, 256};
    QByteArray header, images;
    auto put16 = [](QByteArray &out, int value) { out.append(char(value & 0xFF)).append(char(value >> 8 & 0xFF)); };
    auto put32 = [&](QByteArray &out, quint32 value) { put16(out, int(value & 0xFFFF)), put16(out, int(value >> 16)); };
    put16(header, 0), put16(header, 1), put16(header, int(std::size(sizes)));
    const int imagesStart = 6 + 16 * int(std::size(sizes));
    for (int size : sizes) {
        const QImage icon = Icon(size).convertToFormat(QImage::Format_ARGB32);
        QByteArray data;
        if (size >= 256) {
            QBuffer buffer(&data);
            buffer.open(QIODevice::WriteOnly);
            icon.save(&buffer, "PNG");
        } else {
            const int maskStride = (size + 31) / 32 * 4;
            put32(data, 40), put32(data, quint32(size)), put32(data, quint32(2 * size)); // colour and mask rows
            put16(data, 1), put16(data, 32), put32(data, 0), put32(data, quint32(size * size * 4 + size * maskStride));
            put32(data, 0), put32(data, 0), put32(data, 0), put32(data, 0);
            for (int y = size - 1; y >= 0; --y) // bottom-up, BGRA as ARGB32 is in memory on x86
                data.append(reinterpret_cast<const char *>(icon.constScanLine(y)), size * 4);
            for (int y = size - 1; y >= 0; --y) {
                QByteArray row(maskStride, '\0');
                for (int x = 0; x < size; ++x)
                    if (qAlpha(icon.pixel(x, y)) == 0)
                        row[x / 8] = char(row[x / 8] | 0x80 >> x % 8);
                data.append(row);
            }
        }
        header.append(char(size & 0xFF)).append(char(size & 0xFF)).append('\0').append('\0'); // 256 is written 0
        put16(header, 1), put16(header, 32), put32(header, quint32(data.size()));
        put32(header, quint32(imagesStart + images.size()));
        images.append(data);
    }
    return header + images;
}

bool Save(const QImage &image, const QDir &dir, const QString &name, const char *format, int quality = -1)
{
    QString path = dir.filePath(name);
    if (!image.save(path, format, quality)) {
        std::fprintf(stderr, "SkinwellArt: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: SkinwellArt <output folder> [icon size ...]\n");
        return 2;
    }
    std::vector<int> iconSizes;
    for (int i = 2; i < argc; ++i) {
        bool number = false;
        int size = QString::fromLocal8Bit(argv[i]).toInt(&number);
        if (!number || size < 1 || size > 1024) {
            std::fprintf(stderr, "SkinwellArt: %s is not an icon size\n", argv[i]);
            return 2;
        }
        iconSizes.push_back(size);
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(".")) {
        std::fprintf(stderr, "SkinwellArt: cannot create %s\n", argv[1]);
        return 1;
    }
    bool ok = true;
    for (double ratio : Ratios) {
        // name.ext at ratio 1, name@1.5x.ext and name@2x.ext beside it.
        const QString suffix = ratio == 1 ? QString() : QString("@%1x").arg(ratio);
        auto name = [&](const char *base, const char *extension) { return base + suffix + "." + extension; };
        ok = ok && Save(Backdrop(ratio), dir, name("backdrop", "jpg"), "JPEG", 92) &&
             Save(Logo(ratio), dir, name("logo", "bmp"), "BMP") && Save(Title(ratio), dir, name("title", "jpg"), "JPEG", 95) &&
             Save(BigButton("INSTALL", ratio), dir, name("install", "png"), "PNG") &&
             Save(BigButton("Remove", ratio), dir, name("remove", "png"), "PNG") &&
             Save(BigButton("LOAD", ratio), dir, name("load", "png"), "PNG") &&
             Save(TabButton("Add downloaded livery", ratio), dir, name("tab-install", "png"), "PNG") &&
             Save(TabButton("Search for liveries online", ratio), dir, name("tab-catalogue", "png"), "PNG") &&
             Save(TabButton("Remove Liveries", ratio), dir, name("tab-removal", "png"), "PNG") &&
             Save(HelpButton(ratio), dir, name("help", "png"), "PNG") &&
             Save(CloseButton(ratio), dir, name("close", "png"), "PNG") &&
             Save(ComboArrow(ratio), dir, name("arrow", "png"), "PNG") && Save(Tick(ratio), dir, name("tick", "png"), "PNG");
    }
    // The default livery picture is a file of the working folder, shown at its natural size like
    // a package's own picture: one size.
    ok = ok && Save(Thumbnail(), dir, "thumbnail.jpg", "JPEG", 92);
    for (int size : iconSizes)
        ok = ok && Save(Icon(size), dir, QString("icon-%1.png").arg(size), "PNG");
    QFile ico(dir.filePath("Skinwell.ico"));
    const QByteArray icoBytes = IconFile();
    if (!ico.open(QIODevice::WriteOnly) || ico.write(icoBytes) != icoBytes.size() || !ico.flush()) {
        std::fprintf(stderr, "SkinwellArt: cannot write %s\n", qPrintable(ico.fileName()));
        ok = false;
    }
    return ok ? 0 : 1;
}
