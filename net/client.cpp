// Client mode: one socket to the server. The connect gives up on a server
// that never answers, receives refresh readiness, so a second receive with
// nothing waiting returns at once, and a send takes only what the connection
// has room for.
#include <SDL.h>

#include "net/os/connect_timer.h"
#include "net/os/socket_mode.h"
#include "net/slots.h"
#include "net/wirelink_state.h"

namespace wirelink {

// A server that has not answered the connect by then counts as unreachable.
constexpr unsigned kConnectSeconds = 5;

// Guard shared by the public client calls: in any mode other than kClient it warns, and the caller
// then returns its neutral value (0 or false) without touching the connection.
static bool in_client_mode()
{
    if (state().mode == kClient) return true;
    warn("Interface is not in client mode");
    return false;
}

// The set pointer is nulled after freeing, so no freed set stays reachable and a later start
// allocates a fresh one.
static void free_client_set()
{
    State& net = state();
    SDLNet_FreeSocketSet(net.client_set);
    net.client_set = nullptr;
}

// Returns 0 on success, 1 if a mode is already active, 2 if the socket set cannot be made, 3 for a
// null or unresolvable host, and 4 when no connection opens within kConnectSeconds. Each failure
// after the set exists frees it, so mode stays kIdle with nothing held.
uint16_t net_start_client(const char* host)
{
    State& net = state();
    if (net.mode != kIdle) {
        warn("Interface is already active");
        return 1;
    }
    net.client_set = SDLNet_AllocSocketSet(1);
    if (!net.client_set) {
        warn("Unable to properly create socketSet");
        return 2;
    }
    if (!host || SDLNet_ResolveHost(&net.server_address, host, net.port) != 0) {
        free_client_set();
        warn("Unable to resolve server IP");
        return 3;
    }
    net.server = open_connection_within(&net.server_address, kConnectSeconds);
    if (!net.server) {
        free_client_set();
        warn("Unable to open server port");
        return 4;
    }
    // Any result other than at_once, peer_gone included, only warns; the connection is kept.
    if (make_sends_return_at_once(net.server) != SendMode::at_once)
        warn("Sends to the server may wait for it to read");
    // The set was sized for one socket and holds only the server, so any activity it reports is
    // the server's.
    SDLNet_TCP_AddSocket(net.client_set, net.server);
    // Receives are refused until a poll or receive sees data waiting.
    net.server_ready = false;
    net.mode = kClient;
    return 0;
}

// Returns 0 even when not in client mode; afterwards the state is idle again, so net_start_client
// may run.
uint16_t net_stop_client()
{
    if (!in_client_mode()) return 0;
    State& net = state();
    free_client_set();
    SDLNet_TCP_Close(net.server);
    net.server = nullptr;
    net.server_ready = false;
    net.mode = kIdle;
    return 0;
}

// The length goes through send_length first; zero or less sends nothing. Otherwise the count
// SDL_net reports is returned, which can be below length once the socket no longer blocks.
int net_client_send(const void* data, int length)
{
    if (!in_client_mode()) return 0;
    length = send_length(data, length);
    return length > 0 ? SDLNet_TCP_Send(state().server, data, length) : 0;
}

// Gives the resolved server address as SDL_net stores it, in network byte order; 0 outside client
// mode.
uint32_t net_server_host()
{
    return in_client_mode() ? state().server_address.host : 0;
}

bool net_is_server_ready()
{
    return in_client_mode() && state().server_ready;
}

// Zero timeout, so it never waits; the check refreshes the socket's ready flag that
// SDLNet_SocketReady then reads.
static bool server_has_data()
{
    State& net = state();
    return SDLNet_CheckSockets(net.client_set, 0) > 0 && SDLNet_SocketReady(net.server);
}

// Reading only when the last poll or receive saw data keeps SDLNet_TCP_Recv from blocking.
// Readiness is recomputed after each read, so a second call with nothing waiting warns and returns
// 0 at once. A result of 0 or less from SDL_net means the server closed or the read failed.
int net_client_receive(void* buffer, int max)
{
    if (!in_client_mode()) return 0;
    State& net = state();
    if (!net.server_ready) {
        warn("Server is not sending");
        return 0;
    }
    int limit = receive_limit(max);
    if (!buffer || limit == 0) return 0;
    int received = SDLNet_TCP_Recv(net.server, buffer, limit);
    net.server_ready = server_has_data();
    return received;
}

// Readiness is cleared first, so a failed check leaves the server marked as not sending; a failure
// records SDL's error and returns false.
bool poll_client()
{
    State& net = state();
    net.server_ready = false;
    int activity = SDLNet_CheckSockets(net.client_set, 0);
    if (activity == -1) {
        set_last_error("%s", SDL_GetError());
        return false;
    }
    if (activity > 0) net.server_ready = SDLNet_SocketReady(net.server);
    return true;
}

}  // namespace wirelink
