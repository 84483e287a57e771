/*
 * Finiteness checks for values read from outside; a compound value passes only when every
 * component does.
 */
#include "base/finite.h"

#include <cfloat>
#include <cmath>

bool fits_double(double value)
{
    return std::isfinite(value);
}

bool fits_double(const cVector3D& v)
{
    return fits_double(v.x) && fits_double(v.y) && fits_double(v.z);
}

bool fits_float(double value)
{
    // A NaN compares false and fails just as an infinity does; 1e39 fails too, while FLT_MAX
    // itself passes.
    return std::fabs(value) <= FLT_MAX;
}

bool fits_float(const cVector3D& v)
{
    return fits_float(v.x) && fits_float(v.y) && fits_float(v.z);
}

bool fits_float(const cQuaternion& q)
{
    return fits_float(q.x) && fits_float(q.y) && fits_float(q.z) && fits_float(q.w);
}

bool fits_float(const cColor& c)
{
    return fits_float(c.r) && fits_float(c.g) && fits_float(c.b) && fits_float(c.a);
}
