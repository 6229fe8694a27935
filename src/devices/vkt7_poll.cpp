/*
 * Runs the periodic VKT-7 poll and the day-by-day archive back-fill. Each timer tick reads the
 * current values, the totals and the device clock through the link and writes them to fixed rows
 * of `main`; once more than 60 whole minutes separate lastSutkiCheck_ from now_(), it also starts
 * the back-fill. The back-fill reads the archive start and the device clock, then walks the days,
 * skipping those already present in bkt7_sutki and appending one row for each day whose record the
 * device returns. The timer is switched off for the length of a tick because the exchanges let
 * other events run.
 */
#include "devices/vkt7_poll.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdlib>

#include "devices/serialport.h"
#include "devices/vkt7.h"
#include "services/columns.h"
#include "services/dataset.h"
#include "services/dbconnection.h"
#include "services/log.h"
#include "services/mainrows.h"
#include "services/state.h"
#include "services/wait.h"

namespace {

// Rows of `main` that the poll writes.
enum : int {
    idCurrent1 = 7691,
    idCurrent2 = 7692,
    idTotal1 = 7693,
    idTotal2 = 7694,
    idTotal4 = 7695,
    idTotal5 = 7696,
    idDeviceClock = 7697,
};

// A back-fill is due when more than this many whole minutes passed.
constexpr qint64 sutkiCheckMinutes = 60;

QString sqlDateTime(const QDateTime &dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

Vkt7Poll::Vkt7Poll(Vkt7Link &link, DbConnection &db, Dataset &archive, Log &log, StationState &state,
                   Hooks hooks, QObject *parent)
    : QObject(parent)
    , link_(link)
    , db_(db)
    , archive_(archive)
    , log_(log)
    , state_(state)
    , hooks_(std::move(hooks))
    , now_([] { return QDateTime::currentDateTime(); })
    , lastSutkiCheck_(zeroDateTime())
{
    setObjectName(QStringLiteral("bkt7Poll"));
}

void Vkt7Poll::bkt7_currentTimer()
{
    // Switched back on at the end, including after an exception, as the catch swallows it.
    hooks_.switchTimer(false);
    try {
        // A tick that comes while an exchange waits for its reply (inside a
        // back-fill started by the button) reads nothing this time.
        if (state_.bkt7Enabled && !link_.busy()) {
            // A closed port returns here with the timer left off and its switch box unticked.
            if (!link_.port().isOpen()) {
                hooks_.untickSwitch();
                return;
            }
            readAndStore();
            const QDateTime now = now_();
            // llabs makes a clock that moved backwards count too; with whole minutes, 60 min 59 s
            // gives 60 and is not yet due, while 61 min is.
            if (std::llabs(lastSutkiCheck_.msecsTo(now)) / 60000 > sutkiCheckMinutes) {
                // Set before the back-fill runs, so a failed back-fill waits for the next
                // interval.
                lastSutkiCheck_ = now;
                btnBktSutkiValidClick();
            }
        }
    } catch (...) {
    }
    hooks_.switchTimer(true);
}

void Vkt7Poll::readAndStore()
{
    double current1 = 0, current2 = 0, current3 = 0;
    if (link_.Read_BKT7_current(current1, current2, current3)) {
        // Lets the window handle events between the database writes.
        processPendingEvents();
        add_to_main(db_, idCurrent1, current1);
        processPendingEvents();
        add_to_main(db_, idCurrent2, current2);
        processPendingEvents();
    }

    double total[5] = {};
    if (link_.Read_BKT7_current_all(total[0], total[1], total[2], total[3], total[4])) {
        processPendingEvents();
        const std::pair<int, double> rows[] = {
            {idTotal1, total[0]}, {idTotal2, total[1]}, {idTotal4, total[3]}, {idTotal5, total[4]}};
        for (const auto &[id, value] : rows) {
            add_to_main(db_, id, value);
            processPendingEvents();
        }
    }

    QDateTime clock;
    if (link_.Read_BKT7_dt_current(clock)) {
        processPendingEvents();
        // The device clock is stored as a day number.
        add_to_main(db_, idDeviceClock, dateTimeToDays(clock));
        processPendingEvents();
    }
}

void Vkt7Poll::btnBktSutkiValidClick()
{
    // Pressed while an exchange waits for its reply: the port is taken.
    if (link_.busy())
        return;
    try {
        if (!state_.bkt7Enabled)
            return;
        if (!link_.port().isOpen()) {
            // A closed port calls the connect handler instead, and this press reads nothing.
            hooks_.connectPort();
            return;
        }
        processPendingEvents();

        double total[5] = {};
        if (link_.Read_BKT7_current_all(total[0], total[1], total[2], total[3], total[4])) {
            for (int i = 0; i < 5; ++i)
                processPendingEvents();
        }
        QDateTime archiveStart, deviceNow;
        // Both dates must be read, or the walk does not start.
        if (!link_.Read_BKT7_dt_start(archiveStart))
            return;
        if (!link_.Read_BKT7_dt_current(deviceNow))
            return;
        walkDays(deviceNow);
    } catch (...) {
        try {
            // Logging is guarded too, so nothing escapes the handler.
            log_.toLog(QStringLiteral("Ошибка подключения к BTK"), true, true);
        } catch (...) {
        }
    }
}

void Vkt7Poll::walkDays(const QDateTime &deviceNow)
{
    // The date request carries the year as one byte after 2000: the walk
    // never goes before 1 January 2000 nor past 2255.
    const double firstDay = dateTimeToDays(QDateTime(QDate(vkt7::firstRequestYear, 1, 1), QTime(0, 0)));
    // Starts at the stored archive start when valid, otherwise on 1 January 2000, and never
    // earlier.
    double day = state_.bkt7DtStart.isValid() ? dateTimeToDays(state_.bkt7DtStart) : firstDay;
    if (day < firstDay)
        day = firstDay;
    // The end is exclusive; e.g. a start of 1 March 10:00 and a device clock of 3 March 08:00 walk
    // 1 and 2 March only.
    const double end = dateTimeToDays(deviceNow);

    // Day numbers, not clock times: one day on is exactly one day later, with
    // the start's time of day carried along.
    for (; day < end; day += 1.0) {
        const QDate date = daysToDateTime(day).date();
        if (date.year() > vkt7::lastRequestYear)
            break;
        processPendingEvents();
        // A row anywhere within the calendar day counts as present, so repeated back-fills add no
        // second row for that day.
        const QDateTime dayStart(date, QTime(0, 0, 0));
        const QDateTime dayEnd(date, QTime(23, 59, 59));
        if (popalli_bkt7_dt_sutki(dayStart, dayEnd))
            continue;
        double V1 = 0, V2 = 0, BHP = 0, BOC = 0;
        // A day whose read fails is skipped without a row and is tried again by the next
        // back-fill.
        if (link_.Read_BKT7_sutki(dayEnd, V1, V2, BHP, BOC))
            bkt7_sutki_add_one(dayEnd, V1, V2, BHP, BOC);
    }
}

bool Vkt7Poll::popalli_bkt7_dt_sutki(const QDateTime &from, const QDateTime &to)
{
    QSqlQuery q = db_.exec(QStringLiteral("SELECT * FROM bkt7_sutki WHERE dt >= ? AND dt <= ? LIMIT 1"),
                           {sqlDateTime(from), sqlDateTime(to)});
    // Only existence matters, hence LIMIT 1 and a single next().
    return q.next();
}

bool Vkt7Poll::bkt7_sutki_add_one(const QDateTime &dt, double V1, double V2, double BHP, double BOC)
{
    bool written = false;
    try {
        // Opened on each call and closed below, outside the try, so an exception still closes it.
        archive_.open();
        QSqlTableModel *m = archive_.model();
        const int row = m->rowCount();
        if (m->insertRow(row)) {
            const QSqlRecord rec = m->record();
            auto set = [&](const char *column, const QVariant &value) {
                // Columns are found by name in the model's record, not by position.
                m->setData(m->index(row, rec.indexOf(QLatin1String(column))), value);
            };
            set("dt", dt);
            set("V1", V1);
            set("V2", V2);
            set("BHP", BHP);
            set("BOC", BOC);
            set("sended", 0);
            // written stays false when insertRow fails, and is false when submit fails.
            written = m->submit();
        }
    } catch (...) {
        written = false;
    }
    archive_.close();
    return written;
}
