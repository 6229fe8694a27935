#include "widgets/colorprogress.h"

#include <QPainter>

ColorProgress::ColorProgress(QWidget *parent)
    : QWidget(parent)
{
}

int ColorProgress::clamp(int v) const
{
    if (max_ < min_)
        return min_;
    return qBound(min_, v, max_);
}

void ColorProgress::setMinimum(int v)
{
    min_ = v;
    progress_ = clamp(progress_);
    update();
}

void ColorProgress::setMaximum(int v)
{
    max_ = v;
    progress_ = clamp(progress_);
    update();
}

void ColorProgress::setProgress(int v)
{
    progress_ = clamp(v);
    update();
}

void ColorProgress::setBackColor(const QColor &c)
{
    back_ = c;
    update();
}

void ColorProgress::setForeColor(const QColor &c)
{
    fore_ = c;
    update();
}

void ColorProgress::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), back_);
    // A range that is empty or reversed (a size of -1, say) draws no bar.
    if (max_ > min_) {
        const double part = double(progress_ - min_) / double(max_ - min_);
        p.fillRect(QRect(0, 0, int(width() * part), height()), fore_);
    }
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
