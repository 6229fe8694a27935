#include "devices/vkt7.h"

#include "devices/serialport.h"
#include "services/wait.h"

using namespace vkt7;

// Marks the port as taken for the length of one exchange.
class Vkt7Link::Exchange
{
public:
    explicit Exchange(Vkt7Link &link)
        : link_(link)
    {
        link_.busy_ = true;
    }
    ~Exchange() { link_.busy_ = false; }
    Exchange(const Exchange &) = delete;
    Exchange &operator=(const Exchange &) = delete;

private:
    Vkt7Link &link_;
};

Vkt7Link::Vkt7Link(SerialPort &port, QObject *parent)
    : QObject(parent)
    , port_(port)
{
    setObjectName(QStringLiteral("bkt7Link"));
}

void Vkt7Link::Send_BKT7(const QString &requestText)
{
    processPendingEvents(499);
    // Bytes that came before the request never belong to its reply.
    port_.purge(QSerialPort::Input);
    const QByteArray wire = requestWire(requestText);
    for (char byte : wire)
        port_.sendByte(uint8_t(byte));
}

bool Vkt7Link::readReply(uint8_t function, Reply *reply)
{
    ReplyReader reader(function);
    while (reader.wantsByte()) {
        processPendingEvents();
        if (!port_.isOpen() || port_.waitingBytes() > 0) {
            // A waiting byte, or at once 0 from a closed port.
            reader.take(port_.recvByte(readTimeoutMs));
            continue;
        }
        // Nothing waits: wait through the event loop for the next byte, as
        // long as the reads still due would take if every one timed out.
        // Each whole read time that passes first is a read that timed out;
        // handlers that run inside the wait take none of that time, as
        // they ran between two reads.
        const int reads = reader.readsLeftIfSilent();
        const qint64 waitedNs =
            waitUntil([this] { return !port_.isOpen() || port_.waitingBytes() > 0; }, reads * readTimeoutMs);
        const int timedOut = waitedNs < 0 ? reads : int(waitedNs / (qint64(readTimeoutMs) * 1000000));
        for (int i = 0; i < timedOut; ++i)
            reader.take(0);
    }
    if (reply)
        *reply = reader.reply();
    return reader.accepted();
}

bool Vkt7Link::Read_BKT7_new(uint8_t function)
{
    return readReply(function, nullptr);
}

bool Vkt7Link::Read_BKT7_frame(Reply &reply)
{
    return readReply(functionRead, &reply);
}

bool Vkt7Link::step(const QString &request, int waitMs, uint8_t function)
{
    Send_BKT7(request);
    MySleep(waitMs);
    return Read_BKT7_new(function);
}

bool Vkt7Link::valueExchange(const char *kindRequest, const char *elementList, const QString &dateReq,
                             Reply &reply)
{
    if (!step(QLatin1String(startRequest), waitAfterRequest, functionWrite))
        return false;
    if (!step(QLatin1String(kindRequest), waitAfterRequest, functionWrite))
        return false;
    if (!step(QLatin1String(read3FFC), waitAfter3FFC, functionRead))
        return false;
    if (!step(QLatin1String(elementList), waitAfterRequest, functionWrite))
        return false;
    if (!dateReq.isEmpty() && !step(dateReq, waitAfterRequest, functionWrite))
        return false;
    Send_BKT7(QLatin1String(read3FFE));
    MySleep(waitAfterRequest);
    return Read_BKT7_frame(reply);
}

bool Vkt7Link::Read_BKT7_current(double &current1, double &current2, double &current3)
{
    if (busy_)
        return false;
    Exchange exchange(*this);
    Reply reply;
    // Elements 13h, 14h, 15h: six bytes each from position 4.
    if (!valueExchange(kindCurrent, elementsCurrent, QString(), reply) || !reply.holdsData(4, 19))
        return false;
    current1 = decodeSingle(&reply.pos[4]);
    current2 = decodeSingle(&reply.pos[10]);
    current3 = decodeSingle(&reply.pos[16]);
    return true;
}

bool Vkt7Link::Read_BKT7_current_all(double &total1, double &total2, double &total3, double &total4,
                                     double &total5)
{
    if (busy_)
        return false;
    Exchange exchange(*this);
    Reply reply;
    // Elements 03h, 04h, 05h, 11h, 12h.
    if (!valueExchange(kindTotals, elementsTotals, QString(), reply) || !reply.holdsData(4, 31))
        return false;
    total1 = decodeScaled(&reply.pos[4], scaleHundredth);
    total2 = decodeScaled(&reply.pos[10], scaleHundredth);
    total3 = decodeScaled(&reply.pos[16], scaleHundredth);
    total4 = decodeScaled(&reply.pos[22], scaleOne);
    total5 = decodeScaled(&reply.pos[28], scaleOne);
    return true;
}

bool Vkt7Link::readDate(int firstPosition, int second, QDateTime &date)
{
    if (busy_)
        return false;
    Exchange exchange(*this);
    Send_BKT7(QLatin1String(read3FF6));
    MySleep(waitAfterRequest);
    Reply reply;
    if (!Read_BKT7_frame(reply) || !reply.holdsData(firstPosition, firstPosition + 3))
        return false;
    const auto decoded = decodeDeviceDate(&reply.pos[size_t(firstPosition)], 59, second);
    if (!decoded)
        return false;
    date = *decoded;
    return true;
}

bool Vkt7Link::Read_BKT7_dt_current(QDateTime &date)
{
    return readDate(8, 0, date);
}

bool Vkt7Link::Read_BKT7_dt_start(QDateTime &date)
{
    return readDate(12, 59, date);
}

bool Vkt7Link::Read_BKT7_sutki(const QDateTime &day, double &V1, double &V2, double &BHP, double &BOC)
{
    if (busy_)
        return false;
    const QString dateReq = dateRequest(day.date());
    if (dateReq.isEmpty())
        return false;
    Exchange exchange(*this);
    Reply reply;
    // Elements 03h, 04h, 11h, 12h of the day's record.
    if (!valueExchange(kindArchive, elementsArchive, dateReq, reply) || !reply.holdsData(4, 25))
        return false;
    V1 = decodeScaled(&reply.pos[4], scaleHundredth);
    V2 = decodeScaled(&reply.pos[10], scaleHundredth);
    BHP = decodeScaled(&reply.pos[16], scaleOne);
    BOC = decodeScaled(&reply.pos[22], scaleOne);
    return true;
}
