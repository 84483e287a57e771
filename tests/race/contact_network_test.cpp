// Cart contacts on the network: a hit on the cart of a player who has left
// reaches nobody.
#include <map>
#include <string>
#include <vector>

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
