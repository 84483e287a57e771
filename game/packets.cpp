/*
 * Builds the game's own packets from records, reads records back out of them, and builds packet
 * objects from incoming bytes, refusing payloads that are too short or whose values fail the
 * finite checks. The factory first asks the base factory, then the gameTypes table: bare types
 * carry no payload, fixed ones must hold at least their size and are built from the raw payload,
 * and dynamic ones are checked only when a reader runs. Most readers fill a local and write the
 * caller's record only on success.
 */
#include "game/packets.h"

#include <cmath>
#include <cstdio>

#include "base/finite.h"

namespace {

// Pairs a game packet type with its shape and, for fixed ones, the least payload build_packet
// accepts.
struct GameType {
    uint16_t type;
    PacketLayout layout;
};

// Sizes follow the writers below: a roster is 16 entries of 64 bytes, 1024; a teleport is a 4-byte
// id, a 32-byte vector and a 40-byte rotation, 76; an impulse is one 32-byte vector; a request
// action is a u16 and a u32, 6.
const GameType gameTypes[] = {
    {kPacketRequestJoin, {PacketShape::fixed, kRequestJoinPayloadSize}},
    {kPacketRequestReset, {PacketShape::bare, 0}},
    {kPacketRequestAction, {PacketShape::fixed, 6}},
    {kPacketPostMovement, {PacketShape::dynamic, 0}},
    {kPacketWelcome, {PacketShape::dynamic, 0}},
    {kPacketRacetrackLoad, {PacketShape::dynamic, 0}},
    {kPacketNextLap, {PacketShape::fixed, 1}},
    {kPacketUnused4, {PacketShape::bare, 0}},
    {kPacketUnused5, {PacketShape::bare, 0}},
    {kPacketBackToLobby, {PacketShape::bare, 0}},
    {kPacketProjectileSpawn, {PacketShape::dynamic, 0}},
    {kPacketProjectileDelete, {PacketShape::fixed, 4}},
    {kPacketBlastSpawn, {PacketShape::dynamic, 0}},
    {kPacketRoster, {PacketShape::fixed, kPlayerSlots * czrRosterEntry::kSize}},
    {kPacketCarTeleport, {PacketShape::fixed, 76}},
    {kPacketUpdateCars, {PacketShape::dynamic, 0}},
    {kPacketImpulse, {PacketShape::fixed, 32}},
};

// Capacities the builders start with; the buffers double when a packet outgrows them.
constexpr uint32_t kPostMovementCapacity = 48;
constexpr uint32_t kSmallDynamicCapacity = 176;

// A vector or quaternion as it lies in memory: an object word and a pad
// (zeros on the wire), then the components as doubles.
void write_vector_image(ByteWriter& out, const cVector3D& v)
{
    // Eight bytes of zeros and three doubles make 32 bytes; the rotation below adds a fourth
    // double for 40.
    out.zeros(8);
    out.f64(v.x);
    out.f64(v.y);
    out.f64(v.z);
}

void write_rotation_image(ByteWriter& out, const cQuaternion& q)
{
    out.zeros(8);
    out.f64(q.x);
    out.f64(q.y);
    out.f64(q.z);
    out.f64(q.w);
}

void read_vector_image(ByteReader& in, cVector3D* v)
{
    // The pad is skipped unread, so whatever a peer put there is ignored.
    in.skip(8);
    in.f64(v->x);
    in.f64(v->y);
    in.f64(v->z);
}

void read_rotation_image(ByteReader& in, cQuaternion* q)
{
    in.skip(8);
    in.f64(q->x);
    in.f64(q->y);
    in.f64(q->z);
    in.f64(q->w);
}

czrJoinRequest join_request_from(const uint8_t* payload)
{
    // The name takes bytes 0 to 31 and the species byte 32, the 33 bytes a join request carries; a
    // species past the known ones becomes the first.
    czrJoinRequest request;
    read_player_name(request.name, payload);
    request.species = checked_species(payload[kPlayerNameSize]);
    return request;
}

// Every impulse and every drive divides by a cart's mass: zero or a subnormal
// mass turns an ordinary push infinite, and a negative one reverses it.
bool usable_mass(float mass)
{
    // isnormal rejects zero, subnormals, infinity and NaN; the comparison then rejects negatives.
    return mass > 0 && std::isnormal(mass);
}

}  // namespace

void refuse_packet(uint16_t type, const char* reason)
{
    // Only logs; each caller returns its own failure.
    printf("ERROR: Dropped packet of Type %u: %s\n", unsigned(type), reason);
}

czrpRequestJoin::czrpRequestJoin(const char* name, uint16_t species) : cNetPacketWithData(kType)
{
    // The species is stored as a byte unchecked; join_request_from checks it when the host reads
    // it.
    copy_player_name(reinterpret_cast<char*>(data()), name);
    data()[kPlayerNameSize] = uint8_t(species);
}

czrJoinRequest czrpRequestJoin::request() const
{
    return join_request_from(data());
}

bool starts_with_join_header(const uint8_t* bytes, size_t count)
{
    // Only a header that parses and carries the game's magic and the join type counts.
    PacketHeader header;
    return read_packet_header(bytes, count, &header) && header.magic == kPacketMagic &&
           header.type == kPacketRequestJoin;
}

static bool may_begin_join_request(const uint8_t* bytes, size_t count)
{
    // The object word before the magic, and the spare bytes and length after
    // the type, may hold anything.
    constexpr size_t kMagicAt = 4, kTypeEnd = 10;
    // Bytes 4 to 9 of a freshly written join header are what a real one must match; a span shorter
    // than 10 bytes is compared only as far as it goes.
    uint8_t header[kPacketHeaderSize];
    write_packet_header(header, kPacketMagic, kPacketRequestJoin, 0);
    for (size_t i = kMagicAt; i < kTypeEnd && i < count; ++i)
        if (bytes[i] != header[i]) return false;
    return true;
}

size_t join_request_start(const uint8_t* bytes, size_t count)
{
    // Returns count when no offset could begin a request. A span of four bytes or fewer has
    // nothing to compare, so the last four bytes are never dropped: for 20 bytes where no earlier
    // offset matches, the result is 16.
    size_t start = 0;
    while (start < count && !may_begin_join_request(bytes + start, count - start)) ++start;
    return start;
}

bool read_join_request(const uint8_t* bytes, size_t count, czrJoinRequest* request)
{
    // Bytes that do not begin with a join header fail without a log; only a true header followed
    // by too few bytes is refused aloud.
    if (!starts_with_join_header(bytes, count)) return false;
    if (count < kRequestJoinWireSize) {
        refuse_packet(kPacketRequestJoin, "too short");
        return false;
    }
    *request = join_request_from(bytes + kPacketHeaderSize);
    return true;
}

czrpRequestAction::czrpRequestAction(uint16_t word, uint32_t value) : cNetPacketWithData(kType)
{
    // A u16 and a u32, the 6 bytes the table fixes for this type.
    ByteWriter out = writer();
    out.u16(word);
    out.u32(value);
}

czrpRoster::czrpRoster(const czrRosterEntry entries[kPlayerSlots]) : cNetPacketWithData(kType)
{
    ByteWriter out = writer();
    // 16 entries of 64 bytes fill the 1024 fixed bytes in slot order.
    for (int slot = 0; slot < kPlayerSlots; ++slot) write_record(out, entries[slot]);
}

czrRosterEntry czrpRoster::entry(int slot) const
{
    czrRosterEntry entry;
    // A slot outside 0..15 gives an all-default entry instead of reading past the data.
    if (slot < 0 || slot >= kPlayerSlots) return entry;
    entry.deserialize(data() + slot * czrRosterEntry::kSize);
    return entry;
}

czrpCarTeleport::czrpCarTeleport(const czrTeleport& teleport) : cNetPacketWithData(kType)
{
    ByteWriter out = writer();
    out.u32(teleport.sync_id);
    write_vector_image(out, teleport.position);
    write_rotation_image(out, teleport.rotation);
}

bool czrpCarTeleport::read(czrTeleport* teleport) const
{
    ByteReader in = reader();
    czrTeleport read;
    in.u32(read.sync_id);
    read_vector_image(in, &read.position);
    read_rotation_image(in, &read.rotation);
    // The sync id is taken as sent; only the position and rotation go through fits_float.
    if (!fits_float(read.position) || !fits_float(read.rotation)) {
        refuse_packet(kType, "value not finite");
        return false;
    }
    *teleport = read;
    return true;
}

czrpImpulse::czrpImpulse(const cVector3D& impulse) : cNetPacketWithData(kType)
{
    ByteWriter out = writer();
    write_vector_image(out, impulse);
}

bool czrpImpulse::read(cVector3D* impulse) const
{
    ByteReader in = reader();
    cVector3D read;
    read_vector_image(in, &read);
    if (!fits_float(read)) {
        refuse_packet(kType, "value not finite");
        return false;
    }
    *impulse = read;
    return true;
}

bool czrpDynamic::holds_at_least(uint32_t minimum) const
{
    // Length is compared as the readers below use it, counted from the packet's start with the
    // header inside it.
    if (length >= minimum) return true;
    refuse_packet(type, "too short");
    return false;
}

czrpPostMovement::czrpPostMovement(const ctPhysicsObject& body) : czrpDynamic(kType, kPostMovementCapacity)
{
    uint8_t form[ctPhysicsObject::kSerializedSize];
    const int written = body.serialize(form);
    // A body that writes nothing leaves the packet at its header alone.
    if (written > 0) write_bytes(form, uint32_t(written));
}

bool czrpPostMovement::read(ctPhysicsObject* body) const
{
    if (!holds_at_least(kMinimumLength)) return false;
    // The body is deserialized straight into the caller's object, so a refused one may leave it
    // partly written; post_movement reads into a local for that reason.
    if (body->deserialize(buffer + kPacketHeaderSize) != ctPhysicsObject::kSerializedSize) {
        refuse_packet(kType, "value not finite");
        return false;
    }
    return true;
}

czrpWelcome::czrpWelcome(const czrWelcome& welcome) : czrpDynamic(kType, kSmallDynamicCapacity)
{
    write_u16(welcome.welcome_word);
    write_u16(welcome.slot);
    write_u16(welcome.host_slot);
}

bool czrpWelcome::read(czrWelcome* welcome) const
{
    if (!holds_at_least(kMinimumLength)) return false;
    ByteReader in = payload();
    // The words go straight into the caller's record with no check of the slots; the welcome
    // handler passes them through checked_slot.
    in.u16(welcome->welcome_word);
    in.u16(welcome->slot);
    in.u16(welcome->host_slot);
    return true;
}

czrpRacetrackLoad::czrpRacetrackLoad(const TrackLoadRecord& track, uint32_t cart_count)
    : czrpDynamic(kType, kSmallDynamicCapacity)
{
    // The 12 track bytes go first, then the cart count; each append_cart after adds a species byte
    // and the packed cart, and the appends must match the count.
    uint8_t words[TrackLoadRecord::kSize];
    ByteWriter out(words, sizeof words);
    write_track_load_record(out, track);
    write_bytes(words, sizeof words);
    write_u32(cart_count);
}

void czrpRacetrackLoad::append_cart(const czrCar& car)
{
    write_u8(car.species);
    write_object(car);
}

bool czrpRacetrackLoad::read(czrRacetrack* racetrack) const
{
    // kCartsOffset is where the first cart begins, after the track words and the count.
    if (!holds_at_least(kCartsOffset)) return false;
    ByteReader in = payload();
    czrRacetrack read;
    uint32_t count = 0;
    read_track_load_record(in, &read.track);
    in.u32(count);
    // Counts the whole carts the payload holds: with room for 3.5 carts, fits is 3 and a count of
    // 4 is refused, as is any count over 16, so the loop never reads past the payload.
    uint32_t fits = (length - kCartsOffset) / kCartSize;
    if (count > uint32_t(kPlayerSlots) || count > fits) {
        refuse_packet(kType, "cart count does not fit");
        return false;
    }
    // On any refusal in this loop the carts read so far are freed with their unique_ptrs, and
    // racetrack stays as it was.
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t species = 0;
        in.u8(species);
        // The cart has no owner and a checked species; its state then comes from the record.
        std::unique_ptr<czrCar> car(new czrCar(cVector3D(), cQuaternion(), kNoCartOwner, checked_species(species)));
        const uint8_t* record = in.take(czrCar::kRecordSize);
        if (!record || car->read_sync_record(record, czrCar::kRecordSize) != czrCar::kRecordSize) {
            refuse_packet(kType, "value not finite");
            return false;
        }
        // Every cart that reaches the race has a positive normal mass, for the reason given at
        // usable_mass.
        if (!usable_mass(car->mass)) {
            refuse_packet(kType, "mass not a positive normal number");
            return false;
        }
        read.carts.push_back(std::move(car));
    }
    *racetrack = std::move(read);
    return true;
}

czrpProjectileSpawn::czrpProjectileSpawn(const czrProjectile& projectile) : czrpDynamic(kType, kSmallDynamicCapacity)
{
    uint8_t record[czrProjectile::kRecordSize];
    const int written = projectile.write_sync_record(record, sizeof record);
    if (written > 0) write_bytes(record, uint32_t(written));
}

bool czrpProjectileSpawn::read(czrProjectile* projectile) const
{
    if (!holds_at_least(kMinimumLength)) return false;
    // Passing only the bytes after the header keeps the record inside the payload; any count read
    // other than kRecordWritten is refused.
    if (projectile->read_sync_record(buffer + kPacketHeaderSize, length - kPacketHeaderSize) !=
        czrProjectile::kRecordWritten) {
        refuse_packet(kType, "value not finite");
        return false;
    }
    return true;
}

// Starts at header size, so the buffer holds nothing more until something is written.
czrpBlastSpawn::czrpBlastSpawn() : czrpDynamic(kType, kPacketHeaderSize) {}

czrpUpdateCars::czrpUpdateCars(uint16_t cart_count, uint16_t projectile_count)
    : czrpDynamic(kType, kSmallDynamicCapacity)
{
    // The counts go first; the caller then appends exactly cart_count carts, projectile_count
    // projectiles and the 16 ranks, in that order, which is how read walks them.
    write_u16(cart_count);
    write_u16(projectile_count);
}

// Advances by what the object wrote, which may be less than the room its
// class reserves.
template <class Object>
static void append_sync_state(czrpDynamic* packet, const Object& object, uint8_t* room, size_t size)
{
    const int written = object.write_sync_state(room, size);
    if (written > 0) packet->write_bytes(room, uint32_t(written));
}

void czrpUpdateCars::append_cart(const czrCar& car)
{
    uint8_t state[cVantorSyncedPhysicsObject::kSyncStateSize];
    write_u32(car.sync_id);
    append_sync_state(this, car, state, sizeof state);
}

void czrpUpdateCars::append_projectile(const czrProjectile& projectile)
{
    uint8_t state[czrProjectile::kStateSize];
    write_u32(projectile.sync_id);
    append_sync_state(this, projectile, state, sizeof state);
}

void czrpUpdateCars::append_ranks(const uint8_t ranks[kPlayerSlots])
{
    write_bytes(ranks, kPlayerSlots);
}

template <class Scratch>
static bool read_entries(ByteReader& in, std::vector<czrSyncEntry>& entries, int state_size)
{
    Scratch scratch;
    // Scratch only checks that each state reads whole; the entries keep pointers into this
    // packet's payload, valid only while the packet lives. After a first failure later states are
    // still taken, so the reader stays in step, but they are no longer checked.
    bool finite = true;
    for (czrSyncEntry& entry : entries) {
        in.u32(entry.sync_id);
        entry.state = in.take(size_t(state_size));
        finite = finite && entry.state && scratch.read_sync_state(entry.state, size_t(state_size), 0.0f) == state_size;
    }
    return finite;
}

bool czrpUpdateCars::read(czrCarsUpdate* update) const
{
    ByteReader in = payload();
    czrCarsUpdate read;
    uint16_t carts = 0;
    uint16_t projectiles = 0;
    in.u16(carts);
    in.u16(projectiles);
    // Counted in 64 bits so 65535 entries of each kind cannot wrap; with the 16 ranks the total
    // must fit in what remains before the vectors are sized, so a large count cannot allocate past
    // the payload.
    const uint64_t entries = uint64_t(carts) * (4 + kCartStateSize) + uint64_t(projectiles) * (4 + kProjectileStateSize);
    if (!in.ok() || entries + kPlayerSlots > in.remaining()) {
        refuse_packet(kType, "too short");
        return false;
    }
    read.carts.resize(carts);
    read.projectiles.resize(projectiles);
    const bool finite = read_entries<cVantorSyncedPhysicsObject>(in, read.carts, kCartStateSize) &&
                        read_entries<czrProjectile>(in, read.projectiles, kProjectileStateSize);
    // Ranks are read even when a state failed, but nothing reaches update then.
    in.bytes(read.ranks, kPlayerSlots);
    if (!finite) {
        refuse_packet(kType, "value not finite");
        return false;
    }
    *update = std::move(read);
    return true;
}

bool czrPacketFactory::game_layout(uint16_t type, PacketLayout* layout)
{
    // A linear scan of the table; types not listed are unknown to the game.
    for (const GameType& known : gameTypes)
        if (known.type == type) {
            *layout = known.layout;
            return true;
        }
    return false;
}

bool czrPacketFactory::packet_layout(uint16_t type, PacketLayout* layout)
{
    // The base factory's types are tried first and take precedence over any game type with the
    // same number.
    if (cVantorPacketFactory::packet_layout(type, layout) || game_layout(type, layout)) return true;
    printf("ERROR: Invalid Net-Message Type %u\n", unsigned(type));
    return false;
}

__cNetPacketBase* czrPacketFactory::build_packet(const PacketHeader& header, const uint8_t* payload,
                                                 uint32_t payload_size)
{
    PacketLayout layout;
    // Base types are built by the base factory whole.
    if (cVantorPacketFactory::packet_layout(header.type, &layout))
        return cVantorPacketFactory::build_packet(header, payload, payload_size);
    if (!game_layout(header.type, &layout)) {
        printf("ERROR: Invalid Net-Message Type %u\n", unsigned(header.type));
        return nullptr;
    }
    switch (layout.shape) {
    case PacketShape::bare: return new czrpBare(header.type);
    // A fixed payload shorter than its table size gives null without a log.
    case PacketShape::fixed: return payload_size >= layout.payload ? build_fixed(header.type, payload) : nullptr;
    case PacketShape::dynamic: return build_dynamic(header, payload, payload_size);
    }
    return nullptr;
}

__cNetPacketBase* czrPacketFactory::build_fixed(uint16_t type, const uint8_t* payload)
{
    // Each fixed type in gameTypes has a case here; the constructors take the payload as
    // build_packet checked it.
    switch (type) {
    case kPacketRequestJoin: return new czrpRequestJoin(payload);
    case kPacketRequestAction: return new czrpRequestAction(payload);
    case kPacketNextLap: return new czrpNextLap(payload);
    case kPacketProjectileDelete: return new czrpProjectileDelete(payload);
    case kPacketRoster: return new czrpRoster(payload);
    case kPacketCarTeleport: return new czrpCarTeleport(payload);
    case kPacketImpulse: return new czrpImpulse(payload);
    default: return nullptr;
    }
}

__cNetPacketBase* czrPacketFactory::build_dynamic(const PacketHeader& header, const uint8_t* payload, uint32_t size)
{
    // Each dynamic type in gameTypes has a case here; these take the whole size, and their readers
    // do the length checks.
    switch (header.type) {
    case kPacketPostMovement: return new czrpPostMovement(header, payload, size);
    case kPacketWelcome: return new czrpWelcome(header, payload, size);
    case kPacketRacetrackLoad: return new czrpRacetrackLoad(header, payload, size);
    case kPacketProjectileSpawn: return new czrpProjectileSpawn(header, payload, size);
    case kPacketBlastSpawn: return new czrpBlastSpawn(header, payload, size);
    case kPacketUpdateCars: return new czrpUpdateCars(header, payload, size);
    default: return nullptr;
    }
}
