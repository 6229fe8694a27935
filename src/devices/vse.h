#pragma once

#include <QByteArray>
#include <QObject>
#include <QtGlobal>

#include <array>
#include <optional>

class DbConnection;
class Log;
class SerialPort;

// ---- VSE frames ----

// The three VSE devices on the port, in the order a poll asks them.
inline constexpr std::array<int, 3> kVseAddresses{7359, 7360, 7362};

// The `main` ids of an address's first, second and third value; nullopt for
// an address the station does not poll.
struct VseRowIds {
    int first;
    int second;
    int third;
};
std::optional<VseRowIds> vseRowIds(int address);

// The byte that makes the bytes before it add up to 0 modulo 256.
quint8 vseCheckByte(const QByteArray &bytes);

// The six-byte request: 06 E6, the address low byte first, 06, check byte.
QByteArray VseRequest(int address);

// Four bytes, least significant first, as an IEEE single / a signed 32-bit
// integer.
float BytesToFloat(const uchar *bytes);
qint32 BytesToInt(const uchar *bytes);

// A reply: 14 E6, the address as in the request, 06, then a float, an
// integer and a float. Bytes after the 17th are not looked at.
struct VseReply {
    float first = 0;
    qint32 second = 0;
    float third = 0;
};
inline constexpr int kVseReplyLength = 17;
// The decoded reply when `bytes` starts with a reply for `address`.
std::optional<VseReply> decodeVseReply(const QByteArray &bytes, int address);

// ---- the VSE poll ----

// The three VSE devices on SSVSE: one request and its reply per device, the
// values stored in their fixed rows of `main`.
class VseClient : public QObject
{
    Q_OBJECT
public:
    VseClient(SerialPort &port, DbConnection &db, Log &log, QObject *parent = nullptr);

    // The most bytes one reply read takes; more stay in the port and are
    // discarded before the next request.
    static constexpr qint64 kReplyBuffer = 32767;
    // The fixed wait between a request and reading its reply.
    static constexpr int kReplyWaitMs = 1000;

    // One exchange with the device at `address`. True when its reply was
    // accepted; the outputs are set only then. The wait for the reply lets no
    // window events run.
    bool get_VSE(int address, double &first, qint32 &second, double &third);

    // Asks the three devices in turn and stores what they answer. A failure
    // ends the poll with an error line in the log.
    void poll();

private:
    SerialPort &port_;
    DbConnection &db_;
    Log &log_;
};
