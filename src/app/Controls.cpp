#include "app/Controls.h"

#include <QApplication>
#include <QPointer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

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

FocusCues::FocusCues(QWidget *window) : QObject(window), window_(window)
{
    // Key and mouse presses go to the control under them, so the cues listen to the whole
    // program's events and keep those of their own window.
    qApp->installEventFilter(this);
}

bool FocusCues::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::FocusIn && type != QEvent::FocusOut)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != window_)
        return false;
    if (type == QEvent::KeyPress)
        SetShown(true);
    else if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
        SetShown(false);
    else
        // Focus moves after the key or the press that moved it, so the control it reaches marks
        // itself by the cues as they stand then; the control it leaves drops its mark.
        QMetaObject::invokeMethod(
            this, [this, target = QPointer<QWidget>(widget)] {
                if (target)
                    Mark(target);
            },
            Qt::QueuedConnection);
    return false;
}

void FocusCues::SetShown(bool shown)
{
    if (shown_ == shown)
        return;
    shown_ = shown;
    if (QWidget *focus = window_->focusWidget())
        Mark(focus);
}

void FocusCues::Mark(QWidget *widget)
{
    const bool mark = shown_ && widget->hasFocus();
    if (widget->property("focusMark").toBool() == mark)
        return;
    widget->setProperty("focusMark", mark);
    // A style sheet selecting the property applies anew only when the control is polished again.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

KeepsItsSize::KeepsItsSize(QWidget *window) : QObject(window), window_(window) { window->installEventFilter(this); }

bool KeepsItsSize::eventFilter(QObject *watched, QEvent *event)
{
    const Qt::WindowStates sizing = Qt::WindowMaximized | Qt::WindowFullScreen;
    if (watched == window_ && event->type() == QEvent::WindowStateChange && (window_->windowState() & sizing))
        // After the change has been handled, so the window manager sees the request answered.
        QMetaObject::invokeMethod(
            this, [this, sizing] { window_->setWindowState(window_->windowState() & ~sizing); },
            Qt::QueuedConnection);
    return false;
}

bool HasFocusMark(const QWidget *widget) { return widget->hasFocus() && widget->property("focusMark").toBool(); }

void DrawFocusMark(QPainter &painter, const QRect &rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.setPen(QPen(QBrush(Qt::white, Qt::Dense4Pattern), 1));
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

namespace {

// The artwork's file drawn for a ratio, decoded.
QImage DecodeArt(const QString &file, qreal ratio)
{
    QImage image;
    image.load(file);
    image.setDevicePixelRatio(ratio);
    return image;
}

} // namespace

const QImage &DeferredImage::Get(qreal deviceRatio) const
{
    if (art_) {
        const qreal ratio = ArtRatio(deviceRatio);
        if (ratio != artRatio_) {
            const QImage ahead = ahead_.valid() && aheadRatio_ == ratio ? ahead_.get() : QImage();
            image_ = ahead.isNull() ? DecodeArt(ArtFile(file_, ratio), ratio) : ahead;
            ahead_ = {};
            artRatio_ = ratio;
        }
    } else if (!file_.isEmpty()) {
        image_.load(file_);
        file_.clear();
    }
    return image_;
}

QString DeferredImage::ArtToDecode(qreal deviceRatio) const
{
    const qreal ratio = ArtRatio(deviceRatio);
    return art_ && ratio != artRatio_ ? ArtFile(file_, ratio) : QString();
}

void DeferredImage::DecodedElsewhere(qreal deviceRatio, std::shared_future<QImage> picture)
{
    ahead_ = std::move(picture);
    aheadRatio_ = ArtRatio(deviceRatio);
}

ArtDecodedAhead::ArtDecodedAhead(QWidget *window)
{
    std::vector<std::packaged_task<QImage()>> decodings;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(window))
            continue;
        DeferredImage *picture = nullptr;
        if (auto *image = qobject_cast<TImage *>(widget))
            picture = &image->picture_;
        else if (auto *button = qobject_cast<TBitBtn *>(widget))
            picture = &button->glyph_;
        const qreal ratio = widget->devicePixelRatioF();
        const QString file = picture ? picture->ArtToDecode(ratio) : QString();
        if (file.isEmpty())
            continue;
        // A picture that fails here is decoded again where it is drawn, which then fails as it would
        // have without this.
        decodings.emplace_back([file, art = DeferredImage::ArtRatio(ratio)] {
            try {
                return DecodeArt(file, art);
            } catch (...) {
                return QImage();
            }
        });
        picture->DecodedElsewhere(ratio, decodings.back().get_future().share());
    }
    if (!decodings.empty())
        thread_ = std::thread([decodings = std::move(decodings)]() mutable {
            for (std::packaged_task<QImage()> &decoding : decodings)
                decoding();
        });
}

ArtDecodedAhead::~ArtDecodedAhead()
{
    if (thread_.joinable())
        thread_.join();
}

qreal DeferredImage::ArtRatio(qreal deviceRatio)
{
    if (deviceRatio <= 1.0)
        return 1.0;
    return deviceRatio <= 1.5 ? 1.5 : 2.0;
}

QString DeferredImage::ArtFile(const QString &file, qreal ratio)
{
    if (ratio == 1.0)
        return file;
    const qsizetype dot = file.lastIndexOf('.');
    const qsizetype slash = file.lastIndexOf('/');
    const QString suffix = QString("@%1x").arg(ratio);
    return dot > slash ? file.left(dot) + suffix + file.mid(dot) : file + suffix;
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

void TImage::SetArt(const QString &file)
{
    picture_.SetArt(file);
    update();
}

// A picture drawn for another pixel ratio than the screen's (a package's own picture on a
// high-resolution screen, the artwork at 1.25) is scaled smoothly to its natural size.
static void DrawAtNaturalSize(QPainter &painter, QPoint at, const QImage &picture, qreal deviceRatio)
{
    if (picture.devicePixelRatio() != deviceRatio)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(at, picture);
}

void TImage::paintEvent(QPaintEvent *event)
{
    const QImage &picture = Picture();
    if (picture.isNull())
        return;
    // Natural size from the top-left corner; the widget's own rectangle clips the rest. The
    // region to paint is drawn a rectangle at a time: the backdrop lies beneath the panels and
    // buttons, and through a clip of many rectangles Qt blends a large picture line by line on a
    // pool of threads it starts for that, where within one rectangle it copies the picture.
    QPainter painter(this);
    for (const QRect &rect : event->region()) {
        painter.setClipRect(rect);
        DrawAtNaturalSize(painter, QPoint(0, 0), picture, devicePixelRatioF());
    }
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
    glyph_.SetArt(file);
    imageCount_ = imageCount == 3 ? 3 : 1;
    update();
}

QImage TBitBtn::FaceImage(bool pressed) const
{
    const QImage &glyph = glyph_.Get(devicePixelRatioF());
    if (glyph.isNull() || imageCount_ == 1)
        return glyph;
    // Normal, disabled and pressed images stand side by side.
    int width = glyph.width() / imageCount_;
    int index = pressed ? 2 : (isEnabled() ? 0 : 1);
    QImage face = glyph.copy(index * width, 0, width, glyph.height());
    face.setDevicePixelRatio(glyph.devicePixelRatio());
    return face;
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
        const QSize natural = face.deviceIndependentSize().toSize();
        int x = (width() - natural.width()) / 2;
        int y = (height() - natural.height()) / 2;
        DrawAtNaturalSize(painter, QPoint(x, y), face, devicePixelRatioF());
    }
    if (HasFocusMark(this)) {
        // Inside the face's rim; the tab buttons' strip is lower, so their mark stands closer.
        const int inset = height() >= 24 ? 4 : 2;
        DrawFocusMark(painter, rect().adjusted(inset, inset, -inset, -inset));
    }
}

void TBitBtn::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void TCheckBox::paintEvent(QPaintEvent *)
{
    // The style's own focus rectangle would show after a click too; the mark follows the cues.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.state &= ~QStyle::State_HasFocus;
    painter.drawControl(QStyle::CE_CheckBox, option);
    if (HasFocusMark(this)) {
        QStyleOptionButton focus = option;
        focus.state |= QStyle::State_HasFocus;
        QRect around = style()->subElementRect(QStyle::SE_CheckBoxFocusRect, &focus, this);
        DrawFocusMark(painter, around.intersected(rect()));
    }
}

} // namespace skinwell
