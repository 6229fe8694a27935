#pragma once

#include <QColor>
#include <QWidget>

// A bar with background and foreground colour, a minimum, a maximum and a
// progress that is kept between the two. Optionally it writes the progress
// as a percentage over the bar, in its font and text colour (WindowText).
// Setting what it already holds repaints nothing.
class ColorProgress : public QWidget
{
    Q_OBJECT
public:
    explicit ColorProgress(QWidget *parent = nullptr);

    int minimum() const { return min_; }
    int maximum() const { return max_; }
    int progress() const { return progress_; }
    void setMinimum(int v);
    void setMaximum(int v);
    void setProgress(int v);

    QColor backColor() const { return back_; }
    QColor foreColor() const { return fore_; }
    void setBackColor(const QColor &c);
    void setForeColor(const QColor &c);

    bool showText() const { return showText_; }
    void setShowText(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int clamp(int v) const;

    int min_ = 0;
    int max_ = 100;
    int progress_ = 0;
    QColor back_ = Qt::white;
    QColor fore_ = QColor(0, 0, 160);
    bool showText_ = false;
};
