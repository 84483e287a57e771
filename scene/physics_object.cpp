/*
 * Implements ctPhysicsObject's copies, contacts and 84-byte body form. Every operation that moves
 * a body first records where it was and ends with keep_within_float, which sends the body back
 * there at rest when its position or velocity no longer fits a float; copies use the destination's
 * old position for this. The body form is ctObject's 32-byte placement followed by velocity, the
 * three motion vectors and mass. Reading fills a temporary body that is copied in only when every
 * field is whole and finite.
 */
#include "scene/physics_object.h"

#include "base/finite.h"

namespace {

// The reflection of v about the plane with normal n, keeping v's length.
cVector3D reflected(const cVector3D& v, const cVector3D& n)
{
    const double speed = v.length();
    const cVector3D u = v.normalized();
    // Works on the unit direction and rescales. Example: v = (0, -2, 0) and n = (0, 1, 0) give u =
    // (0, -1, 0), dot -1, and the result (0, 2, 0).
    return (u - n * (2 * dot(n, u))) * speed;
}

}  // namespace

// The base starts default-built, so a source whose position or velocity does not fit a float
// leaves the copy at that default position, at rest.
ctPhysicsObject::ctPhysicsObject(const ctPhysicsObject& source) : ctObject()
{
    copy_physics_state(*this, source);
}

ctPhysicsObject& ctPhysicsObject::operator=(const ctPhysicsObject& source)
{
    copy_physics_state(*this, source);
    return *this;
}

void ctPhysicsObject::copy_physics_state(ctPhysicsObject& destination, const ctPhysicsObject& source)
{
    copy_motion_state(destination, source);
    destination.radius = source.radius;
    destination.mass = source.mass;
}

void ctPhysicsObject::copy_motion_state(ctPhysicsObject& destination, const ctPhysicsObject& source)
{
    const cVector3D last_position = destination.position;
    destination.position = source.position;
    destination.rotation = source.rotation;
    destination.velocity = source.velocity;
    destination.motion_a = source.motion_a;
    destination.motion_b = source.motion_b;
    destination.motion_c = source.motion_c;
    destination.keep_within_float(last_position);
}

bool ctPhysicsObject::keep_within_float(const cVector3D& last_position)
{
    if (fits_float(position) && fits_float(velocity)) return true;
    stop_at(last_position);
    return false;
}

void ctPhysicsObject::stop_at(const cVector3D& last_position)
{
    position = last_position;
    velocity = cVector3D();
}

bool ctPhysicsObject::collide_with(ctPhysicsObject& other)
{
    if (coincides_with(other)) return false;
    const cVector3D d = other.position - position;
    const double reach = double(radius) + double(other.radius);
    // Touching counts here (<=), unlike collision_response and reflect_off, which need strict
    // overlap.
    if (d.length_squared() > reach * reach) return false;
    const double total = double(mass) + double(other.mass);
    if (total == 0) return false;
    const double overlap = reach - d.length();
    const cVector3D n = d.normalized();
    const cVector3D this_before = position;
    const cVector3D other_before = other.position;
    // Each body moves by the other's share of the mass. Example: masses 1 and 3 with overlap 0.4
    // move this body 0.3 and the other 0.1.
    position = position - n * (overlap * (double(other.mass) / total));
    other.position = other.position + n * (overlap * (double(mass) / total));
    keep_within_float(this_before);
    other.keep_within_float(other_before);
    return true;
}

void ctPhysicsObject::collision_response(cVector3D& out, ctPhysicsObject& other, bool update_velocities,
                                         bool separate)
{
    out = cVector3D();
    const double reach = double(radius) + double(other.radius);
    const cVector3D d = other.position - position;
    if (d.length_squared() >= reach * reach) return;
    const double total = double(other.mass) + double(mass);
    if (total == 0) return;

    const cVector3D centre = (other.velocity * double(other.mass) + velocity * double(mass)) / total;
    const cVector3D u_this = velocity - centre;
    const cVector3D u_other = other.velocity - centre;
    const double closing = u_this.length() + u_other.length();
    // Time to undo the overlap at the combined centre-of-mass speed; zero when both bodies rest in
    // that frame.
    const double t = closing == 0 ? 0 : (reach - d.length()) / closing;
    const cVector3D this_before = position;
    const cVector3D other_before = other.position;

    if (separate) {
        position = position - velocity * t;
        other.position = other.position - other.velocity * t;
    }
    const cVector3D n = d.normalized();
    const cVector3D new_this = reflected(u_this, n) + centre;
    // Each relative velocity is reflected about the line of centres and shifted back. Example:
    // equal masses, with (2,0,0) hitting a resting body along +x, give centre (1,0,0), new
    // velocities (0,0,0) and (2,0,0), and out (2,0,0).
    const cVector3D new_other = reflected(u_other, n) + centre;
    out = (new_other - other.velocity) * double(other.mass);
    if (separate) {
        position = position + new_this * t;
        other.position = other.position + new_other * t;
    }
    // Without update_velocities the bodies may still be moved, and out is still reported.
    if (update_velocities) {
        velocity = new_this;
        other.velocity = new_other;
    }
    if (!fits_float(out)) {
        out = cVector3D();
        stop_at(this_before);
        other.stop_at(other_before);
    }
    keep_within_float(this_before);
    other.keep_within_float(other_before);
}

void ctPhysicsObject::reflect_off(cVector3D& out, const ctObject& other, bool update_velocity, bool separate)
{
    out = cVector3D();
    const double reach = double(radius) + double(other.radius);
    const cVector3D e = other.position - position;
    if (e.length_squared() >= reach * reach) return;
    const double speed = velocity.length();
    // Time to leave the contact at this body's own speed; zero for a body at rest, which is then
    // not moved.
    const double t = speed == 0 ? 0 : (reach - e.length()) / speed;
    const cVector3D old_velocity = velocity;

    const cVector3D before = position;
    if (separate) position = position - velocity * t;
    // Reflected about the line of centres, keeping the speed.
    const cVector3D w = reflected(velocity, e.normalized());
    if (separate) position = position + w * t;
    if (update_velocity) velocity = w;
    // Computed from the reflected velocity whether or not it is applied.
    out = (w - old_velocity) * double(mass);
    if (!fits_float(out)) {
        out = cVector3D();
        stop_at(before);
    }
    keep_within_float(before);
}

void ctPhysicsObject::write_body(ByteWriter& out) const
{
    write_placement(out);
    for (const cVector3D* v : {&velocity, &motion_a, &motion_b, &motion_c}) write_field(out, *v);
    out.f32(mass);
}

bool ctPhysicsObject::read_body(ByteReader& in)
{
    ctPhysicsObject read;
    if (!read.read_placement(in)) return false;
    for (cVector3D* v : {&read.velocity, &read.motion_a, &read.motion_b, &read.motion_c})
        if (!read_field(in, *v) || !fits_float(*v)) return false;
    if (!in.f32(read.mass) || !fits_float(read.mass)) return false;
    copy_physics_state(*this, read);
    return true;
}

int ctPhysicsObject::serialize(void* out) const
{
    ByteWriter writer(static_cast<uint8_t*>(out), kSerializedSize);
    write_body(writer);
    return int(writer.size());
}

int ctPhysicsObject::deserialize(const void* in)
{
    ByteReader reader(static_cast<const uint8_t*>(in), kSerializedSize);
    if (!read_body(reader)) return -1;
    return int(reader.position());
}

int ctPhysicsObject::serialized_size() const
{
    return kSerializedSize;
}
