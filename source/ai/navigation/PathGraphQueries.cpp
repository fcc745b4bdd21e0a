// AIPathGraph: the position queries and the line tests over the square indexation.
#include "ai/navigation/PathGraph.h"
#include "ai/navigation/NavigationMath.h"
#include "ai/navigation/NavigationRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "foundation/RndGen.h"

namespace {

// Largest height difference, up or down, between a position and the point's plane beneath or above
// it.
constexpr float kFindHeightBand = 2.0f;
constexpr float kFindReach = 1.0f;          // beyond its radius a point is taken after a clear line
// Compared with squared distances, so it stands for 100 m.
constexpr float kFindStartBound = 10000.0f;
constexpr float kEdgeHeightSlack = 1.9f;
// Squared length: a segment of 0.1 m or less has no usable direction.
constexpr float kShortSegmentSq = 0.01f;
constexpr float kParallel = 0.0001f;
// Written to `t` when a ray hits nothing. A real hit can also lie this far along, so the return
// value decides.
constexpr float kNoRayHit = 1000.0f;

using Offset = int8_t[2];  // column, row
// The squares FindPoint visits, nearest first; it stops after the first group that gave a point.
constexpr Offset kGroup1[] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
constexpr Offset kGroup2[] = {{2, 0}, {-2, 0}, {0, 2}, {0, -2}};
constexpr Offset kGroup3[] = {{2, 1}, {2, -1}, {-2, 1}, {-2, -1}, {1, 2}, {1, -2}, {-1, 2}, {-1, -2}};
constexpr Offset kGroup4[] = {{2, 2}, {2, -2}, {-2, 2}, {-2, -2}};
constexpr Offset kGroup5[] = {{3, 0}, {-3, 0}, {0, 3}, {0, -3}};
constexpr Offset kGroup6[] = {{3, 3}, {3, -3}, {-3, 3}, {-3, -3}};
// The count is given by hand in the table below and has to match the length of its array.
struct Group {
    const Offset* offsets;
    int count;
};
constexpr Group kFindGroups[] = {{kGroup1, 9}, {kGroup2, 4}, {kGroup3, 8}, {kGroup4, 4}, {kGroup5, 4}, {kGroup6, 4}};

bool Within(const VECTOR3* centre, const VECTOR3& p, float radius)
{
    // Measured in all three dimensions, the rim included. A null centre matches nothing, so
    // callers can pass optional points straight through.
    return centre && tvk::nav::DistanceSq3(*centre, p) <= radius * radius;
}

// The 2D segments a-b and p-q cross; touching (a side value of 0) counts on both sides.
bool Crosses2D(const VECTOR3& a, const VECTOR3& b, const VECTOR3& p, const VECTOR3& q)
{
    // Each side value tells on which side of one segment an end of the other lies. For a (0, 0), b
    // (2, 0), p (1, -1) and q (1, 1) in x and z, `sp` is 2 and `sq` -2, then `sa` is -2 and `sb`
    // 2: both pairs change sign, so they cross. Height plays no part; `TestSquareEdges` checks it
    // afterwards.
    const float d = b.x - a.x, dz = b.z - a.z;
    const float sp = d * (a.z - p.z) + dz * (p.x - a.x);
    const float sq = d * (a.z - q.z) + dz * (q.x - a.x);
    if (!((sp <= 0.0f && sq >= 0.0f) || (sp >= 0.0f && sq <= 0.0f))) return false;
    const float e = q.x - p.x, ez = q.z - p.z;
    const float sa = e * (p.z - a.z) + ez * (a.x - p.x);
    const float sb = e * (p.z - b.z) + ez * (b.x - p.x);
    return (sa <= 0.0f && sb >= 0.0f) || (sa >= 0.0f && sb <= 0.0f);
}

// Random draws of the shared generator: the four diagonal probes in a shuffled order.
void ShuffleProbes(int (&order)[4])
{
    for (int i = 0; i < 4; ++i) order[i] = i;
    // Swaps alone keep the four values a permutation. Each shuffle takes exactly four draws, so it
    // moves the shared generator on by a fixed amount.
    for (int i = 0; i < 4; ++i) std::swap(order[i], order[g_global_rnd.Rand() & 3]);
}

// A point look-up for the recorder.
void DescribeLookUp(tvk::NavQuery& q, tvk::NavQueryKind kind, const VECTOR3& position, float offset, bool found,
                    int index)
{
    q.kind = kind;
    q.a = position;
    q.radius = offset;
    q.answer.hit = found;
    q.answer.value = found ? index : -1;  // a miss may leave the caller's index as it was
}

}  // namespace

void AIPathGraph::SquareExtent::Add(const VECTOR3& p)
{
    // Height is left out, which keeps the distance below a lower bound for the full 3D distance as
    // well.
    min_x = std::min(min_x, p.x);
    max_x = std::max(max_x, p.x);
    min_z = std::min(min_z, p.z);
    max_z = std::max(max_z, p.z);
}

float AIPathGraph::SquareExtent::DistanceSqFrom(const VECTOR3& q) const
{
    // Rounding is monotonic, so each gap is no more than the one to any position inside, and so is
    // the sum of their squares; an empty extent is infinitely far.
    const float gx = std::max(0.0f, std::max(min_x - q.x, q.x - max_x));
    const float gz = std::max(0.0f, std::max(min_z - q.z, q.z - max_z));
    return gx * gx + gz * gz;
}

// Returns the index of the point, -1 when the group has none, or -2 when there are too many
// candidates, on which `FindPoint` turns to `FindPointInGroupInOrder`. Both methods have to apply
// the same filters, or the answer would depend on how crowded the place is.
int AIPathGraph::FindPointInGroup(const VECTOR3& position, int col, int row, const int8_t (*offsets)[2],
                                  int count) const
{
    // The answer is the first point in visiting order of those at the least distance that are
    // inside their patch or have a clear line. The candidates are gathered first and line-tested
    // nearest first, so a point is line-tested only when no nearer one is taken; a point inside
    // its patch needs no test and bounds the rest.
    struct Candidate {
        float d2;
        int32_t order;
        int32_t index;
        bool inside;
    };
    // A fixed array keeps this frequent query free of heap allocation. A point listed in several
    // squares may take several slots, which costs room but does not change the answer.
    constexpr int kMaxCandidates = 64;
    Candidate candidates[kMaxCandidates];
    int n = 0;
    int32_t order = 0;
    float bound = kFindStartBound;
    for (int g = 0; g < count; ++g) {
        const int sc = col + offsets[g][0], sr = row + offsets[g][1];
        const AIGraphSquare* square = GetSquareAt(sc, sr);
        // Nothing listed in a square whose points all lie at least the bound away can be taken.
        if (!square || !(m_square_extents[size_t(sc) + size_t(sr) * size_t(m_w)].DistanceSqFrom(position) < bound))
            continue;
        for (int32_t i : square->points) {
            // Counted before any filter, so it is the visiting order, which settles ties in the
            // sort.
            ++order;
            const AIGraphPoint& point = m_points[size_t(i)];
            if (point.IsLocked()) continue;
            const VECTOR3& p = point.GetPosition();
            const float r = point.GetRadius();
            const float sx = p.x - position.x, sz = p.z - position.z;
            const float dx = std::fabs(sx), dz = std::fabs(sz);
            // The patch is a square with half side r, so each axis is compared by itself.
            const bool inside = r > dx && r > dz;
            // With a radius of 0.5, a position 1.2 m away on one axis and 0.3 m on the other is
            // still a candidate that needs a clear line; at 1.5 m it is dropped.
            if (!inside && !(dx < r + kFindReach && dz < r + kFindReach)) continue;
            // The full distance is no less than the flat one: a point flat-farther than the bound
            // needs no height.
            if (!(sx * sx + sz * sz < bound)) continue;
            // Taken where the position stands, not at the point's centre, so on a slope the height
            // band follows the ground.
            const float y = point.GetHeightAt(position.x, position.z);
            if (!(std::fabs(y - position.y) <= kFindHeightBand)) continue;
            const float d2 = tvk::nav::DistanceSq3(VECTOR3{p.x, y, p.z}, position);
            if (!(d2 < bound)) continue;
            if (n == kMaxCandidates) return -2;
            candidates[n++] = {d2, order, i, inside};
            // Only an inside point may lower the bound. One outside its patch can still lose its
            // line test, and points dropped because of it would then be missing.
            if (inside) bound = d2;
        }
    }
    // `std::sort` does not keep equal elements in order, so the visiting order is compared as well
    // to make the result definite.
    std::sort(candidates, candidates + n, [](const Candidate& a, const Candidate& b) {
        return a.d2 < b.d2 || (a.d2 == b.d2 && a.order < b.order);
    });
    for (int k = 0; k < n; ++k) {
        const Candidate& c = candidates[k];
        if (c.inside) return c.index;
        const AIGraphPoint& point = m_points[size_t(c.index)];
        const VECTOR3 ground{point.GetPosition().x, point.GetHeightAt(position.x, position.z), point.GetPosition().z};
        // True means blocked, so the first candidate with a clear line is taken and farther ones
        // are not tested.
        if (!FullLineTest2D(ground, position)) return c.index;
    }
    return -1;
}

int AIPathGraph::FindPointInGroupInOrder(const VECTOR3& position, int col, int row, const int8_t (*offsets)[2],
                                         int count) const
{
    int best = -1;
    // This way keeps a running best instead of a list, so no crowd is too large for it. It may
    // line-test points that a nearer one beats later, which is why it is only the fallback.
    float best_d2 = kFindStartBound;
    for (int g = 0; g < count; ++g) {
        const AIGraphSquare* square = GetSquareAt(col + offsets[g][0], row + offsets[g][1]);
        if (!square) continue;
        for (int32_t i : square->points) {
            // A point may be listed in more than one square; the current best need not be measured
            // again.
            if (i == best) continue;
            const AIGraphPoint& point = m_points[size_t(i)];
            if (point.IsLocked()) continue;
            const VECTOR3& p = point.GetPosition();
            const float r = point.GetRadius();
            const float dx = std::fabs(p.x - position.x), dz = std::fabs(p.z - position.z);
            const bool inside = r > dx && r > dz;
            if (!inside && !(dx < r + kFindReach && dz < r + kFindReach)) continue;
            const float y = point.GetHeightAt(position.x, position.z);
            if (!(std::fabs(y - position.y) <= kFindHeightBand)) continue;
            const VECTOR3 ground{p.x, y, p.z};
            // Only a nearer point can become the best: the line test is asked of those alone.
            const float d2 = tvk::nav::DistanceSq3(ground, position);
            // Strictly nearer, so among equal distances the first one visited stays, as in the
            // sorted version.
            if (!(d2 < best_d2)) continue;
            if (!inside && FullLineTest2D(ground, position)) continue;
            best_d2 = d2;
            best = i;
        }
    }
    return best;
}

bool AIPathGraph::FindPoint(const VECTOR3& position, int& index)
{
    auto find = [&] {
        int col, row;
        // Outside the grid the caller's index is left alone, whereas a miss inside the grid sets
        // it to -1. Callers should go by the return value.
        if (!GetSquare(position, col, row)) return false;
        int best = -1;
        for (const Group& group : kFindGroups) {
            best = FindPointInGroup(position, col, row, group.offsets, group.count);
            // More candidates than the gathering holds (a crowd of wide patches): the same answer
            // by visiting them in order.
            if (best == -2) best = FindPointInGroupInOrder(position, col, row, group.offsets, group.count);
            // The search ends with the first group that has an answer, even if a later group holds
            // a point that is nearer.
            if (best >= 0) break;
        }
        index = best;
        return best >= 0;
    };
    return tvk::Recorded(false, find, [&](tvk::NavQuery& q, bool found) {
        DescribeLookUp(q, tvk::NavQueryKind::FindPoint, position, 0.0f, found, index);
    });
}

// Looks up the four corners of a square around the position, `offset` away on each axis and at
// height `y`, until one succeeds. The order is random, so the same call may return different
// points.
bool AIPathGraph::FindPointDiagonals(const VECTOR3& position, int& index, float offset, float y)
{
    int order[4];
    ShuffleProbes(order);
    static constexpr float kSigns[4][2] = {{1, 1}, {-1, -1}, {-1, 1}, {1, -1}};
    for (int probe : order) {
        const VECTOR3 at{position.x + kSigns[probe][0] * offset, y, position.z + kSigns[probe][1] * offset};
        if (FindPoint(at, index)) return true;
    }
    return false;
}

bool AIPathGraph::FindPointSafe(const VECTOR3& position, int& index, float offset)
{
    auto find = [&] {
        // A direct hit returns before any random draw and leaves the shared generator as it was.
        if (FindPoint(position, index)) return true;
        if (FindPointDiagonals(position, index, offset, position.y)) return true;
        const float u = g_global_rnd.UnitRand();
        const float v = g_global_rnd.UnitRand();
        // Spreads u and v over the square reaching `offset` to each side: with an offset of 1, u =
        // 0.25 gives x - 0.5 and u = 0.5 gives x itself.
        const VECTOR3 at{position.x + 2.0f * offset * u - offset, position.y, position.z + 2.0f * offset * v - offset};
        return FindPoint(at, index);
    };
    return tvk::Recorded(true, find, [&](tvk::NavQuery& q, bool answer) {
        DescribeLookUp(q, tvk::NavQueryKind::FindPointSafe, position, offset, answer, index);
    });
}

bool AIPathGraph::FindPointSafeVertical(const VECTOR3& position, int& index, float offset, float drop)
{
    auto find = [&] {
        if (FindPointSafe(position, index, offset)) return true;
        // Lowering the probes shifts the 2 m height band. With a drop of 2, ground from level with
        // the position down to 4 m below it is accepted. In the worst case the whole method makes
        // eleven look-ups: six in `FindPointSafe`, four here and one more.
        if (FindPointDiagonals(position, index, offset, position.y - drop)) return true;
        const float u = g_global_rnd.UnitRand();
        const float v = g_global_rnd.UnitRand();
        const VECTOR3 at{position.x + 2.0f * offset * u - offset, position.y, position.z + 2.0f * offset * v - offset};
        return FindPoint(at, index);
    };
    return tvk::Recorded(true, find, [&](tvk::NavQuery& q, bool answer) {
        DescribeLookUp(q, tvk::NavQueryKind::FindPointSafeVertical, position, offset, answer, index);
        q.drop = drop;
    });
}

bool AIPathGraph::FindPointInZone(const VECTOR3& position, const AIGraphZoneArea* zone, int& index, VECTOR3* found)
{
    // Without a plain AI zone the search fails at once and leaves `index` and `found` untouched.
    if (!zone || !zone->IsPlainAIZone()) return false;
    const VECTOR3 c = zone->GetAreaCentre();
    // The bounding circle only picks the squares to look through; `PointInZone` decides on each
    // point.
    const SquareRange range = SquaresAround(c.x, c.z, zone->GetAreaBoundRadius());
    if (range.empty()) return false;
    int best = -1;
    float best_d2 = 0.0f;
    for (int row = range.row0; row <= range.row1; ++row) {
        for (int col = range.col0; col <= range.col1; ++col) {
            for (int32_t i : Square(col, row).points) {
                const AIGraphPoint& point = m_points[size_t(i)];
                if (point.IsLocked() || !zone->PointInZone(point.GetPosition())) continue;
                // The distance only ranks the points inside the zone. There is no limit on height
                // and no line test, so the result may lie on another floor or behind a wall.
                const float d2 = tvk::nav::DistanceSq3(point.GetPosition(), position);
                if (best < 0 || d2 < best_d2) {
                    best = i;
                    best_d2 = d2;
                }
            }
        }
    }
    if (best < 0) return false;
    index = best;
    if (found) *found = m_points[size_t(best)].GetPosition();
    return true;
}

// Calls `test` on the squares along a-b and returns true at the first one that says so. Squares
// outside the grid, and the same square more than once, can be passed in, so `test` has to cope
// with both; the callers here rely on `GetSquareAt` giving null.
template <class Test>
bool AIPathGraph::WalkSquares(const VECTOR3& a, const VECTOR3& b, Test&& test) const
{
    int c0, r0;
    // A start outside the grid counts as blocked without any test. The end has no such limit, so
    // the order of the two positions matters.
    if (!GetSquare(a, c0, r0)) return true;
    // b may lie anywhere: its square is taken in float and kept within a few squares of the grid,
    // which moves the far end of the walk along the same line where no square is listed.
    float fc1 = (b.x - m_origin.x) * 0.5f, fr1 = (b.z - m_origin.z) * 0.5f;
    // Has to come before the conversion to int, which is undefined for such values.
    if (!std::isfinite(fc1) || !std::isfinite(fr1)) return true;
    const float fc0 = float(c0), fr0 = float(r0);
    const float lo_c = -3.0f, hi_c = float(m_w) + 2.0f, lo_r = -3.0f, hi_r = float(m_h) + 2.0f;
    float t = 1.0f;
    // Finds the part of the line that stays within the limits. On a grid 20 wide the upper limit
    // is 22, so going from column 5 to 105 gives t = 17 / 100 = 0.17. The smallest t of both axes
    // is used for both, which keeps the direction.
    auto limit = [&t](float from, float to, float lo, float hi) {
        if (to < lo) t = std::fmin(t, (lo - from) / (to - from));
        if (to > hi) t = std::fmin(t, (hi - from) / (to - from));
    };
    limit(fc0, fc1, lo_c, hi_c);
    limit(fr0, fr1, lo_r, hi_r);
    if (t < 1.0f) {
        fc1 = fc0 + (fc1 - fc0) * t;
        fr1 = fr0 + (fr1 - fr0) * t;
    }
    const int c1 = int(fc1), r1 = int(fr1);
    // Along the major axis u from the smaller end, the minor axis v following by error steps; each
    // step tests the band of three squares across v and, when v moves on, a square two ahead.
    auto walk = [](int u0, int v0, int u1, int v1, auto&& at) {
        int u = u0, v = v0, last = u1, dv = v1 - v0;
        // Starting from the smaller end makes the walk cover the same squares for a given pair of
        // end squares, whichever comes first.
        if (u1 < u0) {
            u = u1;
            v = v1;
            last = u0;
            dv = -dv;
        }
        const int step = dv > 0 ? 1 : (dv < 0 ? -1 : 0);
        const int adu = std::abs(u1 - u0), adv = std::abs(dv);
        // From (0, 0) to (4, 2), `adu` is 4 and `adv` 2, so e reaches 4 at every second step and v
        // runs 0, 0, 1, 1, 2. With both ends in one square the loop runs once, with `adu` 0 and no
        // step in v.
        int e = 0;
        for (; u <= last; ++u) {
            if (at(u, v) || at(u, v + 1) || at(u, v - 1)) return true;
            e += adv;
            if (e >= adu) {
                if (at(u + 2, v)) return true;
                e -= adu;
                v += step;
            }
        }
        return false;
    };
    if (std::abs(c1 - c0) > std::abs(r1 - r0)) return walk(c0, r0, c1, r1, [&](int c, int r) { return test(c, r); });
    // The rows lead here, also on a tie, so the lambda swaps the arguments back to column and row.
    return walk(r0, c0, r1, c1, [&](int r, int c) { return test(c, r); });
}

bool AIPathGraph::TestSquareEdges(const VECTOR3& a, const VECTOR3& b, int col, int row) const
{
    const AIGraphSquare* square = GetSquareAt(col, row);
    // The walk also visits squares beside and beyond the grid; they hold nothing to hit.
    if (!square) return false;
    const float seg_lo = std::fmin(a.y, b.y), seg_hi = std::fmax(a.y, b.y);
    for (int32_t i : square->boundary_edges) {
        const AIGraphBoundaryEdge& edge = m_boundary_edges[size_t(i)];
        if (!Crosses2D(a, b, edge.start, edge.end)) continue;
        // The height ranges of segment and edge may be up to 1.9 m apart and still meet, so a
        // boundary on another floor does not block. For a segment at height 0, an edge at 1.5
        // blocks and one at 3 does not.
        if (seg_lo <= std::fmax(edge.start.y, edge.end.y) + kEdgeHeightSlack &&
            std::fmin(edge.start.y, edge.end.y) <= seg_hi + kEdgeHeightSlack)
            return true;
    }
    for (int32_t i : square->dynamic_edges) {
        const AIGraphDynamicEdge& edge = m_dynamic_edges[size_t(i)];
        // Dynamic edges can be switched off and have a height of their own, so no slack is added:
        // one standing at 0 with height 2 lets a segment at 2.5 pass above it.
        if (!edge.enabled || !Crosses2D(a, b, edge.start, edge.end)) continue;
        const float bottom = std::fmin(edge.start.y, edge.end.y);
        if (seg_lo <= bottom + edge.height && bottom <= seg_hi) return true;
    }
    return false;
}

bool AIPathGraph::TestSquarePoints(const VECTOR3& a, const VECTOR3& b, int col, int row, float radius,
                                   const VECTOR3* ignore1, const VECTOR3* ignore2) const
{
    const AIGraphSquare* square = GetSquareAt(col, row);
    if (!square) return false;
    float ux = b.x - a.x, uz = b.z - a.z;
    const float length_sq = ux * ux + uz * uz;
    // Also keeps the division below away from zero. So short a segment hits no boundary point,
    // however near one is.
    if (length_sq <= kShortSegmentSq) return false;
    const float inv = 1.0f / std::sqrt(length_sq);
    ux *= inv;
    uz *= inv;
    for (const VECTOR3& p : square->boundary_points) {
        // Points around either ignored position do not block, so a walker can start from or head
        // for something that stands at the boundary itself.
        const bool ignored = Within(ignore1, p, radius) || Within(ignore2, p, radius);
        const float vx = p.x - a.x, vz = p.z - a.z;
        const float m = std::sqrt(vx * vx + vz * vz);
        // Within the radius of the start. For a radius of zero or more this also catches m = 0, so
        // the divisions by m below are sound.
        if (m <= radius) {
            if (!ignored) return true;
            continue;
        }
        // Behind the start, seen along the segment.
        if (ux * (vx / m) + uz * (vz / m) < 0.0f) continue;
        // The sideways distance of the point from the line through a and b.
        const float w = std::fabs(m * ((vx / m) * uz - (vz / m) * ux));
        if (w > radius) continue;
        // On a segment 5 long, a point 3 ahead and 1 aside has m squared 10 and w squared 1, and
        // 25 >= 11, so it counts once the radius is at least 1. Points that do not pass are
        // measured from b instead, there with height included.
        if (length_sq >= w * w + m * m) {
            if (!ignored) return true;
        } else if (tvk::nav::DistanceSq3(p, b) <= radius * radius && !ignored) {
            return true;
        }
    }
    return false;
}

// True means that something is in the way, or that `a` lies outside the grid; false means a clear
// line.
bool AIPathGraph::FullLineTest2D(const VECTOR3& a, const VECTOR3& b) const
{
    auto test = [&] {
        return WalkSquares(a, b, [&](int col, int row) { return TestSquareEdges(a, b, col, row); });
    };
    return tvk::Recorded(false, test, [&](tvk::NavQuery& q, bool answer) {
        q.kind = tvk::NavQueryKind::LineTest;
        q.a = a;
        q.b = b;
        q.answer.hit = answer;
    });
}

bool AIPathGraph::FullLineTest2Dr(const VECTOR3& a, const VECTOR3& b, float radius, const VECTOR3* ignore1,
                                  const VECTOR3* ignore2) const
{
    auto test = [&] {
        // The edges come first, as a crossed edge blocks at any radius. Only a clear line needs
        // the second walk, which looks for boundary points closer than the radius.
        if (FullLineTest2D(a, b)) return true;
        return WalkSquares(a, b, [&](int col, int row) {
            return TestSquarePoints(a, b, col, row, radius, ignore1, ignore2);
        });
    };
    return tvk::Recorded(false, test, [&](tvk::NavQuery& q, bool answer) {
        q.kind = tvk::NavQueryKind::LineTestRadius;
        q.a = a;
        q.b = b;
        q.radius = radius;
        q.has_ignore1 = ignore1 != nullptr;
        q.has_ignore2 = ignore2 != nullptr;
        if (ignore1) q.ignore1 = *ignore1;
        if (ignore2) q.ignore2 = *ignore2;
        q.answer.hit = answer;
    });
}

bool AIPathGraph::FullRayCast2D(const VECTOR3& origin, const VECTOR3& dir, float* t) const
{
    auto cast = [&] {
        bool hit = false;
        float nearest = kNoRayHit;
        // Goes through all boundary edges instead of the grid, since a ray has no end to walk to.
        // Heights and dynamic edges are not considered.
        for (const AIGraphBoundaryEdge& edge : m_boundary_edges) {
            const VECTOR3& p = edge.start;
            const VECTOR3& q = edge.end;
            const float sp = dir.x * (origin.z - p.z) + dir.z * (p.x - origin.x);
            const float sq = dir.x * (origin.z - q.z) + dir.z * (q.x - origin.x);
            if (!((sp <= 0.0f && sq >= 0.0f) || (sp >= 0.0f && sq <= 0.0f))) continue;
            const float denominator = dir.x * (q.z - p.z) - dir.z * (q.x - p.x);
            // Nearly parallel edges are skipped, as the division below would be unstable. Neither
            // vector is normalised, so a very short `dir` can fall under this limit as well.
            if (!(std::fabs(denominator) > kParallel)) continue;
            // The distance in multiples of `dir`, so it is in metres only for a unit direction.
            // From the origin with `dir` (2, 0), an edge at x = 6 from z = -1 to 1 gives 12 / 4 =
            // 3.
            const float along = ((q.x - p.x) * (origin.z - p.z) + (q.z - p.z) * (p.x - origin.x)) / denominator;
            if (!(along >= 0.0f)) continue;
            // A caller that does not ask for the distance needs only the fact of a hit, so the
            // first one ends the search; otherwise all edges are compared for the nearest.
            if (!t) return true;
            if (!hit || along < nearest) nearest = along;
            hit = true;
        }
        if (t) *t = hit ? nearest : kNoRayHit;
        return hit;
    };
    return tvk::Recorded(false, cast, [&](tvk::NavQuery& q, bool answer) {
        q.kind = tvk::NavQueryKind::RayCast;
        q.a = origin;
        q.b = dir;
        q.wants_t = t != nullptr;
        q.answer.hit = answer;
        if (t) q.answer.t = *t;
    });
}
