#pragma once

#include <QPlainTextEdit>
#include <QString>

#include "services/log.h"

class QSyntaxHighlighter;

// The on-screen log (SynEdit1): one entry per line, kept in memory only,
// "ERR" and "INF" drawn red where they stand as whole words, line numbers in
// a gutter. The user may edit the text by hand (without undo). It keeps at
// most a given number of lines, dropping the oldest first, so that a device
// that fails again and again for months cannot make it grow without bound.
class LogView : public QPlainTextEdit, public Log
{
    Q_OBJECT
public:
    explicit LogView(QWidget *parent = nullptr);

    void toLog(const QString &message, bool isError, bool withTime) override;
    QStringList lines() const;
    void clearLog();
    // The most lines kept; values below 1 are taken as 1.
    void setLineLimit(int lines);
    int lineLimit() const;

    int gutterWidth() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class LogGutter;
    void paintGutter(QPaintEvent *event);
    void updateGutterWidth();
    void updateGutter(const QRect &rect, int dy);

    QWidget *gutter_;
    QSyntaxHighlighter *highlighter_;
};
