// Network play: the host's and the client's step each frame, sending to every
// joined player, booting, and acting on each packet. A client talks to the
// host through the connection of record 0.
#pragma once

#include <cstdint>

class cGame;
class __cNetPacketBase;
class czrpUpdateCars;

constexpr uint16_t kFromHost = 0xFFFF;  // the sender slot of every packet a client handles
constexpr int kTransportIds = 64;
constexpr float kRosterTick = 0.25f;
constexpr float kUpdateTick = 0.0625f;
constexpr float kClientKeepAliveSeconds = 1.5f;
constexpr int16_t kMaxReposts = 5;
// A client's frame takes at most this many of the host's packets from the
// stream, far more than an honest host sends in one (an impulse for every
// step its cart touches another, at about 200 a second, besides the cart
// updates), and spends no more than this share of its time on them, over
// the frames one after another; the rest wait. So a host that sends faster
// than the client can handle costs it about a tenth of its time.
constexpr uint32_t kHostPacketsPerFrame = 64;
constexpr float kHostPacketShare = 0.1f;
// A join request as a client sends it: the header and 33 bytes, padded to
// whole words.
constexpr uint32_t kJoinRequestBytes = 52;

// What the host holds of a transport id no join has seated yet: the seconds
// since its accept, and what has come of a join request, which a stream may
// bring in pieces; never more than one whole request.
struct UnseatedPeer {
    float seconds = 0;
    uint32_t count = 0;
    uint8_t bytes[kJoinRequestBytes] = {};
};

// The host's step: reads every peer, handles their packets, boots the silent,
// those whose connection closed and those that stopped taking what is sent
// to them, and sends the roster and keep-alives on their periods. Always false.
bool server_network_update(cGame* game, float* dt);
// The client's step; true when the client must leave the server, also when
// the server stopped taking what this client sends.
bool client_network_update(cGame* game, float* dt);
// The clock, in seconds, that a client's share of time for its host's
// packets is measured on; null puts back the steady clock.
void use_packet_clock(double (*seconds)());
// Acts on one packet from sender_slot (kFromHost on a client); true means
// boot the sender (host) or leave (client).
bool handle_packet(cGame* game, uint16_t sender_slot, __cNetPacketBase* packet);
// To every joined player but ourselves, each on his own link.
void send_to_all(cGame* game, __cNetPacketBase* packet);
// To the one player of slot, on his own link while he is joined; from a
// host, to nobody once he has left (his link's id is then 0xFFFF, which the
// transport would take as every client).
void send_to_player(cGame* game, int slot, __cNetPacketBase* packet);
void send_roster_to_all(cGame* game);
// The cart update of the host race: every cart's and projectile's sync state
// in ascending sync id, then the 16 ranks. The caller destroys it.
czrpUpdateCars* build_cart_update(cGame* game);
// Tells the peer of a joined slot it is booted (unless quiet), drops it and
// frees the slot for a rejoin; any other slot is left alone.
void boot_client(cGame* game, int slot, bool quiet);
// Forgets everything an earlier server sent, before a new join request goes out.
void start_joining(cGame* game);
// The host's check of a transport id no record holds, dt seconds after the
// last: the next bytes of a join request, a whole one to seat, or a peer to
// drop. Bytes before the first place a join request could begin are dropped.
void check_new_connection(cGame* game, uint16_t id, float dt);
