// DecalInterface: the static path of the geometry builder. Triangles are rejected in the block's
// object space first (three axis slabs of the box's bounds, then facing), so only the few near the
// decal are transformed to world space and clipped exactly against the box's six planes.
#include <algorithm>
#include <cmath>

#include "anim/MeshTypes.h"
#include "anim/RenderBlock.h"
#include "foundation/math/Matrix.h"
#include "foundation/math/PackedFormats.h"
#include "foundation/math/Transform.h"
#include "materials/DecalInterface.h"

namespace {

// A vertex faces the decal when its normal leans this far along the depth vector (about 89.4°).
constexpr float kFacingCosine = 0.01f;
// Per vertex: two slab bits per axis (at or above the minimum, at or below the maximum), then the
// facing test's answer once it is known.
constexpr uint8_t kAboveMinimum = 1;
constexpr uint8_t kBelowMaximum = 2;
constexpr uint8_t kAllSlabs = 0x3F;
constexpr uint8_t kFacingKnown = 0x40;
constexpr uint8_t kFacing = 0x80;

// Reused between calls: the builder runs on the main thread only.
struct StaticScratch {
    std::vector<uint8_t> flags;
    std::vector<int32_t> kept;
    std::vector<int32_t> remap;
    std::vector<int32_t> triangles;  // three work-vertex indices each
    std::vector<int32_t> values;
    std::vector<int32_t> clipped;
    std::vector<int32_t> clipped_values;
};

StaticScratch& Scratch()
{
    static StaticScratch scratch;
    return scratch;
}

// The cut of edge P (inside, distance p) -> Q (outside, distance q).
DecalWorkVertex SplitEdge(const DecalWorkVertex& inside, const DecalWorkVertex& outside)
{
    const float t = inside.distance / (inside.distance - outside.distance);
    DecalWorkVertex cut;
    cut.position = inside.position * (1.0f - t) + outside.position * t;
    cut.normal = inside.normal * (1.0f - t) + outside.normal * t;
    cut.u = inside.u * (1.0f - t) + outside.u * t;
    cut.v = inside.v * (1.0f - t) + outside.v * t;
    cut.distance = 0.0f;
    cut.source = -1;
    // A corner of a cut edge may itself be a cut: the nearer of the source corners behind its ends.
    const bool inside_nearer = mtDistanceSq(cut.position, inside.nearer_position) <=
                               mtDistanceSq(cut.position, outside.nearer_position);
    const DecalWorkVertex& nearer = inside_nearer ? inside : outside;
    cut.nearer_source = nearer.nearer_source;
    cut.nearer_position = nearer.nearer_position;
    return cut;
}

// Replaces one triangle by its pieces inside one plane, in the corners' order.
void ClipTriangle(std::vector<DecalWorkVertex>& vertices, const int32_t* corners, int32_t value,
                  std::vector<int32_t>& out, std::vector<int32_t>& out_values)
{
    int32_t polygon[4];
    int32_t n = 0;
    int outside = 0;
    for (int c = 0; c < 3; ++c) outside += vertices[size_t(corners[c])].distance > 0.0f;
    if (outside == 3) return;
    if (outside == 0) {
        out.insert(out.end(), corners, corners + 3);
        out_values.push_back(value);
        return;
    }
    for (int c = 0; c < 3; ++c) {
        const int32_t p = corners[c];
        const int32_t q = corners[(c + 1) % 3];
        const bool p_in = vertices[size_t(p)].distance <= 0.0f;
        const bool q_in = vertices[size_t(q)].distance <= 0.0f;
        if (p_in) polygon[n++] = p;
        if (p_in != q_in) {
            const DecalWorkVertex cut = p_in ? SplitEdge(vertices[size_t(p)], vertices[size_t(q)])
                                             : SplitEdge(vertices[size_t(q)], vertices[size_t(p)]);
            vertices.push_back(cut);
            polygon[n++] = int32_t(vertices.size()) - 1;
        }
    }
    for (int k = 1; k + 1 < n; ++k) {
        out.push_back(polygon[0]);
        out.push_back(polygon[k]);
        out.push_back(polygon[k + 1]);
        out_values.push_back(value);
    }
}

}  // namespace

void DecalInterface::CollectStaticTriangles(DecalPiece& out, const RENDER_BLOCK& block, const MATRIX4& mesh_matrix,
                                            const VECTOR3& centre, const VECTOR3& depth, const VECTOR3& second_axis,
                                            const VECTOR3& first_axis)
{
    out.vertices.clear();
    out.indices.clear();
    out.values.clear();
    const int32_t vertex_count = block.vertexCount;
    const int32_t triangle_count = block.triangleCount;
    if (vertex_count <= 0 || triangle_count <= 0 || !block.vertices || !block.triangles) return;
    StaticScratch& s = Scratch();

    // 1. The box in object space and its bounds.
    MATRIX4 inverse;
    mtInverseRT(mesh_matrix, inverse);
    VECTOR3 c, a, b, d;
    mtTransform(inverse, centre, c);
    mtTransform3(inverse, first_axis, a);
    mtTransform3(inverse, second_axis, b);
    mtTransform3(inverse, depth, d);
    const VECTOR3 n = Normalize(d);
    const float extent[3] = {std::fabs(a.x) + std::fabs(b.x) + std::fabs(d.x), std::fabs(a.y) + std::fabs(b.y) + std::fabs(d.y),
                             std::fabs(a.z) + std::fabs(b.z) + std::fabs(d.z)};
    const float middle[3] = {c.x, c.y, c.z};

    // 2-4. One byte per vertex: its side of the six slab faces, and (filled only for vertices of
    // triangles inside the slabs) whether it faces the decal. The slabs reject nearly every
    // triangle of a large block with a few byte operations, so few normals are ever unpacked.
    s.flags.assign(size_t(vertex_count), 0);
    for (int32_t v = 0; v < vertex_count; ++v) {
        const VECTOR3& p = block.vertices[v].position;
        const float q[3] = {p.x, p.y, p.z};
        uint8_t flags = 0;
        for (int j = 0; j < 3; ++j) {
            if (q[j] >= middle[j] - extent[j]) flags |= uint8_t(kAboveMinimum << (2 * j));
            if (q[j] <= middle[j] + extent[j]) flags |= uint8_t(kBelowMaximum << (2 * j));
        }
        s.flags[size_t(v)] = flags;
    }
    const auto faces = [&](uint16_t v) {
        uint8_t& flags = s.flags[v];
        if (!(flags & kFacingKnown)) {
            flags |= kFacingKnown;
            if (mtDot(DWORD2VECTOR3(block.vertices[v].normal), n) > kFacingCosine) flags |= kFacing;
        }
        return (flags & kFacing) != 0;
    };
    s.kept.clear();
    for (int32_t t = 0; t < triangle_count; ++t) {
        const uint16_t* corner = block.triangles[t].v;
        if (corner[0] >= vertex_count || corner[1] >= vertex_count || corner[2] >= vertex_count) continue;
        const uint8_t any = s.flags[corner[0]] | s.flags[corner[1]] | s.flags[corner[2]];
        if ((any & kAllSlabs) != kAllSlabs) continue;
        if (faces(corner[0]) && faces(corner[1]) && faces(corner[2])) s.kept.push_back(t);
    }
    if (s.kept.empty()) return;

    // 5. Work vertices in world space.
    std::vector<DecalWorkVertex>& work = out.vertices;
    s.remap.assign(size_t(vertex_count), -1);
    s.triangles.clear();
    s.values.clear();
    for (int32_t t : s.kept) {
        for (uint16_t corner : block.triangles[t].v) {
            int32_t& index = s.remap[corner];
            if (index < 0) {
                index = int32_t(work.size());
                work.emplace_back();
                MakeWorkVertex(work.back(), block.vertices, corner, &mesh_matrix, nullptr, 0, nullptr, 0);
            }
            s.triangles.push_back(index);
        }
        s.values.push_back(block.triangleGroupIds ? int32_t(uint32_t(block.triangleGroupIds[t]) & 0xFFFFu) : 0);
    }

    // 6. The six planes: +a, +b, +d, -a, -b, -d.
    const VECTOR3 normals[6] = {first_axis, second_axis, depth, first_axis * -1.0f, second_axis * -1.0f, depth * -1.0f};
    for (const VECTOR3& normal : normals) {
        const float offset = mtLengthSq(normal) + mtDot(normal, centre);
        for (DecalWorkVertex& vertex : work) vertex.distance = mtDot(normal, vertex.position) - offset;
        s.clipped.clear();
        s.clipped_values.clear();
        for (size_t t = 0; t < s.values.size(); ++t)
            ClipTriangle(work, &s.triangles[3 * t], s.values[t], s.clipped, s.clipped_values);
        s.triangles.swap(s.clipped);
        s.values.swap(s.clipped_values);
        if (s.values.empty()) break;
    }

    // 7. Only the used vertices, renumbered in order.
    s.remap.assign(work.size(), -1);
    for (int32_t index : s.triangles) s.remap[size_t(index)] = 0;
    int32_t next = 0;
    for (size_t v = 0; v < work.size(); ++v) {
        if (s.remap[v] < 0) continue;
        s.remap[v] = next;
        work[size_t(next++)] = work[v];
    }
    work.resize(size_t(next));
    out.indices.reserve(s.triangles.size());
    for (int32_t index : s.triangles) out.indices.push_back(s.remap[size_t(index)]);
    out.values = s.values;
}
