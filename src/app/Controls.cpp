#include "app/Controls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>

namespace skinwell {

namespace {

double RelativeLuminance(const QColor &colour)
{
    auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

} // namespace

double ContrastRatio(const QColor &a, const QColor &b)
{
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TImage::TImage(QWidget *parent) : QWidget(parent) {}

void TImage::SetPicture(const QImage &picture)
{
    picture_.Set(picture);
    update();
}

void TImage::SetPictureFile(const QString &file)
{
    picture_.SetFile(file);
    update();
}

void TImage::paintEvent(QPaintEvent *)
{
    const QImage &picture = Picture();
    if (picture.isNull())
        return;
    // Natural size from the top-left corner; the widget's own rectangle clips the rest.
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), picture);
}

void TImage::mousePressEvent(QMouseEvent *event)
{
    // Taking the press makes the release come back here rather than to the window beneath.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void TImage::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    else
        QWidget::mouseReleaseEvent(event);
}

TBitBtn::TBitBtn(QWidget *parent) : QAbstractButton(parent) {}

void TBitBtn::SetGlyph(const QString &file, int imageCount)
{
    glyph_.SetFile(file);
    imageCount_ = imageCount == 3 ? 3 : 1;
    update();
}

QImage TBitBtn::FaceImage(bool pressed) const
{
    const QImage &glyph = glyph_.Get();
    if (glyph.isNull() || imageCount_ == 1)
        return glyph;
    // Normal, disabled and pressed images stand side by side.
    int width = glyph.width() / imageCount_;
    int index = pressed ? 2 : (isEnabled() ? 0 : 1);
    return glyph.copy(index * width, 0, width, glyph.height());
}

void TBitBtn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The button's own bevel first; the face picture covers it where it reaches.
    QStyleOptionButton option;
    option.initFrom(this);
    option.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    option.features = QStyleOptionButton::None;
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);

    QImage face = FaceImage(isDown());
    if (!face.isNull()) {
        // Centred as the classic bitmap button centres it: the offset truncates towards zero, so a
        // face one pixel larger than the button starts at its corner.
        int x = (width() - face.width()) / 2;
        int y = (height() - face.height()) / 2;
        painter.drawImage(QPoint(x, y), face);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

} // namespace skinwell
