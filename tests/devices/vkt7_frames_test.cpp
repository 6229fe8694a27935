// VKT-7 frames: wire bytes of the requests, CRC, the reply reader's rules,
// the value decoders.
#include <gtest/gtest.h>

#include <QDate>

#include <vector>

#include "devices/vkt7_frames.h"
#include "services/columns.h"

using namespace vkt7;

namespace {

// Parses spaced hex text into bytes.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A reply preceded by `silentReads` reads that time out; reads past its end
// time out too.
struct Feed {
    int silentReads = 0;
    QByteArray bytes;
};

// Feeds one byte per read for as long as the reader asks: reads before `silentReads` and past the
// end give 0, the others the feed byte at index i minus silentReads.
ReplyReader readAll(uint8_t function, const Feed &feed)
{
    ReplyReader reader(function);
    int i = 0;
    while (reader.wantsByte()) {
        const int k = i++ - feed.silentReads;
        reader.take(k >= 0 && k < feed.bytes.size() ? uint8_t(feed.bytes[k]) : 0);
    }
    return reader;
}

// A data reply 01 03 n, the data, CRC (computed here independently of the
// station's code, by the bitwise rule).
QByteArray dataReply(const QByteArray &data, uint8_t function = 0x03)
{
    QByteArray frame;
    frame.append(char(0x01)).append(char(function)).append(char(data.size())).append(data);
    // CRC-16 with start FFFFh and reflected polynomial A001h, appended low byte first.
    uint16_t reg = 0xFFFF;
    for (char c : frame) {
        reg ^= uint8_t(c);
        for (int k = 0; k < 8; ++k)
            reg = (reg & 1) ? uint16_t((reg >> 1) ^ 0xA001) : uint16_t(reg >> 1);
    }
    frame.append(char(reg & 0xFF)).append(char(reg >> 8));
    return frame;
}

// The totals reply: five elements of six bytes, element k's value is k+1.
QByteArray totalsReply()
{
    // Element k holds k+1 in its first byte, then three zeros and two 55h bytes; five elements
    // give 30 data bytes and a 35-byte frame.
    QByteArray data;
    for (int k = 0; k < 5; ++k)
        data.append(char(k + 1)).append(3, '\0').append(2, '\x55');
    return dataReply(data);
}

} // namespace

TEST(Vkt7Requests, WireBytesOfEveryRequest)
{
    // The five-byte text that follows each element number in the element lists.
    const QString entry = QStringLiteral("0000400400");
    const struct {
        QString request;
        const char *wire;
    } cases[] = {
        {startRequest, "FF FF 01 10 3F FF 00 00 CC 80 00 00 00 60 A8"},
        {kindCurrent, "FF FF 01 10 3F FD 00 00 02 04 00 7F 82"},
        {kindTotals, "FF FF 01 10 3F FD 00 00 02 05 00 7E 12"},
        {kindArchive, "FF FF 01 10 3F FD 00 00 02 01 00 7C D2"},
        {read3FFC, "FF FF 01 03 3F FC 00 00 89 EE"},
        {elementsCurrent, "FF FF 01 10 3F FF 00 00 12 13 0000400400 14 0000400400 15 0000400400 F4 FE"},
        {elementsTotals, "FF FF 01 10 3F FF 00 00 1E 03 0000400400 04 0000400400 05 0000400400"
                         " 11 0000400400 12 0000400400 9C 19"},
        {elementsArchive, "FF FF 01 10 3F FF 00 00 18 03 0000400400 04 0000400400 11 0000400400"
                          " 12 0000400400 05 A1"},
        {dateRequest(QDate(2021, 3, 15)), "FF FF 01 10 3F FB 00 00 04 0F 03 15 17 14 C1"},
        {read3FFE, "FF FF 01 03 3F FE 00 00 28 2E"},
        {read3FF6, "FF FF 01 03 3F F6 00 00 A9 EC"},
    };
    // Each request gets two FFh bytes in front and its CRC, low byte first, behind.
    for (const auto &c : cases)
        EXPECT_EQ(requestWire(c.request).toHex(' ').toUpper(), hex(c.wire).toHex(' ').toUpper()) << c.request.toStdString();
}

TEST(Vkt7Requests, DateRequestOnlyForYearsTheByteCanCarry)
{
    // The year byte is the year minus 2000, so 2000 gives 00 and 2255 gives FF; years outside
    // 2000..2255, and an invalid date, give an empty request.
    EXPECT_EQ(dateRequest(QDate(2000, 1, 1)), QStringLiteral("01103FFB0000040101" "0017"));
    EXPECT_EQ(dateRequest(QDate(2255, 12, 31)), QStringLiteral("01103FFB0000041F0CFF17"));
    EXPECT_EQ(dateRequest(QDate(1999, 12, 31)), QString());
    EXPECT_EQ(dateRequest(QDate(2256, 1, 1)), QString());
    EXPECT_EQ(dateRequest(QDate()), QString());
}

TEST(Vkt7Crc, TextFunctions)
{
    // CRC 2DFCh goes on the wire as FC 2D, the last two bytes of the acknowledgement used below.
    EXPECT_EQ(CRC16(reinterpret_cast<const uint8_t *>(hex("01 10 3F FF 00 00").constData()), 6), 0x2DFC);
    EXPECT_EQ(CRC_my("01103FFF0000CC80000000"), QStringLiteral("01103FFF0000CC8000000060A8"));
    // Empty, odd-length or non-hex input gives an empty string rather than a partial frame.
    EXPECT_EQ(CRC_my(""), QString());
    EXPECT_EQ(CRC_my("01103"), QString());    // odd length
    EXPECT_EQ(CRC_my("01G3"), QString());     // no hexadecimal

    // True only when the last two bytes are the CRC of everything before them; a changed CRC or
    // register byte, text too short or non-hex text gives false.
    EXPECT_TRUE(check_CRC("01103FFF0000FC2D"));
    EXPECT_FALSE(check_CRC("01103FFF0000FC2E"));
    EXPECT_FALSE(check_CRC("01103FFE0000FC2D"));
    EXPECT_FALSE(check_CRC(""));
    EXPECT_FALSE(check_CRC("FC2D"));
    EXPECT_FALSE(check_CRC("0110XXFF0000FC2D"));

    // The text is read as a big-endian IEEE single; fewer than eight hex digits or a bad digit
    // throws FrameError.
    EXPECT_EQ(HexToSingle2("3C23D70A"), 0.01f);
    EXPECT_EQ(HexToSingle2("BF800000"), -1.0f);
    EXPECT_THROW(HexToSingle2("3C23D7"), FrameError);
    EXPECT_THROW(HexToSingle2("3C23D7ZZ"), FrameError);
}

TEST(Vkt7Reader, AcceptanceRules)
{
    const QByteArray ack = hex("01 10 3F FF 00 00 FC 2D");
    const QByteArray totals = totalsReply();
    QByteArray badData = totals;
    // Byte 10 lies in the data, so only the CRC check can reject this frame.
    badData[10] = char(badData[10] ^ 0x01);
    QByteArray badCrc = totals;
    badCrc[totals.size() - 1] = char(badCrc[totals.size() - 1] ^ 0x01);

    // For the acknowledgement the third byte 3Fh is taken as the count: 3 + 63 + 2 = 68 bytes are
    // collected, 60 of them from timed-out reads. The first 200 reads must bring the count byte:
    // with 197 silent reads it arrives at read 200 and the frame completes; with 198 it would be
    // read 201, so the reader stops at 200 holding 01 03.
    const struct {
        const char *name;
        uint8_t function;
        Feed feed;
        bool accepted;
        int reads;     // reads made in all
        int length;    // bytes collected
    } cases[] = {
        // The acknowledgement: count byte 3Fh, 65 further reads, 60 time out.
        {"acknowledgement", 0x10, {0, ack}, true, 3 + 63 + 2, 68},
        {"after other bytes", 0x10, {0, hex("00 FF 7F") + ack}, true, 3 + 3 + 65, 68},
        {"data reply of the totals", 0x03, {0, totals}, true, 35, 35},
        {"function 83h", 0x03, {0, hex("01 83 02 C0 F1")}, false, 2, 1},
        {"10h where 03h is expected", 0x03, {0, ack}, false, 2, 1},
        {"one wrong data byte", 0x03, {0, badData}, false, 35, 35},
        {"one wrong CRC byte", 0x03, {0, badCrc}, false, 35, 35},
        {"silence", 0x03, {0, {}}, false, 200, 0},
        {"frame starting at read 190", 0x03, {189, totals}, true, 189 + 35, 35},
        {"frame starting at read 198", 0x03, {197, totals}, true, 197 + 35, 35},
        {"frame starting at read 199", 0x03, {198, totals}, false, 200, 2},
        {"frame starting at read 200", 0x03, {199, totals}, false, 200, 1},
        // Positions 1..255: a count above 250 would run past them.
        {"count byte 251", 0x03, {0, hex("01 03 FB")}, false, 3, 2},
        {"count byte 250", 0x03, {0, dataReply(QByteArray(250, '\x11'))}, true, 255, 255},
    };
    // A count of 250 fills positions 1..255 exactly; 251 is refused as soon as it is read.
    for (const auto &c : cases) {
        const ReplyReader r = readAll(c.function, c.feed);
        EXPECT_EQ(r.accepted(), c.accepted) << c.name;
        EXPECT_EQ(r.reads(), c.reads) << c.name;
        EXPECT_EQ(r.reply().length, c.length) << c.name;
        if (c.accepted) {
            EXPECT_TRUE(check_CRC(r.reply().text())) << c.name;
        }
    }

    // The bytes before the frame do not enter it; the fourth element's value
    // lies at positions 22 to 25.
    const ReplyReader r = readAll(0x03, {0, hex("00 FF 7F") + totals});
    ASSERT_TRUE(r.accepted());
    // The text starts at the frame's 01, not at the junk before it.
    EXPECT_EQ(r.reply().text(), QString::fromLatin1(totals.toHex().toUpper()));
    // Positions count from 1 and data starts at 4, so the fourth element starts at 4 + 3 * 6 = 22.
    EXPECT_EQ(r.reply().pos[22], 4);
    EXPECT_EQ(decodeScaled(&r.reply().pos[22], scaleOne), 4.0);
}

TEST(Vkt7Reader, ShortReplyHoldsOnlyItsOwnData)
{
    // Accepted, but with four data bytes: only positions 4 to 7 are its data.
    const ReplyReader r = readAll(0x03, {0, dataReply(hex("0F 03 15 0A"))});
    ASSERT_TRUE(r.accepted());
    // holdsData(a, b) is true only when a..b lies within the data, positions 4 to 3 + count; here
    // 4 to 7.
    EXPECT_TRUE(r.reply().holdsData(4, 7));
    EXPECT_FALSE(r.reply().holdsData(8, 11));   // the CRC and nothing behind it
    EXPECT_FALSE(r.reply().holdsData(4, 19));

    const ReplyReader full = readAll(0x03, {0, totalsReply()});
    EXPECT_TRUE(full.reply().holdsData(4, 31));
    EXPECT_TRUE(full.reply().holdsData(30, 33));
    // Totals data run from 4 to 33; 34 is the first CRC byte.
    EXPECT_FALSE(full.reply().holdsData(31, 34));   // the first CRC byte
}

TEST(Vkt7Decoders, Examples)
{
    const uint8_t count12345678[] = {0x4E, 0x61, 0xBC, 0x00};
    const uint8_t count123456789[] = {0x15, 0xCD, 0x5B, 0x07};
    const uint8_t allOnes[] = {0xFF, 0xFF, 0xFF, 0xFF};
    // Bytes are a little-endian 32-bit integer, 4E 61 BC 00 = 12345678, times a single-precision
    // hundredth, giving 123456.7734375 rather than 123456.78.
    EXPECT_EQ(decodeScaled(count12345678, scaleHundredth), 123456.7734375);
    EXPECT_EQ(decodeScaled(count123456789, scaleHundredth), 1234567.875);
    EXPECT_EQ(decodeScaled(count12345678, scaleOne), 12345678.0);
    // All ones is -1 as a signed integer.
    EXPECT_EQ(decodeScaled(allOnes, scaleOne), -1.0);
    EXPECT_EQ(decodeScaled(allOnes, scaleHundredth), double(-0.01f));

    const uint8_t oneAndAQuarter[] = {0x00, 0x00, 0xA0, 0x3F};
    // Little-endian IEEE single 3FA00000h is 1.25.
    EXPECT_EQ(decodeSingle(oneAndAQuarter), 1.25);
    // The same value through the text form, most significant byte first.
    EXPECT_EQ(double(HexToSingle2("3FA00000")), decodeSingle(oneAndAQuarter));

    const uint8_t march15[] = {0x0F, 0x03, 0x15, 0x0A};
    // The bytes are day, month, year since 2000 and hour; minute and second come from the
    // arguments.
    const auto clock = decodeDeviceDate(march15, 59, 0);
    ASSERT_TRUE(clock);
    EXPECT_EQ(*clock, QDateTime(QDate(2021, 3, 15), QTime(10, 59, 0)));
    // The fraction counts the time of day: 10:59 is 659/1440 = 0.4576388... of a day.
    EXPECT_NEAR(dateTimeToDays(*clock), 44270.45763888889, 1e-9);
    EXPECT_EQ(*decodeDeviceDate(march15, 59, 59), QDateTime(QDate(2021, 3, 15), QTime(10, 59, 59)));

    const uint8_t invalid[][4] = {
        {0x0F, 0x00, 0x15, 0x0A},   // month 0
        {0x00, 0x03, 0x15, 0x0A},   // day 0
        {0x0F, 0x0D, 0x15, 0x0A},   // month 13
        {0x0F, 0x03, 0x15, 0x18},   // hour 24
        {0x1D, 0x02, 0x15, 0x00},   // 29 February 2021
    };
    // Each impossible field, 29 February in a non-leap year included, gives no value.
    for (const auto &bytes : invalid)
        EXPECT_FALSE(decodeDeviceDate(bytes, 59, 0)) << int(bytes[0]) << "." << int(bytes[1]);
}
