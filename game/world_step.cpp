/*
 * Advances the game world by one time step, projectiles first and then carts. Each projectile is
 * turned toward its target cart, moved, and optionally given a grey trail particle. It is removed
 * when its param_c countdown runs out or its type can no longer be found. Each cart whose owner is
 * racing is held to the track surface near the closest point on the track spline, then checked
 * against every other cart during a hosted race, and then handed to the dynamics step.
 */
#include "game/world_step.h"

#include <algorithm>
#include <cmath>

#include "base/matrix.h"
#include "base/quaternion.h"
#include "base/random.h"
#include "base/spline.h"
#include "framework/program.h"
#include "game/game.h"
#include "game/projectile.h"
#include "game/race.h"
#include "game/race_start.h"
#include "game/track.h"

static const double kTwoPi = 6.2831854820251465;  // 2 pi in single precision
static const double kTrailSpeed = 200.0;
static const double kTrailSpread = 100.0;
static const double kLowestAboveFace = -5.0;  // depth is minus the height above the face
static const double kHighestBelowFace = 0.1;

namespace {

// b (a . b) / (b . b); zero when either is zero.
cVector3D projection(const cVector3D& a, const cVector3D& b)
{
    return b * __cVector3d_get_scalar_for_projection_onto(&a, &b);
}

bool is_zero(const cVector3D& v)
{
    return v.x == 0 && v.y == 0 && v.z == 0;
}

// Levels the cart along the face; a nose straight up or down the face's
// normal leaves no forward direction, and the rotation stays.
void level_along(czrCar* car, const cVector3D& up)
{
    // Column 2 of the rotation, minus its component along up, is the heading flattened into the
    // face plane; for example (0, 1, 1) against up (0, 1, 0) leaves (0, 0, 1).
    const cVector3D back = rotation_matrix(car->rotation).column(2);
    const cVector3D forward = back - projection(back, up);
    if (is_zero(forward)) return;
    cMatrix3D m;
    __cMatrix3d_from_forward_and_up(&m, &forward, &up);
    __cQuaternion_from_matrix(&car->rotation, &m);
}

// A cart whose owner is not racing stands still; an owner outside the
// sixteen slots names no one.
bool cart_moves(cGame* game, const czrCar& car)
{
    // A cart with no owner slot always moves.
    if (car.owner_slot == kNoCartOwner) return true;
    const player_record* owner = game->player(car.owner_slot);
    return owner && owner->state == kSlotInUse;
}

void add_trail(cGame* game, const czrProjectile& projectile)
{
    const float s = float(__mRandom_unit()) * 0.5f + 0.5f;
    const cVector3D offset = random_offset() * kTrailSpread;
    // The particle starts at the projectile's own velocity minus kTrailSpeed along its column 2
    // axis (the axis projectile_home treats as the nose), plus a random offset scaled by
    // kTrailSpread, so the trail streams backward and spreads out.
    const cVector3D velocity =
        offset + (projectile.velocity - rotation_matrix(projectile.rotation).column(2) * kTrailSpeed);
    game->particles.add(projectile.position, velocity, cColor(0.5f, 0.5f, 0.5f, 1.0f), 1.0f, s);
}

void step_projectiles(cGame* game, float dt)
{
    for (const auto& entry : projectileRegistry.objects.walk()) {
        czrProjectile* projectile = entry.second;
        const czrProjectileType* type = projectile_type(*projectile);
        // A projectile whose type can no longer be looked up is removed without moving.
        if (!type) {
            projectileRegistry.remove(entry.first);
            continue;
        }
        // Homing runs before moving, so this step's motion already follows the new heading.
        projectile_home(projectile, *type, dt);
        projectile_move(projectile, *type, dt);
        if (type->trail) add_trail(game, *projectile);
        // projectile_move lowers param_c by dt, and the projectile goes once param_c is no longer
        // positive; a NaN also fails this test.
        if (!(projectile->param_c > 0)) projectileRegistry.remove(entry.first);
    }
}

void step_carts(cGame* game, float dt)
{
    // Without a track no cart moves, though projectiles have already been stepped.
    if (!game->track) return;
    const bool host_race = game->program_state == kStateHostRace;
    for (const auto& entry : cartRegistry.objects.walk()) {
        czrCar* car = entry.second;
        if (!cart_moves(game, *car)) continue;
        const bool on_track = hold_to_track(*game->track, car);
        // Only a hosted race checks contact, and it does so for every ordered pair, so each pair
        // of carts is tested twice, once from each side.
        if (host_race)
            for (const auto& other : cartRegistry.objects.walk())
                if (other.second != car) cart_contact(game, car, other.second);
        // A position inside the planet radius is reset to the origin before dynamics; the test
        // compares squared lengths, so no root is taken.
        if (car->position.length_squared() < kPlanetRadiusSquared) car->position = cVector3D(0, 0, 0);
        cart_dynamics_step(car, &dt, on_track);
    }
}

}  // namespace

bool hold_to_track(const czrTrack& track, czrCar* car)
{
    const cSpline3D& spline = track.positions();
    // t is a spline parameter; dividing it by the spline's count gives the fraction stored on the
    // cart and used to look up the track frame.
    const double t = __cSpline3d_get_value_closest_to(&spline, &car->position, 0.001, 25);
    car->track_fraction = t / spline.count;
    const czrTrackFrame frame = track.frame_at(car->track_fraction);
    const cMatrix3D m = rotation_matrix(frame.rotation);
    const cVector3D side = m.column(0);
    const cVector3D up = m.column(1);
    // Column 0 of the frame is the sideways axis and column 1 is up; the face centre sits
    // frame.scale.y above the frame position along up.
    const cVector3D centre = frame.position + up * frame.scale.y;
    const cVector3D d = car->position - centre;
    // lateral is the offset along the side axis, so frame.scale.x acts as a half-width;
    // surface_point drops the offset's up component, landing on the plane through the centre.
    const cVector3D lateral = projection(d, side);
    car->surface_point = car->position - projection(d, up);
    // With a unit up column, a cart 3 above the face gives depth -3 and stays on the track; 6
    // above gives -6 and 0.2 below gives 0.2, and both of those are off the track.
    const double depth = dot(car->surface_point - car->position, up);
    const bool on_track =
        depth > kLowestAboveFace && depth < kHighestBelowFace && lateral.length() < frame.scale.x;
    // Off the track the position is left as it is, but track_fraction and surface_point still hold
    // this step's values.
    if (!on_track) return false;
    car->position = car->surface_point;
    level_along(car, up);
    car->last_on_track = car->position;
    return true;
}

void projectile_home(czrProjectile* projectile, const czrProjectileType& type, float dt)
{
    // A zero turn rate flies straight, and a param_b that names no cart also leaves the projectile
    // unchanged.
    if (type.turn_rate == 0) return;
    const czrCar* target = cartRegistry.find(projectile->param_b);
    if (!target) return;
    const cMatrix3D m = rotation_matrix(projectile->rotation);
    const cVector3D nose = m.column(2);
    const cVector3D to_target = (target->position - projectile->position).normalized();
    const cVector3D up = m.column(1);
    // The goal keeps the current up column and points the nose at the target.
    cMatrix3D facing;
    __cMatrix3d_from_forward_and_up(&facing, &to_target, &up);
    cQuaternion goal;
    __cQuaternion_from_matrix(&goal, &facing);
    const double a = __cVector3d_get_angle_between(&nose, &to_target);
    // turn_rate is a fraction of a full turn per unit of dt, clamped to one turn per step. Rate
    // 0.5 and dt 0.1 give 0.05 * 2 pi, about 0.314 rad; against a remaining angle of 1 rad, slerp
    // then goes 0.314 of the way.
    const double turn = std::min(std::max(double(type.turn_rate) * dt, 0.0), 1.0) * kTwoPi;
    // At least the angle left: snap, which also covers a = 0 (no division by it).
    if (turn >= a) {
        projectile->rotation = goal;
    } else {
        const cQuaternion from = projectile->rotation;
        __cQuaternion_slerp(&projectile->rotation, &from, &goal, turn / a);
    }
    // The velocity is re-aimed along the new nose with its length kept, so turning never changes
    // speed.
    projectile->velocity = rotation_matrix(projectile->rotation).column(2) * projectile->velocity.length();
}

void projectile_move(czrProjectile* projectile, const czrProjectileType& type, float dt)
{
    const cVector3D last_position = projectile->position;
    // Thrust pushes along the nose and velocity_gain scales the current velocity; when both are
    // zero the push is skipped.
    if (type.thrust != 0 || type.velocity_gain != 0) {
        const cVector3D push = rotation_matrix(projectile->rotation).column(2) * double(type.thrust) +
                               projectile->velocity * double(type.velocity_gain);
        projectile->velocity = projectile->velocity + push * double(dt);
    }
    // The position uses the velocity just updated, not the one from the start of the step.
    projectile->position = projectile->position + projectile->velocity * double(dt);
    projectile->keep_within_float(last_position);
    projectile->param_c -= dt;
}

void world_step(cGame* game, float dt)
{
    // Projectiles step first, so homing aims at where the carts ended the previous step.
    step_projectiles(game, dt);
    step_carts(game, dt);
}
