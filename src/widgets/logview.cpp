/*
 * Makes a plain text edit serve as a Log. toLog appends one formatted line at the end, a block
 * limit drops the oldest lines, and KeywordHighlighter colours ERR and INF. A LogGutter child
 * draws line numbers in a left viewport margin whose width follows the number of digits in the
 * line count. On each updateRequest the gutter is scrolled or repainted in step with the text, and
 * its paintEvent calls back into paintGutter.
 */
#include "widgets/logview.h"

#include <QPainter>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>

#include "services/settings.h"

namespace {

// Keywords "ERR" and "INF" in red, only as whole words: identifier characters
// are the digits, the Latin letters and "_".
class KeywordHighlighter : public QSyntaxHighlighter
{
public:
    explicit KeywordHighlighter(QTextDocument *doc)
        : QSyntaxHighlighter(doc)
    {
        format_.setForeground(Qt::red);
    }

protected:
    void highlightBlock(const QString &text) override
    {
        const qsizetype n = text.size();
        // A three-character window slides along the line, and a hit next to an identifier
        // character is skipped. In "xERR ERR_ [INF]" only INF is coloured, and after a hit i moves
        // past the word.
        for (qsizetype i = 0; i + 3 <= n; ++i) {
            const QStringView word = QStringView(text).mid(i, 3);
            if (word != u"ERR" && word != u"INF")
                continue;
            if ((i > 0 && isIdentifier(text[i - 1])) || (i + 3 < n && isIdentifier(text[i + 3])))
                continue;
            setFormat(int(i), 3, format_);
            i += 2;
        }
    }

private:
    static bool isIdentifier(QChar c)
    {
        const char16_t u = c.unicode();
        return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
    }

    QTextCharFormat format_;
};

} // namespace

class LogGutter : public QWidget
{
public:
    // The gutter is a child of the view and gets its place in LogView::resizeEvent.
    explicit LogGutter(LogView *view) : QWidget(view), view_(view) {}
    QSize sizeHint() const override { return QSize(view_->gutterWidth(), 0); }

protected:
    void paintEvent(QPaintEvent *event) override { view_->paintGutter(event); }

private:
    LogView *view_;
};

LogView::LogView(QWidget *parent)
    : QPlainTextEdit(parent)
    , gutter_(new LogGutter(this))
    , highlighter_(new KeywordHighlighter(document()))
{
    setObjectName(QStringLiteral("SynEdit1"));
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(13);
    setFont(font);
    // Without wrapping, each entry is exactly one visual line and so matches one gutter number.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // Also ends the undo history, which would otherwise keep every line
    // ever written.
    setLineLimit(kDefaultLogLines);
    // Gaining a digit widens the margin, e.g. going from 9 to 10 lines.
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { updateGutterWidth(); });
    connect(this, &QPlainTextEdit::updateRequest, this, &LogView::updateGutter);
    updateGutterWidth();
}

void LogView::toLog(const QString &message, bool isError, bool withTime)
{
    const QString line = formatLogLine(message, isError, withTime, QTime::currentTime());
    // Append at the end without moving the user's caret or scroll position.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // The newline goes only between entries, so the first entry does not leave an empty first
    // line.
    cursor.insertText(document()->isEmpty() ? line : QStringLiteral("\n") + line);
}

QStringList LogView::lines() const
{
    // An empty log gives an empty list, not a list holding one empty string.
    if (document()->isEmpty())
        return {};
    return toPlainText().split(QLatin1Char('\n'));
}

void LogView::clearLog()
{
    clear();
}

void LogView::setLineLimit(int lines)
{
    // In QPlainTextEdit a maximum block count of 0 means no limit, so the floor of 1 keeps a limit
    // in force.
    setMaximumBlockCount(qMax(1, lines));
}

int LogView::lineLimit() const
{
    return maximumBlockCount();
}

int LogView::gutterWidth() const
{
    int digits = 1;
    // 1234 lines give 4 digits and a width of 8 pixels plus four widths of '9'.
    for (int n = qMax(1, blockCount()); n >= 10; n /= 10)
        ++digits;
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

void LogView::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect cr = contentsRect();
    // The gutter covers the left margin that updateGutterWidth reserves.
    gutter_->setGeometry(QRect(cr.left(), cr.top(), gutterWidth(), cr.height()));
}

void LogView::updateGutterWidth()
{
    setViewportMargins(gutterWidth(), 0, 0, 0);
}

void LogView::updateGutter(const QRect &rect, int dy)
{
    // dy is non-zero when the text scrolled, and the gutter then scrolls by the same number of
    // pixels. Otherwise only the changed strip is repainted.
    if (dy)
        gutter_->scroll(0, dy);
    else
        gutter_->update(0, rect.y(), gutter_->width(), rect.height());
}

void LogView::paintGutter(QPaintEvent *event)
{
    QPainter painter(gutter_);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    QTextBlock block = firstVisibleBlock();
    int number = block.blockNumber();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + qRound(blockBoundingRect(block).height());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    // Walks the blocks from the first visible one, in viewport coordinates, until past the
    // repainted area, drawing each 1-based number right-aligned.
    while (block.isValid() && top <= event->rect().bottom()) {
        if (block.isVisible() && bottom >= event->rect().top())
            painter.drawText(0, top, gutter_->width() - 4, fontMetrics().height(), Qt::AlignRight,
                             QString::number(number + 1));
        block = block.next();
        top = bottom;
        bottom = top + qRound(blockBoundingRect(block).height());
        ++number;
    }
}
