// AIPathGraphBuilder: raster, cleaning, levels, points, links, thinning and outline.
#include "ai/navigation/PathGraphBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "ai/navigation/NavigationMath.h"
#include "ai/navigation/NavigationProgress.h"
#include "ai/navigation/PathGraph.h"

namespace {

// A triangle counts as floor when the y of its unit normal exceeds this, which means a slope of
// less than 60 degrees.
constexpr float kWalkableNormalY = 0.5f;
constexpr float kConnectedHeight = 1.5f;   // neighbouring samples closer than this in height join
// Upper bound of a rise that counts as a wall in Steps. A neighbour this much higher or more is
// left out of that test.
constexpr float kStepTooHigh = 1.9f;
constexpr float kSampleMergeDistance = 1.0f;
constexpr float kCheckBoxHalfHeight = 0.75f;
constexpr float kCheckBoxLift = 1.15f;
constexpr float kCheckBoxShrink = 0.49f;
constexpr float kGroundRayReach = 1.0f;
constexpr float kDefaultDensity = 15.0f;
// The progress ranges of the steps A to P and of the square indexation.
constexpr int kBuildProgressRange = 16;
constexpr int kIndexationProgressRange = 4;
// Lower limit for the seed distance in cells. It keeps the period in IsDensitySeedCell at 2 * 3 -
// 1 = 5 or more.
constexpr int kMinDensityCells = 3;
// Levels of 255 and above share the last bucket, so the histogram in Points has a fixed size.
constexpr int kLevelBuckets = 256;
constexpr int kCandidateBatch = 4096;
constexpr float kMaxPointRadius = 25.5f;
// A fraction of the spacing, not a length: a passed vertex may lie up to 0.99 of a cell off the
// merged outline line.
constexpr float kOutlineTolerance = 0.99f;
constexpr int64_t kMaxRasterCells = int64_t(1) << 25;

// The order matters: Levels tests the range kReachable to kLevelledNow to ask whether a neighbour
// has been reached at all. A new state put between them would count as reached there.
enum SampleState : uint8_t {
    kWalkable = 0,
    kReachable = 1,
    kLevelled = 2,
    kLevelledNow = 3,
    kCandidate = 4,
    kExcluded = 5,
};

// Bits of Sample::border, one for each side of the cell that has no connected reachable neighbour.
// A cell can have several sides open, so they are combined with or.
enum BorderFlag : uint8_t { kLeft = 1, kRight = 2, kPrevRow = 4, kNextRow = 8 };

// One floor height in one raster cell. The owners are indices of points whose square covers the
// sample, filled from the front with -1 as the end mark. When four are stored, further points are
// not recorded. The level stays 0 until DensitySeeds or Levels sets it, and next is the index of
// the following sample of the same cell, or -1.
struct Sample {
    VECTOR3 pos;
    uint8_t state = kWalkable;
    std::array<int32_t, 4> owners{-1, -1, -1, -1};
    uint8_t border = 0;
    int32_t level = 0;
    int32_t next = -1;
};

// The raster: cols x rows cells, each a list of samples (by index into one growing array).
class Raster {
public:
    Raster(const VECTOR3& min, float s, int cols, int rows)
        : m_min(min), m_s(s), m_cols(cols), m_rows(rows), m_heads(size_t(cols) * size_t(rows), -1)
    {
        m_samples.reserve(32768);
    }
    int cols() const { return m_cols; }
    int rows() const { return m_rows; }
    float spacing() const { return m_s; }
    const VECTOR3& min() const { return m_min; }
    bool inside(int col, int row) const { return col >= 0 && row >= 0 && col < m_cols && row < m_rows; }
    // Cells outside the raster answer -1, as an empty cell does, so neighbour lookups at the rim
    // need no bounds check of their own.
    int32_t head(int col, int row) const { return inside(col, row) ? m_heads[size_t(col) + size_t(row) * size_t(m_cols)] : -1; }
    Sample& at(int32_t i) { return m_samples[size_t(i)]; }
    const Sample& at(int32_t i) const { return m_samples[size_t(i)]; }

    // Appends to the cell's list unless a sample of the cell lies within 1 m.
    void insert(int col, int row, const VECTOR3& pos)
    {
        if (!inside(col, row)) return;
        int32_t* link = &m_heads[size_t(col) + size_t(row) * size_t(m_cols)];
        while (*link >= 0) {
            // Samples of a cell share x and z, so this is in effect a test of height. It folds the
            // duplicates that come from a grid node on the shared edge of two triangles, and the
            // sample inserted first stays.
            if (tvk::nav::DistanceSq3(at(*link).pos, pos) < kSampleMergeDistance * kSampleMergeDistance) return;
            link = &at(*link).next;
        }
        Sample sample;
        sample.pos = pos;
        m_samples.push_back(sample);
        *link = int32_t(m_samples.size()) - 1;
    }
    // The first sample of the cell within 1.5 m of the height (the connected one), or -1.
    int32_t connected(int col, int row, float y) const
    {
        for (int32_t i = head(col, row); i >= 0; i = at(i).next)
            if (std::fabs(at(i).pos.y - y) < kConnectedHeight) return i;
        return -1;
    }
    // The sample of the cell nearest in height (the first of equals), or -1.
    int32_t nearest(int col, int row, float y) const
    {
        // There is no height limit here, so a caller that needs a connected sample has to compare
        // the heights itself, as Reach does. Strict less-than keeps the first of two equal
        // distances.
        int32_t best = -1;
        float best_dy = 0.0f;
        for (int32_t i = head(col, row); i >= 0; i = at(i).next) {
            const float dy = std::fabs(at(i).pos.y - y);
            if (best < 0 || dy < best_dy) {
                best = i;
                best_dy = dy;
            }
        }
        return best;
    }
    // A return inside f ends the visit of one sample, not the walk. Callers that look for
    // something therefore set a flag and test it afterwards.
    template <class F>
    void each_in_cell(int col, int row, F&& f)
    {
        for (int32_t i = head(col, row); i >= 0; i = at(i).next) f(i);
    }
    // Visits row by row, then by column, then along the cell's list. Steps that change states
    // during the walk depend on this order, and so does the numbering of the graph points.
    template <class F>
    void each(F&& f)
    {
        for (int row = 0; row < m_rows; ++row)
            for (int col = 0; col < m_cols; ++col)
                for (int32_t i = head(col, row); i >= 0; i = at(i).next) f(col, row, i);
    }

private:
    // The node of cell (col, row) stands at m_min + (col * m_s, row * m_s) in x and z.
    VECTOR3 m_min;
    float m_s;
    int m_cols, m_rows;
    std::vector<int32_t> m_heads;
    std::vector<Sample> m_samples;
};

constexpr int kNeighbours8[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

// Turns the raster into a graph in a fixed chain of steps that talk to each other through
// Sample::state. Steps and ThinParts exclude samples, Reach floods from the seeds and drops the
// exclusions, DensitySeeds and Levels number the reached samples by their distance from an edge or
// seed, and Points places points on the highest levels. TwoWayLinks, LonePoint and Thinning then
// work on the points alone, while Outline goes back to the samples. Calling a step out of order
// makes it find states it does not handle. The graph, input and raster are held by reference and
// must outlive this object.
class Build {
public:
    Build(AIPathGraph& graph, const AIPathBuildInput& input, Raster& raster)
        : m_graph(graph), m_input(input), m_r(raster), m_s(input.spacing)
    {
        // The box is 0.98 of a cell wide, so the boxes of neighbouring cells do not meet. The
        // radius is its half diagonal: with a spacing of 1 it is sqrt(2 * 0.49 * 0.49 + 0.75 *
        // 0.75), about 1.02.
        const float h = kCheckBoxShrink * m_s;
        m_check_half = {h, kCheckBoxHalfHeight, h};
        m_check_radius = std::sqrt(2.0f * h * h + kCheckBoxHalfHeight * kCheckBoxHalfHeight);
    }

    void Rasterise(const AIPathMesh& mesh);
    void Steps();
    void ThinParts();
    void Reach();
    void DensitySeeds();
    void Levels();
    void Points();
    void TwoWayLinks();
    void LonePoint();
    void Thinning();
    void Outline();

private:
    // An outline line between two grid corners. The keys name the corners in the grid, while the
    // positions carry the height of the sample that made the line, so two storeys can share keys
    // at different heights. The used flag marks lines already taken into a chain by MergeOutline.
    struct Segment {
        uint64_t key1, key2;
        VECTOR3 p1, p2;
        bool used = false;
    };
    // The row sits in the upper half, so sorting by key runs row by row and then by column. Key(3,
    // 2) is 2 * 2^32 + 3.
    static uint64_t Key(int col, int row) { return (uint64_t(uint32_t(row)) << 32) | uint32_t(col); }
    static int KeyCol(uint64_t key) { return int(uint32_t(key)); }
    static int KeyRow(uint64_t key) { return int(uint32_t(key >> 32)); }

    // True for cells that have all eight neighbours inside the raster.
    bool Inner(int col, int row) const { return col > 0 && row > 0 && col + 1 < m_r.cols() && row + 1 < m_r.rows(); }
    void MergeOutline(std::vector<Segment>& segments);

    AIPathGraph& m_graph;
    const AIPathBuildInput& m_input;
    Raster& m_r;
    float m_s;
    VECTOR3 m_check_half{0.0f, 0.0f, 0.0f};
    float m_check_radius = 0.0f;
    // Set when the point limit is reached. It ends the loops of Points, and the later steps still
    // run on the points placed so far.
    bool m_stopped = false;
};

// Samples the floor triangles of one mesh at the grid nodes. For a triangle it gathers the nodes
// inside it, filters them by the volumes, moves their heights to the ground in one batch of rays
// and inserts them into the raster.
void Build::Rasterise(const AIPathMesh& mesh)
{
    const VECTOR3& min = m_r.min();
    const int64_t wide = int64_t((double(mesh.box_max.x) - mesh.box_min.x) / m_s);
    const int64_t deep = int64_t((double(mesh.box_max.z) - mesh.box_min.z) / m_s);
    // Refuses this mesh alone: the error names its object and the caller goes on with the next
    // one. A mesh narrower than one cell counts as 0 here and passes.
    if (wide * deep > AIPathGraphBuilder::kMaxMeshCells) {
        char line[64];
        std::snprintf(line, sizeof line, "   ID = %u\n", unsigned(mesh.object_id));
        m_graph.AppendError("Mesh is too big or pathgraph subdivision too small!\n");
        m_graph.AppendError(line);
        return;
    }
    // The checked flag decides whether the sample gets a ray. The second loop over this list must
    // skip the same entries as the first, or rays and samples fall out of step.
    struct Kept {
        VECTOR3 pos;
        int col, row;
        bool checked;
    };
    std::vector<AIPathGroundRay> rays;
    std::vector<Kept> kept;
    for (const AIPathTriangle& tri : mesh.triangles) {
        const VECTOR3 e1{tri.b.x - tri.a.x, tri.b.y - tri.a.y, tri.b.z - tri.a.z};
        const VECTOR3 e2{tri.c.x - tri.a.x, tri.c.y - tri.a.y, tri.c.z - tri.a.z};
        VECTOR3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // Written as a negation so that a NaN length is skipped along with a triangle of zero
        // area.
        if (!(length > 0.0f)) continue;
        n *= 1.0f / length;
        if (!(n.y > kWalkableNormalY)) continue;
        auto cell = [&](float v, float origin) { return std::floor((v - origin) / m_s); };
        // Half-open ranges of cells round the triangle. With origin 0 and spacing 1, x from 0.3 to
        // 2.6 gives c_lo = 0 and c_hi = 3, so columns 0 to 2 are tested.
        const float c_lo = std::min({cell(tri.a.x, min.x), cell(tri.b.x, min.x), cell(tri.c.x, min.x)});
        const float c_hi = std::max({cell(tri.a.x, min.x), cell(tri.b.x, min.x), cell(tri.c.x, min.x)}) + 1.0f;
        const float r_lo = std::min({cell(tri.a.z, min.z), cell(tri.b.z, min.z), cell(tri.c.z, min.z)});
        const float r_hi = std::max({cell(tri.a.z, min.z), cell(tri.b.z, min.z), cell(tri.c.z, min.z)}) + 1.0f;
        // Converting an infinity or NaN to int is undefined, so such triangles go before the casts
        // below.
        if (!std::isfinite(c_lo) || !std::isfinite(c_hi) || !std::isfinite(r_lo) || !std::isfinite(r_hi)) continue;
        const int col0 = int(std::max(c_lo, 0.0f)), col1 = int(std::min(c_hi, float(m_r.cols())));
        const int row0 = int(std::max(r_lo, 0.0f)), row1 = int(std::min(r_hi, float(m_r.rows())));
        kept.clear();
        for (int row = row0; row < row1; ++row) {
            for (int col = col0; col < col1; ++col) {
                const float x = min.x + float(col) * m_s, z = min.z + float(row) * m_s;
                // Inside or on an edge in x-z, for a triangle facing up.
                auto side = [x, z](const VECTOR3& p, const VECTOR3& q) {
                    return (q.z - p.z) * (x - p.x) - (q.x - p.x) * (z - p.z);
                };
                // For the third corner, side gives the y of the unnormalised normal, which is
                // positive for these triangles, so inside means no negative value. Zero is kept: a
                // node on a shared edge is then found by both triangles instead of being lost
                // between them.
                if (side(tri.a, tri.b) < 0.0f || side(tri.b, tri.c) < 0.0f || side(tri.c, tri.a) < 0.0f) continue;
                // Solves the triangle's plane for y at this node. The division is well
                // conditioned, as n.y is above 0.5 here.
                const float y = tri.a.y - (n.x * (x - tri.a.x) + n.z * (z - tri.a.z)) / n.y;
                const VECTOR3 centre{x, y + kCheckBoxLift, z};
                bool drop = false, exempt = false;
                // The first overlapping volume that is not a density volume decides, so the order
                // of the list matters. Where a keep volume is listed before an exclude volume, a
                // sample in both is kept and also spared the ray. Density volumes are read later,
                // by DensitySeeds.
                for (const AIPathVolume& volume : m_input.volumes) {
                    if (volume.mode == AIPathVolume::AIPCM_DENSITY) continue;
                    if (!volume.Overlaps(centre, m_check_half, m_check_radius)) continue;
                    drop = volume.mode == AIPathVolume::AIPCM_EXCLUDE;
                    exempt = volume.mode == AIPathVolume::AIPCM_KEEP;
                    break;
                }
                if (drop) continue;
                kept.push_back({{x, y, z}, col, row, !exempt});
            }
        }
        rays.clear();
        for (const Kept& k : kept) {
            if (!k.checked) continue;
            AIPathGroundRay ray;
            ray.from = {k.pos.x, k.pos.y + kGroundRayReach, k.pos.z};
            ray.to = {k.pos.x, k.pos.y - kGroundRayReach, k.pos.z};
            rays.push_back(ray);
        }
        // The results are read back from the same elements, so the callback has to leave their
        // number and order as they are.
        if (m_input.cast_rays && !rays.empty()) m_input.cast_rays(rays);
        size_t next_ray = 0;
        for (const Kept& k : kept) {
            VECTOR3 p = k.pos;
            if (k.checked) {
                const AIPathGroundRay& ray = rays[next_ray++];
                // The fraction runs from 1 above the triangle to 1 below it. For y = 10, a hit at
                // 0.25 gives 10.5 and one at 0.5 leaves 10. A miss puts the sample at the lower
                // end of the ray, 9.
                p.y = ray.hit ? p.y + kGroundRayReach - 2.0f * kGroundRayReach * ray.fraction : p.y - kGroundRayReach;
            }
            m_r.insert(k.col, k.row, p);
        }
    }
}

// Excludes a sample when one of its eight neighbour cells holds a walkable sample higher by more
// than the spacing but less than 1.9, so the strip at the foot of a ledge is taken out. With a
// spacing of 0.5, a rise of 0.4 passes as a slope, 1.0 excludes the lower sample, and 2.0 is
// ignored. Cells on the rim of the raster are not tested.
void Build::Steps()
{
    for (int row = 1; row + 1 < m_r.rows(); ++row) {
        for (int col = 1; col + 1 < m_r.cols(); ++col) {
            m_r.each_in_cell(col, row, [&](int32_t i) {
                Sample& sample = m_r.at(i);
                if (sample.state != kWalkable) return;
                for (const auto& d : kNeighbours8) {
                    bool wall = false;
                    m_r.each_in_cell(col + d[0], row + d[1], [&](int32_t j) {
                        const Sample& other = m_r.at(j);
                        const float rise = other.pos.y - sample.pos.y;
                        // States change during the scan: a neighbour that has itself been excluded
                        // no longer counts as a wall for samples visited after it.
                        if (other.state == kWalkable && rise > m_s && rise < kStepTooHigh) wall = true;
                    });
                    if (wall) {
                        sample.state = kExcluded;
                        return;
                    }
                }
            });
        }
    }
}

// Excludes samples where the floor is only one sample wide. It runs after Steps, whose excluded
// samples count as closed here, and its own exclusions are seen by samples later in the same pass.
void Build::ThinParts()
{
    m_r.each([&](int col, int row, int32_t i) {
        Sample& sample = m_r.at(i);
        if (sample.state != kWalkable) return;
        auto open = [&](int c, int r) {
            const int32_t j = m_r.connected(c, r, sample.pos.y);
            return j >= 0 && m_r.at(j).state == kWalkable;
        };
        const bool left = open(col - 1, row), right = open(col + 1, row);
        const bool prev = open(col, row - 1), next = open(col, row + 1);
        const int sides = int(left) + int(right) + int(prev) + int(next);
        // Thin are dead ends, and samples open on two opposite sides only, as in a line one sample
        // wide.
        bool thin = sides <= 1 || (sides == 2 && ((left && right) || (prev && next)));
        // Two open sides that meet at a corner need the cell between them. With right and next
        // open this is (col + 1, row + 1). In a block of 2 x 2 samples each one passes this test,
        // so the block stays.
        if (sides == 2 && !thin) thin = !open(col + (right ? 1 : -1), row + (next ? 1 : -1));
        if (thin) sample.state = kExcluded;
    });
}

// Floods outwards from the seeds over the four sides, so that floor nobody can walk to gets no
// points. Excluded samples stop the flood.
void Build::Reach()
{
    std::vector<std::array<int32_t, 3>> stack;  // sample, col, row
    const VECTOR3& min = m_r.min();
    for (const VECTOR3& seed : m_input.seeds) {
        const float fc = (seed.x - min.x) / m_s, fr = (seed.z - min.z) / m_s;
        // The negated test also drops seeds with NaN coordinates, and it comes before the casts to
        // int, which then round down to the cell.
        if (!(fc >= 0.0f && fr >= 0.0f && fc < float(m_r.cols()) && fr < float(m_r.rows()))) continue;
        const int col = int(fc), row = int(fr);
        const int32_t i = m_r.nearest(col, row, seed.y);
        if (i < 0) continue;
        // The seed's sample becomes reachable whatever its state was, even excluded, and however
        // far its height is from the seed's.
        m_r.at(i).state = kReachable;
        stack.push_back({i, col, row});
    }
    static constexpr int kSides[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    while (!stack.empty()) {
        const auto [i, col, row] = stack.back();
        stack.pop_back();
        const float y = m_r.at(i).pos.y;
        for (const auto& d : kSides) {
            // Only the sample nearest in height is tried. If that one is excluded or already
            // reached, no other sample of the cell is entered from here.
            const int32_t j = m_r.nearest(col + d[0], row + d[1], y);
            if (j < 0) continue;
            Sample& other = m_r.at(j);
            if (other.state == kWalkable && std::fabs(other.pos.y - y) < kConnectedHeight) {
                // Marked when pushed rather than when popped, so the flood does not push a sample
                // twice and comes to an end.
                other.state = kReachable;
                stack.push_back({j, col + d[0], row + d[1]});
            }
        }
    }
    // The exclusions have done their work. From here on kWalkable means not reached, and the later
    // steps treat it as missing floor.
    m_r.each([&](int, int, int32_t i) {
        if (m_r.at(i).state == kExcluded) m_r.at(i).state = kWalkable;
    });
}

// Plants samples of level 2 in a regular pattern. Levels spreads from them as it does from an
// edge, so levels, and with them the point radii, stay limited in the middle of wide floors. The
// seeds themselves are too low to become points.
void Build::DensitySeeds()
{
    for (int row = 0; row < m_r.rows(); ++row) {
        for (int col = 0; col < m_r.cols(); ++col) {
            const int32_t first = m_r.head(col, row);
            if (first < 0) continue;
            // The cell's first sample stands for the whole cell: the density found at its height
            // applies to the samples on other storeys too.
            const VECTOR3& p = m_r.at(first).pos;
            const VECTOR3 centre{p.x, p.y + kCheckBoxLift, p.z};
            float density = kDefaultDensity;
            bool found = false;
            for (const AIPathVolume& volume : m_input.volumes) {
                if (volume.mode != AIPathVolume::AIPCM_DENSITY) continue;
                if (!volume.Overlaps(centre, m_check_half, m_check_radius)) continue;
                // The smallest density of the overlapping volumes wins. The default is no upper
                // limit: a single volume of 30 replaces the 15.
                density = found ? std::min(density, volume.density) : volume.density;
                found = true;
            }
            if (!AIPathGraphBuilder::IsDensitySeedCell(col, row, density, m_s)) continue;
            m_r.each_in_cell(col, row, [&](int32_t i) {
                Sample& sample = m_r.at(i);
                if (sample.state != kReachable) return;
                sample.level = 2;
                sample.state = kLevelled;
            });
        }
    }
}

// Numbers the reached samples in waves from the edges and density seeds inwards. A strip five
// samples wide, with no seeds near, gets 1 2 3 2 1 across it. A sample receives its level once and
// keeps it.
void Build::Levels()
{
    auto level_row = [&](int row) {
        for (int col = 0; col < m_r.cols(); ++col)
            m_r.each_in_cell(col, row, [&](int32_t i) {
                Sample& sample = m_r.at(i);
                if (sample.state != kReachable) return;
                sample.level = 1;
                sample.state = kLevelled;
            });
    };
    // The passes below cover rows 1 to rows - 2, so the outermost rows get level 1 here and after
    // the first pass.
    level_row(0);
    int col0 = 0, col1 = m_r.cols() - 1, row0 = 1, row1 = m_r.rows() - 2;
    bool first_pass = true;
    for (;;) {
        // The box of the samples levelled in this pass starts inverted, and max_c stays -1 when
        // nothing changes.
        int min_c = m_r.cols(), max_c = -1, min_r = m_r.rows(), max_r = -1;
        for (int row = std::max(row0, 1); row <= std::min(row1, m_r.rows() - 2); ++row) {
            for (int col = std::max(col0, 0); col <= std::min(col1, m_r.cols() - 1); ++col) {
                m_r.each_in_cell(col, row, [&](int32_t i) {
                    Sample& sample = m_r.at(i);
                    if (sample.state != kReachable) return;
                    int level = 0;
                    if (col == 0 || col + 1 == m_r.cols()) {
                        level = 1;
                    } else {
                        int smallest = -1;
                        for (const auto& d : kNeighbours8) {
                            bool near = false;
                            m_r.each_in_cell(col + d[0], row + d[1], [&](int32_t j) {
                                const Sample& other = m_r.at(j);
                                if (std::fabs(other.pos.y - sample.pos.y) > kConnectedHeight) return;
                                if (other.state >= kReachable && other.state <= kLevelledNow) near = true;
                                // Only levels finished before this pass count. Samples levelled in
                                // the current pass are kLevelledNow, so the result does not run
                                // ahead along the scan direction.
                                if (other.state == kLevelled && (smallest < 0 || other.level < smallest))
                                    smallest = other.level;
                            });
                            // A neighbour cell with no reached sample at a similar height makes
                            // this an edge sample. Level 1 then wins over whatever was found in
                            // smallest.
                            if (!near) {
                                level = 1;
                                break;
                            }
                        }
                        if (level == 0 && smallest >= 0) level = smallest + 1;
                    }
                    if (level == 0) return;
                    sample.level = level;
                    sample.state = kLevelledNow;
                    min_c = std::min(min_c, col);
                    max_c = std::max(max_c, col);
                    min_r = std::min(min_r, row);
                    max_r = std::max(max_r, row);
                });
            }
        }
        m_r.each([&](int, int, int32_t i) {
            if (m_r.at(i).state == kLevelledNow) m_r.at(i).state = kLevelled;
        });
        if (first_pass) {
            level_row(m_r.rows() - 1);
            first_pass = false;
        }
        // A pass that levelled nothing ends the loop. Otherwise at least one sample has left
        // kReachable, so the number of passes is finite.
        if (max_c < 0) break;
        // The next pass looks one cell beyond the samples just levelled, as a level travels one
        // cell per pass. The loops clamp the window to the raster.
        col0 = min_c - 1;
        col1 = max_c + 1;
        row0 = min_r - 1;
        row1 = max_r + 1;
    }
}

// Places points greedily from the highest level down. A new point covers a square of samples,
// takes the candidates in it out of the running and links itself to points whose squares it meets.
// Large open areas are therefore covered first, and smaller points fill what is left.
void Build::Points()
{
    std::vector<int64_t> histogram(kLevelBuckets, 0);
    m_r.each([&](int col, int row, int32_t i) {
        Sample& sample = m_r.at(i);
        // Points need level 3 or more. A strip five samples wide has such samples along its
        // middle, while one of four, with levels 1 2 2 1, gets none.
        if (sample.state != kLevelled || !Inner(col, row) || sample.level <= 2) return;
        sample.state = kCandidate;
        ++histogram[size_t(std::min(sample.level, kLevelBuckets - 1))];
    });
    std::vector<AIGraphPoint>& points = m_graph.GetAIGraphPoints();
    struct Candidate {
        int32_t sample;
        int col, row;
    };
    std::vector<Candidate> batch;
    for (int bucket = kLevelBuckets - 1; bucket >= 2 && !m_stopped; --bucket) {
        while (histogram[size_t(bucket)] > 0 && !m_stopped) {
            // The next batch: the first candidates of this level still waiting, in scan order.
            batch.clear();
            m_r.each([&](int col, int row, int32_t i) {
                const Sample& sample = m_r.at(i);
                const int level = std::min(sample.level, kLevelBuckets - 1);
                if (sample.state == kCandidate && level == bucket && int(batch.size()) < kCandidateBatch)
                    batch.push_back({i, col, row});
            });
            // A whole batch is subtracted even if it was not full. A count of 5000 goes to 904 and
            // then to -3192, so two batches are taken.
            histogram[size_t(bucket)] -= kCandidateBatch;
            // The count was made before any point was placed. Candidates covered since then are
            // still in it, so a batch can come out empty while the count is above zero.
            if (batch.empty()) break;
            // The batch is worked from its end, so within it the last sample in scan order becomes
            // a point first.
            for (auto it = batch.rbegin(); it != batch.rend(); ++it) {
                Sample& candidate = m_r.at(it->sample);
                // A point placed earlier from the same batch may have covered this one.
                if (candidate.state != kCandidate) continue;
                if (int(points.size()) >= AIPathGraph::kMaxPoints) {
                    // Links keep point indices in 16 bits: a larger graph cannot be stored.
                    m_graph.AppendError("Pathgraph has too many points (maximum is 32767)!\n");
                    m_stopped = true;
                    break;
                }
                const int c = candidate.level;
                const int index = int(points.size());
                // The level is a distance in cells from the edge, counted from 1. Level 3 with a
                // spacing of 0.5 gives a radius of 1.0 and u = 2, a square of 5 x 5 cells.
                const float radius = std::min(float(c - 1) * m_s, kMaxPointRadius);
                const int u = int(radius / m_s);
                const VECTOR3 at = candidate.pos;
                float sx = 0.0f, dx = 0.0f, sz = 0.0f, dz = 0.0f;
                for (int row = std::max(it->row - u, 0); row <= std::min(it->row + u, m_r.rows() - 1); ++row) {
                    for (int col = std::max(it->col - u, 0); col <= std::min(it->col + u, m_r.cols() - 1); ++col) {
                        m_r.each_in_cell(col, row, [&](int32_t j) {
                            Sample& sample = m_r.at(j);
                            const float dy = sample.pos.y - at.y;
                            if (!(std::fabs(dy) <= kConnectedHeight)) return;
                            if (sample.state == kCandidate) sample.state = kLevelled;
                            // Takes the first free slot. A sample that already has four owners
                            // does not record this point.
                            for (int32_t& owner : sample.owners) {
                                if (owner < 0) {
                                    owner = index;
                                    break;
                                }
                            }
                            const int dc = col - it->col, dr = row - it->row;
                            // Adds up rise and run away from the centre, with the signs turned on
                            // the lower side so that both sides count alike. On a floor rising 0.2
                            // per metre along x, sx / dx comes out as 0.2.
                            if (dc > 0) sx += dy, dx += sample.pos.x - at.x;
                            if (dc < 0) sx -= dy, dx -= sample.pos.x - at.x;
                            if (dr > 0) sz += dy, dz += sample.pos.z - at.z;
                            if (dr < 0) sz -= dy, dz -= sample.pos.z - at.z;
                        });
                    }
                }
                AIGraphPoint point;
                point.SetPosition(at);
                point.SetRadius(radius);
                // When there are hardly any samples to the sides, the run is near zero. Adding 1
                // avoids a division by zero, and a point without side samples gets a bevel of 0.
                point.SetBevelX(sx / (dx < 0.1f ? dx + 1.0f : dx));
                point.SetBevelZ(sz / (dz < 0.1f ? dz + 1.0f : dz));
                // Unless the radius is capped, this window reaches one cell further than the
                // covered square, so points whose squares merely touch this one are found through
                // the owners as well.
                for (int row = std::max(it->row - c, 0); row <= std::min(it->row + c, m_r.rows() - 1); ++row) {
                    for (int col = std::max(it->col - c, 0); col <= std::min(it->col + c, m_r.cols() - 1); ++col) {
                        m_r.each_in_cell(col, row, [&](int32_t j) {
                            const Sample& sample = m_r.at(j);
                            if (!(std::fabs(sample.pos.y - at.y) <= kConnectedHeight)) return;
                            for (int32_t owner : sample.owners) {
                                if (owner < 0) break;
                                // The point's own index must be skipped: it is not in the array
                                // yet, and looking it up would read past the end. FindLink keeps
                                // an owner seen on many samples from being linked more than once.
                                if (owner == index || point.FindLink(owner) >= 0) continue;
                                const float d = std::sqrt(tvk::nav::DistanceSq3(at, points[size_t(owner)].GetPosition()));
                                // The link goes from the new point to an older one only.
                                // TwoWayLinks adds the way back.
                                point.AddLink({int16_t(owner), AIGraphPoint::PackDistanceWord(d), 0});
                            }
                        });
                    }
                }
                candidate.state = kLevelled;
                points.push_back(std::move(point));
            }
        }
    }
}

// Points links a new point to older ones, so here the missing reverse link is added with the same
// packed distance. Thinning relies on this, as it removes links in pairs.
void Build::TwoWayLinks()
{
    std::vector<AIGraphPoint>& points = m_graph.GetAIGraphPoints();
    for (int a = 0; a < int(points.size()); ++a) {
        for (int k = 0; k < points[size_t(a)].GetLinkCount(); ++k) {
            const AIGraphLink link = points[size_t(a)].GetLink(k);
            AIGraphPoint& target = points[size_t(link.target)];
            if (target.FindLink(a) < 0) target.AddLink({int16_t(a), link.distance, 0});
        }
    }
}

// Takes the first point that has no link and joins it both ways to the point whose square is
// nearest in x and z. With a single point in the graph there is nothing to join and it stays
// alone.
void Build::LonePoint()
{
    std::vector<AIGraphPoint>& points = m_graph.GetAIGraphPoints();
    for (int i = 0; i < int(points.size()); ++i) {
        if (points[size_t(i)].GetLinkCount() > 0) continue;
        const VECTOR3& p = points[size_t(i)].GetPosition();
        int best = -1;
        float best_g = 0.0f;
        for (int e = 0; e < int(points.size()); ++e) {
            if (e == i) continue;
            const VECTOR3& q = points[size_t(e)].GetPosition();
            const float r = points[size_t(e)].GetRadius();
            // The gap along each axis between p and the other point's square, 0 where p lies
            // within it. A point 5 away in x with radius 2 and the same z gives 3 + 0.
            const float g = std::max(0.0f, std::fabs(q.x - p.x) - r) + std::max(0.0f, std::fabs(q.z - p.z) - r);
            if (best < 0 || g < best_g) {
                best = e;
                best_g = g;
            }
        }
        if (best >= 0) {
            const uint16_t distance = AIGraphPoint::PackDistanceWord(std::sqrt(best_g));
            points[size_t(i)].AddLink({int16_t(best), distance, 0});
            points[size_t(best)].AddLink({int16_t(i), distance, 0});
        }
        return;
    }
}

// Looks for three points that are all linked to each other and removes the longest side if the
// triangle is small or flat. The other two sides remain, so no point loses its connection to the
// rest. The update flag marks points that have no such triangle left.
void Build::Thinning()
{
    std::vector<AIGraphPoint>& points = m_graph.GetAIGraphPoints();
    auto pos = [&](int i) -> const VECTOR3& { return points[size_t(i)].GetPosition(); };
    // Both directions go together, which keeps the links mutual.
    auto unlink = [&](int a, int b) {
        points[size_t(a)].RemoveLink(points[size_t(a)].FindLink(b));
        points[size_t(b)].RemoveLink(points[size_t(b)].FindLink(a));
    };
    // A squared length, compared with the squared longest side: a triangle counts as small when no
    // side is longer than two spacings.
    const float short_side = 4.0f * m_s * m_s;
    for (AIGraphPoint& point : points) point.SetUpdate(0);
    bool removed = true;
    while (removed) {
        removed = false;
        for (int p = 0; p < int(points.size()); ++p) {
            if (points[size_t(p)].GetUpdate()) continue;
            bool cut = false;
            for (int ka = 0; ka < points[size_t(p)].GetLinkCount() && !cut; ++ka) {
                const int a = points[size_t(p)].GetLink(ka).target;
                for (int kb = 0; kb < points[size_t(a)].GetLinkCount() && !cut; ++kb) {
                    const int b = points[size_t(a)].GetLink(kb).target;
                    // The two loops follow p to a and a to b. A link from p to b closes the
                    // triangle.
                    if (b == p || points[size_t(p)].FindLink(b) < 0) continue;
                    // Sides p-a, a-b, p-b; the longest goes when the triangle is small or flat.
                    const int ends[3][3] = {{p, a, b}, {a, b, p}, {p, b, a}};
                    int longest = 0;
                    float l2 = -1.0f;
                    for (int s = 0; s < 3; ++s) {
                        const float d = tvk::nav::DistanceSq3(pos(ends[s][0]), pos(ends[s][1]));
                        if (d > l2) {
                            l2 = d;
                            longest = s;
                        }
                    }
                    const VECTOR3& s0 = pos(ends[longest][0]);
                    const VECTOR3& s1 = pos(ends[longest][1]);
                    const VECTOR3& third = pos(ends[longest][2]);
                    const float ex = s1.x - s0.x, ez = s1.z - s0.z;
                    const float e2 = ex * ex + ez * ez;
                    const float cross = ex * (third.z - s0.z) - ez * (third.x - s0.x);
                    // The squared height of the triangle over its longest side, in x and z. If
                    // that side is vertical the height is 0 and the triangle counts as flat.
                    const float h2 = e2 > 0.0f ? cross * cross / e2 : 0.0f;
                    // 0.04 is 0.2 squared: a side of length 10 is cut when the third point lies
                    // within 2 of it.
                    if (l2 <= short_side || h2 <= 0.04f * l2) {
                        unlink(ends[longest][0], ends[longest][1]);
                        // Both loops stop after a cut, because the link lists they index have just
                        // changed. The point keeps its flag clear and is looked at again in the
                        // next pass.
                        cut = removed = true;
                    }
                }
            }
            // This holds for the rest of the run, since links are only removed here and no new
            // triangle can appear.
            if (!cut) points[size_t(p)].SetUpdate(1);
        }
    }
    for (AIGraphPoint& point : points) point.SetUpdate(0);
}

// Traces the edge of the reached floor. Cell sides without a neighbour become short segments,
// MergeOutline joins them into longer lines, and the graph receives the lines and their corners.
void Build::Outline()
{
    // Undoes the marks of the point steps so that one state stands for all reached floor.
    // Candidates can still be left when Points stopped at its limit.
    m_r.each([&](int, int, int32_t i) {
        Sample& sample = m_r.at(i);
        if (sample.state == kLevelled || sample.state == kCandidate) sample.state = kReachable;
    });
    std::vector<Segment> segments;
    m_r.each([&](int col, int row, int32_t i) {
        Sample& sample = m_r.at(i);
        if (sample.state != kReachable) return;
        auto closed = [&](int c, int r) {
            const int32_t j = m_r.connected(c, r, sample.pos.y);
            return j < 0 || m_r.at(j).state != kReachable;
        };
        sample.border = 0;
        if (col == 0 || closed(col - 1, row)) sample.border |= kLeft;
        if (col + 1 == m_r.cols() || closed(col + 1, row)) sample.border |= kRight;
        if (row == 0 || closed(col, row - 1)) sample.border |= kPrevRow;
        if (row + 1 == m_r.rows() || closed(col, row + 1)) sample.border |= kNextRow;
        const VECTOR3 p = sample.pos;
        // A sample is the low corner of its cell, so the outline runs one spacing beyond the last
        // sample in x and z. The four corners take the sample's own height.
        const VECTOR3 px{p.x + m_s, p.y, p.z}, pz{p.x, p.y, p.z + m_s}, pxz{p.x + m_s, p.y, p.z + m_s};
        // Segments run from the lower key to the higher. A lone sample in cell (2, 3) gives
        // (2,3)-(3,3), (2,3)-(2,4), (3,3)-(3,4) and (2,4)-(3,4).
        if (sample.border & kPrevRow) segments.push_back({Key(col, row), Key(col + 1, row), p, px});
        if (sample.border & kLeft) segments.push_back({Key(col, row), Key(col, row + 1), p, pz});
        if (sample.border & kRight) segments.push_back({Key(col + 1, row), Key(col + 1, row + 1), px, pxz});
        if (sample.border & kNextRow) segments.push_back({Key(col, row + 1), Key(col + 1, row + 1), pz, pxz});
    });
    auto by_keys = [](const Segment& a, const Segment& b) {
        return a.key1 != b.key1 ? a.key1 < b.key1 : a.key2 < b.key2;
    };
    // MergeOutline finds segments by binary search on key1, so they must be sorted before each
    // run. Its output comes in chain order, hence the sort after it.
    std::sort(segments.begin(), segments.end(), by_keys);
    for (int run = 0; run < 2; ++run) {
        MergeOutline(segments);
        std::sort(segments.begin(), segments.end(), by_keys);
    }
    std::vector<AIGraphBoundaryEdge>& edges = m_graph.GetAIGraphBoundary();
    std::vector<VECTOR3>& corners = m_graph.GetAIGraphBoundaryPoints();
    std::unordered_set<uint64_t> seen;
    seen.reserve(segments.size() + 1);
    for (const Segment& segment : segments) {
        edges.push_back({segment.p1, segment.p2});
        // Corners are told apart by grid vertex, not by height: the first segment that names a
        // vertex supplies its position.
        if (seen.insert(segment.key1).second) corners.push_back(segment.p1);
        if (seen.insert(segment.key2).second) corners.push_back(segment.p2);
    }
}

// Joins segments into long lines, greedily. From an unused segment it grows a chain backwards from
// the first vertex and then forwards from the second, both measured against lines from that first
// vertex, and stores up to two lines in place of the chain. The input must be sorted by key1 and
// keep its order while this runs, because chains refer to segments by index.
void Build::MergeOutline(std::vector<Segment>& segments)
{
    // Segments by first vertex, for the lookups of a chain's far vertex.
    auto first_with = [&](uint64_t key) {
        return std::lower_bound(segments.begin(), segments.end(), key,
                                [](const Segment& s, uint64_t k) { return s.key1 < k; });
    };
    struct Touch {
        int index;
        bool far_is_second;
    };
    // Collects the unused segments that meet a vertex at a similar height. The height test keeps
    // the outlines of storeys above each other apart, as they can share grid keys.
    auto lookup = [&](uint64_t vertex, float height, std::vector<Touch>& out) {
        out.clear();
        auto consider = [&](int i, bool far_is_second) {
            const Segment& s = segments[size_t(i)];
            const VECTOR3& shared = far_is_second ? s.p1 : s.p2;
            if (!s.used && std::fabs(shared.y - height) <= kConnectedHeight) out.push_back({i, far_is_second});
        };
        for (auto it = first_with(vertex); it != segments.end() && it->key1 == vertex; ++it)
            consider(int(it - segments.begin()), true);
        const int col = KeyCol(vertex), row = KeyRow(vertex);
        // A segment of one cell that ends at this vertex starts one column or one row before it,
        // so looking up these two keys finds it without a second index. All bits set stands for no
        // such cell.
        const uint64_t before[2] = {col != 0 ? Key(col - 1, row) : ~uint64_t(0), row != 0 ? Key(col, row - 1) : ~uint64_t(0)};
        for (uint64_t from : before) {
            if (from == ~uint64_t(0)) continue;
            for (auto it = first_with(from); it != segments.end() && it->key1 == from; ++it)
                if (it->key2 == vertex) consider(int(it - segments.begin()), false);
        }
    };
    // Answers whether the passed vertices all lie within the tolerance of the line from a to b,
    // seen from above. On a diagonal staircase of single cells the corners are about 0.71 of a
    // cell off, so the steps merge into one slanted line.
    auto near_line = [&](const VECTOR3& a, const VECTOR3& b, const std::vector<VECTOR3>& passed) {
        const float ex = b.x - a.x, ez = b.z - a.z;
        const float e2 = ex * ex + ez * ez;
        const float tolerance = kOutlineTolerance * m_s;
        for (const VECTOR3& v : passed) {
            float d2;
            if (e2 > 0.0f) {
                const float cross = ex * (v.z - a.z) - ez * (v.x - a.x);
                d2 = cross * cross / e2;
            } else {
                // When a and b coincide in x and z there is no line, and the distance to the point
                // itself is used.
                d2 = (v.x - a.x) * (v.x - a.x) + (v.z - a.z) * (v.z - a.z);
            }
            if (d2 > tolerance * tolerance) return false;
        }
        return true;
    };
    // Extends a chain from (far_key, far_pos) with the line anchored at `anchor`; answers the
    // index of the refused segment that stopped it, or -1.
    std::vector<Touch> touches;
    auto extend = [&](uint64_t& far_key, VECTOR3& far_pos, const VECTOR3& anchor, int& accepted) {
        std::vector<VECTOR3> passed;
        for (;;) {
            passed.push_back(far_pos);
            lookup(far_key, far_pos.y, touches);
            if (touches.empty()) return -1;
            // Where several segments meet, the first one found is followed: those starting at the
            // vertex come before those ending there.
            const Touch touch = touches.front();
            Segment& s = segments[size_t(touch.index)];
            const uint64_t other_key = touch.far_is_second ? s.key2 : s.key1;
            const VECTOR3 other = touch.far_is_second ? s.p2 : s.p1;
            // The whole chain is tested again for each new end, because the line turns as its end
            // moves. The refused segment stays unused and can start the next chain.
            if (!near_line(anchor, other, passed)) return touch.index;
            s.used = true;
            far_key = other_key;
            far_pos = other;
            ++accepted;
        }
    };
    std::vector<Segment> merged;
    int next_seed = -1;
    for (;;) {
        int seed = next_seed;
        // Goes on at the segment that stopped the last chain, so the next line begins where the
        // outline bends. If there is none, or it has been used since, the first unused segment
        // serves.
        if (seed < 0 || segments[size_t(seed)].used) {
            seed = -1;
            for (int i = 0; i < int(segments.size()); ++i)
                if (!segments[size_t(i)].used) {
                    seed = i;
                    break;
                }
        }
        if (seed < 0) break;
        Segment& s = segments[size_t(seed)];
        s.used = true;
        const uint64_t start_key = s.key1;
        const VECTOR3 start = s.p1;
        uint64_t back_key = start_key;
        VECTOR3 back_pos = start;
        int back_count = 0;
        extend(back_key, back_pos, start, back_count);
        // Stored only if the chain really grew backwards. The seed itself belongs to the forward
        // line below.
        if (back_count > 0 && back_key != start_key) merged.push_back({start_key, back_key, start, back_pos});
        uint64_t far_key = s.key2;
        VECTOR3 far_pos = s.p2;
        int forward_count = 0;
        next_seed = extend(far_key, far_pos, start, forward_count);
        // A chain that came back to its starting vertex has no extent and is not stored.
        if (far_key != start_key) merged.push_back({start_key, far_key, start, far_pos});
    }
    segments = std::move(merged);
}

}  // namespace

// Derives the bounding radius and the world-aligned box that Overlaps reads, so it has to run
// again after a change of the translation, axes or half extents.
void AIPathVolume::Init()
{
    bound_radius = std::sqrt(half_extent.x * half_extent.x + half_extent.y * half_extent.y + half_extent.z * half_extent.z);
    for (int k = 0; k < 3; ++k) {
        // The reach along a world axis is the sum of the half extents projected onto it. Half
        // extents of 2, 1, 1 turned by 45 degrees about y reach 0.707 * 2 + 0.707 * 1, about 2.12,
        // in x.
        const float reach = std::fabs(axis[0][k]) * half_extent.x + std::fabs(axis[1][k]) * half_extent.y +
                            std::fabs(axis[2][k]) * half_extent.z;
        box_min[k] = translation[k] - reach;
        box_max[k] = translation[k] + reach;
    }
}

bool AIPathVolume::Overlaps(const VECTOR3& centre, const VECTOR3& half, float radius) const
{
    if (tvk::nav::DistanceSq3(centre, translation) > radius * radius + bound_radius * bound_radius) return false;
    // A gap along one axis is enough to prove the boxes apart. The world axes come first, using
    // the box from Init, then the volume's own axes. The comparisons are strict, so boxes that
    // just touch count as overlapping.
    for (int k = 0; k < 3; ++k)
        if (centre[k] + half[k] < box_min[k] || centre[k] - half[k] > box_max[k]) return false;
    // The axis-aligned box in the volume's frame: its centre and extent along each volume axis.
    for (int a = 0; a < 3; ++a) {
        const VECTOR3& ax = axis[a];
        // This is a distance along the volume's axis only if the axes have unit length.
        const float local = (centre.x - translation.x) * ax.x + (centre.y - translation.y) * ax.y +
                            (centre.z - translation.z) * ax.z;
        const float extent = std::fabs(ax.x) * half.x + std::fabs(ax.y) * half.y + std::fabs(ax.z) * half.z;
        if (local + extent < -half_extent[a] || local - extent > half_extent[a]) return false;
    }
    return true;
}

bool AIPathGraphBuilder::IsDensitySeedCell(int col, int row, float density, float spacing)
{
    // A level's density may be anything: one that is no positive number gives the densest seeds,
    // and none is converted to an int it does not fit.
    const float cells = density / spacing;
    const int d = std::max(kMinDensityCells, cells >= 1.0e6f ? 1000000 : cells > 0.0f ? int(cells) : 0);
    // A density of 15 at spacing 1 gives d = 15 and a period of 29. The smallest d, 3, gives 5.
    const int period = 2 * d - 1;
    // The parity terms shift odd rows and columns by one, so the seeds do not form a plain square
    // grid. With period 5, cells (0,0), (5,4), (4,5) and (9,9) are seeds, but (5,0) is not.
    return (col + (row & 1)) % period == 0 && (row + (col & 1)) % period == 0;
}

// Fills the graph from the meshes and answers -1 only when the spacing is refused. A result of 0
// also covers no meshes, a box too narrow and a box too large, so it does not promise any points.
// The old contents are cleared first, and an early return leaves an empty graph.
int AIPathGraphBuilder::Build(AIPathGraph& graph, const AIPathBuildInput& input)
{
    graph.GetAIGraphPoints().clear();
    graph.GetAIGraphBoundary().clear();
    graph.GetAIGraphBoundaryPoints().clear();
    graph.SetBoundingBox(VECTOR3(0.0f), VECTOR3(0.0f));
    const float s = input.spacing;
    // Negated so that a NaN spacing is refused too.
    if (!(s >= kMinSpacing)) {
        graph.AppendError("Pathgraph subdivision is too small (minimum is 0.1) !\n");
        return -1;
    }
    if (input.meshes.empty()) return 0;
    VECTOR3 min = input.meshes.front().box_min, max = input.meshes.front().box_max;
    for (const AIPathMesh& mesh : input.meshes) {
        for (int k = 0; k < 3; ++k) {
            min[k] = std::min(min[k], mesh.box_min[k]);
            max[k] = std::max(max[k], mesh.box_max[k]);
        }
    }
    // Counts nodes, not gaps: a width of 10 at spacing 1 gives 11 columns. The value stays a
    // double until the limits below are checked, as it might not fit an int.
    const double cols = std::trunc((double(max.x) - min.x) / s) + 1.0;
    const double rows = std::trunc((double(max.z) - min.z) / s) + 1.0;
    // With fewer than three nodes in a direction no cell has neighbours on both sides, so no point
    // could be placed.
    if (!(cols > 2.0 && rows > 2.0)) return 0;
    // The raster keeps a list head per cell: a box of more cells than this is not built.
    if (cols * rows > double(kMaxRasterCells)) {
        graph.AppendError("Mesh is too big or pathgraph subdivision too small!\n");
        return 0;
    }
    graph.SetBoundingBox(min, max);
    Raster raster(min, s, int(cols), int(rows));
    ::Build build(graph, input, raster);
    tvk::ReportProgressText(input.progress_prefix, "Rasterizing pathgraph meshes");
    tvk::ReportProgressRange(int(input.meshes.size()));
    for (const AIPathMesh& mesh : input.meshes) {
        build.Rasterise(mesh);
        tvk::ReportProgressSteps();
    }
    // A step of progress after each of the steps A to P: two after the candidates (F), one for both
    // runs of the outline's merging (N). The points (F, G) and the outline (K to P) are a call each.
    tvk::ReportProgressText(input.progress_prefix, "Building pathgraph");
    tvk::ReportProgressRange(kBuildProgressRange);
    const auto run = [](auto&& step, int steps) {
        step();
        tvk::ReportProgressSteps(steps);
    };
    // Both exclusion steps have to come before Reach, which uses the excluded samples as barriers
    // and then drops the mark.
    run([&] { build.Steps(); }, 1);
    run([&] { build.ThinParts(); }, 1);
    run([&] { build.Reach(); }, 1);
    run([&] { build.DensitySeeds(); }, 1);
    run([&] { build.Levels(); }, 1);
    run([&] { build.Points(); }, 3);
    run([&] { build.TwoWayLinks(); }, 1);
    run([&] { build.LonePoint(); }, 1);
    run([&] { build.Thinning(); }, 1);
    run([&] { build.Outline(); }, 6);
    return 0;
}

// Rebuilds the whole graph: the old data goes first, then the points and outline are built, and
// the square indexation comes last because it is made for the finished points.
int AIPathGraph::Recreate(const AIPathBuildInput& input, bool clear_messages)
{
    Done();
    ClearPoints();
    if (clear_messages) ClearErrors();
    // Taken after the optional clearing, so that the comparison below sees only messages added by
    // this build.
    const size_t before = m_error.size();
    const int result = AIPathGraphBuilder::Build(*this, input);
    // After a refused build the indexation is skipped and the message stays in m_error without the
    // blank line.
    if (result != 0) return result;
    // The extra newline sets this build's messages apart from those of later builds that keep the
    // text.
    if (m_error.size() > before) m_error += "\n";
    tvk::ReportProgressText(input.progress_prefix, "Generate points and indexation");
    tvk::ReportProgressRange(kIndexationProgressRange);
    CreateSquareIndexation();
    return 0;
}
