/*
 * Linear blend skinning of one position: each usable influence adds its weighted, bone-transformed
 * copy, and the remaining weights are not rescaled when one is skipped.
 */
#include "anim/Skinning.h"

#include "anim/MeshFormat.h"
#include "foundation/math/Transform.h"

namespace tvk {
namespace {

using tvk::mesh_format::kPaletteStep;

constexpr float kWeightScale = 1.0f / 255.0f;

}  // namespace

VECTOR3 SkinnedPosition(const VERTEX& vertex, const MATRIX4* boneMatrices, const RENDER_BLOCK& block)
{
    VECTOR3 sum(0.0f);
    for (int i = 0; i < 4; ++i) {
        const uint8_t weight = PackedByte(vertex.texcoord2, i);
        if (weight == 0) continue;
        const uint32_t entry = PackedByte(vertex.direction2, i) / kPaletteStep;
        // Tested before the map is read; palette byte 7 with step 3 asks for entry 2, which needs
        // boneCount of at least 3.
        if (entry >= uint32_t(block.boneCount) || !block.boneMap) continue;
        const uint32_t bone = block.boneMap[entry];
        if (bone == RENDER_BLOCK::kNoBone) continue;
        VECTOR3 moved;
        mtTransform(boneMatrices[bone], vertex.position, moved);
        sum += moved * (float(weight) * kWeightScale);
    }
    return sum;
}

}  // namespace tvk
