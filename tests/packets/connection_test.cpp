// The connection's reads, silence and stream cutter, fed through a fake
// network table: byte streams as a peer could send them, honest or not.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/modules.h"
#include "fake_network.h"
#include "framework/connection.h"
#include "framework/framework_packets.h"
#include "tests/support/printed.h"

namespace {

// The join image the helpers build carries 33 payload bytes and 3 zero pad bytes after the 16-byte
// header, 52 bytes in all, which is the count send_packet returns for it in the send tests.
constexpr uint16_t kJoin = 20001;      // fixed, 33 bytes
constexpr uint16_t kMovement = 20004;  // dynamic

// Stands in for a game factory: asks the framework first, adds one fixed and
// one dynamic type, and reports unknown types the way the game does.
class GameLikeFactory : public cVantorPacketFactory<kPacketMagic> {
public:
    // The framework's own types are looked up first, so a game type can never take over one of
    // them. A type neither side knows prints one error line, and the stream cases compare that
    // line exactly.
    bool packet_layout(uint16_t type, PacketLayout* layout) override
    {
        if (cVantorPacketFactory<kPacketMagic>::packet_layout(type, layout)) return true;
        if (type == kJoin) {
            *layout = {PacketShape::fixed, 33};
            return true;
        }
        if (type == kMovement) {
            *layout = {PacketShape::dynamic, 0};
            return true;
        }
        printf("ERROR: Invalid Net-Message Type %u\n", unsigned(type));
        return false;
    }
    // As with packet_layout, the framework gets the first try. A type neither side knows gives
    // nullptr. A kJoin is handed only the payload pointer, while a kMovement also gets the header
    // and size, since its length varies.
    __cNetPacketBase* build_packet(const PacketHeader& header, const uint8_t* payload, uint32_t size) override
    {
        if (__cNetPacketBase* packet = cVantorPacketFactory<kPacketMagic>::build_packet(header, payload, size))
            return packet;
        if (header.type == kJoin) return new cNetPacketWithData<kPacketMagic, 33>(kJoin, payload);
        if (header.type == kMovement) return new cVantorPacketDynamic<kPacketMagic>(header, payload, size);
        return nullptr;
    }
};

// The length is written exactly as given, so a test can forge a header whose length disagrees with
// the type's layout, as header(kMovement, 8) does below.
std::string header(uint16_t type, uint32_t length)
{
    std::string bytes(16, '\0');
    write_packet_header(reinterpret_cast<uint8_t*>(&bytes[0]), kPacketMagic, type, length);
    return bytes;
}

std::string bare(uint16_t type)
{
    return header(type, 0);
}

// length_field changes only the header. The bytes stay 33 fill plus 3 zeros, so join('n', 40)
// claims 40 but delivers a normal 52-byte image.
std::string join(char fill, uint32_t length_field = 33)
{
    return header(kJoin, length_field) + std::string(33, fill) + std::string(3, '\0');
}

// The text is cut or zero-padded to exactly 96 bytes, so every chat image is 16 + 96 = 112 bytes,
// the count ServerReadsTheNamedPeer expects.
std::string chat(const std::string& text)
{
    std::string payload = text;
    payload.resize(96, '\0');
    return header(kPacketChat, 96) + payload;
}

std::string movement(const std::string& payload)
{
    // A dynamic length counts its own header: movement("abcd") writes length 20 and is 20 bytes
    // long.
    return header(kMovement, uint32_t(16 + payload.size())) + payload;
}

std::string junk(size_t count, char byte = 'j')
{
    return std::string(count, byte);
}

class ConnectionTest : public testing::Test {
protected:
    void SetUp() override
    {
        install_fake_network();
        fake_network().client = true;
    }
    void TearDown() override
    {
        // Any receive the connection made while the fake socket held nothing fails the test, so
        // idle frames must not call receive at all.
        EXPECT_EQ(fake_network().receives_while_idle, 0) << "a read was made with nothing waiting";
        uninstall_fake_network();
    }

    // One frame: the bytes that arrived since the last one, then update; the
    // packets cut are taken off the queue as the game would.
    int frame(const std::string& arriving = "", float dt = 0.01f)
    {
        // New bytes go behind whatever the fake socket still holds, so bytes left unread by an
        // earlier frame stay ahead of them.
        fake_network().pending += arriving;
        // The return value is the byte count read this frame, which the read and chunk tests add
        // up.
        int read = connection.update(&dt, connection.connection_id);
        // Draining after every update keeps received empty between frames, as the game would, so
        // no limit on queued packets holds back later cuts.
        take_received();
        return read;
    }
    void take_received()
    {
        // Type and length are copied before destroy, and received is cleared afterwards, so no
        // freed pointer stays in the queue.
        for (uint32_t i = 0; i < connection.received.count(); ++i) {
            __cNetPacketBase* packet = connection.received.get(i);
            types.push_back(packet->type);
            lengths.push_back(packet->length);
            packet->destroy();
        }
        connection.received.clear();
    }

    // 5.0f is the limit the silence and stall tests count against: five one-second frames stay
    // within it, and the sixth passes it.
    cVantorNetConnection connection{new GameLikeFactory, 5.0f};
    std::vector<uint16_t> types;
    std::vector<uint32_t> lengths;
};

struct StreamCase {
    const char* name;
    // The remaining fields hold the expectations: empty frames run after the arrivals, packet
    // types cut in order, the exact printed text, and the bytes still buffered in
    // connection.stream at the end.
    std::vector<std::string> arrivals;  // one entry per frame
    int extra_frames;
    std::vector<uint16_t> types;
    std::string output;
    size_t stream_left;
};

TEST_F(ConnectionTest, StreamsAreCutIntoWholePackets)
{
    std::string one_by_one = chat("split");
    std::vector<std::string> bytes_apart;
    for (char byte : one_by_one) bytes_apart.push_back(std::string(1, byte));
    std::string no_magic;
    // The ramp of i * 7 bytes is treated by the cases as holding no magic. Alone it leaves 15
    // bytes, the most that could still begin a header.
    for (int i = 0; i < 5000; ++i) no_magic.push_back(char(i * 7));

    // update cuts one packet per call, so a read holding three packets needs two extra frames. A
    // header that is rejected or unknown is reported and dropped. Fewer than 16 trailing bytes
    // stay buffered in case they start a header, as in the unknown-type case that leaves its 5
    // junk bytes.
    const StreamCase cases[] = {
        {"a bare header alone", {bare(kPacketKeepAlive)}, 0, {103}, "", 0},
        {"a packet split across many reads", bytes_apart, 0, {101}, "", 0},
        {"several packets in one read", {bare(102) + chat("a") + bare(104)}, 2, {102, 101, 104}, "", 0},
        {"three junk bytes before a header", {junk(3) + bare(103)}, 0, {103}, "", 0},
        {"garbage before a magic", {no_magic + chat("after")}, 0, {101}, "", 0},
        {"a short header waits for the rest", {bare(103).substr(0, 10)}, 3, {}, "", 10},
        {"a short header completed later", {bare(103).substr(0, 10), "", bare(103).substr(10)}, 0, {103}, "", 0},
        {"a fixed packet takes its padded size", {join('n') + bare(103)}, 1, {kJoin, 103}, "", 0},
        {"a fixed packet with a wrong length field is still queued", {join('n', 40)}, 0, {kJoin},
         "ERROR: Packet size mismatch on Type 20001: 33 != 40\n", 0},
        {"a dynamic packet", {movement("abcd")}, 0, {kMovement}, "", 0},
        {"a dynamic packet waits for its whole length", {movement("abcdefgh").substr(0, 20)}, 3, {}, "", 20},
        {"a dynamic length below 16", {header(kMovement, 8) + bare(103)}, 0, {103},
         "ERROR: Rejected packet length 8 on Type 20004\n", 0},
        {"a dynamic length above the cap", {header(kMovement, 70000) + junk(40) + bare(103)}, 0, {103},
         "ERROR: Rejected packet length 70000 on Type 20004\n", 0},
        {"an unknown type is reported once", {header(999, 0) + junk(5)}, 20, {},
         "ERROR: Invalid Net-Message Type 999\n", 5},
        {"an unknown type does not block what follows", {header(999, 0) + bare(103)}, 0, {103},
         "ERROR: Invalid Net-Message Type 999\n", 0},
        {"no magic at all keeps fifteen bytes", {no_magic}, 2, {}, "", 15},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case resets the connection and empties the fake socket, so no case leaks bytes or
        // packets into the next. printed returns what the frames print.
        connection.reset();
        types.clear();
        fake_network().pending.clear();
        std::string output = printed([&] {
            for (const std::string& arrival : c.arrivals) frame(arrival);
            for (int i = 0; i < c.extra_frames; ++i) frame();
        });
        EXPECT_EQ(types, c.types);
        EXPECT_EQ(output, c.output);
        // stream_left is the count of received bytes not yet cut into packets.
        EXPECT_EQ(connection.stream.size(), c.stream_left);
    }
}

TEST_F(ConnectionTest, PacketIsBuiltOnlyOnceItsLastByteArrives)
{
    std::string packet = join('z');
    // Bytes 1 to 51 arrive alone, and nothing may be built until the 52nd. So the 3 pad bytes
    // after the 33-byte payload must arrive before a fixed packet is cut.
    for (size_t i = 0; i + 1 < packet.size(); ++i) {
        frame(packet.substr(i, 1));
        ASSERT_TRUE(types.empty()) << "built after " << i + 1 << " of " << packet.size() << " bytes";
    }
    frame(packet.substr(packet.size() - 1));
    EXPECT_EQ(types, std::vector<uint16_t>{kJoin});
    EXPECT_EQ(lengths, std::vector<uint32_t>{33});
}

TEST_F(ConnectionTest, TwoPacketsInOneReadAreCutOnConsecutiveFrames)
{
    // Both headers arrive in one read, but only the first is cut on this frame, and the second is
    // cut on the next, empty one.
    frame(bare(103) + bare(104));
    EXPECT_EQ(types, std::vector<uint16_t>{103});
    frame();
    EXPECT_EQ(types, (std::vector<uint16_t>{103, 104}));
}

TEST_F(ConnectionTest, CuttingTheWaitingPacketsTakesEveryWholeOneAndLeavesAPartOne)
{
    const std::string part = chat("cut short").substr(0, 40);
    // The frame itself cuts bare(103), and the rest waits in the stream: 3 junk bytes, three whole
    // packets, and the first 40 of the chat's 112 bytes.
    frame(bare(103) + junk(3) + join('a') + movement("abc") + bare(104) + part);
    // The limit of 100 is above what is waiting, so every whole packet is cut, the junk is
    // skipped, and only the partial chat stays.
    connection.cut_waiting_packets(100);
    take_received();
    EXPECT_EQ(types, (std::vector<uint16_t>{103, kJoin, kMovement, 104}));
    EXPECT_EQ(connection.stream.size(), part.size()) << "the chat waits for its last bytes";

    // A second call with nothing whole waiting adds nothing. The chat is cut only after its other
    // 72 bytes arrive in the next frame.
    connection.cut_waiting_packets(100);
    take_received();
    EXPECT_EQ(types.size(), 4u);
    frame(chat("cut short").substr(40));
    EXPECT_EQ(types.back(), kPacketChat);
}

// What is already queued counts: received never holds more than asked, and
// the packets left in the stream come whole and in order later.
TEST_F(ConnectionTest, CuttingTheWaitingPacketsStopsWhenReceivedHoldsTheMost)
{
    std::string many;
    std::vector<uint16_t> sent;
    for (int i = 0; i < 10; ++i) {
        // The types cycle 103, 104, kJoin, so the ten packets run 103, 104, kJoin, 103, 104,
        // kJoin, 103, 104, kJoin, 103, each followed by 2 junk bytes.
        sent.push_back(i % 3 == 2 ? kJoin : uint16_t(103 + i % 3));
        many += (sent.back() == kJoin ? join('a') : bare(sent.back())) + junk(2);
    }
    frame(many);
    ASSERT_EQ(types, std::vector<uint16_t>{103});
    // Calling twice shows that the limit counts what received already holds: the first call fills
    // it to 4 (the frame's 103 was already taken off) and the second adds none.
    connection.cut_waiting_packets(4);
    connection.cut_waiting_packets(4);
    EXPECT_EQ(connection.received.count(), 4u);
    // Two rounds of taking and cutting: 4 are taken and 4 more cut, then those 4 are taken and the
    // last one cut. With the frame's 103, that accounts for all ten.
    for (int turn = 0; turn < 2; ++turn) {
        take_received();
        connection.cut_waiting_packets(4);
    }
    take_received();
    EXPECT_EQ(types, sent);
    // Only the final 2 junk bytes should remain, too few to start a header.
    EXPECT_TRUE(connection.stream.size() < kPacketHeaderSize) << connection.stream.size() << " bytes left";
}

TEST_F(ConnectionTest, ReadsDrainTheSocketInChunksWithoutWaiting)
{
    std::string many;
    while (many.size() < 3 * 512) many += bare(103);
    // Three full chunks come back, so the connection keeps reading in one frame and returns 1536.
    // Once the socket is empty it stops without a receive, which TearDown's idle check would
    // otherwise catch.
    EXPECT_EQ(frame(many), 3 * 512) << "a whole chunk asks again, and an empty socket is not read";
    // A short read of 100 bytes ends the frame's reading. With nothing pending, the next frame
    // returns 0.
    EXPECT_EQ(frame(junk(100)), 100);
    EXPECT_EQ(frame(), 0);
}

TEST_F(ConnectionTest, AReadNeverAsksForMoreThanTheBufferHolds)
{
    std::string many;
    while (many.size() < 4 * 512) many += bare(103);
    struct ChunkCase {
        int16_t read_chunk;
        int largest;  // the most one receive may ask for
    };
    // read_chunk is a signed 16-bit field: values above kReadChunk, zero and negatives all cap a
    // single receive at kReadChunk, while a smaller positive value such as 100 is used as given.
    const ChunkCase cases[] = {{4096, kReadChunk}, {kReadChunk + 1, kReadChunk}, {0, kReadChunk},
                               {-7, kReadChunk}, {100, 100}};
    for (const ChunkCase& c : cases) {
        SCOPED_TRACE(c.read_chunk);
        connection.reset();
        types.clear();
        fake_network().largest_request = 0;
        connection.read_chunk = c.read_chunk;
        int total = 0;
        // The loop stops once every byte is read or after 100 frames, so a read that stalls fails
        // the total check instead of hanging.
        for (int i = 0; i < 100 && total < int(many.size()); ++i) total += frame(i == 0 ? many : "");
        EXPECT_EQ(total, int(many.size())) << "every byte is still read";
        EXPECT_EQ(fake_network().largest_request, c.largest);
    }
}

TEST_F(ConnectionTest, AFloodingPeerIsHeldBackNotBuffered)
{
    std::string flood;
    while (flood.size() < 2 * kStreamLimit) flood += bare(103);
    fake_network().pending = flood;
    // Each frame reports a full second. Bytes still waiting in the socket must keep the peer from
    // timing out, while the buffered stream never grows past kStreamLimit.
    for (int i = 0; i < 50; ++i) {
        frame("", 1.0f);
        ASSERT_LE(connection.stream.size(), kStreamLimit);
    }
    EXPECT_FALSE(connection.timed_out) << "a peer whose bytes wait in the socket is not silent";
    // Reading is held back, so part of the flood is still in the socket after 50 frames instead of
    // being taken into memory.
    EXPECT_FALSE(fake_network().pending.empty());
}

TEST_F(ConnectionTest, SilenceTimesOutAndResetsWhenBytesCome)
{
    // Silence reaches exactly 5 after five frames, which is not more than the 5.0 limit. The sixth
    // frame brings it to 6 and sets timed_out.
    for (int i = 0; i < 5; ++i) frame("", 1.0f);
    EXPECT_FALSE(connection.timed_out) << "5 s is not more than the timeout";
    frame("", 1.0f);
    EXPECT_TRUE(connection.timed_out);
    // A frame that reads bytes ends with silence at 0 even though dt was 1.0, and timed_out is
    // cleared.
    frame(bare(103), 1.0f);
    EXPECT_FALSE(connection.timed_out);
    EXPECT_EQ(connection.silence, 0.0f);

    const float bad[] = {-10.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    // Negative, NaN and infinite frame times all leave silence unchanged at 0.
    for (float dt : bad) frame("", dt);
    EXPECT_EQ(connection.silence, 0.0f) << "only a finite, positive frame time counts";
    // With no frame time, update reads nothing and returns 0.
    EXPECT_EQ(connection.update(nullptr, 0xFFFF), 0);
}

TEST_F(ConnectionTest, FailedReceiveCountsAsNothingRead)
{
    // A receive that fails with -1 returns 0 bytes, and the second still adds to silence as any
    // empty frame would.
    fake_network().forced_result = -1;
    EXPECT_EQ(frame("", 1.0f), 0);
    EXPECT_EQ(connection.silence, 1.0f);
    fake_network().forced_result = 0;
}

TEST_F(ConnectionTest, NoReadWhenThePollFailedOrTheMachineIsNeitherSide)
{
    __mNetwork_instance()->poll_failed = true;
    // When the poll has failed, the 16 pending bytes are not read and the frame returns 0.
    EXPECT_EQ(frame(bare(103)), 0);
    __mNetwork_instance()->poll_failed = false;
    fake_network().client = false;
    // When the machine is neither client nor server, update prints this one line and returns 0.
    std::string line = printed([&] { EXPECT_EQ(frame(), 0); });
    EXPECT_EQ(line, "ERROR: Cannot use \"ALL\" socket on this server command\n");
    fake_network().pending.clear();
}

TEST_F(ConnectionTest, ServerReadsTheNamedPeer)
{
    fake_network().client = false;
    fake_network().server = true;
    fake_network().pending = chat("from peer 3");
    float dt = 0.01f;
    // A server reads from the peer named by the id argument, here 3. 112 is exactly one chat
    // image, and its text comes back as sent.
    EXPECT_EQ(connection.update(&dt, 3), 112);
    ASSERT_EQ(connection.received.count(), 1u);
    auto* packet = packet_cast<cVantorChatPacket<kPacketMagic>>(connection.received.get(0));
    ASSERT_NE(packet, nullptr);
    EXPECT_STREQ(packet->text(), "from peer 3");
}

TEST_F(ConnectionTest, SendPacketGoesThroughTheSideThisMachineIs)
{
    cNetPacketWithData<kPacketMagic, 33> fixed(kJoin);
    connection.send_id = 9;

    fake_network().client = false;
    // When the machine is neither side, send_packet returns 0 and nothing reaches the socket.
    EXPECT_EQ(send_packet(0xFFFF, &connection, &fixed), 0);
    EXPECT_TRUE(fake_network().sends.empty());

    fake_network().server = true;
    // A server given 0xFFFF sends to the connection's send_id of 9, and one given 4 sends to 4. A
    // client passes 0xFFFF to the transport whatever id it is given, as sends[2] shows.
    EXPECT_EQ(send_packet(0xFFFF, &connection, &fixed), 52);
    EXPECT_EQ(send_packet(4, &connection, &fixed), 52);
    fake_network().server = false;
    fake_network().client = true;
    EXPECT_EQ(send_packet(4, &connection, &fixed), 52);

    ASSERT_EQ(fake_network().sends.size(), 3u);
    EXPECT_EQ(fake_network().sends[0].id, 9) << "0xFFFF means the connection's send id";
    EXPECT_EQ(fake_network().sends[1].id, 4);
    EXPECT_EQ(fake_network().sends[2].id, 0xFFFF);
    // A freshly built fixed packet has an all-zero payload, so the image is the header with length
    // 33 followed by 36 zeros.
    EXPECT_EQ(fake_network().sends[0].bytes, header(kJoin, 33) + std::string(36, '\0'));
}

// The two sides a connection sends from: a client to its server, a server to
// the peer on transport id 3.
struct SendingSide {
    const char* name;
    bool server;
    uint16_t id;  // the id the transport sees
};
// A client sends under 0xFFFF, while a server sends under the peer's id 3.
const SendingSide kSides[] = {{"client", false, 0xFFFF}, {"server", true, 3}};

class SendQueueTest : public ConnectionTest {
protected:
    void take_side(const SendingSide& side)
    {
        fake_network().client = !side.server;
        fake_network().server = side.server;
        // The server side sets both ids to 3, so sends through 0xFFFF go to peer 3 and update
        // reads from peer 3.
        if (side.server) connection.connection_id = connection.send_id = 3;
    }
    // Everything the socket took for the side's id, in order.
    std::string sent_to(uint16_t id) const
    {
        std::string bytes;
        // Only sends made under the given id are joined, in the order the fake socket took them.
        for (const FakeSend& send : fake_network().sends) bytes += send.id == id ? send.bytes : "";
        return bytes;
    }
};

TEST_F(SendQueueTest, WhatTheSocketDoesNotTakeGoesOutInLaterUpdatesInOrder)
{
    for (const SendingSide& side : kSides) {
        SCOPED_TRACE(side.name);
        connection.reset();
        fake_network().sends.clear();
        take_side(side);
        // The fake socket takes at most room bytes, so only 30 of the join's 52 bytes can go at
        // once.
        fake_network().room = 30;
        cNetPacketWithData<kPacketMagic, 33> fixed(kJoin);
        cVantorChatPacket<kPacketMagic> line("queued");
        cNetPacket<kPacketMagic> keep_alive(kPacketKeepAlive);
        EXPECT_EQ(send_packet(0xFFFF, &connection, &fixed), 52) << "accepted, though only 30 bytes went";
        EXPECT_EQ(send_packet(0xFFFF, &connection, &line), 112);
        EXPECT_EQ(send_packet(0xFFFF, &connection, &keep_alive), 16);
        // The socket got only the join's first 30 bytes. The chat and the keep-alive went into the
        // queue behind the rest of the join instead of jumping ahead of it.
        EXPECT_EQ(sent_to(side.id), join('\0').substr(0, 30));
        // 52 + 112 + 16 - 30 = 150 bytes wait in outgoing.
        EXPECT_EQ(connection.outgoing.size(), 52u + 112 + 16 - 30);
        for (int frame = 0; frame < 10; ++frame) {
            fake_network().room += 40;
            // this-> is needed because the loop counter named frame hides the member. Ten frames
            // add 400 bytes of room, more than the 150 queued.
            this->frame();
        }
        EXPECT_EQ(sent_to(side.id), join('\0') + chat("queued") + bare(kPacketKeepAlive));
        EXPECT_TRUE(connection.outgoing.empty());
        EXPECT_FALSE(connection.send_stalled);
    }
}

TEST_F(SendQueueTest, APeerThatTakesNothingForTheTimeoutHasStalled)
{
    for (const SendingSide& side : kSides) {
        SCOPED_TRACE(side.name);
        connection.reset();
        take_side(side);
        fake_network().room = 0;
        cVantorChatPacket<kPacketMagic> line("waits");
        ASSERT_EQ(send_packet(0xFFFF, &connection, &line), 112);
        // For four seconds the socket takes nothing. In the fifth it takes one byte, which starts
        // the stall wait again from zero.
        for (int second = 0; second < 4; ++second) frame("", 1.0f);
        fake_network().room = 1;
        frame("", 1.0f);
        EXPECT_EQ(connection.outgoing.size(), 111u) << "one byte taken starts the wait again";
        for (int second = 0; second < 5; ++second) frame("", 1.0f);
        EXPECT_FALSE(connection.send_stalled) << "five seconds taking nothing are not yet too long";
        // Silence from the peer does not matter here: the keep-alive arrives, yet this sixth
        // second without the socket taking a byte passes the 5.0 limit and stalls the send side.
        frame(bare(kPacketKeepAlive), 1.0f);
        EXPECT_TRUE(connection.send_stalled) << "a peer that sends but never reads stalls all the same";
        // A stalled connection refuses new sends with 0 and leaves the queue at its 111 bytes.
        // Only reset clears both.
        EXPECT_EQ(send_packet(0xFFFF, &connection, &line), 0) << "nothing more is sent to a stalled peer";
        EXPECT_EQ(connection.outgoing.size(), 111u);
        connection.reset();
        EXPECT_FALSE(connection.send_stalled);
        EXPECT_TRUE(connection.outgoing.empty());
    }
}

TEST_F(SendQueueTest, AQueueThatWouldPassItsBoundStallsThePeerAtOnce)
{
    for (const SendingSide& side : kSides) {
        SCOPED_TRACE(side.name);
        connection.reset();
        take_side(side);
        fake_network().room = 0;
        cVantorChatPacket<kPacketMagic> line("piles up");
        size_t accepted = 0;
        // The loop runs up to ten sends past the bound, so stalling is sure to be reached. It
        // stops at the first stall.
        for (size_t sends = 0; sends < kSendQueueLimit / 112 + 10 && !connection.send_stalled; ++sends)
            accepted += size_t(send_packet(0xFFFF, &connection, &line));
        EXPECT_TRUE(connection.send_stalled);
        // Only whole 112-byte chats fit: the send that would take outgoing past kSendQueueLimit is
        // refused with 0 and stalls the peer at once.
        EXPECT_EQ(accepted, kSendQueueLimit / 112 * 112);
        EXPECT_EQ(connection.outgoing.size(), accepted);
    }
}

// A forged stream: random garbage, forged headers with the magic and random
// types and lengths, and honest packets, delivered in random read sizes.
std::string random_stream(std::mt19937& random, std::vector<uint16_t>* honest)
{
    std::string stream;
    // A stream has 0 to 11 pieces.
    int pieces = int(random() % 12);
    for (int p = 0; p < pieces; ++p) {
        switch (random() % 4) {
        case 0:
            // Case 0 adds up to 199 random bytes.
            for (int i = int(random() % 200); i > 0; --i) stream.push_back(char(random()));
            break;
        case 1: {
            const uint16_t types[] = {101, 102, 103, 104, 105, kJoin, kMovement, 999, 0};
            // The lengths include values just below and at 16, near the 65536 boundary on both
            // sides, and one random 32-bit value.
            uint32_t lengths[] = {0, 15, 16, 33, 96, 110, 65536, 65537, uint32_t(random())};
            // Only the first 1 to 16 bytes of the forged header are kept, so it may be cut off
            // anywhere.
            stream += header(types[random() % 9], lengths[random() % 9]).substr(0, 1 + random() % 16);
            break;
        }
        // Cases 2 and 3, half of all draws, add one honest packet. Its type goes into honest when
        // a list is passed, at the same index as in packets.
        default: {
            const std::string packets[] = {bare(103), chat("hi"), join('q'), movement("xyz")};
            const uint16_t types[] = {103, 101, kJoin, kMovement};
            int which = int(random() % 4);
            stream += packets[which];
            if (honest) honest->push_back(types[which]);
        }
        }
    }
    return stream;
}

TEST_F(ConnectionTest, RandomStreamsNeverCrashStallOrOverrun)
{
    // A fixed seed makes every round repeat exactly from run to run.
    std::mt19937 random(20520);
    for (int round = 0; round < 400; ++round) {
        connection.reset();
        types.clear();
        fake_network().pending.clear();
        std::string stream = random_stream(random, nullptr);
        printed([&] {
            size_t at = 0;
            int frames = 0;
            while (at < stream.size() && frames < 4000) {
                // Pieces of 1 to 700 bytes arrive per frame, and the frame count is capped at 4000
                // so a stuck cutter ends the round instead of hanging.
                size_t piece = 1 + random() % 700;
                frame(stream.substr(at, piece));
                at += piece;
                ++frames;
            }
            // Twenty empty frames let the cutter, which takes one packet per update, work through
            // what remains.
            for (int i = 0; i < 20; ++i) frame();
        });
        ASSERT_TRUE(fake_network().pending.empty());
        // However the stream was forged, the buffer never holds more than the largest dynamic
        // packet, and every cut packet has a type the factory knows.
        ASSERT_LE(connection.stream.size(), kMaxDynamicPacketSize);
        for (uint16_t type : types) {
            PacketLayout layout;
            ASSERT_TRUE(GameLikeFactory().packet_layout(type, &layout));
        }
    }
}

TEST_F(ConnectionTest, HonestPacketsAfterRandomGarbageAreAllFound)
{
    std::mt19937 random(2052);
    for (int round = 0; round < 200; ++round) {
        connection.reset();
        types.clear();
        fake_network().pending.clear();
        std::string garbage;
        for (int i = int(random() % 3000); i > 0; --i) garbage.push_back(char(random()));
        // Bytes 4 to 7 of any header are the magic. A round whose garbage happens to contain them
        // is skipped, since a false magic there could rightly take honest bytes as its packet.
        if (garbage.find(header(0, 0).substr(4, 4)) != std::string::npos) continue;
        std::string packets;
        const std::string sequence[] = {chat("one"), bare(102), join('k'), movement("payload"), bare(104)};
        for (const std::string& packet : sequence) packets += packet;
        std::string stream = garbage + packets;
        printed([&] {
            for (size_t at = 0; at < stream.size();) {
                size_t piece = 1 + random() % 300;
                frame(stream.substr(at, piece));
                at += piece;
            }
            // Ten empty frames are enough to cut the five packets, one per update, after the last
            // read.
            for (int i = 0; i < 10; ++i) frame();
        });
        ASSERT_EQ(types, (std::vector<uint16_t>{101, 102, kJoin, kMovement, 104})) << "round " << round;
        // Every byte is used up: garbage is skipped and each honest packet is cut whole.
        ASSERT_TRUE(connection.stream.empty());
    }
}

}  // namespace
