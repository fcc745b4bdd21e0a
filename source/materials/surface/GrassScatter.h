// GrassScatter.h: the generation of one mask-driven grass set from a ground block.
//
// Two passes over the same seeded draws: the first counts the accepted samples of every grid cell
// (at most 48 a cell), the second places blades into the clusters of the cells that hold at least
// four (rounded down to a multiple of four). Sample points that fall on or past the grid's far
// edges (or before its near ones, by rounding) are confined to the border cells, the same way in
// both passes. The result's arrays are new (16-byte aligned); it holds no arrays on entry.
#pragma once

#include <cstddef>

#include "base/Types.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector.h"
#include "materials/GrassGenerator.h"

struct RENDER_BLOCK;

namespace tvk {

struct GrassGround {
    VECTOR3 box_min{0.0f, 0.0f, 0.0f};
    VECTOR3 box_max{0.0f, 0.0f, 0.0f};
    const RENDER_BLOCK* block = nullptr;  // null: no triangles
    MATRIX4 matrix = MATRIX4::IdentityMatrix;
};

struct GrassScatterParams {
    float density = 0.0f;
    float min_scale = 0.0f;
    float max_scale = 0.0f;
    bool always_up = false;
    bool simple_up = false;
    uint32_t seed = 0;
};

// The grid: nx x nz cells of the ground box; 0 x 0 for a density of 0 or less.
struct GrassGrid {
    int32_t nx = 0, nz = 0;
    float sx = 0.0f, sz = 0.0f;
    VECTOR3 origin{0.0f, 0.0f, 0.0f};

    GrassGrid(const VECTOR3& box_min, const VECTOR3& box_max, float density);
    int32_t Cells() const { return nx * nz; }
    // The cell of a point, confined to the grid.
    int32_t CellOf(const VECTOR3& p) const;
};

// Fills `out` (cluster, item and colour arrays, counts, box; empty flag cleared). With no cluster
// the arrays are null and the box stays inverted (minimum 1e7, maximum -1e7).
void ScatterGrass(const GrassGround& ground, const GrassScatterParams& params, const GRASS_MASK* mask,
                  GrassGenerator* owner, GRASS_SET& out);

// 16-byte aligned, zeroed blocks for the sets' arrays; null for no bytes.
void* AllocGrassBytes(size_t bytes);
void FreeGrassArray(void* block);
template <class T>
T* AllocGrassArray(int32_t count)
{
    return count > 0 ? static_cast<T*>(AllocGrassBytes(sizeof(T) * size_t(count))) : nullptr;
}

}  // namespace tvk
