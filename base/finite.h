// The one rule for numbers read from outside (a peer's packet, a file): a
// value is kept only when it is finite as the game stores it. A double kept
// as a double must be neither NaN nor infinite; a double that the game keeps,
// draws or sends on in single precision must also lie within a float's range,
// or it turns infinite there.
#pragma once

#include "base/color.h"
#include "base/keel.h"
#include "base/quaternion.h"
#include "base/vector.h"

KEEL_SHARED bool fits_double(double value);
KEEL_SHARED bool fits_double(const cVector3D& v);
// Neither NaN nor larger in size than the largest float.
KEEL_SHARED bool fits_float(double value);
// Every component fits a float.
KEEL_SHARED bool fits_float(const cVector3D& v);
KEEL_SHARED bool fits_float(const cQuaternion& q);
KEEL_SHARED bool fits_float(const cColor& c);
