/*
 * Runs one frame of networking on either side of a session. On the host, server_network_update
 * updates the link of each transport id that a record holds and passes the other ids to
 * check_new_connection. It then handles each peer's queued packets, boots peers whose link failed,
 * and on its timers sends the roster and either keep-alives or cart updates. On a client,
 * client_network_update drives the host link in slot 0: it reposts the join before the welcome,
 * spends a time budget on the host's packets, and sends keep-alives after the welcome.
 */
#include "game/network_play.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "base/modules.h"
#include "game/game.h"
#include "game/packets.h"
#include "game/projectile.h"
#include "game/race_start.h"
#include "game/settings.h"

static network_interface* network()
{
    return __mNetwork_instance()->interface_table;
}

static uint16_t link_id(const cVantorNetConnection& link)
{
    // A link whose connection_id is the all-connections marker is reached through its send_id
    // instead.
    return link.connection_id != kAllConnections ? link.connection_id : link.send_id;
}

void send_to_all(cGame* game, __cNetPacketBase* packet)
{
    for (int slot = 0; slot < kPlayerSlots; ++slot) send_to_player(game, slot, packet);
}

void send_to_player(cGame* game, int slot, __cNetPacketBase* packet)
{
    player_record* record = game->player(slot);
    if (!record || !record->joined_peer(game->own_slot, slot)) return;
    const uint16_t id = link_id(record->link);
    // On a server the id 0xFFFF would reach every client at once.
    network_interface* net = network();
    if (id == kAllConnections && net && net->net_is_server()) return;
    send_packet(id, &record->link, packet);
}

void send_roster_to_all(cGame* game)
{
    czrRosterEntry entries[kPlayerSlots];
    // Every slot's record goes in, free ones too, so each peer gets the whole table.
    for (int slot = 0; slot < kPlayerSlots; ++slot) entries[slot] = *game->player(slot);
    czrpRoster roster(entries);
    send_to_all(game, &roster);
}

static void free_slot(player_record* record)
{
    // kSlotLeft rather than kSlotFree keeps the name, so a join under the same name reclaims this
    // slot; highest_reusable_slot may also reuse it.
    record->state = kSlotLeft;
    record->link.connection_id = kAllConnections;
    record->link.send_id = kAllConnections;
    record->link.reset();
}

void boot_client(cGame* game, int slot, bool quiet)
{
    player_record* record = game->player(slot);
    if (!record || slot == game->own_slot || !record->joined_peer(game->own_slot, slot) ||
        record->link.connection_id == kAllConnections)
        return;
    // The booted packet goes out before the connection is dropped. The roster follows the slot's
    // change to left, so peers see the slot gone.
    if (!quiet) {
        czrpBare booted(kPacketBooted);
        send_packet(record->link.send_id, &record->link, &booted);
    }
    network_interface* net = network();
    if (net) net->net_drop_client(record->link.connection_id);
    free_slot(record);
    send_roster_to_all(game);
}

static player_record* record_on(cGame* game, uint16_t id)
{
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        player_record* record = game->player(slot);
        if (record->state != kSlotFree && record->link.connection_id == id) return record;
    }
    return nullptr;
}

static void handle_queued(cGame* game, int slot)
{
    player_record* record = game->player(slot);
    while (record->link.received.count() > 0) {
        __cNetPacketBase* packet = record->link.received.get(0);
        // Each packet is taken off the queue before it is handled and destroyed right after,
        // whether or not it asks for a boot.
        record->link.received.erase(0);
        const bool boot = handle_packet(game, uint16_t(slot), packet);
        packet->destroy();
        if (boot) boot_client(game, slot, false);
    }
}

static void boot_inactive(cGame* game, int slot)
{
    player_record* record = game->player(slot);
    printf("Booting inactive client %s [%i]!\n", record->name, slot);
    network_interface* net = network();
    if (net) net->net_drop_client(record->link.connection_id);
    send_roster_to_all(game);
    free_slot(record);
    send_roster_to_all(game);
}

// To every joined slot but ours, on its own connection.
static void send_to_peers(cGame* game, __cNetPacketBase* packet)
{
    for (int slot = 0; slot < kPlayerSlots; ++slot)
        if (slot != game->own_slot) send_to_player(game, slot, packet);
}

czrpUpdateCars* build_cart_update(cGame* game)
{
    const auto& carts = cartRegistry.objects.walk();
    const auto& projectiles = projectileRegistry.objects.walk();
    // Counts are taken from the same walks that fill the packet, and every slot's rank follows.
    // The caller destroys the packet.
    czrpUpdateCars* update = new czrpUpdateCars(uint16_t(carts.size()), uint16_t(projectiles.size()));
    for (const auto& entry : carts) update->append_cart(*entry.second);
    for (const auto& entry : projectiles) update->append_projectile(*entry.second);
    uint8_t ranks[kPlayerSlots];
    for (int slot = 0; slot < kPlayerSlots; ++slot) ranks[slot] = game->player(slot)->rank;
    update->append_ranks(ranks);
    return update;
}

bool server_network_update(cGame* game, float* dt)
{
    for (uint16_t id = 0; id < kTransportIds; ++id) {
        player_record* record = record_on(game, id);
        if (record) {
            // A seated id drops any leftover join bytes and waiting time, so a later unseated
            // connection on that id starts fresh.
            game->unseated[id] = UnseatedPeer();
            record->link.update(dt, id);
        } else {
            check_new_connection(game, id, *dt);
        }
    }
    for (int slot = 0; slot < kPlayerSlots; ++slot)
        if (slot != game->own_slot) handle_queued(game, slot);
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        const cVantorNetConnection& link = game->player(slot)->link;
        if (game->player(slot)->joined_peer(game->own_slot, slot) &&
            (link.timed_out || link.send_stalled || link.peer_closed))
            boot_inactive(game, slot);
    }
    // The roster goes out in every host state. The timer restarts at interval * kRosterTick, so
    // any overshoot past zero is not carried.
    game->roster_timer -= *dt;
    if (game->roster_timer < 0) {
        game->roster_timer = settings_record.roster_interval * kRosterTick;
        send_roster_to_all(game);
    }
    // Only the lobby sends keep-alives and only the race sends cart updates; the host never
    // returns true.
    if (game->program_state != kStateHostLobby && game->program_state != kStateHostRace) return false;
    game->update_timer -= *dt;
    if (game->update_timer >= 0) return false;
    game->update_timer = settings_record.update_interval * kUpdateTick;
    if (game->program_state == kStateHostLobby) {
        czrpBare keep_alive(kPacketKeepAlive);
        send_to_peers(game, &keep_alive);
    } else {
        czrpUpdateCars* update = build_cart_update(game);
        send_to_peers(game, update);
        update->destroy();
    }
    return false;
}

void start_joining(cGame* game)
{
    player_record* host = game->player(0);
    host->link.reset();
    host->link.connection_id = kAllConnections;
    host->link.send_id = kAllConnections;
    game->repost_count = 0;
    game->client_keepalive_timer = 0;
    game->host_packet_allowance = 0;
}

// Before the welcome a silent host gets the request again, six times, 5 s apart.
static bool repost_join_request(cGame* game)
{
    cVantorNetConnection& link = game->player(0)->link;
    // Clearing silence and timed_out restarts the link's timeout, so each repost waits a full
    // timeout. The count rises even when giving up.
    link.silence = 0;
    link.timed_out = false;
    const bool give_up = game->repost_count > kMaxReposts;
    if (give_up)
        printf("Server stopped responding!\n");
    else {
        printf("Reposting join request to server\n");
        game->send_join_request();
    }
    ++game->repost_count;
    return give_up;
}

static double steady_seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

static double (*packetClock)() = steady_seconds;

void use_packet_clock(double (*seconds)())
{
    // A null clock puts the steady clock back.
    packetClock = seconds ? seconds : steady_seconds;
}

// The host's packets in the order they came, while the frame's share of dt
// lasts; a packet that overran it is paid for by the frames after, so no
// packet the host chooses costs the client more than the share of its time.
// True when one of them asks the client to leave.
static bool handle_host_packets(cGame* game, float dt)
{
    float& allowance = game->host_packet_allowance;
    // Positive credit from the last frame is dropped, but a debt carries over. A frame that ended
    // 2 ms in debt with a new share of 3 ms starts with 1 ms. One that ended with 1 ms to spare
    // starts with just 3 ms. A dt that is NaN, infinite or not positive adds nothing.
    allowance = std::min(allowance, 0.0f) + (std::isfinite(dt) && dt > 0 ? kHostPacketShare * dt : 0);
    DSPrefArray<__cNetPacketBase>& received = game->player(0)->link.received;
    bool leave = false;
    // A packet is handled whenever any allowance remains, however long it takes, and its whole
    // time is charged.
    while (allowance > 0 && received.count() > 0) {
        const double start = packetClock();
        __cNetPacketBase* packet = received.get(0);
        received.erase(0);
        if (handle_packet(game, kFromHost, packet)) leave = true;
        packet->destroy();
        allowance -= float(packetClock() - start);
    }
    return leave;
}

bool client_network_update(cGame* game, float* dt)
{
    cVantorNetConnection& link = game->player(0)->link;
    if (link.update(dt, kAllConnections) > 0) game->repost_count = 0;
    // The host may send more packets a second than this client has frames.
    // The host keeps to one packet a frame from each client, whose packets it
    // may answer to all.
    link.cut_waiting_packets(kHostPacketsPerFrame);
    // Before the welcome a timeout reposts the request; after it, a timeout means leaving.
    const bool welcomed = game->join_phase != 0;
    bool leave = false;
    if (!welcomed && link.timed_out) leave = repost_join_request(game);
    if (welcomed) leave = link.timed_out;
    if (link.send_stalled) {
        printf("WARNING: %s\n", "Server stopped taking data: leaving");
        leave = true;
    }
    if (handle_host_packets(game, *dt)) leave = true;
    // Read again after the host's packets, so a welcome handled this frame starts keep-alives at
    // once.
    if (game->join_phase != 0) {
        game->client_keepalive_timer -= *dt;
        if (game->client_keepalive_timer < 0) {
            game->client_keepalive_timer = kClientKeepAliveSeconds;
            czrpBare keep_alive(kPacketKeepAlive);
            send_packet(kAllConnections, &link, &keep_alive);
        }
    }
    return leave;
}
