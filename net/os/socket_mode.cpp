#include "net/os/socket_mode.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

namespace {

// SDL_net 1.2 gives no call for a socket's descriptor. Its socket record
// starts with the public ready flag (SDLNet_GenericSocket) and keeps the
// descriptor right after it; the descriptor is trusted only when it is
// connected to the very peer SDL_net reports for the socket, or is a TCP
// socket that no longer has a peer at all.
struct SocketRecordStart {
    int ready;
    int descriptor;
};

int option(int descriptor, int name)
{
    int value = -1;
    socklen_t size = sizeof value;
    return getsockopt(descriptor, SOL_SOCKET, name, &value, &size) == 0 ? value : -1;
}

// A TCP connection whose peer reset it: getpeername knows no peer, and the
// socket is a stream that does not listen.
bool reset_connection(int descriptor)
{
    return errno == ENOTCONN && option(descriptor, SO_TYPE) == SOCK_STREAM && option(descriptor, SO_ACCEPTCONN) == 0;
}

}  // namespace

SendMode make_sends_return_at_once(TCPsocket socket)
{
    IPaddress* peer = socket ? SDLNet_TCP_GetPeerAddress(socket) : nullptr;
    if (!peer) return SendMode::may_wait;
    const int descriptor = reinterpret_cast<const SocketRecordStart*>(socket)->descriptor;
    if (descriptor < 0) return SendMode::may_wait;
    sockaddr_in address = {};
    socklen_t size = sizeof address;
    if (getpeername(descriptor, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return reset_connection(descriptor) ? SendMode::peer_gone : SendMode::may_wait;
    const bool same_peer = address.sin_family == AF_INET && address.sin_addr.s_addr == peer->host &&
                           address.sin_port == peer->port;
    if (!same_peer) return SendMode::may_wait;
    const int flags = fcntl(descriptor, F_GETFL, 0);
    if (flags == -1 || fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0) return SendMode::may_wait;
    return SendMode::at_once;
}
