// How the VKT-7 reply reader waits: through the event loop, with every read
// that finds no byte within 5 ms counted as a read that timed out, as many
// reads as the reply rules allow.
#include <gtest/gtest.h>

#include <QThread>
#include <QTimer>

#include <functional>
#include <vector>

#include "devices/serialport.h"
#include "devices/vkt7.h"
#include "pty_device.h"

using namespace vkt7;

namespace {

std::vector<uint8_t> bytes(const char *hex)
{
    const QByteArray raw = QByteArray::fromHex(hex);
    return std::vector<uint8_t>(raw.begin(), raw.end());
}

// The acknowledgement of the start request: 01 10 3F FF 00 00 FC 2D.
const char *const kAck = "01103FFF0000FC2D";

struct Reader {
    Reader()
        : port("SSBKT")
        , link(port)
    {
        port.setDevice(QString::fromStdString(peer.slavePath()));
        port.setBaudRate(9600);
        port.open();
    }
    PtyPeer peer;
    SerialPort port;
    Vkt7Link link;
};

} // namespace

TEST(Vkt7Wait, BytesThatComeLaterMeetTheReadsThatTimedOut)
{
    const struct {
        const char *name;
        const char *first;   // waiting before the reading starts
        const char *later;   // written by the device after `delayMs`
        int delayMs;
        bool accepted;
    } cases[] = {
        {"whole acknowledgement at once", kAck, "", 0, true},
        // The twelve or so reads of the pause give zero bytes inside the frame.
        {"pause after the count byte", "01103F", "FF0000FC2D", 60, false},
        // The 60 reads after the acknowledgement are still due: the byte
        // lands in the frame.
        {"a byte within the reads after the acknowledgement", kAck, "55", 100, false},
        {"a byte after the last read", kAck, "55", 1000, true},
        // Up to 200 reads before the frame starts.
        {"reply starting late within the reads", "", kAck, 600, true},
        {"reply starting after the last read", "", kAck, 1600, false},
    };
    for (const auto &c : cases) {
        Reader r;
        r.peer.write(bytes(c.first));
        QTimer later;
        later.setSingleShot(true);
        QObject::connect(&later, &QTimer::timeout, [&] { r.peer.write(bytes(c.later)); });
        if (*c.later)
            later.start(c.delayMs);
        EXPECT_EQ(r.link.Read_BKT7_new(functionWrite), c.accepted) << c.name;
    }
}

TEST(Vkt7Wait, TheWindowRunsWhileTheReaderWaits)
{
    Reader r;
    int ticks = 0;
    QTimer periodic;
    QObject::connect(&periodic, &QTimer::timeout, [&] { ++ticks; });
    periodic.start(10);
    // No reply: 200 reads of 5 ms, with the window's events handled meanwhile.
    EXPECT_FALSE(r.link.Read_BKT7_new(functionWrite));
    EXPECT_GE(ticks, 50);
}

TEST(Vkt7Wait, AHandlerThatBlocksInsideTheWaitTakesNoReads)
{
    // A handler that blocks the window for longer than all 200 reads (a VSE
    // poll, say) runs inside the wait while the reply arrives: the reads go
    // on after it and find the reply, as between two reads.
    Reader r;
    QTimer::singleShot(0, [&] {
        r.peer.write(bytes(kAck));
        QThread::msleep(1300);
    });
    EXPECT_TRUE(r.link.Read_BKT7_new(functionWrite));
}

TEST(Vkt7Wait, PendingEventsAllRunBeforeTheRequestGoesOut)
{
    Reader r;
    // A chain of events, each posting the next: the rounds before the send
    // go on while anything is pending.
    int runs = 0;
    std::function<void(int)> post = [&](int left) {
        QMetaObject::invokeMethod(
            &r.port,
            [&, left] {
                ++runs;
                if (left > 0)
                    post(left - 1);
            },
            Qt::QueuedConnection);
    };
    post(9);
    r.link.Send_BKT7(QLatin1String(startRequest));
    EXPECT_EQ(runs, 10);
    EXPECT_TRUE(r.peer.waitReceived(15, 2000));
}
