#include <gtest/gtest.h>

#include <vector>

#include "base/random.h"

TEST(Random, DrawsTheRunTimeSequence)
{
    struct Case {
        bool seeded;
        uint32_t seed;
        int draws[5];
    } cases[] = {
        {false, 0, {41, 18467, 6334, 26500, 19169}},
        {true, 0, {38, 7719, 21238, 2437, 8855}},
        {true, 1, {41, 18467, 6334, 26500, 19169}},
    };
    for (const Case& c : cases) {
        if (c.seeded) __mRandom_srand(c.seed);
        for (int expected : c.draws) EXPECT_EQ(__mRandom_rand(), expected) << "seed " << c.seed;
    }
}

TEST(Random, StaysWithinFifteenBits)
{
    __mRandom_srand(0xDEADBEEF);
    for (int i = 0; i < 100000; ++i) {
        const int draw = __mRandom_rand();
        ASSERT_GE(draw, 0);
        ASSERT_LE(draw, kRandomMax);
    }
}

// Tracks, particles and effects are made from this fraction on every peer:
// it is the draw over kRandomMax to the last bit, and so is its float.
TEST(Random, TheUnitDrawIsTheDrawOverItsMaximum)
{
    for (uint32_t seed : {0u, 77u}) {
        std::vector<int> draws;
        __mRandom_srand(seed);
        for (int i = 0; i < 100000; ++i) draws.push_back(__mRandom_rand());
        __mRandom_srand(seed);
        for (int draw : draws) {
            const double unit = __mRandom_unit();
            ASSERT_EQ(unit, double(draw) / 32767.0) << draw;
            ASSERT_EQ(float(unit), float(draw) / float(kRandomMax)) << draw;
        }
    }
}
