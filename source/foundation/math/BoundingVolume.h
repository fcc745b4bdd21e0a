// BoundingVolume.h: an axis-aligned box stored as its two corners, min then max.
//
// The pivot (the centre) and the sphere radius (half the diagonal: the sphere through the
// corners) are derived on demand, never stored, so they cannot go stale. Default construction
// gives the empty box at the origin (all zeros).
#pragma once

#include <type_traits>

#include "foundation/math/Vector.h"

struct BOUNDING_VOLUME {
    VECTOR3 min{0.0f, 0.0f, 0.0f};
    VECTOR3 max{0.0f, 0.0f, 0.0f};

    constexpr BOUNDING_VOLUME() = default;
    constexpr BOUNDING_VOLUME(const VECTOR3& min_, const VECTOR3& max_) : min(min_), max(max_) {}

    VECTOR3 GetPivot() const { return (min + max) * 0.5f; }
    float GetSphereRadius() const { return mtLength(max - min) * 0.5f; }
    float GetSquareSphereRadius() const { return mtLengthSq(max - min) * 0.25f; }

    // Moves the box so that its centre is p, keeping its size.
    void SetPivot(const VECTOR3& p)
    {
        VECTOR3 shift = p - GetPivot();
        min += shift;
        max += shift;
    }
    // Replaces the box by the cube around its centre whose corners lie on the sphere of radius r.
    void SetSphereRadius(float r);

    // Corner i (0..7): 0..3 on the max-y face, 4..7 on the min-y face (see the .cpp table); any
    // other i gives (0, 0, 0).
    VECTOR3 GetVertex(int i) const;
};

static_assert(sizeof(BOUNDING_VOLUME) == 6 * sizeof(float));
static_assert(std::is_trivially_copyable_v<BOUNDING_VOLUME> && std::is_standard_layout_v<BOUNDING_VOLUME>);
