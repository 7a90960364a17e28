#pragma once
// The demo world's pictures, drawn with QPainter: livery textures, package thumbnails, catalogue
// previews and the working folder's default thumbnail.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

namespace skinwell::demo {

// The colours and marks of one paint scheme.
struct Scheme {
    QColor base;      // fuselage and wings
    QColor stripe;    // the cheat line along the fuselage
    QColor accent;    // tail, wing tips, engine
    QString mark;     // registration painted on the fuselage
};

enum class AirframeKind { Propeller, Jet };

// A square texture sheet: "fuselage", "wings" or "tail" in the scheme's colours.
QImage DrawTexture(const QString &part, const Scheme &scheme, int size);

// A shared base sheet of an FSX product's texbase folder: "interior", "glass" or "gauges".
QImage DrawBaseTexture(const QString &part, int size);

// A 256 x 128 side view of the aircraft in the scheme, with a caption below it.
QImage DrawSideView(AirframeKind kind, const Scheme &scheme, const QString &caption, const QString &badge = {});

// The picture shown where a package or a catalogue livery has none of its own (256 x 128).
QImage DrawDefaultThumbnail();

// The picture's bytes as a 24-bit BMP ("BMP") or a JPEG ("JPG"); empty when encoding fails.
QByteArray EncodePicture(const QImage &image, const char *format);

} // namespace skinwell::demo
