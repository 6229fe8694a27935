/*
 * Turns request texts of hexadecimal pairs into wire bytes with a CRC-16/MODBUS tail, collects
 * reply bytes one read at a time under a read budget, and decodes four-byte values and device
 * dates from the collected reply. Requests go through hexToBytes, CRC_my and requestWire; replies
 * go through ReplyReader::take, then accepted, then Reply::holdsData before a decoder reads
 * positions. CRC16 and the hexadecimal helpers serve both directions.
 */
#include "devices/vkt7_frames.h"

#include <cstring>

namespace vkt7 {

namespace {

// Returns 0 to 15 for a digit of either case and -1 for anything else, which hexToBytes turns into
// nullopt.
int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

QString hexPair(int byte)
{
    // The base-16 argument gives lower-case digits, hence toUpper; e.g. 5 gives "05" and 255 gives
    // "FF".
    return QStringLiteral("%1").arg(byte & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString dateRequest(const QDate &day)
{
    // The year check keeps year minus 2000 within one byte (2255 gives FF); e.g. 14 March 2024
    // gives the prefix, then "0E", "03", "18", "17".
    if (!day.isValid() || day.year() < firstRequestYear || day.year() > lastRequestYear)
        return QString();
    return QLatin1String(datePrefix) + hexPair(day.day()) + hexPair(day.month())
        + hexPair(day.year() - 2000) + QStringLiteral("17");
}

std::optional<QByteArray> hexToBytes(const QString &text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(text.size() / 2);
    // The even-length check above keeps text[i + 1] in range.
    for (qsizetype i = 0; i < text.size(); i += 2) {
        const int hi = hexDigit(text[i]);
        const int lo = hexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes.append(char(hi << 4 | lo));
    }
    return bytes;
}

QString bytesToHex(const uint8_t *data, size_t size)
{
    static const char digits[] = "0123456789ABCDEF";
    // Left uninitialized because the loop writes exactly two characters per byte.
    QString text(qsizetype(size * 2), Qt::Uninitialized);
    QChar *out = text.data();
    for (size_t i = 0; i < size; ++i) {
        *out++ = QLatin1Char(digits[data[i] >> 4]);
        *out++ = QLatin1Char(digits[data[i] & 0x0F]);
    }
    return text;
}

QByteArray requestWire(const QString &requestText)
{
    QByteArray wire("\xFF\xFF", 2);
    // An empty text from CRC_my yields an empty byte array, so only FF FF remains.
    if (const auto body = hexToBytes(CRC_my(requestText)))
        wire += *body;
    return wire;
}

bool Reply::holdsData(int first, int last) const
{
    // Position 4 is the first data byte, 3 + count is the last one announced, and last < length -
    // 1 requires that byte to have arrived; e.g. holdsData(4, 19) needs a count of at least 16 and
    // at least 21 bytes collected.
    return length >= 3 && first >= 4 && first <= last && last <= 3 + count() && last < length - 1;
}

QString Reply::text() const
{
    // Starts at pos[1], as position 0 is never filled.
    return bytesToHex(pos.data() + 1, size_t(length));
}

ReplyReader::ReplyReader(uint8_t function)
    : function_(function)
{
}

void ReplyReader::take(uint8_t byte)
{
    if (!wantsByte())
        return;
    // Every read counts against the budget, including timeouts and bytes before the frame starts.
    ++reads_;
    if (!started_) {
        // Anything before the first 01, such as the 0 of a timed-out read, is dropped.
        if (byte != 0x01)
            return;
        started_ = true;
        reply_.length = 1;
        reply_.pos[1] = byte;
        return;
    }
    const int position = reply_.length + 1;
    if (position == 2 && byte != function_) {
        stopped_ = true;
        return;
    }
    if (position == 3) {
        // Address, function, count, the data and two CRC bytes must fit the
        // positions 1 to 255.
        if (3 + int(byte) + 2 > int(reply_.pos.size()) - 1) {
            stopped_ = true;
            return;
        }
        // The count replaces the budget of 200; e.g. a count of 16 arriving on read 20 gives 38,
        // so exactly 16 data reads and 2 CRC reads remain.
        budget_ = reads_ + byte + 2;
    }
    reply_.pos[size_t(position)] = byte;
    reply_.length = position;
}

int ReplyReader::readsLeftIfSilent() const
{
    // Works on a copy, so the real reader keeps its state; a fresh reader gives 200 because zeros
    // never start a frame.
    ReplyReader silent(*this);
    int reads = 0;
    while (silent.wantsByte()) {
        silent.take(0);
        ++reads;
    }
    return reads;
}

bool ReplyReader::accepted() const
{
    if (stopped_ || reply_.length < 3)
        return false;
    const int n = reply_.length;
    // The CRC covers positions 1 to n - 2 and must appear low byte first at n - 1, high byte at n.
    const uint16_t crc = CRC16(reply_.pos.data() + 1, size_t(n - 2));
    return reply_.pos[size_t(n - 1)] == (crc & 0xFF) && reply_.pos[size_t(n)] == (crc >> 8);
}

double decodeSingle(const uint8_t *bytes)
{
    // Assembled explicitly so the result does not depend on the host's byte order.
    const uint32_t pattern = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16
        | uint32_t(bytes[3]) << 24;
    float value;
    std::memcpy(&value, &pattern, sizeof value);
    return double(value);
}

double decodeScaled(const uint8_t *bytes, float scale)
{
    const uint32_t pattern = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16
        | uint32_t(bytes[3]) << 24;
    const int32_t count = int32_t(pattern);
    // Single precision throughout, as the device's counters are stored.
    volatile float asSingle = float(count);
    volatile float product = asSingle * scale;
    return double(product);
}

std::optional<QDateTime> decodeDeviceDate(const uint8_t *bytes, int minute, int second)
{
    // The year byte maps to 2000 to 2255; a day 0 or a month 13 makes the date invalid.
    const QDate date(2000 + bytes[2], bytes[1], bytes[0]);
    if (!date.isValid() || bytes[3] > 23 || !QTime::isValid(bytes[3], minute, second))
        return std::nullopt;
    return QDateTime(date, QTime(bytes[3], minute, second));
}

} // namespace vkt7

uint16_t CRC16(const uint8_t *data, size_t length)
{
    uint16_t reg = 0xFFFF;
    for (size_t i = 0; i < length; ++i) {
        // The reflected form: each byte enters the low end, then eight shifts, each XORing A001h
        // when a 1 bit falls out.
        reg ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 1) ? uint16_t((reg >> 1) ^ 0xA001) : uint16_t(reg >> 1);
    }
    return reg;
}

QString CRC_my(const QString &requestText)
{
    if (requestText.isEmpty())
        return QString();
    const auto bytes = vkt7::hexToBytes(requestText);
    if (!bytes)
        return QString();
    const uint16_t crc = CRC16(reinterpret_cast<const uint8_t *>(bytes->constData()), size_t(bytes->size()));
    const uint8_t tail[2] = {uint8_t(crc & 0xFF), uint8_t(crc >> 8)};
    return requestText + vkt7::bytesToHex(tail, 2);
}

bool check_CRC(const QString &replyText)
{
    if (replyText.isEmpty() || replyText.size() < 4)
        return false;
    // The comparison is on text, and CRC_my appends upper-case digits, so a text whose CRC digits
    // are lower case is refused.
    return CRC_my(replyText.left(replyText.size() - 4)) == replyText;
}

float HexToSingle2(const QString &hexText)
{
    const auto bytes = vkt7::hexToBytes(hexText);
    if (!bytes || bytes->size() != 4)
        throw vkt7::FrameError("\"" + hexText.toStdString() + "\" is not a valid single");
    // The text is most significant first, so the bytes are reversed; e.g. "3C23D70A" becomes 0A D7
    // 23 3C, which decodes to 0.01f.
    const uint8_t lsbFirst[4] = {uint8_t((*bytes)[3]), uint8_t((*bytes)[2]), uint8_t((*bytes)[1]),
                                 uint8_t((*bytes)[0])};
    return float(vkt7::decodeSingle(lsbFirst));
}
