/*
 * Polls VSE devices at fixed addresses over the serial port. get_VSE builds a six-byte request
 * closed by a checksum, sends it, blocks for kReplyWaitMs, then reads what waits and decodes a
 * float, a signed integer and a float from fixed offsets. poll writes these three values to the
 * rows of `main` that vseRowIds assigns to each address.
 */
#include "devices/vse.h"

#include <QThread>

#include <cstring>

#include "devices/serialport.h"
#include "services/log.h"
#include "services/mainrows.h"
#include "services/wait.h"

std::optional<VseRowIds> vseRowIds(int address)
{
    switch (address) {
    case 7359:
        return VseRowIds{8845, 8848, 8851};
    case 7360:
        return VseRowIds{8846, 8849, 8852};
    case 7362:
        return VseRowIds{8847, 8850, 8853};
    default:
        return std::nullopt;
    }
}

quint8 vseCheckByte(const QByteArray &bytes)
{
    unsigned sum = 0;
    for (char c : bytes)
        sum += quint8(c);
    // Makes the byte sum of the frame 0 modulo 256; e.g. address 7359 gives 06 E6 BF 1C 06, which
    // sums to 461, so the check byte is 256 - 205 = 51.
    return quint8((256 - (sum & 0xFF)) & 0xFF);
}

QByteArray VseRequest(int address)
{
    QByteArray frame;
    frame.append(char(0x06));
    frame.append(char(0xE6));
    // The address goes low byte first.
    frame.append(char(address & 0xFF));
    frame.append(char((address >> 8) & 0xFF));
    frame.append(char(0x06));
    frame.append(char(vseCheckByte(frame)));
    return frame;
}

float BytesToFloat(const uchar *bytes)
{
    const quint32 bits = quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16
                         | quint32(bytes[3]) << 24;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

qint32 BytesToInt(const uchar *bytes)
{
    const quint32 bits = quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16
                         | quint32(bytes[3]) << 24;
    return qint32(bits);
}

std::optional<VseReply> decodeVseReply(const QByteArray &bytes, int address)
{
    // A shorter reply is refused; bytes past kVseReplyLength are ignored.
    if (bytes.size() < kVseReplyLength)
        return std::nullopt;
    const auto *b = reinterpret_cast<const uchar *>(bytes.constData());
    // The reply must start with the fixed header that echoes the requested address.
    if (b[0] != 0x14 || b[1] != 0xE6 || b[2] != (address & 0xFF) || b[3] != ((address >> 8) & 0xFF)
        || b[4] != 0x06)
        return std::nullopt;
    VseReply reply;
    reply.first = BytesToFloat(b + 5);
    reply.second = BytesToInt(b + 9);
    reply.third = BytesToFloat(b + 13);
    return reply;
}

VseClient::VseClient(SerialPort &port, DbConnection &db, Log &log, QObject *parent)
    : QObject(parent)
    , port_(port)
    , db_(db)
    , log_(log)
{
    setObjectName(QStringLiteral("vse"));
}

bool VseClient::get_VSE(int address, double &first, qint32 &second, double &third)
{
    if (!port_.isOpen())
        return false;
    processPendingEvents();
    const QByteArray request = VseRequest(address);
    // Purged first, so bytes left from an earlier exchange cannot be taken for this reply.
    port_.purge();
    port_.sendBuffer(request);
    // The devices answer within the second; the window waits with them.
    QThread::msleep(kReplyWaitMs);
    // Reads no more than kReplyBuffer of the bytes that wait.
    const qint64 waiting = qMin(port_.waitingBytes(), kReplyBuffer);
    const auto reply = decodeVseReply(port_.recvBuffer(waiting), address);
    if (!reply)
        return false;
    first = reply->first;
    second = reply->second;
    third = reply->third;
    return true;
}

void VseClient::poll()
{
    try {
        for (int address : kVseAddresses) {
            processPendingEvents();
            double first = 0, third = 0;
            qint32 second = 0;
            if (!get_VSE(address, first, second, third))
                continue;
            const VseRowIds ids = *vseRowIds(address);
            add_to_main(db_, ids.first, first);
            add_to_main(db_, ids.second, double(second));
            add_to_main(db_, ids.third, third);
        }
    } catch (...) {
        // An exception ends the loop, so the addresses after the failing one are not polled this
        // time.
        log_.toLog(QStringLiteral("Ошибка получения данных с ВСЭ"), true, true);
    }
}
