/*
 * Implements ctObject's sphere tests and its packed placement. The overlap, push-apart and ray
 * tests work in double and compare squared distances with squared radii, and clip_ray reruns
 * intersects_ray's projection to find where the ray enters. Placement is packed through the
 * anonymous put and take helpers, which defer to each value's own serialize and deserialize.
 * read_placement stages every field in locals, so a short or non-finite read changes nothing.
 */
#include "scene/object.h"

#include <cmath>

#include "base/finite.h"

namespace {

constexpr double kCoincident = 1e-8;

template <class Value>
void put(ByteWriter& out, const Value& value)
{
    uint8_t image[16];  // a quaternion, the largest
    out.bytes(image, size_t(value.serialize(image)));
}

template <class Value>
bool take(ByteReader& in, Value& value)
{
    // in.take gives null when too few bytes remain; then value is left alone and the null pointer
    // converts to false.
    const uint8_t* image = in.take(size_t(value.serialized_size()));
    if (image) value.deserialize(image);
    return image;
}

}  // namespace

bool ctObject::intersects(const ctObject& other) const
{
    const double reach = double(radius) + double(other.radius);
    return (other.position - position).length_squared() <= reach * reach;
}

bool ctObject::separate_from(ctObject& other)
{
    if (coincides_with(other)) return false;
    if (!intersects(other)) return false;
    const cVector3D d = other.position - position;
    // Example: radii 1 and 1 with centres 1.5 apart give overlap 0.5, and each moves 0.25, so they
    // end exactly touching.
    const double overlap = double(radius) + double(other.radius) - d.length();
    const cVector3D n = d.normalized();
    position = position - n * (overlap / 2);
    other.position = other.position + n * (overlap / 2);
    return true;
}

bool ctObject::intersects_ray(const ctRay& ray) const
{
    const cVector3D w = position - ray.origin;
    // Distance along the ray to the point nearest the centre, taking direction as unit length.
    const double t = dot(w, ray.direction);
    // Rejects centres whose nearest point lies more than a radius before the origin or past the
    // ray's end.
    if (!(-double(radius) < t && t < double(ray.length) + double(radius))) return false;
    const cVector3D q = w - ray.direction * t;
    // Strict, so a ray that only grazes the sphere misses.
    return double(radius) * double(radius) - q.length_squared() > 0;
}

bool ctObject::clip_ray(ctRay& ray) const
{
    if (!intersects_ray(ray)) return false;
    const cVector3D w = position - ray.origin;
    const double t = dot(w, ray.direction);
    const cVector3D q = w - ray.direction * t;
    // Entry distance is t minus the half-chord. Example: a centre 5 along the ray on its axis,
    // with radius 1, gives length 4.
    ray.length = float(t - std::sqrt(double(radius) * double(radius) - q.length_squared()));
    return true;
}

void ctObject::get_forward_vector(cVector3D& out) const
{
    out = cVector3D(0, 0, 1);
    __cVector3d_rotate_by_quaternion(&out, &rotation);
}

void ctObject::normalize_rotation(cQuaternion& q)
{
    const double length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length == 0 || !std::isfinite(length)) return;
    q.x /= length;
    q.y /= length;
    q.z /= length;
    q.w /= length;
}

void ctObject::write_field(ByteWriter& out, const cVector3D& value)
{
    put(out, value);
}

void ctObject::write_field(ByteWriter& out, const cQuaternion& value)
{
    put(out, value);
}

bool ctObject::read_field(ByteReader& in, cVector3D& value)
{
    return take(in, value);
}

bool ctObject::read_field(ByteReader& in, cQuaternion& value)
{
    return take(in, value);
}

bool ctObject::coincides_with(const ctObject& other) const
{
    return std::fabs(position.x - other.position.x) < kCoincident &&
           std::fabs(position.y - other.position.y) < kCoincident &&
           std::fabs(position.z - other.position.z) < kCoincident;
}

void ctObject::write_placement(ByteWriter& out) const
{
    write_field(out, position);
    write_field(out, rotation);
    out.f32(radius);
}

bool ctObject::read_placement(ByteReader& in)
{
    cVector3D read_position;
    cQuaternion read_rotation;
    float read_radius = 0;
    // Read in the order write_placement writes; the && stops at the first short field.
    bool whole = read_field(in, read_position) && read_field(in, read_rotation) && in.f32(read_radius);
    if (!whole || !fits_float(read_position) || !fits_float(read_rotation) || !fits_float(read_radius)) return false;
    normalize_rotation(read_rotation);
    position = read_position;
    rotation = read_rotation;
    radius = read_radius;
    return true;
}
