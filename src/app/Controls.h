#pragma once
// The window's own kinds of control: pictures drawn at their natural size from the top-left
// corner, clipped, never scaled; and bitmap buttons whose label is part of their face picture.
#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

namespace skinwell {

// The contrast ratio of two colours by WCAG 2 (1 for equal colours, 21 for black on white).
double ContrastRatio(const QColor &a, const QColor &b);

// A picture given as a file is decoded the first time it is needed: what the window shows at
// start is decoded as it is first painted, and the hidden panels' pictures not at all.
class DeferredImage {
public:
    void SetFile(const QString &file)
    {
        file_ = file;
        image_ = QImage();
    }
    void Set(const QImage &image)
    {
        file_.clear();
        image_ = image;
    }
    const QImage &Get() const
    {
        if (!file_.isEmpty()) {
            image_.load(file_);
            file_.clear();
        }
        return image_;
    }

private:
    mutable QString file_;
    mutable QImage image_;
};

class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget *parent = nullptr);
    void SetPicture(const QImage &picture);   // replaces the earlier picture
    void SetPictureFile(const QString &file); // the same, decoded when first needed
    const QImage &Picture() const { return picture_.Get(); }
    bool IsEmpty() const { return Picture().isNull(); }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    DeferredImage picture_;
};

// A face picture holds one image, or three of equal width side by side: normal, disabled, pressed.
class TBitBtn : public QAbstractButton {
    Q_OBJECT
public:
    explicit TBitBtn(QWidget *parent = nullptr);
    void SetGlyph(const QString &file, int imageCount); // decoded when first needed
    QImage FaceImage(bool pressed) const; // the image drawn for the state

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DeferredImage glyph_;
    int imageCount_ = 1;
};

} // namespace skinwell
