/*
 * Paints the demo world's pictures with QPainter into opaque RGB images and encodes them as file
 * bytes. Texture sheets place their shapes as fractions of the requested size, while side views
 * and the default thumbnail use fixed coordinates on a 256 x 128 canvas. The outlines of fuselage
 * and fin are shared by those two, so a change to a path shows in both. Painting runs back to
 * front, and later shapes rely on covering earlier ones. Because text is drawn, a QGuiApplication
 * has to exist before the functions that use Font are called.
 */
#include "DemoArt.h"

#include <QBuffer>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace skinwell::demo {

namespace {

const QColor Olive(103, 119, 31);
const QColor PanelFace(233, 247, 213);

// The height is in pixels, not points, so text keeps its proportion to the picture whatever the
// screen's DPI. The serif hint steers Qt's substitute when the named family is not installed.
QFont Font(int pixelHeight, bool bold)
{
    QFont font("URW Bookman");
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

// Faint rivet rows and panel seams, so a sheet reads as a texture and not as a flat fill.
void DrawPanelLines(QPainter &p, int size, const QColor &base)
{
    // Shades derive from the base colour, so the lines stay faint on light and dark schemes alike.
    // With a size of 256 the step is 32 and seams fall at 32, 64 and so on up to 224. The size
    // must be at least 8, since a step of 0 would never advance the loops.
    QColor seam = base.darker(125);
    seam.setAlpha(140);
    p.setPen(QPen(seam, 1));
    const int step = size / 8;
    for (int x = step; x < size; x += step)
        p.drawLine(x, 0, x, size);
    QColor rivet = base.darker(140);
    rivet.setAlpha(120);
    p.setPen(Qt::NoPen);
    p.setBrush(rivet);
    // Rows start half a step down, at 16, 48 and so on for a size of 256, with a dot of radius 0.8
    // at intervals of 6 pixels.
    for (int y = step / 2; y < size; y += step)
        for (int x = 3; x < size; x += 6)
            p.drawEllipse(QPointF(x, y), 0.8, 0.8);
}

// Outline in side view coordinates, nose at the left. The last curve ends on the starting point,
// so closing the path adds no visible edge.
QPainterPath FuselagePath(AirframeKind kind)
{
    QPainterPath path;
    if (kind == AirframeKind::Jet) {
        path.moveTo(28, 62);
        path.cubicTo(34, 48, 52, 44, 80, 44);
        path.lineTo(196, 46);
        path.lineTo(232, 52);
        path.lineTo(232, 60);
        path.cubicTo(200, 68, 160, 72, 80, 72);
        path.cubicTo(50, 72, 32, 70, 28, 62);
    } else {
        path.moveTo(40, 60);
        path.cubicTo(42, 48, 56, 44, 78, 44);
        path.lineTo(130, 44);
        path.cubicTo(160, 46, 196, 52, 222, 54);
        path.lineTo(222, 60);
        path.cubicTo(190, 66, 150, 72, 90, 72);
        path.cubicTo(58, 72, 42, 68, 40, 60);
    }
    path.closeSubpath();
    return path;
}

// The base corners dip just below the fuselage's top edge (for the jet, 47 against 46 at x = 196).
// Filling the body after the fin therefore hides the join.
QPainterPath FinPath(AirframeKind kind)
{
    QPainterPath fin;
    if (kind == AirframeKind::Jet) {
        fin.moveTo(196, 47);
        fin.lineTo(218, 14);
        fin.lineTo(234, 14);
        fin.lineTo(230, 53);
    } else {
        fin.moveTo(186, 51);
        fin.lineTo(206, 20);
        fin.lineTo(220, 20);
        fin.lineTo(222, 55);
    }
    fin.closeSubpath();
    return fin;
}

} // namespace

// A part name other than "fuselage" or "wings" falls through to the tail sheet, so a misspelt name
// yields a picture and no error.
QImage DrawTexture(const QString &part, const Scheme &scheme, int size)
{
    QImage image(size, size, QImage::Format_RGB888);
    image.fill(scheme.base);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawPanelLines(p, size, scheme.base);
    if (part == "fuselage") {
        p.setPen(Qt::NoPen);
        p.setBrush(scheme.stripe);
        p.drawRect(QRectF(0, size * 0.42, size, size * 0.10));
        p.setBrush(scheme.accent);
        p.drawRect(QRectF(0, size * 0.55, size, size * 0.04));
        // Cabin windows along the upper half.
        p.setBrush(QColor(40, 52, 64));
        // For a size of 256 this runs from 42 in steps of 21 while below 213, giving nine windows,
        // the last at 210. The integer step needs a size of at least 12.
        for (int x = size / 6; x < size * 5 / 6; x += size / 12)
            p.drawRoundedRect(QRectF(x, size * 0.30, size / 22.0, size / 16.0), 2, 2);
        p.setPen(scheme.stripe.darker(150));
        p.setFont(Font(size / 9, true));
        p.drawText(QRectF(0, size * 0.66, size, size * 0.16), Qt::AlignCenter, scheme.mark);
    } else if (part == "wings") {
        p.setPen(Qt::NoPen);
        p.setBrush(scheme.accent);
        p.drawRect(QRectF(0, 0, size * 0.12, size));
        p.drawRect(QRectF(size * 0.88, 0, size * 0.12, size));
        p.setBrush(scheme.stripe);
        p.drawRect(QRectF(0, size * 0.47, size, size * 0.06));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(scheme.accent);
        QPolygonF fin;
        fin << QPointF(size * 0.1, size * 0.95) << QPointF(size * 0.55, size * 0.08)
            << QPointF(size * 0.9, size * 0.08) << QPointF(size * 0.9, size * 0.95);
        p.drawPolygon(fin);
        // The letter takes the base colour because it lies on the accent-coloured fin.
        p.setPen(scheme.base);
        p.setFont(Font(size / 4, true));
        p.drawText(QRectF(size * 0.35, size * 0.3, size * 0.55, size * 0.5), Qt::AlignCenter, "Z");
    }
    return image;
}

// A new QImage has undefined pixels, so each branch first fills the whole rectangle. Names other
// than "glass" and "gauges" give the interior sheet.
QImage DrawBaseTexture(const QString &part, int size)
{
    QImage image(size, size, QImage::Format_RGB888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (part == "glass") {
        QLinearGradient sky(0, 0, size, size);
        sky.setColorAt(0, QColor(70, 96, 120));
        sky.setColorAt(1, QColor(150, 180, 200));
        p.fillRect(image.rect(), sky);
        p.setPen(QPen(QColor(255, 255, 255, 90), size / 40.0));
        // Four parallel glints, each leaning right by a fifth of the size from bottom to top.
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(size * (0.1 + 0.2 * i), size), QPointF(size * (0.3 + 0.2 * i), 0));
    } else if (part == "gauges") {
        p.fillRect(image.rect(), QColor(30, 30, 32));
        p.setPen(QPen(QColor(230, 230, 230), 2));
        // A size of 128 gives cells of 42 and dials 30 across; the 2 pixels left over stay
        // background.
        const int cell = size / 3;
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                QRectF dial(col * cell + 6, row * cell + 6, cell - 12, cell - 12);
                p.drawEllipse(dial);
                // The needle's slope follows row + col - 2, which runs from -2 to 2: the first
                // dial points right and down, the last right and up, and those on the middle
                // diagonal lie level.
                p.drawLine(dial.center(), dial.center() + QPointF(cell * 0.3, -cell * 0.1 * (row + col - 2)));
            }
    } else {
        p.fillRect(image.rect(), QColor(96, 88, 80));
        p.setPen(QPen(QColor(120, 112, 100), 1));
        for (int y = 0; y < size; y += 4)
            p.drawLine(0, y, size, y);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 54, 48));
        p.drawRoundedRect(QRectF(size * 0.1, size * 0.2, size * 0.35, size * 0.6), 8, 8);
        p.drawRoundedRect(QRectF(size * 0.55, size * 0.2, size * 0.35, size * 0.6), 8, 8);
    }
    return image;
}

// Layers go on from back to front: sky and caption strip, wing, fin, body, stripes, windows and
// engine, then the lettering. Moving a step changes what it covers.
QImage DrawSideView(AirframeKind kind, const Scheme &scheme, const QString &caption, const QString &badge)
{
    QImage image(256, 128, QImage::Format_RGB888);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, 100);
    sky.setColorAt(0, QColor(150, 196, 232));
    sky.setColorAt(1, QColor(226, 240, 250));
    p.fillRect(QRect(0, 0, 256, 100), sky);
    p.fillRect(QRect(0, 100, 256, 28), PanelFace);
    p.fillRect(QRect(0, 100, 256, 2), Olive);

    const QPainterPath body = FuselagePath(kind);
    const QPainterPath fin = FinPath(kind);
    p.setPen(QPen(QColor(50, 50, 50), 1));

    // Far wing first, so the fuselage covers its root.
    p.setBrush(scheme.base.darker(115));
    if (kind == AirframeKind::Jet)
        p.drawPolygon(QPolygonF({QPointF(96, 64), QPointF(150, 64), QPointF(180, 82), QPointF(166, 84)}));
    else
        p.drawRect(QRectF(84, 40, 64, 6));

    p.setBrush(scheme.accent);
    p.drawPath(fin);
    p.setBrush(scheme.base);
    p.drawPath(body);

    // The clip cuts the straight bands to the fuselage outline. It has to be undone before the
    // engine and gear are drawn, as they reach outside the body and would be cut off.
    p.save();
    p.setClipPath(body);
    p.setPen(Qt::NoPen);
    p.setBrush(scheme.stripe);
    p.drawRect(QRectF(0, 58, 256, 6));
    p.setBrush(scheme.accent);
    p.drawRect(QRectF(0, 65, 256, 2));
    p.restore();

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 52, 64));
    if (kind == AirframeKind::Jet) {
        p.drawPolygon(QPolygonF({QPointF(38, 52), QPointF(50, 47), QPointF(56, 52)}));
        for (int x = 70; x < 170; x += 13)
            p.drawRoundedRect(QRectF(x, 50, 6, 6), 2, 2);
        p.setPen(QPen(QColor(50, 50, 50), 1));
        p.setBrush(scheme.accent);
        // The engine pod spans y 36 to 48, overlapping the fuselage's upper edge near y 46, so it
        // must follow the body.
        p.drawRoundedRect(QRectF(164, 36, 40, 12), 6, 6);
    } else {
        p.drawPolygon(QPolygonF({QPointF(70, 46), QPointF(84, 40), QPointF(120, 40), QPointF(122, 50),
                                 QPointF(70, 52)}));
        p.setPen(QPen(QColor(50, 50, 50), 1));
        p.setBrush(scheme.accent);
        p.drawEllipse(QRectF(34, 52, 12, 12));
        // The half-transparent blade is centred on y 58 like the spinner behind it, which shows
        // through.
        p.setBrush(QColor(60, 60, 60, 120));
        p.drawRoundedRect(QRectF(36, 30, 3, 56), 1.5, 1.5);
        // Fixed gear.
        p.setPen(QPen(QColor(60, 60, 60), 2));
        p.drawLine(QPointF(98, 72), QPointF(94, 88));
        p.setBrush(QColor(30, 30, 30));
        p.drawEllipse(QRectF(89, 86, 10, 10));
    }

    p.setPen(scheme.stripe.darker(160));
    p.setFont(Font(9, true));
    // Both boxes end at or above y 58, where the stripe begins, so the mark does not run into it.
    const QRectF markBox = kind == AirframeKind::Jet ? QRectF(170, 48, 52, 10) : QRectF(120, 44, 60, 12);
    p.drawText(markBox, Qt::AlignCenter, scheme.mark);

    // An empty badge, the default, leaves out the box as well as the text.
    if (!badge.isEmpty()) {
        p.setPen(Qt::NoPen);
        p.setBrush(Olive);
        p.drawRoundedRect(QRectF(6, 6, 70, 16), 4, 4);
        p.setPen(Qt::white);
        p.setFont(Font(10, true));
        p.drawText(QRectF(6, 6, 70, 16), Qt::AlignCenter, badge);
    }

    p.setPen(Olive);
    p.setFont(Font(13, true));
    p.drawText(QRectF(4, 102, 248, 26), Qt::AlignCenter, caption);
    return image;
}

QImage DrawDefaultThumbnail()
{
    QImage image(256, 128, QImage::Format_RGB888);
    image.fill(PanelFace);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Olive, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1, 1, 254, 126));
    // Raising the aircraft by 8 puts its belly at y 64, clear of the text box that starts at 86.
    p.drawPath(FuselagePath(AirframeKind::Jet).translated(0, -8));
    p.drawPath(FinPath(AirframeKind::Jet).translated(0, -8));
    p.setFont(Font(14, true));
    p.drawText(QRectF(0, 86, 256, 30), Qt::AlignCenter, "No picture");
    return image;
}

// The format is compared exactly: "BMP" is converted to 24-bit first, while another name is saved
// as it is with quality 90.
QByteArray EncodePicture(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool bmp = qstrcmp(format, "BMP") == 0;
    const bool ok = bmp ? image.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP")
                        : image.save(&buffer, format, 90);
    // A failed save may have left part of a file in the buffer, so it is dropped and callers need
    // only test for emptiness.
    return ok ? bytes : QByteArray();
}

} // namespace skinwell::demo
