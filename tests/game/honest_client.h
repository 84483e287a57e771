// A raw socket that reads everything a real program sends on a thread of its
// own and notes when each packet came, cut by the game's own packet layouts;
// a program sends what it sends from its frames, so the times show its
// frames as a peer sees them. The honest client joins a real host with it
// and answers with a keep-alive every second.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "game/packets.h"
#include "tests/game/arrivals.h"
#include "tests/net/loopback_peer.h"

inline std::string bytes_of(__cNetPacketBase& packet)
{
    return std::string(reinterpret_cast<const char*>(packet.get_wire_data()), packet.get_wire_size());
}

inline std::string join_bytes(const char* name)
{
    czrpRequestJoin join(name, 0);
    return bytes_of(join);
}

inline std::string keep_alive_bytes()
{
    czrpBare keep_alive(kPacketKeepAlive);
    return bytes_of(keep_alive);
}

class PeerLog {
public:
    PeerLog() = default;
    ~PeerLog() { stop(); }
    PeerLog(const PeerLog&) = delete;
    PeerLog& operator=(const PeerLog&) = delete;

    // Reads from now on; with answer, sends a keep-alive every second, so
    // nothing else may send on the socket meanwhile.
    void start(bool answer)
    {
        answering = answer;
        running = true;
        worker = std::thread([this] { run(); });
    }
    void stop()
    {
        running = false;
        if (worker.joinable()) worker.join();
    }
    // When packets of the type came, in order.
    Times arrivals_of(uint16_t type) const
    {
        std::lock_guard<std::mutex> hold(lock);
        Times times;
        for (const auto& arrival : arrivals)
            if (arrival.second == type) times.push_back(arrival.first);
        return times;
    }
    bool stream_broken() const { return broken; }

    LoopbackPeer peer;

private:
    void run()
    {
        const std::string keep_alive = keep_alive_bytes();
        Clock::time_point last_sent = Clock::now();
        while (running) {
            stream += peer.receive(1 << 16, 5);
            cut();
            if (!answering || seconds_since(last_sent) < 1.0) continue;
            peer.send_bytes(keep_alive.data(), keep_alive.size());
            last_sent = Clock::now();
        }
    }
    uint32_t wire_size(const PacketHeader& header)
    {
        PacketLayout layout;
        if (header.magic != kPacketMagic || !factory.packet_layout(header.type, &layout)) return 0;
        if (layout.shape == PacketShape::bare) return kPacketHeaderSize;
        if (layout.shape == PacketShape::fixed) return fixed_wire_size(layout.payload);
        return header.length >= kPacketHeaderSize ? header.length : 0;
    }
    void cut()
    {
        while (!broken && stream.size() >= kPacketHeaderSize) {
            PacketHeader header;
            read_packet_header(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), &header);
            const uint32_t size = wire_size(header);
            broken = size == 0;
            if (broken || stream.size() < size) return;
            std::lock_guard<std::mutex> hold(lock);
            arrivals.emplace_back(Clock::now(), header.type);
            stream.erase(0, size);
        }
    }

    czrPacketFactory factory;
    std::string stream;
    bool answering = false;
    std::atomic<bool> running{false};
    std::atomic<bool> broken{false};
    std::thread worker;
    mutable std::mutex lock;
    std::vector<std::pair<Clock::time_point, uint16_t>> arrivals;
};

class HonestClient : public PeerLog {
public:
    bool join(uint16_t port, const char* name)
    {
        const std::string request = join_bytes(name);
        return peer.connect_to(port) && peer.send_bytes(request.data(), request.size());
    }
    void start() { PeerLog::start(true); }
};
