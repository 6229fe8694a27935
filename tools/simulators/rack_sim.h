#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "pty_device.h"

// An I/O-module rack: sends text messages "<n<fields>n>..." for its
// configured slots, ended by "}", may ask for the set-points with "$" and
// records each answer (the text up to a carriage return).
class RackSim : public PtyDevice
{
public:
    RackSim() { start(); }
    ~RackSim() override { stop(); }

    // The fields of slot `slot`, back to back, exactly as sent.
    void setSegment(int slot, const std::string &fields);
    void clearSegments();
    // Echo the last answer as "ustavka = <11<+<answer>>11>" in each message.
    void setEcho(bool on);

    // The message for the configured slots, with "$" when asked.
    std::string message(bool askSetpoints) const;
    // Sends a whole message.
    void sendMessage(bool askSetpoints = false);
    // Sends only the first `count` characters of the message, as a rack that
    // stops in the middle of it.
    void sendPartial(size_t count, bool askSetpoints = false);

    // The answers so far (without their carriage return), oldest first; the
    // last 100 are kept.
    std::vector<std::string> answers() const;
    bool waitAnswers(size_t count, int timeoutMs) const;

    // Formats a value as the modules send it: `width` characters, the sign
    // (blank or "-") first, then the number with `decimals` decimals padded
    // with zeros.
    static std::string field(double value, int width, int decimals);

protected:
    void onBytes(const uint8_t *data, size_t size) override;

private:
    mutable std::mutex mutex_;
    std::map<int, std::string> segments_;
    bool echo_ = false;
    std::string partial_;
    std::deque<std::string> answers_;
    size_t answerCount_ = 0;
};
