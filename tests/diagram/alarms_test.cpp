// The alarm evaluation: limits, staleness, the alarm lamp, the set-point
// deviation, and how its writes and nested passes behave.
#include <gtest/gtest.h>

#include <QTimer>

#include "diagram_rig.h"

namespace {

// A fixed instant; the rig's clock returns `now`, so staleness and alarm_time follow this value
// instead of the wall clock.
const QDateTime kNow(QDate(2024, 5, 6), QTime(10, 0, 0));
const QString kEarlier = QStringLiteral("2024-05-06 09:00:00");   // a stamp left by an earlier pass

QString sqlTime(const QDateTime &t)
{
    // Quoted so the result can go straight into SQL as a datetime literal.
    return QLatin1Char('\'') + t.toString("yyyy-MM-dd hh:mm:ss") + QLatin1Char('\'');
}

struct AlarmRig : DiagramRig {
    AlarmRig()
    {
        conn.connectDb();
        loadVariables();
        // The lambda reads `now` at each call, so setting rig.now between passes moves the clock
        // for the next pass.
        alarms->setClock([this] { return now; });
    }
    // "alarm_min alarm_max alarm_dt alarm alarm_ref | alarm_time"
    QString flags(int key) const
    {
        // DATE_FORMAT keeps only the time of day; a NULL alarm_time comes back as NULL, as the
        // expectations show.
        const QStringList r = db.rows(QStringLiteral("SELECT alarm_min, alarm_max, alarm_dt, alarm, alarm_ref, "
                                                     "DATE_FORMAT(alarm_time, '%H:%i:%s') FROM main WHERE autoinc = %1")
                                          .arg(key));
        // Zero or several rows for one key give a plain marker instead of a misleading line.
        if (r.size() != 1)
            return QStringLiteral("no row");
        QStringList f = r[0].split('|');
        const QString time = f.takeLast();
        return f.join(' ') + QStringLiteral(" | ") + time;
    }
    QDateTime now = kNow;
};

} // namespace

TEST(AlarmEvaluation, FlagsByKind)
{
    AlarmRig rig;
    // Set-point rows, not shown themselves.
    rig.sql("INSERT INTO main (vivod, id, ref) VALUES (0, 9001, 70), (0, 9002, 5), (0, 9002, 5)");
    struct Case {
        const char *what;
        // Kind 1 raises min and max together for any value other than 0 and 1; kind 3 raises the
        // alarm flag at value 1, and for 1.0001 over max 1 raises min and max instead.
        int type;
        const char *min, *max, *value, *formula;
        int age;             // seconds before now; INT_MIN: empty datetime
        const char *stored;  // the five flags as stored, and whether alarm_time holds an earlier stamp
        const char *refId, *refMinMax;
        const char *expected;
        // Filled in the loop with the new row's autoinc and read back after the pass.
        int key = 0;
    };
    constexpr int kEmpty = INT_MIN;
    // The min is not compared as written: 10.2 against 10.5 raises nothing while 11.9 against 11.5
    // raises, matching 10.5 taken as 10 and 11.5 as 12. Staleness starts past 100 s, and a reading
    // 2 min ahead or without datetime is stale too. A flag stored as 2 counts as changed both
    // ways. With X/0 the row keeps every flag and its time.
    Case cases[] = {
        {"label below min", 0, "10", "20", "9.99", "X", 0, "0 0 0 0 0", "0", "0", "1 0 0 0 0 | 10:00:00"},
        {"label at min", 0, "10", "20", "10", "X", 0, "0 0 0 0 0", "0", "0", "0 0 0 0 0 | NULL"},
        {"label at max", 0, "10", "20", "20", "X", 0, "1 1 0 0 0", "0", "0", "0 0 0 0 0 | NULL"},
        {"label above max", 0, "10", "20", "20.01", "X", 0, "0 0 0 0 0", "0", "0", "0 1 0 0 0 | 10:00:00"},
        {"lamp at 0", 1, "0", "1", "0", "X", 0, "0 0 0 0 0", "0", "0", "0 0 0 0 0 | NULL"},
        {"lamp at 1", 1, "0", "1", "1", "X", 0, "1 1 0 0 0 T", "0", "0", "0 0 0 0 0 | 09:00:00"},
        {"lamp between", 1, "0", "1", "0.5", "X", 0, "0 0 0 0 0", "0", "0", "1 1 0 0 0 | 10:00:00"},
        {"lamp above", 1, "0", "1", "2", "X", 0, "0 0 0 0 0", "0", "0", "1 1 0 0 0 | 10:00:00"},
        {"lamp half set", 1, "0", "1", "0.5", "X", 0, "1 0 0 0 0 T", "0", "0", "1 1 0 0 0 | 10:00:00"},
        {"lamp already set", 1, "0", "1", "0.5", "X", 0, "1 1 0 0 0 T", "0", "0", "1 1 0 0 0 | 09:00:00"},
        {"min 10.5 reads 10", 0, "10.5", "100", "10.2", "X", 0, "0 0 0 0 0", "0", "0", "0 0 0 0 0 | NULL"},
        {"min 11.5 reads 12", 0, "11.5", "100", "11.9", "X", 0, "0 0 0 0 0", "0", "0", "1 0 0 0 0 | 10:00:00"},
        {"huge limits", 0, "-1e300", "1e300", "5", "X", 0, "1 1 0 0 0", "0", "0", "0 0 0 0 0 | NULL"},
        {"huge result", 0, "0", "1e300", "1e200", "X", 0, "0 0 0 0 0", "0", "0", "0 1 0 0 0 | 10:00:00"},
        {"100 s old", 0, "0", "100", "1", "X", 100, "0 0 1 0 0", "0", "0", "0 0 0 0 0 | NULL"},
        {"101 s old", 0, "0", "100", "1", "X", 101, "0 0 0 0 0", "0", "0", "0 0 1 0 0 | 10:00:00"},
        {"2 min ahead", 0, "0", "100", "1", "X", -120, "0 0 0 0 0", "0", "0", "0 0 1 0 0 | 10:00:00"},
        {"no datetime", 0, "0", "100", "1", "X", kEmpty, "0 0 0 0 0", "0", "0", "0 0 1 0 0 | 10:00:00"},
        {"alarm lamp at 1", 3, "1", "1", "1", "X", 0, "0 0 0 0 0", "0", "0", "0 0 0 1 0 | 10:00:00"},
        {"alarm lamp 1.0001", 3, "0", "1", "1.0001", "X", 0, "0 0 0 1 0", "0", "0", "1 1 0 0 0 | 10:00:00"},
        {"alarm lamp at 2", 3, "0", "2", "2", "X", 0, "0 0 0 1 0", "0", "0", "0 0 0 0 0 | NULL"},
        {"lamp at 1 no alarm", 1, "0", "1", "1", "X", 0, "0 0 0 1 0", "0", "0", "0 0 0 0 0 | NULL"},
        {"set-point inside", 0, "0", "100", "80", "X", 0, "0 0 0 0 1", "9001", "10", "0 0 0 0 0 | NULL"},
        {"set-point above", 0, "0", "100", "80.5", "X", 0, "0 0 0 0 0", "9001", "10", "0 0 0 0 1 | 10:00:00"},
        {"set-point below", 0, "0", "100", "59", "X", 0, "0 0 0 0 0", "9001", "10", "0 0 0 0 1 | 10:00:00"},
        {"set-point lower edge", 0, "0", "100", "60", "X", 0, "0 0 0 0 1", "9001", "10", "0 0 0 0 0 | NULL"},
        {"band 0 exact", 0, "0", "100", "70", "X", 0, "0 0 0 0 1", "9001", "NULL", "0 0 0 0 0 | NULL"},
        {"band 0 off", 0, "0", "100", "70.1", "X", 0, "0 0 0 0 0", "9001", "0", "0 0 0 0 1 | 10:00:00"},
        {"ref_id 0", 0, "0", "10000", "1000", "X", 0, "0 0 0 0 1", "0", "0", "0 0 0 0 1 | NULL"},
        {"ref_id of no row", 0, "0", "10000", "1000", "X", 0, "0 0 0 0 1", "9999", "0", "0 0 0 0 1 | NULL"},
        {"ref_id of two rows", 0, "0", "10000", "1000", "X", 0, "0 0 0 0 0", "9002", "0", "0 0 0 0 0 | NULL"},
        {"stored 2 cleared", 0, "0", "100", "1", "X", 0, "0 0 2 2 0", "0", "0", "0 0 0 0 0 | NULL"},
        {"stored 2 set", 0, "10", "100", "1", "X", 0, "2 0 0 0 0 T", "0", "0", "1 0 0 0 0 | 10:00:00"},
        {"no result", 0, "10", "20", "1", "X/0", 500, "0 1 0 1 0", "9001", "0", "0 1 0 1 0 | NULL"},
    };
    // QString::arg fills the lowest free placeholder, so the chain must follow the column order:
    // slot, type, the five text fields, the five flags, alarm_time, then ref_id and ref_minmax. A
    // sixth token in `stored` puts kEarlier into alarm_time.
    for (int i = 0; i < int(std::size(cases)); ++i) {
        Case &c = cases[i];
        const QStringList stored = QString::fromLatin1(c.stored).split(' ');
        const QString datetime = c.age == kEmpty ? QStringLiteral("NULL") : sqlTime(kNow.addSecs(-c.age));
        c.key = rig.addRow("vivod, slot, type, min, max, value, formula, datetime, alarm_min, alarm_max, alarm_dt, "
                           "alarm, alarm_ref, alarm_time, ref_id, ref_minmax",
                           QStringLiteral("1, %1, %2, %3, %4, %5, '%6', %7, %8, %9, %10, %11, %12, %13, %14, %15")
                               .arg(i + 1).arg(c.type).arg(c.min, c.max, c.value, c.formula, datetime)
                               .arg(stored[0], stored[1], stored[2], stored[3], stored[4])
                               .arg(stored.size() > 5 ? QLatin1Char('\'') + kEarlier + QLatin1Char('\'') : "NULL")
                               .arg(c.refId, c.refMinMax));
    }
    // The returned count follows the flag columns that change: later tests get 1 for one raised
    // flag and 2 for two changed flags.
    EXPECT_GT(rig.alarms->Button18Click(), 0);
    for (const Case &c : cases)
        EXPECT_EQ(rig.flags(c.key), QString::fromLatin1(c.expected)) << c.what;

    // Nothing changes at the next pass, so nothing is written.
    EXPECT_EQ(rig.alarms->Button18Click(), 0);
}

TEST(AlarmEvaluation, AlarmTimeIsTheLastRaiseAndStaysOnClearing)
{
    AlarmRig rig;
    const int key = rig.addRow("vivod, slot, type, min, max, value, formula, datetime",
                               "1, 1, 0, 10, 20, 5, 'X', " + sqlTime(kNow));
    // The value 5 is below min 10, so alarm_min rises and alarm_time takes 10:00.
    rig.alarms->Button18Click();
    EXPECT_EQ(rig.flags(key), "1 0 0 0 0 | 10:00:00");
    rig.now = kNow.addSecs(300);   // 10:05, the reading is stale now
    rig.alarms->Button18Click();
    // Raising alarm_dt moves alarm_time to 10:05: it keeps the time of the latest raise.
    EXPECT_EQ(rig.flags(key), "1 0 1 0 0 | 10:05:00");
    rig.now = kNow.addSecs(600);
    // No WHERE: the table holds this single row, which now reads 15, inside 10 to 20, and is
    // fresh.
    rig.sql(QStringLiteral("UPDATE main SET value = 15, datetime = %1").arg(sqlTime(rig.now)));
    // Both flags clear, giving 2, and alarm_time stays at 10:05.
    EXPECT_EQ(rig.alarms->Button18Click(), 2);
    EXPECT_EQ(rig.flags(key), "0 0 0 0 0 | 10:05:00");
}

TEST(AlarmEvaluation, RefusedFormulaStopsThePassSilentlyAtItsRow)
{
    AlarmRig rig;
    const QString cols = "vivod, slot, type, min, max, value, formula, datetime";
    const int before = rig.addRow(cols, "1, 1, 0, 10, 20, 5, 'X', " + sqlTime(kNow));
    const int empty = rig.addRow(cols, "1, 2, 0, 10, 20, 5, NULL, " + sqlTime(kNow));
    const int after = rig.addRow(cols, "1, 3, 0, 10, 20, 5, 'X', " + sqlTime(kNow));
    // The row with a NULL formula ends the pass: it and the later row keep their flags, only the
    // first row is raised, and running() is false afterwards.
    EXPECT_EQ(rig.alarms->Button18Click(), 1);
    EXPECT_EQ(rig.flags(before), "1 0 0 0 0 | 10:00:00");
    EXPECT_EQ(rig.flags(empty), "0 0 0 0 0 | NULL");
    EXPECT_EQ(rig.flags(after), "0 0 0 0 0 | NULL");
    EXPECT_FALSE(rig.alarms->running());
}

TEST(AlarmEvaluation, ClosedConnectionDoesNothingAndStaysClosed)
{
    AlarmRig rig;
    const int key = rig.addRow("vivod, slot, type, min, value, formula", "1, 1, 0, 10, 5, 'X'");
    rig.conn.disconnectDb();
    EXPECT_EQ(rig.alarms->Button18Click(), 0);
    EXPECT_FALSE(rig.conn.connected());
    EXPECT_EQ(rig.flags(key), "0 0 0 0 0 | NULL");

    // A disconnect while the pass waits ends it there, without connecting again.
    rig.conn.connectDb();
    const int second = rig.addRow("vivod, slot, type, min, value, formula", "1, 2, 0, 10, 5, 'X'");
    // Queued at delay 0, it runs when the pass handles events while it waits, which drops the
    // connection mid-pass.
    QTimer::singleShot(0, &rig.form, [&rig] { rig.conn.disconnectDb(); });
    EXPECT_EQ(rig.alarms->Button18Click(), 0);
    EXPECT_FALSE(rig.conn.connected());
    EXPECT_EQ(rig.flags(second), "0 0 0 0 0 | NULL");
}

TEST(AlarmEvaluation, PassStartedInsideAPassDoesNothing)
{
    AlarmRig rig;
    const QString cols = "vivod, slot, type, min, max, value, formula, datetime";
    const int first = rig.addRow(cols, "1, 1, 0, 10, 20, 15, 'X', " + sqlTime(kNow));
    const int second = rig.addRow(cols, "1, 2, 0, 10, 20, 15, 'X', " + sqlTime(kNow));
    // While the pass waits before its first row: a new reading for the
    // second row arrives, and a second pass is started.
    int inner = -1;
    bool innerSawRunning = false;
    QTimer::singleShot(0, &rig.form, [&] {
        // Value 25 above max 20 and a stamp an hour old would raise max and dt if this pass saw
        // them.
        rig.sql(QStringLiteral("UPDATE main SET value = 25, datetime = '2024-05-06 09:00:00' WHERE autoinc = %1")
                    .arg(second));
        innerSawRunning = rig.alarms->running();
        // A nested call returns 0 and changes nothing, since running() is already true.
        inner = rig.alarms->Button18Click();
    });
    EXPECT_EQ(rig.alarms->Button18Click(), 0);
    EXPECT_TRUE(innerSawRunning);
    EXPECT_EQ(inner, 0);
    // The second row was judged as the pass read it, and its new reading
    // stays: only flag columns were ever written.
    EXPECT_EQ(rig.flags(first), "0 0 0 0 0 | NULL");
    EXPECT_EQ(rig.flags(second), "0 0 0 0 0 | NULL");
    EXPECT_EQ(rig.db.scalar(QStringLiteral("SELECT value FROM main WHERE autoinc = %1").arg(second)).toDouble(), 25);

    // The next pass sees it.
    EXPECT_EQ(rig.alarms->Button18Click(), 2);
    // alarm_time takes 10:00 from the rig's clock, not the older datetime of the row.
    EXPECT_EQ(rig.flags(second), "0 1 1 0 0 | 10:00:00");
}
