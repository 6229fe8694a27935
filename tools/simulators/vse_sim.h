#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "pty_device.h"

// Three (or more) VSE devices on one line: each request 06 E6 <address low,
// high> 06 <check> is answered by the device at that address with its
// current values: 14 E6 <address> 06, a float, a 32-bit integer and a
// float (least significant byte first), two zero bytes and a check byte
// that makes the twenty bytes add up to 0 modulo 256.
class VseSim : public PtyDevice
{
public:
    // How a device answers.
    enum class Mode {
        Normal,        // the reply above
        WrongAddress,  // the reply carries another device's address
        Short,         // only the first 12 bytes of the reply
        Long,          // the reply followed by further bytes
        Silent,        // no answer at all
    };

    struct Values {
        float first = 0;
        int32_t second = 0;
        float third = 0;
    };

    VseSim() { start(); }
    ~VseSim() override { stop(); }

    // The device at `address` answers with these values (and starts
    // answering when it did not exist).
    void setValues(int address, const Values &values);
    void setMode(int address, Mode mode);

    // The reply bytes the device at `address` gives now.
    std::vector<uint8_t> replyFor(int address) const;

    // How many requests with a valid check byte have come in.
    int requests() const;

protected:
    void onBytes(const uint8_t *data, size_t size) override;

private:
    struct Device {
        Values values;
        Mode mode = Mode::Normal;
    };
    std::vector<uint8_t> replyLocked(int address) const;

    mutable std::mutex mutex_;
    std::map<int, Device> devices_;
    std::vector<uint8_t> pending_;
    int requests_ = 0;
};
