/*
 * Evaluates the alarm flags of the shown rows of `main`. Button18Click refuses to start while a
 * pass runs or the connection is closed, then `pass` reads every shown row once into AlarmRow
 * snapshots and walks them in `slot` order. For each row it lets pending events run, computes the
 * row's formula value and checks it against the limits, the data's age, the alarm-lamp rule and an
 * optional set-point row. Each flag change is its own UPDATE by `autoinc`, and the snapshot is
 * updated at once so later checks of the same row see the new value. refreshAlarmList is separate
 * and only re-reads the alarm list.
 */
#include "diagram/alarms.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariantList>

#include <cmath>
#include <vector>

#include "diagram/display_objects.h"
#include "diagram/rowformulas.h"
#include "services/columns.h"
#include "services/dataset.h"
#include "services/dbconnection.h"
#include "services/wait.h"
#include "widgets/datagrid.h"

namespace {

// A row is stale when its `datetime` lies more than this many whole seconds from now, earlier or
// later; exactly 100 seconds apart is not stale.
constexpr qint64 kStaleSeconds = 100;

// One shown row as the pass's query read it.
struct AlarmRow {
    // Kept as the query returned it, so the WHERE of each write gets back the same key value.
    QVariant key;   // autoinc
    double value = 0;
    QString formula;
    int type = 0;
    int min = 0;
    int max = 0;
    int refId = 0;
    double refMinMax = 0;
    QDateTime datetime;
    int alarmMin = 0;
    int alarmMax = 0;
    int alarmDt = 0;
    int alarm = 0;
    int alarmRef = 0;
};

// Column positions are looked up once from the record, before the loop. q.size() is -1 when the
// driver cannot report a size, hence the qMax with 0 for the reservation.
std::vector<AlarmRow> readRows(QSqlQuery &q)
{
    const RowColumns c(q.record());
    const int keyAt = c[QStringLiteral("autoinc")];
    const int valueAt = c[QStringLiteral("value")];
    const int formulaAt = c[QStringLiteral("formula")];
    const int typeAt = c[QStringLiteral("type")];
    const int minAt = c[QStringLiteral("min")];
    const int maxAt = c[QStringLiteral("max")];
    const int refIdAt = c[QStringLiteral("ref_id")];
    const int refMinMaxAt = c[QStringLiteral("ref_minmax")];
    const int datetimeAt = c[QStringLiteral("datetime")];
    const int alarmMinAt = c[QStringLiteral("alarm_min")];
    const int alarmMaxAt = c[QStringLiteral("alarm_max")];
    const int alarmDtAt = c[QStringLiteral("alarm_dt")];
    const int alarmAt = c[QStringLiteral("alarm")];
    const int alarmRefAt = c[QStringLiteral("alarm_ref")];
    std::vector<AlarmRow> rows;
    rows.reserve(std::size_t(qMax(0, q.size())));
    while (q.next()) {
        AlarmRow r;
        r.key = q.value(keyAt);
        r.value = readDouble(q.value(valueAt));
        r.formula = readText(q.value(formulaAt));
        r.type = readWhole(q.value(typeAt));
        r.min = readWhole(q.value(minAt));
        r.max = readWhole(q.value(maxAt));
        r.refId = readWhole(q.value(refIdAt));
        r.refMinMax = readDouble(q.value(refMinMaxAt));
        r.datetime = readDateTime(q.value(datetimeAt));
        r.alarmMin = readWhole(q.value(alarmMinAt));
        r.alarmMax = readWhole(q.value(alarmMaxAt));
        r.alarmDt = readWhole(q.value(alarmDtAt));
        r.alarm = readWhole(q.value(alarmAt));
        r.alarmRef = readWhole(q.value(alarmRefAt));
        rows.push_back(r);
    }
    return rows;
}

// Whole seconds between two times, either way round, the fraction dropped.
qint64 secondsApart(const QDateTime &a, const QDateTime &b)
{
    // The absolute value is taken before the division, so 100999 ms gives 100 (not stale) and
    // 101000 ms gives 101 (stale).
    return std::llabs(a.msecsTo(b)) / 1000;
}

} // namespace

AlarmEvaluation::AlarmEvaluation(DbConnection &db, RowFormulas &formulas)
    : db_(db)
    , formulas_(formulas)
{
}

QDateTime AlarmEvaluation::now() const
{
    // An empty clock_ falls back to the current local time.
    return clock_ ? clock_() : QDateTime::currentDateTime();
}

QDateTime AlarmEvaluation::stamp() const
{
    // `alarm_time` keeps whole seconds.
    QDateTime t = now();
    // Drops the milliseconds: 12:30:45.678 becomes 12:30:45.
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return t;
}

int AlarmEvaluation::Button18Click()
{
    // A click or timer tick handled inside processPendingEvents during a pass arrives here with
    // running_ set and returns 0 without touching the running pass.
    if (running_ || !db_.connected())
        return 0;
    running_ = true;
    int writes = 0;
    try {
        pass(writes);
    } catch (...) {
        // The pass ends silently at the failing row.
    }
    // Reset after the catch, so a failed pass does not block later ones; `writes` still counts the
    // writes made before the failure.
    running_ = false;
    return writes;
}

void AlarmEvaluation::pass(int &writes)
{
    // The query lives only in this block, so it is released before the loop starts writing.
    std::vector<AlarmRow> rows;
    {
        QSqlQuery q = db_.exec(QStringLiteral("Select * From main Where main.vivod=1 Order BY main.slot"));
        rows = readRows(q);
    }

    // Writes one change of a row: the named columns, by the row's key.
    auto write = [&](const AlarmRow &row, const QStringList &columns, const QVariantList &values) {
        // For columns {alarm_min, alarm_max} this builds two quoted-name "= ?" pairs joined by
        // commas, and the parameters become 0, 0 and then the key for the WHERE.
        QStringList sets;
        for (const QString &column : columns)
            sets << DbConnection::quoteName(column) + QStringLiteral(" = ?");
        QVariantList params = values;
        params << row.key;
        db_.exec(QStringLiteral("UPDATE main SET %1 WHERE autoinc = ?").arg(sets.join(QStringLiteral(", "))), params);
        ++writes;
    };
    // The flag rule: a flag is written only when it changes, a 1 with its
    // own time stamp.
    auto setFlag = [&](const AlarmRow &row, int &stored, const QString &column, bool on) {
        // Compares with the snapshot, so a stored value other than 0 or 1, say 2, is rewritten
        // whichever way `on` points.
        if (on && stored != 1) {
            write(row, {column, QStringLiteral("alarm_time")}, {1, stamp()});
            stored = 1;
        } else if (!on && stored != 0) {
            write(row, {column}, {0});
            stored = 0;
        }
    };

    for (AlarmRow &row : rows) {
        processPendingEvents();
        // A disconnect inside the wait ends the pass: nothing here may
        // open the connection again.
        if (!db_.connected())
            break;

        // A row whose formula yields no value is skipped whole; none of its flags is written.
        const std::optional<double> computed = formulas_.computeRowFormula(row.value, row.formula);
        if (!computed)
            continue;
        const double result = *computed;

        // Limits.
        if (row.type == dkLamp || row.type == dkAlarmLamp) {
            // A lamp is normal only when its value equals min or max exactly; with min 0 and max
            // 1, a value of 0.5 sets both flags at once with one stamp.
            if (result == row.min || result == row.max) {
                if (!(row.alarmMin == 0 && row.alarmMax == 0)) {
                    write(row, {QStringLiteral("alarm_min"), QStringLiteral("alarm_max")}, {0, 0});
                    row.alarmMin = row.alarmMax = 0;
                }
            } else if (!(row.alarmMin == 1 && row.alarmMax == 1)) {
                write(row, {QStringLiteral("alarm_min"), QStringLiteral("alarm_max"), QStringLiteral("alarm_time")},
                      {1, 1, stamp()});
                row.alarmMin = row.alarmMax = 1;
            }
        } else {
            // Strict comparisons: a value equal to min or max raises neither flag.
            setFlag(row, row.alarmMin, QStringLiteral("alarm_min"), result < row.min);
            setFlag(row, row.alarmMax, QStringLiteral("alarm_max"), result > row.max);
        }

        // Staleness.
        setFlag(row, row.alarmDt, QStringLiteral("alarm_dt"), secondsApart(now(), row.datetime) > kStaleSeconds);

        // Alarm lamp.
        setFlag(row, row.alarm, QStringLiteral("alarm"), result == 1.0 && row.type == dkAlarmLamp);

        // Set-point deviation, against exactly one set-point row.
        if (row.refId > 0) {
            QSqlQuery ref = db_.exec(QStringLiteral("SELECT ref FROM main WHERE id = ? ORDER BY id"), {row.refId});
            QList<int> refs;
            while (ref.next())
                refs << readWhole(ref.value(0));
            // Zero or several rows with that id leave `alarm_ref` as it is.
            if (refs.size() == 1) {
                const double r = refs.first();
                const double m = row.refMinMax;
                // With ref 50 and ref_minmax 5, values 44 or 56 set the flag; anything from 45 to
                // 55 clears it.
                setFlag(row, row.alarmRef, QStringLiteral("alarm_ref"), result > r + m || result < r - m);
            }
        }
    }
}

void refreshAlarmList(DbConnection &db, Dataset &alarmList, DataGrid *grid)
{
    try {
        if (!db.connected() || !alarmList.isOpen())
            return;
        alarmList.refresh();
        // The grid is optional; without one only the dataset is refreshed.
        if (grid)
            grid->first();
    } catch (...) {
    }
}
