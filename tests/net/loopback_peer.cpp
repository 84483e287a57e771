#include "loopback_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

// Both port and address are put in network byte order; bound_socket then swaps the address for
// INADDR_ANY.
static sockaddr_in loopback(uint16_t port)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Set before the connection is made: the window and segment size are told in
// the handshake, and the sender sizes its send room by the segments. The
// kernel raises the asked receive buffer to its own least.
static void shrink_window(int fd)
{
    int least = 1;
    // Caps the segment at 300 bytes, so each send carries little data.
    int segment = 300;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &least, sizeof least);
    setsockopt(fd, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
}

bool LoopbackPeer::connect_to(uint16_t port, bool small_window)
{
    close();
    fd = socket(AF_INET, SOCK_STREAM, 0);
    // The window is shrunk only once the socket exists and before connect sends the handshake.
    if (fd >= 0 && small_window) shrink_window(fd);
    sockaddr_in address = loopback(port);
    // One branch covers both a failed socket and a failed connect, leaving fd at -1.
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close();
        return false;
    }
    return true;
}

bool LoopbackPeer::accept_from(int listener, int timeout_ms)
{
    close();
    pollfd wait = {listener, POLLIN, 0};
    // poll gives 0 on timeout and a negative value on error; either way fd stays -1 from the close
    // above.
    if (poll(&wait, 1, timeout_ms) <= 0) return false;
    fd = accept(listener, nullptr, nullptr);
    return fd >= 0;
}

bool LoopbackPeer::send_bytes(const void* data, size_t count)
{
    // MSG_NOSIGNAL makes a write to a closed connection fail instead of raising SIGPIPE. A
    // blocking send that takes fewer than count bytes counts as failure.
    return fd >= 0 && send(fd, data, count, MSG_NOSIGNAL) == ssize_t(count);
}

size_t LoopbackPeer::offer_bytes(const void* data, size_t count)
{
    if (fd < 0) return 0;
    const ssize_t sent = send(fd, data, count, MSG_NOSIGNAL | MSG_DONTWAIT);
    // With MSG_DONTWAIT, a full send buffer gives -1; that, and any other error, is reported as 0
    // bytes taken.
    return sent > 0 ? size_t(sent) : 0;
}

static int milliseconds_left(std::chrono::steady_clock::time_point end)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
    // Clamped at 0 so that after the deadline poll checks once without waiting; a negative timeout
    // would make it wait forever.
    return left > 0 ? int(left) : 0;
}

std::string LoopbackPeer::receive(size_t count, int timeout_ms)
{
    std::string bytes;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (fd >= 0 && bytes.size() < count) {
        pollfd wait = {fd, POLLIN, 0};
        if (poll(&wait, 1, milliseconds_left(end)) <= 0) break;
        char chunk[4096];
        // Reads at most what is still wanted, up to the buffer size; for count 10000 the reads ask
        // for 4096, 4096 and then 1808.
        size_t want = count - bytes.size() < sizeof chunk ? count - bytes.size() : sizeof chunk;
        ssize_t got = recv(fd, chunk, want, 0);
        // An orderly close (0) or an error ends the loop, and the bytes gathered so far are
        // returned, possibly fewer than count.
        if (got <= 0) break;
        bytes.append(chunk, size_t(got));
    }
    return bytes;
}

bool LoopbackPeer::sees_close(int timeout_ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (fd >= 0) {
        pollfd wait = {fd, POLLIN, 0};
        if (poll(&wait, 1, milliseconds_left(end)) <= 0) return false;
        char chunk[256];
        ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        // Data that arrives is read and thrown away while waiting; only a recv of 0 (orderly
        // close) or an error counts as closed.
        if (got <= 0) return true;
    }
    return false;
}

void LoopbackPeer::close()
{
    // The global ::close is named so the call reaches the system, not this member.
    if (fd >= 0) ::close(fd);
    fd = -1;
}

void LoopbackPeer::reset()
{
    if (fd < 0) return;
    // Lingering on with a zero timeout makes close abort the connection with a reset and drop
    // unsent data.
    const linger at_once = {1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &at_once, sizeof at_once);
    close();
}

uint16_t LoopbackPeer::local_port() const
{
    sockaddr_in address = {};
    socklen_t size = sizeof address;
    if (fd < 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
    return ntohs(address.sin_port);
}

uint16_t LoopbackPeer::remote_port() const
{
    sockaddr_in address = {};
    socklen_t size = sizeof address;
    if (fd < 0 || getpeername(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
    return ntohs(address.sin_port);
}

// A socket bound to the port on every address; with SO_REUSEADDR the bind
// succeeds while old connections of an earlier run linger in TIME_WAIT, and
// still fails while anything listens there.
static int bound_socket(uint16_t port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = loopback(port);
    // Binding to INADDR_ANY takes the port on every local address, not just loopback.
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int occupy_port(uint16_t port, bool small_window, int backlog)
{
    int fd = bound_socket(port);
    // Set before listen so the connections it accepts start with the same small window.
    if (fd >= 0 && small_window) shrink_window(fd);
    if (fd >= 0 && listen(fd, backlog) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int occupy_port_when_free(uint16_t port, bool small_window, int backlog)
{
    // 300 tries, 200 ms apart, wait at most about 60 seconds.
    for (int step = 0; step < 300; ++step) {
        const int listener = occupy_port(port, small_window, backlog);
        if (listener >= 0) return listener;
        usleep(200000);
    }
    return -1;
}

uint16_t free_port()
{
    // Port 0 lets the kernel pick one. Once the socket is closed, nothing holds that port for the
    // caller.
    int fd = bound_socket(0);
    sockaddr_in address = {};
    socklen_t size = sizeof address;
    bool named = fd >= 0 && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    if (fd >= 0) ::close(fd);
    return named ? ntohs(address.sin_port) : 0;
}

void release_port(int fd)
{
    if (fd >= 0) ::close(fd);
}

SocketQueues socket_queues(uint16_t at, uint16_t other)
{
    char local[16], remote[16];
    // The loopback address and the port in four capital hex digits, as /proc/net/tcp prints them;
    // port 8080, for example, becomes "0100007F:1F90".
    snprintf(local, sizeof local, "0100007F:%04X", unsigned(at));
    snprintf(remote, sizeof remote, "0100007F:%04X", unsigned(other));
    std::ifstream table("/proc/net/tcp");
    std::string line;
    // Skips the column header line.
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, here, there, state, queues;
        fields >> slot >> here >> there >> state >> queues;
        const size_t colon = queues.find(':');
        // The fifth field is "send:receive" in hex, and state "01" marks an established
        // connection.
        if (here == local && there == remote && state == "01" && colon != std::string::npos)
            return {std::stol(queues.substr(0, colon), nullptr, 16), std::stol(queues.substr(colon + 1), nullptr, 16)};
    }
    // With no matching connection, both values keep their default of -1.
    return {};
}
