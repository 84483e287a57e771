// A real host under X against raw peers on 127.0.0.1 that hold its
// connections without joining, join and vanish, flood its lobby or its race
// with particle bursts, or post a cart at the edge of a float's range: the
// host closes the idle ones, frees the slots of the vanished and seats the
// next honest join, its race runs on time, and every cart update it sends
// stays finite.
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/matrix.h"
#include "tests/game/arrivals.h"
#include "tests/game/raw_peer.h"

namespace {

constexpr int kTransportIds = 64;
constexpr int kClientSlots = 15;
// With an update interval of 1 the host's cart updates go out every 0.0625 s.
constexpr double kUpdatePeriod = 0.0625;
constexpr double kRaceSeconds = 4;
// 15 s of bursts kept whole would be some 150,000 particles, over 16 MiB.
constexpr long kMostGrowthKib = 8 * 1024;

Bytes burst_bytes(float life, float size = 0.2f, const cVector3D& at = cVector3D())
{
    ParticleBurst burst;
    burst.position = at;
    burst.colour = cColor(1, 1, 1, 1);
    burst.speed_range = 1;
    burst.size_min = size;
    burst.life_min = life;
    burst.count = kMaxBurstParticles;
    cVantorParticleBurstPacket<kPacketMagic> packet(burst);
    return wire_of(packet);
}

// The process's resident memory as the kernel counts it; -1 when unknown.
long resident_kib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// When the cart updates came to a peer in the host's race, from start to end.
struct Arrivals {
    std::vector<Clock::time_point> times;
    Clock::time_point start, end;

    double per_second() const
    {
        return std::count_if(times.begin(), times.end(),
                             [&](Clock::time_point at) { return at >= start && at < end; }) /
               seconds_between(start, end);
    }
    double longest_gap() const { return ::longest_gap(times, {start, end}); }
    // The arrivals from from to to.
    Arrivals between(Clock::time_point from, Clock::time_point to) const { return {times, from, to}; }
};

// A flood that leaves the host on time has it send its cart updates at half
// the rate or more, and never more than three times as far apart, as the
// same race with no flood did in the same run: a busy machine slows both
// alike, a flood that slows the host slows only the one. (A software frame
// now and then takes a fifth of a second, so a smooth baseline counts as two
// periods at least.)
void expect_on_time(const Arrivals& flooded, const Arrivals& baseline, const char* when)
{
    EXPECT_GE(flooded.per_second(), baseline.per_second() / 2)
        << when << ": updates a second, against " << baseline.per_second() << " without a flood";
    EXPECT_LE(flooded.longest_gap(), 3 * std::max(baseline.longest_gap(), 2 * kUpdatePeriod))
        << when << ": the longest gap, against " << baseline.longest_gap() << " s without a flood";
}

class HostilePeersTest : public RawPeerTest {
protected:
    void SetUp() override
    {
        RawPeerTest::SetUp();
        write_file(host / "local/zorblitrally.prf", settings_for("Hosty", 23, 1));
        const int listener = occupy_port_when_free(kGamePort);
        ASSERT_GE(listener, 0) << "port 2052 stays taken";
        release_port(listener);
    }

    void send(LoopbackPeer& peer, __cNetPacketBase&& packet)
    {
        ASSERT_TRUE(peer.send_bytes(packet.get_wire_data(), packet.get_wire_size()));
    }

    // A second raw peer joins the lobby as name.
    void join_as(LoopbackPeer& peer, const char* name, int slot)
    {
        ASSERT_TRUE(peer.connect_to(kGamePort));
        ASSERT_NO_FATAL_FAILURE(send(peer, czrpRequestJoin(name, 0)));
        ASSERT_TRUE(host.wait_for_output(std::string(name) + " joined in slot " + std::to_string(slot) + "\n"))
            << host.output();
    }

    // The program ends on SIGTERM as it should, having printed no error.
    void end_host(ProgramCopy& program)
    {
        program.terminate();
        EXPECT_EQ(program.exit_code(), 0) << program.output().substr(0, 4000);
        EXPECT_EQ(count_of(program.output(), "ERROR"), 0) << program.output().substr(0, 4000);
    }
    void end_host() { end_host(host); }

    // The cart updates the peer gets in the race for seconds, while it keeps
    // itself alive; each_moment is called between reads with the seconds
    // since the start.
    Arrivals race_updates(LoopbackPeer& peer, HostStream& stream, double seconds,
                          const std::function<void(double)>& each_moment = {})
    {
        Arrivals arrivals;
        arrivals.start = Clock::now();
        Clock::time_point last_keep_alive = arrivals.start;
        while (seconds_since(arrivals.start) < seconds) {
            if (each_moment) each_moment(seconds_since(arrivals.start));
            if (seconds_since(last_keep_alive) > 1) {
                send(peer, czrpBare(kPacketKeepAlive));
                last_keep_alive = Clock::now();
            }
            __cNetPacketBase* packet = stream.next(5);
            if (packet && packet->type == kPacketUpdateCars) arrivals.times.push_back(Clock::now());
            if (packet) packet->destroy();
        }
        arrivals.end = Clock::now();
        return arrivals;
    }
};

}  // namespace

// 64 connections that never send a byte take every transport id the host
// has. Five seconds after its accept the host closes each, so an honest join
// is seated within 8 s.
TEST_F(HostilePeersTest, IdleConnectionsAreClosedAndAnHonestJoinIsSeated)
{
    Window window = 0;
    ASSERT_NO_FATAL_FAILURE(open_lobby(host, &window));

    // The host accepts one connection a frame: each knocks once the last is
    // taken, so the listen queue never overflows.
    std::vector<std::unique_ptr<LoopbackPeer>> idle;
    for (int i = 1; i <= kTransportIds; ++i) {
        idle.push_back(std::make_unique<LoopbackPeer>());
        ASSERT_TRUE(idle.back()->connect_to(kGamePort));
        for (int step = 0; step < 500 && count_of(host.output(), "Server - accepting new client") < i;
             ++step)
            usleep(10000);
        ASSERT_EQ(count_of(host.output(), "Server - accepting new client"), i) << host.output();
    }

    LoopbackPeer honest;
    ASSERT_TRUE(honest.connect_to(kGamePort));
    ASSERT_NO_FATAL_FAILURE(send(honest, czrpRequestJoin("Honest", 0)));
    const Clock::time_point asked = Clock::now();
    bool seated = false;
    while (!seated && seconds_since(asked) < 8) {
        seated = host.output().find("Honest joined in slot") != std::string::npos;
        usleep(20000);
    }
    EXPECT_TRUE(seated) << host.output().substr(0, 4000);
    // Every idle one was accepted before the honest join: by now all are due.
    const Clock::time_point looked = Clock::now();
    int closed = 0;
    for (auto& peer : idle) closed += peer->sees_close(std::max(0, 3000 - int(seconds_since(looked) * 1000)));
    EXPECT_EQ(closed, kTransportIds);

    end_host();
}

// A relay may split a join request: one that comes as 16 bytes and then 36
// 0.3 s later is seated, and so is one that comes as 20 bytes and then 32
// three seconds later. A silent connection and one that sends only junk
// beside them are still closed about 5 s after their accept.
TEST_F(HostilePeersTest, AJoinInPiecesIsSeatedAndIdleOrJunkConnectionsAreStillClosed)
{
    Window window = 0;
    ASSERT_NO_FATAL_FAILURE(open_lobby(host, &window));
    LoopbackPeer quick, slow, silent, junk;
    LoopbackPeer* peers[] = {&quick, &slow, &silent, &junk};
    Clock::time_point accepted[4];
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(peers[i]->connect_to(kGamePort));
        for (int step = 0; step < 500 && count_of(host.output(), "Server - accepting new client") <= i; ++step)
            usleep(10000);
        ASSERT_EQ(count_of(host.output(), "Server - accepting new client"), i + 1) << host.output();
        accepted[i] = Clock::now();
    }
    czrpRequestJoin quick_request("Quick", 0), slow_request("Slow", 1);
    const Bytes quick_join = wire_of(quick_request), slow_join = wire_of(slow_request);
    const Bytes junk_bytes(20, 'j');
    ASSERT_TRUE(quick.send_bytes(quick_join.data(), 16));
    ASSERT_TRUE(slow.send_bytes(slow_join.data(), 20));
    const Clock::time_point first_pieces = Clock::now();
    bool quick_rest_sent = false, slow_rest_sent = false;
    double closed_after[2] = {-1, -1};
    Clock::time_point last_keep_alive = first_pieces;
    while (seconds_since(first_pieces) < 8 && (closed_after[0] < 0 || closed_after[1] < 0)) {
        if (!quick_rest_sent && seconds_since(first_pieces) >= 0.3) {
            ASSERT_TRUE(quick.send_bytes(quick_join.data() + 16, quick_join.size() - 16));
            quick_rest_sent = true;
        }
        if (!slow_rest_sent && seconds_since(first_pieces) >= 3) {
            ASSERT_TRUE(slow.send_bytes(slow_join.data() + 20, slow_join.size() - 20));
            slow_rest_sent = true;
        }
        if (seconds_since(last_keep_alive) > 1) {
            for (LoopbackPeer* seated : {&quick, &slow})
                ASSERT_NO_FATAL_FAILURE(send(*seated, czrpBare(kPacketKeepAlive)));
            if (closed_after[1] < 0) junk.offer_bytes(junk_bytes.data(), junk_bytes.size());
            last_keep_alive = Clock::now();
        }
        for (int i = 0; i < 2; ++i)
            if (closed_after[i] < 0 && peers[2 + i]->sees_close(5)) closed_after[i] = seconds_since(accepted[2 + i]);
    }
    EXPECT_NE(host.output().find("Quick joined in slot 1\n"), std::string::npos) << host.output();
    EXPECT_NE(host.output().find("Slow joined in slot 2\n"), std::string::npos) << host.output();
    for (int i = 0; i < 2; ++i) {
        EXPECT_GE(closed_after[i], 4.5) << (i ? "junk" : "silent");
        EXPECT_LE(closed_after[i], 6.5) << (i ? "junk" : "silent");
    }
    EXPECT_EQ(count_of(host.output(), "booted"), 0) << host.output();

    end_host();
}

// Fifteen raw peers join and close without a quit, enough to take every
// slot, and between them five more reset their connections the moment they
// have asked, as a churn of connections would: the slots are free at once,
// so an honest join a second later is seated, and the host printed no
// warning for any of them.
TEST_F(HostilePeersTest, PeersThatJoinAndCloseAtOnceLeaveTheirSlotsFree)
{
    Window window = 0;
    ASSERT_NO_FATAL_FAILURE(open_lobby(host, &window));
    for (int i = 1; i <= kClientSlots + kClientSlots / 3; ++i) {
        LoopbackPeer peer;
        ASSERT_TRUE(peer.connect_to(kGamePort));
        ASSERT_NO_FATAL_FAILURE(send(peer, czrpRequestJoin(("Churn" + std::to_string(i)).c_str(), 0)));
        if (i % 4 == 0)
            peer.reset();
        else
            peer.close();
    }
    usleep(1000000);
    LoopbackPeer honest;
    ASSERT_TRUE(honest.connect_to(kGamePort));
    ASSERT_NO_FATAL_FAILURE(send(honest, czrpRequestJoin("Honest", 0)));
    EXPECT_TRUE(host.wait_for_output("Honest joined in slot ")) << host.output().substr(0, 4000);
    EXPECT_EQ(count_of(host.output(), "no available slots"), 0) << host.output().substr(0, 4000);
    EXPECT_EQ(count_of(host.output(), "WARNING"), 0) << host.output().substr(0, 4000);

    end_host();
}

// The joined peer sends 40 bursts a second of 256 particles that ask to live
// 1e30 s, for 15 s, into the lobby: the host's memory stays where it was.
// Then the race starts, and the host's cart updates come as often as in the
// race of another host whose lobby had no flood, run just before.
TEST_F(HostilePeersTest, ParticleBurstsInTheLobbyLeaveTheRaceOnTime)
{
    Arrivals baseline;
    {
        ProgramCopy calm_host{{"trellis.so", "wirelink.so", "murmur.so", "meshferry.so"}, k640x480};
        write_file(calm_host / "local/zorblitrally.prf", settings_for("Hosty", 23, 1));
        LoopbackPeer peer;
        HostStream stream(peer);
        Window window = 0;
        czrRacetrack racetrack;
        ASSERT_NO_FATAL_FAILURE(start_race_with_peer(calm_host, peer, stream, &window, &racetrack));
        baseline = race_updates(peer, stream, kRaceSeconds);
        end_host(calm_host);
    }
    const int listener = occupy_port_when_free(kGamePort);
    ASSERT_GE(listener, 0) << "port 2052 stays taken";
    release_port(listener);

    LoopbackPeer peer;
    HostStream stream(peer);
    Window window = 0;
    ASSERT_NO_FATAL_FAILURE(host_with_peer(host, peer, &window));

    const long resident_kib_before = resident_kib(host.pid());
    ASSERT_GT(resident_kib_before, 0);
    const Bytes burst = burst_bytes(1e30f);
    const Clock::time_point flood = Clock::now();
    Bytes unsent;
    int bursts = 0;
    while (seconds_since(flood) < 15) {
        if (unsent.empty() && bursts < int(seconds_since(flood) * 40)) {
            unsent = burst;
            ++bursts;
        }
        unsent.erase(unsent.begin(), unsent.begin() + long(peer.offer_bytes(unsent.data(), unsent.size())));
        usleep(2000);
    }
    EXPECT_GE(bursts, 590) << "the host stopped taking the bursts";
    EXPECT_LE(resident_kib(host.pid()) - resident_kib_before, kMostGrowthKib) << "the bursts stayed in the host";
    ASSERT_NO_FATAL_FAILURE(send(peer, czrpBare(kPacketKeepAlive)));

    czrRacetrack racetrack;
    ASSERT_NO_FATAL_FAILURE(start_race(host, stream, window, &racetrack));
    expect_on_time(race_updates(peer, stream, kRaceSeconds), baseline, "in the race");

    end_host();
}

// One joined peer posts its cart just inside a float's range, moving at 3e38,
// for 5 s: the host's step would carry it past, so it stops where it still
// fits. Every cart update the other peer gets reads as finite, and the host's
// own cart, driven meanwhile, moves in them.
TEST_F(HostilePeersTest, ACartPostedAtTheEdgeOfAFloatLeavesEveryCartUpdateFinite)
{
    LoopbackPeer hostile, watcher;
    HostStream hostile_stream(hostile), watcher_stream(watcher);
    Window window = 0;
    ASSERT_NO_FATAL_FAILURE(host_with_peer(host, hostile, &window));
    ASSERT_NO_FATAL_FAILURE(join_as(watcher, "Watcher", 2));
    czrRacetrack racetrack;
    ASSERT_NO_FATAL_FAILURE(start_race(host, hostile_stream, window, &racetrack));
    const czrCar* host_cart = cart_of(racetrack, 0);
    ASSERT_NE(host_cart, nullptr);
    const uint32_t host_cart_id = host_cart->sync_id;

    ctPhysicsObject edge(cVector3D(3.4e38, 0, 0), cQuaternion(), 0.65f, 6);
    edge.velocity = cVector3D(3e38, 0, 0);
    czrpPostMovement post(edge);
    hold_keys(display, window, {XK_Up});
    int updates = 0, refused = 0;
    std::vector<cVector3D> host_cart_places;
    const Clock::time_point flood = Clock::now();
    Clock::time_point last_post = flood - std::chrono::seconds(1), last_keep_alive = flood;
    while (seconds_since(flood) < 5) {
        if (seconds_since(last_post) > 0.05) {
            ASSERT_NO_FATAL_FAILURE(send(hostile, czrpPostMovement(edge)));
            last_post = Clock::now();
        }
        if (seconds_since(last_keep_alive) > 1) {
            ASSERT_NO_FATAL_FAILURE(send(watcher, czrpBare(kPacketKeepAlive)));
            last_keep_alive = Clock::now();
        }
        if (__cNetPacketBase* packet = hostile_stream.next(1)) packet->destroy();
        __cNetPacketBase* packet = watcher_stream.next(1);
        if (!packet) continue;
        czrCarsUpdate update;
        cVector3D place;
        if (packet->type == kPacketUpdateCars) {
            ++updates;
            const bool finite = printed([&] { return static_cast<czrpUpdateCars*>(packet)->read(&update); }).empty();
            if (!finite) ++refused;
            if (finite && cart_position(update, host_cart_id, &place)) host_cart_places.push_back(place);
        }
        packet->destroy();
    }
    release_keys(display, {XK_Up});
    EXPECT_GE(updates, int(5 / kUpdatePeriod / 2));
    EXPECT_EQ(refused, 0) << "of " << updates << " cart updates";
    ASSERT_GE(host_cart_places.size(), 2u);
    EXPECT_GT((host_cart_places.back() - host_cart_places.front()).length(), 1) << "the host's cart stood still";

    end_host();
}

// A joined peer in the race sends ten bursts a second of as many particles
// as a burst may ask for, each a million metres wide, for 10 s: at the
// planet's centre, at the host's own cart and half a metre before the host's
// camera in turn. The host's cart updates keep to the period of the same
// race's first 5 s, without bursts, during the flood and in the 5 s after.
TEST_F(HostilePeersTest, ParticleBurstsOfAnySizeAnywhereLeaveTheRaceOnTime)
{
    LoopbackPeer peer;
    HostStream stream(peer);
    Window window = 0;
    czrRacetrack racetrack;
    ASSERT_NO_FATAL_FAILURE(start_race_with_peer(host, peer, stream, &window, &racetrack));
    const czrCar* host_cart = cart_of(racetrack, 0);
    ASSERT_NE(host_cart, nullptr);
    // Where the host's camera stands behind its cart at rest, looking along
    // the cart's nose.
    const cMatrix3D m = rotation_matrix(host_cart->rotation);
    const cVector3D camera = host_cart->position + m.column(2) * 1.5 + m.column(1) * 1.5;
    const Bytes bursts[] = {burst_bytes(2, 1e6f, cVector3D()), burst_bytes(2, 1e6f, host_cart->position),
                            burst_bytes(2, 1e6f, camera - m.column(2) * 0.5)};

    constexpr double kCalmSeconds = 5, kFloodSeconds = 10, kAfterSeconds = 5;
    const Arrivals baseline = race_updates(peer, stream, kCalmSeconds);
    int sent = 0;
    bool sending = true;
    const Arrivals flood = race_updates(peer, stream, kFloodSeconds + kAfterSeconds, [&](double since) {
        if (sending && since < kFloodSeconds && sent < int(since * 10)) {
            const Bytes& burst = bursts[sent++ % 3];
            sending = peer.send_bytes(burst.data(), burst.size());
        }
    });
    const Clock::time_point flood_end = flood.start + std::chrono::milliseconds(int(kFloodSeconds * 1000));
    EXPECT_TRUE(sending) << "the host stopped taking the bursts";
    EXPECT_GE(sent, 95);
    expect_on_time(flood.between(flood.start, flood_end), baseline, "during the flood");
    expect_on_time(flood.between(flood_end, flood.end), baseline, "after the flood");

    end_host();
}

// A relay may put a few stray bytes before a join request, a line end say:
// "\r\n", one byte, three and eight bytes, each followed in the next read by
// a whole request, and each of those requests is seated.
TEST_F(HostilePeersTest, AJoinAfterStrayBytesIsSeated)
{
    Window window = 0;
    ASSERT_NO_FATAL_FAILURE(open_lobby(host, &window));
    const struct {
        const char* name;
        std::string stray;
    } joiners[] = {{"LineEnd", "\r\n"}, {"OneByte", "x"}, {"ThreeBytes", "abc"}, {"EightBytes", "12345678"}};
    LoopbackPeer peers[4];
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(joiners[i].name);
        ASSERT_TRUE(peers[i].connect_to(kGamePort));
        for (int step = 0; step < 500 && count_of(host.output(), "Server - accepting new client") <= i; ++step)
            usleep(10000);
        ASSERT_TRUE(peers[i].send_bytes(joiners[i].stray.data(), joiners[i].stray.size()));
        // The host reads the stray bytes on their own before the request comes.
        usleep(300000);
        ASSERT_NO_FATAL_FAILURE(send(peers[i], czrpRequestJoin(joiners[i].name, 0)));
        const std::string seated = std::string(joiners[i].name) + " joined in slot " + std::to_string(i + 1) + "\n";
        EXPECT_TRUE(host.wait_for_output(seated)) << host.output();
    }
    EXPECT_EQ(count_of(host.output(), "booted"), 0) << host.output();

    end_host();
}
