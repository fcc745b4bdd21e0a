// Skinning.h: the skinned position of a vertex of a skinned render block: the sum over its four
// influences of weight / 255 times the position through the bone matrix its palette byte names
// (palette byte / 3 indexes the block's bone map, whose entry is the bone number of the mesh
// file). Influences whose palette entry lies outside the bone map, or whose bone the map could not
// match on this skeleton (kNoBone after AdaptBoneMap), are left out.
#pragma once

#include "anim/RenderBlock.h"
#include "foundation/math/Matrix4.h"

namespace tvk {

VECTOR3 SkinnedPosition(const VERTEX& vertex, const MATRIX4* boneMatrices, const RENDER_BLOCK& block);

}  // namespace tvk
