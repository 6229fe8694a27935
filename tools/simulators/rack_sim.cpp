/*
 * Builds and sends the rack's text messages and collects the station's answers. Segments, the echo
 * flag and the answers share one mutex. The test thread sets segments and reads answers, while
 * onBytes, in the device thread, cuts incoming bytes into answers at each carriage return.
 * message() reads everything under the lock, and the send methods write its text through the base
 * class.
 */
#include "rack_sim.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

void RackSim::setSegment(int slot, const std::string &fields)
{
    std::lock_guard<std::mutex> lock(mutex_);
    segments_[slot] = fields;
}

void RackSim::clearSegments()
{
    std::lock_guard<std::mutex> lock(mutex_);
    segments_.clear();
}

void RackSim::setEcho(bool on)
{
    std::lock_guard<std::mutex> lock(mutex_);
    echo_ = on;
}

std::string RackSim::message(bool askSetpoints) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::string text;
    // std::map orders the slots upward, so {1:"ab", 2:"c"} gives "<1<ab>1><2<c>2>".
    for (const auto &[slot, fields] : segments_) {
        const std::string n = std::to_string(slot);
        text += "<" + n + "<" + fields + ">" + n + ">";
    }
    if (echo_ && !answers_.empty())
        text += "ustavka = <11<+" + answers_.back() + ">11>";
    if (askSetpoints)
        text += "$";
    return text + "}";
}

void RackSim::sendMessage(bool askSetpoints)
{
    write(message(askSetpoints));
}

void RackSim::sendPartial(size_t count, bool askSetpoints)
{
    // The cut is by bytes of the whole text, so the closing "}" and any "$" are the first to go.
    write(message(askSetpoints).substr(0, count));
}

std::vector<std::string> RackSim::answers() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::vector<std::string>(answers_.begin(), answers_.end());
}

bool RackSim::waitAnswers(size_t count, int timeoutMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // answerCount_ counts every answer ever received, so waiting for 150 works even though
            // only the last 100 are kept.
            if (answerCount_ >= count)
                return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::string RackSim::field(double value, int width, int decimals)
{
    char digits[64];
    // The digits get one less than the width, leaving room for the sign. For example, field(-3.5,
    // 7, 3) formats "03.500" and returns "-03.500".
    std::snprintf(digits, sizeof digits, "%0*.*f", width > 1 ? width - 1 : 1, decimals, std::fabs(value));
    return std::string(value < 0 ? "-" : " ") + digits;
}

void RackSim::onBytes(const uint8_t *data, size_t size)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != '\r') {
            // A line longer than 4096 characters keeps only its start, and the rest up to the
            // carriage return is dropped.
            if (partial_.size() < 4096)
                partial_ += char(data[i]);
            continue;
        }
        answers_.push_back(partial_);
        partial_.clear();
        ++answerCount_;
        if (answers_.size() > 100)
            answers_.pop_front();
    }
}
