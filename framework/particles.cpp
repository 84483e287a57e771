/*
 * Holds a vector of particles that callers add, either their own or ones a peer sent with capped
 * life and size. update advances, ages, culls and depth-sorts that vector each frame, and draw
 * then renders it in the resulting order as camera-facing quads. Depth is set only by update, so
 * drawing before the first update sees depth 0 for every particle. The system owns its shader set
 * and deletes it when destroyed.
 */
#include "framework/particles.h"

#include "base/containers.h"
#include "base/finite.h"
#include "base/light.h"
#include "base/modules.h"
#include "base/quaternion.h"
#include "scene/renderer.h"
#include "scene/shader_set.h"
#include "scene/transform.h"

#include <algorithm>
#include <cmath>

// Both lives start equal, so fade begins at 1. The received flag is not touched here; add_particle
// sets it after init.
void cVantorParticle::init(const cVector3D& at, const cVector3D& speed, const cColor& tint, float seconds,
                           float edge)
{
    position = at;
    velocity = speed;
    life_initial = seconds;
    life = seconds;
    colour = tint;
    depth = 0;
    size = edge;
}

float cVantorParticle::fade() const
{
    // The zero test avoids a division by zero. For example, life_initial 2 and life 0.5 give 0.25.
    return life_initial == 0 ? 0.0f : life / life_initial;
}

// The projection divides by the depth: bounding the size by it bounds the pixels.
float cVantorParticle::drawn_size() const
{
    if (!received) return size;
    // fabs ignores the sign of depth. For example, size 1 at depth 4 draws at min(1, 4/16) = 0.25,
    // while at depth 32 it keeps 1.
    return std::min(size, std::fabs(depth) * kReceivedSizePerDepth);
}

bool cVantorParticleSystem::add_particle(const cVector3D& position, const cVector3D& velocity, const cColor& colour,
                                         float life, float size, bool received)
{
    // Any input that fails its check returns false before the vector grows, so a refused call
    // leaves the system unchanged.
    if (!fits_double(position) || !fits_double(velocity) || !fits_float(colour) || !fits_float(life) ||
        !fits_float(size))
        return false;
    cVantorParticle particle;
    particle.init(position, velocity, colour, life, size);
    particle.received = received;
    particles.push_back(particle);
    return true;
}

bool cVantorParticleSystem::add(const cVector3D& position, const cVector3D& velocity, const cColor& colour,
                                float life, float size)
{
    return add_particle(position, velocity, colour, life, size, false);
}

bool cVantorParticleSystem::add_received(const cVector3D& position, const cVector3D& velocity, const cColor& colour,
                                         float life, float size)
{
    if (!takes_received()) return false;
    // Life is only capped from above. A negative life passes through, and the first update removes
    // that particle. A size of 5 becomes 1, and -2 becomes 0.
    return add_particle(position, velocity, colour, std::min(life, kMaxReceivedLife),
                        std::clamp(size, 0.0f, kMaxReceivedSize), true);
}

void cVantorParticleSystem::update(float dt, const cVector3D& eye, const cMatrix3D& camera)
{
    // The indices 2, 5 and 8 pick the third column of the 3x3 matrix.
    const cVector3D axis(camera.m[2], camera.m[5], camera.m[8]);
    // Survivors are compacted forward in place, keeping their order, and the tail is then cut by
    // the resize below.
    size_t kept = 0;
    for (cVantorParticle& particle : particles) {
        particle.position = particle.position + particle.velocity * double(dt);
        particle.depth = float(dot(particle.position - eye, axis));
        particle.life -= dt;
        // A life of exactly 0 survives one more frame. For example, life 0.01 with dt 0.016 leaves
        // -0.006, and the particle is dropped.
        if (particle.life < 0 || !std::isfinite(particle.depth)) continue;
        particles[kept++] = particle;
    }
    particles.resize(kept);
    // std::sort is not stable, so particles at equal depth may swap order between frames.
    std::sort(particles.begin(), particles.end(),
              [](const cVantorParticle& a, const cVantorParticle& b) { return a.depth < b.depth; });
}

void cVantorParticleSystem::clear()
{
    particles.clear();
}

cVantorParticleSystem::~cVantorParticleSystem()
{
    delete shaders;
}

void cVantorParticleSystem::draw(const cMatrix3D& camera, cLight* light) const
{
    if (!__mGraphics_instance()->interface_table || particles.empty()) return;
    cQuaternion facing;
    // One orientation taken from the camera serves every quad, so all of them face the camera.
    __cQuaternion_from_matrix(&facing, &camera);
    // The texture list holds the single id 0.
    DSarray<int32_t> white;
    white.add(0);
    for (const cVantorParticle& particle : particles) {
        const float fade = particle.fade();
        const cColor c = particle.colour;
        // The particle's colour goes in the first slot and the other slots are fixed. Every slot
        // carries fade as its alpha, so a particle grows more transparent as its life runs out.
        cMaterial material(cColor(c.r, c.g, c.b, fade), cColor(0, 0, 0, fade), cColor(0, 0, 0, fade),
                           cColor(0.15f, 0.15f, 0.15f, fade), 0);
        ctRendererSetup setup;
        setup.shaders = shaders ? shaders : get_default_shader_set();
        setup.textures = &white;
        setup.material = &material;
        setup.shader_light = light;
        setup.use_shader_light = 1;
        // Non-additive blending makes the back-to-front order from update matter.
        setup.additive = 0;
        ctRendererQuad quad(&setup);
        const double size = particle.drawn_size();
        ctScaledTransform place(particle.position, facing, cVector3D(size, size, size));
        place.begin_transform();
        draw_renderer(&quad);
        place.end_transform();
    }
}
