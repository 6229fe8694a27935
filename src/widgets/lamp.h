#pragma once

#include <QColor>
#include <QWidget>

// A circle lamp: a filled circle, as large as the smaller side allows,
// centred in the widget, with a fill colour and an outline colour.
class Lamp : public QWidget
{
    Q_OBJECT
public:
    explicit Lamp(QWidget *parent = nullptr);

    QColor brushColor() const { return brush_; }
    QColor penColor() const { return pen_; }
    // Both repaint only when the colour changes.
    void setBrushColor(const QColor &c);
    void setPenColor(const QColor &c);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor brush_ = Qt::white;
    QColor pen_ = Qt::black;
};
