/*
 * Runs a simulated serial device on the master end of a pseudo-terminal. The constructor opens and
 * unlocks the master, opens the slave end itself, makes both ends raw and creates a wake pipe.
 * start() launches run() in a thread, which polls the master and the pipe. Each chunk it reads is
 * appended to received_ under the mutex and then handed to onBytes in that thread. stop() writes
 * to the pipe so that poll returns at once, then joins the thread.
 */
#include "pty_device.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace {

void makeRaw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        // cfmakeraw turns off echo, line editing and character translation, so bytes pass exactly
        // as sent.
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
}

} // namespace

PtyDevice::PtyDevice()
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        throw std::runtime_error("cannot open a pseudo-terminal");
    char name[128] = {};
    if (ptsname_r(master_, name, sizeof name) != 0)
        throw std::runtime_error("cannot name the pseudo-terminal");
    slavePath_ = name;
    slaveKeep_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slaveKeep_ < 0)
        throw std::runtime_error("cannot open the pseudo-terminal's slave end");
    makeRaw(slaveKeep_);
    makeRaw(master_);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe");
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
}

PtyDevice::~PtyDevice()
{
    stop();
    for (int fd : {master_, slaveKeep_, wakeRead_, wakeWrite_})
        if (fd >= 0)
            ::close(fd);
}

void PtyDevice::start()
{
    // exchange makes a second start() a no-op. stop() likewise returns unless running_ was set.
    if (running_.exchange(true))
        return;
    thread_ = std::thread([this] { run(); });
}

void PtyDevice::stop()
{
    if (!running_.exchange(false))
        return;
    const char b = 0;
    // The byte's value does not matter: any readable data on the pipe wakes poll, and run() leaves
    // its loop.
    ssize_t n = ::write(wakeWrite_, &b, 1);
    (void)n;
    if (thread_.joinable())
        thread_.join();
}

void PtyDevice::hangUp()
{
    stop();
    // stop() comes first so that the thread no longer polls the descriptors being closed. Setting
    // them to -1 keeps the destructor from closing them again.
    for (int *fd : {&master_, &slaveKeep_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void PtyDevice::run()
{
    uint8_t buffer[4096];
    while (running_) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        // The 200 ms time-out lets the loop recheck running_ even when no wake byte arrives.
        const int r = ::poll(fds, 2, 200);
        if (r < 0 && errno != EINTR)
            break;
        if (r <= 0)
            continue;
        if (fds[1].revents)
            break;
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    received_.insert(received_.end(), buffer, buffer + n);
                }
                // onBytes runs after the lock is released, so a subclass may call received() or
                // take its own locks there without deadlock.
                onBytes(buffer, size_t(n));
            }
        }
    }
}

void PtyDevice::write(const std::vector<uint8_t> &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // A short write advances the offset and loops. Any error other than EINTR or EAGAIN
        // returns with the rest unsent.
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return;
        }
        done += size_t(n);
    }
}

void PtyDevice::write(const std::string &text)
{
    write(std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> PtyDevice::received() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

void PtyDevice::clearReceived()
{
    std::lock_guard<std::mutex> lock(mutex_);
    received_.clear();
}

bool PtyDevice::waitReceived(size_t count, int timeoutMs) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Polls every 2 ms. The check after the loop still gives a zero or negative time-out one look.
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (received_.size() >= count)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    return received_.size() >= count;
}
