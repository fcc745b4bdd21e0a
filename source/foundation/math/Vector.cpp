#include "foundation/math/Vector.h"

#include <cfloat>

namespace {

// Beyond this magnitude a coordinate is taken for garbage (an uninitialised or runaway value).
constexpr float kValidLimit = 1e10f;

bool IsValidComponent(float c)
{
    if (std::isnan(c)) return false;
    // The extreme finite floats are accepted: code uses them as "unbounded" markers.
    if (c > kValidLimit) return c == FLT_MAX;
    if (c < -kValidLimit) return c == -FLT_MAX;
    return true;
}

}  // namespace

bool VECTOR3::IsValid() const { return IsValidComponent(x) && IsValidComponent(y) && IsValidComponent(z); }
