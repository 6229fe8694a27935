// The local database server dies under the running station and comes back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "devices/rack_test_support.h"
#include "devices/serialport.h"
#include "rack_sim.h"
#include "services/dataset.h"
#include "services/dbconnection.h"
#include "services/localdatasets.h"
#include "station/form1.h"
#include "support/mariadb.h"
#include "support/restartable_mariadb.h"
#include "support/station_fixture.h"
#include "vse_sim.h"
#include "widgets/logview.h"

namespace {

// The number of lines matching a regular expression.
int count(const QStringList &lines, const QString &pattern)
{
    return int(lines.filter(QRegularExpression(pattern)).size());
}

// The loss line carries a time stamp and the server's message. The recovery line carries none and
// must match exactly.
const QString lostLine = QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\]\\[ERR\\]: Потеряна связь с локальной БД: .+");
const QString backLine = QStringLiteral("^\\[INF\\]: Связь с локальной БД восстановлена$");

} // namespace

// Kills the local database server under the running station, then starts it again. Readings taken
// after the return must be stored, the loss and the recovery must each be logged once, and the
// grids must read their tables again.
TEST(DbOutage, EveryReadingIsStoredAgainOnceTheServerIsBack)
{
    QTemporaryDir dir;
    // A server in the temporary directory, which the test can kill and start again.
    RestartableMariaDb server(dir.path() + QStringLiteral("/db"));
    server.runSql(QStringLiteral("CREATE DATABASE niz CHARACTER SET utf8mb4;"));
    server.runSqlFile(sourcePath(QStringLiteral("db/niz.sql")), QStringLiteral("niz"));
    server.runSqlFile(sourcePath(QStringLiteral("db/demo.sql")), QStringLiteral("niz"));
    // Values for address 7359, which the poll stores under ids 8845 and 8848.
    VseSim vse;
    vse.setValues(7359, {1.5f, 1000, 0.0f});
    RackSim rack;
    // The poll device and the rack go to the simulators. Every other device goes to a path that
    // does not exist.
    server.runSql(QStringLiteral("UPDATE modem SET device = CASE name WHEN 'qvor' THEN '%1' WHEN 'corzina' THEN '%2' "
                                 "ELSE '/nonexistent/tty' END;")
                      .arg(ptyPath(vse), ptyPath(rack)),
                  QStringLiteral("niz"));
    // Reads a value of main straight from the server, bypassing the station.
    auto value = [&](const char *where) {
        return server.scalar(QStringLiteral("SELECT value FROM main WHERE %1").arg(QLatin1String(where)),
                             QStringLiteral("niz"));
    };

    Form1 f(testSettings(server.settings(QStringLiteral("niz")), dir));
    ASSERT_TRUE(f.state().dbReady);
    ASSERT_TRUE(f.SSVSE->isOpen());
    ASSERT_TRUE(f.SSCorzina->isOpen());
    f.btnGetVSEClick();
    // The poll before the outage stores 1.5.
    ASSERT_EQ(value("id = 8845"), QStringLiteral("1.5"));
    // The row count before the outage. A formula added while the server is away must show as one
    // more.
    const int formulas = f.datasets->ZTformuls.rowCount();
    // Clears the log so that only the lines of the outage are counted.
    f.SynEdit1->clearLog();

    // The server dies. Polls and rack messages go on and store nothing; the
    // log says so once.
    server.kill();
    // New values that only the poll after the return may store.
    vse.setValues(7359, {2.5f, 2000, 0.0f});
    f.btnGetVSEClick();
    f.btnGetVSEClick();
    rack.setSegment(1, " 00012.50");
    rack.sendMessage();
    // The message reached the window: it is shown before it is parsed.
    ASSERT_TRUE(pumpUntil([&] { return f.Memo3->toPlainText().contains(QStringLiteral("}")); }, 10000));
    // Several failed writes, but the loss is logged once.
    EXPECT_EQ(count(f.SynEdit1->lines(), lostLine), 1) << f.SynEdit1->lines().join('\n').toStdString();
    // Nothing else is logged.
    EXPECT_EQ(f.SynEdit1->lines().size(), 1) << f.SynEdit1->lines().join('\n').toStdString();
    // The station has closed its local connection.
    EXPECT_FALSE(f.ZConNiz->connected());
    // The grids keep the rows they show.
    ASSERT_TRUE(f.datasets->ZTformuls.isOpen());
    // The grids keep the rows they showed before the outage.
    EXPECT_EQ(f.datasets->ZTformuls.rowCount(), formulas);
    EXPECT_EQ(f.datasets->ZTformuls.field(0, QStringLiteral("formula")).toString(), QStringLiteral("X"));

    // The server comes back. The next rack message, then the next poll, are
    // stored; the grids read their tables again.
    server.start();
    // A row the station does not know of, to show that the grids read their tables again.
    server.runSql(QStringLiteral("INSERT INTO formuls (formula) VALUES ('X*2');"), QStringLiteral("niz"));
    // Cleared so that the earlier message is not mistaken for the new one.
    f.Memo3->clear();
    rack.setSegment(1, " 00013.25");
    rack.sendMessage();
    // The first rack message after the return is stored.
    EXPECT_TRUE(pumpUntil([&] { return value("slot = 1 AND number = 1") == QStringLiteral("13.25"); }, 10000));
    // The next poll stores the new values: 2.5 under 8845 and 2000 under 8848.
    f.btnGetVSEClick();
    EXPECT_EQ(value("id = 8845"), QStringLiteral("2.5"));
    EXPECT_EQ(value("id = 8848"), QStringLiteral("2000"));
    // The formulas grid now shows the row added during the return.
    EXPECT_EQ(f.datasets->ZTformuls.rowCount(), formulas + 1);
    const QStringList lines = f.SynEdit1->lines();
    // Over the whole outage: one loss line, one recovery line, nothing else.
    EXPECT_EQ(count(lines, lostLine), 1) << lines.join('\n').toStdString();
    EXPECT_EQ(count(lines, backLine), 1) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
}
