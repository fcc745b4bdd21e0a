/*
 * Converts vertices between the packed form and the wide float form, in both directions. Two
 * fields of the packed vertex have a double meaning: with a palette they carry bone bytes and
 * weight bytes, without one a second tangent and a second texture coordinate pair. Unpacking
 * decodes first and transforms last, while packing transforms first and encodes last, so the
 * packed data stays in the untransformed space when the caller passes the inverse matrix for the
 * way back.
 */
#include "anim/UniversalVertex.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "foundation/math/Matrix.h"
#include "foundation/math/PackedFormats.h"
#include "foundation/math/Transform.h"

namespace {

constexpr float kUvScale = 2048.0f;
constexpr float kUv2Scale = 16384.0f;
constexpr float kWeightScale = 255.0f;
// Bone bytes hold three times the palette index.
constexpr int kBoneByteStep = 3;
constexpr uint32_t kPositiveSign = 0xFF;
constexpr uint32_t kNegativeSign = 0x01;

uint32_t ByteOf(uint32_t word, int i) { return (word >> (8 * i)) & 0xFF; }

// Any fourth byte other than 0xFF reads as -1, not just the 0x01 that PackWithSign writes.
float SignOf(uint32_t word) { return ByteOf(word, 3) == kPositiveSign ? 1.0f : -1.0f; }

// Rounds to the nearest step, halves upwards. At scale 2048 a coordinate of 0.5 becomes 1024, and
// the 16 bits hold values from -16 to just under 16.
int16_t Pack16(float value, float scale) { return int16_t(int32_t(std::floor(value * scale + 0.5f))); }

// A direction packed with the handedness of (normal x direction) . binormal in its fourth byte.
uint32_t PackWithSign(const VECTOR3& direction, const VECTOR3& normal, const VECTOR3& binormal)
{
    // Only the side the binormal lies on is kept; unpacking rebuilds it as normal x direction
    // times this sign, so its original length and any skew are lost.
    const uint32_t sign = mtDot(CrossProduct(normal, direction), binormal) > 0.0f ? kPositiveSign : kNegativeSign;
    return (VECTOR32DWORD(direction) & 0x00FFFFFFu) | (sign << 24);
}

// The matrix of palette slot `index`, or null when either array does not hold it.
const MATRIX4* BoneMatrix(const SkinPalette& skin, int32_t index)
{
    // Two lookups, two checks: the index must lie in the palette, and the slot read there must lie
    // in the matrix array.
    if (index < 0 || index >= skin.paletteCount || !skin.palette || !skin.matrices) return nullptr;
    const uint32_t slot = skin.palette[index];
    return slot < uint32_t(skin.matrixCount) ? &skin.matrices[slot] : nullptr;
}

void AddWeighted(MATRIX4& blend, const MATRIX4& m, float weight)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) blend.m[r][c] += weight * m.m[r][c];
}

}  // namespace

void TransformUVertex(const MATRIX4& m, UniversalVertex& v)
{
    // The input is a temporary copy, so writing the result into the same field cannot disturb the
    // values being read.
    mtTransform(m, VECTOR3(v.position), v.position);
    for (VECTOR3* direction : {&v.normal, &v.tangent, &v.binormal, &v.tangent2, &v.binormal2}) mtTransform3(m, VECTOR3(*direction), *direction);
}

void ConvertToU(UniversalVertex& u, const VERTEX& v, const MATRIX4* matrix, const SkinPalette* skin)
{
    u.position = v.position;
    u.normal = DWORD2VECTOR3(v.normal);
    u.normalW = ByteOf(v.normal, 3);
    u.tangent = DWORD2VECTOR3(v.tangent);
    u.binormal = CrossProduct(u.normal, u.tangent) * SignOf(v.tangent);
    u.u = float(v.u) * (1.0f / kUvScale);
    u.v = float(v.v) * (1.0f / kUvScale);
    if (skin) {
        // In a skinned vertex direction2 and texcoord2 hold bones and weights, so the second set
        // is filled from the first.
        u.tangent2 = u.tangent;
        u.binormal2 = u.binormal;
        u.u2 = u.u;
        u.v2 = u.v;
        MATRIX4 blend;
        std::memset(&blend, 0, sizeof blend);
        int slot = 0;
        for (int k = 0; k < 4; ++k) {
            const uint32_t weightByte = ByteOf(v.texcoord2, k);
            if (weightByte == 0) continue;
            const int32_t index = int32_t(ByteOf(v.direction2, k)) / kBoneByteStep;
            const MATRIX4* bone = BoneMatrix(*skin, index);
            if (!bone) continue;
            const float weight = float(weightByte) / kWeightScale;
            // Accepted influences are packed to the front, and the stored number is the palette
            // index, not the matrix slot, so ConvertFromU can look it up again.
            u.bones[slot] = index;
            u.weights[slot] = weight;
            ++slot;
            AddWeighted(blend, *bone, weight);
        }
        for (; slot < 4; ++slot) {
            u.bones[slot] = -1;
            u.weights[slot] = 0.0f;
        }
        TransformUVertex(blend, u);
        return;
    }
    u.tangent2 = DWORD2VECTOR3(v.direction2);
    u.binormal2 = CrossProduct(u.normal, u.tangent2) * SignOf(v.direction2);
    // The cast to int16_t restores the sign of each half before scaling.
    u.u2 = float(int16_t(v.texcoord2 & 0xFFFF)) * (1.0f / kUv2Scale);
    u.v2 = float(int16_t(v.texcoord2 >> 16)) * (1.0f / kUv2Scale);
    if (matrix) TransformUVertex(*matrix, u);
}

void ConvertFromU(VERTEX& v, UniversalVertex u, const MATRIX4* matrix, const SkinPalette* skin)
{
    if (skin) {
        MATRIX4 blend;
        std::memset(&blend, 0, sizeof blend);
        uint32_t bones = 0;
        uint32_t weights = 0;
        int slot = 0;
        for (int k = 0; k < 4; ++k) {
            const MATRIX4* bone = BoneMatrix(*skin, u.bones[k]);
            if (u.bones[k] <= -1 || u.weights[k] == 0.0f || !bone) continue;
            AddWeighted(blend, *bone, u.weights[k]);
            // Palette index 5 is stored as 15 and read back as 15 / 3 = 5; 85 is the largest index
            // that fits the byte.
            bones |= (uint32_t(kBoneByteStep * u.bones[k]) & 0xFF) << (8 * slot);
            // Rounded to the nearest byte: 0.5 gives floor(128.0) = 128, which unpacks as about
            // 0.502.
            weights |= (uint32_t(std::floor(u.weights[k] * kWeightScale + 0.5f)) & 0xFF) << (8 * slot);
            ++slot;
        }
        MATRIX4 inverse;
        // The blend is rebuilt from the vertex's own influences, so it undoes ConvertToU only if
        // the palette and matrices are those of the same pose.
        mtInverse(blend, inverse);
        TransformUVertex(inverse, u);
        v.direction2 = bones;
        v.texcoord2 = weights;
    } else {
        if (matrix) TransformUVertex(*matrix, u);
        v.direction2 = PackWithSign(u.tangent2, u.normal, u.binormal2);
        // Going through uint16_t stops a negative value from spreading into the other half: -0.5
        // packs as -8192, or 0xE000.
        v.texcoord2 = uint32_t(uint16_t(Pack16(u.u2, kUv2Scale))) | (uint32_t(uint16_t(Pack16(u.v2, kUv2Scale))) << 16);
    }
    v.position = u.position;
    v.normal = (VECTOR32DWORD(u.normal) & 0x00FFFFFFu) | ((u.normalW & 0xFF) << 24);
    v.tangent = PackWithSign(u.tangent, u.normal, u.binormal);
    v.u = Pack16(u.u, kUvScale);
    v.v = Pack16(u.v, kUvScale);
}
