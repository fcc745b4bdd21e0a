// DecalInterface: the skinned path of the geometry builder. Whole bones are culled by bounding
// spheres before any vertex is skinned; the triangles around every vertex inside the box are taken
// whole, so the decal follows the skeleton. The lookup tables are built once per block and kept in
// the block (its four decal caches, freed with it).
#include <cmath>
#include <cstring>
#include <vector>

#include "anim/MeshTypes.h"
#include "anim/RenderBlock.h"
#include "foundation/math/PackedFormats.h"
#include "foundation/math/Transform.h"
#include "materials/DecalInterface.h"

namespace {

// Influences above this weight byte count as a bone's own vertices.
constexpr uint8_t kOwnWeight = 48;
// A palette byte is the bone index times 3: byte 6 means bone 2.
constexpr int32_t kPaletteStep = 3;

// A bone's sphere before skinning, and the range of its own vertices in the bone vertex table,
// starting at `first`.
struct BoneSphere {
    VECTOR3 centre;
    float radius;
    int32_t first;
    int32_t count;
};
// The range of a vertex's triangles in the vertex triangle table.
struct VertexTriangles {
    int32_t first;
    int32_t count;
};
enum SkinnedCache { kSpheres = 0, kAdjacency = 1, kBoneVertices = 2, kVertexTriangles = 3 };

// Allocates at least one byte, so the pointer is not null even for an empty table.
// BuildSkinnedLookup depends on that to see that its tables exist.
template <class T>
uint8_t* NewCache(const std::vector<T>& items)
{
    auto* bytes = new uint8_t[std::max<size_t>(items.size() * sizeof(T), 1)];
    if (!items.empty()) std::memcpy(bytes, items.data(), items.size() * sizeof(T));
    return bytes;
}

// The type must be the one the table was stored with; nothing checks it.
template <class T>
const T* Cache(const RENDER_BLOCK& block, SkinnedCache which)
{
    return reinterpret_cast<const T*>(block.decalCaches[which]);
}

// The palette index and weight byte of influence k of a vertex.
int32_t PaletteOf(const VERTEX& v, int k) { return PackedByte(v.direction2, k) / kPaletteStep; }
uint8_t WeightOf(const VERTEX& v, int k) { return PackedByte(v.texcoord2, k); }

}  // namespace

// Builds the four tables from the unskinned vertices: a sphere and vertex list per bone, and a
// triangle list per vertex. Once the sphere table exists the call returns at once, so later
// changes to the block's geometry do not reach the tables.
void DecalInterface::BuildSkinnedLookup(RENDER_BLOCK& block)
{
    if (block.decalCaches[kSpheres]) return;
    const int32_t bones = std::max(block.boneCount, 0);
    const int32_t vertex_count = block.vertexCount;
    std::vector<VECTOR3> sums(size_t(bones), VECTOR3(0.0f, 0.0f, 0.0f));
    std::vector<float> totals(size_t(bones), 0.0f);
    std::vector<std::vector<int32_t>> own(static_cast<size_t>(bones));
    for (int32_t v = 0; v < vertex_count; ++v) {
        const VERTEX& vertex = block.vertices[v];
        for (int k = 0; k < 4; ++k) {
            const uint8_t weight = WeightOf(vertex, k);
            const int32_t bone = PaletteOf(vertex, k);
            if (weight == 0 || bone >= bones) continue;
            sums[size_t(bone)] += vertex.position * float(weight);
            totals[size_t(bone)] += float(weight);
            // A vertex can belong to several bones: weights 150, 60, 45, 0 list it under the first
            // two. The third still counts towards its bone's centre.
            if (weight > kOwnWeight) own[size_t(bone)].push_back(v);
        }
    }
    std::vector<BoneSphere> spheres(static_cast<size_t>(bones));
    std::vector<int32_t> bone_vertices;
    for (int32_t bone = 0; bone < bones; ++bone) {
        BoneSphere& sphere = spheres[size_t(bone)];
        // The centre is the mean of the positions weighted by influence. A bone without influences
        // gets the origin and, having no own vertices, radius 0.
        sphere.centre = totals[size_t(bone)] > 0.0f ? sums[size_t(bone)] * (1.0f / totals[size_t(bone)]) : VECTOR3(0, 0, 0);
        sphere.radius = 0.0f;
        sphere.first = int32_t(bone_vertices.size());
        sphere.count = int32_t(own[size_t(bone)].size());
        for (int32_t v : own[size_t(bone)]) {
            sphere.radius = std::max(sphere.radius, mtLength(block.vertices[v].position - sphere.centre));
            bone_vertices.push_back(v);
        }
    }
    // Lists per vertex are gathered first and then flattened into one array. Lists of 5 and 3
    // triangles become the ranges (0, 5) and (5, 3).
    std::vector<std::vector<int32_t>> around(size_t(std::max(vertex_count, 0)));
    for (int32_t t = 0; t < block.triangleCount; ++t)
        for (uint16_t corner : block.triangles[t].v)
            if (corner < vertex_count) around[corner].push_back(t);
    std::vector<VertexTriangles> adjacency(around.size());
    std::vector<int32_t> vertex_triangles;
    for (size_t v = 0; v < around.size(); ++v) {
        adjacency[v] = {int32_t(vertex_triangles.size()), int32_t(around[v].size())};
        vertex_triangles.insert(vertex_triangles.end(), around[v].begin(), around[v].end());
    }
    block.decalCaches[kSpheres] = NewCache(spheres);
    block.decalCaches[kAdjacency] = NewCache(adjacency);
    block.decalCaches[kBoneVertices] = NewCache(bone_vertices);
    block.decalCaches[kVertexTriangles] = NewCache(vertex_triangles);
}

// Here `c` is the decal's centre, `d` its depth, `b` its second and `a` its first axis. The axis
// lengths are the half extents of the box. The output is cleared before any check, so an early
// return leaves an empty piece, which MakeDecal passes over.
void DecalInterface::CollectSkinnedTriangles(DecalPiece& out, const MATRIX4* bones, int32_t bone_count,
                                             RENDER_BLOCK& block, const VECTOR3& c, const VECTOR3& d,
                                             const VECTOR3& b, const VECTOR3& a)
{
    out.vertices.clear();
    out.indices.clear();
    out.values.clear();
    if (block.vertexCount <= 0 || !block.vertices || !block.triangles || !bones) return;
    BuildSkinnedLookup(block);
    const auto* spheres = Cache<BoneSphere>(block, kSpheres);
    const auto* adjacency = Cache<VertexTriangles>(block, kAdjacency);
    const auto* bone_vertices = Cache<int32_t>(block, kBoneVertices);
    const auto* vertex_triangles = Cache<int32_t>(block, kVertexTriangles);
    // Scratch buffers kept between calls to save allocations; they are refilled for each block.
    static std::vector<int32_t> remap;
    static std::vector<uint8_t> seen;
    static std::vector<uint8_t> taken;
    remap.assign(size_t(block.vertexCount), -1);
    seen.assign(size_t(block.vertexCount), 0);
    taken.assign(size_t(std::max(block.triangleCount, 0)), 0);
    // Skins a vertex on first use and returns its index in `out.vertices`; later requests get the
    // same index, so shared corners are not duplicated.
    const auto skin = [&](int32_t v) {
        if (remap[size_t(v)] < 0) {
            remap[size_t(v)] = int32_t(out.vertices.size());
            out.vertices.emplace_back();
            MakeWorkVertex(out.vertices.back(), block.vertices, v, nullptr, bones, bone_count, block.boneMap, block.boneCount);
        }
        return remap[size_t(v)];
    };
    const VECTOR3 axes[3] = {d, b, a};
    for (int32_t bone = 0; bone < block.boneCount; ++bone) {
        const uint32_t matrix = block.boneMap ? block.boneMap[bone] : RENDER_BLOCK::kNoBone;
        // Skips a bone whose matrix index lies outside the matrix array.
        if (matrix >= uint32_t(bone_count)) continue;
        const BoneSphere& sphere = spheres[bone];
        VECTOR3 centre;
        mtTransform(bones[matrix], sphere.centre, centre);
        const VECTOR3 v = centre - c;
        // The bone is kept only if its sphere reaches the box along all three axes. Both sides are
        // scaled by the axis length: for length 2 and radius 1 the limit is 1 * 2 + 4 = 6, which
        // is a distance of 3.
        bool candidate = true;
        for (const VECTOR3& x : axes)
            candidate = candidate && std::fabs(mtDot(v, x)) <= sphere.radius * mtLength(x) + mtLengthSq(x);
        if (!candidate) continue;
        for (int32_t k = 0; k < sphere.count; ++k) {
            const int32_t vertex = bone_vertices[sphere.first + k];
            // The same vertex may be listed under several bones, but one test is enough.
            if (seen[size_t(vertex)]) continue;
            seen[size_t(vertex)] = 1;
            // This reference is valid only until `skin` adds another vertex, so the inside test is
            // finished before the triangle loop calls it again.
            const DecalWorkVertex& work = out.vertices[size_t(skin(vertex))];
            const VECTOR3 p = work.position - c;
            // Comparing with the squared length avoids normalising: with depth (0, 0, 2) the limit
            // is 4, so z may be up to 2 from the centre. The normal must also point to the same
            // side as the depth axis.
            const bool inside = std::fabs(mtDot(p, d)) <= mtLengthSq(d) && mtDot(work.normal, d) > 0.0f &&
                                std::fabs(mtDot(p, a)) <= mtLengthSq(a) && std::fabs(mtDot(p, b)) <= mtLengthSq(b);
            if (!inside) continue;
            const VertexTriangles& list = adjacency[vertex];
            for (int32_t j = 0; j < list.count; ++j) {
                const int32_t t = vertex_triangles[list.first + j];
                // A triangle is reachable from each of its corners and must be added once only.
                if (taken[size_t(t)]) continue;
                taken[size_t(t)] = 1;
                for (uint16_t corner : block.triangles[t].v) out.indices.push_back(skin(corner));
                // Only the low 16 bits of a group id are kept: 0x12345 becomes 0x2345. Without
                // group ids the value is -1.
                out.values.push_back(block.triangleGroupIds ? int32_t(uint32_t(block.triangleGroupIds[t]) & 0xFFFFu) : -1);
            }
        }
    }
    // Vertices skinned only for the inside test and used by no taken triangle are dropped.
    remap.assign(out.vertices.size(), -1);
    // 0 only marks a vertex as used; the loop below replaces it with the new index.
    for (int32_t index : out.indices) remap[size_t(index)] = 0;
    int32_t next = 0;
    // Packs the used vertices in place. `next` never passes `v`, so no unread vertex is
    // overwritten. With vertex 1 of four unused, the map becomes 0, -1, 1, 2.
    for (size_t v = 0; v < out.vertices.size(); ++v) {
        if (remap[v] < 0) continue;
        remap[v] = next;
        out.vertices[size_t(next++)] = out.vertices[v];
    }
    out.vertices.resize(size_t(next));
    for (int32_t& index : out.indices) index = remap[size_t(index)];
}
