/*
 * Builds outgoing chat packets, converts particle bursts to and from their fixed 110-byte payload,
 * and turns a received burst into bounded, checked particles. A receiver decodes the payload with
 * read_particle_burst, limits the number of particles to add with particle_burst_count, and then
 * calls draw_burst_particle once for each particle.
 */
#include "framework/framework_packets.h"

#include "base/finite.h"
#include "base/random.h"

cVantorChatPacket<kPacketMagic>* send_chat_line(const std::string& line)
{
    return new cVantorChatPacket<kPacketMagic>(line);
}

// The burst embeds a position, a velocity and a colour as they lie in memory;
// their object words and pads carry nothing and go out as zeros.
void write_particle_burst(const ParticleBurst& burst, uint8_t payload[kParticleBurstPayloadSize])
{
    // Layout: 8 zero bytes, then the position at offset 8, 8 zero bytes, the velocity at 40, 4
    // zero bytes, the colour at 68, the six floats from 84 and the count at 108. That ends at
    // exactly 8+24+8+24+4+16+24+2 = 110 bytes.
    ByteWriter out(payload, kParticleBurstPayloadSize);
    out.zeros(8);
    out.f64(burst.position.x);
    out.f64(burst.position.y);
    out.f64(burst.position.z);
    out.zeros(8);
    out.f64(burst.velocity.x);
    out.f64(burst.velocity.y);
    out.f64(burst.velocity.z);
    out.zeros(4);
    out.f32(burst.colour.r);
    out.f32(burst.colour.g);
    out.f32(burst.colour.b);
    out.f32(burst.colour.a);
    out.f32(burst.speed_min);
    out.f32(burst.speed_range);
    out.f32(burst.size_min);
    out.f32(burst.size_range);
    out.f32(burst.life_min);
    out.f32(burst.life_range);
    out.i16(burst.count);
}

ParticleBurst read_particle_burst(const uint8_t payload[kParticleBurstPayloadSize])
{
    ByteReader in(payload, kParticleBurstPayloadSize);
    ParticleBurst burst;
    // This must mirror write_particle_burst field for field; the skipped bytes are ignored
    // whatever the peer put in them.
    in.skip(8);
    in.f64(burst.position.x);
    in.f64(burst.position.y);
    in.f64(burst.position.z);
    in.skip(8);
    in.f64(burst.velocity.x);
    in.f64(burst.velocity.y);
    in.f64(burst.velocity.z);
    in.skip(4);
    in.f32(burst.colour.r);
    in.f32(burst.colour.g);
    in.f32(burst.colour.b);
    in.f32(burst.colour.a);
    in.f32(burst.speed_min);
    in.f32(burst.speed_range);
    in.f32(burst.size_min);
    in.f32(burst.size_range);
    in.f32(burst.life_min);
    in.f32(burst.life_range);
    in.i16(burst.count);
    return burst;
}

int particle_burst_count(const ParticleBurst& burst)
{
    if (burst.count < 0) return 0;
    // For example, a count of 300 adds 256 particles and a count of -5 adds none.
    return burst.count < kMaxBurstParticles ? burst.count : kMaxBurstParticles;
}

bool draw_burst_particle(const ParticleBurst& burst, BurstParticle* particle)
{
    BurstParticle drawn;
    // Random draws are taken in this order: size, life, the direction's three, then speed. The
    // particle is written out only when every check passes.
    drawn.size = float(burst.size_min + __mRandom_unit() * burst.size_range);
    drawn.life = float(burst.life_min + __mRandom_unit() * burst.life_range);
    cVector3D direction;
    __nsVector3d_on_unit_sphere(&direction);
    double speed = burst.speed_min + __mRandom_unit() * burst.speed_range;
    drawn.velocity = cVector3D(burst.velocity.x + direction.x * speed, burst.velocity.y + direction.y * speed,
                               burst.velocity.z + direction.z * speed);
    drawn.position = burst.position;
    drawn.colour = burst.colour;
    // The negated comparison also drops a NaN life.
    if (!fits_float(drawn.life) || !(drawn.life > 0) || !fits_float(drawn.size)) return false;
    if (!fits_float(drawn.position) || !fits_float(drawn.velocity) || !fits_float(drawn.colour)) return false;
    *particle = drawn;
    return true;
}
