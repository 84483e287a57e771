// Cart contacts on the network: a hit on the cart of a player who has left
// reaches nobody, and a client whose cart is held in contact stays in step
// with its host: it applies every impulse the host applied to its cart, and
// takes the next race's load as soon as it would without a contact.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "base/input_names.h"
#include "tests/race/race_fixture.h"

namespace {

constexpr float kHostFrame = 0.01f;
// Open space off the track, where nothing but a contact changes a velocity.
const cVector3D kOpenSpace(0, 150, 0);

// Bytes the host sent that reach one transport id, and the host's clock
// when they went.
struct Delivery {
    double time;
    std::string bytes;
};

class ContactNetworkTest : public RaceFixture {
protected:
    // The clients of slots 1 to 3, each on its own transport id.
    void seat_clients()
    {
        for (int index = 1; index <= 3; ++index) {
            seat(index, client_id(index));
            fake_game().peers[client_id(index)].active = true;
        }
    }
    static uint16_t client_id(int index) { return uint16_t(index + 3); }

    // One frame of the host's race, or of its lobby; every send goes to the
    // ids it reaches, a send to 0xFFFF to every client. The clients keep
    // their links alive once a second.
    void host_frame()
    {
        if (++host_frames % 100 == 0)
            for (int index = 1; index <= 3; ++index)
                if (fake_game().peers[client_id(index)].active)
                    fake_game().peers[client_id(index)].pending += bare_bytes(kPacketKeepAlive);
        if (game->program_state == kStateHostRace)
            game->update_race(kHostFrame, true);
        else
            game->update_lobby(kHostFrame, true);
        host_time += kHostFrame;
        deliver_sends();
    }
    void deliver_sends()
    {
        for (const FakeSend& send : fake_game().sends) {
            if (send.id == kAllConnections && send.type() == kPacketImpulse) ++impulses_to_all;
            for (int index = 1; index <= 3; ++index)
                if (send.id == client_id(index) || send.id == kAllConnections)
                    deliveries[client_id(index)].push_back({host_time, send.bytes});
        }
        fake_game().sends.clear();
    }

    // Cart b pressed against cart a in open space, both closing at an angle,
    // as two players who keep driving into each other.
    void press(czrCar* a, czrCar* b)
    {
        a->position = kOpenSpace;
        b->position = kOpenSpace + cVector3D(1.0, 0, 0.3);
        a->velocity = cVector3D(4, 0, 3);
        b->velocity = cVector3D(-4, 0, 1);
    }

    // The client of slot own_slot on this machine: the fake network turned to
    // its side, with nothing sent or received yet.
    void become_client(cGame* client, int own_slot)
    {
        fake_game().server = false;
        fake_game().client = true;
        fake_game().from_server.clear();
        fake_game().sends.clear();
        client->own_slot = int16_t(own_slot);
        client->join_phase = 1;
    }

    double host_time = 0;
    int host_frames = 0;
    std::map<uint16_t, std::vector<Delivery>> deliveries;
    int impulses_to_all = 0;
};

int impulses_in(const std::vector<Delivery>& deliveries)
{
    int count = 0;
    for (const Delivery& delivery : deliveries) count += FakeSend{0, delivery.bytes}.type() == kPacketImpulse;
    return count;
}

}  // namespace

// The departed player's link ids are 0xFFFF, which the transport takes as
// every client: his cart's impulses must go nowhere.
TEST_F(ContactNetworkTest, AHitOnTheCartOfAPlayerWhoLeftPushesNobodyElse)
{
    seat_clients();
    start();
    cart_of(1)->position = kOpenSpace;
    fake_game().peers[client_id(1)].pending = bare_bytes(kPacketClientQuit);
    host_frame();
    ASSERT_EQ(slot(1).state, kSlotLeft) << "slot 1 quit";
    czrCar* left_behind = cart_of(1);
    ASSERT_NE(left_behind, nullptr) << "his cart stays in the race";
    deliveries.clear();

    for (int frame = 0; frame < 300; ++frame) {
        press(left_behind, cart_of(2));
        left_behind->velocity = cVector3D();
        host_frame();
    }
    EXPECT_GT(impulses_in(deliveries[client_id(2)]), 100) << "the player who hits it is pushed back";
    EXPECT_EQ(impulses_in(deliveries[client_id(3)]), 0) << "the player standing by is not";
    EXPECT_EQ(impulses_to_all, 0);

    // Slot 3's client, standing still, takes all that reached it.
    cGame client;
    become_client(&client, 3);
    client.players[3].car_sync_id = slot(3).car_sync_id;
    czrCar* still = cart_of(3);
    still->velocity = cVector3D();
    for (const Delivery& delivery : deliveries[client_id(3)]) fake_game().from_server += delivery.bytes;
    float dt = kHostFrame;
    for (size_t frame = 0; frame <= deliveries[client_id(3)].size(); ++frame) client_network_update(&client, &dt);
    EXPECT_TRUE(fake_game().from_server.empty() && client.players[0].link.stream.empty());
    EXPECT_EQ(still->velocity.length(), 0) << "a cart that stands still stays at rest";
}

namespace {

// The host's clock at the moments the client is judged by.
struct HostMarks {
    double plain_load = 0;  // the load of a race after one without contact
    double contact_end = 0;
    double load_after_contact = 0;
};

// What a client took, on its own clock.
struct ClientRun {
    std::vector<double> loads_taken;
    cVector3D applied;  // the impulses applied to its own cart up to the time asked
};

// The host runs three races: one without contact, one in which the carts of
// slots 1 to 3 are held in contact for kContactSeconds, and the start of a
// third; a client at a given frame rate replays what reached it.
class ContactBacklogTest : public ContactNetworkTest, public ::testing::WithParamInterface<int> {
protected:
    static constexpr double kContactSeconds = 10;

    void run_host()
    {
        seat_clients();
        start();
        czrpRacetrackLoad* first = build_racetrack_load(game.get());
        fake_game().sends.push_back({kAllConnections, wire_of(*first)});
        first->destroy();
        deliver_sends();

        calm(2.0);
        marks.plain_load = next_race();
        calm(0.5);
        for (double until = host_time + kContactSeconds; host_time < until;) {
            press_between();
            cVector3D before[4];
            for (int index = 1; index <= 3; ++index) before[index] = cart_of(index)->velocity;
            host_frame();
            for (int index = 1; index <= 3; ++index)
                host_applied[index] =
                    host_applied[index] + (cart_of(index)->velocity - before[index]) * double(cart_of(index)->mass);
        }
        marks.contact_end = host_time;
        calm(1.0);
        marks.load_after_contact = next_race();
        calm(1.0);
    }

    // Slot 1's cart driving into those of slots 2 and 3 at once, so that it
    // takes two impulses in every step.
    void press_between()
    {
        cart_of(1)->position = kOpenSpace;
        cart_of(2)->position = kOpenSpace + cVector3D(1.0, 0, 0);
        cart_of(3)->position = kOpenSpace + cVector3D(0, 0, 1.0);
        cart_of(1)->velocity = cVector3D(3, 0, 3);
        cart_of(2)->velocity = cVector3D(-3, 0, 0);
        cart_of(3)->velocity = cVector3D(0, 0, -3);
    }

    // Frames with the carts apart and at rest.
    void calm(double seconds)
    {
        for (double until = host_time + seconds; host_time < until;) {
            for (int index = 1; index <= 3; ++index) {
                cart_of(index)->position = kOpenSpace + cVector3D(20 * index, 0, 0);
                cart_of(index)->velocity = cVector3D();
            }
            host_frame();
        }
    }

    // Escape, half a second in the lobby, then the start; the host's clock
    // when the new race's load went out.
    double next_race()
    {
        fake_game().pressed.insert(kInputEscape);
        host_frame();
        fake_game().pressed.clear();
        EXPECT_EQ(game->program_state, kStateHostLobby);
        for (double until = host_time + 0.5; host_time < until;) host_frame();
        start_race(game.get());
        deliver_sends();
        return host_time;
    }

    // The client of slot own_slot at fps frames a second, fed what reached
    // it as soon as the host had sent it, until it has taken three loads or
    // five seconds after the host's last send. Impulses are summed up to
    // the host's clock sum_until.
    ClientRun replay(int own_slot, double sum_until)
    {
        const std::vector<Delivery>& reached = deliveries[client_id(own_slot)];
        clear_carts();
        cGame client;
        become_client(&client, own_slot);
        client.program_state = kStateClientLobby;
        ClientRun run;
        float dt = float(1.0 / GetParam());
        size_t next = 0;
        for (int frame = 1; run.loads_taken.size() < 3; ++frame) {
            const double now = frame / double(GetParam());
            if (now > reached.back().time + 5) break;
            for (; next < reached.size() && reached[next].time <= now; ++next)
                fake_game().from_server += reached[next].bytes;
            const int16_t state_before = client.program_state;
            czrCar* own_before = own_cart(&client);
            const cVector3D velocity_before = own_before ? own_before->velocity : cVector3D();
            client_network_update(&client, &dt);
            if (state_before != kStateClientRace && client.program_state == kStateClientRace)
                run.loads_taken.push_back(now);
            czrCar* own_after = own_cart(&client);
            if (now <= sum_until && own_after && own_after == own_before)
                run.applied = run.applied + (own_after->velocity - velocity_before) * double(own_after->mass);
        }
        return run;
    }

    HostMarks marks;
    cVector3D host_applied[4];
};

}  // namespace

TEST_P(ContactBacklogTest, AClientTakesTheLoadAfterALongContactAsSoonAsAfterNone)
{
    run_host();
    ASSERT_GT(impulses_in(deliveries[client_id(1)]), 1.5 * kContactSeconds / kHostFrame)
        << "both contacts push slot 1's cart in every step";
    const ClientRun run = replay(1, marks.contact_end);
    ASSERT_GE(run.loads_taken.size(), 2u) << "the client took the load of the race without contact";
    const double plain_wait = run.loads_taken[1] - marks.plain_load;
    const double wait_after_contact =
        run.loads_taken.size() > 2 ? run.loads_taken[2] - marks.load_after_contact : INFINITY;
    EXPECT_LE(wait_after_contact, plain_wait + 1.0)
        << "at " << GetParam() << " frames a second; without contact the load waited " << plain_wait << " s";
}

TEST_P(ContactBacklogTest, EachOwnerAppliesTheImpulsesTheHostAppliedToItsCart)
{
    run_host();
    for (int owner = 1; owner <= 3; ++owner) {
        SCOPED_TRACE(owner);
        const ClientRun run = replay(owner, marks.contact_end + 0.5);
        const cVector3D& host = host_applied[owner];
        ASSERT_GT(host.length(), 0);
        EXPECT_LE((run.applied - host).length(), 1e-3 * host.length())
            << "the host applied (" << host.x << ", " << host.y << ", " << host.z << "), the client ("
            << run.applied.x << ", " << run.applied.y << ", " << run.applied.z << ") half a second after";
    }
}

INSTANTIATE_TEST_SUITE_P(ClientFrameRates, ContactBacklogTest, ::testing::Values(100, 20),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "FramesASecond";
                         });
