/*
 * Creates carts, packs each into a fixed-size sync record and reads it back, and steps their
 * motion. A controller writes motion_a as the drive direction and motion_b as the turn rates, and
 * cart_dynamics_step reads both each step. The record is an owner byte, a species byte, the body
 * form and a 32-bit sync id.
 */
#include "game/cart.h"

#include "base/matrix.h"
#include "base/quaternion.h"
#include "game/control_bindings.h"
#include "game/packet_records.h"
#include "scene/renderer.h"

static const float kCartRadius = 0.65f;
static const float kCartMass = 6.0f;
static const double kDriveForce = 8.0;
static const double kDrag = 10.0;
static const double kPushFactor = 10.0;
static const double kPushSpeedLimit = 35.0;

czrCar::czrCar(const cVector3D& position, const cQuaternion& rotation, int8_t owner_slot, uint8_t species)
    : cVantorSyncedPhysicsObject(position, rotation, 0, 0, 0), owner_slot(owner_slot), species(species)
{
    build_renderable();
}

czrCar::~czrCar() = default;

void czrCar::build_renderable()
{
    radius = kCartRadius;
    mass = kCartMass;
    velocity = motion_a = motion_b = motion_c = cVector3D();
    build_cart_renderers(this);
}

int czrCar::write_sync_record(uint8_t* buffer, size_t capacity) const
{
    // A null or short buffer returns -1, and so does a writer that reports failure.
    if (!buffer || capacity < size_t(kRecordSize)) return -1;
    ByteWriter out(buffer, kRecordSize);
    out.u8(uint8_t(owner_slot));
    out.u8(species);
    write_body(out);
    out.u32(sync_id);
    return out.ok() ? kRecordSize : -1;
}

int czrCar::read_sync_record(const uint8_t* buffer, size_t size)
{
    if (!buffer || size < size_t(kRecordSize)) return -1;
    // The record is read into a copy, so a refused record leaves the cart unchanged. State is
    // copied over only after the body reads in full.
    ctPhysicsObject body(*this);
    if (body.deserialize(buffer + 2) != ctPhysicsObject::kSerializedSize) return -1;
    ByteReader id_bytes(buffer + 2 + ctPhysicsObject::kSerializedSize, 4);
    uint32_t id = 0;
    id_bytes.u32(id);
    ctPhysicsObject::copy_physics_state(*this, body);
    owner_slot = buffer[0] < kPlayerSlots ? int8_t(buffer[0]) : kNoCartOwner;
    species = checked_species(buffer[1]);
    sync_id = id;
    // The snapshot, when present, is brought level with the state just received.
    if (snapshot) ctPhysicsObject::copy_physics_state(*snapshot, *this);
    return kRecordSize;
}

int czrCar::sync_record_size() const
{
    // The room reserved per record (94) is larger than the 90 bytes written.
    return kRecordRoom;
}

int czrCar::serialize(void* out) const
{
    return write_sync_record(static_cast<uint8_t*>(out), kRecordSize);
}

int czrCar::deserialize(const void* in)
{
    return read_sync_record(static_cast<const uint8_t*>(in), kRecordSize);
}

int czrCar::serialized_size() const
{
    return kRecordRoom;
}

void set_controller(czrCar* car, czrCarAiController* controller)
{
    // reset deletes any previous controller; passing null just removes it.
    car->controller.reset(controller);
    if (controller) controller->car = car;
}

void apply_impulse(czrCar* car, const cVector3D& impulse)
{
    // The negated test also catches a NaN mass. For example, impulse (12,0,0) with mass 6 adds
    // (2,0,0) to the velocity.
    if (!(car->mass > 0)) return;
    car->velocity = car->velocity + impulse / double(car->mass);
    car->keep_within_float(car->position);
}

static void turn(czrCar* car, double dt)
{
    // motion_b holds rates per second; they are scaled by dt and applied as pitch, yaw, then roll.
    double pitch = dt * car->motion_b.x;
    double yaw = dt * car->motion_b.y;
    double roll = dt * car->motion_b.z;
    __cQuaternion_pitch(&car->rotation, &pitch);
    __cQuaternion_yaw(&car->rotation, &yaw);
    __cQuaternion_roll(&car->rotation, &roll);
}

static bool is_zero(const cVector3D& v)
{
    return v.x == 0 && v.y == 0 && v.z == 0;
}

// Without mass the drive has nothing to act on; the cart coasts.
static void drive_on_track(czrCar* car, double dt)
{
    const cVector3D front = -rotation_matrix(car->rotation).column(2);
    // pushing is judged before the velocity is projected below.
    const bool pushing = !is_zero(car->motion_a) && dot(car->motion_a, front) > 0;
    // Sideways slip is removed. For example, front (0,0,-1) and velocity (3,0,-4) give (0,0,-4).
    car->velocity = front * dot(front, car->velocity);
    if (!(car->mass > 0)) return;
    const double mass = car->mass;
    // This is one explicit step of drive minus drag. For example, mass 6, dt 0.1, a cart at rest
    // and motion_a equal to front give a velocity of 0.8 along front.
    car->velocity = car->velocity + (car->motion_a * kDriveForce * mass - car->velocity * kDrag) * (dt / mass);
    if (pushing && dot(car->velocity, front) < kPushSpeedLimit)
        car->velocity = car->velocity + car->motion_a * (kPushFactor * car->velocity.length()) * (dt / mass);
}

void cart_dynamics_step(czrCar* car, const float* dt, bool on_track)
{
    const double step = *dt;
    const cVector3D last_position = car->position;
    turn(car, step);
    if (on_track) drive_on_track(car, step);
    car->position = car->position + car->velocity * step;
    // The position from before the move is passed in as the reference.
    car->keep_within_float(last_position);
}

void czrCarAiControllerUser::update(float)
{
    if (!car || !input) return;
    // Steering sets only the y rate, at 2 times the turn value.
    car->motion_b = cVector3D(0, 2.0 * turn_value(input), 0);
    const double accelerate = button_down(input, "ACCELERATE") ? 1 : 0;
    const double brake = button_down(input, "BRAKE") ? 1 : 0;
    cVector3D forward;
    car->get_forward_vector(forward);
    // Accelerate alone gives minus forward, brake alone gives forward, and both together give
    // zero.
    car->motion_a = forward * (brake - accelerate);
}
