#pragma once
// The window's own kinds of control: pictures drawn at their natural size from the top-left
// corner, clipped, never scaled; and bitmap buttons whose label is part of their face picture.
#include <QAbstractButton>
#include <QCheckBox>
#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <future>
#include <thread>

namespace skinwell {

// The contrast ratio of two colours by WCAG 2 (1 for equal colours, 21 for black on white).
double ContrastRatio(const QColor &a, const QColor &b);

// Keyboard cues, as Windows shows them: the focused control of a window marks its focus once the
// keyboard is used in the window (Tab, Shift+Tab, any key), and no longer after a mouse press in
// it, so a click leaves no focus mark behind. The mark is the control's dynamic property
// "focusMark"; the window's own controls draw it, and a style sheet can select it
// ([focusMark="true"]).
class FocusCues : public QObject {
    Q_OBJECT
public:
    explicit FocusCues(QWidget *window); // watches that window; owned by it
    bool Shown() const { return shown_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SetShown(bool shown);
    void Mark(QWidget *widget);
    QWidget *window_;
    bool shown_ = false;
};

// The fixed-size window stays at its size: a maximise or full-screen request (a window manager's
// menu or keys, a program's call) is taken back at once, so the window returns to its own state.
class KeepsItsSize : public QObject {
    Q_OBJECT
public:
    explicit KeepsItsSize(QWidget *window); // owned by the window

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *window_;
};

// Whether a control draws its focus mark now.
bool HasFocusMark(const QWidget *widget);

// The focus mark of the window's buttons and check box: a dotted rectangle whose dots are black
// and white by turns, so that it shows on the olive, navy and white faces alike.
void DrawFocusMark(QPainter &painter, const QRect &rect);

// A picture given as a file is decoded the first time it is needed: what the window shows at
// start is decoded on the way to its first paint (ArtDecodedAhead), and the hidden panels'
// pictures not at all.
// The window's artwork is drawn for several device pixel ratios (name@1.5x.ext, name@2x.ext beside
// name.ext): given as art, the picture is the one drawn for the screen's ratio, at its natural
// size in the window's pixels, so a high-resolution screen shows it as sharp as the text.
class DeferredImage {
public:
    void SetFile(const QString &file)
    {
        file_ = file;
        art_ = false;
        image_ = QImage();
        ahead_ = {};
    }
    void SetArt(const QString &file)
    {
        file_ = file;
        art_ = true;
        artRatio_ = 0;
        image_ = QImage();
        ahead_ = {};
    }
    void Set(const QImage &image)
    {
        file_.clear();
        art_ = false;
        image_ = image;
        ahead_ = {};
    }
    // The file of the artwork drawn for a device pixel ratio, while the picture is artwork that has
    // not been decoded for it; else empty.
    QString ArtToDecode(qreal deviceRatio) const;
    // The artwork for that ratio as decoded elsewhere: taken in place of decoding it here.
    void DecodedElsewhere(qreal deviceRatio, std::shared_future<QImage> picture);
    // The picture for a device pixel ratio.
    const QImage &Get(qreal deviceRatio = 1) const;
    // The ratio the artwork is drawn for that suits a screen's: 1, 1.5 or 2.
    static qreal ArtRatio(qreal deviceRatio);
    // The artwork's file drawn for a ratio: ":/art/logo.bmp" at 2 is ":/art/logo@2x.bmp".
    static QString ArtFile(const QString &file, qreal ratio);

private:
    mutable QString file_;
    bool art_ = false;
    mutable qreal artRatio_ = 0;
    mutable QImage image_;
    mutable std::shared_future<QImage> ahead_;
    qreal aheadRatio_ = 0;
};

class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget *parent = nullptr);
    void SetPicture(const QImage &picture);   // replaces the earlier picture
    void SetPictureFile(const QString &file); // the same, decoded when first needed
    void SetArt(const QString &file);         // the artwork drawn for the screen's pixel ratio
    const QImage &Picture() const { return picture_.Get(devicePixelRatioF()); }
    bool IsEmpty() const { return Picture().isNull(); }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    friend class ArtDecodedAhead;
    DeferredImage picture_;
};

// A face picture holds one image, or three of equal width side by side: normal, disabled, pressed.
class TBitBtn : public QAbstractButton {
    Q_OBJECT
public:
    explicit TBitBtn(QWidget *parent = nullptr);
    // Artwork drawn for the screen's pixel ratio, decoded when first needed.
    void SetGlyph(const QString &file, int imageCount);
    QImage FaceImage(bool pressed) const; // the image drawn for the state

protected:
    void paintEvent(QPaintEvent *event) override;
    // Return and keypad Enter press a focused button, as Space does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class ArtDecodedAhead;
    DeferredImage glyph_;
    int imageCount_ = 1;
};

// The artwork of the pictures and buttons that a window shows once it has been built (not those
// of its hidden panels), decoded on a thread of its own in their order while the window goes on
// to its first paint, so that the paint finds it decoded; each picture or button waits for its
// own alone. The decoding is the one DeferredImage does itself: the same file read the same way.
// The window keeps the object until it ends; its end waits for the thread.
class ArtDecodedAhead {
public:
    explicit ArtDecodedAhead(QWidget *window);
    ~ArtDecodedAhead();
    ArtDecodedAhead(const ArtDecodedAhead &) = delete;
    ArtDecodedAhead &operator=(const ArtDecodedAhead &) = delete;

private:
    std::thread thread_;
};

// The check box, marking its focus by the window's keyboard cues.
class TCheckBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace skinwell
