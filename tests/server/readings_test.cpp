// The readings sender against a private local database and a private
// central server.
#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>

#include "server/readings_sender.h"
#include "server/server_tables.h"
#include "server_testing.h"
#include "services/dbconnection.h"
#include "support/central_servers.h"
#include "support/mariadb.h"

namespace {

// The exact line that RecordingLog keeps when the sender reports a failed send after connecting.
// RecordingLog writes "E" for an error, then "T" for a time stamp, then the message. The failure
// tests compare whole log lists with this one-element list, so a change to the sender's text or
// flags must be made here too.
const QString sendFailed = QStringLiteral("ET Ошибка при попытке отправки показаний на сервер");

// The demo installation's local database, the central server and a sender
// between them.
struct SenderRig : ExchangeDatabases {
    // Keep this above sender. Members are built in declaration order, so the sender's initializer
    // gets a log that is already constructed.
    RecordingLog log;
    // Sends from the base's local connection niz to its server connection serv and reports into
    // log. Each test drives it through send(object, showErrors).
    ReadingsSender sender{niz, serv, log};

    // Counts the rows of a table on the central server. The name goes through quoteName, so odd
    // object names such as "ZEL_4" or "Z%1'`" reach exactly their own table.
    int rowCount(const QString &table) const
    {
        return central.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(DbConnection::quoteName(table))).toInt();
    }
};

// The named rows of the demo installation.
constexpr int demoNamedRows = 29;

} // namespace

// A key is number, slot and name joined by underscores. The later tests rely on this: the row with
// slot 3, number 1 and name "Т подачи" becomes the column "1_3_Т подачи".
TEST(ReadingsValues, KeyAndValueText)
{
    EXPECT_EQ(ParamKey(3, 11, QStringLiteral("T1")), QStringLiteral("3_11_T1"));
    // A null first part leaves an empty field before the first underscore. The name goes in
    // unchanged, with its spaces, comma and degree sign.
    EXPECT_EQ(ParamKey(QVariant(), 11, QStringLiteral("Т подачи, °C")), QStringLiteral("_11_Т подачи, °C"));

    // Values are written with a point and up to 15 significant digits, switching to an exponent as
    // printf's %g does. For example, 0.1 + 0.2 is 0.30000000000000004, which rounds to "0.3".
    // 12.345678901234567 keeps 15 digits as "12.3456789012346". 1e-7 becomes "1e-07" with a
    // two-digit exponent. An int such as 7 is written without a fraction.
    const struct {
        QVariant value;
        QString text;
    } cases[] = {
        {0.1 + 0.2, "0.3"},
        {1234.5, "1234.5"},
        {100.0, "100"},
        {-2.25, "-2.25"},
        {12.345678901234567, "12.3456789012346"},
        {1e-7, "1e-07"},
        {1e20, "1e+20"},
        {123456789012345678.0, "1.23456789012346e+17"},
        {7, "7"},
    };
    // The value goes to the failure message as a double, so a mismatch shows what was given.
    for (const auto &c : cases)
        EXPECT_EQ(valueText(c.value).toString(), c.text) << c.value.toDouble();
    // An empty QVariant gives a null text, not an empty one. The sender must pass a null reading
    // on as NULL, because a strict server refuses '' for a DOUBLE.
    EXPECT_TRUE(valueText(QVariant()).isNull());
}

// likeExact puts a backslash before each LIKE wildcard and before a backslash itself. So "Z_%\4"
// becomes "Z\_\%\\4", which a LIKE matches only against that exact name. A name with no special
// characters is returned unchanged.
TEST(ReadingsValues, LikePatternMatchesOnlyItsOwnName)
{
    EXPECT_EQ(likeExact(QStringLiteral("ZELM4")), QStringLiteral("ZELM4"));
    EXPECT_EQ(likeExact(QStringLiteral("Z_%\\4")), QStringLiteral("Z\\_\\%\\\\4"));
}

// The first send only creates the object's table. Each later send appends one row with the current
// readings.
TEST(ReadingsSender, FirstSendCreatesTheTableTheSecondInsertsOneRow)
{
    SenderRig rig;
    // Sets readings with awkward texts: an inexact sum, a tiny value and a value with many digits.
    // It also adds two rows whose names are empty or NULL, which must not become columns.
    rig.local.exec(QStringLiteral(
        "UPDATE main SET value = 12.5 WHERE slot = 3 AND number = 1;"
        "UPDATE main SET value = 0.1 + 0.2 WHERE slot = 3 AND number = 2;"
        "UPDATE main SET value = 0.0000001 WHERE slot = 3 AND number = 3;"
        "UPDATE main SET value = 123456.789 WHERE slot = 20 AND number = 3;"
        // Rows without a name are never sent.
        "INSERT INTO main (number, slot, name, value) VALUES (40, 40, '', 5), (41, 40, NULL, 6);"));
    // A strict server refuses an empty text for a DOUBLE: NULL must go as NULL.
    ASSERT_TRUE(rig.central.scalar(QStringLiteral("SELECT @@sql_mode")).toString().contains("STRICT_TRANS_TABLES"));

    // First send: the table does not exist yet, so it is created with one column per named row,
    // and no row is inserted.
    rig.sender.send(QStringLiteral("ZELM4"), false);
    // An empty log means the send went through. Any logged line is printed on failure.
    EXPECT_TRUE(rig.log.lines.isEmpty()) << rig.log.lines.join('\n').toStdString();
    // The sender closes the server connection at the end of a successful send.
    EXPECT_FALSE(rig.serv.connected());
    const QStringList columns = rig.central.columns(QStringLiteral("ZELM4"));
    // Two fixed columns, id and datesend, plus one per named row. The rows added with slot 40
    // contribute nothing because they have no name.
    ASSERT_EQ(columns.size(), 2 + demoNamedRows);
    EXPECT_EQ(columns.mid(0, 4), (QStringList{"id", "datesend", "1_1_Импульсы", "1_2_Насос 1 работа"}));
    EXPECT_TRUE(columns.contains(QStringLiteral("3_11_Режим")));
    EXPECT_FALSE(columns.contains(QStringLiteral("40_40_")));
    EXPECT_FALSE(columns.contains(QStringLiteral("41_40_")));
    // The create statement is read back to check the column types the sender chose: an
    // auto-increment int key, a non-null datetime, and nullable doubles for readings.
    const QString create = rig.central.rows(QStringLiteral("SHOW CREATE TABLE ZELM4")).join(' ');
    EXPECT_TRUE(create.contains(QStringLiteral("`id` int(11) NOT NULL AUTO_INCREMENT"))) << create.toStdString();
    EXPECT_TRUE(create.contains(QStringLiteral("`datesend` datetime NOT NULL")));
    EXPECT_TRUE(create.contains(QStringLiteral("`1_3_Т подачи` double DEFAULT NULL")));
    EXPECT_TRUE(create.contains(QStringLiteral("PRIMARY KEY (`id`)")));
    EXPECT_EQ(rig.rowCount(QStringLiteral("ZELM4")), 0);

    // Second send: the table exists now, so exactly one row is inserted.
    rig.sender.send(QStringLiteral("ZELM4"), false);
    EXPECT_TRUE(rig.log.lines.isEmpty()) << rig.log.lines.join('\n').toStdString();
    EXPECT_FALSE(rig.serv.connected());
    // ROUND(x * 1e7) turns the stored 0.0000001 into 1, so the check does not depend on how the
    // server prints a tiny double. "1_1_Импульсы" was never given a value, so it arrives as NULL.
    // The last field checks that datesend is within a minute of the server's clock. Traced: id 1,
    // 12.5, "0.3" stored as 0.3, 1, 123456.789, NULL, 1.
    EXPECT_EQ(rig.central.rows(QStringLiteral(
                  "SELECT id, `1_3_Т подачи`, `2_3_Т обратки`, ROUND(`3_3_Р подачи` * 1e7), `3_20_ВКТ объём 1`, "
                  "`1_1_Импульсы`, ABS(TIMESTAMPDIFF(SECOND, datesend, NOW())) < 60 FROM ZELM4")),
              QStringList{"1|12.5|0.3|1|123456.789|NULL|1"});

    // A third send appends rather than replacing, leaving two rows.
    rig.sender.send(QStringLiteral("ZELM4"), false);
    EXPECT_EQ(rig.rowCount(QStringLiteral("ZELM4")), 2);
}

// Runs a send with both the C library and Qt set to write a comma as the decimal separator. The
// sender must still write a point, or the server would misread or refuse the values.
TEST(ReadingsSender, PointAsSeparatorUnderACommaLocale)
{
    // A Russian locale of the C library (generated here) and of Qt: both
    // write 1,5.
    QTemporaryDir locales;
    // Compiles a Russian UTF-8 locale into the temporary directory, so the test does not depend on
    // the locales installed on the machine. LOCPATH makes the C library look there.
    ASSERT_EQ(QProcess::execute(QStringLiteral("localedef"),
                                {QStringLiteral("-i"), QStringLiteral("ru_RU"), QStringLiteral("-f"),
                                 QStringLiteral("UTF-8"), locales.path() + QStringLiteral("/ru_RU.UTF-8")}),
              0);
    qputenv("LOCPATH", QFile::encodeName(locales.path()));
    // After this the C library's number formatting writes a comma.
    ASSERT_NE(std::setlocale(LC_ALL, "ru_RU.UTF-8"), nullptr);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // Proves that both printf and Qt now write 1.5 as "1,5". Without this, the checks below would
    // pass under any locale and prove nothing.
    char printed[16];
    std::snprintf(printed, sizeof printed, "%g", 1.5);
    ASSERT_STREQ(printed, "1,5");
    ASSERT_EQ(QLocale().toString(1.5), QStringLiteral("1,5"));

    // The rig is built after the locale change, so the sender runs entirely under it.
    SenderRig rig;
    rig.local.exec(QStringLiteral("UPDATE main SET value = 12.5 WHERE slot = 3 AND number = 1;"
                                  "UPDATE main SET value = 0.001 WHERE slot = 3 AND number = 2;"));
    // valueText writes a point even under the comma locale.
    EXPECT_EQ(valueText(12.5).toString(), QStringLiteral("12.5"));
    // First send creates the table, second inserts the row.
    rig.sender.send(QStringLiteral("ZELM4"), false);
    rig.sender.send(QStringLiteral("ZELM4"), false);
    EXPECT_TRUE(rig.log.lines.isEmpty()) << rig.log.lines.join('\n').toStdString();
    // Multiplying by 1000 compares whole numbers: 12.5 gives 12500 and 0.001 gives 1. A value sent
    // as "12,5" would not survive as 12.5.
    EXPECT_EQ(rig.central.rows(QStringLiteral("SELECT `1_3_Т подачи` * 1000, `2_3_Т обратки` * 1000 FROM ZELM4")),
              QStringList{"12500|1"});

    // Puts both locales back to C so the tests that follow in the same process format numbers as
    // usual.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
}

// Each case breaks the second send after the connection is made. The sender must log one line,
// close the connection, and leave the central table as the case says.
TEST(ReadingsSender, FailuresAfterTheConnectAreLoggedAndCloseTheConnection)
{
    // rowsAfter is the row count of ZELM4 after both sends. A value of -1 means the table must not
    // exist.
    const struct {
        const char *name;
        const char *beforeFirst;   // local SQL before the first send
        const char *beforeSecond;  // before the second
        int rowsAfter;             // rows of ZELM4 after the two sends, -1: no table
    } cases[] = {
        // The server table has no column for a row named later.
        {"row named after the create", "", "INSERT INTO main (number, slot, name, value) VALUES (1, 50, 'new', 1)", 0},
        // One key twice: the create names one column twice.
        {"two rows with one key",
         "INSERT INTO main (number, slot, name) VALUES (1, 50, 'twice'), (1, 50, 'twice')", "", -1},
        // Nothing to insert into an existing table.
        {"no named row", "", "UPDATE main SET name = NULL", 0},
    };
    // A fresh rig per case, so no case sees another's table or log.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SenderRig rig;
        // An empty string means no SQL for that step.
        if (*c.beforeFirst)
            rig.local.exec(QString::fromUtf8(c.beforeFirst));
        // Normally creates the table. In the duplicate-key case the create itself fails and no
        // table is made.
        rig.sender.send(QStringLiteral("ZELM4"), false);
        if (*c.beforeSecond)
            rig.local.exec(QString::fromUtf8(c.beforeSecond));
        // Drops what the first send logged, so only the second send's lines are compared.
        rig.log.lines.clear();
        rig.sender.send(QStringLiteral("ZELM4"), false);
        // Only the send's own message: the failure's text is not logged.
        EXPECT_EQ(rig.log.lines, QStringList{sendFailed});
        // The connection is closed after a failure as well.
        EXPECT_FALSE(rig.serv.connected());
        // For -1, an empty column list means the table is absent.
        if (c.rowsAfter < 0)
            EXPECT_TRUE(rig.central.columns(QStringLiteral("ZELM4")).isEmpty());
        else
            EXPECT_EQ(rig.rowCount(QStringLiteral("ZELM4")), c.rowsAfter);
    }
}

// With showErrors set, a failure after the connection propagates as DbError instead of being
// logged, and the connection is left open.
TEST(ReadingsSender, ShowErrorsLetsTheFailureOutAndLeavesTheConnectionOpen)
{
    SenderRig rig;
    // This send creates the table and succeeds, so the connection is closed as usual.
    rig.sender.send(QStringLiteral("ZELM4"), true);
    EXPECT_FALSE(rig.serv.connected());
    // A row named after the create has no column on the server. The next insert therefore names
    // the unknown column "1_50_new".
    rig.local.exec(QStringLiteral("INSERT INTO main (number, slot, name, value) VALUES (1, 50, 'new', 1)"));

    // The exception must reach the caller. If send returns normally, FAIL ends the test inside the
    // try.
    try {
        rig.sender.send(QStringLiteral("ZELM4"), true);
        FAIL() << "the send did not fail";
    } catch (const DbError &e) {
        // The server's message names the missing column.
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("1_50_new"))) << e.what();
    }
    // Nothing is logged when the error is let out.
    EXPECT_TRUE(rig.log.lines.isEmpty());
    // The connection stays open for the caller to inspect.
    EXPECT_TRUE(rig.serv.connected());

    // The next send finds the connection open and closes it at its end.
    rig.sender.send(QStringLiteral("ZELM4"), false);
    // The same missing column fails again without showErrors. That send logs its line and closes
    // the connection it found open.
    EXPECT_EQ(rig.log.lines, QStringList{sendFailed});
    EXPECT_FALSE(rig.serv.connected());
}

// A connection that cannot be made is logged as two lines and never thrown, whatever showErrors
// says. Two causes are covered: a refused password and a port with no server.
TEST(ReadingsSender, AFailedConnectLogsTwoLinesWhateverTheSwitch)
{
    TestDatabase local(true);
    CentralDb central;
    // Both bad settings are copies of the central server's settings, each with one field changed.
    DbSettings wrongPassword = central.settings();
    wrongPassword.password = QStringLiteral("wrong");
    DbSettings noServer = central.settings();
    noServer.port = closedPort();
    DbConnection niz(QStringLiteral("rig_niz"), local.settings());
    int n = 0;
    // Four passes: two causes times both values of showErrors.
    for (const DbSettings &s : {wrongPassword, noServer}) {
        for (const bool showErrors : {false, true}) {
            // Each pass uses a distinct connection name built from n.
            DbConnection serv(QStringLiteral("rig_serv_%1").arg(n++), s);
            RecordingLog log;
            ReadingsSender sender(niz, serv, log);
            // Even with showErrors true, a failed connect must not throw.
            EXPECT_NO_THROW(sender.send(QStringLiteral("ZELM4"), showErrors));
            // Two lines: the failed connect, then the send finding no connection.
            EXPECT_EQ(log.lines, (QStringList{"ET Ошибка подключения к БД сервера", "ET Не подключен к БД сервера"}));
            EXPECT_FALSE(serv.connected());
        }
    }
    // No pass got far enough to create the table.
    EXPECT_TRUE(central.columns(QStringLiteral("ZELM4")).isEmpty());
}

// Row names and object names full of quoting, LIKE and SQL characters. Each must reach exactly its
// own column and table, and no text may run as SQL.
TEST(ReadingsSender, HostileNamesReachExactlyTheirOwnTableAndColumns)
{
    SenderRig rig;
    // The names include a backtick, both quotes, the LIKE wildcards, a statement that would drop
    // the central settings table, and Qt's own %1 %2 placeholders.
    const QStringList rowNames = {"a`b", "c'd\"e", "f_%g", "h); DROP TABLE settings; --", "%1 %2"};
    for (int i = 0; i < rowNames.size(); ++i) {
        // The first arg fills both %1 with i + 1. The second fills %2 with the name, whose single
        // quotes are doubled for the SQL literal. arg does not rescan text it inserts, so the row
        // named "%1 %2" is stored literally.
        rig.local.exec(QStringLiteral("INSERT INTO main (number, slot, name, value) VALUES (%1, 60, '%2', %1)")
                           .arg(i + 1)
                           .arg(QString(rowNames[i]).replace("'", "''")));
    }

    // A decoy is a table whose name an unescaped LIKE on the object name would match. "ZEL_4"
    // matches "ZELM4" because _ stands for any one character. "Z%1'`" matches "Z 1'`" because %
    // stands for any run.
    const struct {
        QString object;
        QString decoy;   // another object's table that the bare pattern matches first
    } cases[] = {
        {"ZEL_4", "ZELM4"},
        {"Z%1'`", "Z 1'`"},
        {"Obj\\1", ""},
        {"Котельная №1", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.object.toStdString());
        // The decoy is created before the sends. A lookup that found it instead of the object's
        // table would add columns or rows to it.
        if (!c.decoy.isEmpty())
            rig.central.exec(QStringLiteral("CREATE TABLE %1 (id INT NOT NULL, other DOUBLE)")
                                 .arg(DbConnection::quoteName(c.decoy)));
        rig.log.lines.clear();
        // The first send creates the object's table, the second inserts its single row.
        rig.sender.send(c.object, false);
        rig.sender.send(c.object, false);
        EXPECT_TRUE(rig.log.lines.isEmpty()) << rig.log.lines.join('\n').toStdString();
        EXPECT_EQ(rig.rowCount(c.object), 1);
        const QStringList columns = rig.central.columns(c.object);
        // Each row name appears as its own column with number i + 1 and slot 60.
        for (int i = 0; i < rowNames.size(); ++i)
            EXPECT_TRUE(columns.contains(QStringLiteral("%1_60_").arg(i + 1) + rowNames[i])) << i;
        // The second row was inserted with value 2. Reading it through its quoted column proves
        // the value went to that exact column.
        EXPECT_EQ(rig.central.scalar(QStringLiteral("SELECT `2_60_c'd\"e` FROM %1").arg(DbConnection::quoteName(c.object)))
                      .toInt(),
                  2);
        // The decoy keeps its two columns and gets no row.
        if (!c.decoy.isEmpty()) {
            EXPECT_EQ(rig.central.columns(c.decoy), (QStringList{"id", "other"}));
            EXPECT_EQ(rig.rowCount(c.decoy), 0);
        }
    }
    // The central settings table still has its columns, so the row name holding a DROP statement
    // was never executed.
    EXPECT_EQ(rig.central.columns(QStringLiteral("settings")), (QStringList{"obj", "descr"}));
}

// The connect and read time-outs in DbSettings end a stalled call with DbError rather than
// hanging.
TEST(ServerConnection, TimeOutsTakeEffect)
{
    // Connect: a server that accepts and never greets.
    SilentListener silent;
    // SilentListener accepts the connection and never greets, so only the 1-second connect
    // time-out can end the call.
    DbSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = silent.port();
    s.database = QStringLiteral("general");
    s.connectTimeoutSec = 1;
    DbConnection hanging(QStringLiteral("silent"), s);
    // The connect gives up and throws instead of waiting forever.
    EXPECT_THROW(hanging.connectDb(), DbError);

    // Read: a statement that answers later than the time-out.
    CentralDb central;
    DbSettings slow = central.settings();
    // A read time-out of 1 second, against a statement that takes 6 seconds.
    slow.readTimeoutSec = 1;
    DbConnection serv(QStringLiteral("slow"), slow);
    EXPECT_THROW(serv.exec(QStringLiteral("SELECT SLEEP(6)")), DbError);
    // With the default settings, a 2-second statement completes and returns its row.
    DbConnection patient(QStringLiteral("patient"), central.settings());
    EXPECT_EQ(patient.exec(QStringLiteral("SELECT SLEEP(2)")).next(), true);
}
