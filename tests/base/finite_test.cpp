/*
 * Checks `fits_double` and `fits_float` on single doubles and on `cQuaternion`, `cColor` and
 * `cVector3D` values. A double fits when it is finite. It fits a float when it also stays finite
 * after narrowing. A compound value fits only when every component does.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "base/finite.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// A double kept as a double only has to be finite; one kept or sent as a
// float must stay finite there too.
TEST(Finite, AValueFitsTheTypeItIsStoredIn)
{
    // Each row pairs a value with the answer expected from each check, so one loop covers zero,
    // the float limits, values just past them, and the infinities and NaN.
    const struct {
        double value;
        bool double_fits;
        bool float_fits;
    } cases[] = {
        {0.0, true, true},
        {-2.5, true, true},
        {1e-300, true, true},  // rounds to zero as a float, which is finite
        {FLT_MAX, true, true},
        {-FLT_MAX, true, true},
        {std::nextafter(double(FLT_MAX), kInfinity), true, false},
        {1e300, true, false},
        {-1e300, true, false},
        {DBL_MAX, true, false},
        {kInfinity, false, false},
        {-kInfinity, false, false},
        {kNaN, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fits_double(c.value), c.double_fits) << c.value;
        EXPECT_EQ(fits_float(c.value), c.float_fits) << c.value;
    }
}

TEST(Finite, AVectorQuaternionOrColourFitsWhenEveryComponentDoes)
{
    // Spoils one component at a time, so a check that tests only some components fails for that
    // index.
    for (int i = 0; i < 4; ++i) {
        double q[4] = {0, 0, 0, 1};
        q[i] = 1e300;
        EXPECT_FALSE(fits_float(cQuaternion(q[0], q[1], q[2], q[3]))) << i;
        float c[4] = {1, 1, 1, 1};
        c[i] = std::numeric_limits<float>::infinity();
        EXPECT_FALSE(fits_float(cColor(c[0], c[1], c[2], c[3]))) << i;
        // A vector has only three components, so at index 3 only the quaternion and colour are
        // checked.
        if (i == 3) continue;
        double v[3] = {1, 2, 3};
        // 1e300 is finite as a double but past FLT_MAX, so this vector fits a double and not a
        // float.
        v[i] = 1e300;
        EXPECT_FALSE(fits_float(cVector3D(v[0], v[1], v[2]))) << i;
        EXPECT_TRUE(fits_double(cVector3D(v[0], v[1], v[2]))) << i;
        v[i] = kNaN;
        EXPECT_FALSE(fits_double(cVector3D(v[0], v[1], v[2]))) << i;
    }
    // FLT_MAX and -FLT_MAX are themselves still finite floats, so the bounds are inclusive.
    EXPECT_TRUE(fits_float(cVector3D(FLT_MAX, -FLT_MAX, 0)));
    EXPECT_TRUE(fits_float(cQuaternion(0, 0, 0, 1)));
    EXPECT_TRUE(fits_float(cColor(1, 0.5f, 0, 1)));
}
