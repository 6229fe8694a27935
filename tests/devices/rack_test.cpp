// The rack: text rules, the listener against a simulated rack on a
// pseudo-terminal, the listener through the window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QMap>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include <memory>

#include "devices/rack.h"
#include "devices/rack_listener.h"
#include "devices/serialport.h"
#include "rack_sim.h"
#include "rack_test_support.h"
#include "services/dbconnection.h"
#include "services/localdatasets.h"
#include "station/form1.h"
#include "support/mariadb.h"
#include "support/station_fixture.h"
#include "widgets/logview.h"

// Poisk returns the text between the first start mark and the first end mark after it. It returns
// an empty string when a mark is empty or missing.
TEST(RackText, Poisk)
{
    const struct {
        const char *text, *start, *end, *found;
    } cases[] = {
        {"<1<abc>1>}", "<1<", ">1>", "abc"},
        {"x<2<a>2>y<2<b>2>", "<2<", ">2>", "a"},            // the first block
        {"<11<eleven>11><1<one>1>}", "<1<", ">1>", "one"},   // slot 1 is not found inside slot 11's marks
        {"<1<one>1><11<eleven>11>}", "<11<", ">11>", "eleven"},
        {">1><1<one>1>", "<1<", ">1>", "one"},                // an end mark before the start does not count
        {"<1<>1>", "<1<", ">1>", ""},
        {"<1<abc", "<1<", ">1>", ""},
        {"abc>1>", "<1<", ">1>", ""},
        {"", "<1<", ">1>", ""},
        {"<1<abc>1>", "", ">1>", ""},
        {"<1<abc>1>", "<1<", "", ""},
    };
    // An empty result stands both for an empty block and for no block, as the cases "<1<>1>" and
    // "<1<abc" show.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Poisk(c.text, c.start, c.end), QString(c.found));
    }
    // findRackBlock reports the whole block with its marks. pos 2 is where "<3<" starts after
    // "ab", and length 9 is 3 for "<3<", 3 for "xyz" and 3 for ">3>".
    const auto block = findRackBlock("ab<3<xyz>3>cd", "<3<", ">3>");
    ASSERT_TRUE(block);
    EXPECT_EQ(block->pos, 2);
    EXPECT_EQ(block->length, 9);
}

// cutRackFields splits a segment into `count` fields of a fixed width. It fails when the width is
// zero or the segment is shorter than width times count: 7 characters cannot give two fields of 7,
// while the 14 characters of "+01.000-02.500" give two.
TEST(RackText, FieldsAndNumbers)
{
    EXPECT_FALSE(cutRackFields("0000012", 7, 2));
    EXPECT_FALSE(cutRackFields("01", 0, 2));
    EXPECT_EQ(*cutRackFields(" 00012.50", 9, 1), QStringList{" 00012.50"});
    EXPECT_EQ(*cutRackFields("+01.000-02.500", 7, 2), (QStringList{"+01.000", "-02.500"}));
    EXPECT_EQ(cutRackFields("0101000000000000", 1, 16)->size(), 16);

    // rackNumber accepts a decimal with an optional sign, surrounding spaces, a leading or
    // trailing point and an exponent. It refuses a comma, inner spaces, hex, inf, nan, the
    // overflowing 1e999, a lone point, sign or exponent, and the non-ASCII character in the last
    // case.
    const struct {
        const char *field;
        bool ok;
        double value;
    } numbers[] = {
        {" 00012.50", true, 12.5}, {"+04.000", true, 4},   {"-02.500", true, -2.5}, {"1", true, 1},
        {"0", true, 0},            {" 1.5e2 ", true, 150}, {"12.", true, 12},       {".5", true, 0.5},
        {"1,5", false, 0},         {"", false, 0},         {"   ", false, 0},      {"abc", false, 0},
        {"1.2.3", false, 0},       {"12a", false, 0},      {"1 2", false, 0},     {"-", false, 0},
        {"inf", false, 0},         {"nan", false, 0},      {"1e999", false, 0},   {"0x10", false, 0},
        {".", false, 0},           {"+.5", true, 0.5},     {"5.e3", true, 5000},  {"1e", false, 0},
        {"1e+", false, 0},         {"e5", false, 0},       {"-0", true, 0},       {"1.5E-1", true, 0.15},
        {"\u0663", false, 0},
    };
    for (const auto &n : numbers) {
        SCOPED_TRACE(n.field);
        const auto value = rackNumber(n.field);
        // ASSERT stops the test at the first acceptance that differs, so a refused field's value
        // is never read.
        ASSERT_EQ(value.has_value(), n.ok);
        if (value) {
            EXPECT_DOUBLE_EQ(*value, n.value);
        }
    }
}

TEST(RackText, SetpointListAndTraceTime)
{
    // rackSetpointList joins the values with commas and writes a null value as nothing, as in
    // ",-5,7".
    EXPECT_EQ(rackSetpointList({20, 35, 0}), "20,35,0");
    EXPECT_EQ(rackSetpointList({}), "");
    EXPECT_EQ(rackSetpointList({QVariant(), -5, 7}), ",-5,7");
    // rackTraceDateTime writes day-month-two-digit-year without leading zeros and leaves out the
    // time at midnight, as in "25-11-24".
    EXPECT_EQ(rackTraceDateTime(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9))), "5-3-24 07:08:09");
    EXPECT_EQ(rackTraceDateTime(QDateTime(QDate(2024, 11, 25), QTime(0, 0))), "25-11-24");
}

// A listener on its own port with the monitor controls, against a simulated
// rack, on the test's own database.
struct RackRig {
    // withDemo chooses whether the test database carries the demo rows; MessagesIntoMain passes
    // false and builds its own slots.
    explicit RackRig(bool withDemo = true)
        : db(withDemo)
        , conn("ZConNiz", db.settings())
        , sets(conn)
        , port("SSCorzina")
    {
        // The rig opens both datasets itself; MessagesIntoMain refreshes them after rewriting the
        // tables, so the listener sees each case's rows.
        sets.ZTdevice_type.open();
        sets.ZTcorzina.open();
        listener = std::make_unique<RackListener>(port, conn, sets.ZTcorzina, log);
        ui.attach(*listener);
        // handled goes up only after SSCorzinaRxData returns, and deliver waits on that count.
        port.setReceiveHandler([this] {
            listener->SSCorzinaRxData();
            ++handled;
        });
        port.setDevice(ptyPath(sim));
        port.setBaudRate(9600);
        port.open();
    }

    // Sends `text` as the rack and waits until the station has handled it.
    bool deliver(const std::string &text)
    {
        // Counting from before the write means a call that ended earlier does not end the wait.
        // The result is false after ten seconds without a new call.
        const int before = handled;
        sim.write(text);
        return pumpUntil([&] { return handled > before; }, 10000);
    }

    QStringList rows(const QString &where) const
    {
        // `where` is pasted into the SQL as it stands, so callers pass fixed conditions such as
        // "TRUE" or "slot = 1".
        return db.rows("SELECT slot, number, value FROM main WHERE " + where + " ORDER BY slot, number");
    }

    // Members are built in this order, so conn is built from db's settings and sets from conn.
    // listener is declared after the port and the datasets it is given, so it is destroyed before
    // them.
    TestDatabase db;
    DbConnection conn;
    LocalDatasets sets;
    LogView log;
    RackMonitorWidgets ui;
    RackSim sim;
    SerialPort port;
    std::unique_ptr<RackListener> listener;
    int handled = 0;
};

// Each case rebuilds corzina and main from its slot list, delivers one message ending in "}" and
// compares every row of main. A segment is written only when its length equals the type's count
// times its dlina.
TEST(RackListener, MessagesIntoMain)
{
    RackRig rig(false);
    rig.db.exec("INSERT INTO device_type (device, count, dlina) VALUES ('6chanel', 2, 7), ('87017rw', 8, 7), "
                "('87053', 16, 1), ('Impuls', 1, 9);");
    // channels repeats the count column inserted just above, so the rows built for each slot match
    // the device types.
    const QMap<QString, int> channels{{"6chanel", 2}, {"87017rw", 8}, {"87053", 16}, {"Impuls", 1}};
    // slots: "num:type" with "+N" for N rows more than the type's channels.
    const struct {
        // Reading the cases: a comma, a blank field or a field that is no number stops the whole
        // message. Fields before it stay written and later slots stay NULL. A segment of the wrong
        // length is skipped and later slots are still written. A slot with more rows than channels
        // also leaves the next slot unwritten.
        const char *name;
        QStringList slotTypes;
        std::string message;
        QStringList expected;   // slot|number|value of every slot row
    } cases[] = {
        {"Impuls", {"1:Impuls"}, "<1< 00012.50>1>}", {"1|1|12.5"}},
        {"segment shorter than the type", {"1:6chanel"}, "<1<0000012>1>}", {"1|1|NULL", "1|2|NULL"}},
        {"87053 sixteen channels", {"2:87053"}, "<2<0101000000000000>2>}",
         {"2|1|0", "2|2|1", "2|3|0", "2|4|1", "2|5|0", "2|6|0", "2|7|0", "2|8|0", "2|9|0", "2|10|0", "2|11|0",
          "2|12|0", "2|13|0", "2|14|0", "2|15|0", "2|16|0"}},
        {"slots 1 and 11", {"1:Impuls", "11:Impuls"}, "<11< 00011.00>11><1< 00001.00>1>}", {"1|1|1", "11|1|11"}},
        {"empty segment is missing", {"1:Impuls", "2:Impuls"}, "<1<>1><2< 00002.00>2>}", {"1|1|NULL", "2|1|2"}},
        {"wrong length skipped, later slot written", {"1:Impuls", "2:Impuls"}, "<1< 0001.00>1><2< 00002.00>2>}",
         {"1|1|NULL", "2|1|2"}},
        {"comma field stops the message", {"1:Impuls", "2:87017rw", "3:Impuls"},
         "<1< 00001.00>1><2<+01.000+02.000+03,000+04.000+05.000+06.000+07.000+08.000>2><3< 00003.00>3>}",
         {"1|1|1", "2|1|1", "2|2|2", "2|3|NULL", "2|4|NULL", "2|5|NULL", "2|6|NULL", "2|7|NULL", "2|8|NULL",
          "3|1|NULL"}},
        {"field without a number stops the message", {"1:Impuls", "2:Impuls"}, "<1<    -    >1><2< 00002.00>2>}",
         {"1|1|NULL", "2|1|NULL"}},
        {"blank field stops the message", {"1:Impuls", "2:Impuls"}, "<1<         >1><2< 00002.00>2>}",
         {"1|1|NULL", "2|1|NULL"}},
        {"more rows than channels", {"1:Impuls+1", "2:Impuls"}, "<1< 00001.00>1><2< 00002.00>2>}",
         {"1|1|1", "1|2|NULL", "2|1|NULL"}},
        {"garbage", {"1:Impuls"}, "\x01\xfe<1<<<>>1>>{{garbage<1<}", {"1|1|NULL"}},
        {"segment after the end in the same read", {"1:Impuls", "2:Impuls"}, "<1< 00001.00>1>}<2< 00002.00>2>",
         {"1|1|1", "2|1|2"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty tables, so no value from the previous case remains.
        rig.db.exec("DELETE FROM corzina; DELETE FROM main;");
        for (const QString &slot : c.slotTypes) {
            // "1:Impuls+1" splits into 1, Impuls and 1, which is 1 channel plus 1 row, so slot 1
            // gets rows 1 and 2. Without a "+" there are two parts and nothing is added.
            const QStringList parts = slot.split(QRegularExpression("[:+]"));
            const int rows = channels.value(parts[1]) + (parts.size() > 2 ? parts[2].toInt() : 0);
            rig.db.exec(QStringLiteral("INSERT INTO corzina (num, dev) VALUES (%1, '%2');").arg(parts[0], parts[1]));
            for (int k = 1; k <= rows; ++k)
                rig.db.exec(QStringLiteral("INSERT INTO main (slot, number) VALUES (%1, %2);").arg(parts[0]).arg(k));
        }
        // The datasets are refreshed after the direct inserts, so the listener reads this case's
        // slots rather than the last case's.
        rig.sets.ZTdevice_type.refresh();
        rig.sets.ZTcorzina.refresh();
        ASSERT_TRUE(rig.deliver(c.message));
        EXPECT_EQ(rig.rows("TRUE"), c.expected);
    }
    EXPECT_TRUE(rig.sim.received().empty());   // no "$": nothing answered
    EXPECT_TRUE(rig.log.lines().isEmpty());     // "Расшифровка корзины" is off
}

// One demo message fills all three slots. Slot 1 has one field of width 9, slot 2 sixteen fields
// of one character, and slot 3 eight fields of width 7. All sixteen slot 2 rows share one
// datetime.
TEST(RackListener, DemoRackMessageAndMonitor)
{
    RackRig rig;
    const std::string message = "<1< 00012.50>1><2<0101000000000000>2>"
                                "<3<+04.000+08.000+12.000+16.000+20.000-00.500+00.000+10.250>3>}";
    ASSERT_TRUE(rig.deliver(message));
    EXPECT_EQ(rig.rows("slot = 1"), QStringList{"1|1|12.5"});
    EXPECT_EQ(rig.db.scalar("SELECT GROUP_CONCAT(value ORDER BY number SEPARATOR '') FROM main WHERE slot = 2").toString(),
              "0101000000000000");
    EXPECT_EQ(rig.db.scalar("SELECT COUNT(DISTINCT datetime) FROM main WHERE slot = 2 AND datetime IS NOT NULL").toInt(), 1);
    EXPECT_EQ(rig.db.scalar("SELECT GROUP_CONCAT(value ORDER BY number) FROM main WHERE slot = 3").toString(),
              "4,8,12,16,20,-0.5,0,10.25");
    // memo3 shows the raw message and memo2 stays empty. memo4 still holds only "Memo4"; in
    // DecodeTraceOnlyWhileTicked the block is appended below it.
    EXPECT_EQ(rig.ui.memo3.toPlainText(), QString::fromStdString(message));
    EXPECT_EQ(rig.ui.memo2.toPlainText(), "");
    EXPECT_EQ(rig.ui.memo4.toPlainText(), "Memo4");
    EXPECT_TRUE(rig.log.lines().isEmpty());
    // The extra pumping gives a late answer time to reach the simulator; none comes for a message
    // without "$".
    pumpFor(100);
    EXPECT_TRUE(rig.sim.received().empty());
}

// A "$" makes the listener answer with the set-point list and a carriage return. With ref 20 in
// slot 11, row 1, the answer is "20,35,0\r", 8 bytes.
TEST(RackListener, SetpointAnswers)
{
    RackRig rig;
    rig.db.exec("UPDATE main SET ref = 20 WHERE slot = 11 AND number = 1;");
    // With readSetpoints ticked, the request and the RX line appear in memo4, as trace[1] and
    // trace[2] check.
    rig.ui.readSetpoints.setChecked(true);

    ASSERT_TRUE(rig.deliver("$}"));
    ASSERT_TRUE(rig.sim.waitReceived(8, 2000));
    pumpFor(100);
    EXPECT_EQ(receivedBytes(rig.sim), QByteArray("20,35,0\r"));
    // "$}" carries no slot block, so no row of main gets a value.
    EXPECT_EQ(rig.rows("value IS NOT NULL"), QStringList{});
    const QStringList trace = rig.ui.memo4.toPlainText().split('\n');
    ASSERT_GE(trace.size(), 3);
    EXPECT_TRUE(trace[1].contains(QRegularExpression(R"(^\[\d\d:\d\d:\d\d\] Запрос уставок$)"))) << trace[1].toStdString();
    EXPECT_TRUE(trace[2].contains(QRegularExpression(R"(^\[\d\d:\d\d:\d\d\] RX: 8 text: 20,35,0)"))) << trace[2].toStdString();

    // The rack's echo of what it holds.
    ASSERT_TRUE(rig.deliver("ustavka = <11<+20,35>11>}"));
    // The text of the "<11<" block is traced after "ustavka = " without its marks, so memo4 ends
    // with "+20,35".
    EXPECT_TRUE(rig.ui.memo4.toPlainText().contains(QRegularExpression(R"(\[\d\d:\d\d:\d\d\] ustavka = \+20,35$)")));

    // No set-point rows: a lone carriage return.
    rig.sim.clearReceived();
    // With slot 11's rows gone the list is empty, and the answer is just the carriage return.
    rig.db.exec("DELETE FROM main WHERE slot = 11;");
    ASSERT_TRUE(rig.deliver("$}"));
    ASSERT_TRUE(rig.sim.waitReceived(1, 2000));
    pumpFor(100);
    EXPECT_EQ(receivedBytes(rig.sim), QByteArray("\r"));

    // The local connection down: no answer.
    rig.sim.clearReceived();
    rig.conn.disconnectDb();
    ASSERT_TRUE(rig.deliver("$}"));
    pumpFor(200);
    EXPECT_TRUE(rig.sim.received().empty());
    // memo3 holds only the latest message, "$}", not the earlier ones, even though no answer went
    // out.
    EXPECT_EQ(rig.ui.memo3.toPlainText(), "$}");
}

// With listenAll ticked each message is appended to memo3 on a line of its own. The "$" gets no
// answer and no value is written.
TEST(RackListener, ListenAllModeOnlyRecords)
{
    RackRig rig;
    rig.ui.listenAll.setChecked(true);
    ASSERT_TRUE(rig.deliver("<1< 00012.50>1>$}"));
    ASSERT_TRUE(rig.deliver("<1< 00013.50>1>}"));
    pumpFor(200);
    EXPECT_EQ(rig.ui.memo3.toPlainText(), "<1< 00012.50>1>$}\n<1< 00013.50>1>}");
    EXPECT_TRUE(rig.sim.received().empty());
    EXPECT_EQ(rig.rows("value IS NOT NULL"), QStringList{});
}

TEST(RackListener, DecodeTraceOnlyWhileTicked)
{
    RackRig rig;
    // With decode and parseResults ticked, one Impuls message writes six log lines: the search,
    // the found text, a slot summary, the row count, the row written and a closing line. memo4
    // gets the block with its marks.
    rig.ui.decode.setChecked(true);
    rig.ui.parseResults.setChecked(true);
    ASSERT_TRUE(rig.deliver("<1< 00012.50>1>}"));
    const QStringList lines = rig.log.lines();
    ASSERT_EQ(lines.size(), 6) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "[INF]: Poisk(<1<, >1> . . .");
    EXPECT_EQ(lines[1], " 00012.50");
    EXPECT_EQ(lines[2], "[INF]: Нашел строки  00012.50 приступаю к добавлению. Слот = 1 Длинна = 9 Количество = 1");
    EXPECT_EQ(lines[3], "[INF]: count selected: 1");
    EXPECT_TRUE(lines[4].contains(QRegularExpression(R"(^\[INF\]: to DB: Date:\d{1,2}-\d{1,2}-\d\d( \d\d:\d\d:\d\d)? Value: 00012\.50$)")))
        << lines[4].toStdString();
    EXPECT_EQ(lines[5], "[INF]: all adding done!");
    EXPECT_EQ(rig.ui.memo4.toPlainText(), "Memo4\n<1< 00012.50>1>");

    // Unticking decode alone silences the log, while values are still written.
    rig.ui.decode.setChecked(false);
    rig.log.clearLog();
    ASSERT_TRUE(rig.deliver("<1< 00013.50>1>}"));
    EXPECT_EQ(rig.rows("slot = 1"), QStringList{"1|1|13.5"});
    EXPECT_TRUE(rig.log.lines().isEmpty());
}

// A message cut short before its closing "}" is held for about kMessageWaitMs and then dropped
// whole. Slot 1, though complete, is not written, nothing is answered and memo3 stays empty.
TEST(RackListener, MessageCutOffBeforeItsEndIsDropped)
{
    RackRig rig;
    rig.sim.setSegment(1, " 00012.50");
    rig.sim.setSegment(2, "0101000000000000");
    const std::string whole = rig.sim.message(true);
    QElapsedTimer clock;
    clock.start();
    const int before = rig.handled;
    rig.sim.sendPartial(whole.size() - 8, true);   // slot 1 complete, slot 2 cut
    ASSERT_TRUE(pumpUntil([&] { return rig.handled > before; }, 10000));
    const qint64 took = clock.elapsed();
    // The handler returns only once the wait has run out: no sooner than kMessageWaitMs less 100
    // ms, and within 1500 ms after it.
    EXPECT_GE(took, RackListener::kMessageWaitMs - 100);
    EXPECT_LT(took, RackListener::kMessageWaitMs + 1500);
    pumpFor(100);
    EXPECT_EQ(rig.rows("value IS NOT NULL"), QStringList{});
    EXPECT_TRUE(rig.sim.received().empty());
    EXPECT_EQ(rig.ui.memo3.toPlainText(), "");

    // The next whole message is handled as usual.
    ASSERT_TRUE(rig.deliver(whole));
    EXPECT_EQ(rig.rows("slot = 1"), QStringList{"1|1|12.5"});
    // The whole message gets its 8-byte answer, so the dropped message left nothing in the way.
    EXPECT_TRUE(rig.sim.waitReceived(8, 2000));
}

TEST(RackListener, LineEndsAfterAMessageDoNotHoldTheWindow)
{
    RackRig rig;
    rig.sim.setSegment(1, " 00012.50");
    ASSERT_TRUE(rig.deliver(rig.sim.message(false)));
    // A carriage return and line feed that come after the "}" in a read of
    // their own end their event at once, without waiting for a "}".
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(rig.deliver("\r\n"));
    EXPECT_LT(clock.elapsed(), RackListener::kMessageWaitMs / 2);
    rig.sim.setSegment(1, " 00013.25");
    ASSERT_TRUE(rig.deliver(rig.sim.message(false)));
    // The next message reads as usual, so the line ends left nothing in front of its block.
    EXPECT_EQ(rig.rows("slot = 1"), QStringList{"1|1|13.25"});
}

// Through Form1 the rack port's receive events reach the listener once btnActiveCorzinaClick has
// opened it. The demo rows give the answer "70,35,0" and fill slots 1 to 3.
TEST(RackListener, ThroughTheWindow)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    RackSim sim;
    s.db.exec(QStringLiteral("UPDATE modem SET device = '%1' WHERE name = 'corzina';").arg(ptyPath(sim)));
    f.btnActiveCorzinaClick();
    ASSERT_TRUE(f.SSCorzina->isOpen());
    sim.setSegment(1, " 00012.50");
    sim.setSegment(2, "1000000000000000");
    sim.setSegment(3, "+04.000+05.000+06.000+07.000+08.000+09.000+10.000+11.000");
    sim.sendMessage(true);
    ASSERT_TRUE(pumpUntil([&] { return !sim.answers().empty(); }, 10000));
    EXPECT_EQ(sim.answers(), std::vector<std::string>{"70,35,0"});
    // The answer and the writes are awaited separately; this wait ends once all eight slot 3 rows
    // have values.
    ASSERT_TRUE(pumpUntil([&] { return s.db.scalar("SELECT COUNT(*) FROM main WHERE slot = 3 AND value IS NOT NULL").toInt() == 8; }, 10000));
    EXPECT_EQ(s.db.scalar("SELECT value FROM main WHERE slot = 1").toDouble(), 12.5);
    EXPECT_EQ(s.db.scalar("SELECT GROUP_CONCAT(value ORDER BY number SEPARATOR '') FROM main WHERE slot = 2").toString(),
              "1000000000000000");
    EXPECT_EQ(f.Memo3->toPlainText(), QString::fromStdString(sim.message(true)));
}
