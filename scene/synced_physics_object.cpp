/*
 * Keeps a physics body together with a separate ctPhysicsObject snapshot, owned through a unique
 * pointer and deep-copied on copy and assignment, and reads and writes it in two byte formats. The
 * sync state carries only the six motion fields; reading it checks every value before any is
 * applied, then writes them into both the body and the snapshot and stamps sync_time. The sync
 * record is the whole body from write_body followed by sync_id, zero-padded up to kSyncRecordSize,
 * and serialize and deserialize go through it.
 */
#include "scene/synced_physics_object.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/finite.h"

// The base part is fully built by now, so the snapshot starts as a copy of the default body.
cVantorSyncedPhysicsObject::cVantorSyncedPhysicsObject()
    : snapshot(std::make_unique<ctPhysicsObject>(*this))
{
}

cVantorSyncedPhysicsObject::cVantorSyncedPhysicsObject(const cVector3D& position, const cQuaternion& rotation,
                                                       float radius, float mass, float sync_time)
    : ctPhysicsObject(position, rotation, radius, mass)
{
    // sync_time is set before the snapshot is taken; the snapshot copies only the ctPhysicsObject
    // part of this object.
    this->sync_time = sync_time;
    snapshot = std::make_unique<ctPhysicsObject>(*this);
}

// The snapshot is copied from the source's own snapshot, not made anew from the copied body, so
// both objects end with the same snapshot state and separate storage.
cVantorSyncedPhysicsObject::cVantorSyncedPhysicsObject(const cVantorSyncedPhysicsObject& source)
    : ctPhysicsObject(source), _cVantorSyncedObjectBase(source),
      snapshot(std::make_unique<ctPhysicsObject>(*source.snapshot))
{
}

// Copies into the existing snapshot object rather than making a new one, so the unique pointer
// keeps its allocation.
cVantorSyncedPhysicsObject& cVantorSyncedPhysicsObject::operator=(const cVantorSyncedPhysicsObject& source)
{
    ctPhysicsObject::operator=(source);
    sync_time = source.sync_time;
    sync_id = source.sync_id;
    *snapshot = *source.snapshot;
    return *this;
}

cVantorSyncedPhysicsObject::~cVantorSyncedPhysicsObject() = default;

int cVantorSyncedPhysicsObject::serialize(void* out) const
{
    // The capacity passed is kSyncRecordSize, so the caller's buffer must hold that many bytes.
    return write_sync_record(static_cast<uint8_t*>(out), kSyncRecordSize);
}

int cVantorSyncedPhysicsObject::deserialize(const void* in)
{
    // Only the kSyncRecordWritten bytes that a write fills are required; the zero padding after
    // them need not be present.
    return read_sync_record(static_cast<const uint8_t*>(in), kSyncRecordWritten);
}

int cVantorSyncedPhysicsObject::serialized_size() const
{
    return kSyncRecordSize;
}

int cVantorSyncedPhysicsObject::write_sync_state(uint8_t* buffer, size_t capacity) const
{
    // A null or short buffer returns -1 before anything is written.
    if (!buffer || capacity < size_t(kSyncStateSize)) return -1;
    ByteWriter out(buffer, capacity);
    write_field(out, position);
    write_field(out, velocity);
    write_field(out, motion_a);
    write_field(out, rotation);
    write_field(out, motion_b);
    write_field(out, motion_c);
    return int(out.size());
}

int cVantorSyncedPhysicsObject::read_sync_state(const uint8_t* buffer, size_t size, float time)
{
    ByteReader in(buffer, size);
    cVector3D read_position, read_velocity, read_motion_a, read_motion_b, read_motion_c;
    cQuaternion read_rotation;
    // The && chain stops at the first field that cannot be read, so a truncated buffer fails
    // without reading further.
    const bool whole = read_field(in, read_position) && read_field(in, read_velocity) &&
                       read_field(in, read_motion_a) && read_field(in, read_rotation) &&
                       read_field(in, read_motion_b) && read_field(in, read_motion_c);
    // Nothing has been applied yet, so a rejected buffer or time leaves the body, the snapshot and
    // sync_time as they were.
    if (!whole || !std::isfinite(time)) return -1;
    for (const cVector3D* v : {&read_position, &read_velocity, &read_motion_a, &read_motion_b, &read_motion_c})
        if (!fits_float(*v)) return -1;
    if (!fits_float(read_rotation)) return -1;

    // The body and its snapshot receive the same values, so right after a read they agree on every
    // motion field.
    for (ctPhysicsObject* body : {static_cast<ctPhysicsObject*>(this), snapshot.get()}) {
        body->position = read_position;
        body->velocity = read_velocity;
        body->motion_a = read_motion_a;
        body->rotation = read_rotation;
        body->motion_b = read_motion_b;
        body->motion_c = read_motion_c;
    }
    sync_time = time;
    // Returns the bytes consumed, which is what write_sync_state returned for the same state.
    return int(in.position());
}

int cVantorSyncedPhysicsObject::sync_state_size() const
{
    return kSyncStateSize;
}

int cVantorSyncedPhysicsObject::write_sync_record(uint8_t* buffer, size_t capacity) const
{
    if (!buffer || capacity < size_t(kSyncRecordWritten)) return -1;
    ByteWriter out(buffer, capacity);
    write_body(out);
    out.u32(sync_id);
    // Zeroes from the end of the written bytes up to kSyncRecordSize, but never past capacity:
    // with 36 bytes written, a record size of 48 and a capacity of 40, only 4 bytes are cleared.
    const size_t spare = std::min(capacity, size_t(kSyncRecordSize)) - out.size();
    std::memset(buffer + out.size(), 0, spare);
    return int(out.size());
}

int cVantorSyncedPhysicsObject::read_sync_record(const uint8_t* buffer, size_t size)
{
    if (!buffer || size < size_t(kSyncRecordWritten)) return -1;
    ByteReader in(buffer, size);
    // A failed body read returns -1 before sync_id is read or the snapshot is touched.
    if (!read_body(in)) return -1;
    in.u32(sync_id);
    // Runs only after the whole body and sync_id have been read.
    copy_physics_state(*snapshot, *this);
    return int(in.position());
}

int cVantorSyncedPhysicsObject::sync_record_size() const
{
    return kSyncRecordSize;
}
