// DecalInterface: work vertices (a block's vertex in world space, skinned when it has a palette)
// and the 32-byte decal vertex written into a decal block.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "anim/MeshTypes.h"
#include "foundation/math/Matrix.h"
#include "foundation/math/PackedFormats.h"
#include "foundation/math/Transform.h"
#include "materials/DecalInterface.h"

namespace {

// Turns a block's vertices into packed decal vertices whose texture coordinates come from
// projecting world positions onto the decal's frame. MakeWorkVertex first fills a work record,
// through the bone palette, a single matrix or neither. The plain and the skinned decal vertex
// methods then consume that record and share DecalFrame for the projection. The tangent is worked
// out in world space and carried back through an inverse matrix, so that it matches the space of
// the block's own vertex data.
constexpr float kTexcoordUnit = 16384.0f;
constexpr float kDecalUnit = 4096.0f;
constexpr float kDecalLimit = 4.0f;
constexpr float kWeightUnit = 1.0f / 255.0f;
constexpr int32_t kPaletteStride = 3;
constexpr uint32_t kTangentTop = 0xFF000000u;
// Oblique faces shrink the texture by 0.5 / cosine; a grazing one gets the largest factor.
constexpr float kStretchFree = 0.5f;
constexpr float kStretchGrazing = 0.0001f;
constexpr float kStretchMax = 1000.0f;

uint32_t PackTexcoord(float u, float v)
{
    // The uint16_t step drops the sign extension, so a negative u cannot spill into the half that
    // holds v: -1.0 becomes -16384 and is stored as 0xC000.
    const auto unit = [](float c) { return uint32_t(uint16_t(int16_t(std::floor(c * kTexcoordUnit + 0.5f)))); };
    return unit(u) | (unit(v) << 16);
}

// The blend of the vertex's bone matrices by its weights; false when it has no usable influence.
bool BlendBones(const DecalWorkVertex& work, const MATRIX4* bones, int32_t bone_count, const uint32_t* palette,
                int32_t palette_count, MATRIX4& out)
{
    std::memset(&out, 0, sizeof(out));
    bool any = false;
    for (int k = 0; k < 4; ++k) {
        const int32_t entry = work.palette[k];
        // The entry is bounded before it indexes the palette. MakeWorkVertex records an influence
        // before its own range test, so unusable ones do arrive here and have to be passed over
        // again.
        if (entry < 0 || entry >= palette_count || !palette || palette[entry] >= uint32_t(bone_count)) continue;
        const MATRIX4& m = bones[palette[entry]];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) out.m[r][c] += m.m[r][c] * work.weights[k];
        any = true;
    }
    return any;
}

}  // namespace

int16_t DecalInterface::DecalCoordinate(float c)
{
    // The limit keeps the result inside int16_t: -4 gives -6144, -1 gives 0, 1 gives 4096 and 4
    // gives 10240.
    const float clamped = std::clamp(c, -kDecalLimit, kDecalLimit);
    return int16_t(std::floor((clamped + 1.0f) * 0.5f * kDecalUnit + 0.5f));
}

void DecalInterface::MakeWorkVertex(DecalWorkVertex& out, const VERTEX* vertices, int32_t index, const MATRIX4* matrix,
                                    const MATRIX4* bones, int32_t bone_count, const uint32_t* palette,
                                    int32_t palette_count)
{
    const VERTEX& vertex = vertices[index];
    const VECTOR3 normal = DWORD2VECTOR3(vertex.normal);
    out = DecalWorkVertex();
    out.source = index;
    out.u = float(int16_t(vertex.texcoord2 & 0xFFFFu)) / kTexcoordUnit;
    out.v = float(int16_t(vertex.texcoord2 >> 16)) / kTexcoordUnit;
    if (palette) {
        out.position = VECTOR3(0.0f, 0.0f, 0.0f);
        out.normal = VECTOR3(0.0f, 0.0f, 0.0f);
        for (int k = 0; k < 4; ++k) {
            const uint8_t weight = PackedByte(vertex.texcoord2, k);
            // The stored byte is the palette entry times the stride, so a byte of 6 means entry 2.
            const int32_t entry = PackedByte(vertex.direction2, k) / kPaletteStride;
            if (weight == 0) continue;
            out.palette[k] = entry;
            out.weights[k] = float(weight) * kWeightUnit;
            // The influence is already recorded but adds nothing to the sums, and the remaining
            // weights are not rescaled to make up for it.
            if (entry >= palette_count || palette[entry] >= uint32_t(bone_count)) continue;
            VECTOR3 p, n;
            mtTransform(bones[palette[entry]], vertex.position, p);
            mtTransform3(bones[palette[entry]], normal, n);
            out.position += p * out.weights[k];
            out.normal += n * out.weights[k];
        }
    } else if (matrix) {
        mtTransform(*matrix, vertex.position, out.position);
        mtTransform3(*matrix, normal, out.normal);
    } else {
        out.position = vertex.position;
        out.normal = normal;
    }
    // A vertex taken straight from the block is its own nearer corner.
    out.nearer_source = index;
    out.nearer_position = out.position;
}

namespace {

// Steps 2-5 of a decal vertex: the tangent (world space) and the decal texture coordinate.
VECTOR3 DecalFrame(VERTEX& out, const DecalWorkVertex& work, const DecalInterface::VertexFrame& frame)
{
    const VECTOR3 h = Normalize(work.normal);
    const float k = mtDot(h, frame.depth_unit);
    const float along = mtDot(h, frame.first_unit);
    // The tangent is first_unit turned by the shortest rotation that takes depth_unit to the
    // normal, which leaves it perpendicular to the normal when the two frame axes are
    // perpendicular. With depth (0,0,1) and both normal and first axis (1,0,0), bend is 1 and the
    // tangent is (0,0,-1). A normal opposite to the depth axis has no single such rotation and
    // would divide by zero, so first_unit is kept.
    const float bend = std::fabs(k + 1.0f) > 1e-6f ? along / (k + 1.0f) : 0.0f;
    const VECTOR3 tangent = frame.first_unit - (h + frame.depth_unit) * bend;
    // Both sides agree at the threshold, so there is no jump: k = 0.5 gives 1, and k = 0.25 gives
    // 2.
    const float stretch = k > kStretchFree ? 1.0f : k > kStretchGrazing ? kStretchFree / k : kStretchMax;
    const VECTOR3 offset = work.position - frame.centre;
    out.u = DecalInterface::DecalCoordinate(mtDot(offset, frame.first_unit) * stretch * frame.inv_first);
    out.v = DecalInterface::DecalCoordinate(mtDot(offset, frame.second_unit) * stretch * frame.inv_second);
    return tangent;
}

// Normalizes first because a matrix with scale changes a direction's length.
uint32_t PackDirection(const VECTOR3& v) { return VECTOR32DWORD(Normalize(v)); }

}  // namespace

void DecalInterface::MakeDecalVertex(VERTEX& out, const DecalWorkVertex& work, const VERTEX* source,
                                     const VertexFrame& frame, const MATRIX4& inverse)
{
    // The copy has to come before DecalFrame, which writes u and v into the same vertex.
    if (work.source >= 0) out = source[work.source];
    const VECTOR3 tangent = DecalFrame(out, work, frame);
    VECTOR3 local;
    mtTransform3(inverse, tangent, local);
    out.tangent = PackDirection(local) | kTangentTop;
    if (work.source < 0) {
        mtTransform(inverse, work.position, out.position);
        VECTOR3 normal;
        mtTransform3(inverse, work.normal, normal);
        // Clears the top byte so that the slot code ORed in below lands on zero bits.
        out.normal = PackDirection(normal) & 0x00FFFFFFu;
        out.texcoord2 = PackTexcoord(work.u, work.v);
        // Bytes 16-19 come from the nearer corner of the cut edge, never from the block's old data.
        out.direction2 = work.nearer_source >= 0 ? source[work.nearer_source].direction2 : 0u;
    }
    out.normal |= frame.slot_code << 24;
}

void DecalInterface::MakeSkinnedDecalVertex(VERTEX& out, const DecalWorkVertex& work, const VERTEX* source,
                                            const VertexFrame& frame, const MATRIX4* bones, int32_t bone_count,
                                            const uint32_t* palette, int32_t palette_count)
{
    if (work.source >= 0) out = source[work.source];
    const VECTOR3 tangent = DecalFrame(out, work, frame);
    MATRIX4 blend, inverse;
    VECTOR3 local = tangent;
    if (BlendBones(work, bones, bone_count, palette, palette_count, blend)) {
        // The inverse of the blended bones takes the world tangent back to the unskinned pose in
        // which the block stores its vertices; without a usable influence the world tangent is
        // packed as it is.
        mtInverse(blend, inverse);
        mtTransform3(inverse, tangent, local);
    }
    out.tangent = PackDirection(local) | kTangentTop;
    out.normal |= frame.slot_code << 24;
}
