/*
 * Serves the rack's port. The receive event gathers bytes until a "}" arrives, then either passes
 * the message on as it is, or answers a "$" with the slot 11 set-points and parses each slot row
 * of the `corzina` dataset out of the message into table `main`. Zapis walks the slot rows, finds
 * each slot's block in a working text, removes it and hands the segment to Adding, which updates
 * one `main` row per channel. work_ and workShown_ are shared with showWork, so the working text
 * is emitted only when it changed since it was last shown.
 */
#include "devices/rack_listener.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QSqlQuery>
#include <QThread>

#include <stdexcept>

#include "devices/rack.h"
#include "devices/serialport.h"
#include "services/columns.h"
#include "services/dataset.h"
#include "services/dbconnection.h"
#include "services/log.h"
#include "services/wait.h"

namespace {

QString timeOfDay()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

// The slot number as the statements take it: a whole number when the text
// is one.
QVariant slotParameter(const QString &slot)
{
    // A slot "11" is bound as the integer 11; text that is not a whole number, such as "11a", is
    // bound as the text itself.
    bool ok = false;
    const int n = slot.toInt(&ok);
    return ok ? QVariant(n) : QVariant(slot);
}

} // namespace

RackListener::RackListener(SerialPort &port, DbConnection &db, Dataset &corzina, Log &log, QObject *parent)
    : QObject(parent)
    , port_(port)
    , db_(db)
    , corzina_(corzina)
    , log_(log)
{
    setObjectName(QStringLiteral("rack"));
}

void RackListener::traceLine(const QString &line)
{
    Q_EMIT traced(line);
}

void RackListener::showWork()
{
    // workShown_ is reset wherever work_ changes, so repeated calls between two changes emit the
    // text once.
    if (workShown_)
        return;
    Q_EMIT workTextChanged(work_);
    workShown_ = true;
}

void RackListener::SSCorzinaRxData()
{
    QByteArray bytes;
    processPendingEvents();

    // Collect one message up to its "}". No window events run here; a
    // message that does not end in time is dropped.
    try {
        const QDeadlineTimer deadline(kMessageWaitMs);
        for (;;) {
            const qsizetype before = bytes.size();
            bytes += port_.recvAll();
            if (bytes.indexOf('}', before) >= 0)
                break;
            if (deadline.hasExpired())
                return;
            const int left = int(qMax<qint64>(1, deadline.remainingTime()));
            // Only blanks or line ends so far (the tail of the last message, or
            // an event for bytes an earlier one took): when nothing follows at
            // once there is no message to wait for.
            const bool blanksOnly = bytes.trimmed().isEmpty();
            // With 2900 ms left and only "\r\n" received, the wait is cut to kBlankWaitMs. A
            // time-out there ends the event, while a time-out after real bytes goes round again
            // until the deadline.
            if (!port_.waitForData(blanksOnly ? qMin(left, kBlankWaitMs) : left)) {
                if (!port_.isOpen() || blanksOnly)
                    return;
                // A line in error answers at once: do not spin on it.
                QThread::msleep(ulong(qMin(left, 20)));
            }
        }
    } catch (...) {
        // recvAll throws on a closed port; whatever part of the message was gathered is then
        // dropped.
        return;
    }
    const QString text = QString::fromLatin1(bytes);

    // With listenAll set, the message is only shown; it is neither answered nor written to the
    // database.
    if (options_.listenAll) {
        Q_EMIT messageHeard(text);
        return;
    }

    try {
        // The set-point trace needs both the end mark of slot 11 and the start of the set-point
        // line with its "+" sign.
        if (options_.readSetpoints && text.contains(QLatin1String(">11>"))
            && text.contains(QLatin1String("ustavka = <11<+")))
            traceLine(QLatin1Char('[') + timeOfDay() + QStringLiteral("] ustavka = ")
                      + Poisk(text, QStringLiteral("<11<"), QStringLiteral(">11>")));
    } catch (...) {
        return;
    }

    try {
        processPendingEvents();
        // The answer to "$" goes out before the message is shown and parsed, so the rack gets its
        // set-points even when the parse later throws.
        if (text.contains(QLatin1Char('$')))
            setUstavki();
        Q_EMIT messageShown(text);
        processPendingEvents();
        Zapis(text);
    } catch (...) {
        // A message that cannot be answered or parsed is left as it is.
    }
}

void RackListener::setUstavki()
{
    const bool trace = options_.readSetpoints;
    if (trace)
        traceLine(QLatin1Char('[') + timeOfDay() + QStringLiteral("] Запрос уставок"));
    // Without a database connection nothing is sent, not even an empty list.
    if (!db_.connected())
        return;
    QSqlQuery q = db_.exec(QStringLiteral("SELECT main.ref FROM main WHERE main.slot = 11 ORDER BY main.number"));
    QList<QVariant> refs;
    while (q.next()) {
        processPendingEvents();
        refs.append(q.value(0));
    }
    const QString list = rackSetpointList(refs);
    processPendingEvents();
    // The trace reports the byte count that sendText returns, and that count includes the carriage
    // return.
    const qint64 written = port_.sendText(list + QLatin1Char('\r'));
    if (trace)
        traceLine(QLatin1Char('[') + timeOfDay() + QStringLiteral("] RX: ") + QString::number(written)
                  + QStringLiteral(" text: ") + list + QLatin1Char('\r'));
}

void RackListener::Zapis(const QString &message)
{
    if (!corzina_.isOpen())
        return;
    // Memo2 shows the working text as the parse leaves it, also when a slot
    // write fails half-way.
    struct ShowAtEnd {
        // The destructor runs on a return and on an exception alike, so Memo2 gets the working
        // text even when Adding throws.
        RackListener *self;
        ~ShowAtEnd() { self->showWork(); }
    } showAtEnd{this};

    work_.clear();
    workShown_ = false;
    const int rows = corzina_.rowCount();
    for (int row = 0; row < rows; ++row) {
        showWork();
        processPendingEvents();
        // Each row appends the whole message, with carriage returns removed. Adding clears the
        // text after each slot it writes, so text is carried into the next row only from rows that
        // ended before that clear.
        work_ += message;
        work_.remove(QLatin1Char('\r'));
        workShown_ = false;

        const QString num = readText(corzina_.field(row, QStringLiteral("num")));
        const int count = readInt(corzina_.field(row, QStringLiteral("col_look")));
        const int width = readInt(corzina_.field(row, QStringLiteral("dlina_look")));
        const QString dev = readText(corzina_.field(row, QStringLiteral("dev")));
        // A row without a module, or whose lookups give a channel count or width of 0, is skipped.
        if (dev.isEmpty() || count == 0 || width == 0)
            continue;

        showWork();
        processPendingEvents();
        const auto block = findRackBlock(work_, rackStartMark(num), rackEndMark(num));
        // An empty block such as "<4<>4>" stays in the working text and writes nothing.
        if (!block || block->inner.isEmpty())
            continue;
        const QString segment = block->inner;
        if (options_.decode)
            log_.toLog(QStringLiteral("Poisk(<") + num + QStringLiteral("<, >") + num + QStringLiteral("> . . .")
                           + QLatin1Char('\r') + segment,
                       false, false);
        if (options_.parseResults)
            traceLine(rackStartMark(num) + segment + rackEndMark(num));
        // The block is removed together with its marks, so a later search for the same slot finds
        // that slot's next block.
        work_.remove(block->pos, block->length);
        workShown_ = false;
        if (options_.decode)
            log_.toLog(QStringLiteral("Нашел строки ") + segment + QStringLiteral(" приступаю к добавлению. Слот = ")
                           + num + QStringLiteral(" Длинна = ") + QString::number(width)
                           + QStringLiteral(" Количество = ") + QString::number(count),
                       false, false);
        showWork();
        processPendingEvents();
        Adding(segment, num, width, count);
    }
    work_.clear();
    workShown_ = false;
}

void RackListener::Adding(const QString &segment, const QString &slot, int width, int count)
{
    const auto fields = cutRackFields(segment, width, count);
    if (!fields)
        return;
    // One time for the whole slot; DATETIME keeps whole seconds.
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    const QVariant slotParam = slotParameter(slot);

    processPendingEvents();
    QSqlQuery counted = db_.exec(QStringLiteral("SELECT COUNT(*) FROM main WHERE slot = ?"), {slotParam});
    // The number of the slot's rows in `main`, not the field count, decides how many updates run.
    // A count query that returns no row gives 0, and nothing is written.
    const int rows = counted.next() ? counted.value(0).toInt() : 0;
    processPendingEvents();
    if (options_.decode)
        log_.toLog(QStringLiteral("count selected: ") + QString::number(rows), false, false);

    // Rows are numbered from 1, so row k takes field k-1. With 3 rows and 2 fields, rows 1 and 2
    // are updated before the throw at k=3, and they stay updated.
    for (int k = 1; k <= rows; ++k) {
        if (k > fields->size())
            throw std::runtime_error("slot " + slot.toStdString() + " has more rows than channels");
        const QString &field = fields->at(k - 1);
        const auto value = rackNumber(field);
        // A field that fails rackNumber stops the slot at that row; rows already updated keep
        // their new values.
        if (!value)
            throw std::runtime_error("slot " + slot.toStdString() + ": \"" + field.toStdString() + "\" is not a number");
        processPendingEvents();
        db_.exec(QStringLiteral("UPDATE main SET value = ?, datetime = ? WHERE slot = ? AND number = ?"),
                 {*value, now, slotParam, k});
        processPendingEvents();
        if (options_.decode)
            log_.toLog(QStringLiteral("to DB: Date:") + rackTraceDateTime(now) + QStringLiteral(" Value:") + field,
                       false, false);
    }
    if (options_.decode)
        log_.toLog(QStringLiteral("all adding done!"), false, false);
    // Because the text is cleared here, the next row of Zapis starts its working text from the
    // message alone.
    work_.clear();
    workShown_ = false;
}
