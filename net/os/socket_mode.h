// Sends that never wait for the peer. SDL_net sends on a blocking socket, so
// one peer that stops reading would hold the caller until it reads again.
#pragma once

#include <SDL_net.h>

enum class SendMode {
    at_once,    // sends take what fits and return
    peer_gone,  // the connection was reset before it could be set up
    may_wait,   // the descriptor could not be found or set; the socket is as it was
};

// Puts the connection's descriptor in non-blocking mode: from then on
// SDLNet_TCP_Send takes only what the connection has room for and returns
// that count at once.
SendMode make_sends_return_at_once(TCPsocket socket);
