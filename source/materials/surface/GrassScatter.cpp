/*
 * Turns a ground block into clusters of grass blades. A grid over the box's x and z assigns each
 * sample to a cell; the cell counts then fix every cluster's range in one shared item array before
 * any blade is written. Both passes reseed the global generator and must consume it identically,
 * or the second would place blades that the first did not count. Packing and the bounding boxes
 * come last, once all items are in place.
 */
#include "materials/surface/GrassScatter.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/math/PackedFormats.h"
#include "foundation/math/SineTables.h"
#include "materials/surface/GroundSampler.h"

namespace tvk {
namespace {

constexpr float kCellsPerUnit = 0.13333334f;  // 2 / 15: cells of 7.5 / sqrt(density) units
// Rounds up all but tiny excesses: 2.5 becomes 3, while 2.0 and 2.0005 stay 2.
constexpr float kCellRoundUp = 0.999f;
constexpr float kScalePerMaskStep = 0.00390625f;  // 1 / 256
constexpr float kBoxFar = 1e7f;
constexpr size_t kGrassAlignment = 16;

int32_t GridCount(float value)
{
    // The negated test also catches NaN, and the cap comes before the cast because converting an
    // out-of-range float is undefined.
    if (!(value > 0.0f)) return 0;
    return value >= 65535.0f ? 65535 : int32_t(value);
}

// sin and cos of 2 pi k / 256, from the shared tables when they exist.
void SineStep(int32_t k, float& s, float& c)
{
    if (g_sin_table_256 && g_cos_table_256) {
        s = g_sin_table_256[k];
        c = g_cos_table_256[k];
        return;
    }
    constexpr float kStep = 6.2831855f / 256.0f;
    s = float(std::sin(double(float(k) * kStep)));
    // The cosine is the sine a quarter turn (64 steps) ahead: k = 0 gives sin(pi / 2) = 1.
    c = float(std::sin(double(float(k + 64) * kStep)));
}

// Uses the sampler's edge weights: (0, 0) gives v[0], (1, 0) gives v[1] and (1, 1) gives v[2]. The
// result is not normalised.
VECTOR3 Interpolate(const VECTOR3 v[3], float a, float b) { return v[0] + (v[1] - v[0]) * a + (v[2] - v[1]) * b; }

void GrowBox(float box[6], const VECTOR3& lo, const VECTOR3& hi)
{
    box[0] = std::min(box[0], lo.x);
    box[1] = std::min(box[1], lo.y);
    box[2] = std::min(box[2], lo.z);
    box[3] = std::max(box[3], hi.x);
    box[4] = std::max(box[4], hi.y);
    box[5] = std::max(box[5], hi.z);
}

// Floats 12-15 of a group's four items become their P.x, P.y, P.z and scales.
void PackGroup(GRASS_ITEM* group)
{
    // All sixteen values are gathered before any is written, since the scale in f[12] lies inside
    // the range being overwritten.
    float rows[4][4];
    for (int k = 0; k < 4; ++k) {
        rows[0][k] = group[k].f[3];
        rows[1][k] = group[k].f[7];
        rows[2][k] = group[k].f[11];
        rows[3][k] = group[k].f[12];
    }
    for (int r = 0; r < 4; ++r) std::memcpy(&group[r].f[12], rows[r], sizeof(rows[r]));
}

}  // namespace

void* AllocGrassBytes(size_t bytes)
{
    if (bytes == 0) return nullptr;
    void* block = ::operator new(bytes, std::align_val_t(kGrassAlignment));
    std::memset(block, 0, bytes);
    return block;
}

void FreeGrassArray(void* block)
{
    // Must be the aligned form, to match the allocation. No destructors run, so the arrays suit
    // only element types that need none.
    if (block) ::operator delete(block, std::align_val_t(kGrassAlignment));
}

GrassGrid::GrassGrid(const VECTOR3& box_min, const VECTOR3& box_max, float density) : origin(box_min)
{
    const float r = density > 0.0f ? std::sqrt(density) : 0.0f;
    const float width = box_max.x - box_min.x;
    const float depth = box_max.z - box_min.z;
    // With density 4 and a width of 30, 2 * 30 * 2 / 15 + 0.999 is 8.999, so 8 cells of 3.75
    // units.
    nx = GridCount(r * width * kCellsPerUnit + kCellRoundUp);
    nz = GridCount(r * depth * kCellsPerUnit + kCellRoundUp);
    // A box without extent in x or z ends here, so the divisions below have positive divisors.
    if (nx == 0 || nz == 0) {
        nx = nz = 0;
        return;
    }
    sx = float(nx) / width;
    sz = float(nz) / depth;
}

int32_t GrassGrid::CellOf(const VECTOR3& p) const
{
    const auto confine = [](float f, int32_t n) {
        if (!(f > 0.0f)) return 0;  // also NaN
        return f >= float(n) ? n - 1 : std::min(int32_t(f), n - 1);
    };
    // Cells run along x first: with nx = 8, z row 2 and x column 3 give cell 19.
    return confine((p.z - origin.z) * sz, nz) * nx + confine((p.x - origin.x) * sx, nx);
}

void ScatterGrass(const GrassGround& ground, const GrassScatterParams& params, const GRASS_MASK* mask,
                  GrassGenerator* owner, GRASS_SET& out)
{
    out = GRASS_SET{};
    // An inverted box lets the first GrowBox replace both ends.
    for (int i = 0; i < 3; ++i) {
        out.box[i] = kBoxFar;
        out.box[i + 3] = -kBoxFar;
    }
    out.empty = false;
    const GrassGrid grid(ground.box_min, ground.box_max, params.density);
    const int32_t cells = grid.Cells();
    if (cells == 0 || !ground.block) return;

    // Pass 1: accepted samples per cell.
    std::vector<int32_t> counts(size_t(cells), 0);
    RndGenMersenne& rnd = g_global_rnd;
    rnd.Seed(params.seed);
    WalkGroundSamples(*ground.block, ground.matrix, params.density, mask, rnd, [&](const GroundSample& s) {
        if (s.mask_value >= GrassGenerator::kMaskThreshold) {
            int32_t& count = counts[size_t(grid.CellOf(s.position))];
            if (count < GrassGenerator::kMaxClusterItems) ++count;
        }
        // These stand in for the angle and scale draws of pass 2, keeping the next sample's
        // position the same in both passes.
        rnd.Rand();
        rnd.Rand();
    });

    // Clusters of the cells with at least one full group.
    std::vector<int32_t> cluster_of(size_t(cells), -1);
    std::vector<int32_t> first_of(size_t(cells), 0);
    int32_t clusters = 0;
    int32_t items = 0;
    for (int32_t c = 0; c < cells; ++c) {
        if (counts[size_t(c)] <= 3) continue;
        // Rounds down to whole groups of four. Counts of 10, 2 and 7 give a cluster of 8 items at
        // 0, none, and one of 4 items at 8; every cluster therefore starts on a group boundary, as
        // PackGroup needs.
        counts[size_t(c)] &= ~(GrassGenerator::kGroupSize - 1);
        cluster_of[size_t(c)] = clusters++;
        first_of[size_t(c)] = items;
        items += counts[size_t(c)];
    }
    if (clusters == 0) return;
    out.cluster_count = clusters;
    out.item_count = items;
    out.color_count = items;
    out.clusters = AllocGrassArray<GRASS_CLUSTER>(clusters);
    out.items = AllocGrassArray<GRASS_ITEM>(items);
    out.colors = AllocGrassArray<GRASS_ITEM_COLOR>(items);
    for (int32_t c = 0; c < cells; ++c) {
        if (cluster_of[size_t(c)] < 0) continue;
        GRASS_CLUSTER& cluster = out.clusters[cluster_of[size_t(c)]];
        cluster.owner = owner;
        cluster.first_item = first_of[size_t(c)];
        // Serves as the write cursor in pass 2 and ends at the rounded count.
        cluster.item_count = 0;
    }

    // Pass 2: the same draws, placing the blades.
    rnd.Seed(params.seed);
    const float range = params.max_scale - params.min_scale;
    WalkGroundSamples(*ground.block, ground.matrix, params.density, mask, rnd, [&](const GroundSample& s) {
        const int32_t cell = grid.CellOf(s.position);
        const int32_t index = cluster_of[size_t(cell)];
        // Samples are taken in walk order until the rounded count is reached: of 10 accepted in a
        // cell, the first 8 become blades. The skipped ones still use up their two draws.
        if (s.mask_value < GrassGenerator::kMaskThreshold || index < 0 ||
            out.clusters[index].item_count >= counts[size_t(cell)]) {
            rnd.Rand();
            rnd.Rand();
            return;
        }
        GRASS_CLUSTER& cluster = out.clusters[index];
        GRASS_ITEM& item = out.items[cluster.first_item + cluster.item_count++];
        // The angle must be drawn before the scale. The clamp keeps the table index valid if the
        // product reaches 256.
        const int32_t k = std::min(int32_t(rnd.UnitRand() * 256.0f), 255);
        float sk, ck;
        SineStep(k, sk, ck);
        // The default axes already satisfy C0 = T x N, so both branches give the same handedness.
        VECTOR3 T(1, 0, 0), N(0, 1, 0), C0(0, 0, 1);
        if (!params.simple_up) {
            VECTOR3 tangents[3], normals[3];
            for (int v = 0; v < 3; ++v) {
                mtTransform3(ground.matrix, DWORD2VECTOR3(s.v[v]->tangent), tangents[v]);
                mtTransform3(ground.matrix, DWORD2VECTOR3(s.v[v]->normal), normals[v]);
            }
            T = Interpolate(tangents, s.a, s.b);
            N = Interpolate(normals, s.a, s.b);
            C0 = CrossProduct(T, N);
        }
        // Turns the tangent about the normal by k / 256 of a circle.
        const VECTOR3 A = T * ck + C0 * sk;
        const VECTOR3 C = CrossProduct(A, N);
        // Only the up column changes; A and C still follow the ground normal.
        const VECTOR3 U = params.always_up ? VECTOR3(0, 1, 0) : N;
        const float u2 = rnd.UnitRand();
        // With scales 0.5 to 1.5, u2 = 0.5 and mask 128, the result is 1.0 * 128 / 256 = 0.5.
        const float scale = (params.min_scale + u2 * range) * kScalePerMaskStep * float(s.mask_value);
        const VECTOR3& P = s.position;
        // Three rows of four, with the position in floats 3, 7 and 11.
        const float transform[12] = {A.x, U.x, C.x, P.x, A.y, U.y, C.y, P.y, A.z, U.z, C.z, P.z};
        std::memcpy(item.f, transform, sizeof(transform));
        // A temporary place for the scale until PackGroup moves it.
        item.f[12] = scale;
    });

    for (int32_t g = 0; g + 3 < items; g += GrassGenerator::kGroupSize) PackGroup(&out.items[g]);

    for (int32_t c = 0; c < clusters; ++c) {
        GRASS_CLUSTER& cluster = out.clusters[c];
        float box[6] = {kBoxFar, kBoxFar, kBoxFar, -kBoxFar, -kBoxFar, -kBoxFar};
        for (int32_t i = 0; i < cluster.item_count; ++i) {
            const GRASS_ITEM& item = out.items[cluster.first_item + i];
            // Packing leaves these three floats untouched, so they can still be read here.
            const VECTOR3 p(item.f[3], item.f[7], item.f[11]);
            GrowBox(box, p, p);
        }
        for (int i = 0; i < 3; ++i) {
            // The points are blade positions, so fixed margins make room for the blade: one at y =
            // 10 spans 9.8 to 11.8, whatever its scale.
            cluster.box_min[i] = box[i] - (i == 1 ? 0.2f : 0.5f);
            cluster.box_max[i] = box[i + 3] + (i == 1 ? 1.8f : 0.5f);
        }
        GrowBox(out.box, VECTOR3(cluster.box_min[0], cluster.box_min[1], cluster.box_min[2]),
                VECTOR3(cluster.box_max[0], cluster.box_max[1], cluster.box_max[2]));
    }
}

}  // namespace tvk
