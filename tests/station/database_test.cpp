// The local connection, its datasets and the row writer add_to_main.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlRecord>
#include <QThread>

#include "services/columns.h"
#include "services/dbconnection.h"
#include "services/localdatasets.h"
#include "services/mainrows.h"
#include "support/mariadb.h"
#include "support/net.h"

// add_to_main writes a value only when the id picks out exactly one row. For no row or several
// rows it returns false and writes nothing.
TEST(AddToMain, WritesOnlyWhenExactlyOneRowHasTheId)
{
    TestDatabase db(true);
    DbConnection conn("ZConNiz", db.settings());
    // Two rows share id 5000, so a write to that id is ambiguous.
    db.exec("INSERT INTO main (slot, number, id, value) VALUES (30, 1, 5000, 1), (30, 2, 5000, 2);");

    // Id 7691 comes from the test database's own rows.
    EXPECT_TRUE(add_to_main(conn, 7691, 12.5));
    EXPECT_EQ(db.scalar("SELECT value FROM main WHERE id = 7691").toDouble(), 12.5);

    EXPECT_FALSE(add_to_main(conn, 4242, 1.0));   // no row
    EXPECT_FALSE(add_to_main(conn, 5000, 9.0));   // two rows
    // Neither shared row got the value or a time.
    EXPECT_EQ(db.rows("SELECT value, datetime FROM main WHERE id = 5000 ORDER BY number"),
              (QStringList{"1|NULL", "2|NULL"}));
}

// The row's time is the moment add_to_main was called, even when the write has to wait for a lock.
TEST(AddToMain, StampsTheTimeOfTheCall)
{
    TestDatabase db(true);
    DbConnection conn("ZConNiz", db.settings());
    // Hold the row locked from another session, so that the write waits.
    QThread *locker = QThread::create([&db] {
        db.exec("START TRANSACTION; SELECT * FROM main WHERE id = 8845 FOR UPDATE; DO SLEEP(2.5); COMMIT;");
    });
    locker->start();
    // The lock is held once the other session sleeps inside its transaction.
    QElapsedTimer waited;
    waited.start();
    bool locked = false;
    // Polls for the other session's DO SLEEP statement, for up to 30 seconds or until the thread
    // ends. While it sleeps, its lock is held.
    while (!locked && waited.elapsed() < 30000 && locker->isRunning()) {
        locked = db.scalar("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                           "WHERE DB = DATABASE() AND INFO LIKE 'DO SLEEP%'")
                     .toInt()
            > 0;
        if (!locked)
            QThread::msleep(10);
    }
    // Waits for the thread and deletes it before failing, so the thread object is never destroyed
    // while it runs.
    if (!locked) {
        locker->wait();
        delete locker;
        FAIL() << "the other session never held the lock";
    }
    // Taken just before the call that has to wait.
    const QDateTime call = QDateTime::currentDateTime();
    EXPECT_TRUE(add_to_main(conn, 8845, 3.0));
    const QDateTime after = QDateTime::currentDateTime();
    locker->wait();
    delete locker;
    // At least one second passed, which shows the write really waited for the lock.
    ASSERT_GE(call.secsTo(after), 1) << "the write did not wait for the lock";
    // The stored time is the moment of the call (whole seconds), not the
    // moment the write got through.
    const QDateTime stored = db.scalar("SELECT datetime FROM main WHERE id = 8845").toDateTime();
    // The stored time is at most the call time and less than a second before it, because the
    // column keeps whole seconds. For a call at 10:00:00.700, 10:00:00 is stored, 700 ms earlier.
    EXPECT_GE(stored.msecsTo(call), 0);
    EXPECT_LT(stored.msecsTo(call), 1000);
    // The stored time lies a whole second or more before the write got through.
    EXPECT_GE(stored.secsTo(after), 1);
}

// add_to_main connects again by itself when its connection was closed. When no server answers, it
// returns false instead of throwing.
TEST(AddToMain, FailsSilentlyAndReconnectsAfterDisconnect)
{
    TestDatabase db(true);
    DbConnection conn("ZConNiz", db.settings());
    conn.connectDb();
    conn.disconnectDb();
    ASSERT_FALSE(conn.connected());
    // Called on a closed connection, it reopens it and writes.
    EXPECT_TRUE(add_to_main(conn, 7692, -4.25));
    EXPECT_TRUE(conn.connected());
    EXPECT_EQ(db.scalar("SELECT value FROM main WHERE id = 7692").toDouble(), -4.25);

    // A port with nothing listening.
    DbSettings bad = db.settings();
    bad.port = closedPort();
    DbConnection down("ZConDown", bad);
    EXPECT_FALSE(add_to_main(down, 7692, 1.0));
}

// Datasets opened in start-up order: main sorted by slot then number, case-insensitive column
// names, and the rack's lookup columns.
TEST(Datasets, SortsDeclaredColumnsAndLookups)
{
    TestDatabase db(true);
    // One rack row names a type that does not exist and one names none, to show what the lookups
    // give then.
    db.exec("INSERT INTO corzina (num, dev) VALUES (0, 'nosuch'), (5, NULL);");
    DbConnection conn("ZConNiz", db.settings());
    LocalDatasets sets(conn);
    for (Dataset *set : sets.startupOrder())
        set->open();

    // main: slot, then number.
    int prevSlot = -1, prevNumber = -1;
    // Each row must come strictly after the one before it: a higher slot, or the same slot with a
    // higher number.
    for (int r = 0; r < sets.ZTmain.rowCount(); ++r) {
        const int slot = readInt(sets.ZTmain.field(r, "slot"));
        const int number = readInt(sets.ZTmain.field(r, "number"));
        ASSERT_TRUE(slot > prevSlot || (slot == prevSlot && number > prevNumber));
        prevSlot = slot;
        prevNumber = number;
    }
    // Column names compare without regard to letter case.
    EXPECT_EQ(readInt(sets.ZTmain.field(0, "SLOT")), readInt(sets.ZTmain.field(0, "slot")));

    Dataset &corzina = sets.ZTcorzina;
    ASSERT_EQ(corzina.rowCount(), 5);
    EXPECT_EQ(readInt(corzina.field(0, "num")), 0);
    // A type with no match gives an empty name and zeros.
    EXPECT_EQ(readText(corzina.field(0, "dev_look")), "");
    EXPECT_EQ(readInt(corzina.field(0, "col_look")), 0);
    EXPECT_EQ(readInt(corzina.field(0, "dlina_look")), 0);
    // Row 1 finds "Impuls" in the module types and shows its count and length.
    EXPECT_EQ(readText(corzina.field(1, "dev_look")), "Impuls");
    EXPECT_EQ(readInt(corzina.field(1, "col_look")), 1);
    EXPECT_EQ(readInt(corzina.field(1, "dlina_look")), 9);
    EXPECT_EQ(readInt(corzina.field(2, "col_look")), 16);
    // A row with no type gives zero as well.
    EXPECT_EQ(readInt(corzina.field(4, "col_look")), 0);

    EXPECT_EQ(readText(sets.ZTdevice_type.field(0, "device")), "6chanel");
    EXPECT_EQ(readInt(sets.ZTdbtype.field(0, "number")), 0);
    // An unknown column name throws DbError.
    EXPECT_THROW(sets.ZTmain.field(0, "nosuch"), DbError);
}

// The alarm query shows today's alarms, newest first.
TEST(Datasets, AlarmQueryShowsTodayNewestFirst)
{
    TestDatabase db(true);
    // One alarm is three days old and must be left out. The other is a minute in the future, so it
    // sorts first.
    db.exec("INSERT INTO alarm (alarm, datetime) VALUES ('old', NOW() - INTERVAL 3 DAY), ('newest', NOW() + INTERVAL 1 MINUTE);");
    DbConnection conn("ZConNiz", db.settings());
    LocalDatasets sets(conn);
    sets.ZQAlarm.open();
    ASSERT_EQ(sets.ZQAlarm.rowCount(), 4);
    EXPECT_EQ(readText(sets.ZQAlarm.field(0, "alarm")), "newest");
    for (int r = 0; r < sets.ZQAlarm.rowCount(); ++r)
        EXPECT_NE(readText(sets.ZQAlarm.field(r, "alarm")), "old");
}

// A dataset whose declared column is missing from its table refuses to open.
TEST(Datasets, DeclaredColumnMissingRefusesToOpen)
{
    TestDatabase db(true);
    db.exec("ALTER TABLE corzina DROP COLUMN dev;");
    DbConnection conn("ZConNiz", db.settings());
    LocalDatasets sets(conn);
    EXPECT_THROW(sets.ZTcorzina.open(), DbError);
    // The failed open leaves the dataset closed.
    EXPECT_FALSE(sets.ZTcorzina.isOpen());
}

// The after-post callback runs for each stored row. A disconnect closes every dataset on the
// connection.
TEST(Datasets, AfterPostRunsForStoredRowsAndDisconnectClosesAll)
{
    TestDatabase db(true);
    DbConnection conn("ZConNiz", db.settings());
    LocalDatasets sets(conn);
    int posts = 0;
    // Counts each call of the callback.
    sets.ZTperemens.setAfterPost([&posts] { ++posts; });
    sets.ZTperemens.open();
    DatasetModel *m = sets.ZTperemens.model();
    // Changes the value of the first row, which the later check finds as perem 'S0'.
    ASSERT_TRUE(m->setData(m->index(0, m->record().indexOf("value")), 5.5));
    // submit stores the row and runs the callback once.
    ASSERT_TRUE(m->submit());
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(db.scalar("SELECT value FROM peremens WHERE perem = 'S0'").toDouble(), 5.5);

    // A new row gets its key from the database.
    sets.ZTmain.open();
    DatasetModel *mm = sets.ZTmain.model();
    // A new row at the end. Only its slot is given, so its key must come from the database.
    const int row = mm->rowCount();
    ASSERT_TRUE(mm->insertRow(row));
    ASSERT_TRUE(mm->setData(mm->index(row, mm->record().indexOf("slot")), 40));
    ASSERT_TRUE(mm->submit());
    const int key = db.scalar("SELECT MAX(autoinc) FROM main").toInt();
    // The highest key is the new row, and it carries slot 40.
    EXPECT_EQ(db.scalar("SELECT slot FROM main WHERE autoinc = " + QString::number(key)).toInt(), 40);

    // Closing the connection closes each dataset opened on it.
    conn.disconnectDb();
    EXPECT_FALSE(sets.ZTperemens.isOpen());
    EXPECT_FALSE(sets.ZTmain.isOpen());
}

// Names are wrapped in backticks, and a backtick inside a name is doubled.
TEST(DbConnection, QuotesNames)
{
    EXPECT_EQ(DbConnection::quoteName("left"), "`left`");
    EXPECT_EQ(DbConnection::quoteName("a`b"), "`a``b`");
}
