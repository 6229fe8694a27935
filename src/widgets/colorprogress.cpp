/*
 * Implements the colour bar. Each setter stores only a changed value and then schedules a repaint,
 * and a change of either bound re-clamps the progress. Painting fills the background, then a
 * foreground strip sized by the progress within the range, then the optional centred percentage,
 * then a frame.
 */
#include "widgets/colorprogress.h"

#include <QPainter>

ColorProgress::ColorProgress(QWidget *parent)
    : QWidget(parent)
{
}

int ColorProgress::clamp(int v) const
{
    // With a reversed range, every value becomes the minimum, since qBound needs min <= max.
    if (max_ < min_)
        return min_;
    return qBound(min_, v, max_);
}

void ColorProgress::setMinimum(int v)
{
    if (v == min_)
        return;
    min_ = v;
    // The stored progress is pulled into the new range; for example, progress 80 with a new
    // minimum of 90 becomes 90.
    progress_ = clamp(progress_);
    update();
}

void ColorProgress::setMaximum(int v)
{
    if (v == max_)
        return;
    max_ = v;
    progress_ = clamp(progress_);
    update();
}

void ColorProgress::setProgress(int v)
{
    // Clamped before the comparison, so a value out of range that clamps to the present progress
    // repaints nothing.
    v = clamp(v);
    if (v == progress_)
        return;
    progress_ = v;
    update();
}

void ColorProgress::setBackColor(const QColor &c)
{
    if (c == back_)
        return;
    back_ = c;
    update();
}

void ColorProgress::setForeColor(const QColor &c)
{
    if (c == fore_)
        return;
    fore_ = c;
    update();
}

void ColorProgress::setShowText(bool on)
{
    if (on == showText_)
        return;
    showText_ = on;
    update();
}

void ColorProgress::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), back_);
    // A range that is empty or reversed (a size of -1, say) draws no bar.
    if (max_ > min_) {
        // Example: min 0, max 200 and progress 50 give a part of 0.25, a strip a quarter of the
        // width, and the text "25%".
        const double part = double(progress_ - min_) / double(max_ - min_);
        p.fillRect(QRect(0, 0, int(width() * part), height()), fore_);
        if (showText_) {
            p.setPen(palette().color(QPalette::WindowText));
            p.setFont(font());
            p.drawText(rect(), Qt::AlignCenter, QStringLiteral("%1%").arg(int(part * 100.0)));
        }
    }
    p.setPen(palette().color(QPalette::Mid));
    // Shrunk by one pixel so that the frame's right and bottom edges fall inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
