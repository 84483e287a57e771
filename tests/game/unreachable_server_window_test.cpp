// A real client under X clicks a server that never answers: port 2052 on
// 127.0.0.1 listens, but its queue is full and nobody accepts, so every
// further connection attempt goes unanswered, as behind a firewall that
// drops. The client gives up within seconds, marks the server and still
// ends on Escape, also when it was started with SIGALRM blocked.
#include <pthread.h>
#include <unistd.h>

#include <csignal>

#include "tests/game/two_programs.h"
#include "tests/net/loopback_peer.h"
#include "tests/support/timing.h"

#include <X11/keysym.h>

namespace {

// The client gives up on a connect after this long.
constexpr double kConnectSeconds = 5;
// The failed server's inner box.
const Rgb kRed{255, 0, 0};

class UnreachableServerTest : public TwoProgramsTest {
protected:
    void SetUp() override
    {
        TwoProgramsTest::SetUp();
        write_file(client / "local/zorblitrally.prf", settings_for("Knocker"));
        listener = occupy_port_when_free(kGamePort, false, 0);
        ASSERT_GE(listener, 0) << "port 2052 stays taken";
        ASSERT_TRUE(queued.connect_to(kGamePort));
    }
    void TearDown() override
    {
        queued.close();
        release_port(listener);
        TwoProgramsTest::TearDown();
    }

    // Clicks the server in the client's window (shown now when none is
    // given): the client gives up within twice the time a twin of its
    // connect bound, started with the click, takes; it marks the server, and
    // Escape then ends it with 0.
    void click_and_give_up(Window window = 0)
    {
        if (!window) window = show(client, 0);
        ASSERT_NE(window, 0u) << client.output();
        ASSERT_TRUE(wait_for_pixel(display, window, kServerX - kLeftOfText, kServerY, kButtonBlue))
            << client.output();
        click_window(display, window, kServerX, kServerY);
        const Clock::time_point clicked = Clock::now();
        TwinTimer twin(kConnectSeconds);
        const std::string given_up = "Could not connect to server - bailing out.\n";
        bool gave_up = false;
        while (!gave_up && !(twin.done() && seconds_since(clicked) > 2 * twin.seconds())) {
            gave_up = client.output().find(given_up) != std::string::npos;
            usleep(20000);
        }
        ASSERT_TRUE(gave_up) << seconds_since(clicked) << " s after the click, a twin of the bound took "
                             << twin.seconds() << " s\n"
                             << client.output();
        EXPECT_NE(client.output().find("WARNING: Unable to open server port\n" + given_up), std::string::npos)
            << client.output();
        EXPECT_TRUE(wait_for_pixel(display, window, kServerX - kLeftOfText, kServerY, kRed))
            << "not marked unreachable";

        press_keys(display, window, {XK_Escape});
        EXPECT_EQ(client.exit_code(), 0) << client.output();
        EXPECT_EQ(count_of(client.output(), "ERROR"), 0) << client.output();
    }

    int listener = -1;
    LoopbackPeer queued;  // holds the queue's one place
};

}  // namespace

TEST_F(UnreachableServerTest, AClickOnAServerThatNeverAnswersGivesUpAndEscapeStillEnds)
{
    ASSERT_NO_FATAL_FAILURE(click_and_give_up());
}

// A launcher, a service manager or a script may start the program with
// SIGALRM blocked, which it inherits: the bound on the connect still holds,
// and no signal of it is left to end the program afterwards.
TEST_F(UnreachableServerTest, StartedWithTheAlarmSignalBlockedItStillGivesUp)
{
    sigset_t alarm, before;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &alarm, &before), 0);
    const Window window = show(client, 0);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_NO_FATAL_FAILURE(click_and_give_up(window));
}
