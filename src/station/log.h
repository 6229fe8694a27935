#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QTime>

class QSyntaxHighlighter;

// One log line: optional "[hh:mm:ss]", then "[ERR]: " or "[INF]: ", then the
// message as it stands.
QString formatLogLine(const QString &message, bool isError, bool withTime, const QTime &now);

// Where the station's log lines go. The log view is the one implementation
// in the program; subsystem objects take this interface.
class Log
{
public:
    virtual ~Log() = default;
    virtual void toLog(const QString &message, bool isError, bool withTime) = 0;
};

// The on-screen log (SynEdit1): one entry per line, kept in memory only,
// "ERR" and "INF" drawn red where they stand as whole words, line numbers in
// a gutter. The user may edit the text by hand.
class LogView : public QPlainTextEdit, public Log
{
    Q_OBJECT
public:
    explicit LogView(QWidget *parent = nullptr);

    void toLog(const QString &message, bool isError, bool withTime) override;
    QStringList lines() const;
    void clearLog();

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
