/*
 * Simulates several VSE devices sharing one line. onBytes scans incoming bytes for six-byte
 * requests whose bytes sum to 0 modulo 256. For each request replyLocked builds the addressed
 * device's reply, and all replies from one call go out together in one write after the lock is
 * released. Tests change values and modes under the same mutex, and replyFor shows the bytes a
 * request would get.
 */
#include "vse_sim.h"

#include <cstring>

namespace {

void putLe32(std::vector<uint8_t> &out, uint32_t bits)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(bits >> (8 * i)));
}

uint8_t zeroSumCheck(const std::vector<uint8_t> &bytes)
{
    unsigned sum = 0;
    for (uint8_t b : bytes)
        sum += b;
    // For bytes summing to 0x1F3, the check is 0x0D, because 0xF3 + 0x0D = 0x100.
    return uint8_t((256 - (sum & 0xFF)) & 0xFF);
}

} // namespace

void VseSim::setValues(int address, const Values &values)
{
    std::lock_guard<std::mutex> lock(mutex_);
    devices_[address].values = values;
}

void VseSim::setMode(int address, Mode mode)
{
    std::lock_guard<std::mutex> lock(mutex_);
    devices_[address].mode = mode;
}

int VseSim::requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::vector<uint8_t> VseSim::replyFor(int address) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return replyLocked(address);
}

std::vector<uint8_t> VseSim::replyLocked(int address) const
{
    const auto it = devices_.find(address);
    if (it == devices_.end() || it->second.mode == Mode::Silent)
        return {};
    const Device &device = it->second;
    // In WrongAddress mode, 7360 is shown as 7359 and any other address as 7360.
    const int shown = device.mode == Mode::WrongAddress ? (address == 7360 ? 7359 : 7360) : address;
    std::vector<uint8_t> reply{0x14, 0xE6, uint8_t(shown & 0xFF), uint8_t((shown >> 8) & 0xFF), 0x06};
    uint32_t bits;
    std::memcpy(&bits, &device.values.first, 4);
    putLe32(reply, bits);
    putLe32(reply, uint32_t(device.values.second));
    std::memcpy(&bits, &device.values.third, 4);
    putLe32(reply, bits);
    reply.push_back(0);
    reply.push_back(0);
    // The check covers the nineteen bytes before it, so all twenty add up to 0.
    reply.push_back(zeroSumCheck(reply));
    if (device.mode == Mode::Short)
        reply.resize(12);
    if (device.mode == Mode::Long)
        reply.insert(reply.end(), {0x14, 0xE6, 0xFF, 0xFF, 0x06, 0x55, 0xAA, 0x00});
    return reply;
}

void VseSim::onBytes(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> answer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.insert(pending_.end(), data, data + size);
        // Look for whole requests; whatever cannot start one is dropped.
        size_t pos = 0;
        // Fewer than six bytes stay in pending_ for the next call.
        while (pending_.size() - pos >= 6) {
            const uint8_t *r = pending_.data() + pos;
            unsigned sum = 0;
            for (int i = 0; i < 6; ++i)
                sum += r[i];
            if (r[0] == 0x06 && r[1] == 0xE6 && r[4] == 0x06 && (sum & 0xFF) == 0) {
                ++requests_;
                // An unknown or silent address is still counted but adds no bytes.
                const std::vector<uint8_t> reply = replyLocked(r[2] | r[3] << 8);
                answer.insert(answer.end(), reply.begin(), reply.end());
                pos += 6;
            } else {
                // A failed match moves on by one byte, so requests are found after noise.
                ++pos;
            }
        }
        pending_.erase(pending_.begin(), pending_.begin() + long(pos));
    }
    if (!answer.empty())
        write(answer);
}
