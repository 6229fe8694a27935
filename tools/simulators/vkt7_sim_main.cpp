// vkt7-sim --link PATH: a simulated VKT-7 heat calculator on a
// pseudo-terminal whose slave end PATH points to. Its clock follows the
// machine's; the current values drift and the totals count up. Runs until
// SIGINT or SIGTERM and then removes the link.
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "vkt7_sim.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void onSignal(int)
{
    stopRequested = 1;
}

int usage()
{
    std::fprintf(stderr, "usage: vkt7-sim --link PATH\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    std::string link;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--link" && i + 1 < argc)
            link = argv[++i];
        else
            return usage();
    }
    if (link.empty())
        return usage();

    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    Vkt7Sim sim;
    // The archive reaches back a month.
    const std::time_t monthAgo = std::time(nullptr) - 31 * 24 * 3600;
    std::tm start{};
    localtime_r(&monthAgo, &start);
    sim.setArchiveStart({start.tm_year + 1900, start.tm_mon + 1, start.tm_mday, 0});

    // Replace only a symbolic link (ours from an earlier run), never a file.
    struct stat st {};
    if (lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "vkt7-sim: %s exists and is no symbolic link\n", link.c_str());
            return 1;
        }
        unlink(link.c_str());
    }
    if (symlink(sim.slavePath().c_str(), link.c_str()) != 0) {
        std::fprintf(stderr, "vkt7-sim: cannot link %s: %s\n", link.c_str(), std::strerror(errno));
        return 1;
    }
    std::printf("vkt7-sim: %s -> %s\n", link.c_str(), sim.slavePath().c_str());
    std::fflush(stdout);

    const double volume1 = 12345678, volume2 = 2345678;
    const std::time_t began = std::time(nullptr);
    while (!stopRequested) {
        const double t = double(std::time(nullptr) - began);
        const float flow1 = float(1.5 + 0.5 * std::sin(t / 60.0));
        const float flow2 = float(1.2 + 0.4 * std::cos(t / 45.0));
        sim.setCurrent(0x13, flow1);
        sim.setCurrent(0x14, flow2);
        sim.setCurrent(0x15, float(60.0 + 5.0 * std::sin(t / 90.0)));
        // Volumes in hundredths, counting up with the flows.
        sim.setTotal(0x03, int32_t(volume1 + t * 100.0 * 1.5 / 3600.0));
        sim.setTotal(0x04, int32_t(volume2 + t * 100.0 * 1.2 / 3600.0));
        sim.setTotal(0x11, int32_t(1200 + t / 3600.0));
        // Nobody reads the record of what the station sent: keep it from growing.
        sim.clearReceived();
        sim.clearRequests();
        usleep(200 * 1000);
    }

    sim.stop();
    unlink(link.c_str());
    return 0;
}
