#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

#include "pty_device.h"

// A simulated VKT-7 heat calculator on a pseudo-terminal. It takes the
// station's requests (FF FF, address 01, function, register, 00 00, the data
// of a write, CRC-16/MODBUS low byte first) and answers:
// - every write with the eight-byte acknowledgement 01 10 register 00 00 CRC;
//   a kind write (3FFD) selects the value group, an element list (3FFF other
//   than the start request) sets the elements of the selected group, a date
//   write (3FFB) selects the archive day;
// - the 3FFC read with a short data reply;
// - the 3FFE read with six bytes per element of the group's element list:
//   four value bytes, least significant first, and 00 00;
// - the 3FF6 read with 00 00 00 00, its clock and its archive start (day,
//   month, year minus 2000, hour each).
// A frame with a wrong CRC gets no answer. Tests can set the values and make
// the device misbehave.
class Vkt7Sim : public PtyDevice
{
public:
    // Value groups, as the kind write names them.
    enum Kind : int { KindArchive = 0x01, KindCurrent = 0x04, KindTotals = 0x05 };

    enum class Fault {
        Garbage,        // bytes before the reply
        WrongFunction,  // the reply's function byte with bit 7 set
        WrongCrc,       // the reply's last CRC byte altered
        Silence,        // no reply at all
        LateStart,      // the reply only after a delay
    };
    // A fault applies to the replies to requests for register `reg` (-1: any)
    // while the group `kind` is selected (-1: any), `times` times (-1: always).
    struct Rule {
        Fault fault;
        int reg = -1;
        int kind = -1;
        int times = -1;
        int delayMs = 0;                                // LateStart
        std::vector<uint8_t> garbage = {0x00, 0xFF, 0x7F};   // Garbage
    };

    struct Day {
        int year, month, day;
        bool operator<(const Day &o) const { return std::tie(year, month, day) < std::tie(o.year, o.month, o.day); }
    };
    struct Moment {
        int year, month, day, hour;
    };
    struct Record {
        int32_t v03, v04, v11, v12;
    };
    // A request as the device understood it.
    struct Request {
        uint8_t function;
        uint16_t reg;
        std::vector<uint8_t> data;   // the bytes after 00 00, writes only
    };

    Vkt7Sim();
    ~Vkt7Sim() override;

    // CRC-16/MODBUS as the device computes it (table-driven).
    static uint16_t crc16(const uint8_t *data, size_t size);

    // Values of the current group (elements 13h, 14h, 15h: singles) and of
    // the totals (03h, 04h, 05h, 11h, 12h: counts).
    void setCurrent(uint8_t element, float value);
    void setTotal(uint8_t element, int32_t count);
    // The archive record of a day. Days without one answer with values made
    // from the date, unless they are rejected.
    void setRecord(const Day &day, const Record &record);
    static Record madeRecord(const Day &day);
    // A rejected day: its date write is answered with an exception frame
    // (01 90 02 CRC), so the station never gets that day's record.
    void rejectDay(const Day &day);
    void acceptDay(const Day &day);

    // The device clock and archive start; without a set clock the device
    // follows the machine's local time, hour by hour.
    void setClock(const Moment &now);
    void setArchiveStart(const Moment &start);

    void addRule(const Rule &rule);
    void clearRules();

    std::vector<Request> requests() const;
    void clearRequests();

    // Called in the device thread with every request the device took, before
    // it answers; a test uses it to act at a known point of an exchange.
    void setRequestHook(std::function<void(const Request &)> hook);

protected:
    void onBytes(const uint8_t *data, size_t size) override;

private:
    void handleFrame(const std::vector<uint8_t> &frame);
    std::vector<uint8_t> answer(const Request &request);
    Moment clockNow() const;

    mutable std::mutex mutex_;
    std::vector<uint8_t> pending_;
    std::vector<Request> requests_;
    std::map<uint8_t, float> current_;
    std::map<uint8_t, int32_t> totals_;
    std::map<Day, Record> records_;
    std::set<Day> rejected_;
    std::map<int, std::vector<uint8_t>> elements_;   // per kind
    std::vector<Rule> rules_;
    std::function<void(const Request &)> hook_;
    int kind_ = KindCurrent;
    bool haveDay_ = false;
    Day day_{2000, 1, 1};
    bool fixedClock_ = false;
    Moment clock_{2021, 3, 15, 10};
    Moment archiveStart_{2020, 1, 1, 0};
};
