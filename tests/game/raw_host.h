// A raw host on the game's port for real clients: a client's menu joins it
// with the server button, and the raw host welcomes it into a slot.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "game/packets.h"
#include "tests/game/honest_client.h"
#include "tests/game/two_programs.h"
#include "tests/net/loopback_peer.h"

class RawHostTest : public TwoProgramsTest {
protected:
    // The port taken, its connections with a small window when asked.
    void take_the_port(bool small_window)
    {
        listener = occupy_port_when_free(kGamePort, small_window);
        ASSERT_GE(listener, 0) << "port 2052 stays taken";
    }
    void TearDown() override
    {
        talking = false;
        if (talker.joinable()) talker.join();
        release_port(listener);
        TwoProgramsTest::TearDown();
    }

    // The raw host's side of the talk: turn, on a thread of its own, again
    // and again until the test ends.
    template <class Turn>
    void keep_talking(Turn turn)
    {
        talking = true;
        talker = std::thread([this, turn]() mutable {
            while (talking) turn();
        });
    }

    // The program plays under name; its window, placed at left, in *window.
    // Its menu's server button joins, and the raw host takes it on peer and
    // welcomes it into slot.
    void join_the_raw_host(ProgramCopy& program, const std::string& name, int left, uint16_t slot, LoopbackPeer& peer,
                           Window* window)
    {
        write_file(program / "local/zorblitrally.prf", settings_for(name));
        *window = show(program, left);
        ASSERT_NE(*window, 0u) << program.output();
        ASSERT_TRUE(wait_for_pixel(display, *window, kServerX - kLeftOfText, kServerY, kButtonBlue))
            << program.output();
        click_window(display, *window, kServerX, kServerY);
        ASSERT_TRUE(accept_the_client(name, peer)) << program.output();
        czrpWelcome welcome({0, slot, 0});
        const std::string bytes = bytes_of(welcome);
        ASSERT_TRUE(peer.send_bytes(bytes.data(), bytes.size()));
        ASSERT_TRUE(program.wait_for_output("Server welcome packet - id " + std::to_string(slot) + "\n"))
            << program.output();
    }

    // Clients of other runs on this machine may knock on the game's port
    // too; the one that asks to join under name is the test's.
    bool accept_the_client(const std::string& name, LoopbackPeer& peer)
    {
        const std::string request = join_bytes(name.c_str());
        for (int knock = 0; knock < 20; ++knock) {
            if (!peer.accept_from(listener, kProgramWaitMs)) return false;
            if (peer.receive(request.size(), kProgramWaitMs) == request) return true;
        }
        return false;
    }

    int listener = -1;
    std::atomic<bool> talking{false};
    std::thread talker;
};
