/*
 * Derives the inverse, radius and world box of a box placed by a matrix; the radius comes from the
 * half extents alone.
 */
#include "ai/navigation/OrientedBox.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/Matrix.h"

namespace tvk::nav {

OrientedBoxBounds ComputeOrientedBoxBounds(const MATRIX4& base, const VECTOR3& e)
{
    OrientedBoxBounds bounds;
    mtInverse(base, bounds.inverse);
    bounds.radius = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
    const VECTOR3 centre = base.GetTranslation();
    const VECTOR3 ax = e.x * base.GetXVector();
    const VECTOR3 ay = e.y * base.GetYVector();
    const VECTOR3 az = e.z * base.GetZVector();
    bounds.min = centre;
    bounds.max = centre;
    // Each bit of k picks the side on one axis: k = 5 is +x, -y, +z. The box may start from the
    // centre because it lies between opposite corners.
    for (int k = 0; k < 8; ++k) {
        const VECTOR3 corner = centre + ((k & 1) ? ax : -1.0f * ax) + ((k & 2) ? ay : -1.0f * ay) +
                               ((k & 4) ? az : -1.0f * az);
        for (int i = 0; i < 3; ++i) {
            bounds.min[i] = std::min(bounds.min[i], corner[i]);
            bounds.max[i] = std::max(bounds.max[i], corner[i]);
        }
    }
    return bounds;
}

}  // namespace tvk::nav
