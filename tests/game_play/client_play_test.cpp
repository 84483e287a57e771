// The client's network step against the fake network: the welcome, reposts
// and time-outs, and what the host's packets may change here.
#include <cmath>
#include <limits>
#include <memory>

#include "tests/game_play/game_fixture.h"
#include "base/random.h"
#include "game/track.h"
#include "tests/support/scratch.h"

namespace {

// SetUp leaves the fake game as a client in the lobby, just joined, with one join request for
// "Ann" of species 1 already in its sends.
class ClientPlayTest : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        copy_player_name(settings_record.player_name, "Ann");
        settings_record.species = 1;
        fake_game().client = true;
        game->program_state = kStateClientLobby;
        game->on_client_joined();
        game->send_join_request();
    }

    // Frames of the client's step; what they printed, and whether one asked to leave.
    std::string step(float dt = 0.01f, int frames = 1, bool* leave = nullptr)
    {
        // The client step's output over all frames is captured and returned as one string.
        testing::internal::CaptureStdout();
        bool asked = false;
        // The call comes before `|| asked`, so every frame still runs its step after one of them
        // has asked to leave.
        for (int i = 0; i < frames; ++i) asked = client_network_update(game.get(), &dt) || asked;
        if (leave) *leave = asked;
        return testing::internal::GetCapturedStdout();
    }

    // A welcome for the given slot with host slot 0. The sends are cleared afterwards so that
    // tests count only what follows.
    void welcomed(uint16_t own)
    {
        fake_game().from_server = welcome_bytes(own, 0);
        step();
        fake_game().sends.clear();
    }

    int requests_sent() const { return fake_game().count_sent(kAllConnections, kPacketRequestJoin); }
};

TEST_F(ClientPlayTest, TheJoinRequestCarriesNameAndSpecies)
{
    ASSERT_EQ(fake_game().sends.size(), 1u);
    const FakeSend& request = fake_game().sends[0];
    EXPECT_EQ(request.type(), kPacketRequestJoin);
    // 52 bytes = 16 header + 33 payload padded to 36.
    ASSERT_EQ(request.bytes.size(), 52u);
    // The 32-byte name field, "Ann" and 29 zeros, followed by species 1.
    EXPECT_EQ(payload_of(request).substr(0, 33), std::string("Ann") + std::string(29, '\0') + "\x01");
}

TEST_F(ClientPlayTest, TheWelcomeGivesOurSlot)
{
    const struct {
        uint16_t slot;
        uint16_t host;
        const char* printed;
        int16_t own_slot;
        int16_t host_slot;
    } cases[] = {
        {1, 0, "Server welcome packet - id 1\n", 1, 0},
        {15, 0, "Server welcome packet - id 15\n", 15, 0},
        {0xFFFF, 0, "Server welcome packet - id -1\nERROR: Could not find our user name in the list\n", -1, 0},
        {16, 99, "Server welcome packet - id -1\nERROR: Could not find our user name in the list\n", -1, -1},
    };
    // SetUp and TearDown are run around each case so that every welcome meets a fresh client. The
    // SetUp after the loop leaves a state for the framework's own TearDown.
    for (const auto& c : cases) {
        SetUp();
        fake_game().from_server = welcome_bytes(c.slot, c.host);
        EXPECT_EQ(step(), c.printed) << c.slot;
        EXPECT_EQ(game->own_slot, c.own_slot) << c.slot;
        EXPECT_EQ(game->host_slot, c.host_slot) << c.slot;
        EXPECT_EQ(game->join_phase, 1) << c.slot;
        TearDown();
    }
    SetUp();
}

TEST_F(ClientPlayTest, AShortWelcomeIsDropped)
{
    // Only 4 payload bytes, too few for a welcome. It is dropped, so the client neither advances
    // its join nor takes a slot.
    fake_game().from_server = forged(kPacketWelcome, std::string("\0\0\1\0", 4), true);
    EXPECT_EQ(step(), "ERROR: Dropped packet of Type 30001: too short\n");
    EXPECT_EQ(game->join_phase, 0);
    EXPECT_EQ(game->own_slot, kNoSlot);
}

// Without an answer the request goes out again every 5 s, six times; the
// seventh silence ends the attempt.
TEST_F(ClientPlayTest, ASilentHostGetsSixRepostsThenTheClientGivesUp)
{
    std::vector<int> repost_frames;
    bool leave = false;
    int frame = 0;
    // The 200-frame cap ends the loop if the client never leaves.
    for (; frame < 200 && !leave; ++frame) {
        const std::string printed = step(0.5f, 1, &leave);
        if (leave) {
            EXPECT_EQ(printed, "Server stopped responding!\n");
        } else if (printed == "Reposting join request to server\n") {
            repost_frames.push_back(frame);
        } else {
            EXPECT_EQ(printed, "") << frame;
        }
    }
    ASSERT_TRUE(leave);
    ASSERT_EQ(repost_frames.size(), 6u);
    // Half-second frames: silence first exceeds 5 s on the eleventh frame (5.5 s), which is index
    // 10.
    EXPECT_EQ(repost_frames[0], 10);  // silence above 5 s after eleven half-second frames
    for (size_t i = 1; i < repost_frames.size(); ++i) EXPECT_EQ(repost_frames[i] - repost_frames[i - 1], 11);
    // frame was incremented once past the leaving frame, so frame - 1 is the frame that left.
    EXPECT_EQ(frame - 1 - repost_frames.back(), 11);
    // 7 = the request sent in SetUp plus the six reposts.
    EXPECT_EQ(requests_sent(), 7);
}

TEST_F(ClientPlayTest, BytesFromTheHostResetTheReposts)
{
    // Two runs of eleven half-second frames give two reposts. The keep-alive then shows that any
    // bytes from the host reset the count.
    step(0.5f, 11);
    step(0.5f, 11);
    ASSERT_EQ(game->repost_count, 2);
    fake_game().from_server = bare_bytes(kPacketKeepAlive);
    step();
    EXPECT_EQ(game->repost_count, 0);
}

TEST_F(ClientPlayTest, AWelcomedClientLeavesAfterFiveSilentSeconds)
{
    welcomed(1);
    bool leave = false;
    // Five one-second frames reach 5 s of silence without leaving; the sixth frame goes past it
    // and leaves.
    step(1.0f, 5, &leave);
    EXPECT_FALSE(leave);
    step(1.0f, 1, &leave);
    EXPECT_TRUE(leave);
}

// The host keeps talking, so the client never times out, but takes nothing
// the client sends: the keep-alive waits, and after five seconds of waiting
// the client gives up on the host.
TEST_F(ClientPlayTest, AClientWhoseHostTakesNothingLeavesAfterFiveSeconds)
{
    welcomed(1);
    // With no room at the host nothing can be sent. A timer of 0 makes a keep-alive due at once,
    // so it is queued and waits.
    fake_game().server_room = 0;
    game->client_keepalive_timer = 0;
    bool leave = false;
    for (int frame = 0; frame <= 10; ++frame) {
        // Each frame also brings a keep-alive from the host, so incoming silence never builds;
        // only the outgoing wait can end the client.
        fake_game().from_server += bare_bytes(kPacketKeepAlive);
        ASSERT_EQ(step(0.5f, 1, &leave), "") << "frame " << frame;
        ASSERT_FALSE(leave) << "frame " << frame;
    }
    EXPECT_FALSE(game->player(0)->link.outgoing.empty()) << "the keep-alives wait";
    fake_game().from_server += bare_bytes(kPacketKeepAlive);
    EXPECT_EQ(step(0.5f, 1, &leave), "WARNING: Server stopped taking data: leaving\n");
    EXPECT_TRUE(leave);
    // The queued keep-alives never reached the fake host.
    EXPECT_TRUE(fake_game().sends.empty());
}

TEST_F(ClientPlayTest, AWelcomedClientSendsAKeepAliveEveryOneAndAHalfSeconds)
{
    welcomed(1);
    game->client_keepalive_timer = 1.5f;
    // With half-second frames a keep-alive appears on the fourth and eighth frames and not on the
    // third or seventh.
    step(0.5f, 3);
    EXPECT_EQ(fake_game().count_sent(kAllConnections, kPacketKeepAlive), 0);
    step(0.5f);
    EXPECT_EQ(fake_game().count_sent(kAllConnections, kPacketKeepAlive), 1);
    step(0.5f, 3);
    EXPECT_EQ(fake_game().count_sent(kAllConnections, kPacketKeepAlive), 1);
    step(0.5f);
    EXPECT_EQ(fake_game().count_sent(kAllConnections, kPacketKeepAlive), 2);
}

TEST_F(ClientPlayTest, ABootFromTheHostEndsTheJoin)
{
    welcomed(1);
    fake_game().from_server = bare_bytes(kPacketBooted);
    bool leave = false;
    EXPECT_EQ(step(0.01f, 1, &leave), "Booted by Server!\n");
    EXPECT_TRUE(leave);
}

TEST_F(ClientPlayTest, ChatFromTheHostIsShown)
{
    welcomed(1);
    fake_game().from_server = chat_bytes("#C6668Bob#C4448: #C8888hi");
    step();
    EXPECT_EQ(game->chat.lines[0], "#C6668Bob#C4448: #C8888hi");
}

// A host may send names and chat full of control bytes: this side shows
// them as '?' and keeps every other byte.
TEST_F(ClientPlayTest, ControlBytesInRosterNamesAndChatBecomeQuestionMarks)
{
    welcomed(1);
    std::string roster(kPlayerSlots * 64, '\0');
    roster[0] = 2;
    // Twelve bytes at the name field's offset 2: ESC, BEL, newline and DEL must turn into '?',
    // while 0xe9 and "#C" are kept.
    roster.replace(2, 12, "A\x1b[2J\x07\nB\x7f\xe9#C");
    fake_game().from_server = forged(kPacketRoster, roster, false);
    step();
    EXPECT_STREQ(slot(0).name, "A?[2J??B?\xe9#C");

    // ESC, BEL, newline and carriage return become '?'. "%s" and 0xe9 pass through unchanged.
    fake_game().from_server = chat_bytes("#C6668Bob#C4448: #C8888x\x1b]0;owned\x07\ny %s\r\xe9");
    step();
    EXPECT_EQ(game->chat.lines[0], "#C6668Bob#C4448: #C8888x?]0;owned??y %s?\xe9");
}

TEST_F(ClientPlayTest, ClientPacketsFromTheHostOnlyPrintTheWrongSideLine)
{
    welcomed(1);
    ctPhysicsObject body;
    czrpPostMovement movement(body);
    const struct {
        std::string bytes;
        const char* printed;
    } cases[] = {
        {bare_bytes(kPacketClientQuit), "ERROR: Client quit packed recieved in client mode\n"},
        {bare_bytes(kPacketRequestReset), "ERROR: Request Reset packed recieved in client mode\n"},
        {wire_of(movement), "ERROR: Post Movement packed recieved in client mode\n"},
        {join_bytes("Eve"), ""},
    };
    // These are packets a host should receive. Here each one only prints its line (the join prints
    // nothing), our slot stays 1, and no slot is taken.
    for (const auto& c : cases) {
        fake_game().from_server = c.bytes;
        EXPECT_EQ(step(), c.printed);
        EXPECT_EQ(game->own_slot, 1);
        for (int s = 0; s < kPlayerSlots; ++s) EXPECT_EQ(slot(s).state, kSlotFree);
    }
}

// Roster entries as a host could forge them: a name without terminator, a species out of range.
TEST_F(ClientPlayTest, TheRosterIsCopiedWithNamesTerminatedAndSpeciesChecked)
{
    welcomed(1);
    // The state is at entry offset 0 (2 means in use), the name at 2, species at 40 and rank at
    // 58. Slot 0's name has no terminator and slot 1's species 7 is out of range.
    std::string payload(kPlayerSlots * 64, '\0');
    payload[0] = 2;  // slot 0 in use
    payload.replace(2, 32, std::string(32, 'z'));
    payload[40] = 1;
    payload[64] = 2;  // slot 1 in use
    payload.replace(66, 3, "Ann");
    payload[64 + 40] = 7;
    payload[64 + 58] = 3;
    fake_game().from_server = forged(kPacketRoster, payload, false);
    step();
    EXPECT_EQ(slot(0).state, kSlotInUse);
    EXPECT_EQ(std::string(slot(0).name), std::string(31, 'z'));
    EXPECT_EQ(slot(0).species, 1);
    EXPECT_EQ(slot(1).state, kSlotInUse);
    EXPECT_STREQ(slot(1).name, "Ann");
    EXPECT_EQ(slot(1).species, 0);
    EXPECT_EQ(slot(1).rank, 3);
    EXPECT_EQ(slot(2).state, kSlotFree);
}

// The load announces exactly as many carts as it carries. node_count defaults to 20, which builds
// a track; the seed is fixed at 1234.
std::string racetrack_bytes(const std::vector<std::shared_ptr<czrCar>>& carts, int16_t node_count = 20)
{
    TrackLoadRecord track;
    track.node_count = node_count;
    track.seed = 1234;
    czrpRacetrackLoad load(track, uint32_t(carts.size()));
    for (const auto& cart : carts) load.append_cart(*cart);
    return wire_of(load);
}

std::shared_ptr<czrCar> cart(uint8_t owner, uint32_t sync_id)
{
    // The owner is cast to int8_t, so owners such as 200 reach the wire as their low byte.
    auto car = std::make_shared<czrCar>(cVector3D(), cQuaternion(), int8_t(owner), 0);
    car->sync_id = sync_id;
    return car;
}

TEST_F(ClientPlayTest, ARacetrackLoadBuildsTheCartsAndTheTrackAndEntersTheRace)
{
    welcomed(1);
    fake_game().from_server = racetrack_bytes({cart(0, 11), cart(1, 12)});
    // 214 = 16 header + 16 bytes of words and count + 2 carts of 91 bytes.
    ASSERT_EQ(fake_game().from_server.size(), 214u);
    const std::string printed = step();
    EXPECT_EQ(game->program_state, kStateClientRace);
    EXPECT_EQ(game->track_params.node_count, 20);
    EXPECT_EQ(game->track_params.seed, 1234);
    ASSERT_NE(game->track, nullptr);
    EXPECT_EQ(game->track->params().seed, 1234);
    EXPECT_NE(printed.find("Spawning ship: 11\nSpawning ship: 12\n"), std::string::npos) << printed;
    // Only our own slot (1) records its cart's id. Slot 0 stays 0 even though cart 11 names it as
    // owner.
    EXPECT_EQ(slot(1).car_sync_id, 12u);
    EXPECT_EQ(slot(0).car_sync_id, 0u);
    ASSERT_NE(cartRegistry.find(12), nullptr);
    ASSERT_NE(cartRegistry.find(11), nullptr);
    EXPECT_NE(cartRegistry.find(12)->controller, nullptr) << "our own cart is driven from our controls";
    EXPECT_EQ(cartRegistry.find(11)->controller, nullptr);
    EXPECT_EQ(game->chat.lines[0], "#C6668(Toggle Music with M)");
    EXPECT_EQ(game->music_position, 0);
}

TEST_F(ClientPlayTest, ACartIdSentTwiceInOneLoadIsSpawnedOnce)
{
    welcomed(1);
    // Id 11 is sent twice, with different owners. The second copy is skipped and only one spawn
    // line is printed.
    fake_game().from_server = racetrack_bytes({cart(0, 11), cart(1, 11), cart(1, 12)});
    const std::string printed = step();
    EXPECT_EQ(count_of(printed, "Spawning ship: 11\n"), 1) << printed;
    EXPECT_EQ(cartRegistry.objects.count(), 2u);
    ASSERT_NE(cartRegistry.find(11), nullptr);
    EXPECT_EQ(cartRegistry.find(11)->owner_slot, 0) << "the first cart of the id stays";
}

// A host may send load after load without a return to the lobby between
// them: each replaces the race before, so no load leaves more carts than it
// carries, even one whose track cannot be built.
TEST_F(ClientPlayTest, ALoadInTheRaceReplacesTheCartsOfTheRaceBefore)
{
    welcomed(1);
    fake_game().from_server = racetrack_bytes({cart(0, 11), cart(1, 12)});
    step();
    ASSERT_EQ(game->program_state, kStateClientRace);
    // A projectile registered by hand, to show that the next load clears projectiles as well as
    // carts.
    czrProjectile* shot = new czrProjectile;
    shot->sync_id = 5;
    projectileRegistry.register_object(shot);

    fake_game().from_server = racetrack_bytes({cart(2, 21), cart(1, 22), cart(0, 23)});
    const std::string printed = step();
    EXPECT_EQ(count_of(printed, "Spawning ship"), 3) << printed;
    EXPECT_EQ(game->program_state, kStateClientRace);
    EXPECT_EQ(cartRegistry.objects.count(), 3u);
    EXPECT_EQ(cartRegistry.find(11), nullptr);
    EXPECT_EQ(cartRegistry.find(12), nullptr);
    EXPECT_EQ(projectileRegistry.find(5), nullptr);
    EXPECT_EQ(slot(1).car_sync_id, 22u);
    ASSERT_NE(cartRegistry.find(22), nullptr);
    EXPECT_NE(cartRegistry.find(22)->controller, nullptr);

    // A node count of 0 cannot build a track, so the client returns to the lobby with no carts at
    // all.
    fake_game().from_server = racetrack_bytes({cart(1, 31)}, 0);
    step();
    EXPECT_EQ(game->program_state, kStateClientLobby);
    EXPECT_EQ(cartRegistry.objects.count(), 0u);
}

TEST_F(ClientPlayTest, ATrackThatCannotBeBuiltKeepsTheClientInTheLobby)
{
    // Counts below 3, above 1024 and negative are all refused, each with one error line.
    for (int16_t nodes : {int16_t(0), int16_t(2), int16_t(1025), int16_t(-1)}) {
        // The state is reset each round, and the client is welcomed again before each load.
        game->program_state = kStateClientLobby;
        welcomed(1);
        fake_game().from_server = racetrack_bytes({cart(1, 12)}, nodes);
        const std::string printed = step();
        EXPECT_EQ(game->program_state, kStateClientLobby) << nodes;
        EXPECT_EQ(game->track, nullptr) << nodes;
        EXPECT_EQ(count_of(printed, "ERROR: Track node count out of range"), 1) << printed;
    }
}

TEST_F(ClientPlayTest, AnOwnerOutsideTheSlotsOwnsNoCartOfOurs)
{
    // A welcome naming kNoOwner leaves the client without a slot. The carts' owners, kNoOwner and
    // 200, then map to no slot of ours.
    welcomed(kNoOwner);
    ASSERT_EQ(game->own_slot, kNoSlot);
    fake_game().from_server = racetrack_bytes({cart(kNoOwner, 11), cart(200, 12)});
    step();
    for (int s = 0; s < kPlayerSlots; ++s) EXPECT_EQ(slot(s).car_sync_id, 0u);
}

TEST_F(ClientPlayTest, ShortOrPoisonedRacePacketsAreDropped)
{
    std::string four_carts_in_two = racetrack_bytes({cart(0, 1), cart(1, 2)});
    // The header is 16 bytes and the six words take 12 more, so this byte is the count's low byte:
    // 4 announced, 2 present.
    four_carts_in_two[16 + 12] = 4;
    // 12 zero bytes of words, a little-endian count of 17, and then 17 whole 91-byte carts, so
    // only the limit of 16 can refuse it.
    std::string seventeen(12, '\0');
    seventeen += std::string("\x11\0\0\0", 4) + std::string(17 * 91, '\0');
    std::shared_ptr<czrCar> poisoned = cart(1, 2);
    poisoned->position.y = INFINITY;
    czrpImpulse impulse(cVector3D(0, NAN, 0));
    czrTeleport place;
    place.rotation.w = INFINITY;
    czrpCarTeleport teleport(place);
    const struct {
        const char* what;
        std::string bytes;
        const char* printed;
    } cases[] = {
        {"racetrack count above the carts", four_carts_in_two,
         "ERROR: Dropped packet of Type 30002: cart count does not fit\n"},
        {"racetrack count above 16", forged(kPacketRacetrackLoad, seventeen, true),
         "ERROR: Dropped packet of Type 30002: cart count does not fit\n"},
        {"racetrack without its words", forged(kPacketRacetrackLoad, std::string(8, '\0'), true),
         "ERROR: Dropped packet of Type 30002: too short\n"},
        {"update cars short of its ranks", forged(kPacketUpdateCars, std::string(4 + 10, '\0'), true),
         "ERROR: Dropped packet of Type 30012: too short\n"},
        {"racetrack with a cart out of this world", racetrack_bytes({cart(0, 1), poisoned}),
         "ERROR: Dropped packet of Type 30002: value not finite\n"},
        {"update cars announcing a cart",
         forged(kPacketUpdateCars, std::string("\1\0\0\0", 4) + std::string(16, 5), true),
         "ERROR: Dropped packet of Type 30012: too short\n"},
        {"impulse", wire_of(impulse), "ERROR: Dropped packet of Type 30013: value not finite\n"},
        {"teleport", wire_of(teleport), "ERROR: Dropped packet of Type 30011: value not finite\n"},
        {"short projectile spawn", forged(kPacketProjectileSpawn, std::string(100, '\0'), true),
         "ERROR: Dropped packet of Type 30007: too short\n"},
    };
    // Each case runs on a fresh, just-welcomed client. Staying in the lobby with every rank still
    // 0 shows that nothing from the dropped packet was applied.
    for (const auto& c : cases) {
        SetUp();
        welcomed(1);
        fake_game().from_server = c.bytes;
        EXPECT_EQ(step(), c.printed) << c.what;
        EXPECT_EQ(game->program_state, kStateClientLobby) << c.what;
        for (int s = 0; s < kPlayerSlots; ++s) EXPECT_EQ(slot(s).rank, 0) << c.what;
        TearDown();
    }
    SetUp();
}

// 1e300 is finite as a double but infinite in the floats our cart is kept
// and posted in: such an impulse or teleport is refused like a NaN one.
TEST_F(ClientPlayTest, AnImpulseOrTeleportBeyondAFloatIsRefusedAndOurCartStaysFinite)
{
    welcomed(1);
    fake_game().from_server = racetrack_bytes({cart(0, 11), cart(1, 12)});
    step();
    czrCar* own = cartRegistry.find(12);
    ASSERT_NE(own, nullptr);
    // An impulse that fits a float is applied first, giving a known velocity that the refused
    // packets must leave unchanged.
    czrpImpulse push(cVector3D(6, 0, 0));
    fake_game().from_server = wire_of(push);
    EXPECT_EQ(step(), "");
    EXPECT_EQ(own->velocity.x, 1) << "an impulse of 6 moves a cart of mass 6 at 1";

    czrpImpulse huge(cVector3D(1e300, 0, 0));
    czrTeleport far;
    far.sync_id = 12;
    far.position = cVector3D(1e300, 0, 0);
    czrpCarTeleport away(far);
    const struct {
        const char* what;
        std::string bytes;
        const char* printed;
    } cases[] = {
        {"impulse", wire_of(huge), "ERROR: Dropped packet of Type 30013: value not finite\n"},
        {"teleport", wire_of(away), "ERROR: Dropped packet of Type 30011: value not finite\n"},
    };
    for (const auto& c : cases) {
        fake_game().from_server = c.bytes;
        EXPECT_EQ(step(), c.printed) << c.what;
        EXPECT_EQ(own->velocity.x, 1) << c.what;
        EXPECT_EQ(own->position.x, 0) << c.what;
        // The cart is copied into a plain body and read back through a movement packet, the same
        // check a host's reader applies.
        const ctPhysicsObject body(*own);
        ctPhysicsObject posted;
        EXPECT_TRUE(czrpPostMovement(body).read(&posted)) << c.what << ": the body we post is finite";
    }
}

// Race frames of a tenth of a second: how many movement posts went to the
// host, and how many of them carry a body finite in every float.
int finite_posts_over(cGame* game, float seconds, int* posts)
{
    fake_game().sends.clear();
    for (float t = 0; t < seconds; t += 0.1f) game->update_race(0.1f, false);
    int finite = 0;
    *posts = 0;
    for (const FakeSend& send : fake_game().sends) {
        if (send.type() != kPacketPostMovement) continue;
        ++*posts;
        ctPhysicsObject body;
        const std::string form = payload_of(send);
        if (form.size() >= size_t(ctPhysicsObject::kSerializedSize) &&
            body.deserialize(form.data()) == ctPhysicsObject::kSerializedSize)
            ++finite;
    }
    return finite;
}

// Impulses each within a float that add up past it, and a velocity near a
// float's maximum that would carry the cart past it within seconds: the cart
// stops where it still fits, and every post to the host stays finite.
TEST_F(ClientPlayTest, ImpulsesThatAddUpNearAFloatsMaximumLeaveEveryPostFinite)
{
    welcomed(1);
    fake_game().from_server = racetrack_bytes({cart(0, 11), cart(1, 12)});
    step();
    slot(1).state = kSlotInUse;
    czrCar* own = cartRegistry.find(12);
    ASSERT_NE(own, nullptr);
    for (int i = 0; i < 3; ++i) {
        // 3e38 fits in a float, but three such pushes sum to 9e38. On a mass of 6 that gives a
        // velocity of 1.5e38.
        czrpImpulse push(cVector3D(3e38, 0, 0));
        fake_game().from_server = wire_of(push);
        EXPECT_EQ(step(), "");
    }
    EXPECT_EQ(own->velocity.x, 1.5e38) << "three of 3e38 on a cart of mass 6";
    int posts = 0;
    // Every post counted must also be a finite one.
    EXPECT_EQ(finite_posts_over(game.get(), 4, &posts), posts);
    EXPECT_GE(posts, 20);
    EXPECT_GT(own->position.x, 3e38) << "it drove on until a step would leave a float";
    // The cart stops entirely when it halts at the edge of a float.
    EXPECT_EQ(own->velocity.length(), 0);

    // Further pushes once the cart has stopped must still leave every post finite.
    for (int i = 0; i < 3; ++i) {
        czrpImpulse push(cVector3D(3e38, 0, 0));
        fake_game().from_server = wire_of(push);
        step();
    }
    EXPECT_EQ(finite_posts_over(game.get(), 1, &posts), posts);
}

// Every push divides by a cart's mass: a load whose mass is no positive
// normal number is refused, and the race before goes on with its own carts.
TEST_F(ClientPlayTest, ALoadWithAMassNoPushCanDivideByIsRefused)
{
    const struct {
        const char* what;
        float mass;
        const char* printed;
    } cases[] = {
        {"the smallest float", std::numeric_limits<float>::denorm_min(),
         "ERROR: Dropped packet of Type 30002: mass not a positive normal number\n"},
        {"a subnormal", 1e-39f, "ERROR: Dropped packet of Type 30002: mass not a positive normal number\n"},
        {"zero", 0.0f, "ERROR: Dropped packet of Type 30002: mass not a positive normal number\n"},
        {"below zero", -6.0f, "ERROR: Dropped packet of Type 30002: mass not a positive normal number\n"},
        {"infinite", INFINITY, "ERROR: Dropped packet of Type 30002: value not finite\n"},
    };
    for (const auto& c : cases) {
        SetUp();
        welcomed(1);
        fake_game().from_server = racetrack_bytes({cart(0, 11), cart(1, 12)});
        step();
        slot(1).state = kSlotInUse;
        std::shared_ptr<czrCar> light = cart(1, 22);
        light->mass = c.mass;
        fake_game().from_server = racetrack_bytes({cart(0, 21), light});
        EXPECT_EQ(step(), c.printed) << c.what;
        czrCar* own = cartRegistry.find(12);
        ASSERT_NE(own, nullptr) << c.what;
        EXPECT_EQ(cartRegistry.find(22), nullptr) << c.what;

        czrpImpulse push(cVector3D(1, 0, 0));
        fake_game().from_server = wire_of(push);
        step();
        // The refused load leaves the earlier cart of mass 6, so a push of 1 gives it 1/6.
        EXPECT_DOUBLE_EQ(own->velocity.x, 1.0 / 6) << c.what;
        int posts = 0;
        EXPECT_EQ(finite_posts_over(game.get(), 1, &posts), posts) << c.what;
        EXPECT_GE(posts, 5) << c.what;
        TearDown();
    }
    SetUp();
}

TEST_F(ClientPlayTest, CarUpdatesSetTheRanks)
{
    welcomed(1);
    czrpUpdateCars update(0, 0);
    uint8_t ranks[kPlayerSlots] = {1, 0, 2};
    update.append_ranks(ranks);
    fake_game().from_server = wire_of(update);
    // 36 = 16 header + 4 bytes of counts + 16 rank bytes.
    ASSERT_EQ(fake_game().from_server.size(), 36u);
    step();
    EXPECT_EQ(slot(0).rank, 1);
    EXPECT_EQ(slot(1).rank, 0);
    EXPECT_EQ(slot(2).rank, 2);
}

TEST_F(ClientPlayTest, NextLapAndBackToLobby)
{
    welcomed(1);
    game->program_state = kStateClientRace;
    czrpNextLap lap(2);
    fake_game().from_server = wire_of(lap);
    step();
    // The packet carries 2, and the chat shows "LAP 3".
    EXPECT_EQ(game->chat.lines[0], "#C0888LAP 3");
    fake_game().from_server = bare_bytes(kPacketBackToLobby);
    step();
    EXPECT_EQ(game->program_state, kStateClientLobby);
    EXPECT_EQ(game->music_position, -1);
}

TEST_F(ClientPlayTest, AJoinStartForgetsTheEarlierServer)
{
    cVantorNetConnection& link = slot(0).link;
    link.stream.assign(20, 'x');
    // A stale packet and stale stream bytes from an earlier server, which on_client_joined must
    // discard.
    link.received.insert(new czrpBare(kPacketBooted));
    link.silence = 3;
    link.timed_out = true;
    game->repost_count = 4;
    game->client_keepalive_timer = 0.7f;
    game->on_client_joined();
    EXPECT_TRUE(link.stream.empty());
    EXPECT_EQ(link.received.count(), 0u);
    EXPECT_EQ(link.silence, 0.0f);
    EXPECT_FALSE(link.timed_out);
    EXPECT_EQ(game->repost_count, 0);
    EXPECT_EQ(game->client_keepalive_timer, 0.0f);
    // Starts as true, so a step that left the flag untouched would still be caught.
    bool leave = true;
    EXPECT_EQ(step(0.01f, 1, &leave), "");
    EXPECT_FALSE(leave);
}

// A frame spends on the host's packets no more than its share of its time
// (none in a frame of no time), and takes no more than its bound of them
// from the stream; the rest come whole and in order in later frames.
TEST_F(ClientPlayTest, AFrameHandlesTheHostsPacketsWithinItsShareAndTheRestLater)
{
    welcomed(1);
    game->add_chat_line("before");
    for (int line = 1; line <= 100; ++line) fake_game().from_server += chat_bytes(std::to_string(line));
    const struct {
        float dt;
        const char* newest;
    } frames[] = {{0.0f, "before"}, {1.0f, "65"}, {0.0f, "65"}, {1.0f, "100"}};
    for (const auto& frame : frames) {
        bool leave = true;
        step(frame.dt, 1, &leave);
        EXPECT_FALSE(leave);
        EXPECT_EQ(game->chat.lines[0], frame.newest) << "after a frame of " << frame.dt << " s";
    }
}

// A packet that takes longer than its frame's share is paid for by the
// frames after it: they handle nothing until their shares make up for it.
TEST_F(ClientPlayTest, APacketThatOverrunsItsShareHoldsTheNextOnesUntilLaterFramesPayForIt)
{
    welcomed(1);
    const float dt = 0.1f;
    // A race load's start of its music takes three and a half frames' shares.
    fake_game().play_music_seconds = 3.5 * kHostPacketShare * dt;
    fake_game().from_server = racetrack_bytes({cart(0, 11), cart(1, 12)}) + chat_bytes("after");
    step(dt);
    ASSERT_EQ(game->program_state, kStateClientRace);
    int frames = 1;
    // frames starts at 1 to count the load's frame, so 4 means "after" appeared in the fourth
    // frame.
    for (; frames < 10 && game->chat.lines[0] != "after"; ++frames) step(dt);
    EXPECT_EQ(frames, 4) << "the load overran its own frame's share by two and a half: the next two frames pay for it";
}

// Once the particles fill the system, a burst draws no random numbers for
// particles the system would refuse.
TEST_F(ClientPlayTest, ABurstIntoAFullSystemDrawsNothing)
{
    welcomed(1);
    // Adds particles until the system takes no more, so the burst below has no room at all.
    while (game->particles.takes_received())
        game->particles.add_received(cVector3D(), cVector3D(), cColor(1, 1, 1, 1), 1, 0.1f);
    // Seeds the generator, lets the burst run, then reads the next value. Reseeding and comparing
    // with the first draw shows whether the burst consumed any numbers.
    __mRandom_srand(77);
    fake_game().from_server = burst_bytes(1);
    step();
    const int next = __mRandom_rand();
    __mRandom_srand(77);
    EXPECT_EQ(next, __mRandom_rand()) << "the burst drew for particles the full system refused";
    EXPECT_EQ(game->particles.count(), kReceivedFill);
}

TEST_F(ClientPlayTest, LeavingTellsTheHost)
{
    welcomed(1);
    // Leaving sends one quit packet, resets the join phase and returns to the menu.
    game->leave_as_client();
    EXPECT_EQ(fake_game().count_sent(kAllConnections, kPacketClientQuit), 1);
    EXPECT_EQ(game->join_phase, 0);
    EXPECT_EQ(game->program_state, kStateMenu);
}

}  // namespace
