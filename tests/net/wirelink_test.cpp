// wirelink loaded as the game loads it, driven through its network table
// against raw sockets on 127.0.0.1. Every test takes a port that is free when
// it starts, and every wait is a bounded loop.
#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/containers.h"
#include "base/modules.h"
#include "base/network_interface.h"
#include "framework/connection.h"
#include "framework/framework_packets.h"
#include "loopback_peer.h"
#include "sdl_net_faults.h"
#include "tests/support/printed.h"
#include "tests/support/timing.h"

namespace {

// Opens the plugin once through a function-local static, so every later call returns the same
// handle; if that first dlopen fails, the null is kept and no further open is tried. RTLD_NOW
// resolves every symbol at load, so an unresolved symbol shows up here and not partway through a
// test.
void* plugin_library()
{
    static void* library = dlopen(ZR_GAME_DIR "/plugin/wirelink.so", RTLD_NOW);
    return library;
}

template <class Function>
Function plugin_export(const char* name)
{
    // The caller names the exact function type; the cast does no checking, so a wrong signature is
    // only caught when the call misbehaves.
    return reinterpret_cast<Function>(dlsym(plugin_library(), name));
}

// Fills one table that every WirelinkTest shares, through the plugin's own
// connect_network_interface, as the game does. A missing export returns null without setting
// connected, so the next call tries again.
network_interface* plugin_table()
{
    static network_interface table = {};
    static bool connected = false;
    if (!connected) {
        auto connect = plugin_export<network_interface* (*)(network_interface*)>("connect_network_interface");
        if (!connect) return nullptr;
        connect(&table);
        connected = true;
    }
    return &table;
}

class WirelinkTest : public testing::Test {
protected:
    // Every test in the fixture needs the table, so a null here stops the test and prints the
    // loader's last message.
    void SetUp() override
    {
        net = plugin_table();
        ASSERT_NE(net, nullptr) << dlerror();
    }
    // The order is stop, then quit, then clearing the injected failures by assigning a default
    // SdlNetFaults. The next test then starts with neither mode and no failure armed.
    // StartCodesAndTheirLines also calls this between its cases.
    void TearDown() override
    {
        if (net->net_is_server()) net->net_stop_server();
        if (net->net_is_client()) net->net_stop_client();
        net->net_quit();
        sdl_net_faults() = SdlNetFaults();
    }

    // A start code of 0 means the server is listening, as StartCodesAndTheirLines shows; any other
    // code stops the calling test.
    void serve()
    {
        port = free_port();
        ASSERT_NE(port, 0);
        ASSERT_TRUE(net->net_init(port));
        ASSERT_EQ(net->net_start_server(), 0);
    }

    // A server on port whose listen queue queued fills, so it answers no
    // further connection attempt, as a firewall that drops would; its
    // listening socket in *listener.
    void unanswering_server(LoopbackPeer& queued, int* listener)
    {
        port = free_port();
        ASSERT_NE(port, 0);
        *listener = occupy_port(port, false, 0);
        ASSERT_GE(*listener, 0);
        // The queued connection must be made before the client under test tries, so it is the one
        // that takes the queue's room.
        ASSERT_TRUE(queued.connect_to(port));
        // The interface is only initialised here; each caller starts the client itself, so it can
        // time that call.
        ASSERT_TRUE(net->net_init(port));
    }

    // Polls until done() holds, at most about two seconds.
    bool poll_until(const std::function<bool()>& done)
    {
        // That is 2000 rounds of a poll and a 1 ms sleep. A poll that fails returns false at once,
        // so a broken poll is not reported as a timeout.
        for (int i = 0; i < 2000; ++i) {
            if (!net->net_poll()) return false;
            if (done()) return true;
            usleep(1000);
        }
        return false;
    }

    // Connects peers one at a time, each accepted before the next, so peer i has slot i.
    void connect_peers(std::vector<std::unique_ptr<LoopbackPeer>>& peers, int count)
    {
        for (int i = 0; i < count; ++i) {
            peers.push_back(std::make_unique<LoopbackPeer>());
            ASSERT_TRUE(peers.back()->connect_to(port));
            // before is the count of peers already accepted. For the third peer (i = 2) the wait
            // runs until the count is 3, which keeps slot numbers equal to vector indices. printed
            // takes the "accepting" line so it does not reach the test output.
            int before = int(peers.size()) - 1;
            printed([&] { ASSERT_TRUE(poll_until([&] { return net->net_client_count() > before; })); });
        }
    }

    network_interface* net = nullptr;
    uint16_t port = 0;
};

TEST(WirelinkPlugin, ExportsNameKindAndPrerequisite)
{
    ASSERT_NE(plugin_library(), nullptr) << dlerror();
    // The name and kind strings are checked against fixed values. initialize must accept a null
    // preference map.
    EXPECT_STREQ(plugin_export<const char* (*)()>("get_plugin_name")(), "MOD-Wirelink");
    EXPECT_STREQ(plugin_export<const char* (*)()>("get_plugin_purpose")(), "Module");
    EXPECT_TRUE(plugin_export<bool (*)(DSPrefHashMap<void>*)>("initialize")(nullptr));
    ASSERT_NE(plugin_export<void (*)()>("shutdown"), nullptr);

    auto compatible = plugin_export<bool (*)(const char*)>("get_plugin_compatibility");
    struct Kind {
        const char* text;
        bool accepted;
    };
    // Only the kind NET is accepted, in any letter case. A different word, a longer word that
    // contains it, or the empty string is refused.
    for (const Kind& kind : {Kind{"NET", true}, Kind{"net", true}, Kind{"Net", true}, Kind{"GRAPHICS", false},
                             Kind{"NETWORK", false}, Kind{"", false}, Kind{"NET_AND_A_VERY_LONG_KIND_TEXT", false}})
        EXPECT_EQ(compatible(kind.text), kind.accepted) << kind.text;

    DSParray<std::string> names;
    // The plugin fills the caller's array; exactly one prerequisite name is expected.
    plugin_export<void (*)(DSParray<std::string>&)>("get_plugin_prereqs")(names);
    ASSERT_EQ(names.count(), 1u);
    EXPECT_EQ(*names.get(0), "MOD-Trellis");
}

TEST(WirelinkPlugin, ConnectFillsEverySlot)
{
    ASSERT_NE(plugin_library(), nullptr) << dlerror();
    network_interface table;
    // The table is zeroed first, so any slot the plugin leaves unset is still null when checked.
    std::memset(&table, 0, sizeof table);
    auto connect = plugin_export<network_interface* (*)(network_interface*)>("connect_network_interface");
    ASSERT_EQ(connect(&table), &table);
    void* slots[26];
    // The table's first 26 pointer-sized words are read as its function slots, each of which must
    // be set.
    std::memcpy(slots, &table, sizeof slots);
    for (int i = 0; i < 26; ++i) EXPECT_NE(slots[i], nullptr) << "slot " << i;
}

TEST_F(WirelinkTest, InitFailsWhenSdlNetCannotStart)
{
    sdl_net_faults().init = true;
    // The injected failure makes the first init return false with the injected text as the last
    // error. The second init is expected to succeed, so the injection covers a single start-up.
    EXPECT_FALSE(net->net_init(23500));
    EXPECT_STREQ(net->net_last_error(), "injected start-up failure");
    EXPECT_TRUE(net->net_init(23500));
    EXPECT_TRUE(net->net_poll());
}

struct StartCase {
    const char* name;
    // Prepares the situation; returns a raw listening socket to release, or -1.
    std::function<int(network_interface*, uint16_t)> before;
    // server picks net_start_server; otherwise net_start_client is called with host.
    bool server;
    const char* host;
    // code and line are the start result expected and the exact text the start must print, which
    // is empty on success.
    uint16_t code;
    const char* line;
};

TEST_F(WirelinkTest, StartCodesAndTheirLines)
{
    auto nothing = [](network_interface*, uint16_t) { return -1; };
    // A raw listener on the port makes a server's bind fail, while a client's connect to it
    // succeeds.
    auto listener = [](network_interface*, uint16_t port) { return occupy_port(port); };
    const StartCase cases[] = {
        {"server starts", nothing, true, nullptr, 0, ""},
        {"server twice", [](network_interface* net, uint16_t) { net->net_start_server(); return -1; }, true, nullptr,
         1, "WARNING: Interface is already active\n"},
        {"server while client",
         [](network_interface* net, uint16_t port) {
             // The listener lets the client start succeed first, so the server start meets an
             // interface that is already active.
             int fd = occupy_port(port);
             net->net_start_client("127.0.0.1");
             return fd;
         },
         true, nullptr, 1, "WARNING: Interface is already active\n"},
        {"server without a socket set",
         [](network_interface*, uint16_t) {
             sdl_net_faults().alloc_socket_set = true;
             return -1;
         },
         true, nullptr, 2, "WARNING: Unable to properly create socketSet\n"},
        {"server address not resolved",
         [](network_interface*, uint16_t) {
             sdl_net_faults().resolve_host = true;
             return -1;
         },
         true, nullptr, 3, "WARNING: Unable to resolve server IP\n"},
        {"server port taken", listener, true, nullptr, 4, "WARNING: Unable to open listening port\n"},
        {"client connects", listener, false, "127.0.0.1", 0, ""},
        {"client while server", [](network_interface* net, uint16_t) { net->net_start_server(); return -1; }, false,
         "127.0.0.1", 1, "WARNING: Interface is already active\n"},
        {"client without a socket set",
         [](network_interface*, uint16_t) {
             sdl_net_faults().alloc_socket_set = true;
             return -1;
         },
         false, "127.0.0.1", 2, "WARNING: Unable to properly create socketSet\n"},
        {"client host unknown", nothing, false, "no-such-host.invalid", 3, "WARNING: Unable to resolve server IP\n"},
        {"client without a host", nothing, false, nullptr, 3, "WARNING: Unable to resolve server IP\n"},
        {"client to a closed port", nothing, false, "127.0.0.1", 4, "WARNING: Unable to open server port\n"},
    };
    // Each case gets its own free port and a fresh init, so no case inherits another's socket or
    // mode.
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        port = free_port();
        ASSERT_NE(port, 0);
        ASSERT_TRUE(net->net_init(port));
        int held = c.before(net, port);
        // 0xFFFF matches no expected code, so a start that never ran cannot pass.
        uint16_t code = 0xFFFF;
        std::string line = printed([&] { code = c.server ? net->net_start_server() : net->net_start_client(c.host); });
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(line, c.line);
        // Codes 2 to 4 must leave no mode set. Code 1 is not checked this way, because the earlier
        // start is still active.
        if (code >= 2) {
            EXPECT_FALSE(net->net_is_server());
            EXPECT_FALSE(net->net_is_client());
        }
        if (code == 0) {
            EXPECT_TRUE(c.server ? net->net_is_server() : net->net_is_client());
        }
        // TearDown is called by hand so the next case starts stopped and with no failure armed.
        // held is released only after the interface has stopped.
        TearDown();
        release_port(held);
    }
}

TEST_F(WirelinkTest, FailedStartLeavesTheInterfaceReusable)
{
    port = free_port();
    ASSERT_TRUE(net->net_init(port));
    int held = occupy_port(port);
    // The port is held by a raw listener, so the server cannot open it and returns 4.
    printed([&] { EXPECT_EQ(net->net_start_server(), 4); });
    release_port(held);
    EXPECT_EQ(net->net_start_server(), 0);
    net->net_stop_server();
    // With the server stopped nothing listens on the port, so the client's connect fails with 4.
    // The next start then succeeds once a listener is put back.
    printed([&] { EXPECT_EQ(net->net_start_client("127.0.0.1"), 4); });
    held = occupy_port(port);
    EXPECT_EQ(net->net_start_client("127.0.0.1"), 0);
    net->net_stop_client();
    release_port(held);
}

TEST_F(WirelinkTest, SixtyFourClientsThenTheLowestFreeSlotRefills)
{
    serve();
    std::vector<std::unique_ptr<LoopbackPeer>> peers;
    connect_peers(peers, 64);
    ASSERT_EQ(net->net_client_count(), 64);
    // When all 64 slots are full, the free id is 0 with a warning. Since 0 is also a valid slot,
    // only the printed line tells the two apart.
    EXPECT_EQ(printed([&] { EXPECT_EQ(net->net_free_client_id(), 0); }), "WARNING: Could not find free client Id\n");

    LoopbackPeer late;
    ASSERT_TRUE(late.connect_to(port));
    // Fifty polls with every slot taken must not accept the late peer; it stays queued.
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(net->net_poll());
    EXPECT_EQ(net->net_client_count(), 64);

    ASSERT_TRUE(net->net_drop_client(40));
    // Dropping 40 and then 7 frees both slots. The lowest free id is 7, so the late peer must land
    // in 7, not in 40.
    ASSERT_TRUE(net->net_drop_client(7));
    // A drop closes the peer's socket, which the peer sees within a second.
    EXPECT_TRUE(peers[7]->sees_close(1000));
    EXPECT_EQ(net->net_free_client_id(), 7);
    std::string accepted = printed([&] { EXPECT_TRUE(poll_until([&] { return net->net_client_count() == 63; })); });
    // rfind with position 0 only matches at the start, so this checks that the captured text
    // begins with the accept line.
    EXPECT_EQ(accepted.rfind("Server - accepting new client 127.0.0.1:", 0), 0u) << accepted;
    EXPECT_TRUE(net->net_is_client_active(7));
    EXPECT_FALSE(net->net_is_client_active(40));

    ASSERT_TRUE(late.send_bytes("late", 4));
    ASSERT_TRUE(poll_until([&] { return net->net_is_client_ready(7); }));
    char bytes[16] = {};
    EXPECT_EQ(net->net_server_receive(7, bytes, sizeof bytes), 4);
    EXPECT_STREQ(bytes, "late");
    EXPECT_EQ(net->net_client_host(7), 0x0100007Fu);
}

TEST_F(WirelinkTest, NthClientCountsActiveSlotsInOrder)
{
    serve();
    std::vector<std::unique_ptr<LoopbackPeer>> peers;
    connect_peers(peers, 10);
    // Of slots 0 to 9, only 0, 5 and 9 stay active. The nth id counts active slots in slot order,
    // so n = 1 gives 5.
    for (uint16_t id : {1, 2, 3, 4, 6, 7, 8}) ASSERT_TRUE(net->net_drop_client(id));
    EXPECT_EQ(net->net_nth_client_id(0), 0);
    EXPECT_EQ(net->net_nth_client_id(1), 5);
    EXPECT_EQ(net->net_nth_client_id(2), 9);
    // Asking past the last active slot returns 0 and prints a line with no WARNING prefix and no
    // newline.
    EXPECT_EQ(printed([&] { EXPECT_EQ(net->net_nth_client_id(3), 0); }), "Could not find adjacent client Id 3");
}

TEST_F(WirelinkTest, BroadcastOfTextSendsItsTerminatorToEveryPeer)
{
    serve();
    std::vector<std::unique_ptr<LoopbackPeer>> peers;
    connect_peers(peers, 3);
    // A length of -1 sends the string with its terminator, 6 bytes for "hello". Id 0xFFFF sends to
    // every active client and returns the sum, 3 × 6 = 18.
    EXPECT_EQ(net->net_server_send(0xFFFF, "hello", -1), 3 * 6);
    for (auto& peer : peers) EXPECT_EQ(peer->receive(6, 1000), std::string("hello", 6));

    // Ids run from 0 to 63, so 64 is refused. Slot 5 is free, because only slots 0 to 2 were
    // filled.
    EXPECT_EQ(net->net_server_send(64, "x", 1), 0);
    EXPECT_STREQ(net->net_last_error(), "Invalid Recipient Id");
    EXPECT_EQ(net->net_server_send(5, "x", 1), 0);
    EXPECT_STREQ(net->net_last_error(), "Recipient ID does not point to active client");
    // A negative length other than -1, or null data, sends nothing.
    EXPECT_EQ(net->net_server_send(1, "x", -7), 0);
    EXPECT_EQ(net->net_server_send(1, nullptr, 4), 0);
}

// A regression would block inside the receive; the alarm ends the test then.
class NoWait {
public:
    // alarm(20) arms SIGALRM for the whole test; the destructor cancels it, so it cannot fire in a
    // later test.
    NoWait() { alarm(20); }
    ~NoWait() { alarm(0); }
};

// The client gives up on a connect after this long.
constexpr double kConnectSeconds = 5;

// A call that must not wait for the peer, against a twin that cannot: a
// zero-timeout look at an idle pipe, timed in turn with it. A call that
// waited would take a wait's milliseconds against the twin's microseconds.
void expect_no_wait(const std::function<void()>& call, const char* what)
{
    // Nothing is ever written to the pipe, so the zero-timeout poll on its read end finds no data
    // and returns without waiting.
    int idle[2];
    ASSERT_EQ(pipe(idle), 0);
    pollfd look = {idle[0], POLLIN, 0};
    std::pair<double, double> medians;
    // printed takes any warning the repeated call prints. Example: if the twin's median is 5 µs,
    // the call's median must stay under 500 µs.
    printed([&] { medians = medians_in_turn(call, [&] { poll(&look, 1, 0); }); });
    close(idle[0]);
    close(idle[1]);
    EXPECT_LT(medians.first, 100 * medians.second) << what << ": " << medians.first << " s, the twin " << medians.second
                                                   << " s";
}

TEST_F(WirelinkTest, ServerReceiveWithNothingWaitingReturnsAtOnce)
{
    NoWait guard;
    serve();
    std::vector<std::unique_ptr<LoopbackPeer>> peers;
    connect_peers(peers, 1);
    ASSERT_TRUE(peers[0]->send_bytes("0123456789", 10));
    ASSERT_TRUE(poll_until([&] { return net->net_is_client_ready(0); }));
    char bytes[512];
    EXPECT_EQ(net->net_server_receive(0, bytes, sizeof bytes), 10);
    // A receive that drains the waiting bytes clears the ready state. The next receive then warns
    // and returns 0.
    EXPECT_FALSE(net->net_is_client_ready(0));
    EXPECT_EQ(printed([&] { EXPECT_EQ(net->net_server_receive(0, bytes, sizeof bytes), 0); }),
              "WARNING: Client ID is not sending\n");
    expect_no_wait([&] { net->net_server_receive(0, bytes, sizeof bytes); }, "a receive");
}

TEST_F(WirelinkTest, ClientReceiveWithNothingWaitingReturnsAtOnce)
{
    NoWait guard;
    port = free_port();
    int listener = occupy_port(port);
    ASSERT_GE(listener, 0);
    ASSERT_TRUE(net->net_init(port));
    // The host is given by name, so this also covers resolving it; it must give the same address
    // as 127.0.0.1.
    ASSERT_EQ(net->net_start_client("localhost"), 0);
    EXPECT_EQ(net->net_server_host(), 0x0100007Fu);
    LoopbackPeer host;
    // The client's connection sits in the raw listener's queue until the host side accepts it
    // here.
    ASSERT_TRUE(host.accept_from(listener, 1000));
    ASSERT_TRUE(host.send_bytes("abc", 3));
    ASSERT_TRUE(poll_until([&] { return net->net_is_server_ready(); }));
    char bytes[512];
    EXPECT_EQ(net->net_client_receive(bytes, sizeof bytes), 3);
    EXPECT_FALSE(net->net_is_server_ready());
    EXPECT_EQ(printed([&] { EXPECT_EQ(net->net_client_receive(bytes, 512), 0); }), "WARNING: Server is not sending\n");
    expect_no_wait([&] { net->net_client_receive(bytes, 512); }, "a receive");

    // A length of -1 sends "hi" and its terminator, 3 bytes.
    EXPECT_EQ(net->net_client_send("hi", -1), 3);
    EXPECT_EQ(host.receive(3, 1000), std::string("hi", 3));
    release_port(listener);
}

// Written from the signal handler, so it is a volatile sig_atomic_t.
volatile sig_atomic_t alarms_seen = 0;

void count_alarm(int)
{
    alarms_seen = alarms_seen + 1;
}

// Example: {3 s, 250000 µs} gives 3.25.
double seconds_of(const timeval& t)
{
    return double(t.tv_sec) + t.tv_usec / 1e6;
}

// A server whose listen queue is full leaves every further connection
// attempt unanswered, as a firewall that drops would. The client gives up
// within five seconds with the line of a port not opened, and the process
// keeps its own SIGALRM handler and timer, which run on as if the open had
// never been; a server with room is reached again afterwards.
TEST_F(WirelinkTest, AClientGivesUpOnAServerThatNeverAnswers)
{
    LoopbackPeer queued;
    int listener = -1;
    ASSERT_NO_FATAL_FAILURE(unanswering_server(queued, &listener));

    // Installed without SA_RESTART, the test's timer would also end a
    // connect that waits for ever, after 20 s.
    struct sigaction own = {};
    own.sa_handler = count_alarm;
    sigemptyset(&own.sa_mask);
    struct sigaction before = {};
    ASSERT_EQ(sigaction(SIGALRM, &own, &before), 0);
    itimerval timer = {};
    timer.it_value.tv_sec = 20;
    // setting is taken before the timer is armed and set after it, so the two bound the moment it
    // started.
    const Clock::time_point setting = Clock::now();
    ASSERT_EQ(setitimer(ITIMER_REAL, &timer, nullptr), 0);
    alarms_seen = 0;

    const Clock::time_point set = Clock::now();
    uint16_t code = 0;
    std::string line;
    TwinTimer twin(kConnectSeconds);
    const double seconds =
        seconds_taken([&] { line = printed([&] { code = net->net_start_client("127.0.0.1"); }); });
    // looking and looked bound the moment getitimer read the time left.
    const Clock::time_point looking = Clock::now();
    itimerval left = {};
    getitimer(ITIMER_REAL, &left);
    const Clock::time_point looked = Clock::now();
    struct sigaction after = {};
    sigaction(SIGALRM, nullptr, &after);
    // The timer is disarmed and the old handler put back before any expectation runs, so a failed
    // check does not leave the test's alarm armed.
    const itimerval off = {};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &before, nullptr);

    EXPECT_EQ(code, 4);
    EXPECT_EQ(line, "WARNING: Unable to open server port\n");
    EXPECT_FALSE(net->net_is_client());
    // The open must end within twice what the twin of the five-second bound took.
    EXPECT_LE(seconds, 2 * twin.seconds()) << "a twin of the bound took " << twin.seconds() << " s";
    // No SIGALRM reached the test's handler during the open, and the handler is still installed.
    EXPECT_EQ(alarms_seen, 0);
    EXPECT_EQ(after.sa_handler, &count_alarm);
    // The timer ran on meanwhile, but for the time the open took past its
    // own bound, which its timer does not see.
    const double unseen = std::max(0.0, seconds - kConnectSeconds);
    // Example: with 5.2 s from set to looking and an open of 5.2 s, unseen is 0.2, so at most 20 −
    // 5.2 + 0.2 = 15.0 s may be left. 1e-6 allows for the microsecond rounding of the timer
    // values.
    EXPECT_LE(seconds_of(left.it_value), 20.0 - seconds_between(set, looking) + unseen + 1e-6);
    // The lower bound uses the wider bracket, from before arming to after reading, so it needs no
    // allowance for the open.
    EXPECT_GE(seconds_of(left.it_value), 20.0 - seconds_between(setting, looked) - 1e-6);

    // Closing the queued peer and replacing the listener gives a server with room. A client start
    // that succeeds shows that the failed open left the interface usable.
    queued.close();
    release_port(listener);
    listener = occupy_port(port);
    ASSERT_GE(listener, 0);
    EXPECT_EQ(net->net_start_client("127.0.0.1"), 0);
    release_port(listener);
}

// With SIGALRM blocked on the calling thread, as a program may inherit it,
// the open still gives up within the bound; the mask is as it was, and no
// SIGALRM of the open is left pending for a later unblock to deliver.
TEST_F(WirelinkTest, AClientGivesUpOnAServerThatNeverAnswersWithTheAlarmSignalBlocked)
{
    LoopbackPeer queued;
    int listener = -1;
    ASSERT_NO_FATAL_FAILURE(unanswering_server(queued, &listener));
    sigset_t alarm, before;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    // Only this thread's mask changes; the old mask is kept so it can be put back.
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &alarm, &before), 0);

    uint16_t code = 0;
    TwinTimer twin(kConnectSeconds);
    const double seconds = seconds_taken([&] { printed([&] { code = net->net_start_client("127.0.0.1"); }); });
    sigset_t mask_after, pending;
    // The mask and the pending set are read before the mask is restored, so they show what the
    // open left behind.
    pthread_sigmask(SIG_SETMASK, nullptr, &mask_after);
    sigpending(&pending);
    // A signal the open left pending is taken here, so that putting the mask
    // back cannot deliver it and end the test before it says what it saw.
    const timespec none = {};
    // A zero timeout makes sigtimedwait take a pending SIGALRM without waiting, and return at once
    // if none is pending.
    if (sigismember(&pending, SIGALRM)) sigtimedwait(&alarm, nullptr, &none);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);

    EXPECT_EQ(code, 4);
    EXPECT_LE(seconds, 2 * twin.seconds()) << "a twin of the bound took " << twin.seconds() << " s";
    EXPECT_TRUE(sigismember(&mask_after, SIGALRM)) << "the mask is put back";
    EXPECT_FALSE(sigismember(&pending, SIGALRM)) << "a signal of the open is left pending";
    release_port(listener);
}

TEST_F(WirelinkTest, ReceiveLimitIsClampedNotWrapped)
{
    serve();
    std::vector<std::unique_ptr<LoopbackPeer>> peers;
    connect_peers(peers, 1);
    std::vector<char> bytes(70000, 'z');
    // 6000 bytes are sent from a 70000-byte buffer, which is also the receive buffer below.
    ASSERT_TRUE(peers[0]->send_bytes(bytes.data(), 6000));
    // The pause lets all 6000 bytes arrive before the server looks, so a single receive can take
    // them.
    usleep(50000);
    ASSERT_TRUE(poll_until([&] { return net->net_is_client_ready(0); }));
    // A negative limit reads nothing and leaves the bytes waiting for the next receive.
    EXPECT_EQ(net->net_server_receive(0, bytes.data(), -5), 0);
    // A limit cut to 16 bits would be 70000 − 65536 = 4464 and could not return all 6000 bytes.
    EXPECT_EQ(net->net_server_receive(0, bytes.data(), 70000), 6000);
}

TEST_F(WirelinkTest, SendingToAVanishedPeerDoesNotEndTheProcess)
{
    serve();
    std::vector<std::unique_ptr<LoopbackPeer>> peers;
    connect_peers(peers, 1);
    peers[0]->close();
    // The pause lets the peer's close reach the server before the sends.
    usleep(20000);
    std::vector<char> block(1000, 'q');
    int shortest = 1000;
    for (int i = 0; i < 20; ++i) {
        // Writing to a closed connection can raise SIGPIPE, whose default action ends the process.
        // Twenty sends give the error time to appear, and the shortest one shows it was seen.
        int sent = net->net_server_send(0, block.data(), int(block.size()));
        if (sent < shortest) shortest = sent;
    }
    EXPECT_LT(shortest, 1000);
    // A failed send does not drop the client; its slot stays active.
    EXPECT_TRUE(net->net_is_client_active(0));
}

// Blocks of 16 KiB sent at a peer that reads nothing, until one is taken
// only in part, the rest taken whole; sends to the full connection then
// return at once.
int send_until_full(const std::function<int(const char*, int)>& send)
{
    const std::string block(16384, 'f');
    int total = 0;
    // At most 256 blocks, 4 MiB, are sent. A negative result is counted as a failure and ends the
    // loop, as does a block taken only in part.
    for (int i = 0; i < 256; ++i) {
        const int sent = send(block.data(), int(block.size()));
        EXPECT_GE(sent, 0);
        if (sent < 0) break;
        total += sent;
        if (sent < int(block.size())) break;
    }
    expect_no_wait([&] { send(block.data(), int(block.size())); }, "a send to the full connection");
    return total;
}

TEST_F(WirelinkTest, SendsToAPeerThatReadsNothingTakeWhatFitsAndReturnAtOnce)
{
    NoWait guard;
    serve();
    LoopbackPeer reader;
    ASSERT_TRUE(reader.connect_to(port, true));
    ASSERT_TRUE(poll_until([&] { return net->net_client_count() == 1; }));
    const int taken =
        send_until_full([&](const char* data, int length) { return net->net_server_send(0, data, length); });
    EXPECT_GT(taken, 0);
    EXPECT_LT(taken, 256 * 16384) << "the connection never filled";
    // The broadcast reaches only the full connection, so its sum is 0.
    EXPECT_EQ(net->net_server_send(0xFFFF, "more", 4), 0) << "a full connection takes nothing";
    // The reader gets exactly the bytes counted as taken: none lost and none extra from the
    // refused sends.
    EXPECT_EQ(reader.receive(size_t(taken), 5000), std::string(size_t(taken), 'f'));
    // Once the reader has drained the connection, a send is retried each frame until it takes all
    // 4 bytes.
    EXPECT_TRUE(poll_until([&] { return net->net_server_send(0, "more", 4) == 4; })) << "read, it takes again";
}

TEST_F(WirelinkTest, SendsToAServerThatReadsNothingTakeWhatFitsAndReturnAtOnce)
{
    NoWait guard;
    port = free_port();
    const int listener = occupy_port(port, true);
    ASSERT_GE(listener, 0);
    ASSERT_TRUE(net->net_init(port));
    ASSERT_EQ(net->net_start_client("127.0.0.1"), 0);
    LoopbackPeer host;
    ASSERT_TRUE(host.accept_from(listener, 1000));
    const int taken = send_until_full([&](const char* data, int length) { return net->net_client_send(data, length); });
    EXPECT_GT(taken, 0);
    EXPECT_LT(taken, 256 * 16384) << "the connection never filled";
    // With the connection full, the client's send takes nothing and returns 0.
    EXPECT_EQ(net->net_client_send("more", 4), 0);
    EXPECT_EQ(host.receive(size_t(taken), 5000), std::string(size_t(taken), 'f'));
    release_port(listener);
}

TEST_F(WirelinkTest, ConnectionWithoutPeerAddressIsClosed)
{
    serve();
    // The injected failure is armed before the peer connects, so the server's accept meets it.
    sdl_net_faults().peer_address = true;
    LoopbackPeer peer;
    ASSERT_TRUE(peer.connect_to(port));
    std::string line = printed([&] {
        // The loop ends once the injected failure has been used up and the flag is clear, or after
        // 200 polls.
        for (int i = 0; i < 200 && sdl_net_faults().peer_address; ++i) {
            net->net_poll();
            usleep(1000);
        }
    });
    EXPECT_EQ(line, "WARNING: SDLNet_TCP_GetPeerAddress: injected missing peer\n");
    // The connection is closed and no slot is taken.
    EXPECT_EQ(net->net_client_count(), 0);
    EXPECT_TRUE(peer.sees_close(1000));
}

// A connection that its peer reset before the server took it is closed
// without a word; the next one is set up as ever.
TEST_F(WirelinkTest, AConnectionResetBeforeItsAcceptIsClosedQuietly)
{
    serve();
    LoopbackPeer gone;
    ASSERT_TRUE(gone.connect_to(port));
    ASSERT_TRUE(gone.send_bytes("join", 4));
    // reset leaves the server a connection whose peer has already reset it, with "join" unread.
    gone.reset();
    // The pause lets the reset arrive before the server polls.
    usleep(20000);
    std::string lines = printed([&] {
        for (int i = 0; i < 50; ++i) net->net_poll();
    });
    EXPECT_EQ(lines, "");
    EXPECT_EQ(net->net_client_count(), 0);

    LoopbackPeer live;
    ASSERT_TRUE(live.connect_to(port));
    lines = printed([&] { EXPECT_TRUE(poll_until([&] { return net->net_client_count() == 1; })); });
    EXPECT_EQ(lines.rfind("Server - accepting new client 127.0.0.1:", 0), 0u) << lines;
    EXPECT_EQ(lines.find("WARNING"), std::string::npos) << lines;
    // The live peer is in slot 0, so a failed setup of the reset connection did not take that
    // slot.
    ASSERT_EQ(net->net_server_send(0, "hi", 2), 2);
    EXPECT_EQ(live.receive(2, 1000), "hi");
}

struct MisuseCase {
    const char* name;
    std::function<long(network_interface*)> call;
    // result is what call must return; line is its exact printed text; last_error, when not null,
    // is the error text it must leave.
    long result;
    const char* line;
    const char* last_error;
};

void expect_misuse(network_interface* net, const MisuseCase& c)
{
    SCOPED_TRACE(c.name);
    // -12345 matches no expected result, so a call that never ran cannot pass.
    long result = -12345;
    EXPECT_EQ(printed([&] { result = c.call(net); }), c.line);
    EXPECT_EQ(result, c.result);
    if (c.last_error) {
        EXPECT_STREQ(net->net_last_error(), c.last_error);
    }
}

TEST_F(WirelinkTest, SlotsUsedInTheWrongModeWarnAndGiveNothing)
{
    // Init without a start leaves neither mode set, so every slot below is used in the wrong mode.
    ASSERT_TRUE(net->net_init(23528));
    const char* server_line = "WARNING: Interface is not in server mode\n";
    const char* client_line = "WARNING: Interface is not in client mode\n";
    char buffer[8];
    const MisuseCase cases[] = {
        {"stop server", [](network_interface* n) { return long(n->net_stop_server()); }, 0, server_line, nullptr},
        {"client count", [](network_interface* n) { return long(n->net_client_count()); }, 0, server_line, nullptr},
        {"free id", [](network_interface* n) { return long(n->net_free_client_id()); }, 0, server_line, nullptr},
        {"nth id", [](network_interface* n) { return long(n->net_nth_client_id(0)); }, 0, server_line, nullptr},
        {"active", [](network_interface* n) { return long(n->net_is_client_active(0)); }, 0, server_line, nullptr},
        {"host", [](network_interface* n) { return long(n->net_client_host(0)); }, 0, server_line, nullptr},
        {"ready", [](network_interface* n) { return long(n->net_is_client_ready(0)); }, 0, server_line, nullptr},
        {"server send", [](network_interface* n) { return long(n->net_server_send(0, "x", 1)); }, 0, server_line,
         nullptr},
        {"server receive", [&](network_interface* n) { return long(n->net_server_receive(0, buffer, 8)); }, 0,
         server_line, nullptr},
        {"drop", [](network_interface* n) { return long(n->net_drop_client(0)); }, 0, "",
         "Interface is not in server mode"},
        {"stop client", [](network_interface* n) { return long(n->net_stop_client()); }, 0, client_line, nullptr},
        {"client send", [](network_interface* n) { return long(n->net_client_send("x", 1)); }, 0, client_line,
         nullptr},
        {"server host", [](network_interface* n) { return long(n->net_server_host()); }, 0, client_line, nullptr},
        {"server ready", [](network_interface* n) { return long(n->net_is_server_ready()); }, 0, client_line, nullptr},
        {"client receive", [&](network_interface* n) { return long(n->net_client_receive(buffer, 8)); }, 0,
         client_line, nullptr},
    };
    for (const MisuseCase& c : cases) expect_misuse(net, c);
}

TEST_F(WirelinkTest, BadClientIdsAreReported)
{
    serve();
    char buffer[8];
    const MisuseCase cases[] = {
        {"drop past the slots", [](network_interface* n) { return long(n->net_drop_client(64)); }, 0, "",
         "Invalid Client Id 64"},
        {"drop inactive", [](network_interface* n) { return long(n->net_drop_client(3)); }, 0, "",
         "Client ID does not point to active client 3"},
        {"active past the slots", [](network_interface* n) { return long(n->net_is_client_active(64)); }, 0, "",
         "Invalid Client Id"},
        {"ready past the slots", [](network_interface* n) { return long(n->net_is_client_ready(70)); }, 0, "",
         "Invalid Client Id 70"},
        {"ready inactive", [](network_interface* n) { return long(n->net_is_client_ready(3)); }, 0,
         "Client ID does not point to active client 3", nullptr},
        {"host past the slots", [](network_interface* n) { return long(n->net_client_host(64)); }, 0, "",
         "Invalid Client Id"},
        {"host inactive", [](network_interface* n) { return long(n->net_client_host(3)); }, 0,
         "WARNING: Client ID does not point to active client\n", nullptr},
        {"receive past the slots", [&](network_interface* n) { return long(n->net_server_receive(64, buffer, 8)); }, 0,
         "", "Invalid Client Id"},
        {"receive inactive", [&](network_interface* n) { return long(n->net_server_receive(3, buffer, 8)); }, 0,
         "WARNING: Client ID does not point to active client\n", nullptr},
    };
    for (const MisuseCase& c : cases) {
        // This send to id 64 sets the last error to "Invalid Recipient Id" before each case. A
        // case that should set its own error cannot then pass on text left by the case before it.
        net->net_server_send(64, "x", 1);
        expect_misuse(net, c);
    }
}

TEST_F(WirelinkTest, AddressesFormatLowestByteFirstAndParseTopByteFirst)
{
    struct Formatted {
        uint32_t address;
        const char* text;
    };
    for (const Formatted& f : {Formatted{0x0100007F, "127.0.0.1"}, Formatted{0, "0.0.0.0"},
                               Formatted{0xFFFFFFFF, "255.255.255.255"}, Formatted{0x1400A8C0, "192.168.0.20"}}) {
        char out[32];
        // The buffer is filled with 'x', so the string comparison also shows a terminator was
        // written after the text.
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(net->net_format_address(f.address, out), int(strlen(f.text)));
        EXPECT_STREQ(out, f.text);
    }

    std::string long_text = "1.2.3.4";
    while (long_text.size() < 600) long_text += ".5";
    struct Parsed {
        std::string text;
        uint32_t address;
    };
    // Each piece is shifted to its byte and added in 32 bits, top byte first. "1.2" fills only the
    // top two bytes. Oversized pieces spill upward: 70000 in the second byte adds 0x11700000 to
    // 0x01000000, giving 0x12700000. Two dots in a row act as one.
    for (const Parsed& p : {Parsed{"10.0.0.1", 0x0A000001}, Parsed{"192.168.1.20", 0xC0A80114},
                            Parsed{"1.2", 0x01020000}, Parsed{"", 0}, Parsed{"10..1", 0x0A010000},
                            Parsed{"300.1.1.1", 0x2C010101}, Parsed{"1.70000.0.0", 0x12700000},
                            Parsed{"0.0.65535.0", 0x00FFFF00}, Parsed{long_text, 0x01020304},
                            Parsed{"99999999999.0.0.7", 0xFF000007}})
        EXPECT_EQ(net->net_parse_address(p.text.c_str()), p.address) << p.text;
    // A null text parses as 0.
    EXPECT_EQ(net->net_parse_address(nullptr), 0u);
}


// The packet framework over the real transport: bytes a raw peer sends are
// cut into packets by this side's connection, and send_packet reaches it.
class PacketsOverLoopback : public WirelinkTest {
protected:
    void SetUp() override
    {
        WirelinkTest::SetUp();
        // The network module's instance is pointed at the plugin's table, so the framework's sends
        // and receives go through the real transport.
        __mNetwork_instance()->interface_table = net;
    }
    // The module would free the table at exit; this one belongs to the test.
    void TearDown() override
    {
        // The table is unhooked before the base TearDown stops and quits the interface.
        __mNetwork_instance()->interface_table = nullptr;
        WirelinkTest::TearDown();
    }

    // Frames of poll and update until done() holds or about two seconds
    // passed; gathers the bytes read and the packets' types and chat texts.
    void run_frames(cVantorNetConnection& connection, const std::function<bool()>& done)
    {
        for (int frame = 0; frame < 2000 && !done(); ++frame) {
            ASSERT_TRUE(net->net_poll());
            // Each frame passes a step of one millisecond, by pointer.
            float dt = 0.001f;
            // update returns the bytes it read this frame, and the packets it cut wait in
            // received.
            bytes_read += connection.update(&dt, connection.connection_id);
            for (uint32_t i = 0; i < connection.received.count(); ++i) {
                __cNetPacketBase* packet = connection.received.get(i);
                types.push_back(packet->type);
                if (packet->type == kPacketChat)
                    texts.push_back(static_cast<cVantorChatPacket<kPacketMagic>*>(packet)->text());
                packet->destroy();
            }
            // Clearing the list after destroying each packet keeps the next frame from reading
            // freed packets.
            connection.received.clear();
            usleep(1000);
        }
    }

    int bytes_read = 0;
    std::vector<uint16_t> types;
    std::vector<std::string> texts;
};

std::string wire_text(__cNetPacketBase& packet)
{
    // The string holds exactly the packet's wire bytes, so streams can be built by joining
    // packets.
    uint32_t size = packet.get_wire_size();
    return std::string(reinterpret_cast<const char*>(packet.get_wire_data()), size);
}

TEST_F(PacketsOverLoopback, HostCutsWhatAClientSendsAndAnswersIt)
{
    NoWait guard;
    serve();
    std::vector<std::unique_ptr<LoopbackPeer>> peers;
    connect_peers(peers, 1);
    cVantorNetConnection connection(new cVantorPacketFactory<kPacketMagic>, 5.0f);
    // Slot 0 is the one peer connected, and the connection reads from and sends to it.
    connection.connection_id = 0;
    connection.send_id = 0;

    cVantorChatPacket<kPacketMagic> chat("hello over tcp");
    cNetPacket<kPacketMagic> quit(kPacketClientQuit);
    // The three stray bytes before the chat packet must be skipped: the only types expected are
    // chat and quit.
    std::string stream = "xyz" + wire_text(chat) + wire_text(quit);
    // Only 40 bytes are sent first, fewer than the three stray bytes and a whole chat packet, so
    // nothing can be cut yet.
    ASSERT_TRUE(peers[0]->send_bytes(stream.data(), 40));
    run_frames(connection, [&] { return bytes_read == 40; });
    EXPECT_TRUE(types.empty()) << "the chat packet is not whole yet";
    ASSERT_TRUE(peers[0]->send_bytes(stream.data() + 40, stream.size() - 40));
    run_frames(connection, [&] { return types.size() == 2; });
    EXPECT_EQ(types, (std::vector<uint16_t>{kPacketChat, kPacketClientQuit}));
    EXPECT_EQ(texts, std::vector<std::string>{"hello over tcp"});
    EXPECT_EQ(bytes_read, int(stream.size()));

    cNetPacket<kPacketMagic> booted(kPacketBooted);
    std::string expected = wire_text(booted);
    // Id 0xFFFF sends to every client. The 16 bytes are the booted packet's whole wire form, the
    // same size as a keep-alive in the next test.
    EXPECT_EQ(send_packet(0xFFFF, &connection, &booted), 16);
    EXPECT_EQ(peers[0]->receive(16, 1000), expected);
}

TEST_F(PacketsOverLoopback, ClientDrainsMoreThanAChunkAndCutsOnePacketAFrame)
{
    NoWait guard;
    port = free_port();
    int listener = occupy_port(port);
    ASSERT_GE(listener, 0);
    ASSERT_TRUE(net->net_init(port));
    ASSERT_EQ(net->net_start_client("127.0.0.1"), 0);
    LoopbackPeer host;
    ASSERT_TRUE(host.accept_from(listener, 1000));
    cVantorNetConnection connection(new cVantorPacketFactory<kPacketMagic>, 5.0f);

    cNetPacket<kPacketMagic> keep_alive(kPacketKeepAlive);
    std::string stream;
    // Forty keep-alives of 16 bytes each make 640 bytes, all sent at once.
    for (int i = 0; i < 40; ++i) stream += wire_text(keep_alive);
    ASSERT_TRUE(host.send_bytes(stream.data(), stream.size()));
    run_frames(connection, [&] { return types.size() == 40; });
    EXPECT_EQ(types, std::vector<uint16_t>(40, kPacketKeepAlive));
    EXPECT_EQ(bytes_read, 640);
    // After 40 packets, nothing is left unread in the connection's stream.
    EXPECT_TRUE(connection.stream.empty());

    cVantorChatPacket<kPacketMagic> chat("to the host");
    std::string expected = wire_text(chat);
    // The chat packet is 112 bytes on the wire, and the host must receive them unchanged.
    EXPECT_EQ(send_packet(0xFFFF, &connection, &chat), 112);
    EXPECT_EQ(host.receive(112, 1000), expected);
    release_port(listener);
}

}  // namespace
