// The host's side of a join: a transport id no record holds is read straight
// from its socket, and a join request there gets a slot or is refused. TCP
// may bring the request in pieces: what has come of it is kept, up to one
// whole request, until the rest is there. An id that no join has seated
// within the game's timeout of its accept is dropped, whatever it sent, so
// idle connections cannot use up the transport's ids.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/modules.h"
#include "game/game.h"
#include "game/network_play.h"
#include "game/packets.h"

static const float kSeatSeconds = kConnectionTimeout;
static_assert(kJoinRequestBytes == fixed_wire_size(kRequestJoinPayloadSize), "a join request as sent");

static int lowest_free_slot(cGame* game)
{
    for (int slot = 0; slot < kPlayerSlots; ++slot)
        if (game->player(slot)->state == kSlotFree) return slot;
    return -1;
}

static int slot_named(cGame* game, const char* name)
{
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        const player_record* record = game->player(slot);
        if (record->state != kSlotFree && strcmp(record->name, name) == 0) return slot;
    }
    return -1;
}

static int highest_reusable_slot(cGame* game)
{
    for (int slot = kPlayerSlots - 1; slot >= 0; --slot) {
        const uint16_t state = game->player(slot)->state;
        if (state == kSlotFree || state == kSlotLeft) return slot;
    }
    return -1;
}

// Straight to the peer's id: a refused peer has no record and no connection.
static void send_booted(uint16_t id)
{
    czrpBare booted(kPacketBooted);
    send_packet(id, nullptr, &booted);
}

// The next connection the transport accepts on the id starts with no time
// waited and no bytes.
static void drop_unseated(cGame* game, network_interface* net, uint16_t id)
{
    net->net_drop_client(id);
    game->unseated[id] = UnseatedPeer();
}

static void refuse_join(cGame* game, network_interface* net, uint16_t id)
{
    send_booted(id);
    drop_unseated(game, net, id);
    printf("booted\n");
}

static void seat_player(cGame* game, int slot, uint16_t id, const czrJoinRequest& request)
{
    player_record* record = game->player(slot);
    record->link.reset();
    record->link.send_id = id;
    record->link.slot_index = uint16_t(slot);
    record->link.connection_id = id;
    record->state = kSlotInUse;
    record->clear_roster(request.name, request.species);
}

static void join(cGame* game, network_interface* net, uint16_t id, const czrJoinRequest& request)
{
    char address[16] = {};
    net->net_format_address(net->net_client_host(id), address);
    address[sizeof address - 1] = 0;
    printf("join request from %s ... ", address);
    int slot = lowest_free_slot(game);
    const int found = slot_named(game, request.name);
    const bool rejoin = found != -1 && game->player(found)->state != kSlotInUse;
    if (rejoin) slot = found;
    if (slot == -1) slot = highest_reusable_slot(game);
    if (slot == -1 || (found != -1 && !rejoin)) {
        if (slot == -1)
            printf("no available slots ... ");
        else
            printf("name %s is already registered ... ", request.name);
        refuse_join(game, net, id);
        return;
    }
    seat_player(game, slot, id, request);
    printf("%s %s in slot %i\n", request.name, rejoin ? "rejoined" : "joined", slot);
    player_record* record = game->player(slot);
    czrpWelcome welcome({game->welcome_word, uint16_t(slot), uint16_t(game->own_slot)});
    send_packet(id, &record->link, &welcome);
    send_roster_to_all(game);
}

// The peer's next bytes, up to one whole request; false when the peer has
// closed or errs (it reads 0 or less). What comes before the first place a
// request could begin is dropped, as stray bytes before a request (a relay's
// line end) may be; *dropped says whether any were.
static bool receive_request_bytes(network_interface* net, uint16_t id, UnseatedPeer* peer, bool* dropped)
{
    const uint32_t room = kJoinRequestBytes - peer->count;
    const int count = net->net_server_receive(id, peer->bytes + peer->count, int(room));
    if (count <= 0) return false;
    peer->count += uint32_t(count) < room ? uint32_t(count) : room;
    const size_t start = join_request_start(peer->bytes, peer->count);
    memmove(peer->bytes, peer->bytes + start, peer->count - start);
    peer->count -= uint32_t(start);
    *dropped = start > 0;
    return true;
}

// Bytes dropped make room that the rest of the request, already waiting,
// fills at once: it is read a second time then, and no more, so that a
// stream of junk costs a frame two reads.
static bool read_request_bytes(network_interface* net, uint16_t id, UnseatedPeer* peer)
{
    bool dropped = false;
    if (!receive_request_bytes(net, id, peer, &dropped)) return false;
    return !dropped || !net->net_is_client_ready(id) || receive_request_bytes(net, id, peer, &dropped);
}

// What the peer sent is acted on once enough of it is there: a header in
// the race, which is refused, and a whole request in the lobby.
static void act_on_request(cGame* game, network_interface* net, uint16_t id, UnseatedPeer* peer)
{
    if (game->program_state == kStateHostRace) {
        if (!starts_with_join_header(peer->bytes, peer->count)) return;
        printf("...game in progress: booted\n");
        send_booted(id);
        peer->count = 0;
        return;
    }
    if (peer->count < kRequestJoinWireSize) return;
    czrJoinRequest request;
    if (game->program_state == kStateHostLobby && read_join_request(peer->bytes, peer->count, &request))
        join(game, net, id, request);
    peer->count = 0;
}

// One refused during a race keeps its id until its time runs out; so does
// one whose request never comes whole, which is then said to be short.
void check_new_connection(cGame* game, uint16_t id, float dt)
{
    network_interface* net = __mNetwork_instance()->interface_table;
    if (!net || id >= kTransportIds) return;
    UnseatedPeer& peer = game->unseated[id];
    if (!net->net_is_client_active(id)) {
        peer = UnseatedPeer();
        return;
    }
    if (std::isfinite(dt) && dt > 0) peer.seconds += dt;
    if (peer.seconds > kSeatSeconds) {
        if (starts_with_join_header(peer.bytes, peer.count)) refuse_packet(kPacketRequestJoin, "too short");
        drop_unseated(game, net, id);
        return;
    }
    if (!net->net_is_client_ready(id)) return;
    if (!read_request_bytes(net, id, &peer)) {
        drop_unseated(game, net, id);
        return;
    }
    act_on_request(game, net, id, &peer);
}
