// The VKT-7 poll tick and the daily archive back-fill against the simulated
// device and a private MariaDB.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QRegularExpression>
#include <QTimer>

#include <string>
#include <vector>

#include "devices/serialport.h"
#include "devices/vkt7.h"
#include "devices/vkt7_poll.h"
#include "services/columns.h"
#include "services/dataset.h"
#include "services/dbconnection.h"
#include "services/state.h"
#include "services/timers.h"
#include "station/form1.h"
#include "support/mariadb.h"
#include "support/station_fixture.h"
#include "vkt7_sim.h"
#include "vkt7_test_support.h"
#include "widgets/logview.h"

namespace {

// Keeps each log call as the formatted line the window would show, stamped with the wall clock, so
// a test can assert that a run logged nothing or match the shape of one error line.
struct RecordingLog : Log {
    QStringList lines;
    void toLog(const QString &message, bool isError, bool withTime) override
    {
        lines << formatLogLine(message, isError, withTime, QTime::currentTime());
    }
};

// The poll with everything it needs, the device on the port's other end.
struct Rig {
    // Members are built in declaration order, so db exists before conn reads its settings, and
    // poll, declared last, is built after everything it takes; moving a member above one it uses
    // would hand it an unbuilt object.
    explicit Rig(const QString &database = QString())
        : conn("ZConNiz", settingsFor(database))
        , archive(conn, "ZTbkt7_sutki", "bkt7_sutki")
        , port("SSBKT")
        , link(port)
        , poll(link, conn, archive, log, state, hooks())
    {
        // Without this the poll treats the VKT-7 as switched off and reads nothing.
        state.bkt7Enabled = true;
        // These are the device clock (10:00 on 15 March 2021) and archive start (2 March) that a
        // back-fill reads; tests change them to move where the walk ends.
        sim.setClock({2021, 3, 15, 10});
        sim.setArchiveStart({2021, 3, 2, 0});
        port.setDevice(QString::fromStdString(sim.slavePath()));
        port.setBaudRate(9600);
        port.open();
        // The poll asks this lambda for the time, so tests set `now` to place ticks against the
        // sixty-minute back-fill rule; `now` is read at each call, not when the lambda is made.
        poll.setClock([this] { return now; });
    }

    // An empty name keeps the test database; any other name replaces it, which lets a test point
    // the connection at a database that does not exist.
    DbSettings settingsFor(const QString &database) const
    {
        DbSettings s = db.settings();
        if (!database.isEmpty())
            s.database = database;
        return s;
    }

    // Each hook appends a word to `events`, so a test can compare the exact order of timer,
    // checkbox and port actions.
    Vkt7Poll::Hooks hooks()
    {
        Vkt7Poll::Hooks h;
        h.switchTimer = [this](bool on) { events.push_back(on ? "timer on" : "timer off"); };
        h.untickSwitch = [this] { events.push_back("untick"); };
        h.connectPort = [this] { events.push_back("connect"); };
        return h;
    }

    // Dates of the archive requests the device took, as "DD.MM.YY".
    std::vector<std::string> requestedDays() const
    {
        // For each 3FFB request with at least four data bytes, byte 0 is the count and bytes 1 to
        // 3 are day, month and two-digit year; the request for 15 March 2021 carries 04 0F 03 15,
        // giving "15.03.21".
        std::vector<std::string> out;
        for (const auto &r : sim.requests())
            if (r.reg == 0x3FFB && r.data.size() >= 4) {
                char text[16];
                std::snprintf(text, sizeof text, "%02d.%02d.%02d", r.data[1], r.data[2], r.data[3]);
                out.push_back(text);
            }
        return out;
    }
    size_t requestsFor(uint16_t reg) const
    {
        // Each matching request adds one through the bool-to-integer conversion.
        size_t n = 0;
        for (const auto &r : sim.requests())
            n += r.reg == reg;
        return n;
    }

    QStringList archiveRows() const
    {
        // Each row comes back with its columns joined by '|', as the expected strings show; dt is
        // cast to text so rows compare as plain strings.
        return db.rows("SELECT CAST(dt AS CHAR), V1, V2, BHP, BOC, sended FROM bkt7_sutki ORDER BY dt");
    }

    TestDatabase db{true};
    DbConnection conn;
    Dataset archive;
    RecordingLog log;
    StationState state;
    Vkt7Sim sim;
    SerialPort port;
    Vkt7Link link;
    std::vector<std::string> events;
    // The time the clock lambda hands the poll; tests move it between ticks.
    QDateTime now = QDateTime(QDate(2021, 3, 15), QTime(11, 0));
    Vkt7Poll poll;
};

// Midnight, or the given hour, of a day in March 2021.
const QDateTime march(int day, int hour = 0) { return QDateTime(QDate(2021, 3, day), QTime(hour, 0)); }

} // namespace

TEST(Vkt7Poll, FirstTickStoresTheReadingsInOrderThenFillsTheArchive)
{
    Rig r;
    // The trigger writes one upd_order row per update of main, so seq gives the order in which the
    // tick stored its values.
    r.db.exec("CREATE TABLE upd_order (seq INT AUTO_INCREMENT PRIMARY KEY, id INT);"
              "CREATE TRIGGER main_upd AFTER UPDATE ON main FOR EACH ROW INSERT INTO upd_order (id) VALUES (NEW.id);");
    r.state.bkt7DtStart = march(15);
    // Raw totals 12345678 and 2345678 reach the archive as single-precision hundredths,
    // 123456.7734375 and 23456.779296875; 24 and 1 land in BHP and BOC.
    r.sim.setRecord({2021, 3, 15}, {12345678, 2345678, 24, 1});

    r.poll.bkt7_currentTimer();

    // The tick switches its timer off before reading and on again when done.
    EXPECT_EQ(r.events, (std::vector<std::string>{"timer off", "timer on"}));
    // Ids 7691 and 7692 take the current values, 7693 to 7696 come from the totals, and 7697 holds
    // the device clock as days: 10:59 on 15 March is 44270 plus 659/1440.
    EXPECT_EQ(r.db.rows("SELECT id FROM upd_order ORDER BY seq"),
              (QStringList{"7691", "7692", "7693", "7694", "7695", "7696", "7697"}));
    EXPECT_EQ(r.db.rows("SELECT id, value FROM main WHERE id BETWEEN 7691 AND 7697 ORDER BY id"),
              (QStringList{"7691|1.25", "7692|0.75", "7693|123456.7734375", "7694|23456.779296875",
                           "7695|1200", "7696|35", "7697|44270.45763888889"}));
    // The stored datetime is the wall clock, not the injected `now` in 2021, hence the one-minute
    // window.
    EXPECT_EQ(r.db.scalar("SELECT COUNT(*) FROM main WHERE id BETWEEN 7691 AND 7697 "
                          "AND datetime > NOW() - INTERVAL 1 MINUTE").toInt(), 7);
    // The first tick also ran the back-fill: the device's day is in the archive.
    EXPECT_EQ(r.archiveRows(), (QStringList{"2021-03-15 23:59:59|123456.7734375|23456.779296875|24|1|0"}));
    // The back-fill records its check time from the injected clock.
    EXPECT_EQ(r.poll.lastSutkiCheck(), r.now);

    // The next tick reads the three groups and leaves the archive alone.
    r.sim.clearRequests();
    r.events.clear();
    r.poll.bkt7_currentTimer();
    // Five requests each for the current and totals exchanges plus one 3FF6 clock read; no date
    // request, since `now` is unchanged and sixty minutes have not passed.
    EXPECT_EQ(r.sim.requests().size(), 5u + 5u + 1u);
    EXPECT_EQ(r.events, (std::vector<std::string>{"timer off", "timer on"}));
}

TEST(Vkt7Poll, RejectedCurrentValuesKeepTheirRowsWhileTheRestIsStored)
{
    Rig r;
    // Gives the seven rows an old value and date, so a row the tick leaves alone is easy to tell.
    r.db.exec("UPDATE main SET value = 5, datetime = '2020-01-01 00:00:00' WHERE id BETWEEN 7691 AND 7697;");
    // Only the 3FFE reply of the current-values exchange fails its CRC; the totals and clock
    // exchanges still succeed.
    r.sim.addRule({Vkt7Sim::Fault::WrongCrc, 0x3FFE, Vkt7Sim::KindCurrent});
    r.poll.setLastSutkiCheck(r.now);   // no back-fill on this tick

    r.poll.bkt7_currentTimer();

    // The rejected exchange leaves its two rows exactly as marked, date included.
    EXPECT_EQ(r.db.rows("SELECT id, value, CAST(datetime AS CHAR) FROM main WHERE id IN (7691, 7692) ORDER BY id"),
              (QStringList{"7691|5|2020-01-01 00:00:00", "7692|5|2020-01-01 00:00:00"}));
    EXPECT_EQ(r.db.rows("SELECT id, value FROM main WHERE id BETWEEN 7693 AND 7697 AND datetime > '2020-01-01' ORDER BY id"),
              (QStringList{"7693|123456.7734375", "7694|23456.779296875", "7695|1200", "7696|35",
                           "7697|44270.45763888889"}));
    EXPECT_EQ(r.requestsFor(0x3FFB), 0u);
}

TEST(Vkt7Poll, BackFillOnlyAfterMoreThanSixtyWholeMinutes)
{
    Rig r;
    // Every reply rejected at its function byte: ticks are quick, and the
    // back-fill shows as its own totals request and 3FF6 read.
    r.sim.addRule({Vkt7Sim::Fault::WrongFunction});
    // Each tick's time and whether it should back-fill; the times are taken in order on one poll,
    // so each case depends on the ones before it.
    const struct {
        QTime at;
        bool backFill;
    } ticks[] = {
        {QTime(10, 0), true},        // first tick after start
        {QTime(10, 59), false},      // 59 whole minutes
        {QTime(11, 0, 30), false},   // 60 whole minutes
        {QTime(11, 0, 59), false},
        {QTime(11, 1), true},        // 61
        {QTime(11, 30), false},
    };
    // Time of the last tick that back-filled; it starts at zero, as for a poll that has never
    // checked.
    QDateTime lastCheck = zeroDateTime();
    // Elapsed time is counted in whole minutes and must exceed sixty: after 10:00, 10:59 is 59,
    // 11:00:30 and 11:00:59 are 60, 11:01 is 61; 11:30 is then 29 after the new mark.
    for (const auto &t : ticks) {
        r.sim.clearRequests();
        r.now = QDateTime(QDate(2021, 3, 15), t.at);
        r.poll.bkt7_currentTimer();
        if (t.backFill)
            lastCheck = r.now;
        // With every reply rejected each exchange ends after its first request: current, totals
        // and clock make three; a back-fill adds its totals request and one 3FF6 read, making
        // five.
        EXPECT_EQ(r.sim.requests().size(), t.backFill ? 5u : 3u) << t.at.toString().toStdString();
        EXPECT_EQ(r.poll.lastSutkiCheck(), lastCheck) << t.at.toString().toStdString();
    }
    EXPECT_TRUE(r.log.lines.isEmpty());   // dates not read: the back-fill ends silently
}

TEST(Vkt7Poll, SwitchedOffOrPortClosed)
{
    Rig r;
    // Closed before any tick, so every later step meets a shut port.
    r.port.close();

    // VKT-7 off: the timer goes off and on again, nothing is read, the
    // switch box stays as it is.
    r.state.bkt7Enabled = false;
    r.poll.bkt7_currentTimer();
    EXPECT_EQ(r.events, (std::vector<std::string>{"timer off", "timer on"}));
    // With the VKT-7 off the back-fill button makes no hook call at all.
    r.poll.btnBktSutkiValidClick();
    EXPECT_EQ(r.events.size(), 2u);

    // Port closed: the box is unticked and the timer stays off.
    r.state.bkt7Enabled = true;
    r.events.clear();
    r.poll.bkt7_currentTimer();
    EXPECT_EQ(r.events, (std::vector<std::string>{"timer off", "untick"}));
    // A tick that stopped at the closed port does not count as a back-fill check.
    EXPECT_EQ(r.poll.lastSutkiCheck(), zeroDateTime());

    // The back-fill connects the port instead of reading.
    r.events.clear();
    r.poll.btnBktSutkiValidClick();
    EXPECT_EQ(r.events, (std::vector<std::string>{"connect"}));
    // The run ends after connecting; no byte reaches the device.
    EXPECT_TRUE(r.sim.received().empty());
}

TEST(Vkt7Archive, WalkFromMidnightReachesTheDeviceDay)
{
    Rig r;
    // The walk starts at midnight on 1 March and must end at the device day, 3 March.
    r.state.bkt7DtStart = march(1);
    r.sim.setClock({2021, 3, 3, 10});
    r.sim.setRecord({2021, 3, 1}, {12345678, 100, 7, 0});
    r.sim.setRecord({2021, 3, 2}, {200, 300, 8, 1});
    // A raw -1 in single-precision hundredths stores as -0.009999999776482582; raw 200 and 300
    // become 2 and 3.
    r.sim.setRecord({2021, 3, 3}, {-1, 0, 9, 2});

    r.poll.btnBktSutkiValidClick();

    EXPECT_EQ(r.archiveRows(), (QStringList{"2021-03-01 23:59:59|123456.7734375|1|7|0|0",
                                            "2021-03-02 23:59:59|2|3|8|1|0",
                                            "2021-03-03 23:59:59|-0.009999999776482582|0|9|2|0"}));
    // One 3FFB date request per missing day, oldest first.
    EXPECT_EQ(r.requestedDays(), (std::vector<std::string>{"01.03.21", "02.03.21", "03.03.21"}));
    EXPECT_TRUE(r.log.lines.isEmpty());
}

TEST(Vkt7Archive, WalkFromNoonReachesTheDeviceDayOnlyInTheAfternoon)
{
    Rig r;
    // With a noon start, 3 March is reached only once the device clock shows 12:00 or later; at
    // 10:00 the walk stops at 2 March.
    r.state.bkt7DtStart = march(1, 12);
    r.sim.setClock({2021, 3, 3, 10});
    r.poll.btnBktSutkiValidClick();
    EXPECT_EQ(r.db.rows("SELECT CAST(dt AS CHAR) FROM bkt7_sutki ORDER BY dt"),
              (QStringList{"2021-03-01 23:59:59", "2021-03-02 23:59:59"}));

    r.sim.clearRequests();
    r.sim.setClock({2021, 3, 3, 12});
    r.poll.btnBktSutkiValidClick();
    // Days already stored are not asked for again.
    EXPECT_EQ(r.requestedDays(), (std::vector<std::string>{"03.03.21"}));
    EXPECT_EQ(r.db.rows("SELECT CAST(dt AS CHAR) FROM bkt7_sutki ORDER BY dt"),
              (QStringList{"2021-03-01 23:59:59", "2021-03-02 23:59:59", "2021-03-03 23:59:59"}));
}

TEST(Vkt7Archive, RejectedDayIsFetchedAtTheNextRunAndAnyRowOfADayCounts)
{
    Rig r;
    r.state.bkt7DtStart = march(1);
    r.sim.setClock({2021, 3, 4, 10});
    // A row at 10:00 marks 1 March as present, so that day is never requested though its time is
    // not 23:59:59.
    r.db.exec("INSERT INTO bkt7_sutki (dt, V1, V2, BHP, BOC, sended) VALUES ('2021-03-01 10:00:00', 1, 1, 1, 1, 1);");
    // The device refuses 3 March; the walk goes on to 4 March instead of stopping there.
    r.sim.rejectDay({2021, 3, 3});

    r.poll.btnBktSutkiValidClick();
    EXPECT_EQ(r.requestedDays(), (std::vector<std::string>{"02.03.21", "03.03.21", "04.03.21"}));
    EXPECT_EQ(r.db.rows("SELECT CAST(dt AS CHAR) FROM bkt7_sutki ORDER BY dt"),
              (QStringList{"2021-03-01 10:00:00", "2021-03-02 23:59:59", "2021-03-04 23:59:59"}));

    r.sim.clearRequests();
    r.sim.acceptDay({2021, 3, 3});
    r.poll.btnBktSutkiValidClick();
    EXPECT_EQ(r.requestedDays(), (std::vector<std::string>{"03.03.21"}));
    // Three rows from the first run plus 3 March.
    EXPECT_EQ(r.db.scalar("SELECT COUNT(*) FROM bkt7_sutki").toInt(), 4);
    EXPECT_TRUE(r.log.lines.isEmpty());
}

TEST(Vkt7Archive, StartAfterTheDeviceClockRequestsNoRecord)
{
    Rig r;
    r.state.bkt7DtStart = march(20);
    r.poll.btnBktSutkiValidClick();
    // Both 3FF6 reads happen although no day lies in range; with the five totals requests that
    // makes seven.
    EXPECT_EQ(r.requestsFor(0x3FF6), 2u);   // archive start and clock
    EXPECT_EQ(r.sim.requests().size(), 5u + 2u);
    EXPECT_TRUE(r.requestedDays().empty());
    EXPECT_EQ(r.db.scalar("SELECT COUNT(*) FROM bkt7_sutki").toInt(), 0);
}

TEST(Vkt7Archive, StartBefore2000BeginsOnTheFirstOfJanuary2000)
{
    Rig r;
    r.state.bkt7DtStart = zeroDateTime();   // what an empty start column reads as
    r.sim.setClock({2000, 1, 2, 5});
    // A start before 2000 becomes 1 January 2000, the first year a date request can carry; the
    // walk then runs to the device's 2 January.
    r.sim.setArchiveStart({2000, 1, 1, 0});
    r.poll.btnBktSutkiValidClick();
    EXPECT_EQ(r.requestedDays(), (std::vector<std::string>{"01.01.00", "02.01.00"}));
    EXPECT_EQ(r.db.rows("SELECT CAST(dt AS CHAR) FROM bkt7_sutki ORDER BY dt"),
              (QStringList{"2000-01-01 23:59:59", "2000-01-02 23:59:59"}));
}

TEST(Vkt7Archive, FailingPresenceQueryIsLoggedAndEndsTheRun)
{
    // The connection names a database that does not exist, so the query for already stored days
    // fails.
    Rig r(QStringLiteral("no_such_database_here"));
    r.state.bkt7DtStart = march(14);
    r.poll.btnBktSutkiValidClick();
    // Exactly one error line, in the "[hh:mm:ss][ERR]: " form the log gives a timed error.
    ASSERT_EQ(r.log.lines.size(), 1);
    EXPECT_TRUE(r.log.lines[0].contains(QRegularExpression(R"(^\[\d\d:\d\d:\d\d\]\[ERR\]: Ошибка подключения к BTK$)")))
        << r.log.lines[0].toStdString();
    EXPECT_TRUE(r.requestedDays().empty());
    EXPECT_EQ(r.db.scalar("SELECT COUNT(*) FROM bkt7_sutki").toInt(), 0);
}

TEST(Vkt7Archive, NoSecondExchangeWhileOneWaitsForItsReply)
{
    Rig r;
    r.state.bkt7DtStart = march(15);

    // A tick that comes inside a back-fill's exchange reads nothing and
    // re-arms its timer.
    bool ranInsideExchange = false;
    // The callback fires inside the back-fill's exchange, while the link is busy, which is when
    // the nested tick must be refused.
    atFirstRequest(r.sim, 0x3FFD, [&] {
        ranInsideExchange = r.link.busy();
        r.poll.bkt7_currentTimer();
    });
    r.poll.btnBktSutkiValidClick();
    EXPECT_TRUE(ranInsideExchange);
    EXPECT_EQ(r.events, (std::vector<std::string>{"timer off", "timer on"}));
    // Only the back-fill's own requests: totals, two dates, one day's record.
    EXPECT_EQ(r.sim.requests().size(), 5u + 2u + 6u);
    EXPECT_EQ(r.db.rows("SELECT CAST(dt AS CHAR) FROM bkt7_sutki"), QStringList{"2021-03-15 23:59:59"});
    // Neither the refused tick nor the button's back-fill moves the check mark off zero.
    EXPECT_EQ(r.poll.lastSutkiCheck(), zeroDateTime());

    // A press of the button inside a tick's exchange does nothing.
    r.db.exec("DELETE FROM bkt7_sutki;");
    r.sim.clearRequests();
    r.events.clear();
    // Keeps the tick from back-filling, so any archive row could come only from the nested press.
    r.poll.setLastSutkiCheck(r.now);
    ranInsideExchange = false;
    atFirstRequest(r.sim, 0x3FFD, [&] {
        ranInsideExchange = r.link.busy();
        r.poll.btnBktSutkiValidClick();
    });
    r.poll.bkt7_currentTimer();
    EXPECT_TRUE(ranInsideExchange);
    EXPECT_EQ(r.sim.requests().size(), 5u + 5u + 1u);
    EXPECT_EQ(r.db.scalar("SELECT COUNT(*) FROM bkt7_sutki").toInt(), 0);
    // The tick itself completes and stores its current values.
    EXPECT_EQ(r.db.scalar("SELECT value FROM main WHERE id = 7691").toDouble(), 1.25);
}

TEST(Vkt7Window, TickAndBackFillThroughTheWindow)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    Vkt7Sim sim;
    sim.setClock({2021, 3, 15, 10});
    // Points the station's 'bkt' modem row at the simulated device, so the window opens that port.
    s.db.exec(QStringLiteral("UPDATE modem SET device = '%1' WHERE name = 'bkt';")
                  .arg(QString::fromStdString(sim.slavePath())));
    ASSERT_TRUE(f.state().bkt7Enabled);   // the demo object has the VKT-7 on

    f.btnActiveBKTClick();
    ASSERT_TRUE(f.SSBKT->isOpen());
    ASSERT_TRUE(f.timers->bkt7_current->isActive());
    // A check at the present moment keeps this tick from starting a back-fill.
    f.bkt7Poll->setLastSutkiCheck(QDateTime::currentDateTime());
    f.bkt7_currentTimer();
    EXPECT_TRUE(f.timers->bkt7_current->isActive());
    EXPECT_EQ(s.db.scalar("SELECT value FROM main WHERE id = 7697").toDouble(), 44270.45763888889);

    // "Проверка суток ВКТ" with the port closed opens it and starts the poll
    // again; nothing is read in that run.
    f.SSBKT->close();
    // The box starts unticked so that the run has to tick it again.
    f.CheckBox5->setChecked(false);
    sim.clearReceived();
    f.SynEdit1->clearLog();
    f.btnBktSutkiValidClick();
    EXPECT_TRUE(f.SSBKT->isOpen());
    EXPECT_TRUE(f.CheckBox5->isChecked());
    EXPECT_TRUE(f.timers->bkt7_current->isActive());
    // The log holds only the port-opened notice.
    EXPECT_EQ(f.SynEdit1->lines(), QStringList{"[INF]: Порт ВКТ открыт"});
    EXPECT_TRUE(sim.received().empty());

    // "Таймер BKT7" unticked while a tick runs: the tick does not switch the
    // poll on again at its end.
    f.CheckBox5->setChecked(true);
    // Posted with zero delay, the untick runs from the event processing inside the tick's
    // exchange, so the tick sees the box change mid-run.
    QTimer::singleShot(0, &f, [&f] { f.CheckBox5->setChecked(false); });
    f.bkt7_currentTimer();
    EXPECT_FALSE(f.CheckBox5->isChecked());
    EXPECT_FALSE(f.timers->bkt7_current->isActive());
    // Ticked again so the closed-port tick below can be seen to untick it.
    f.CheckBox5->setChecked(true);

    // A tick that finds the port closed unticks the box; the timer stays off.
    f.SSBKT->close();
    f.bkt7_currentTimer();
    EXPECT_FALSE(f.CheckBox5->isChecked());
    EXPECT_FALSE(f.timers->bkt7_current->isActive());
}
