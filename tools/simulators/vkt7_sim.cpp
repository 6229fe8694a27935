/*
 * Simulates the serial side of a VKT-7 heat calculator. Incoming bytes collect in pending_, and
 * onBytes cuts them into frames and drops any frame with a bad CRC. handleFrame records each frame
 * as a Request, calls the hook, builds the reply with answer, then applies the first matching
 * fault rule before writing. Writes change state that later reads depend on: a kind write selects
 * the group that element-list writes and 3FFE reads use, and a date write selects the archive day.
 * The setters and the request handling share mutex_.
 */
#include "vkt7_sim.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

namespace {

constexpr uint16_t regStart = 0x3FFF;   // start request and element lists
constexpr uint16_t regKind = 0x3FFD;
// The date write's data holds the count byte, then day, month and year minus 2000.
constexpr uint16_t regDate = 0x3FFB;
constexpr uint16_t regInfo = 0x3FFC;
constexpr uint16_t regValues = 0x3FFE;
constexpr uint16_t regClock = 0x3FF6;

// Table for the reflected CRC-16 with polynomial 0xA001. Entry n is the remainder of byte n after
// eight one-bit shifts.
struct CrcTable {
    uint16_t entries[256];
    CrcTable()
    {
        for (int n = 0; n < 256; ++n) {
            uint16_t c = uint16_t(n);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? uint16_t(0xA001 ^ (c >> 1)) : uint16_t(c >> 1);
            entries[n] = c;
        }
    }
};

// Puts the least significant byte first: 0x12345678 becomes 78 56 34 12.
void appendLe32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// Days since 1 January 2000 (proleptic Gregorian), for the made-up records.
int dayNumber(const Vkt7Sim::Day &d)
{
    // Counts years from March, so that a leap day falls last in its year. For 1 January 2000: y
    // 1999, era 4, yoe 399, mp 10, doy 306, doe 146037, and 4*146097+146037 = 730425 gives 0.
    const int y = d.month <= 2 ? d.year - 1 : d.year;
    const int era = y / 400;
    const int yoe = y - era * 400;
    const int mp = (d.month + 9) % 12;
    const int doy = (153 * mp + 2) / 5 + d.day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 730425;
}

} // namespace

// start() comes after the maps are filled, so the first request already sees these values.
Vkt7Sim::Vkt7Sim()
{
    current_ = {{0x13, 1.25f}, {0x14, 0.75f}, {0x15, 62.5f}};
    totals_ = {{0x03, 12345678}, {0x04, 2345678}, {0x05, 345678}, {0x11, 1200}, {0x12, 35}};
    start();
}

Vkt7Sim::~Vkt7Sim()
{
    stop();
}

// Starts at 0xFFFF and folds in one byte per table lookup. The sender puts the result low byte
// first.
uint16_t Vkt7Sim::crc16(const uint8_t *data, size_t size)
{
    // Built once, on the first call.
    static const CrcTable table;
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < size; ++i)
        crc = uint16_t((crc >> 8) ^ table.entries[(crc ^ data[i]) & 0xFF]);
    return crc;
}

void Vkt7Sim::setCurrent(uint8_t element, float value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    current_[element] = value;
}

void Vkt7Sim::setTotal(uint8_t element, int32_t count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    totals_[element] = count;
}

void Vkt7Sim::setRecord(const Day &day, const Record &record)
{
    std::lock_guard<std::mutex> lock(mutex_);
    records_[day] = record;
}

// n counts days from 1 January 2000. For 11 January 2000, n is 10 and the record is {112340,
// 56170, 24, 1}.
Vkt7Sim::Record Vkt7Sim::madeRecord(const Day &day)
{
    const int n = dayNumber(day);
    return Record{100000 + n * 1234, 50000 + n * 617, 24, n % 3};
}

void Vkt7Sim::rejectDay(const Day &day)
{
    std::lock_guard<std::mutex> lock(mutex_);
    rejected_.insert(day);
}

void Vkt7Sim::acceptDay(const Day &day)
{
    std::lock_guard<std::mutex> lock(mutex_);
    rejected_.erase(day);
}

// After this call clockNow returns clock_. Nothing here clears fixedClock_ again.
void Vkt7Sim::setClock(const Moment &now)
{
    std::lock_guard<std::mutex> lock(mutex_);
    fixedClock_ = true;
    clock_ = now;
}

void Vkt7Sim::setArchiveStart(const Moment &start)
{
    std::lock_guard<std::mutex> lock(mutex_);
    archiveStart_ = start;
}

void Vkt7Sim::addRule(const Rule &rule)
{
    std::lock_guard<std::mutex> lock(mutex_);
    rules_.push_back(rule);
}

void Vkt7Sim::clearRules()
{
    std::lock_guard<std::mutex> lock(mutex_);
    rules_.clear();
}

std::vector<Vkt7Sim::Request> Vkt7Sim::requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void Vkt7Sim::clearRequests()
{
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
}

void Vkt7Sim::setRequestHook(std::function<void(const Request &)> hook)
{
    std::lock_guard<std::mutex> lock(mutex_);
    hook_ = std::move(hook);
}

// Called from answer with the lock held. Only the date and the hour are kept.
Vkt7Sim::Moment Vkt7Sim::clockNow() const
{
    if (fixedClock_)
        return clock_;
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return Moment{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour};
}

void Vkt7Sim::onBytes(const uint8_t *data, size_t size)
{
    pending_.insert(pending_.end(), data, data + size);
    for (;;) {
        // A frame starts at the address byte; FF FF and noise before it go.
        size_t skip = 0;
        // Every byte before the first 01 is dropped, so a frame always starts at index 0.
        while (skip < pending_.size() && pending_[skip] != 0x01)
            ++skip;
        pending_.erase(pending_.begin(), pending_.begin() + long(skip));
        // Byte 6 is the count byte or CC, and the frame length depends on it, so seven bytes must
        // be there first.
        if (pending_.size() < 7)
            return;
        const uint8_t function = pending_[1];
        const uint16_t reg = uint16_t(pending_[2] << 8 | pending_[3]);
        size_t length;
        // A read is 01 03, the register, 00 00 and the CRC: eight bytes.
        if (function == 0x03)
            length = 8;
        else if (function == 0x10 && reg == regStart && pending_[6] == 0xCC)
            length = 6 + 5 + 2;   // the start request: CC 80 00 00 00
        else if (function == 0x10)
            length = 6 + 1 + pending_[6] + 2;   // a count byte and its data
        else {
            // Only the leading 01 goes, so the search restarts at the next byte.
            pending_.erase(pending_.begin());
            continue;
        }
        if (pending_.size() < length)
            return;
        std::vector<uint8_t> frame(pending_.begin(), pending_.begin() + long(length));
        pending_.erase(pending_.begin(), pending_.begin() + long(length));
        // The CRC covers everything but its own two bytes. If it fails, the whole length is still
        // consumed.
        const uint16_t crc = crc16(frame.data(), length - 2);
        if (frame[length - 2] != (crc & 0xFF) || frame[length - 1] != (crc >> 8))
            continue;   // a damaged request gets no answer
        handleFrame(frame);
    }
}

void Vkt7Sim::handleFrame(const std::vector<uint8_t> &frame)
{
    Request request;
    request.function = frame[1];
    request.reg = uint16_t(frame[2] << 8 | frame[3]);
    // The data keeps the count byte as d[0] and stops before the CRC.
    if (request.function == 0x10)
        request.data.assign(frame.begin() + 6, frame.end() - 2);

    // The hook is copied under the lock and called outside it, so it can call the setters, which
    // take mutex_, without blocking.
    std::function<void(const Request &)> hook;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hook = hook_;
    }
    if (hook)
        hook(request);

    std::vector<uint8_t> reply;
    Rule fault{Fault::Garbage};
    bool faulty = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
        // answer runs first, so after a kind write a rule's kind is compared with the newly
        // selected kind.
        reply = answer(request);
        // The first matching rule wins. Rules whose times has reached 0 stay in the list but are
        // skipped.
        for (Rule &rule : rules_) {
            if ((rule.reg >= 0 && rule.reg != request.reg) || (rule.kind >= 0 && rule.kind != kind_)
                || rule.times == 0)
                continue;
            // A rule with times -1 is never counted down.
            if (rule.times > 0)
                --rule.times;
            fault = rule;
            faulty = true;
            break;
        }
    }
    // A request that gets no reply is still recorded, and a matching rule has already used up one
    // of its times.
    if (reply.empty())
        return;
    if (faulty) {
        switch (fault.fault) {
        case Fault::Silence:
            return;
        case Fault::WrongFunction:
            // Sets bit 7 of the function byte: 03 becomes 83.
            reply[1] |= 0x80;
            break;
        case Fault::WrongCrc:
            // Flips bits of the CRC high byte, which is sent last.
            reply.back() ^= 0x5A;
            break;
        case Fault::Garbage:
            reply.insert(reply.begin(), fault.garbage.begin(), fault.garbage.end());
            break;
        case Fault::LateStart:
            // Sleeps in the device thread after the lock is released.
            std::this_thread::sleep_for(std::chrono::milliseconds(fault.delayMs));
            break;
        }
    }
    write(reply);
}

// The reply to a request, CRC included; called with the lock held.
std::vector<uint8_t> Vkt7Sim::answer(const Request &request)
{
    std::vector<uint8_t> out{0x01, request.function};
    // Appends the CRC low byte first and returns the finished frame.
    auto finish = [&out] {
        const uint16_t crc = crc16(out.data(), out.size());
        out.push_back(uint8_t(crc & 0xFF));
        out.push_back(uint8_t(crc >> 8));
        return out;
    };

    if (request.function == 0x10) {
        const auto &d = request.data;
        // d[1] is the kind, after the count byte.
        if (request.reg == regKind && d.size() >= 2) {
            kind_ = d[1];
        } else if (request.reg == regStart && !d.empty() && d[0] != 0xCC) {
            std::vector<uint8_t> list;
            for (size_t i = 1; i < d.size(); i += 6)
                list.push_back(d[i]);
            elements_[kind_] = list;
        } else if (request.reg == regDate && d.size() >= 4) {
            const Day day{2000 + d[3], d[2], d[1]};
            // The exception leaves day_ and haveDay_ as they were, so a following 3FFE read still
            // returns the previous day.
            if (rejected_.count(day)) {
                out = {0x01, 0x90, 0x02};
                return finish();
            }
            day_ = day;
            haveDay_ = true;
        }
        // Every write that reaches this line, including the start request, gets the
        // acknowledgement echoing its register and 00 00.
        out.insert(out.end(), {uint8_t(request.reg >> 8), uint8_t(request.reg & 0xFF), 0x00, 0x00});
        return finish();
    }

    if (request.function != 0x03)
        return {};
    if (request.reg == regInfo) {
        out.insert(out.end(), {0x04, 0x07, 0x00, 0x01, 0x00});
        return finish();
    }
    if (request.reg == regClock) {
        const Moment now = clockNow();
        // 0C counts the twelve bytes that follow: four zero bytes and two four-byte moments.
        out.insert(out.end(), {0x0C, 0x00, 0x00, 0x00, 0x00});
        for (const Moment &m : {now, archiveStart_})
            out.insert(out.end(), {uint8_t(m.day), uint8_t(m.month), uint8_t(m.year - 2000), uint8_t(m.hour)});
        return finish();
    }
    if (request.reg == regValues) {
        // operator[] makes an empty list for a kind that has none. The reply then has count 00 and
        // no values.
        const std::vector<uint8_t> &list = elements_[kind_];
        // The count byte is six per element: three elements give 18.
        out.push_back(uint8_t(list.size() * 6));
        Record record{0, 0, 0, 0};
        if (kind_ == KindArchive && haveDay_) {
            const auto it = records_.find(day_);
            // A record set with setRecord takes precedence; otherwise the record is made from the
            // date.
            record = it != records_.end() ? it->second : madeRecord(day_);
        }
        for (uint8_t element : list) {
            uint32_t bits = 0;
            if (kind_ == KindCurrent) {
                // The float's IEEE bytes are sent as they are. An element without a value gives 0.
                const float v = current_.count(element) ? current_[element] : 0.0f;
                std::memcpy(&bits, &v, sizeof bits);
            } else if (kind_ == KindTotals) {
                bits = uint32_t(totals_.count(element) ? totals_[element] : 0);
            } else if (kind_ == KindArchive) {
                // Only elements 03, 04, 11 and 12 take a value from the record; any other element
                // gives 0.
                const int32_t v = element == 0x03 ? record.v03
                    : element == 0x04             ? record.v04
                    : element == 0x11             ? record.v11
                    : element == 0x12             ? record.v12
                                                  : 0;
                bits = uint32_t(v);
            }
            appendLe32(out, bits);
            out.insert(out.end(), {0x00, 0x00});
        }
        return finish();
    }
    // A read of any other register gets no reply.
    return {};
}
