#include "foundation/math/BoundingVolume.h"

#include <cmath>

namespace {

// Which corner each vertex takes per axis: true for max, false for min.
struct CornerChoice {
    bool x, y, z;
};
constexpr CornerChoice kCorners[8] = {
    {false, true, true}, {true, true, true}, {true, true, false}, {false, true, false},
    {false, false, true}, {true, false, true}, {true, false, false}, {false, false, false},
};

}  // namespace

void BOUNDING_VOLUME::SetSphereRadius(float r)
{
    // Half the edge of a cube over the radius of its circumscribed sphere.
    static const float kInvSqrt3 = 1.0f / std::sqrt(3.0f);
    VECTOR3 centre = GetPivot();
    float h = r * kInvSqrt3;
    min = centre - VECTOR3(h);
    max = centre + VECTOR3(h);
}

VECTOR3 BOUNDING_VOLUME::GetVertex(int i) const
{
    if (i < 0 || i >= 8) return VECTOR3(0.0f, 0.0f, 0.0f);
    const CornerChoice& c = kCorners[i];
    return VECTOR3(c.x ? max.x : min.x, c.y ? max.y : min.y, c.z ? max.z : min.z);
}
