// AIPathGraph: lifecycle, the square indexation and the changes made during play.
#include "ai/navigation/PathGraph.h"

#include "ai/navigation/NavigationMath.h"
#include "ai/navigation/NavigationProgress.h"
#include "ai/navigation/NavigationRecorder.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "objects/BaseObject.h"

namespace {

constexpr float kHalfSquare = 0.5f;   // 1 / square size
constexpr float kEdgeWalkStep = 0.2f;
constexpr float kWeightHeightBand = 1.9f;
constexpr float kObjectPointRadius = 1.0f;

// trunc(f) limited to [lo, hi]; f is tested in float first, so no value can overflow the int.
int ClampedTrunc(float f, int lo, int hi)
{
    if (!(f > float(lo))) return lo;  // also not a number
    if (!(f < float(hi))) return hi;
    return std::clamp(int(f), lo, hi);
}

}  // namespace

AIPathGraph::AIPathGraph()
{
    m_dynamic_edges.reserve(64);
    m_points.reserve(256);
    m_boundary_edges.reserve(256);
    m_boundary_points.reserve(256);
}

AIPathGraph::~AIPathGraph() { Done(); }

void AIPathGraph::Init() { m_dynamic_edges.clear(); }

void AIPathGraph::Done()
{
    m_squares.clear();
    m_squares.shrink_to_fit();
    m_square_extents.clear();
    m_square_extents.shrink_to_fit();
    m_w = m_h = 0;
    m_error.clear();
    for (AIGraphPoint& point : m_points) {
        point.FreeLinks();
        point.FreePathLengths();
    }
}

bool AIPathGraph::GetSquare(const VECTOR3& position, int& col, int& row) const
{
    const float fc = (position.x - m_origin.x) * kHalfSquare;
    const float fr = (position.z - m_origin.z) * kHalfSquare;
    // trunc maps (-1, w) onto 0..w-1; anything else (not a number included) is off the grid.
    if (!(fc > -1.0f && fc < float(m_w) && fr > -1.0f && fr < float(m_h))) return false;
    col = int(fc);
    row = int(fr);
    return true;
}

const AIGraphSquare* AIPathGraph::GetSquareAt(int col, int row) const
{
    if (col < 0 || row < 0 || col >= m_w || row >= m_h) return nullptr;
    return &Square(col, row);
}

AIPathGraph::SquareRange AIPathGraph::SquaresAround(const GridShape& grid, float cx, float cz, float r)
{
    // Computed with two squares of slack each side so that truncation toward zero of values just
    // below the grid still gives column 0, as the unclamped rule does.
    const float c0 = kHalfSquare * (cx - r - grid.origin.x), c1 = kHalfSquare * (cx + r - grid.origin.x);
    const float r0 = kHalfSquare * (cz - r - grid.origin.z), r1 = kHalfSquare * (cz + r - grid.origin.z);
    if (std::isnan(c0) || std::isnan(c1) || std::isnan(r0) || std::isnan(r1)) return {0, -1, 0, -1};
    SquareRange range{ClampedTrunc(c0, -2, grid.w + 1), ClampedTrunc(c1, -2, grid.w + 1),
                      ClampedTrunc(r0, -2, grid.h + 1), ClampedTrunc(r1, -2, grid.h + 1)};
    range.col0 = std::max(range.col0, 0);
    range.row0 = std::max(range.row0, 0);
    range.col1 = std::min(range.col1, grid.w - 1);
    range.row1 = std::min(range.row1, grid.h - 1);
    return range;
}

AIPathGraph::SquareRange AIPathGraph::SquaresAround(float cx, float cz, float r) const
{
    return SquaresAround(GridShape{m_origin, m_w, m_h}, cx, cz, r);
}

bool AIPathGraph::GridForBox(const VECTOR3& min, const VECTOR3& max, GridShape& grid)
{
    if (!tvk::nav::IsFiniteVector(min) || !tvk::nav::IsFiniteVector(max) || min.x > max.x || min.z > max.z)
        return false;
    const double w = 2.0 + std::trunc((double(max.x) - min.x) * 0.5);
    const double h = 2.0 + std::trunc((double(max.z) - min.z) * 0.5);
    if (w * h > double(kMaxSquares)) return false;
    grid = GridShape{min, int32_t(w), int32_t(h)};
    return true;
}

bool AIPathGraph::EdgeSpanOverGrid(const GridShape& grid, const VECTOR3& start, const VECTOR3& dir, float length,
                                   double& t_lo, double& t_hi)
{
    t_lo = 0.0;
    t_hi = length;
    auto clip = [&t_lo, &t_hi](float from, float d, float lo, float hi) {
        if (std::fabs(d) < 1.0e-12f) {
            if (from < lo || from > hi) t_hi = -1.0;
            return;
        }
        double t0 = (double(lo) - from) / d, t1 = (double(hi) - from) / d;
        if (t0 > t1) std::swap(t0, t1);
        t_lo = std::max(t_lo, t0);
        t_hi = std::min(t_hi, t1);
    };
    clip(start.x, dir.x, grid.origin.x - kSquareSize, grid.origin.x + kSquareSize * float(grid.w + 1));
    clip(start.z, dir.z, grid.origin.z - kSquareSize, grid.origin.z + kSquareSize * float(grid.h + 1));
    return t_hi > t_lo;
}

namespace {

// The unit direction and length of an edge the indexation walks; false for one too short (or not
// finite) to walk.
bool WalkableEdge(const VECTOR3& start, const VECTOR3& end, VECTOR3& dir, float& length)
{
    dir = VECTOR3{end.x - start.x, end.y - start.y, end.z - start.z};
    length = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    if (!(length > kEdgeWalkStep) || !std::isfinite(length)) return false;
    dir *= 1.0f / length;
    return true;
}

}  // namespace

int64_t AIPathGraph::EdgeWalkSamples(const GridShape& grid) const
{
    int64_t samples = 0;
    auto add_edge = [&](const VECTOR3& start, const VECTOR3& end) {
        VECTOR3 dir;
        float length;
        double t_lo, t_hi;
        if (!WalkableEdge(start, end, dir, length) || !EdgeSpanOverGrid(grid, start, dir, length, t_lo, t_hi)) return;
        // The grid bounds the span across it, but not along the vertical: a steep edge's span is its
        // whole length, which a float can make far too large for any count.
        const double count = (t_hi - t_lo) / double(kEdgeWalkStep);
        if (!(count < double(kMaxEdgeWalkSamples))) {
            samples = kMaxEdgeWalkSamples + 1;
            return;
        }
        samples += int64_t(count) + 1;
    };
    for (const AIGraphBoundaryEdge& edge : m_boundary_edges) {
        add_edge(edge.start, edge.end);
        if (samples > kMaxEdgeWalkSamples) return samples;
    }
    for (const AIGraphDynamicEdge& edge : m_dynamic_edges) {
        add_edge(edge.start, edge.end);
        if (samples > kMaxEdgeWalkSamples) return samples;
    }
    return samples;
}

bool AIPathGraph::CreateSquareIndexation()
{
    m_squares.clear();
    m_square_extents.clear();
    m_w = m_h = 0;
    if (m_points.empty()) return true;
    // A box that is not finite and ordered, or would need too many squares, gives no grid; nor do
    // edges whose walks would take longer than any real level's.
    GridShape grid;
    if (!GridForBox(m_box_min, m_box_max, grid) || EdgeWalkSamples(grid) > kMaxEdgeWalkSamples) return false;
    m_origin = grid.origin;
    m_w = grid.w;
    m_h = grid.h;
    m_squares.resize(size_t(m_w) * size_t(m_h));
    m_square_extents.assign(m_squares.size(), SquareExtent{});

    for (int i = 0; i < GetPointCount(); ++i) {
        const AIGraphPoint& point = m_points[size_t(i)];
        const VECTOR3& p = point.GetPosition();
        const SquareRange range = SquaresAround(p.x, p.z, point.GetRadius());
        for (int row = range.row0; row <= range.row1; ++row)
            for (int col = range.col0; col <= range.col1; ++col) {
                Square(col, row).points.push_back(i);
                m_square_extents[size_t(col) + size_t(row) * size_t(m_w)].Add(p);
            }
    }
    tvk::ReportProgressSteps();

    // Outline elements outside the box (the building never makes them, a file may) go into the
    // nearest square of the grid rather than outside it.
    auto clamped_square = [this](const VECTOR3& p, int& col, int& row) {
        col = ClampedTrunc((p.x - m_origin.x) * kHalfSquare, 0, m_w - 1);
        row = ClampedTrunc((p.z - m_origin.z) * kHalfSquare, 0, m_h - 1);
    };
    for (const VECTOR3& p : m_boundary_points) {
        int col, row;
        clamped_square(p, col, row);
        Square(col, row).boundary_points.push_back(p);
    }
    tvk::ReportProgressSteps();

    // Each edge goes into its end squares and every square that a walk along it samples, so every
    // square it crosses lists it or lies in the band the line tests examine around it.
    auto enter_edge = [this, &grid, &clamped_square](const VECTOR3& start, const VECTOR3& end, bool clamp, auto&& add) {
        int c0, r0, c1, r1;
        if (clamp) {
            clamped_square(start, c0, r0);
            clamped_square(end, c1, r1);
        } else {
            if (!GetSquare(start, c0, r0)) return;
            if (!GetSquare(end, c1, r1)) c1 = r1 = -1;
        }
        add(c0, r0);
        if (c1 >= 0 && (c1 != c0 || r1 != r0)) add(c1, r1);
        VECTOR3 dir;
        float length;
        // Only samples over the grid can list the edge in a square, and an edge read from a file
        // may be of any length: the walk covers the part of it above the grid (with a square of
        // margin), at the same sample places.
        double t_lo, t_hi;
        if (!WalkableEdge(start, end, dir, length) || !EdgeSpanOverGrid(grid, start, dir, length, t_lo, t_hi)) return;
        int prev_c = c0, prev_r = r0;
        for (int64_t k = std::max<int64_t>(1, int64_t(t_lo / kEdgeWalkStep)); double(k) * kEdgeWalkStep < t_hi; ++k) {
            const float t = float(k) * kEdgeWalkStep;
            const VECTOR3 sample{start.x + dir.x * t, start.y + dir.y * t, start.z + dir.z * t};
            int c, r;
            if (clamp) clamped_square(sample, c, r);
            else if (!GetSquare(sample, c, r)) continue;
            if ((c != c0 || r != r0) && (c != c1 || r != r1) && (c != prev_c || r != prev_r)) add(c, r);
            prev_c = c;
            prev_r = r;
        }
    };
    for (int i = 0; i < int(m_boundary_edges.size()); ++i) {
        const AIGraphBoundaryEdge& edge = m_boundary_edges[size_t(i)];
        enter_edge(edge.start, edge.end, true, [&](int c, int r) {
            std::vector<int32_t>& list = Square(c, r).boundary_edges;
            if (list.empty() || list.back() != i) list.push_back(i);
        });
    }
    tvk::ReportProgressSteps();
    for (int i = 0; i < int(m_dynamic_edges.size()); ++i) {
        const AIGraphDynamicEdge& edge = m_dynamic_edges[size_t(i)];
        enter_edge(edge.start, edge.end, false, [&](int c, int r) {
            std::vector<int32_t>& list = Square(c, r).dynamic_edges;
            if (list.empty() || list.back() != i) list.push_back(i);
        });
    }
    tvk::ReportProgressSteps();
    return true;
}

bool AIPathGraph::FindObjectPoint(uint32_t object_id, int& index) const
{
    for (int i = 0; i < GetPointCount(); ++i) {
        if (m_points[size_t(i)].GetObjectId() == object_id) {
            index = i;
            return true;
        }
    }
    return false;
}

void AIPathGraph::GetStatistics(int& a, int& points, int& c, int& boundary_bytes, int& links) const
{
    a = c = 0;
    points = GetPointCount();
    boundary_bytes = int(24 * m_boundary_edges.size() + 12 * m_boundary_points.size());
    int total = 0;
    for (const AIGraphPoint& point : m_points) total += point.GetLinkCount();
    links = total / 2;
}

bool AIPathGraph::AddObjectPoint(const VECTOR3& position, BaseObject* object, uint8_t usage, int* index)
{
    return AddObjectPointAt(position, object ? object->GetID() : AIGraphPoint::kNoObject, object, usage, index);
}

bool AIPathGraph::AddObjectPointById(const VECTOR3& position, uint32_t object_id, uint8_t usage, int* index)
{
    return AddObjectPointAt(position, object_id, nullptr, usage, index);
}

bool AIPathGraph::AddObjectPointAt(const VECTOR3& position, uint32_t object_id, BaseObject* object, uint8_t usage,
                                   int* index)
{
    int n = -1;
    if (!FindPoint(position, n)) return false;
    // Links keep indices in 16 bits: a point past the limit could not be reached.
    if (GetPointCount() >= kMaxPoints) return false;
    const int new_index = GetPointCount();
    AIGraphPoint point;
    point.SetPosition(position);
    point.SetRadius(kObjectPointRadius);
    point.SetObjectId(object_id);
    if (object) point.SetObject(object);
    point.SetUsage(usage);
    const uint16_t distance =
        AIGraphPoint::PackDistanceWord(std::sqrt(tvk::nav::DistanceSq3(position, m_points[size_t(n)].GetPosition())));
    point.AddLink({int16_t(n), distance, AIGraphPoint::kConnectionLinkByte});
    m_points[size_t(n)].AddLink({int16_t(new_index), distance, AIGraphPoint::kConnectionLinkByte});
    m_points.push_back(std::move(point));
    if (index) *index = new_index;
    return true;
}

void AIPathGraph::AddConnection(int from, int to, bool mark)
{
    if (!IsValidPoint(from) || !IsValidPoint(to)) return;
    AIGraphPoint& source = m_points[size_t(from)];
    const uint16_t distance =
        AIGraphPoint::PackDistanceWord(std::sqrt(tvk::nav::DistanceSq3(source.GetPosition(), m_points[size_t(to)].GetPosition())));
    const int link = source.AddLink({int16_t(to), distance, AIGraphPoint::kConnectionLinkByte});
    // The connection index is a byte, 255 meaning none: a link beyond it cannot be marked.
    if (mark && link < AIGraphPoint::kNoConnection) source.SetObjConnection(uint8_t(link));
}

int AIPathGraph::AddDynamicEdge(const VECTOR3& start, const VECTOR3& end, float height, bool enabled)
{
    m_dynamic_edges.push_back({start, end, height, enabled});
    return int(m_dynamic_edges.size()) - 1;
}

void AIPathGraph::SwitchDynamicEdge(int index, bool enabled)
{
    if (index >= 0 && index < int(m_dynamic_edges.size())) m_dynamic_edges[size_t(index)].enabled = enabled;
}

void AIPathGraph::SetPointsUpdate(uint8_t stamp)
{
    // The weights are part of what the searches answer: a replay makes them again.
    auto change = [&] {
        for (AIGraphPoint& point : m_points) point.SetUpdate(stamp);
        return true;
    };
    tvk::Recorded(false, change, [&](tvk::NavQuery& q, bool) {
        q.kind = tvk::NavQueryKind::SetPointsUpdate;
        q.stamp = stamp;
    });
}

void AIPathGraph::SetPointsWeight(uint8_t stamp, uint8_t weight, const VECTOR3& centre, float radius)
{
    // The weights are part of what the searches answer: a replay makes them again.
    auto change = [&] {
        const SquareRange range = SquaresAround(centre.x, centre.z, radius);
        for (int row = range.row0; row <= range.row1; ++row) {
            for (int col = range.col0; col <= range.col1; ++col) {
                for (int32_t i : Square(col, row).points) {
                    AIGraphPoint& point = m_points[size_t(i)];
                    if (std::fabs(point.GetPosition().y - centre.y) < kWeightHeightBand &&
                        tvk::nav::DistanceSq3(point.GetPosition(), centre) <= radius * radius)
                        point.SetWeight(weight, stamp);
                }
            }
        }
        return true;
    };
    tvk::Recorded(false, change, [&](tvk::NavQuery& q, bool) {
        q.kind = tvk::NavQueryKind::SetPointsWeight;
        q.stamp = stamp;
        q.weight = weight;
        q.a = centre;
        q.radius = radius;
    });
}

void AIPathGraph::AddPointsWeightDec(uint8_t stamp, uint8_t centre_weight, uint8_t edge_weight, const VECTOR3& centre,
                                     float radius)
{
    // The weights are part of what the searches answer: a replay makes them again.
    auto change = [&] {
        const SquareRange range = SquaresAround(centre.x, centre.z, radius);
        if (range.empty() || !(radius > 0.0f)) return true;
        // A point of several squares is weighted once: adding per square would make large points
        // dearer than small ones at the same distance.
        std::vector<int32_t> near;
        for (int row = range.row0; row <= range.row1; ++row)
            for (int col = range.col0; col <= range.col1; ++col)
                for (int32_t i : Square(col, row).points)
                    if (tvk::nav::DistanceSq3(m_points[size_t(i)].GetPosition(), centre) <= radius * radius)
                        near.push_back(i);
        std::sort(near.begin(), near.end());
        near.erase(std::unique(near.begin(), near.end()), near.end());
        const float radius_sq = radius * radius;
        for (int32_t i : near) {
            AIGraphPoint& point = m_points[size_t(i)];
            const float d2 = tvk::nav::DistanceSq3(point.GetPosition(), centre);
            const int q = int(centre_weight) + int(d2 / radius_sq * float(int(edge_weight) - int(centre_weight)));
            const int value = std::min(255, int(point.GetWeight(stamp)) + q);
            point.SetWeight(uint8_t(std::max(0, value)), stamp);
        }
        return true;
    };
    tvk::Recorded(false, change, [&](tvk::NavQuery& q, bool) {
        q.kind = tvk::NavQueryKind::AddPointsWeightDec;
        q.stamp = stamp;
        q.weight = centre_weight;
        q.edge_weight = edge_weight;
        q.a = centre;
        q.radius = radius;
    });
}
