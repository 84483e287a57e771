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
#include "framework/particles.h"
#include "game/player_record.h"
#include "tests/game/arrivals.h"
#include "tests/game/honest_client.h"
#include "tests/game/raw_peer.h"

namespace {

constexpr int kTransportIds = 64;
constexpr int kClientSlots = 15;
// The spans that the particle flood tests time, flooded and calm in turn.
constexpr double kSpanSeconds = 2.5;
// 150,000 particles kept whole would be over 12 MiB.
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

Bytes chat_bytes(const std::string& line)
{
    cVantorChatPacket<kPacketMagic> chat(line);
    return wire_of(chat);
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

// Packets sent in order by the clock, per_second of them from the first
// look: each look hands the connection every packet due by then, as far as
// it takes them without waiting, and keeps the rest for the next look. So
// what is sent is what was due, however late the sending loop comes round.
class ClockedSender {
public:
    ClockedSender(LoopbackPeer& peer, std::vector<Bytes> packets, double per_second)
        : peer(peer), packets(std::move(packets)), per_second(per_second)
    {
    }

    void send_due()
    {
        if (!started) start = Clock::now();
        started = true;
        const size_t due = std::min(packets.size(), size_t(seconds_since(start) * per_second) + 1);
        for (; next < due; ++next) unsent.insert(unsent.end(), packets[next].begin(), packets[next].end());
        unsent.erase(unsent.begin(), unsent.begin() + long(peer.offer_bytes(unsent.data(), unsent.size())));
    }
    // Every packet was due and the connection took it.
    bool done() const { return next == packets.size() && unsent.empty(); }

private:
    LoopbackPeer& peer;
    const std::vector<Bytes> packets;
    const double per_second;
    bool started = false;
    Clock::time_point start;
    size_t next = 0;
    Bytes unsent;
};

// What a raw peer in the host's session gets, read while the peer keeps
// itself alive with a keep-alive a second: when each cart update came, and
// each chat line.
class HostWatch {
public:
    HostWatch(LoopbackPeer& peer, HostStream& stream) : peer(peer), stream(stream) {}

    // Reads one packet if one comes within timeout_ms.
    void read(int timeout_ms)
    {
        if (seconds_since(last_keep_alive) > 1) {
            czrpBare keep_alive(kPacketKeepAlive);
            EXPECT_TRUE(peer.send_bytes(keep_alive.get_wire_data(), keep_alive.get_wire_size()));
            last_keep_alive = Clock::now();
        }
        __cNetPacketBase* packet = stream.next(timeout_ms);
        if (!packet) return;
        if (packet->type == kPacketUpdateCars) updates.push_back(Clock::now());
        if (packet->type == kPacketChat)
            chats.emplace_back(static_cast<cVantorChatPacket<kPacketMagic>*>(packet)->text(), Clock::now());
        packet->destroy();
    }
    // Reads until the time; each_moment is called between reads. The span read.
    Span follow_until(Clock::time_point end, const std::function<void()>& each_moment = {})
    {
        const Clock::time_point start = Clock::now();
        while (Clock::now() < end) {
            if (each_moment) each_moment();
            read(5);
        }
        return {start, Clock::now()};
    }
    Span follow_for(double seconds, const std::function<void()>& each_moment = {})
    {
        return follow_until(seconds_after(Clock::now(), seconds), each_moment);
    }
    // Whether a chat line the host forwarded ends in text (when, in *at),
    // reading on for it while each_moment runs, for kProgramWaitMs at most.
    bool chat_back(const std::string& text, Clock::time_point* at, const std::function<void()>& each_moment = {})
    {
        const Clock::time_point start = Clock::now();
        while (!find_chat(text, at) && seconds_since(start) * 1000 < kProgramWaitMs) {
            if (each_moment) each_moment();
            read(5);
        }
        return find_chat(text, at);
    }

    Times updates;

private:
    bool find_chat(const std::string& text, Clock::time_point* at) const
    {
        for (const auto& [line, when] : chats)
            if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0) {
                *at = when;
                return true;
            }
        return false;
    }

    LoopbackPeer& peer;
    HostStream& stream;
    Clock::time_point last_keep_alive = Clock::now();
    std::vector<std::pair<std::string, Clock::time_point>> chats;
};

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

    // A raw peer joins the lobby as name.
    void join_as(LoopbackPeer& peer, const std::string& name)
    {
        ASSERT_TRUE(peer.connect_to(kGamePort));
        ASSERT_NO_FATAL_FAILURE(send(peer, czrpRequestJoin(name.c_str(), 0)));
        ASSERT_TRUE(host.wait_for_output(name + " joined in slot ")) << host.output();
    }

    // The host ends the race and stops hosting with Escape, which clears its
    // particles, and hosts again.
    void host_anew(Window window)
    {
        press_keys(display, window, {XK_Escape});
        ASSERT_TRUE(wait_for_pixel(display, window, kStartX - 126, kStartY, kButtonBlue)) << host.output();
        press_keys(display, window, {XK_Escape});
        ASSERT_NO_FATAL_FAILURE(host_from_menu(host, window));
    }

    // Ten more peers join the lobby and send 60 bursts each of 256 particles
    // that ask to live 1e30 s, 40 a second by the clock; they leave once the
    // host has handled their bursts (the chat line each sends after them has
    // come back to the watch's peer, which keeps itself alive meanwhile): by
    // *handled_at, the time the last of them came back.
    void flood_lobby(HostWatch& watch, int round, Clock::time_point* handled_at)
    {
        constexpr int kFlooders = 10;
        const Bytes burst = burst_bytes(1e30f);
        std::vector<std::unique_ptr<LoopbackPeer>> flooders;
        std::vector<ClockedSender> senders;
        std::vector<std::string> handled;
        for (int i = 0; i < kFlooders; ++i) {
            const std::string name = "Flood" + std::to_string(round) + "x" + std::to_string(i);
            flooders.push_back(std::make_unique<LoopbackPeer>());
            ASSERT_NO_FATAL_FAILURE(join_as(*flooders.back(), name));
            handled.push_back("bursts of " + name + " handled");
            std::vector<Bytes> packets(60, burst);
            packets.push_back(chat_bytes(handled.back()));
            senders.emplace_back(*flooders.back(), packets, 40);
        }
        const auto send_due = [&] {
            for (ClockedSender& sender : senders) sender.send_due();
        };
        for (const std::string& line : handled) {
            Clock::time_point at;
            ASSERT_TRUE(watch.chat_back(line, &at, send_due))
                << "the host had not handled the " << line << " " << kProgramWaitMs << " ms on";
            *handled_at = std::max(*handled_at, at);
        }
    }

    // The pacer joins and hears the host's keep-alives, which mark its frames.
    void start_pacing(HonestClient& pacer)
    {
        ASSERT_TRUE(pacer.join(kGamePort, "Pacer"));
        ASSERT_TRUE(host.wait_for_output("Pacer joined in slot ")) << host.output();
        pacer.start();
        Sighting heard;
        ASSERT_TRUE(sight([&] { return pacer.arrivals_of(kPacketKeepAlive).size() >= 2; }, Clock::now(), &heard));
    }

    // The peer connects, and the test looks for the host's line of one more accept.
    void connect_and_sight_accept(LoopbackPeer& peer, Sighting* accepted)
    {
        const int before = count_of(host.output(), "Server - accepting new client");
        const Clock::time_point knocked = Clock::now();
        ASSERT_TRUE(peer.connect_to(kGamePort));
        ASSERT_TRUE(sight([&] { return count_of(host.output(), "Server - accepting new client") > before; },
                          knocked, accepted))
            << host.output();
    }

    void join_after_stray_bytes(const std::string& name, const std::string& stray)
    {
        LoopbackPeer peer;
        Sighting accepted;
        ASSERT_NO_FATAL_FAILURE(connect_and_sight_accept(peer, &accepted));
        ASSERT_TRUE(peer.send_bytes(stray.data(), stray.size()));
        // Taken by the host's side of the connection, and then read from it.
        const auto read = [&] {
            return socket_queues(peer.local_port(), kGamePort).untaken == 0 &&
                   socket_queues(kGamePort, peer.local_port()).unread == 0;
        };
        Sighting stray_read;
        ASSERT_TRUE(sight(read, Clock::now(), &stray_read)) << "the host never read the stray bytes";
        ASSERT_NO_FATAL_FAILURE(send(peer, czrpRequestJoin(name.c_str(), 0)));
        EXPECT_TRUE(host.wait_for_output(name + " joined in slot ")) << host.output();
    }

    // Looks at each peer in turn, each_moment between the rounds, until the
    // host has closed all or kProgramWaitMs past their seat time; a peer
    // never closed has no time of its own.
    std::vector<Sighting> closes_of(const std::vector<LoopbackPeer*>& peers, const std::function<void()>& each_moment)
    {
        std::vector<Sighting> closed(peers.size(), Sighting{Clock::time_point::max(), 0});
        std::vector<Clock::time_point> looked(peers.size(), Clock::now());
        const Clock::time_point until = seconds_after(Clock::now(), kConnectionTimeout + kProgramWaitMs / 1000.0);
        size_t open = peers.size();
        while (open > 0 && Clock::now() < until) {
            each_moment();
            for (size_t i = 0; i < peers.size(); ++i) {
                if (closed[i].at != Clock::time_point::max()) continue;
                const Clock::time_point now = Clock::now();
                if (peers[i]->sees_close(0)) {
                    closed[i] = {now, seconds_between(looked[i], now)};
                    --open;
                }
                looked[i] = now;
            }
            usleep(5000);
        }
        return closed;
    }

    // The host closes a connection that no join has seated once the frame
    // times it adds up, from the one before the accept's frame on, pass
    // kConnectionTimeout: as early or as late as its frames about the accept
    // and about the close allow.
    static void expect_closed_in_time(const Sighting& accepted, const Sighting& closed, const Times& frames,
                                      const std::string& who)
    {
        ASSERT_TRUE(closed.at != Clock::time_point::max()) << who << " was never closed";
        const double after = seconds_between(accepted.at, closed.at);
        const double early = frame_slack(frames, accepted), late = frame_slack(frames, closed);
        EXPECT_GE(after, kConnectionTimeout - early) << who << ": closed " << after << " s after its accept";
        EXPECT_LE(after, kConnectionTimeout + late) << who << ": closed " << after << " s after its accept";
    }

    // The program ends on SIGTERM as it should, having printed no error.
    void end_host()
    {
        host.terminate();
        EXPECT_EQ(host.exit_code(), 0) << host.output().substr(0, 4000);
        EXPECT_EQ(count_of(host.output(), "ERROR"), 0) << host.output().substr(0, 4000);
    }
};

}  // namespace

// A pacer joins, and 63 connections that never send a byte take every
// transport id left. The host closes each when it has counted its seat time
// from the accept, and an honest join is then seated.
TEST_F(HostilePeersTest, IdleConnectionsAreClosedAndAnHonestJoinIsSeated)
{
    Window window = 0;
    ASSERT_NO_FATAL_FAILURE(open_lobby(host, &window));
    HonestClient pacer;
    ASSERT_NO_FATAL_FAILURE(start_pacing(pacer));

    // The host accepts one connection a frame: each knocks once the last is
    // taken, so the listen queue never overflows.
    std::vector<std::unique_ptr<LoopbackPeer>> idle;
    std::vector<Sighting> accepted(kTransportIds - 1);
    for (Sighting& accept : accepted) {
        idle.push_back(std::make_unique<LoopbackPeer>());
        ASSERT_NO_FATAL_FAILURE(connect_and_sight_accept(*idle.back(), &accept));
    }
    LoopbackPeer honest;
    ASSERT_TRUE(honest.connect_to(kGamePort));
    ASSERT_NO_FATAL_FAILURE(send(honest, czrpRequestJoin("Honest", 0)));

    std::vector<LoopbackPeer*> peers;
    for (auto& peer : idle) peers.push_back(peer.get());
    const std::vector<Sighting> closed = closes_of(peers, [] {});
    const Times frames = pacer.arrivals_of(kPacketKeepAlive);
    for (size_t i = 0; i < idle.size(); ++i)
        expect_closed_in_time(accepted[i], closed[i], frames, "idle connection " + std::to_string(i + 1));
    EXPECT_TRUE(host.wait_for_output("Honest joined in slot ")) << host.output().substr(0, 4000);

    end_host();
}

// Beside a pacer, a relay may split a join request: one that comes as 16
// bytes and then 36 0.3 s later is seated, and so is one that comes as 20
// bytes and then 32 three seconds later. A silent connection and one that
// sends only junk beside them are still closed when the host has counted
// their seat time from their accepts.
TEST_F(HostilePeersTest, AJoinInPiecesIsSeatedAndIdleOrJunkConnectionsAreStillClosed)
{
    Window window = 0;
    ASSERT_NO_FATAL_FAILURE(open_lobby(host, &window));
    HonestClient pacer;
    ASSERT_NO_FATAL_FAILURE(start_pacing(pacer));
    LoopbackPeer quick, slow, silent, junk;
    Sighting accepted[4];
    LoopbackPeer* peers[] = {&quick, &slow, &silent, &junk};
    for (int i = 0; i < 4; ++i) ASSERT_NO_FATAL_FAILURE(connect_and_sight_accept(*peers[i], &accepted[i]));
    czrpRequestJoin quick_request("Quick", 0), slow_request("Slow", 1);
    const Bytes quick_join = wire_of(quick_request), slow_join = wire_of(slow_request);
    const Bytes junk_bytes(20, 'j');
    ASSERT_TRUE(quick.send_bytes(quick_join.data(), 16));
    ASSERT_TRUE(slow.send_bytes(slow_join.data(), 20));
    const Clock::time_point first_pieces = Clock::now();
    bool quick_rest_sent = false, slow_rest_sent = false;
    Clock::time_point last_keep_alive = first_pieces;
    const std::vector<Sighting> closed = closes_of({&silent, &junk}, [&] {
        if (!quick_rest_sent && seconds_since(first_pieces) >= 0.3) {
            EXPECT_TRUE(quick.send_bytes(quick_join.data() + 16, quick_join.size() - 16));
            quick_rest_sent = true;
        }
        if (!slow_rest_sent && seconds_since(first_pieces) >= 3) {
            EXPECT_TRUE(slow.send_bytes(slow_join.data() + 20, slow_join.size() - 20));
            slow_rest_sent = true;
        }
        if (seconds_since(last_keep_alive) > 1) {
            for (LoopbackPeer* seated : {&quick, &slow}) send(*seated, czrpBare(kPacketKeepAlive));
            junk.offer_bytes(junk_bytes.data(), junk_bytes.size());
            last_keep_alive = Clock::now();
        }
    });
    EXPECT_NE(host.output().find("Quick joined in slot "), std::string::npos) << host.output();
    EXPECT_NE(host.output().find("Slow joined in slot "), std::string::npos) << host.output();
    const Times frames = pacer.arrivals_of(kPacketKeepAlive);
    expect_closed_in_time(accepted[2], closed[0], frames, "silent");
    expect_closed_in_time(accepted[3], closed[1], frames, "junk");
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

// Six rounds, calm and flooded in turn: the host hosts anew, a raw peer
// joins its lobby, in a flooded round the lobby is flooded, the race starts
// and the peer times the host's cart updates for a span; after a flood, the
// span starts once the longest life a peer's particle may have has passed
// since the host handled the last burst. The host's memory stays where it
// was before the first flood, and its cart updates keep pace in the races
// after a flood with those after none.
TEST_F(HostilePeersTest, ParticleBurstsInTheLobbyLeaveTheRaceOnTime)
{
    Window window = 0;
    ASSERT_NO_FATAL_FAILURE(open_lobby(host, &window));
    Times updates;
    std::vector<Span> calm, flooded;
    long resident_kib_before = -1;
    for (int round = 0; round < 6; ++round) {
        const bool flood = round % 2 == 1;
        if (round > 0) {
            ASSERT_NO_FATAL_FAILURE(host_anew(window));
        }
        LoopbackPeer peer;
        HostStream stream(peer);
        HostWatch watch(peer, stream);
        ASSERT_NO_FATAL_FAILURE(join_as(peer, "Seeker" + std::to_string(round)));
        Clock::time_point handled;
        if (flood) {
            if (resident_kib_before < 0) resident_kib_before = resident_kib(host.pid());
            ASSERT_NO_FATAL_FAILURE(flood_lobby(watch, round, &handled));
        }
        czrRacetrack racetrack;
        ASSERT_NO_FATAL_FAILURE(start_race(host, stream, window, &racetrack));
        watch.follow_until(seconds_after(handled, kMaxReceivedLife));
        (flood ? flooded : calm).push_back(watch.follow_for(kSpanSeconds));
        updates.insert(updates.end(), watch.updates.begin(), watch.updates.end());
    }
    EXPECT_LE(resident_kib(host.pid()) - resident_kib_before, kMostGrowthKib) << "the bursts stayed in the host";
    expect_pace_kept(updates, calm, flooded, "after a flood");

    end_host();
}

// One joined peer posts its cart just inside a float's range, moving at 3e38,
// for 5 s and until the other peer has 40 cart updates to judge: the host's
// step would carry it past, so it stops where it still fits. Every cart
// update the other peer gets reads as finite, and the host's own cart,
// driven meanwhile, moves in them.
TEST_F(HostilePeersTest, ACartPostedAtTheEdgeOfAFloatLeavesEveryCartUpdateFinite)
{
    LoopbackPeer hostile, watcher;
    HostStream hostile_stream(hostile), watcher_stream(watcher);
    Window window = 0;
    ASSERT_NO_FATAL_FAILURE(host_with_peer(host, hostile, &window));
    ASSERT_NO_FATAL_FAILURE(join_as(watcher, "Watcher"));
    czrRacetrack racetrack;
    ASSERT_NO_FATAL_FAILURE(start_race(host, hostile_stream, window, &racetrack));
    const czrCar* host_cart = cart_of(racetrack, 0);
    ASSERT_NE(host_cart, nullptr);
    const uint32_t host_cart_id = host_cart->sync_id;

    constexpr int kUpdatesJudged = 40;
    ctPhysicsObject edge(cVector3D(3.4e38, 0, 0), cQuaternion(), 0.65f, 6);
    edge.velocity = cVector3D(3e38, 0, 0);
    czrpPostMovement post(edge);
    hold_keys(display, window, {XK_Up});
    int updates = 0, refused = 0;
    std::vector<cVector3D> host_cart_places;
    const Clock::time_point flood = Clock::now();
    Clock::time_point last_post = flood - std::chrono::seconds(1), last_keep_alive = flood;
    while ((seconds_since(flood) < 5 || updates < kUpdatesJudged) &&
           seconds_since(flood) < 5 + kProgramWaitMs / 1000.0) {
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
    ASSERT_GE(updates, kUpdatesJudged) << "in " << seconds_since(flood) << " s";
    EXPECT_EQ(refused, 0) << "of " << updates << " cart updates";
    ASSERT_GE(host_cart_places.size(), 2u);
    EXPECT_GT((host_cart_places.back() - host_cart_places.front()).length(), 1) << "the host's cart stood still";

    end_host();
}

// A joined peer in the race sends bursts of as many particles as a burst may
// ask for, each a million metres wide and living a second, ten a second by
// the clock for a second: at the planet's centre, at the host's own cart and
// half a metre before the host's camera in turn. Such spans alternate with
// calm ones, five of each; a calm one starts once the host has handled the
// last burst (a chat line sent after it has come back) and its particles are
// gone. The host's cart updates keep pace in the flooded spans with the calm.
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
    constexpr float kLife = 1;
    const Bytes places[] = {burst_bytes(kLife, 1e6f, cVector3D()), burst_bytes(kLife, 1e6f, host_cart->position),
                            burst_bytes(kLife, 1e6f, camera - m.column(2) * 0.5)};

    HostWatch watch(peer, stream);
    std::vector<Span> calm, flooded;
    for (int round = 0; round < 5; ++round) {
        calm.push_back(watch.follow_for(kSpanSeconds));
        const std::string handled = "bursts of round " + std::to_string(round) + " handled";
        std::vector<Bytes> packets;
        for (int i = 0; i < 10; ++i) packets.push_back(places[i % 3]);
        packets.push_back(chat_bytes(handled));
        ClockedSender bursts(peer, packets, 10);
        flooded.push_back(watch.follow_for(kSpanSeconds, [&] { bursts.send_due(); }));
        Clock::time_point handled_at;
        if (!watch.chat_back(handled, &handled_at, [&] { bursts.send_due(); })) {
            ADD_FAILURE() << "the host had not handled the bursts of round " << round << " ("
                          << (bursts.done() ? "all" : "not all") << " sent) " << kProgramWaitMs << " ms on";
            break;
        }
        watch.follow_until(seconds_after(handled_at, kLife));
    }
    expect_pace_kept(watch.updates, calm, flooded, "flooded");

    end_host();
}

// A relay may put a few stray bytes before a join request, a line end say:
// "\r\n", one byte, three and eight bytes. Once the host has read them on
// their own, the whole request follows, and it is seated.
TEST_F(HostilePeersTest, AJoinAfterStrayBytesIsSeated)
{
    Window window = 0;
    ASSERT_NO_FATAL_FAILURE(open_lobby(host, &window));
    const struct {
        const char* name;
        std::string stray;
    } joiners[] = {{"LineEnd", "\r\n"}, {"OneByte", "x"}, {"ThreeBytes", "abc"}, {"EightBytes", "12345678"}};
    for (const auto& joiner : joiners) {
        SCOPED_TRACE(joiner.name);
        EXPECT_NO_FATAL_FAILURE(join_after_stray_bytes(joiner.name, joiner.stray));
    }
    EXPECT_EQ(count_of(host.output(), "booted"), 0) << host.output();

    end_host();
}
