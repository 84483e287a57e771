// A stranger joins a real host's lobby under a name that would clear a
// terminal, ring its bell and start a line of its own, and says a line that
// would set the terminal's title. The host prints, stores and forwards both
// with those bytes as '?': its output, the roster and the chat line another
// player (a raw peer on 127.0.0.1) is sent.
#include <chrono>
#include <sstream>
#include <string>

#include "tests/game/raw_peer.h"

namespace {

const char* const kStrangerName = "A\x1b[2J\x07\nB";
const char* const kStrangerChat = "x\x1b]0;owned\x07\ny";
const char* const kShownName = "A?[2J??B";
const char* const kForwardedLine = "#C6668A?[2J??B#C4448: #C8888x?]0;owned??y";

bool send(LoopbackPeer& peer, __cNetPacketBase& packet)
{
    return peer.send_bytes(packet.get_wire_data(), packet.get_wire_size());
}

// The raw bytes the peer is sent until they hold text, or until timeout_ms is up.
std::string bytes_until(LoopbackPeer& peer, const std::string& text, int timeout_ms)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string bytes;
    while (bytes.find(text) == std::string::npos && Clock::now() < end) bytes += peer.receive(4096, 50);
    return bytes;
}

bool starts_with(const std::string& line, const std::string& start)
{
    return line.compare(0, start.size(), start) == 0;
}

class PeerTextWireTest : public RawPeerTest {};

}  // namespace

TEST_F(PeerTextWireTest, ControlBytesInANameOrAChatLineReachNeitherTheConsoleNorAnyPeer)
{
    write_file(host / "local/zorblitrally.prf", settings_for("Hosty"));
    Window window = 0;
    open_lobby(host, &window);
    ASSERT_FALSE(HasFatalFailure());

    LoopbackPeer honest;
    czrpRequestJoin seeker("Seeker", 1);
    ASSERT_TRUE(honest.connect_to(kGamePort) && send(honest, seeker));
    ASSERT_TRUE(host.wait_for_output("Seeker joined in slot 1\n")) << host.output();
    LoopbackPeer stranger;
    czrpRequestJoin join(kStrangerName, 0);
    ASSERT_TRUE(stranger.connect_to(kGamePort) && send(stranger, join));
    ASSERT_TRUE(host.wait_for_output(std::string(kShownName) + " joined in slot 2\n")) << host.output();

    czrpBare keep_alive(kPacketKeepAlive);
    cVantorChatPacket<kPacketMagic> chat(kStrangerChat);
    ASSERT_TRUE(send(honest, keep_alive) && send(stranger, chat));
    ASSERT_TRUE(host.wait_for_output(std::string("forwarding chat: ") + kForwardedLine + "\n")) << host.output();

    // A chat text and a roster name end at their first zero byte.
    const std::string forwarded = std::string(kForwardedLine) + '\0';
    const std::string heard = bytes_until(honest, forwarded, kProgramWaitMs);
    EXPECT_NE(heard.find(forwarded), std::string::npos);
    EXPECT_NE(heard.find(std::string(kShownName) + '\0'), std::string::npos) << "the roster's name";
    for (const char* sequence : {"\x1b[2J", "\x1b]0;", "\x07\n"})
        EXPECT_EQ(heard.find(sequence), std::string::npos) << "the peer was sent the stranger's bytes";

    host.terminate();
    EXPECT_EQ(host.exit_code(), 0) << host.output();
    const std::string output = host.output();
    EXPECT_EQ(output.find('\x1b'), std::string::npos) << output;
    EXPECT_EQ(output.find('\x07'), std::string::npos) << output;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_FALSE(starts_with(line, "B joined") || starts_with(line, "B#C4448") || starts_with(line, "y"))
            << "a line of the stranger's own: " << line;
    }
}
