/*
 * Draws a circle centred in the widget, as wide as its smaller side, filled with brush_ and
 * outlined by a one-pixel pen_.
 */
#include "widgets/lamp.h"

#include <QPainter>

Lamp::Lamp(QWidget *parent)
    : QWidget(parent)
{
}

void Lamp::setBrushColor(const QColor &c)
{
    if (c == brush_)
        return;
    brush_ = c;
    update();
}

void Lamp::setPenColor(const QColor &c)
{
    if (c == pen_)
        return;
    pen_ = c;
    update();
}

void Lamp::paintEvent(QPaintEvent *)
{
    const int side = qMin(width(), height());
    if (side <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(pen_, 1));
    p.setBrush(brush_);
    // A 30x20 widget gives a 19x19 circle at (5.5, 0.5).
    const QRectF circle((width() - side) / 2.0 + 0.5, (height() - side) / 2.0 + 0.5, side - 1, side - 1);
    p.drawEllipse(circle);
}
