// Real programs under X against raw peers on 127.0.0.1 that stop reading. A
// host with one honest client and one joined peer that floods chat lines but
// never reads, in the lobby and in the race: the host's frames keep coming,
// the honest client keeps hearing it, the flooder is booted. A client whose
// host stops reading keeps drawing, and leaves on Escape or by itself.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "game/packets.h"
#include "game/player_record.h"
#include "tests/game/arrivals.h"
#include "tests/game/honest_client.h"
#include "tests/game/raw_host.h"
#include "tests/game/two_programs.h"
#include "tests/net/loopback_peer.h"

// After gtest: X11's macros would clash with its names.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// The host's keep-alives (lobby) and cart updates (race), which go out every
// 0.0625 s with an update interval of 1, are timed in slices of a second:
// for three seconds before a flood, during it and for three after it.
constexpr double kSliceSeconds = 1;
constexpr double kCalmSeconds = 3;

// Watches a connection's send queue while it fills: the most it held, and
// when it last changed, as it does while the socket still takes bytes.
struct FillWatch {
    long most = 0;
    long last = -1;
    Clock::time_point last_change = Clock::now();

    void look(uint16_t from, uint16_t to)
    {
        const long held = socket_queues(from, to).untaken;
        most = std::max(most, held);
        if (held != last) last_change = Clock::now();
        last = held;
    }
};

class StalledPeerHostTest : public TwoProgramsTest {
protected:
    void SetUp() override
    {
        TwoProgramsTest::SetUp();
        write_file(host / "local/zorblitrally.prf", settings_for("Hosty", 23, 1));
        const int listener = occupy_port_when_free(kGamePort);
        ASSERT_GE(listener, 0) << "port 2052 stays taken";
        release_port(listener);
    }

    // A chat line at a time, each sent on from where the last one stopped,
    // for as long as the host takes them; until the host boots the flooder or
    // 40 s have passed. When the boot was printed, -1 without one.
    double flood_until_booted(LoopbackPeer& flooder, FillWatch& fill, Clock::time_point start)
    {
        cVantorChatPacket<kPacketMagic> chat(std::string(80, 'z'));
        const std::string line = bytes_of(chat);
        std::string unsent;
        Clock::time_point next_look = start;
        while (seconds_since(start) < 40) {
            if (unsent.empty()) unsent = line;
            unsent.erase(0, flooder.offer_bytes(unsent.data(), unsent.size()));
            fill.look(kGamePort, flooder.local_port());
            if (Clock::now() >= next_look) {
                if (host.output().find("Booting inactive client Flood [") != std::string::npos)
                    return seconds_since(start);
                next_look = Clock::now() + std::chrono::milliseconds(50);
            }
            usleep(1000);
        }
        return -1;
    }

    void flood_the_host(bool race)
    {
        const Window host_window = show(host, 0);
        ASSERT_NE(host_window, 0u) << host.output();
        ASSERT_TRUE(wait_for_pixel(display, host_window, kHostGameX - kLeftOfText, kHostGameY, kButtonBlue))
            << host.output();
        click_window(display, host_window, kHostGameX, kHostGameY);
        ASSERT_TRUE(wait_for_pixel(display, host_window, kHostGameX - kLeftOfText, kHostGameY, kBlack))
            << host.output();

        HonestClient honest;
        ASSERT_TRUE(honest.join(kGamePort, "Honest"));
        // Not always slots 1 and 2: clients of other runs on this machine may join too.
        ASSERT_TRUE(host.wait_for_output("Honest joined in slot ")) << host.output();
        honest.start();
        LoopbackPeer flooder;
        ASSERT_TRUE(flooder.connect_to(kGamePort, true));
        const std::string request = join_bytes("Flood");
        ASSERT_TRUE(flooder.send_bytes(request.data(), request.size()));
        ASSERT_TRUE(host.wait_for_output("Flood joined in slot ")) << host.output();
        uint16_t periodic = kPacketKeepAlive;
        if (race) {
            ASSERT_TRUE(wait_for_pixel(display, host_window, kStartX - 126, kStartY, kButtonBlue)) << host.output();
            click_window(display, host_window, kStartX, kStartY);
            for (int step = 0; step < 500 && honest.arrivals_of(kPacketRacetrackLoad).empty(); ++step) usleep(20000);
            ASSERT_EQ(honest.arrivals_of(kPacketRacetrackLoad).size(), 1u) << host.output();
            periodic = kPacketUpdateCars;
        }

        const Clock::time_point before = Clock::now();
        usleep(useconds_t(kCalmSeconds * 1e6));
        const Clock::time_point start = Clock::now();
        FillWatch fill;
        const double booted = flood_until_booted(flooder, fill, start);
        const Clock::time_point boot = Clock::now();
        usleep(useconds_t(kCalmSeconds * 1e6));
        const Clock::time_point end = Clock::now();
        honest.stop();

        const Times heard = honest.arrivals_of(periodic);
        const std::vector<Span> calm_before = slices({before, start}, kSliceSeconds),
                                flood = slices({start, boot}, kSliceSeconds),
                                calm_after = slices({boot, end}, kSliceSeconds);
        std::vector<Span> calm = calm_before;
        calm.insert(calm.end(), calm_after.begin(), calm_after.end());
        expect_pace_kept(heard, calm, flood, "while the flooder floods");
        expect_pace_kept(heard, calm_before, calm_after, "after the boot");
        ASSERT_GE(booted, 0) << "the flooder was never booted\n" << host.output().substr(0, 4000);
        EXPECT_GT(fill.most, 8192) << "the host's socket toward the flooder never filled";
        // The host boots a peer whose socket has taken nothing for its
        // connection's timeout: it looks once a frame, and the test looks
        // for the boot more often than the host sends a keep-alive.
        const Span stalled{fill.last_change, boot};
        EXPECT_LE(stalled.seconds(), kConnectionTimeout + 2 * longest_gap(heard, stalled))
            << "booted too long after its socket filled";
        EXPECT_FALSE(honest.stream_broken());
        EXPECT_EQ(count_of(host.output(), "Booting inactive client Honest"), 0);

        host.terminate();
        EXPECT_EQ(host.exit_code(), 0) << host.output().substr(0, 4000);
        EXPECT_EQ(count_of(host.output(), "ERROR"), 0);
    }
};

// The menu's server button joins the raw host on 2052, which welcomes the
// client into slot 1 and from then on only talks, on a thread of its own: a
// keep-alive every quarter second, so the client never times out; nothing the
// client sends is read after its join.
class StalledHostClientTest : public RawHostTest {
protected:
    void SetUp() override
    {
        RawHostTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(take_the_port(true));
    }
    void join_and_talk()
    {
        ASSERT_NO_FATAL_FAILURE(join_the_raw_host(client, "Typist", 0, 1, raw_host, &window));
        hidden_box = settled_typing_box_pixel();
        keep_talking([this, keep_alive = keep_alive_bytes()] {
            raw_host.offer_bytes(keep_alive.data(), keep_alive.size());
            usleep(250000);
        });
    }

    // Chat lines typed as fast as the client takes them (Enter opens the
    // line, a letter and Enter send it) until the client's socket toward the
    // host holds over 2 KiB and stops growing, then one line more that the
    // client is seen to send: its typing box opens and closes again. Once
    // that line too left the socket as it was, the client has drawn both
    // frames with its socket full. (How much the socket holds then is the
    // kernel's to size: 37 KiB, as a rule.) What went wrong, empty then.
    std::string fill_the_socket()
    {
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        const Clock::time_point start = Clock::now();
        long most = 0;
        while (seconds_since(start) < 60) {
            const long held = untaken_by_the_host();
            most = std::max(most, held);
            type_lines(10);
            if (held <= 2048 || untaken_by_the_host() != held) continue;
            if (!send_a_line_seen()) return "the window stopped drawing";
            if (untaken_by_the_host() == held) return "";
        }
        return "the socket never filled: it held " + std::to_string(most) + " bytes at most";
    }

    // Whether the client says it leaves before its socket has taken nothing
    // for its connection's timeout and kProgramWaitMs more; for a minute at
    // most, while the socket still takes bytes now and then.
    std::string leaves_by_itself()
    {
        FillWatch taken;
        const Clock::time_point start = Clock::now();
        while (seconds_since(start) < 60) {
            if (client.output().find("WARNING: Server stopped taking data: leaving\n") != std::string::npos) return "";
            taken.look(raw_host.remote_port(), kGamePort);
            if (seconds_since(taken.last_change) > kConnectionTimeout + kProgramWaitMs / 1000.0)
                return "it stayed though its socket took nothing";
            usleep(20000);
        }
        return "its socket still took bytes a minute on";
    }

    long untaken_by_the_host() const { return socket_queues(raw_host.remote_port(), kGamePort).untaken; }

    void tap(KeySym keysym)
    {
        const KeyCode key = XKeysymToKeycode(display, keysym);
        XTestFakeKeyEvent(display, key, True, 0);
        XTestFakeKeyEvent(display, key, False, 0);
        XSync(display, False);
    }

    void type_lines(int count)
    {
        for (int line = 0; line < count; ++line) {
            tap(XK_Return);
            tap(XK_a);
            usleep(15000);
        }
    }

    // The client shows its typing box if it is hidden, takes a letter, and
    // hides the box on Enter, sending the line.
    bool send_a_line_seen()
    {
        if (same(settled_typing_box_pixel(), hidden_box)) {
            tap(XK_Return);
            if (!typing_box_turns(false)) return false;
        }
        tap(XK_a);
        tap(XK_Return);
        return typing_box_turns(true);
    }

    // A pixel inside the typing line's dark box, 48 above the bottom of the
    // 480-high window, which Enter shows and hides.
    Rgb typing_box_pixel() { return window_pixel(display, window, 120, 480 - 48); }

    static bool same(const Rgb& a, const Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

    // The typing box once the client has drawn the last keys typed: a frame
    // still on its way could undo the toggle the test looks for.
    Rgb settled_typing_box_pixel()
    {
        Rgb last = typing_box_pixel();
        for (int step = 0; step < kProgramWaitMs / 150; ++step) {
            usleep(150000);
            const Rgb now = typing_box_pixel();
            if (same(now, last)) break;
            last = now;
        }
        return last;
    }

    // Whether the typing box comes to show hidden (or not) in time.
    bool typing_box_turns(bool hidden)
    {
        for (int step = 0; step < kProgramWaitMs / 20; ++step) {
            if (same(typing_box_pixel(), hidden_box) == hidden) return true;
            usleep(20000);
        }
        return false;
    }

    LoopbackPeer raw_host;
    Window window = 0;
    Rgb hidden_box{-1, -1, -1};  // the typing box's pixel before any key
};

}  // namespace

TEST_F(StalledPeerHostTest, AFlooderThatNeverReadsIsBootedFromTheLobbyWhileTheHostGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(flood_the_host(false));
}

TEST_F(StalledPeerHostTest, AFlooderThatNeverReadsIsBootedFromTheRaceWhileTheHostGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(flood_the_host(true));
}

TEST_F(StalledHostClientTest, AClientWhoseHostStopsReadingKeepsDrawingAndLeavesOnEscape)
{
    ASSERT_NO_FATAL_FAILURE(join_and_talk());
    ASSERT_EQ(fill_the_socket(), "") << client.output();
    press_keys(display, window, {XK_Escape});
    EXPECT_TRUE(wait_for_pixel(display, window, kServerX - kLeftOfText, kServerY, kButtonBlue))
        << "Escape did not leave\n"
        << client.output();
    EXPECT_EQ(count_of(client.output(), "Server stopped taking data"), 0) << "it left by itself, not on Escape";

    client.terminate();
    EXPECT_EQ(client.exit_code(), 0) << client.output();
    EXPECT_EQ(count_of(client.output(), "ERROR"), 0) << client.output();
}

TEST_F(StalledHostClientTest, AClientWhoseHostStopsReadingLeavesByItselfAfterFiveSeconds)
{
    ASSERT_NO_FATAL_FAILURE(join_and_talk());
    ASSERT_EQ(fill_the_socket(), "") << client.output();
    EXPECT_EQ(leaves_by_itself(), "") << client.output();
    EXPECT_TRUE(wait_for_pixel(display, window, kServerX - kLeftOfText, kServerY, kButtonBlue)) << client.output();

    client.terminate();
    EXPECT_EQ(client.exit_code(), 0) << client.output();
    EXPECT_EQ(count_of(client.output(), "ERROR"), 0) << client.output();
}
