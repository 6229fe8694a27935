// VKT-7 exchanges on a real serial port against the simulated device.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "devices/serialport.h"
#include "devices/vkt7.h"
#include "pty_device.h"
#include "vkt7_sim.h"
#include "vkt7_test_support.h"

using namespace vkt7;

namespace {

// "function register [data]" of each request the device took.
std::vector<std::string> requestLog(const Vkt7Sim &sim)
{
    // Formats each request as function and register in hex; for 3FFD, data byte 1 (after the
    // count) is added as the kind, e.g. "10 3FFD 04".
    std::vector<std::string> out;
    for (const auto &r : sim.requests()) {
        char head[16];
        std::snprintf(head, sizeof head, "%02X %04X", r.function, r.reg);
        std::string line = head;
        if (r.reg == 0x3FFD && r.data.size() >= 2) {
            char kind[8];
            std::snprintf(kind, sizeof kind, " %02X", r.data[1]);
            line += kind;
        }
        out.push_back(line);
    }
    return out;
}

// Opens the simulator's slave at 9600 baud; port is declared before link because link is built on
// it.
struct Link {
    explicit Link(const std::string &device)
        : port("SSBKT")
        , link(port)
    {
        port.setDevice(QString::fromStdString(device));
        port.setBaudRate(9600);
        port.open();
    }
    SerialPort port;
    Vkt7Link link;
};

// Request order of one current-values exchange: start, kind 04, read 3FFC, element list, read
// 3FFE.
const std::vector<std::string> currentExchange = {"10 3FFF", "10 3FFD 04", "03 3FFC", "10 3FFF", "03 3FFE"};

} // namespace

TEST(Vkt7Exchange, CurrentValuesTotalsAndClock)
{
    Vkt7Sim sim;
    sim.setClock({2021, 3, 15, 10});
    sim.setArchiveStart({2021, 3, 1, 0});
    Link l(sim.slavePath());

    double c1 = 0, c2 = 0, c3 = 0;
    ASSERT_TRUE(l.link.Read_BKT7_current(c1, c2, c3));
    EXPECT_EQ(c1, 1.25);
    EXPECT_EQ(c2, 0.75);
    EXPECT_EQ(c3, 62.5);
    EXPECT_EQ(requestLog(sim), currentExchange);
    // Every byte on the wire, one request after the other.
    QByteArray wire;
    // The expected bytes come from the same request strings through requestWire, so this checks
    // framing and order on the wire.
    for (const char *r : {startRequest, kindCurrent, read3FFC, elementsCurrent, read3FFE})
        wire += requestWire(QLatin1String(r));
    const auto sent = sim.received();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(sent.data()), int(sent.size())).toHex(),
              wire.toHex());

    sim.clearRequests();
    double t[5] = {};
    ASSERT_TRUE(l.link.Read_BKT7_current_all(t[0], t[1], t[2], t[3], t[4]));
    EXPECT_EQ(t[0], 123456.7734375);
    EXPECT_EQ(t[1], 23456.779296875);
    EXPECT_EQ(t[2], 3456.780029296875);
    EXPECT_EQ(t[3], 1200.0);
    EXPECT_EQ(t[4], 35.0);
    EXPECT_EQ(requestLog(sim),
              (std::vector<std::string>{"10 3FFF", "10 3FFD 05", "03 3FFC", "10 3FFF", "03 3FFE"}));

    sim.clearRequests();
    QDateTime clock, start;
    ASSERT_TRUE(l.link.Read_BKT7_dt_current(clock));
    ASSERT_TRUE(l.link.Read_BKT7_dt_start(start));
    EXPECT_EQ(clock, QDateTime(QDate(2021, 3, 15), QTime(10, 59, 0)));
    // The clock reading adds minute 59 and second 0, the archive start minute 59 and second 59, to
    // the device's day, month, year and hour.
    EXPECT_EQ(start, QDateTime(QDate(2021, 3, 1), QTime(0, 59, 59)));
    // Each date reading is the 3FF6 read on its own.
    EXPECT_EQ(requestLog(sim), (std::vector<std::string>{"03 3FF6", "03 3FF6"}));

    // A clock with month 0 forms no date; the archive start still reads.
    sim.setClock({2021, 0, 15, 10});
    // Month 0 fails the date check, so the call reports false; the separate start reading is
    // unaffected.
    EXPECT_FALSE(l.link.Read_BKT7_dt_current(clock));
    EXPECT_TRUE(l.link.Read_BKT7_dt_start(start));
}

TEST(Vkt7Exchange, MisbehavingDeviceEndsTheExchangeAtTheFirstRejectedReply)
{
    using F = Vkt7Sim::Fault;
    const struct {
        const char *name;
        Vkt7Sim::Rule rule;
        bool accepted;
        size_t requests;
    } cases[] = {
        {"bytes before every reply", {F::Garbage}, true, 5},
        {"late 3FFE reply", {F::LateStart, 0x3FFE, -1, -1, 300}, true, 5},
        {"wrong function byte of the 3FFC reply", {F::WrongFunction, 0x3FFC}, false, 3},
        {"wrong CRC of the 3FFE reply", {F::WrongCrc, 0x3FFE}, false, 5},
        {"silence after the start request", {F::Silence, 0x3FFF, -1, 1}, false, 1},
    };
    // Junk before replies and a reply starting 300 late are still accepted; a wrong function byte
    // stops at the 3FFC reply, three requests in; a bad CRC is only found on the last reply;
    // silence stops after the first request.
    for (const auto &c : cases) {
        Vkt7Sim sim;
        sim.addRule(c.rule);
        Link l(sim.slavePath());
        double c1 = 0, c2 = 0, c3 = 0;
        EXPECT_EQ(l.link.Read_BKT7_current(c1, c2, c3), c.accepted) << c.name;
        const auto log = requestLog(sim);
        // The sent requests must be exactly the first `requests` of a normal exchange, so nothing
        // is sent after a rejection.
        EXPECT_EQ(log, std::vector<std::string>(currentExchange.begin(), currentExchange.begin() + long(c.requests)))
            << c.name;
        if (c.accepted)
            EXPECT_EQ(c1, 1.25) << c.name;
    }
}

TEST(Vkt7Exchange, DateFromAShortReplyIsNotDecoded)
{
    // The device answers once the request has come in: the port's input is
    // cleared before each request.
    PtyPeer peer;
    Link l(peer.slavePath());
    // Appends the CRC low byte first and answers from a thread once ten more bytes, one 3FF6
    // request, have come in past `receivedBefore`; a reply written earlier would be lost when the
    // port clears its input.
    auto answer = [&peer](size_t receivedBefore, std::vector<uint8_t> frame) {
        const uint16_t crc = Vkt7Sim::crc16(frame.data(), frame.size());
        frame.push_back(uint8_t(crc & 0xFF));
        frame.push_back(uint8_t(crc >> 8));
        return std::thread([&peer, receivedBefore, frame] {
            peer.waitReceived(receivedBefore + 10, 5000);
            peer.write(frame);
        });
    };
    QDateTime date;
    // Accepted, but its four data bytes end before positions 8 to 11.
    std::thread device = answer(0, {0x01, 0x03, 0x04, 0x0F, 0x03, 0x15, 0x0A});
    EXPECT_FALSE(l.link.Read_BKT7_dt_current(date));
    EXPECT_FALSE(date.isValid());
    device.join();

    // Count 0Ch: positions 8 to 11 hold 0F 03 15 0A, i.e. day 15, month 3, year 21, hour 10, read
    // with minute 59.
    device = answer(10, {0x01, 0x03, 0x0C, 0, 0, 0, 0, 0x0F, 0x03, 0x15, 0x0A, 0x01, 0x03, 0x15, 0x00});
    const bool read = l.link.Read_BKT7_dt_current(date);
    device.join();
    ASSERT_TRUE(read);
    EXPECT_EQ(date, QDateTime(QDate(2021, 3, 15), QTime(10, 59)));
    // Twenty bytes are the two 3FF6 requests; the first ten are checked against the expected
    // frame.
    ASSERT_TRUE(peer.waitReceived(20, 1000));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(peer.received().data()), 10).toHex(' ').toUpper(),
              QByteArray("FF FF 01 03 3F F6 00 00 A9 EC"));
}

TEST(Vkt7Exchange, OnlyOneExchangeAtATime)
{
    Vkt7Sim sim;
    sim.setClock({2021, 3, 15, 10});
    Link l(sim.slavePath());

    // An exchange asked for from a handler that runs inside the waits of
    // another one is refused and sends nothing.
    bool nestedRan = false, nestedResult = true, busyThen = false;
    // Runs while the outer exchange waits for a reply, so the nested call meets a busy link.
    atFirstRequest(sim, 0x3FFD, [&] {
        nestedRan = true;
        busyThen = l.link.busy();
        QDateTime date;
        nestedResult = l.link.Read_BKT7_dt_current(date);
    });
    double c1 = 0, c2 = 0, c3 = 0;
    EXPECT_TRUE(l.link.Read_BKT7_current(c1, c2, c3));
    EXPECT_TRUE(nestedRan);
    EXPECT_TRUE(busyThen);
    EXPECT_FALSE(nestedResult);
    // The nested call added no request.
    EXPECT_EQ(requestLog(sim), currentExchange);
    EXPECT_FALSE(l.link.busy());

    QDateTime date;
    // Once the outer exchange ends the link takes a new one.
    EXPECT_TRUE(l.link.Read_BKT7_dt_current(date));
}
