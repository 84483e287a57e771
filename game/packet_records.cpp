/*
 * Packs roster entries into their 64-byte wire form and back, and the six track-load words,
 * keeping each player name within its 32-byte field with a zero after it.
 */
#include "game/packet_records.h"

#include <cstring>

#include "base/finite.h"
#include "base/strings.h"

namespace {

uint32_t next_u32(cPackedReader& in)
{
    // A failed read leaves the zero.
    uint32_t value = 0;
    in.u32(value);
    return value;
}

}  // namespace

void copy_player_name(char out[kPlayerNameSize], const char* name)
{
    // Zeroing first keeps byte 31 zero, since at most 31 bytes are copied; a null name leaves all
    // zeros.
    std::memset(out, 0, kPlayerNameSize);
    size_t count = name ? strnlen(name, kPlayerNameSize - 1) : 0;
    if (count) std::memcpy(out, name, count);
}

void read_player_name(char out[kPlayerNameSize], const uint8_t* field)
{
    char name[kPlayerNameSize];
    std::memcpy(name, field, kPlayerNameSize);
    // Byte 31 is forced to zero so the string ends inside the field whatever the peer sent.
    name[kPlayerNameSize - 1] = 0;
    __mystring_replace_control_bytes(name);
    copy_player_name(out, name);
}

int czrRosterEntry::serialize(void* out) const
{
    char field[kPlayerNameSize];
    copy_player_name(field, name);
    // Offsets: state 0, name 2, pad 34, sync id 36, species 40, progress 48, laps 56, section 57,
    // rank 58; 64 bytes in all.
    cPackedWriter writer(out, kSize);
    writer.u16(state);
    writer.bytes(field, sizeof field);
    writer.u16(0);
    writer.u32(car_sync_id);
    writer.u8(species);
    writer.zeros(7);
    writer.f64(progress);
    writer.u8(laps);
    writer.u8(section);
    writer.u8(rank);
    writer.zeros(5);
    return writer.written();
}

int czrRosterEntry::deserialize(const void* in)
{
    cPackedReader reader(in, kSize);
    uint8_t field[kPlayerNameSize];
    state = reader.next_u16();
    reader.bytes(field, sizeof field);
    read_player_name(name, field);
    reader.skip(2);
    car_sync_id = next_u32(reader);
    species = checked_species(reader.next_u8());
    reader.skip(7);
    progress = reader.next_f64();
    if (!fits_double(progress)) progress = 0;  // shown and sorted by every peer
    laps = reader.next_u8();
    section = reader.next_u8();
    rank = reader.next_u8();
    reader.skip(5);
    return reader.consumed();
}

void write_track_load_record(ByteWriter& out, const TrackLoadRecord& record)
{
    out.i16(record.node_count);
    for (uint16_t word : record.carried) out.u16(word);
    out.i16(record.seed);
}

bool read_track_load_record(ByteReader& in, TrackLoadRecord* record)
{
    // A local keeps record unchanged when the reader runs short.
    TrackLoadRecord read;
    in.i16(read.node_count);
    for (uint16_t& word : read.carried) in.u16(word);
    in.i16(read.seed);
    if (!in.ok()) return false;
    *record = read;
    return true;
}
