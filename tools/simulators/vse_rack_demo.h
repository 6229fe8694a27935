#pragma once

#include <functional>
#include <string>

class PtyDevice;

// The command line of a demo simulator: "NAME --link PATH". Makes PATH a
// symbolic link to the device's line, calls `tick` every `tickMs` until
// SIGINT or SIGTERM, then removes the link. Returns the process's exit code.
int runLinkedDevice(int argc, char **argv, PtyDevice &device, int tickMs, const std::function<void()> &tick);
