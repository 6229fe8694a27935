#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A pseudo-terminal for a simulated field device: the station opens the slave
// end by its path as a serial port, and the device works on the master end
// in a thread of its own. The line is raw in both directions.
class PtyDevice
{
public:
    PtyDevice();
    virtual ~PtyDevice();
    PtyDevice(const PtyDevice &) = delete;
    PtyDevice &operator=(const PtyDevice &) = delete;

    // The path the station opens (/dev/pts/N).
    const std::string &slavePath() const { return slavePath_; }

    // Starts and stops the device thread. stop() is also run by the destructor
    // of a subclass that calls it; the base destructor calls it as a last resort.
    void start();
    void stop();

    // Hangs the line up, as a pulled cable does: the device end closes, the
    // station's end of the line reports a hang-up, and the device takes and
    // sends nothing more.
    void hangUp();

    // Sends bytes to the station.
    void write(const std::vector<uint8_t> &bytes);
    void write(const std::string &text);

    // Every byte the station has sent so far, and forgetting them.
    std::vector<uint8_t> received() const;
    void clearReceived();

    // Waits until at least `count` bytes have been received; false on time-out.
    bool waitReceived(size_t count, int timeoutMs) const;

protected:
    // Bytes from the station, in the device thread.
    virtual void onBytes(const uint8_t *data, size_t size) { (void)data; (void)size; }

private:
    void run();

    int master_ = -1;
    int slaveKeep_ = -1;   // keeps the line up while the station has it closed
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::string slavePath_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    mutable std::mutex mutex_;
    std::vector<uint8_t> received_;
};

// A device that only listens: the test reads what the station sent and
// writes what the device answers.
class PtyPeer : public PtyDevice
{
public:
    PtyPeer() { start(); }
    ~PtyPeer() override { stop(); }
};
