// VSE devices: request and reply frames, the poll against simulated devices
// on a pseudo-terminal, the poll through the window.
#include <gtest/gtest.h>

#include <QPushButton>

#include <cmath>
#include <limits>

#include "devices/serialport.h"
#include "devices/vse.h"
#include "rack_test_support.h"
#include "services/dbconnection.h"
#include "station/form1.h"
#include "support/mariadb.h"
#include "support/station_fixture.h"
#include "vse_sim.h"
#include "widgets/logview.h"

namespace {

// char(v) keeps only the low byte, so each value from 0 to 255 becomes one raw byte.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// The nine VSE rows of `main`: "id|value" in id order.
QStringList vseRows(const TestDatabase &db)
{
    // Ids 8845 to 8847 take the first value of devices 7359, 7360 and 7362, 8848 to 8850 the
    // integer and 8851 to 8853 the third: 7362's {2.25, -1, 230.5} lands at 8847, 8850 and 8853.
    return db.rows("SELECT id, value FROM main WHERE id BETWEEN 8845 AND 8853 ORDER BY id");
}

} // namespace

// Bytes 2 and 3 hold the address low byte first (7359 = 0x1CBF gives BF 1C), and the last byte
// makes all six sum to 0 modulo 256: 06+E6+BF+1C+06+33 = 0x200; 7360 raises the address byte by
// one and lowers the check byte by one.
TEST(VseFrames, RequestOfEachAddressAddsUpToZero)
{
    const struct {
        int address;
        QByteArray frame;
    } cases[] = {
        {7359, bytes({0x06, 0xE6, 0xBF, 0x1C, 0x06, 0x33})},
        {7360, bytes({0x06, 0xE6, 0xC0, 0x1C, 0x06, 0x32})},
        {7362, bytes({0x06, 0xE6, 0xC2, 0x1C, 0x06, 0x30})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(VseRequest(c.address).toHex(' '), c.frame.toHex(' '));
    }
    // The check byte is the negated byte sum: 0x80+0x80 wraps to 0, so 0, while 0x01 needs 0xFF to
    // reach 0x100.
    EXPECT_EQ(vseCheckByte(bytes({0x80, 0x80})), 0);
    EXPECT_EQ(vseCheckByte(bytes({0x01})), 0xFF);
}

TEST(VseFrames, ReplyDecoding)
{
    // Seventeen bytes: five of header, address and function, then three little-endian 4-byte
    // fields, the float 1.5 (0x3FC00000), the integer 1000 (0x3E8) and the float 0.
    const QByteArray example = bytes({0x14, 0xE6, 0xBF, 0x1C, 0x06, 0x00, 0x00, 0xC0, 0x3F, 0xE8, 0x03, 0x00, 0x00,
                                      0x00, 0x00, 0x00, 0x00});
    QByteArray negative = example;
    // Bytes 9 to 12 hold the integer; all 0xFF reads as -1, so the field is signed.
    negative.replace(9, 4, bytes({0xFF, 0xFF, 0xFF, 0xFF}));
    QByteArray otherAddress = example;   // the reply of 7360
    // Byte 2 is the address's low byte; 0xC0 makes this 7360's reply, which a decode for 7359 must
    // refuse.
    otherAddress[2] = char(0xC0);
    QByteArray badHeader = example;
    badHeader[0] = 0x06;
    QByteArray badFunction = example;
    badFunction[4] = 0x07;

    const struct {
        const char *name;
        QByteArray reply;
        bool accepted;
        double first;
        qint32 second;
        double third;
    } cases[] = {
        {"example", example, true, 1.5, 1000, 0},
        {"negative integer", negative, true, 1.5, -1, 0},
        {"longer reply", example + bytes({0x00, 0x00, 0x99, 0x14, 0xE6}), true, 1.5, 1000, 0},
        {"another device's address", otherAddress, false, 0, 0, 0},
        {"16 bytes", example.left(16), false, 0, 0, 0},
        {"nothing", QByteArray(), false, 0, 0, 0},
        {"first byte", badHeader, false, 0, 0, 0},
        {"fifth byte", badFunction, false, 0, 0, 0},
    };
    // Per the cases, 17 bytes are the least accepted and bytes past them are ignored, while a
    // wrong first byte, fifth byte or address refuses the reply.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto reply = decodeVseReply(c.reply, 7359);
        ASSERT_EQ(reply.has_value(), c.accepted);
        if (!reply) {
            continue;
        }
        EXPECT_EQ(reply->first, c.first);
        EXPECT_EQ(reply->second, c.second);
        EXPECT_EQ(reply->third, c.third);
    }

    const uchar pi[] = {0xDB, 0x0F, 0x49, 0x40};
    EXPECT_FLOAT_EQ(BytesToFloat(pi), 3.1415927f);
    const uchar big[] = {0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(BytesToInt(big), 0x12345678);
    const uchar min[] = {0x00, 0x00, 0x00, 0x80};
    EXPECT_EQ(BytesToInt(min), std::numeric_limits<qint32>::min());
}

// The port, the database and the poll of one test.
struct VseRig {
    // Members are built in declaration order, not in this list's order: db before conn, which
    // reads its settings, sim before port, whose path comes from it, and port, conn and log before
    // client, which takes them. Reordering the fields would hand over unbuilt objects.
    VseRig()
        : db(true)
        , conn("ZConNiz", db.settings())
        , port("SSVSE")
        , client(port, conn, log)
    {
        port.setDevice(ptyPath(sim));
        port.setBaudRate(9600);
        port.open();
    }
    TestDatabase db;
    DbConnection conn;
    LogView log;
    VseSim sim;
    SerialPort port;
    VseClient client;
};

TEST(VsePoll, StoresAcceptedRepliesOnly)
{
    VseRig rig;
    rig.sim.setValues(7359, {1.5f, 1000, 0.0f});
    // Long adds bytes after the reply and is still stored; WrongAddress is refused, so 7360's ids
    // 8846, 8849 and 8852 stay NULL.
    rig.sim.setMode(7359, VseSim::Mode::Long);
    rig.sim.setValues(7360, {9.0f, 9, 9.0f});
    rig.sim.setMode(7360, VseSim::Mode::WrongAddress);
    rig.sim.setValues(7362, {2.25f, -1, 230.5f});

    rig.client.poll();

    EXPECT_EQ(vseRows(rig.db), (QStringList{"8845|1.5", "8846|NULL", "8847|2.25", "8848|1000", "8849|NULL",
                                            "8850|-1", "8851|0", "8852|NULL", "8853|230.5"}));
    EXPECT_EQ(rig.db.scalar("SELECT COUNT(*) FROM main WHERE id IN (8845, 8848, 8851) "
                            "AND ABS(TIMESTAMPDIFF(SECOND, datetime, NOW())) < 10").toInt(), 3);
    // The three requests, in order, and nothing else.
    EXPECT_EQ(receivedBytes(rig.sim).toHex(' '),
              (VseRequest(7359) + VseRequest(7360) + VseRequest(7362)).toHex(' '));
    EXPECT_EQ(receivedBytes(rig.sim).mid(6, 6).toHex(' '), QByteArray("06 e6 c0 1c 06 32"));
    EXPECT_TRUE(rig.log.lines().isEmpty());
}

TEST(VsePoll, ShortOrMissingRepliesStoreNothingAndTheNextDeviceIsStillAsked)
{
    VseRig rig;
    rig.sim.setValues(7359, {7.0f, 7, 7.0f});
    rig.sim.setMode(7359, VseSim::Mode::Short);
    rig.sim.setValues(7360, {8.0f, 8, 8.0f});
    rig.sim.setMode(7360, VseSim::Mode::Silent);
    rig.sim.setValues(7362, {0.5f, 42, 1.0f});
    // A value set beforehand shows that a refused reply leaves the row as it was instead of
    // writing NULL.
    rig.db.exec("UPDATE main SET value = -7 WHERE id = 8845;");

    double first = 11, third = 33;
    qint32 second = 22;
    EXPECT_FALSE(rig.client.get_VSE(7359, first, second, third));
    EXPECT_EQ(first, 11);   // untouched
    EXPECT_EQ(second, 22);
    EXPECT_EQ(third, 33);

    rig.client.poll();
    EXPECT_EQ(vseRows(rig.db), (QStringList{"8845|-7", "8846|NULL", "8847|0.5", "8848|NULL", "8849|NULL",
                                            "8850|42", "8851|NULL", "8852|NULL", "8853|1"}));
    EXPECT_TRUE(rig.log.lines().isEmpty());
}

TEST(VsePoll, ThroughTheWindowClosedPortAndTimer)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    // The demo's VSE device path does not exist: the port stayed closed.
    ASSERT_FALSE(f.SSVSE->isOpen());
    f.SynEdit1->clearLog();
    const QStringList before = vseRows(s.db);
    // With the port closed the button changes no row and writes no log line.
    f.findChild<QPushButton *>("btnGetVSE")->click();
    EXPECT_EQ(vseRows(s.db), before);
    EXPECT_TRUE(f.SynEdit1->lines().isEmpty());

    VseSim sim;
    sim.setValues(7359, {1.5f, 1000, 0.0f});
    sim.setValues(7360, {2.5f, 2000, 220.0f});
    sim.setValues(7362, {3.5f, 3000, 230.0f});
    // Pointing the 'qvor' modem row at the simulator's pty is what lets btnActiveVSEClick open the
    // port asserted below.
    s.db.exec(QStringLiteral("UPDATE modem SET device = '%1' WHERE name = 'qvor';").arg(ptyPath(sim)));
    f.btnActiveVSEClick();
    ASSERT_TRUE(f.SSVSE->isOpen());
    f.SynEdit1->clearLog();
    // One timer tick polls all three devices; every reply is accepted, so all nine rows are
    // filled.
    f.tVSETimer();
    EXPECT_EQ(vseRows(s.db), (QStringList{"8845|1.5", "8846|2.5", "8847|3.5", "8848|1000", "8849|2000",
                                          "8850|3000", "8851|0", "8852|220", "8853|230"}));
    EXPECT_TRUE(f.SynEdit1->lines().isEmpty());
}
