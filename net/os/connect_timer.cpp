#include "net/os/connect_timer.h"

#include <pthread.h>
#include <sys/time.h>

#include <csignal>

namespace {

// Only the interruption matters: without SA_RESTART the connect the signal
// lands in returns EINTR, and SDL_net closes its socket and fails the open.
void interrupt_the_connect(int)
{
}

long long microseconds(const timeval& t)
{
    return t.tv_sec * 1000000LL + t.tv_usec;
}

timeval timeval_of(long long us)
{
    timeval t;
    t.tv_sec = time_t(us / 1000000);
    t.tv_usec = suseconds_t(us % 1000000);
    return t;
}

// The timer that was running before ours, less the time ours ran; one that
// would have expired meanwhile expires at once.
itimerval resumed(const itimerval& previous, long long elapsed_us)
{
    itimerval timer = previous;
    const long long left = microseconds(previous.it_value);
    if (left > 0) timer.it_value = timeval_of(left > elapsed_us ? left - elapsed_us : 1);
    return timer;
}

}  // namespace

TCPsocket open_connection_within(IPaddress* address, unsigned seconds)
{
    struct sigaction interrupt = {};
    interrupt.sa_handler = interrupt_the_connect;
    sigemptyset(&interrupt.sa_mask);
    struct sigaction previous_handler = {};
    if (sigaction(SIGALRM, &interrupt, &previous_handler) != 0) return SDLNet_TCP_Open(address);

    sigset_t alarm, previous_mask;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_UNBLOCK, &alarm, &previous_mask);
    itimerval deadline = {};
    deadline.it_value.tv_sec = time_t(seconds);
    itimerval previous_timer = {};
    setitimer(ITIMER_REAL, &deadline, &previous_timer);
    TCPsocket socket = SDLNet_TCP_Open(address);

    const itimerval off = {};
    itimerval ours_left = {};
    setitimer(ITIMER_REAL, &off, &ours_left);
    pthread_sigmask(SIG_SETMASK, &previous_mask, nullptr);
    sigaction(SIGALRM, &previous_handler, nullptr);
    const long long elapsed = microseconds(deadline.it_value) - microseconds(ours_left.it_value);
    const itimerval restored = resumed(previous_timer, elapsed);
    setitimer(ITIMER_REAL, &restored, nullptr);
    return socket;
}
