#pragma once

// Ports on 127.0.0.1 for the test servers.

// A socket bound to a port the kernel chose; -1 and port 0 on failure.
int bindLoopback(int *port);

// A port that was free a moment ago. Whoever binds it next may lose a race
// with another process: start servers on it with a retry.
int freePort();

// A port where nothing listens and nothing ever will while the test runs:
// it stays bound, without listening, for the life of the process, so every
// connection to it is refused at once.
int closedPort();
