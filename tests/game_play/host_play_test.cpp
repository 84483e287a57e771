// The host's network step against the fake network: joins and refusals,
// boots, chat relay, and what a client may not make the host do.
#include <algorithm>
#include <cmath>
#include <functional>

#include "tests/game_play/game_fixture.h"

namespace {

// Helpers drive the host's network step against fake peers. connect queues bytes on a transport
// id, step runs frames and returns what they printed, and joined seats a peer by name.
class HostPlayTest : public HostFixture {
protected:

    // Frames of the host's step; what they printed.
    std::string step(float dt = 0.01f, int frames = 1)
    {
        // Output is captured around all the frames, so the result holds everything the run
        // printed.
        testing::internal::CaptureStdout();
        for (int i = 0; i < frames; ++i) server_network_update(game.get(), &dt);
        return testing::internal::GetCapturedStdout();
    }

    void connect(uint16_t id, const std::string& bytes)
    {
        // Bytes are appended, not replaced, so several calls deliver one stream in pieces, as the
        // split-join tests need.
        fake_game().peers[id].active = true;
        fake_game().peers[id].pending += bytes;
    }

    // A peer on id that joined under name; the join's sends are forgotten.
    int joined(uint16_t id, const char* name)
    {
        connect(id, join_bytes(name));
        step();
        // Clearing the sends makes later counts see only traffic after the join. The slot is then
        // found by name among in-use slots, giving -1 if the join was not seated.
        fake_game().sends.clear();
        for (int s = 0; s < kPlayerSlots; ++s)
            if (slot(s).state == kSlotInUse && strcmp(slot(s).name, name) == 0) return s;
        return -1;
    }

    void occupy(int index, uint16_t state, const char* name, uint16_t id = kAllConnections)
    {
        // The connection id and the send id are set together. The default kAllConnections leaves
        // the slot without a peer.
        slot(index).state = state;
        copy_player_name(slot(index).name, name);
        slot(index).link.connection_id = id;
        slot(index).link.send_id = id;
    }

    bool was_dropped(uint16_t id) const
    {
        // The fake keeps every drop until the list is cleared, so this answers whether the id was
        // dropped at any time since then.
        for (uint16_t dropped : fake_game().dropped)
            if (dropped == id) return true;
        return false;
    }
};

TEST_F(HostPlayTest, HostingFillsOurOwnRecord)
{
    // The host sits in slot 0 with no connection of its own, and host_slot stays kNoSlot.
    EXPECT_EQ(game->own_slot, 0);
    EXPECT_EQ(game->host_slot, kNoSlot);
    EXPECT_EQ(slot(0).state, kSlotInUse);
    EXPECT_STREQ(slot(0).name, "Host");
    EXPECT_EQ(slot(0).link.connection_id, kAllConnections);
    for (int s = 1; s < kPlayerSlots; ++s) EXPECT_EQ(slot(s).state, kSlotFree);
}

TEST_F(HostPlayTest, AJoinGetsAWelcomeAndTheRoster)
{
    // Ann asks for species 1 from id 3; slot 1 is the first free one after the host.
    connect(3, join_bytes("Ann", 1));
    EXPECT_EQ(step(), "join request from 127.0.0.1 ... Ann joined in slot 1\n");
    EXPECT_EQ(slot(1).state, kSlotInUse);
    EXPECT_STREQ(slot(1).name, "Ann");
    EXPECT_EQ(slot(1).species, 1);
    EXPECT_EQ(slot(1).link.connection_id, 3);
    EXPECT_EQ(slot(1).link.send_id, 3);
    const std::vector<uint16_t> types = fake_game().types_sent_to(3);
    ASSERT_GE(types.size(), 2u);
    EXPECT_EQ(types[0], kPacketWelcome);
    EXPECT_EQ(types[1], kPacketRoster);
    // The welcome: welcome word 0, the slot given, our own slot.
    EXPECT_EQ(payload_of(fake_game().sends[0]), std::string("\0\0\1\0\0\0", 6));
}

struct JoinCase {
    const char* what;
    // Sets up the slots before the step, so each row can describe a different room.
    void (*prepare)(cGame* game);
    uint16_t program_state;
    const char* printed;
    int slot;  // where the joiner sits, -1 when refused
    bool booted;  // a 104 went to the peer
    // True when id 5 was dropped during this one step. A peer refused during the race is booted
    // but not dropped at once; the five-second limit drops it later.
    bool dropped;
};

void fill_all_slots(cGame* game)
{
    // Slots 1 to 15 become P1 to P15 on ids 21 to 35; with the host in slot 0 no slot is free.
    for (int s = 1; s < kPlayerSlots; ++s) {
        game->players[s].state = kSlotInUse;
        copy_player_name(game->players[s].name, ("P" + std::to_string(s)).c_str());
        game->players[s].link.connection_id = uint16_t(20 + s);
    }
}

// A left slot with the joiner's name is reused as a rejoin, even when a lower slot is free, as
// slot 4 is chosen here. A name held by any in-use slot, the host's included, is booted and
// dropped. A left slot under another name is taken as a fresh join only when no free slot remains,
// as slot 7 shows.
const JoinCase joinCases[] = {
    {"fresh", [](cGame*) {}, kStateHostLobby, "join request from 127.0.0.1 ... Ann joined in slot 1\n", 1, false,
     false},
    {"rejoin after a quit",
     [](cGame* game) {
         game->players[1].state = kSlotInUse;
         copy_player_name(game->players[1].name, "Bob");
         game->players[1].link.connection_id = 9;
         game->players[4].state = kSlotLeft;
         copy_player_name(game->players[4].name, "Ann");
     },
     kStateHostLobby, "join request from 127.0.0.1 ... Ann rejoined in slot 4\n", 4, false, false},
    {"name in use",
     [](cGame* game) {
         game->players[2].state = kSlotInUse;
         copy_player_name(game->players[2].name, "Ann");
         game->players[2].link.connection_id = 9;
     },
     kStateHostLobby, "join request from 127.0.0.1 ... name Ann is already registered ... booted\n", -1, true, true},
    {"the host's own name",
     [](cGame* game) { copy_player_name(game->players[0].name, "Ann"); }, kStateHostLobby,
     "join request from 127.0.0.1 ... name Ann is already registered ... booted\n", -1, true, true},
    {"all sixteen in use", fill_all_slots, kStateHostLobby,
     "join request from 127.0.0.1 ... no available slots ... booted\n", -1, true, true},
    {"only a left slot",
     [](cGame* game) {
         fill_all_slots(game);
         game->players[7].state = kSlotLeft;
         game->players[7].link.connection_id = kAllConnections;
     },
     kStateHostLobby, "join request from 127.0.0.1 ... Ann joined in slot 7\n", 7, false, false},
    {"during the race", [](cGame*) {}, kStateHostRace, "...game in progress: booted\n", -1, true, false},
};

TEST_F(HostPlayTest, JoinRules)
{
    for (const JoinCase& c : joinCases) {
        // A fresh fixture per case. SetUp is called again after the loop because the framework
        // runs TearDown once the body ends.
        SetUp();
        c.prepare(game.get());
        game->program_state = c.program_state;
        connect(5, join_bytes("Ann"));
        EXPECT_EQ(step(), c.printed) << c.what;
        if (c.slot >= 0) {
            EXPECT_EQ(slot(c.slot).state, kSlotInUse) << c.what;
            EXPECT_STREQ(slot(c.slot).name, "Ann") << c.what;
            EXPECT_EQ(slot(c.slot).link.connection_id, 5) << c.what;
            EXPECT_EQ(fake_game().count_sent(5, kPacketWelcome), 1) << c.what;
        } else {
            EXPECT_EQ(fake_game().count_sent(5, kPacketWelcome), 0) << c.what;
        }
        EXPECT_EQ(fake_game().count_sent(5, kPacketBooted), c.booted ? 1 : 0) << c.what;
        EXPECT_EQ(was_dropped(5), c.dropped) << c.what;
        TearDown();
    }
    SetUp();
}

TEST_F(HostPlayTest, AJoinsNameAndSpeciesAreChecked)
{
    // A 32-byte name field with no terminator is cut to 31 characters. The next byte, 'n', is the
    // species byte, which is not kept: species becomes 0.
    std::string payload(33, 'n');  // no terminator in the name, species byte 'n'
    connect(2, forged(kPacketRequestJoin, payload + std::string(3, '\0'), false));
    EXPECT_EQ(step(), "join request from 127.0.0.1 ... " + std::string(31, 'n') + " joined in slot 1\n");
    EXPECT_EQ(std::string(slot(1).name), std::string(31, 'n'));
    EXPECT_EQ(slot(1).species, 0);
}

// A partial join (40 of its bytes), a chat line before any join, and junk: none seats, is answered
// or is dropped at once.
TEST_F(HostPlayTest, BytesFromANewPeerThatAreNoWholeJoinSeatNobody)
{
    const struct {
        const char* what;
        std::string bytes;
        const char* printed;
    } cases[] = {
        {"a join whose rest is still on its way", join_bytes("Ann").substr(0, 40), ""},
        {"a chat line", chat_bytes("hello"), ""},
        {"junk", std::string(60, 'j'), ""},
    };
    for (const auto& c : cases) {
        SetUp();
        connect(6, c.bytes);
        EXPECT_EQ(step(), c.printed) << c.what;
        for (int s = 1; s < kPlayerSlots; ++s) EXPECT_EQ(slot(s).state, kSlotFree) << c.what;
        EXPECT_TRUE(fake_game().sends.empty()) << c.what;
        EXPECT_FALSE(was_dropped(6)) << c.what;
        TearDown();
    }
    SetUp();
}

TEST_F(HostPlayTest, APeerThatReadsNothingIsDropped)
{
    // A peer that is closed and has nothing to read is dropped and made inactive in the same step.
    fake_game().peers[8].active = true;
    fake_game().peers[8].closed = true;
    step();
    EXPECT_TRUE(was_dropped(8));
    EXPECT_FALSE(fake_game().peers[8].active);
}

TEST_F(HostPlayTest, ASilentClientIsBootedAfterFiveSeconds)
{
    ASSERT_EQ(joined(4, "Ann"), 1);
    // After five one-second frames the silence reaches 5.0 and Ann stays. The sixth second boots
    // her, and later frames print nothing, so the boot happens once.
    EXPECT_EQ(step(1.0f, 5), "");
    EXPECT_EQ(slot(1).state, kSlotInUse);
    EXPECT_EQ(step(1.0f), "Booting inactive client Ann [1]!\n");
    EXPECT_EQ(slot(1).state, kSlotLeft);
    EXPECT_EQ(slot(1).link.connection_id, kAllConnections);
    EXPECT_EQ(slot(1).link.send_id, kAllConnections);
    EXPECT_TRUE(was_dropped(4));
    EXPECT_EQ(step(1.0f, 3), "");
}

// No quit came, but the transport finds the connection closed: the slot is
// freed at once, as after five seconds of silence, and the name can rejoin.
TEST_F(HostPlayTest, AJoinedPeerWhoseConnectionClosesIsBootedAtOnce)
{
    ASSERT_EQ(joined(4, "Ann"), 1);
    ASSERT_EQ(joined(5, "Bob"), 2);
    fake_game().peers[4].closed = true;
    EXPECT_EQ(step(), "Booting inactive client Ann [1]!\n");
    EXPECT_EQ(slot(1).state, kSlotLeft);
    EXPECT_EQ(slot(1).link.connection_id, kAllConnections);
    EXPECT_EQ(slot(1).link.send_id, kAllConnections);
    EXPECT_TRUE(was_dropped(4));
    EXPECT_EQ(fake_game().count_sent(5, kPacketRoster), 2);
    EXPECT_EQ(slot(2).state, kSlotInUse);

    // A rejoin on a new id must clear the earlier peer_closed, or the next step would boot Ann
    // again.
    connect(6, join_bytes("Ann"));
    EXPECT_EQ(step(), "join request from 127.0.0.1 ... Ann rejoined in slot 1\n");
    EXPECT_FALSE(slot(1).link.peer_closed);
    EXPECT_EQ(step(), "");
    EXPECT_EQ(slot(1).state, kSlotInUse);
}

// TCP is a stream: a join request may come in pieces, as a relay splits it,
// and the host seats it the frame the last of its 49 bytes comes, however
// late within the five seconds. Its padding and what the peer sends after it
// reach the seated connection, whose first packet here is a chat line.
TEST_F(HostPlayTest, AJoinThatComesInPiecesIsSeatedWhenItsLastByteComes)
{
    // The 49-byte request is sent in the pieces that each case's cuts give, with frames between
    // the pieces.
    const std::string request = join_bytes("Ann");
    const struct {
        const char* what;
        std::vector<size_t> cuts;  // where the pieces end before the last
        int frames_between;        // of a tenth of a second
    } cases[] = {
        {"16 bytes, then 36", {16}, 3},
        {"20 bytes, then 32 three seconds later", {20}, 30},
        {"a byte a frame", [] {
             std::vector<size_t> every;
             for (size_t at = 1; at < kRequestJoinWireSize; ++at) every.push_back(at);
             return every;
         }(), 0},
        {"the header in three pieces", {3, 9, 14}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        size_t from = 0;
        std::string printed;
        // Each piece is followed by 1 + frames_between frames of 0.1 s. For example, {20} with 30
        // frames sends 20 bytes and waits 3.1 s before the rest, still inside the five seconds.
        for (size_t cut : c.cuts) {
            connect(3, request.substr(from, cut - from));
            from = cut;
            printed += step(0.1f, 1 + c.frames_between);
        }
        EXPECT_EQ(printed, "");
        EXPECT_EQ(slot(1).state, kSlotFree);
        EXPECT_FALSE(was_dropped(3));
        // The last piece and a chat line arrive in one read. The chat must stay queued for the
        // seated connection and be forwarded on the next step, not during the join.
        connect(3, request.substr(from) + chat_bytes("hi"));
        EXPECT_EQ(step(0.1f), "join request from 127.0.0.1 ... Ann joined in slot 1\n");
        EXPECT_EQ(slot(1).link.connection_id, 3);
        EXPECT_EQ(fake_game().count_sent(3, kPacketWelcome), 1);
        EXPECT_EQ(step(0.1f), "forwarding chat: #C6668Ann#C4448: #C8888hi\n");
        TearDown();
    }
    SetUp();
}

// What cannot begin a request is dropped, so a join that comes after it is
// seated; one that never comes whole is said to be short when its time is up.
TEST_F(HostPlayTest, BytesThatCannotBeginAJoinAreDroppedAndAShortOneIsNamedAtItsEnd)
{
    // Twenty bytes that cannot begin a request are dropped, so the whole join in the next read is
    // seated.
    connect(3, std::string(20, 'j'));
    EXPECT_EQ(step(0.1f), "");
    connect(3, join_bytes("Ann"));
    EXPECT_EQ(step(0.1f), "join request from 127.0.0.1 ... Ann joined in slot 1\n");

    std::string other_type = join_bytes("Bob");
    // Changing byte 8 gives a header that is not a join, and its first 12 bytes are dropped. Bob's
    // whole join that follows is seated in slot 2.
    other_type[8] = char(0x22);
    connect(5, other_type.substr(0, 12));
    EXPECT_EQ(step(0.1f), "");
    connect(5, join_bytes("Bob"));
    EXPECT_EQ(step(0.1f), "join request from 127.0.0.1 ... Bob joined in slot 2\n");

    connect(6, join_bytes("Cid").substr(0, 40));
    std::string printed;
    for (int frame = 0; frame < 60 && !was_dropped(6); ++frame) {
        // Keep-alives keep Ann and Bob from the silence boot while Cid's 40 bytes wait. The only
        // thing printed, once Cid's time is up, is the short-packet error.
        for (uint16_t seated : {3, 5}) fake_game().peers[seated].pending += bare_bytes(kPacketKeepAlive);
        printed += step(0.1f);
    }
    EXPECT_TRUE(was_dropped(6));
    EXPECT_EQ(printed, "ERROR: Dropped packet of Type 20001: too short\n");
    EXPECT_EQ(slot(3).state, kSlotFree);
}

// A few stray bytes before a request (a relay's line end, say) are dropped
// up to where the request begins, whether it comes in the next read or in
// the same one, and the request is seated.
TEST_F(HostPlayTest, StrayBytesBeforeAJoinAreDroppedAndTheJoinIsSeated)
{
    const struct {
        const char* what;
        std::string stray;
        bool same_read;
    } cases[] = {
        {"a line end", "\r\n", false},
        {"one byte", "x", false},
        {"three bytes", "abc", false},
        {"eight bytes", "12345678", false},
        {"a line end in the same read", "\r\n", true},
        {"a header's first half", join_bytes("Bob").substr(0, 8), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        std::string printed;
        if (!c.same_read) {
            connect(3, c.stray);
            printed += step(0.1f);
        }
        // The stray bytes come either in their own earlier read or at the start of the join's
        // read. In the last case they are half of Bob's header, and Ann's whole request after them
        // must still be seated.
        connect(3, (c.same_read ? c.stray : "") + join_bytes("Ann") + chat_bytes("hi"));
        printed += step(0.1f);
        EXPECT_EQ(printed, "join request from 127.0.0.1 ... Ann joined in slot 1\n");
        EXPECT_EQ(slot(1).link.connection_id, 3);
        EXPECT_EQ(step(0.1f), "forwarding chat: #C6668Ann#C4448: #C8888hi\n");
        TearDown();
    }
    SetUp();
}

// A transport id that no join seats within five seconds of its accept is
// dropped, whatever it sends meanwhile; Bob, seated, talks on and stays.
TEST_F(HostPlayTest, AnIdNoJoinSeatsIsDroppedFiveSecondsAfterItsAccept)
{
    const struct {
        const char* what;
        uint16_t program_state;
        std::string first;
        std::string each_frame;
    } cases[] = {
        {"silent", kStateHostLobby, "", ""},
        {"junk all along", kStateHostLobby, "", std::string(20, 'j')},
        {"chat all along", kStateHostLobby, "", chat_bytes("hi")},
        {"a join refused during the race", kStateHostRace, join_bytes("Ann"), ""},
        {"a join that never comes whole", kStateHostLobby, join_bytes("Ann").substr(0, 40), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ASSERT_EQ(joined(4, "Bob"), 1);
        game->program_state = c.program_state;
        connect(6, c.first);
        int frames = 0;
        // Frames of 0.1 s run with Bob sending keep-alives. Id 6 must go at frame 50 or 51, that
        // is 5.0 to 5.1 s after its accept, whatever it sends; even a join refused during the race
        // only starts that clock.
        for (; frames < 60 && !was_dropped(6); ++frames) {
            fake_game().peers[6].pending += c.each_frame;
            fake_game().peers[4].pending += bare_bytes(kPacketKeepAlive);
            step(0.1f);
        }
        EXPECT_TRUE(was_dropped(6));
        EXPECT_GE(frames, 50) << "dropped before its five seconds";
        EXPECT_LE(frames, 51);
        EXPECT_FALSE(was_dropped(4));
        EXPECT_EQ(slot(1).state, kSlotInUse);
        TearDown();
    }
    SetUp();
}

// However the host let go of an id, the next connection the transport
// accepts on it gets its own five seconds.
TEST_F(HostPlayTest, TheNextConnectionOnAnIdGetsItsFullTime)
{
    const auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            // Bob on id 4 sends a keep-alive every frame so he is never booted for silence.
            fake_game().peers[4].pending += bare_bytes(kPacketKeepAlive);
            step(0.1f);
        }
    };
    const auto reconnect_after_a_frame = [&] {
        // One frame lets the host let go of id 6, which must then be inactive before the transport
        // accepts a new connection on it.
        frames(1);
        ASSERT_FALSE(fake_game().peers[6].active);
        connect(6, "");
    };
    const struct {
        const char* what;
        std::function<void()> let_go_and_reconnect;
    } cases[] = {
        {"a join refused",
         [&] {
             fake_game().peers[6].pending = join_bytes("Bob");
             reconnect_after_a_frame();
         }},
        {"a close",
         [&] {
             fake_game().peers[6].closed = true;
             reconnect_after_a_frame();
         }},
        // The transport may accept on the id before the host's next step.
        {"hosting again",
         [&] {
             // Stopping and starting again clears every slot, so Bob must rejoin. id 6 is reset
             // and accepted before his joining step runs.
             game->on_host_stop();
             game->on_host_started();
             fake_game().peers[6] = FakePeer();
             connect(6, "");
             ASSERT_EQ(joined(4, "Bob"), 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ASSERT_EQ(joined(4, "Bob"), 1);
        connect(6, "");
        // Thirty frames, 3 s of the first connection's time, are used up before the host lets go.
        frames(30);
        c.let_go_and_reconnect();
        // Drops from letting go are forgotten, so the checks see only the new connection.
        fake_game().dropped.clear();
        // Not dropped after 4.5 s but dropped by 5.1 s: the new connection's clock starts at its
        // own accept. The 3 s already used are not carried over, or it would go about 2 s in.
        frames(45);
        EXPECT_FALSE(was_dropped(6));
        frames(6);
        EXPECT_TRUE(was_dropped(6));
        TearDown();
    }
    SetUp();
}

// Ann keeps sending, keep-alives or chat, but her socket takes nothing more
// from the host; Bob reads everything. Frames run until Ann is booted or the
// frames are used up; what the host printed.
struct StalledPeerCase {
    const char* what;
    std::string sent_each_frame;
    // Seconds per frame.
    float dt;
    int frames_before_boot;  // Ann is still in after these
    float seconds_at_most;  // and booted before these have passed
};

TEST_F(HostPlayTest, AJoinedPeerThatStopsReadingIsBootedAsASilentOneWhileOthersGoOn)
{
    // With 0.25 s frames, Ann is still in after 20 frames (5 s) and booted by 6 s. With chat every
    // millisecond, her queue's bound must boot her within 3 s, long before silence would.
    const StalledPeerCase cases[] = {
        {"nothing taken for more than five seconds", bare_bytes(kPacketKeepAlive), 0.25f, 20, 6.0f},
        {"its queue would pass the bound", chat_bytes("flood"), 0.001f, int(kSendQueueLimit / 128), 3.0f},
    };
    for (const StalledPeerCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // The host's periodic sends are interval × 0.0625 s apart (see
        // KeepAlivesGoOutOnTheUpdatePeriod), so 1 makes them 0.0625 s apart and keeps data queuing
        // for Ann.
        settings_record.update_interval = 1;
        ASSERT_EQ(joined(4, "Ann"), 1);
        ASSERT_EQ(joined(5, "Bob"), 2);
        // Ann's socket takes no more bytes from the host from here on.
        fake_game().peers[4].room = 0;
        std::string printed;
        int frames = 0;
        // Frames are capped at 10000 so a host that never boots ends the loop and fails the
        // checks.
        for (; frames < 10000 && printed.find("Booting") == std::string::npos; ++frames) {
            fake_game().peers[4].pending += c.sent_each_frame;
            fake_game().peers[5].pending += bare_bytes(kPacketKeepAlive);
            printed += step(c.dt);
            if (frames < c.frames_before_boot) {
                ASSERT_EQ(slot(1).state, kSlotInUse) << "frame " << frames;
            }
        }
        EXPECT_NE(printed.find("Booting inactive client Ann [1]!\n"), std::string::npos);
        EXPECT_LE(frames * c.dt, c.seconds_at_most);
        EXPECT_EQ(slot(1).state, kSlotLeft);
        EXPECT_TRUE(was_dropped(4));
        EXPECT_TRUE(slot(1).link.outgoing.empty()) << "what waited for Ann is gone with her";
        EXPECT_EQ(slot(2).state, kSlotInUse) << "Bob, who reads, stays";
        EXPECT_GT(fake_game().count_sent(5, kPacketRoster), 0) << "Bob hears that Ann left";
        EXPECT_TRUE(slot(2).link.outgoing.empty());
        TearDown();
    }
    SetUp();
}

// A joined peer sends 40 bursts a second of 256 particles that ask to live
// 1e30 s, for 15 s, into the host's lobby: the host never holds more than
// the bound, and once the bursts stop the last of them is gone within the
// bounded life.
TEST_F(HostPlayTest, ParticleBurstsFillTheHostOnlyToItsBoundAndDieOnTime)
{
    ASSERT_EQ(joined(4, "Ann"), 1);
    // Each burst asks its 256 particles to live 1e30 s. 600 frames of 0.025 s are the 15 s of
    // bursts.
    const std::string burst = burst_bytes(1e30f);
    float dt = 0.025f;
    uint32_t most = 0;
    // Capturing stdout only keeps the run quiet; what was printed is thrown away at the end.
    testing::internal::CaptureStdout();
    for (int frame = 0; frame < 600; ++frame) {
        fake_game().peers[4].pending += burst;
        game->update_program(&dt);
        most = std::max(most, game->particles.count());
    }
    const uint32_t at_the_end = game->particles.count();
    // One bounded life plus two frames of keep-alives. Every particle must be gone by then, though
    // each asked for 1e30 s.
    for (int frame = 0; frame < int(kMaxReceivedLife / dt) + 2; ++frame) {
        fake_game().peers[4].pending += bare_bytes(kPacketKeepAlive);
        game->update_program(&dt);
    }
    testing::internal::GetCapturedStdout();
    // The count must reach the bound exactly and never pass it.
    EXPECT_EQ(most, kReceivedFill);
    EXPECT_GT(at_the_end, 0u);
    EXPECT_EQ(game->particles.count(), 0u);
    EXPECT_EQ(slot(1).state, kSlotInUse);
}

TEST_F(HostPlayTest, KeepAlivesGoOutOnTheUpdatePeriod)
{
    ASSERT_EQ(joined(4, "Ann"), 1);
    // With the timer at 0.2 s, two 0.1 s frames send nothing and the third sends one keep-alive.
    // The timer is then reset to interval × 0.0625 s, which is 4 × 0.0625 = 0.25 s with the
    // default interval of 4.
    game->update_timer = 0.2f;
    step(0.1f, 2);
    EXPECT_EQ(fake_game().count_sent(4, kPacketKeepAlive), 0);
    step(0.1f);
    EXPECT_EQ(fake_game().count_sent(4, kPacketKeepAlive), 1);
    EXPECT_FLOAT_EQ(game->update_timer, 4 * 0.0625f);
}

TEST_F(HostPlayTest, TheRosterGoesToAllOnTheRosterPeriod)
{
    ASSERT_EQ(joined(4, "Ann"), 1);
    ASSERT_EQ(joined(5, "Bob"), 2);
    // No roster goes out after 1.0 s, and one goes out by 1.5 s. It goes to each joined id
    // separately, never to kAllConnections, and the timer resets to 23 × 0.25 = 5.75 s.
    game->roster_timer = 1.0f;
    step(0.5f, 2);
    EXPECT_EQ(fake_game().count_sent(4, kPacketRoster), 0);
    step(0.5f);
    EXPECT_EQ(fake_game().count_sent(4, kPacketRoster), 1);
    EXPECT_EQ(fake_game().count_sent(5, kPacketRoster), 1);
    EXPECT_EQ(fake_game().count_sent(kAllConnections, kPacketRoster), 0);
    EXPECT_FLOAT_EQ(game->roster_timer, 23 * 0.25f);
}

TEST_F(HostPlayTest, ChatIsForwardedToEveryoneWithTheSendersName)
{
    ASSERT_EQ(joined(4, "Ann"), 1);
    ASSERT_EQ(joined(5, "Bob"), 2);
    // The sender gets its own line back along with everyone else, and the host stores the same
    // line as its newest chat line.
    fake_game().peers[4].pending = chat_bytes("hi all");
    const std::string line = "#C6668Ann#C4448: #C8888hi all";
    EXPECT_EQ(step(), "forwarding chat: " + line + "\n");
    for (uint16_t id : {4, 5}) {
        ASSERT_EQ(fake_game().count_sent(id, kPacketChat), 1);
        for (const FakeSend& send : fake_game().sends) {
            if (send.id == id && send.type() == kPacketChat) {
                EXPECT_STREQ(payload_of(send).c_str(), line.c_str());
            }
        }
    }
    EXPECT_EQ(game->chat.lines[0], line);
}

// A stranger's name and chat may hold terminal escapes, bells and line
// breaks: the host prints, stores and forwards them with those bytes as '?',
// and keeps the printable bytes, 0x80..0xff, '#' colour codes and '%'.
TEST_F(HostPlayTest, ControlBytesInANameOrAChatLineBecomeQuestionMarks)
{
    ASSERT_EQ(joined(4, "Ann"), 1);
    connect(5, join_bytes("A\x1b[2J\x07\nB"));
    EXPECT_EQ(step(), "join request from 127.0.0.1 ... A?[2J??B joined in slot 2\n");
    EXPECT_STREQ(slot(2).name, "A?[2J??B");
    std::string roster;
    for (const FakeSend& send : fake_game().sends)
        if (send.id == 4 && send.type() == kPacketRoster) roster = payload_of(send);
    ASSERT_EQ(roster.size(), size_t(kPlayerSlots * czrRosterEntry::kSize));
    // Slot 2's entry begins at 2 × 64, and its name starts two bytes in. The cleaned name and its
    // terminator take 9 bytes.
    EXPECT_EQ(roster.substr(2 * 64 + 2, 9), std::string("A?[2J??B\0", 9));

    fake_game().sends.clear();
    // 0x7f becomes '?' as well. The '#' colour code, the '%' sequences and 0xe9 pass through
    // unchanged.
    fake_game().peers[5].pending = chat_bytes("x\x1b]0;owned\x07\ny %s%n \x7f#C0888\xe9");
    const std::string line = "#C6668A?[2J??B#C4448: #C8888x?]0;owned??y %s%n ?#C0888\xe9";
    EXPECT_EQ(step(), "forwarding chat: " + line + "\n");
    for (uint16_t id : {4, 5}) {
        ASSERT_EQ(fake_game().count_sent(id, kPacketChat), 1) << id;
        for (const FakeSend& send : fake_game().sends) {
            if (send.id == id && send.type() == kPacketChat) {
                EXPECT_STREQ(payload_of(send).c_str(), line.c_str());
            }
        }
    }
    EXPECT_EQ(game->chat.lines[0], line);
}

TEST_F(HostPlayTest, TheHostsOwnChatIsRelayed)
{
    ASSERT_EQ(joined(4, "Ann"), 1);
    // The host's own line is handed to handle_packet as coming from its own slot. The test owns
    // the packet and destroys it after handling.
    cVantorChatPacket<kPacketMagic>* chat = send_chat_line("ready?");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(handle_packet(game.get(), uint16_t(game->own_slot), chat));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "forwarding chat: #C6668Host#C4448: #C8888ready?\n");
    chat->destroy();
    EXPECT_EQ(fake_game().count_sent(4, kPacketChat), 1);
    EXPECT_EQ(fake_game().count_sent(kAllConnections, kPacketChat), 0);
}

TEST_F(HostPlayTest, AQuitFreesTheSlotQuietly)
{
    ASSERT_EQ(joined(4, "Ann"), 1);
    ASSERT_EQ(joined(5, "Bob"), 2);
    // A quit frees the slot, drops the id and sends no boot back, while Bob still hears the new
    // roster.
    fake_game().peers[4].pending = bare_bytes(kPacketClientQuit);
    EXPECT_EQ(step(), "Client Ann [1] Quit!\n");
    EXPECT_EQ(slot(1).state, kSlotLeft);
    EXPECT_TRUE(was_dropped(4));
    EXPECT_EQ(fake_game().count_sent(4, kPacketBooted), 0);
    EXPECT_GE(fake_game().count_sent(5, kPacketRoster), 1);
}

TEST_F(HostPlayTest, AClientThatSendsABootIsBooted)
{
    ASSERT_EQ(joined(4, "Ann"), 1);
    // A client that sends a boot packet is itself booted: its slot becomes left, a boot is sent
    // back and the id is dropped.
    fake_game().peers[4].pending = bare_bytes(kPacketBooted);
    EXPECT_EQ(step(), "ERROR: Client quit packed recieved in server mode\n");
    EXPECT_EQ(slot(1).state, kSlotLeft);
    EXPECT_EQ(fake_game().count_sent(4, kPacketBooted), 1);
    EXPECT_TRUE(was_dropped(4));
}

// Packets only the host sends, arriving from a client, change nothing here.
TEST_F(HostPlayTest, TheHostIgnoresHostPacketsFromClients)
{
    czrRosterEntry empty[kPlayerSlots];
    czrpRoster roster(empty);
    czrpRacetrackLoad load(TrackLoadRecord(), 0);
    czrpUpdateCars update(0, 0);
    // Ranks of 9, a welcome naming slots 7 and 3, and an empty roster would all show up in the
    // checks below if the host applied them. Some packets print an error and the others are
    // silent, but none changes anything.
    uint8_t ranks[kPlayerSlots] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    update.append_ranks(ranks);
    czrpNextLap lap(2);
    const struct {
        const char* what;
        std::string bytes;
        const char* printed;
    } cases[] = {
        {"welcome", welcome_bytes(7, 3), "ERROR: Welcome packed recieved in server mode\n"},
        {"roster", wire_of(roster), ""},
        {"racetrack load", wire_of(load), ""},
        {"back to lobby", bare_bytes(kPacketBackToLobby), ""},
        {"update cars", wire_of(update), ""},
        {"next lap", wire_of(lap), "ERROR: Next Lap recieved in server mode\n"},
    };
    for (const auto& c : cases) {
        SetUp();
        ASSERT_EQ(joined(4, "Ann"), 1);
        fake_game().peers[4].pending = c.bytes;
        EXPECT_EQ(step(), c.printed) << c.what;
        EXPECT_EQ(game->own_slot, 0) << c.what;
        EXPECT_EQ(game->host_slot, kNoSlot) << c.what;
        EXPECT_EQ(game->program_state, kStateHostLobby) << c.what;
        EXPECT_EQ(game->join_phase, 0) << c.what;
        EXPECT_EQ(slot(0).state, kSlotInUse) << c.what;
        EXPECT_STREQ(slot(0).name, "Host") << c.what;
        EXPECT_EQ(slot(1).state, kSlotInUse) << c.what;
        EXPECT_EQ(slot(1).rank, 0) << c.what;
        EXPECT_FALSE(was_dropped(4)) << c.what;
        TearDown();
    }
    SetUp();
}

TEST_F(HostPlayTest, AShortOrPoisonedMovementIsDropped)
{
    ctPhysicsObject body;
    // A NaN velocity makes the movement not finite. The short case gives 40 zero bytes, too few
    // for a movement. Either way the packet is dropped but Ann keeps her slot.
    body.velocity.x = std::nan("");
    czrpPostMovement poisoned(body);
    const struct {
        const char* what;
        std::string bytes;
        const char* printed;
    } cases[] = {
        {"short", forged(kPacketPostMovement, std::string(40, '\0'), true),
         "ERROR: Dropped packet of Type 20004: too short\n"},
        {"not finite", wire_of(poisoned), "ERROR: Dropped packet of Type 20004: value not finite\n"},
    };
    for (const auto& c : cases) {
        SetUp();
        ASSERT_EQ(joined(4, "Ann"), 1);
        fake_game().peers[4].pending = c.bytes;
        EXPECT_EQ(step(), c.printed) << c.what;
        EXPECT_EQ(slot(1).state, kSlotInUse) << c.what;
        TearDown();
    }
    SetUp();
}

TEST_F(HostPlayTest, BootingASlotThatIsNotJoinedDoesNothing)
{
    occupy(3, kSlotLeft, "Gone");
    // The host's slot 0, a left slot 3, a free slot 5 and the out-of-range -1, 16 and 200 all
    // cause no send and no drop.
    for (int s : {0, 3, 5, -1, 16, 200}) boot_client(game.get(), s, false);
    EXPECT_TRUE(fake_game().sends.empty());
    EXPECT_TRUE(fake_game().dropped.empty());
    EXPECT_EQ(slot(0).state, kSlotInUse);
}

TEST_F(HostPlayTest, StoppingTellsEveryJoinedClientBeforeClearingTheSlots)
{
    ASSERT_EQ(joined(4, "Ann"), 1);
    ASSERT_EQ(joined(5, "Bob"), 2);
    // Each joined client gets its own boot before the slots are cleared, the host's slot included.
    // music_position ends at -1.
    game->on_host_stop();
    EXPECT_EQ(fake_game().count_sent(4, kPacketBooted), 1);
    EXPECT_EQ(fake_game().count_sent(5, kPacketBooted), 1);
    EXPECT_EQ(fake_game().count_sent(kAllConnections, kPacketBooted), 0);
    for (int s = 0; s < kPlayerSlots; ++s) EXPECT_EQ(slot(s).state, kSlotFree);
    EXPECT_EQ(game->music_position, -1);
}

TEST_F(HostPlayTest, ARejoinStartsFromACleanConnection)
{
    occupy(2, kSlotLeft, "Ann");
    // Stale state from the earlier peer: half a packet, a queued quit, 4.5 s of silence and a
    // timed-out flag.
    slot(2).link.stream.assign(30, 'x');  // half a packet from the earlier peer
    slot(2).link.received.insert(new czrpBare(kPacketClientQuit));
    slot(2).link.silence = 4.5f;
    slot(2).link.timed_out = true;
    connect(6, join_bytes("Ann"));
    EXPECT_EQ(step(), "join request from 127.0.0.1 ... Ann rejoined in slot 2\n");
    EXPECT_TRUE(slot(2).link.stream.empty());
    EXPECT_EQ(slot(2).link.received.count(), 0u);
    EXPECT_EQ(slot(2).link.silence, 0.0f);
    EXPECT_FALSE(slot(2).link.timed_out);
    // If the stale state were kept, the queued quit would print and free the slot, or the silence
    // would boot Ann within half a second. This step must print nothing and leave her in.
    EXPECT_EQ(step(), "");
    EXPECT_EQ(slot(2).state, kSlotInUse);
}

}  // namespace
