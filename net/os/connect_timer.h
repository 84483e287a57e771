// Opening a connection that cannot hang. SDL_net 1.2 makes its own socket and
// connects inside the open, blocking while the kernel retries a server that
// never answers; a one-shot timer's signal ends that wait instead.
#pragma once

#include <SDL_net.h>

// SDLNet_TCP_Open of the address, given up (null) once seconds have passed
// without an answer. The process's SIGALRM handler and real-time interval
// timer are as they were afterwards, whatever the result.
// The bound needs the timer's SIGALRM to reach the calling thread: it is
// unblocked there for the connect, whatever mask the program started with,
// and the mask is put back only once the timer is off, so no signal of the
// connect is left pending. A process-wide timer's signal goes to the main
// thread whenever that thread does not block it, so call this from the
// main thread.
TCPsocket open_connection_within(IPaddress* address, unsigned seconds);
