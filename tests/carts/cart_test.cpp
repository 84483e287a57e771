// A cart's record by bytes, what a peer's record may not do to it, and the
// dynamics step in doubles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/bytes.h"
#include "game/cart.h"

namespace {

// 0.01f widened to double, not exactly 0.01, so the expected values match the float step to the
// last bit.
const double kStep = double(0.01f);

std::vector<uint8_t> record_of(const czrCar& car)
{
    // Filled with 0xAA so that bytes the record does not write stay visible, as checked at offset
    // 90.
    std::vector<uint8_t> bytes(czrCar::kRecordRoom, 0xAA);
    EXPECT_EQ(car.write_sync_record(bytes.data(), bytes.size()), czrCar::kRecordSize);
    return bytes;
}

float f32_at(const std::vector<uint8_t>& bytes, size_t at)
{
    float value;
    // Reads the four bytes at offset at as one float.
    ByteReader(bytes.data() + at, 4).f32(value);
    return value;
}

bool finite(const cVector3D& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

TEST(Cart, IsBuiltAtRestWithItsRadiusAndMass)
{
    // Position x 96 with an identity rotation; radius and mass come from the constructor, not from
    // these arguments.
    czrCar car(cVector3D(96, 0.5, 2), cQuaternion(), 4, 1);
    EXPECT_FLOAT_EQ(car.radius, 0.65f);
    EXPECT_FLOAT_EQ(car.mass, 6.0f);
    EXPECT_EQ(car.owner_slot, 4);
    EXPECT_EQ(car.species, 1);
    EXPECT_EQ(car.sync_id, 0u);
    EXPECT_EQ(car.controller, nullptr);
    EXPECT_DOUBLE_EQ(car.position.x, 96);
    EXPECT_DOUBLE_EQ(car.velocity.length(), 0);
}

TEST(Cart, RecordIsOwnerSpeciesBodyAndIdIn90Bytes)
{
    czrCar car(cVector3D(1, 2, 3), cQuaternion(), 3, 1);
    car.velocity = cVector3D(4, 5, 6);
    car.sync_id = 0x01020304;
    const std::vector<uint8_t> bytes = record_of(car);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_FLOAT_EQ(f32_at(bytes, 2), 1);
    EXPECT_FLOAT_EQ(f32_at(bytes, 10), 3);
    EXPECT_FLOAT_EQ(f32_at(bytes, 2 + 12 + 12), 1) << "rotation w";
    EXPECT_FLOAT_EQ(f32_at(bytes, 2 + 28), 0.65f) << "radius";
    EXPECT_FLOAT_EQ(f32_at(bytes, 2 + 32), 4) << "velocity x";
    EXPECT_FLOAT_EQ(f32_at(bytes, 2 + 80), 6) << "mass";
    // The id 0x01020304 is written low byte first: 0x04 at 86 and 0x01 at 89.
    EXPECT_EQ(bytes[86], 4);
    EXPECT_EQ(bytes[89], 1);
    EXPECT_EQ(bytes[90], 0xAA) << "nothing written past the record";
    EXPECT_EQ(car.sync_record_size(), 94);
    EXPECT_EQ(car.serialized_size(), 94);

    czrCar copy(cVector3D(), cQuaternion(), kNoCartOwner, 0);
    // The result is the number of bytes consumed.
    ASSERT_EQ(copy.read_sync_record(bytes.data(), czrCar::kRecordSize), 90);
    EXPECT_EQ(copy.owner_slot, 3);
    EXPECT_EQ(copy.species, 1);
    EXPECT_EQ(copy.sync_id, 0x01020304u);
    EXPECT_DOUBLE_EQ(copy.velocity.z, 6);
    EXPECT_DOUBLE_EQ(copy.snapshot->velocity.z, 6) << "the snapshot follows the record";

    czrCar ownerless(cVector3D(), cQuaternion(), kNoCartOwner, 0);
    // A cart with no owner writes 0xFF in the owner byte.
    EXPECT_EQ(record_of(ownerless)[0], 0xFF);
}

TEST(Cart, RecordFromAPeerIsCheckedBeforeAnythingChanges)
{
    czrCar source(cVector3D(1, 2, 3), cQuaternion(), 2, 0);
    source.sync_id = 9;
    const std::vector<uint8_t> good = record_of(source);
    struct Case {
        const char* what;
        size_t size;
        size_t at;
        std::vector<uint8_t> patch;
        int result;
        int8_t owner;
        uint8_t species;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<uint8_t> nan_bytes(4);
    memcpy(nan_bytes.data(), &nan, 4);
    // The short record and the non-finite floats are refused with -1. An owner of 16 is kept as
    // kNoCartOwner and a species of 9 as 0, while the rest of the record is taken.
    const Case cases[] = {
        {"short", 89, 0, {}, -1, 7, 1},
        {"non-finite position", 90, 2, nan_bytes, -1, 7, 1},
        {"non-finite mass", 90, 82, nan_bytes, -1, 7, 1},
        {"owner past the slots", 90, 0, {16}, 90, kNoCartOwner, 0},
        {"species past the list", 90, 1, {9}, 90, 2, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        std::copy(c.patch.begin(), c.patch.end(), bytes.begin() + long(c.at));
        // Starts at 7, owner 7 and species 1, so anything the record changes shows.
        czrCar car(cVector3D(7, 7, 7), cQuaternion(), 7, 1);
        EXPECT_EQ(car.read_sync_record(bytes.data(), c.size), c.result) << c.what;
        EXPECT_EQ(car.owner_slot, c.owner) << c.what;
        EXPECT_EQ(car.species, c.species) << c.what;
        // A refused record leaves x at 7; a taken one brings the record's 1.
        EXPECT_DOUBLE_EQ(car.position.x, c.result < 0 ? 7 : 1) << c.what;
    }
}

TEST(CartDynamics, AtRestTheDriveAndThenThePushOfTheNewSpeedAct)
{
    // Identity rotation: the front is -z; accelerating points motion_a there.
    czrCar car(cVector3D(), cQuaternion(), 0, 0);
    car.motion_a = cVector3D(0, 0, -1);
    const float dt = 0.01f;
    cart_dynamics_step(&car, &dt, true);
    // Mass 6 cancels: driven is 8 * kStep, about 0.08. The push then adds 10 * 0.08 * kStep / 6,
    // about 0.00133, so velocity z ends near -0.08133.
    const double driven = 1.0 * 8.0 * 6.0 * (kStep / 6.0);          // step d from rest
    const double pushed = driven + 1.0 * (10.0 * driven) * (kStep / 6.0);  // step e at that speed
    EXPECT_DOUBLE_EQ(car.velocity.z, -pushed);
    EXPECT_DOUBLE_EQ(car.velocity.x, 0);
    // The position moves by the new velocity, not by the zero it started with.
    EXPECT_DOUBLE_EQ(car.position.z, -pushed * kStep);
}

TEST(CartDynamics, StepTable)
{
    const float dt = 0.01f;
    // In the second row, (5, 5, 0) keeps only its forward part, which is 0. Past 35, the drive of
    // -8 * 6 meets a drag of 40 * 10. Braking adds 8 * 6 against the motion, plus a drag of 10 at
    // speed 1.
    const struct {
        const char* what;
        cVector3D velocity;
        cVector3D motion_a;
        bool on_track;
        cVector3D expected;
    } cases[] = {
        {"off the track the velocity is kept", cVector3D(1, 2, -3), cVector3D(0, 0, -1), false, cVector3D(1, 2, -3)},
        {"sideways and vertical parts are dropped, then drag", cVector3D(5, 5, 0), cVector3D(), true,
         cVector3D(0, 0, 0)},
        {"accelerate and brake together: drag alone", cVector3D(0, 0, -2), cVector3D(), true,
         cVector3D(0, 0, -2 + 2 * 10.0 * (kStep / 6.0))},
        {"past 35 the push stops and drag still acts", cVector3D(0, 0, -40), cVector3D(0, 0, -1), true,
         cVector3D(0, 0, -40 + (-8.0 * 6.0 + 40 * 10.0) * (kStep / 6.0))},
        {"braking does not push", cVector3D(0, 0, -1), cVector3D(0, 0, 1), true,
         cVector3D(0, 0, -1 + (8.0 * 6.0 + 10.0) * (kStep / 6.0))},
    };
    for (const auto& c : cases) {
        czrCar car(cVector3D(), cQuaternion(), 0, 0);
        car.velocity = c.velocity;
        car.motion_a = c.motion_a;
        cart_dynamics_step(&car, &dt, c.on_track);
        EXPECT_NEAR(car.velocity.x, c.expected.x, 1e-12) << c.what;
        EXPECT_NEAR(car.velocity.y, c.expected.y, 1e-12) << c.what;
        EXPECT_NEAR(car.velocity.z, c.expected.z, 1e-12) << c.what;
        // The position starts at 0, so it ends at the new velocity times the step.
        EXPECT_NEAR(car.position.z, c.expected.z * kStep, 1e-12) << c.what;
    }
}

TEST(CartDynamics, TurnsByMotionBAndAMasslessBodyNeverGoesNaN)
{
    czrCar car(cVector3D(), cQuaternion(), 0, 0);
    car.motion_b = cVector3D(0, 2, 0);
    const float dt = 0.5f;
    // Yaw 2 rad/s for 0.5 s turns the cart by 1 rad; forward.x should be -sin 1, about -0.841.
    cart_dynamics_step(&car, &dt, true);
    cVector3D forward;
    car.get_forward_vector(forward);
    // The forward vector turns +z, the cart's back: it faces -z, its right
    // is +x, and a positive yaw (what Right gives) swings the front there.
    EXPECT_NEAR(-forward.x, std::sin(1.0), 1e-3) << "a yaw of 2 rad/s for half a second, to the right";

    // With mass 0 only finiteness is checked, after both a step and an impulse.
    car.mass = 0;
    car.motion_a = cVector3D(0, 0, -1);
    cart_dynamics_step(&car, &dt, true);
    apply_impulse(&car, cVector3D(1, 0, 0));
    EXPECT_TRUE(finite(car.velocity));
    EXPECT_TRUE(finite(car.position));
}

TEST(CartDynamics, ImpulseDividesByMass)
{
    czrCar car(cVector3D(), cQuaternion(), 0, 0);
    // 12 and -6 over mass 6 give velocity 2 and -1.
    apply_impulse(&car, cVector3D(12, 0, -6));
    EXPECT_DOUBLE_EQ(car.velocity.x, 2);
    EXPECT_DOUBLE_EQ(car.velocity.z, -1);
}

// Values a peer may send, each within a float, that the cart's own step or an
// impulse would carry past a float's range: the cart stays where it was,
// stopped, and so is never sent or drawn infinite.
TEST(CartDynamics, NoStepOrImpulseCarriesTheCartBeyondAFloat)
{
    const float dt = 0.01f;
    // About 1.4e-45; dividing by it carries ordinary values past a float's range.
    const float kSmallestFloat = std::numeric_limits<float>::denorm_min();
    // Off the track, 3.4e38 plus 3e38 * 0.01 gives about 3.43e38, beyond the largest float, about
    // 3.40e38.
    const struct {
        const char* what;
        cVector3D position, velocity;
        float mass;
        bool on_track;
        cVector3D impulse;  // applied instead of a step when not zero
    } cases[] = {
        {"a step off the track at the edge", {3.4e38, 0, 0}, {3e38, 0, 0}, 6, false, {}},
        {"a step on the track at the edge", {0, 0, -3.4e38}, {0, 0, -3e38}, 6, true, {}},
        {"the drag on a subnormal mass", {5, 0, 0}, {0, 0, -1}, kSmallestFloat, true, {}},
        {"an impulse that adds up", {5, 0, 0}, {3e38, 0, 0}, 6, false, {3e38, 0, 0}},
        {"an ordinary impulse on a subnormal mass", {5, 0, 0}, {0, 0, 0}, kSmallestFloat, false, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        czrCar car(c.position, cQuaternion(), 0, 0);
        car.velocity = c.velocity;
        car.mass = c.mass;
        // A finite, non-zero impulse is applied; rows with an empty impulse run a step instead.
        if (finite(c.impulse) && c.impulse.length() > 0)
            apply_impulse(&car, c.impulse);
        else
            cart_dynamics_step(&car, &dt, c.on_track);
        // Compared exactly: the cart must not have moved at all.
        EXPECT_EQ(car.position.x, c.position.x) << c.what;
        EXPECT_EQ(car.position.z, c.position.z) << c.what;
        EXPECT_EQ(car.velocity.length(), 0) << c.what;
        std::vector<uint8_t> record = record_of(car);
        // Reads each four-byte field from offset 2 to 82, the record's 21 floats, and every one
        // must be finite.
        for (size_t at = 2; at < 2 + 84; at += 4) EXPECT_TRUE(std::isfinite(f32_at(record, at))) << c.what << " " << at;
    }
}
