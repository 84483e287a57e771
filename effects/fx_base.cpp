/*
 * Holds the numeric helpers that effects share, and an effect's colour over its life: set_up
 * stores the colour keys and starts the life, then colour_over_life blends the two keys around how
 * much of the life has passed.
 */
#include "effects/fx_base.h"

#include <cmath>

#include "base/random.h"

// NaN becomes 0, values at or beyond kCoordinateLimit clamp to it, and everything else truncates
// toward zero.
int to_int(double value)
{
    if (std::isnan(value)) return 0;
    if (value >= kCoordinateLimit) return kCoordinateLimit;
    if (value <= -kCoordinateLimit) return -kCoordinateLimit;
    return int(value);
}

float unit_random()
{
    return float(__mRandom_unit());
}

int wrap(int value, int count)
{
    // C++ % keeps the sign of the dividend, so a negative remainder is shifted up: wrap(-1, 4)
    // gives -1 + 4 = 3.
    const int rest = value % count;
    return rest < 0 ? rest + count : rest;
}

fxKeyBlend blend_over_life(float life, float lifetime, int count)
{
    if (count <= 1) return {0, 0};
    // t runs from 0 at full life to count - 1 at no life left; with lifetime 2, life 0.5 and 3
    // keys, t = 1.5 * 2 / 2 = 1.5, so k = 1 and f = 0.5.
    float t = (lifetime - life) * float(count - 1) / lifetime;
    // Past either end of the life the end keys hold; NaN reads the first key.
    if (!(t > 0)) t = 0;
    if (t > float(count - 1)) t = float(count - 1);
    int k = int(t);
    // At t = count - 1 the pair would run past the last key, so k stays one below it and f becomes
    // 1.
    if (k > count - 2) k = count - 2;
    return {k, t - float(k)};
}

int16_t copy_float_keys(float* keys, const float* given, int16_t count)
{
    // Every slot up to kMaxKeys is written, with zeros after the given keys; the returned count
    // lies in 1..kMaxKeys.
    for (int i = 0; i < kMaxKeys; ++i) keys[i] = given && i < count ? given[i] : 0.0f;
    if (count < 1) return 1;
    return count > kMaxKeys ? int16_t(kMaxKeys) : count;
}

bool fxBase::set_up(float given_life, cColor* const* keys, int16_t count)
{
    // The negated test also rejects a NaN life.
    if (!(given_life > 0)) return false;
    active = true;
    life = lifetime = given_life;
    for (int i = 0; i < kMaxKeys; ++i)
        colour_keys[i] = keys && i < count && keys[i] ? *keys[i] : cColor();
    key_count = count < 1 ? int16_t(1) : count > kMaxKeys ? int16_t(kMaxKeys) : count;
    return true;
}

cColor fxBase::colour_over_life() const
{
    const fxKeyBlend blend = blend_over_life(life, lifetime, key_count);
    if (key_count <= 1) return colour_keys[0];
    const cColor& from = colour_keys[blend.k];
    const cColor& to = colour_keys[blend.k + 1];
    const float f = blend.f;
    return cColor(f * to.r + (1 - f) * from.r, f * to.g + (1 - f) * from.g, f * to.b + (1 - f) * from.b,
                  f * to.a + (1 - f) * from.a);
}
