// Serial ports: the port layer on pseudo-terminals, Open_port and the
// `modem` encodings, the connect handlers.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "devices/ports.h"
#include "devices/serialport.h"
#include "pty_device.h"
#include "rack_test_support.h"
#include "services/dbconnection.h"
#include "services/timers.h"
#include "station/form1.h"
#include "support/mariadb.h"
#include "support/station_fixture.h"
#include "widgets/logview.h"

namespace {

// Waits until `count` bytes wait on the port; false after `timeoutMs`.
bool waitForWaiting(SerialPort &port, qint64 count, int timeoutMs)
{
    // Loops because one waitForData can return before all `count` bytes are in. Each pass
    // recomputes the time left from the same clock, so the total wait stays within `timeoutMs`:
    // with 2000 ms allowed and 1500 ms gone, the next wait is at most 500 ms.
    QElapsedTimer clock;
    clock.start();
    while (port.waitingBytes() < count) {
        const qint64 left = timeoutMs - clock.elapsed();
        // Once no time is left the loop ends with false, so waitForData never gets a zero or
        // negative wait.
        if (left <= 0)
            return false;
        port.waitForData(int(left));
    }
    return true;
}

} // namespace

// Calls each send and receive method of the port layer once on a pseudo-terminal, then checks how
// the same calls behave after close.
TEST(SerialPortLayer, SendsAndReceivesOnAPseudoTerminal)
{
    PtyPeer peer;
    SerialPort port("SSTEST");
    port.setDevice(QString::fromStdString(peer.slavePath()));
    port.setBaudRate(9600);
    port.setParity(QSerialPort::MarkParity);   // refused by a pseudo-terminal: must still open
    ASSERT_NO_THROW(port.open());
    ASSERT_TRUE(port.isOpen());

    port.sendByte(0xFF);
    port.sendBuffer(QByteArray("\x01\x02", 2));
    // sendText returns the number of bytes written, here 3 for the three ASCII characters.
    EXPECT_EQ(port.sendText(QStringLiteral("AT1")), 3);
    // The peer waits for all six bytes of the three sends and gets them in the order sent: the
    // single byte, the two-byte buffer, then the text.
    ASSERT_TRUE(peer.waitReceived(6, 2000));
    EXPECT_EQ(peer.received(), (std::vector<uint8_t>{0xFF, 0x01, 0x02, 'A', 'T', '1'}));

    EXPECT_EQ(port.recvByte(5), 0);   // nothing waits: a time-out gives 0
    peer.write(std::vector<uint8_t>{0x7F, 0x01});
    EXPECT_EQ(port.recvByte(500), 0x7F);
    EXPECT_EQ(port.recvByte(500), 0x01);

    peer.write(std::string("abc"));
    // The bytes arrive asynchronously, so the count is checked only once waitForWaiting has seen
    // all three; recvAll then drains them.
    ASSERT_TRUE(waitForWaiting(port, 3, 2000));
    EXPECT_EQ(port.waitingBytes(), 3);
    EXPECT_EQ(port.recvAll(), QByteArray("abc"));

    port.close();
    EXPECT_FALSE(port.isOpen());
    // On a closed port the calls differ: recvAll throws SerialError, while sendByte and recvByte
    // return quietly.
    EXPECT_THROW(port.recvAll(), SerialError);
    port.sendByte(1);   // a closed port sends nothing and raises nothing
    EXPECT_EQ(port.recvByte(5), 0);
}

// Checks that the receive handler is not entered again while it runs pending events itself. depth
// rises on entry and falls on exit, so a maxDepth above 1 would mean a nested call.
TEST(SerialPortLayer, ReceiveEventNeverRunsNestedInItself)
{
    PtyPeer peer;
    SerialPort port("SSTEST");
    port.setDevice(QString::fromStdString(peer.slavePath()));
    int depth = 0, maxDepth = 0, calls = 0;
    QByteArray got;
    port.setReceiveHandler([&] {
        ++calls;
        maxDepth = std::max(maxDepth, ++depth);
        // Each call drains every waiting byte, so the first call gets "first" and a later call
        // gets "second".
        got += port.recvAll();
        if (calls == 1) {
            // More bytes arrive while the handler lets pending events run:
            // it runs them until the port has taken those bytes in, which
            // is when a nested event would have come.
            peer.write(std::string("second"));
            // Six waiting bytes means the port has buffered all of "second" while the first
            // handler call is still on the stack.
            pumpUntil([&port] { return port.waitingBytes() >= 6; }, 5000);
        }
        --depth;
    });
    port.open();
    peer.write(std::string("first"));
    // 11 bytes is "first" (5) plus "second" (6), so the wait ends only when both calls have read
    // their bytes.
    pumpUntil([&got] { return got.size() >= 11; }, 5000);
    EXPECT_EQ(maxDepth, 1);
    EXPECT_EQ(got, QByteArray("firstsecond"));
}

// Ordinals index fixed lists. Baud ordinal 0 is 300, 5 is 9600 and 12 is 921600, the last, so 13
// and -1 give an empty result. Data bits run from Data8 at 0 down to Data5 at 3.
TEST(ModemEncodings, OrdinalsToSettings)
{
    EXPECT_EQ(*baudRateFromOrdinal(0), 300);
    EXPECT_EQ(*baudRateFromOrdinal(5), 9600);
    EXPECT_EQ(*baudRateFromOrdinal(12), 921600);
    EXPECT_FALSE(baudRateFromOrdinal(13));
    EXPECT_FALSE(baudRateFromOrdinal(-1));
    EXPECT_EQ(*dataBitsFromOrdinal(0), QSerialPort::Data8);
    EXPECT_EQ(*dataBitsFromOrdinal(3), QSerialPort::Data5);
    EXPECT_FALSE(dataBitsFromOrdinal(4));
    EXPECT_EQ(*stopBitsFromOrdinal(1), QSerialPort::TwoStop);
    EXPECT_FALSE(stopBitsFromOrdinal(2));
    EXPECT_EQ(*parityFromOrdinal(4), QSerialPort::SpaceParity);
    EXPECT_FALSE(parityFromOrdinal(-1));
    EXPECT_EQ(*flowControlFromOrdinal(2), QSerialPort::HardwareControl);
    EXPECT_FALSE(flowControlFromOrdinal(3));
}

// Open_port looks up the modem row by name and applies its device and its ordinals through the
// encodings: baudrate 5 gives 9600, databits 0 gives Data8, stopbits 1 gives TwoStop.
TEST(OpenPort, AppliesTheRowAndRefusesWhatItCannotName)
{
    TestDatabase db(true);
    DbConnection conn("ZConNiz", db.settings());
    PtyPeer peer;
    const QString dev = QString::fromStdString(peer.slavePath());
    db.exec(QStringLiteral("UPDATE modem SET device = '%1', baudrate = 5, databits = 0, stopbits = 1 WHERE name = 'qvor';").arg(dev));
    SerialPort port("SSVSE");
    ASSERT_TRUE(Open_port(conn, port, "qvor"));
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(port.baudRate(), 9600);
    EXPECT_EQ(port.dataBits(), QSerialPort::Data8);
    EXPECT_EQ(port.stopBits(), QSerialPort::TwoStop);
    EXPECT_EQ(port.device(), dev);

    // Bytes that waited are gone after a reconnect.
    peer.write(std::string("stale"));
    ASSERT_TRUE(waitForWaiting(port, 5, 2000));
    // Reopening from the same row clears the five bytes left in the receive buffer.
    ASSERT_TRUE(Open_port(conn, port, "qvor"));
    EXPECT_EQ(port.waitingBytes(), 0);

    // No row, two rows, an ordinal out of range: the open port stays as it is.
    db.exec("INSERT INTO modem (name, device) VALUES ('corzina', '/dev/null');");
    // The insert gives corzina a second modem row, and Open_port returns false for it.
    EXPECT_FALSE(Open_port(conn, port, "corzina"));
    EXPECT_FALSE(Open_port(conn, port, "nosuch"));
    db.exec("UPDATE modem SET baudrate = 13 WHERE name = 'qvor';");
    // Baud ordinal 13 is outside the list, so the row is refused and the port stays open, as
    // checked next.
    EXPECT_FALSE(Open_port(conn, port, "qvor"));
    EXPECT_TRUE(port.isOpen());

    // A device that does not exist: the port ends closed.
    db.exec("UPDATE modem SET baudrate = 5, device = '/nonexistent/tty' WHERE name = 'qvor';");
    // Unlike the refusals above, a device that fails to open leaves the port closed, so the
    // connection that was open before is lost.
    EXPECT_FALSE(Open_port(conn, port, "qvor"));
    EXPECT_FALSE(port.isOpen());
}

// The connect handlers log one INF line per port and switch the VKT and VSE poll timers together
// with their check boxes; the rack has no timer.
TEST(ConnectHandlers, LogLinesAndTimerSwitches)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    PtyPeer vkt, vse, rack;
    s.db.exec(QStringLiteral("UPDATE modem SET device = CASE name WHEN 'bkt' THEN '%1' WHEN 'qvor' THEN '%2' ELSE '%3' END;")
                  .arg(QString::fromStdString(vkt.slavePath()), QString::fromStdString(vse.slavePath()),
                       QString::fromStdString(rack.slavePath())));
    f.SynEdit1->clearLog();

    f.btnActiveBKTClick();
    f.btnActiveVSEClick();
    f.btnActiveCorzinaClick();
    EXPECT_EQ(f.SynEdit1->lines(), (QStringList{"[INF]: Порт ВКТ открыт", "[INF]: Порт ВСЭ открыт", "[INF]: Порт корзины открыт"}));
    EXPECT_TRUE(f.CheckBox5->isChecked());
    EXPECT_TRUE(f.CheckBox6->isChecked());
    EXPECT_TRUE(f.timers->bkt7_current->isActive());
    EXPECT_TRUE(f.timers->tVSE->isActive());

    f.SynEdit1->clearLog();
    // With modem empty, each handler logs its closed line, both check boxes clear and the VSE
    // timer stops.
    s.db.exec("DELETE FROM modem;");
    f.btnActiveBKTClick();
    f.btnActiveVSEClick();
    f.btnActiveCorzinaClick();
    EXPECT_EQ(f.SynEdit1->lines(), (QStringList{"[INF]: Порт ВКТ закрыт", "[INF]: Порт ВСЭ закрыт", "[INF]: Порт корзины закрыт"}));
    EXPECT_FALSE(f.CheckBox5->isChecked());
    EXPECT_FALSE(f.CheckBox6->isChecked());
    EXPECT_FALSE(f.timers->tVSE->isActive());
    EXPECT_TRUE(f.SSCorzina->isOpen());   // no row: the port is not touched

    f.SynEdit1->clearLog();
    // Disconnecting the rack twice logs the ERR closed line both times: the second call, on a port
    // already closed, still logs.
    f.btnDisActiveCorzinaClick();
    f.btnDisActiveCorzinaClick();
    EXPECT_FALSE(f.SSCorzina->isOpen());
    ASSERT_EQ(f.SynEdit1->lines().size(), 2);
    for (const QString &line : f.SynEdit1->lines())
        EXPECT_TRUE(line.contains(QRegularExpression(R"(^\[\d\d:\d\d:\d\d\]\[ERR\]: Порт корзины закрыт$)")));
}

// Constructing Form1 opens all three ports from their modem rows and logs one INF line for each.
TEST(ConnectHandlers, StartupOpensThePortsOfItsRows)
{
    TestDatabase db(true);
    PtyPeer vkt, vse, rack;
    db.exec(QStringLiteral("UPDATE modem SET device = CASE name WHEN 'bkt' THEN '%1' WHEN 'qvor' THEN '%2' ELSE '%3' END;")
                .arg(QString::fromStdString(vkt.slavePath()), QString::fromStdString(vse.slavePath()),
                     QString::fromStdString(rack.slavePath())));
    QTemporaryDir dir;
    Form1 f(testSettings(db, dir));
    EXPECT_TRUE(f.SSCorzina->isOpen());
    EXPECT_TRUE(f.SSBKT->isOpen());
    EXPECT_TRUE(f.SSVSE->isOpen());
    EXPECT_EQ(f.SynEdit1->lines().filter("[INF]: Порт").size(), 3);

    // Shut-down closes the VSE and rack ports, not the VKT-7 port.
    f.FormClose();
    EXPECT_FALSE(f.SSVSE->isOpen());
    EXPECT_FALSE(f.SSCorzina->isOpen());
    EXPECT_TRUE(f.SSBKT->isOpen());
}
