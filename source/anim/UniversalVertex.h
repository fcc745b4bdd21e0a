// UniversalVertex.h: a wide, unpacked mesh vertex (`UniversalVertex`) and its conversions to and
// from the packed `VERTEX` of geometry sets.
//
// The wide vertex carries every direction as floats, both texture coordinate sets and up to four
// bone influences, so that ray, sphere and box tests can work on posed vertices. Unpacking a
// skinned vertex blends the bone matrices of its influences (it lands in the pose); packing one
// back transforms it by the inverse blend (back into the bind pose). Bone indices come from the
// file: an index outside the palette, or a palette entry outside the matrices, makes an empty
// slot instead of reading past either array.
#pragma once

#include <cstdint>

#include "anim/MeshTypes.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector.h"

struct UniversalVertex {
    VECTOR3 position{0.0f, 0.0f, 0.0f};
    VECTOR3 normal{0.0f, 0.0f, 0.0f};
    VECTOR3 tangent{0.0f, 0.0f, 0.0f};
    VECTOR3 binormal{0.0f, 0.0f, 0.0f};
    float u = 0.0f;
    float v = 0.0f;
    VECTOR3 tangent2{0.0f, 0.0f, 0.0f};
    VECTOR3 binormal2{0.0f, 0.0f, 0.0f};
    float u2 = 0.0f;
    float v2 = 0.0f;
    float weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t bones[4] = {-1, -1, -1, -1};
    uint32_t normalW = 0;  // the packed normal's fourth byte
};

// The bone matrices of a pose and the palette that maps a vertex's bone index to one of them.
struct SkinPalette {
    const MATRIX4* matrices = nullptr;
    int32_t matrixCount = 0;
    const uint32_t* palette = nullptr;
    int32_t paletteCount = 0;
};

void TransformUVertex(const MATRIX4& m, UniversalVertex& v);
// With a palette the vertex is skinned; without one `matrix` (may be null) transforms it.
void ConvertToU(UniversalVertex& u, const VERTEX& v, const MATRIX4* matrix, const SkinPalette* skin);
void ConvertFromU(VERTEX& v, UniversalVertex u, const MATRIX4* matrix, const SkinPalette* skin);
