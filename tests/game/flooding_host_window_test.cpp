// A raw host floods a real client's race with valid packets, as fast as the
// client's socket takes them: race loads, each of which rebuilds the track,
// or particle bursts of the most particles a packet may ask for. Its twin,
// a second client in the same race beside it, hears only keep-alives. The
// frames of each, as the damage each does to its window shows them, are
// judged over the same spans, so a busy machine slows both alike: the
// flooded client keeps half its twin's frame rate or more, and a longest
// frame of no more than three of its twin's.
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/framework_packets.h"
#include "game/packets.h"
#include "game/player_record.h"
#include "game/race_start.h"
#include "game/track.h"
#include "tests/game/arrivals.h"
#include "tests/game/raw_host.h"
#include "tests/support/frame_watch.h"

// After gtest: X11's macros would clash with its names.
#include <X11/keysym.h>

namespace {

// Two seconds to settle, then eight of flood, judged a second at a time.
constexpr double kSliceSeconds = 1;
constexpr double kSettleSeconds = 2;
constexpr double kFloodSeconds = 8;
constexpr int kCarts = 5;
constexpr uint16_t kFloodedSlot = 1;
constexpr uint16_t kTwinSlot = 2;

std::string racer(int slot)
{
    return "Racer" + std::to_string(slot);
}

std::string roster_bytes()
{
    czrRosterEntry entries[kPlayerSlots];
    for (int slot = 0; slot < kCarts; ++slot) {
        entries[slot].state = kSlotInUse;
        copy_player_name(entries[slot].name, racer(slot).c_str());
        entries[slot].car_sync_id = uint32_t(11 + slot);
    }
    czrpRoster roster(entries);
    return bytes_of(roster);
}

// A race of five carts on the grid, one for each slot of the roster, with
// the cart of own_slot in the first place: both clients see the same race
// from their own carts, so neither draws more than the other.
std::string load_bytes(int own_slot)
{
    czrpRacetrackLoad load(host_track_record(7), kCarts);
    for (int slot = 0; slot < kCarts; ++slot) {
        const int place = slot == own_slot ? 0 : slot < own_slot ? slot + 1 : slot;
        czrCar car(grid_position(place), cQuaternion(0, 0, 0, 1), int8_t(slot), 0);
        car.sync_id = uint32_t(11 + slot);
        load.append_cart(car);
    }
    return bytes_of(load);
}

// Bursts at the planet's centre, hidden from every camera on the track.
std::string burst_bytes()
{
    ParticleBurst burst;
    burst.colour = cColor(1, 1, 1, 1);
    burst.speed_range = 1;
    burst.size_min = 0.2f;
    burst.life_min = 1;
    burst.count = kMaxBurstParticles;
    cVantorParticleBurstPacket<kPacketMagic> packet(burst);
    return bytes_of(packet);
}

// What the raw host sends one client, from where the last packet stopped,
// so the stream stays whole whatever the socket took.
class Talk {
public:
    explicit Talk(LoopbackPeer& peer) : peer(peer) {}

    // The flood while there is one, else a keep-alive every quarter second;
    // whether the socket took all there was.
    bool send(const std::string& flood)
    {
        if (unsent.empty() && !flood.empty()) unsent = flood;
        if (unsent.empty() && Clock::now() >= next_keep_alive) {
            unsent = keep_alive_bytes();
            next_keep_alive = seconds_after(Clock::now(), 0.25);
        }
        if (!unsent.empty()) unsent.erase(0, peer.offer_bytes(unsent.data(), unsent.size()));
        return unsent.empty();
    }

private:
    LoopbackPeer& peer;
    std::string unsent;
    Clock::time_point next_keep_alive = Clock::now();
};

class FloodingHostTest : public RawHostTest {
protected:
    void SetUp() override
    {
        RawHostTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(take_the_port(true));
    }

    // Both clients join and take the roster and a race; from then on the
    // host's thread talks to both, and the logs read what they send.
    void race_with_the_raw_host()
    {
        ASSERT_NO_FATAL_FAILURE(
            join_the_raw_host(client, racer(kFloodedSlot), 0, kFloodedSlot, flooded_log.peer, &flooded_window));
        ASSERT_NO_FATAL_FAILURE(join_the_raw_host(twin, racer(kTwinSlot), 640, kTwinSlot, twin_log.peer, &twin_window));
        for (auto [log, slot] : {std::pair{&flooded_log, kFloodedSlot}, std::pair{&twin_log, kTwinSlot}}) {
            const std::string start = roster_bytes() + load_bytes(slot);
            ASSERT_TRUE(log->peer.send_bytes(start.data(), start.size()));
        }
        ASSERT_TRUE(client.wait_for_output("Spawning ship: 12\n")) << client.output();
        ASSERT_TRUE(twin.wait_for_output("Spawning ship: 13\n")) << twin.output();
        flooded_log.start(false);
        twin_log.start(false);
        keep_talking([this, flooded = Talk(flooded_log.peer), calm = Talk(twin_log.peer)]() mutable {
            const bool flood_sent = flooded.send(flooding ? flood : "");
            const bool calm_sent = calm.send("");
            if (!flooding || !flood_sent || !calm_sent) usleep(1000);
        });
    }

    // The flooded client's frames keep pace with its twin's.
    void flood_with(const std::string& packet, const std::string& what)
    {
        ASSERT_NO_FATAL_FAILURE(race_with_the_raw_host());
        FrameWatch flooded_frames(flooded_window), twin_frames(twin_window);
        ASSERT_TRUE(flooded_frames.watching() && twin_frames.watching()) << "no damage reports from the X server";
        flood = packet;
        usleep(useconds_t(kSettleSeconds * 1e6));
        const Clock::time_point start = Clock::now();
        flooding = true;
        usleep(useconds_t(kFloodSeconds * 1e6));
        flooding = false;
        const std::vector<Span> spans = slices({start, Clock::now()}, kSliceSeconds);

        expect_pace_kept(twin_frames.frames(), spans, flooded_frames.frames(), spans, "flooded with " + what);
        EXPECT_FALSE(flooded_log.stream_broken() || twin_log.stream_broken());
        for (auto [program, window] : {std::pair{&client, flooded_window}, std::pair{&twin, twin_window}}) {
            hold_keys(display, window, {XK_Escape});
            EXPECT_TRUE(wait_for_pixel(display, window, kServerX - kLeftOfText, kServerY, kButtonBlue))
                << "Escape did not leave\n"
                << program->output().substr(0, 4000);
            release_keys(display, {XK_Escape});
            program->terminate();
            EXPECT_EQ(program->exit_code(), 0) << program->output().substr(0, 4000);
            EXPECT_EQ(count_of(program->output(), "ERROR"), 0) << program->output().substr(0, 4000);
        }
    }

    ProgramCopy twin{{"trellis.so", "wirelink.so", "murmur.so", "meshferry.so"}, k640x480};
    PeerLog flooded_log, twin_log;
    Window flooded_window = 0, twin_window = 0;
    std::string flood;
    std::atomic<bool> flooding{false};
};

}  // namespace

TEST_F(FloodingHostTest, RaceLoadsAsFastAsTheSocketTakesThemLeaveTheClientsFramesOnPace)
{
    ASSERT_NO_FATAL_FAILURE(flood_with(load_bytes(kFloodedSlot), "race loads"));
}

TEST_F(FloodingHostTest, ParticleBurstsAsFastAsTheSocketTakesThemLeaveTheClientsFramesOnPace)
{
    ASSERT_NO_FATAL_FAILURE(flood_with(burst_bytes(), "particle bursts"));
}
