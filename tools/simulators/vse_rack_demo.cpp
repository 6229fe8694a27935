/*
 * Runs a simulator as a command. It takes --link PATH and makes PATH a symbolic link to the
 * device's slave terminal. It then calls tick on a steady schedule until SIGINT or SIGTERM sets
 * the stop flag, and finally removes the link.
 */
#include "vse_rack_demo.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "pty_device.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

} // namespace

int runLinkedDevice(int argc, char **argv, PtyDevice &device, int tickMs, const std::function<void()> &tick)
{
    std::string link;
    for (int i = 1; i < argc; ++i) {
        // Other arguments are ignored, and the last --link wins.
        if (std::strcmp(argv[i], "--link") == 0 && i + 1 < argc)
            link = argv[++i];
    }
    if (link.empty()) {
        std::fprintf(stderr, "usage: %s --link PATH\n", argc > 0 ? argv[0] : "sim");
        return 2;
    }
    struct stat st{};
    // An existing symbolic link is replaced. Any other existing file stops the program.
    if (::lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "%s exists and is not a link\n", link.c_str());
            return 1;
        }
        ::unlink(link.c_str());
    }
    if (::symlink(device.slavePath().c_str(), link.c_str()) != 0) {
        std::fprintf(stderr, "cannot link %s: %s\n", link.c_str(), std::strerror(errno));
        return 1;
    }
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    std::printf("%s -> %s\n", link.c_str(), device.slavePath().c_str());
    std::fflush(stdout);

    auto next = std::chrono::steady_clock::now();
    while (!stopRequested) {
        if (std::chrono::steady_clock::now() >= next) {
            tick();
            // What the station sent is not kept: the simulator runs for hours.
            device.clearReceived();
            // next moves on from its previous value, not from now, so the rate stays fixed. Late
            // ticks run back to back until they catch up.
            next += std::chrono::milliseconds(tickMs);
        }
        // The 50 ms sleep limits how late a tick or a stop can be.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::unlink(link.c_str());
    return 0;
}
