// A raw peer on 127.0.0.1 in a real host's session: the program hosts under
// X, the peer joins its lobby with a join request of its own, and what the
// host sends is cut into packets by the game's own connection.
#pragma once

#include <chrono>
#include <string>

#include "game/packets.h"
#include "tests/game/two_programs.h"
#include "tests/game_packets/game_packet_support.h"
#include "tests/net/loopback_peer.h"

// The cart of the slot in the racetrack load; null when there is none.
inline czrCar* cart_of(const czrRacetrack& racetrack, int slot)
{
    for (const auto& cart : racetrack.carts)
        if (cart->owner_slot == slot) return cart.get();
    return nullptr;
}

// The cart's place in a cart update; false when the update has no such cart.
inline bool cart_position(const czrCarsUpdate& update, uint32_t sync_id, cVector3D* position)
{
    for (const czrSyncEntry& entry : update.carts) {
        if (entry.sync_id != sync_id) continue;
        cVantorSyncedPhysicsObject state;
        if (state.read_sync_state(entry.state, czrpUpdateCars::kCartStateSize, 0.0f) < 0) return false;
        *position = state.position;
        return true;
    }
    return false;
}

class HostStream {
public:
    explicit HostStream(LoopbackPeer& peer) : peer(peer) {}

    // The next packet, null when none came within timeout_ms. The caller destroys it.
    __cNetPacketBase* next(int timeout_ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        __cNetPacketBase* packet = receiver.receive({});
        while (!packet && std::chrono::steady_clock::now() < end) {
            const std::string bytes = peer.receive(4096, 1);
            packet = receiver.receive(Bytes(bytes.begin(), bytes.end()));
        }
        return packet;
    }

    // True once the racetrack load has come, within timeout_ms; its track
    // and carts in *racetrack.
    bool racetrack(czrRacetrack* racetrack, int timeout_ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < end) {
            __cNetPacketBase* packet = next(10);
            if (!packet) continue;
            const bool found =
                packet->type == kPacketRacetrackLoad && static_cast<czrpRacetrackLoad*>(packet)->read(racetrack);
            packet->destroy();
            if (found) return true;
        }
        return false;
    }

private:
    LoopbackPeer& peer;
    Receiver receiver;
};

class RawPeerTest : public TwoProgramsTest {
protected:
    // Starts the program (its settings written) and hosts: the host's window
    // in *window, showing the lobby.
    void open_lobby(ProgramCopy& program, Window* window)
    {
        *window = show(program, 0);
        ASSERT_NE(*window, 0u) << program.output();
        ASSERT_NO_FATAL_FAILURE(host_from_menu(program, *window));
    }

    // The menu's host button, clicked until the lobby shows.
    void host_from_menu(ProgramCopy& program, Window window)
    {
        ASSERT_TRUE(wait_for_pixel(display, window, kHostGameX - kLeftOfText, kHostGameY, kButtonBlue))
            << program.output();
        ASSERT_TRUE(click_until(display, window, kHostGameX, kHostGameY, [&] {
            return wait_for_pixel(display, window, kStartX - 126, kStartY, kButtonBlue);
        })) << program.output();
    }

    // open_lobby, then the peer joins as "Seeker" in slot 1.
    void host_with_peer(ProgramCopy& program, LoopbackPeer& peer, Window* window)
    {
        ASSERT_NO_FATAL_FAILURE(open_lobby(program, window));
        ASSERT_TRUE(peer.connect_to(kGamePort));
        czrpRequestJoin join("Seeker", 1);
        ASSERT_TRUE(peer.send_bytes(join.get_wire_data(), join.get_wire_size()));
        ASSERT_TRUE(program.wait_for_output("Seeker joined in slot 1\n")) << program.output();
    }

    // Clicks the lobby's start until the peer has the racetrack load, in *racetrack.
    void start_race(ProgramCopy& program, HostStream& stream, Window window, czrRacetrack* racetrack)
    {
        ASSERT_TRUE(click_until(display, window, kStartX, kStartY,
                                [&] { return stream.racetrack(racetrack, kProgramWaitMs / 3); }))
            << program.output();
    }

    // host_with_peer, then start_race.
    void start_race_with_peer(ProgramCopy& program, LoopbackPeer& peer, HostStream& stream, Window* window,
                              czrRacetrack* racetrack)
    {
        ASSERT_NO_FATAL_FAILURE(host_with_peer(program, peer, window));
        ASSERT_NO_FATAL_FAILURE(start_race(program, stream, *window, racetrack));
    }
};
