#pragma once
// The window's own kinds of control: pictures drawn at their natural size from the top-left
// corner, clipped, never scaled; and bitmap buttons whose label is part of their face picture.
#include <QAbstractButton>
#include <QImage>
#include <QWidget>

namespace skinwell {

class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget *parent = nullptr);
    void SetPicture(const QImage &picture); // replaces the earlier picture
    const QImage &Picture() const { return picture_; }
    bool IsEmpty() const { return picture_.isNull(); }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QImage picture_;
};

// A face picture holds one image, or three of equal width side by side: normal, disabled, pressed.
class TBitBtn : public QAbstractButton {
    Q_OBJECT
public:
    explicit TBitBtn(QWidget *parent = nullptr);
    void SetGlyph(const QImage &glyph, int imageCount);
    QImage FaceImage(bool pressed) const; // the image drawn for the state

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage glyph_;
    int imageCount_ = 1;
};

} // namespace skinwell
