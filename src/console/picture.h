// A picture control: shows its picture at the picture's own size from the
// top-left corner, neither stretched nor centred, clipped to the control.
// Without a picture it shows nothing, so the parent shows through.
#pragma once

#include <QImage>
#include <QWidget>

namespace rbu::console
{

class Picture : public QWidget
{
    Q_OBJECT

public:
    explicit Picture(QWidget *parent = nullptr);

    const QImage &picture() const { return image; }
    void setPicture(const QImage &picture);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage image;
};

} // namespace rbu::console
