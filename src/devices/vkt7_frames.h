#pragma once

// Frames of the VKT-7 heat calculator: requests, CRC-16/MODBUS, the reply
// reader's acceptance rule and the value decoders. Plain functions over bytes
// and text; nothing here touches a port.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace vkt7 {

// The requests, as upper-case hexadecimal pairs without the leading FF FF
// and without the CRC.
inline constexpr const char *startRequest = "01103FFF0000CC80000000";
inline constexpr const char *kindCurrent = "01103FFD0000020400";
inline constexpr const char *kindTotals = "01103FFD0000020500";
inline constexpr const char *kindArchive = "01103FFD0000020100";
inline constexpr const char *read3FFC = "01033FFC0000";
inline constexpr const char *elementsCurrent = "01103FFF000012130000400400140000400400150000400400";
inline constexpr const char *elementsTotals =
    "01103FFF00001E030000400400040000400400050000400400110000400400120000400400";
inline constexpr const char *elementsArchive =
    "01103FFF000018030000400400040000400400110000400400120000400400";
inline constexpr const char *datePrefix = "01103FFB000004";
inline constexpr const char *read3FFE = "01033FFE0000";
inline constexpr const char *read3FF6 = "01033FF60000";

inline constexpr uint8_t functionWrite = 0x10;
inline constexpr uint8_t functionRead = 0x03;

// Waits between a request and the reading of its reply, in milliseconds.
inline constexpr int waitAfterRequest = 100;
inline constexpr int waitAfter3FFC = 500;

// The reader: at most this many reads of one byte, each waiting this long.
inline constexpr int readBudget = 200;
inline constexpr int readTimeoutMs = 5;

// Scales of the integer values.
inline constexpr float scaleHundredth = 0.01f;   // bit pattern 3C23D70Ah
inline constexpr float scaleOne = 1.0f;

// The date request for a day: the prefix, then day, month, year minus 2000
// and the hour 23 as hexadecimal pairs. Days before 2000 or after 2255 have
// no such request: empty text.
QString dateRequest(const QDate &day);

// The years a date request can name.
inline constexpr int firstRequestYear = 2000;
inline constexpr int lastRequestYear = 2255;

// A text of hexadecimal pairs that is no valid request text.
class FrameError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The bytes of hexadecimal pairs; nullopt for odd or invalid text.
std::optional<QByteArray> hexToBytes(const QString &text);
// Upper-case hexadecimal pairs of the bytes.
QString bytesToHex(const uint8_t *data, size_t size);

// Everything that goes onto the wire for a request text: FF FF, the request
// bytes and the CRC, low byte first. A text that CRC_my refuses leaves only
// FF FF.
QByteArray requestWire(const QString &requestText);

// A reply as the reader collected it: byte p of the frame (the address byte
// is 1) at pos[p], `length` bytes in all.
struct Reply {
    std::array<uint8_t, 256> pos{};
    int length = 0;

    // The count byte (position 3); 0 before it arrived.
    int count() const { return length >= 3 ? pos[3] : 0; }
    // Whether positions `first` to `last` are data bytes of this reply (they
    // lie between position 4 and the last byte the count byte announced).
    bool holdsData(int first, int last) const;
    // The collected bytes as hexadecimal pairs.
    QString text() const;
};

// The reply reader's rules, fed one read at a time. The frame starts at the
// first 01 byte; the second byte must be the expected function (otherwise the
// reading stops at once); the third is the count of data bytes and sets the
// number of reads left to count + 2. A count that would carry the frame past
// position 255 stops the reading at once. After the last read the reply is
// accepted when at least three bytes came and the last two are the CRC of
// the bytes before them.
class ReplyReader
{
public:
    explicit ReplyReader(uint8_t function);

    // Whether another read is due.
    bool wantsByte() const { return !stopped_ && reads_ < budget_; }
    // The byte of the next read; 0 stands for a read that timed out.
    void take(uint8_t byte);
    // How many more reads there would be if every one of them timed out.
    int readsLeftIfSilent() const;

    bool accepted() const;
    int reads() const { return reads_; }
    const Reply &reply() const { return reply_; }

private:
    uint8_t function_;
    int budget_ = readBudget;
    int reads_ = 0;
    bool started_ = false;
    bool stopped_ = false;
    Reply reply_;
};

// Value decoders. Four bytes, least significant first.
// Single: the bit pattern of an IEEE-754 single, widened to double.
double decodeSingle(const uint8_t *bytes);
// Scaled integer: signed 32-bit, converted to single, multiplied by the scale
// in single precision, widened to double.
double decodeScaled(const uint8_t *bytes, float scale);
// Device date: day, month, year minus 2000, hour (plain numbers), with the
// given minute and second; nullopt when they form no valid date and hour.
std::optional<QDateTime> decodeDeviceDate(const uint8_t *bytes, int minute, int second);

} // namespace vkt7

// CRC-16/MODBUS over `length` bytes (register FFFFh, polynomial A001h
// reflected, no final XOR).
uint16_t CRC16(const uint8_t *data, size_t length);

// The request text followed by its CRC as four upper-case hexadecimal
// digits, low byte first. Empty for empty text, odd length or a text that is
// no hexadecimal.
QString CRC_my(const QString &requestText);

// True when the text ends in the CRC of the pairs before it (as CRC_my would
// append it). False for empty text.
bool check_CRC(const QString &replyText);

// The single whose 32-bit pattern is written as eight hexadecimal digits,
// most significant first. Throws vkt7::FrameError for other text.
float HexToSingle2(const QString &hexText);
