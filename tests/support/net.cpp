#include "support/net.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <stdexcept>
#include <vector>

int bindLoopback(int *port)
{
    *port = 0;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // Port 0 in sin_port asks the kernel to choose a port, and getsockname rewrites addr with the
    // port it chose.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        ::close(fd);
        return -1;
    }
    *port = ntohs(addr.sin_port);
    return fd;
}

int freePort()
{
    int port = 0;
    const int fd = bindLoopback(&port);
    if (fd < 0)
        throw std::runtime_error("cannot bind a socket on 127.0.0.1");
    ::close(fd);
    return port;
}

int closedPort()
{
    static std::mutex mutex;
    static std::vector<int> held;
    int port = 0;
    const int fd = bindLoopback(&port);
    if (fd < 0)
        throw std::runtime_error("cannot bind a socket on 127.0.0.1");
    const std::lock_guard<std::mutex> lock(mutex);
    held.push_back(fd);
    return port;
}
