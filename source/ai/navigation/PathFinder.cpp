/*
 * Finds paths by a search that begins at the goal and ends when the start is taken from the open
 * list, then follows the stored parents forward to list the nodes. The position calls first snap
 * both ends to graph points and may answer with a straight line instead; the zone calls also scale
 * link costs by where the point being expanded lies. Search state is split between the graph's
 * points (search number, parent, distance) and the finder (open list, taken marks), so the steps
 * of one search must be read before the next begins.
 */
#include "ai/navigation/PathFinder.h"

#include <algorithm>
#include <cmath>

#include "ai/navigation/NavigationRecorder.h"
#include "ai/navigation/PathGraph.h"

namespace {

constexpr int32_t kOpenListMiddle = AIPathFinder::kOpenListSize / 2;
// A point reached again must be cheaper by more than this (metres) to be queued again.
constexpr float kImprovementMargin = 0.01f;
// Distance words are tenths of a metre.
constexpr float kDistanceWordUnit = 0.1f;
// A weight of w makes passing through the point cost w / 2 metres more.
constexpr float kWeightCost = 0.5f;
// Links leaving an area the path should keep to (or entering one to avoid) cost this much more.
constexpr float kAreaPenaltyFactor = 100.0f;
// Without a search: ends closer than this (3D) and less than kShortCutHeight apart in height.
constexpr float kShortCutDistanceSq = 100.0f;
constexpr float kShortCutHeight = 1.0f;
constexpr float kLineTestRadius = 0.25f;
// How far below a position the snapping also looks for the ground.
constexpr float kSnapDrop = 1.0f;

// Indexed by AIPathFinderResult, so the order must follow the enum's values 0 to 6.
const char* const kResultTexts[] = {
    "Path: OK",
    "Path: Target not reachable",
    "Path: Path blocked",
    "Path: Source out of path",
    "Path: Target out of path",
    "Path: High stack overflow",
    "Path: Low stack overflow",
};

// Ground outside the zone is dear but not forbidden: a 2 m link followed from there counts as 200
// m. A null zone penalises nothing.
float ZoneFactor(const void* context, const VECTOR3& position)
{
    const auto* zone = static_cast<const AIGraphZoneArea*>(context);
    return !zone || zone->PointInZone(position) ? 1.0f : kAreaPenaltyFactor;
}

float AvoidZonesFactor(const void* context, const VECTOR3& position)
{
    const auto* zones = static_cast<const TArray<SAIAvoidZone>*>(context);
    if (!zones) return 1.0f;
    // Overlapping zones do not add up; the first one that contains the position decides.
    for (int32_t i = 0; i < zones->GetCount(); ++i)
        if ((*zones)[i].Contains(position)) return kAreaPenaltyFactor;
    return 1.0f;
}

}  // namespace

bool SAIAvoidZone::Contains(const VECTOR3& position) const
{
    if (type == TYPE_OFF) return false;
    const VECTOR3 d = position - centre;
    const float distance_sq = mtDot(d, d);
    // The negated test also puts a NaN distance outside; a position exactly on the rim is inside.
    if (!(distance_sq <= radius * radius)) return false;
    if (type == TYPE_SPHERE) return true;
    // At the centre itself there is no direction to compare: not inside the cone.
    if (!(distance_sq > 0.0f)) return false;
    // The direction is not normalised here, so the limit is a cosine only if it has unit length:
    // 0.5 then admits positions less than 60 degrees off the axis.
    return mtDot(direction, d / std::sqrt(distance_sq)) > cos_limit;
}

AIPathFinder::AIPathFinder(AIPathGraph* graph) : m_graph(graph), m_open(new OpenEntry[kOpenListSize]) {}

AIPathFinder::~AIPathFinder() = default;

const char* AIPathFinder::TranslateResult(int32_t result)
{
    if (result < 0 || result > AIPFR_LOW_STACK_OVERFLOW) return "Path: Unknown error";
    return kResultTexts[result];
}

// Sets the code alone; the direct flag keeps its earlier value, so read it only after an answer of
// 0.
int AIPathFinder::Fail(AIPathResult& result, int32_t code)
{
    result.result = code;
    return -1;
}

// ---- Open list

void AIPathFinder::LQ_Reset()
{
    m_bottom = m_top = kOpenListMiddle;
    // A new round number voids the earlier taken marks without a pass over the array.
    if (++m_round == 0) {
        // After four billion rounds the marks could match again: start them afresh.
        std::fill(m_taken.begin(), m_taken.end(), 0u);
        m_round = 1;
    }
}

void AIPathFinder::MarkTaken(int32_t point)
{
    if (point < 0) return;
    // Sized to the graph before each search; only the list's own users reach past it.
    if (size_t(point) >= m_taken.size()) m_taken.resize(size_t(point) + 1, 0u);
    m_taken[size_t(point)] = m_round;
}

// Keeps the ring sorted, so a new entry goes straight onto either end or is placed by binary
// search. Equal ends mean empty, which leaves room for 2047 entries; one more answers false.
bool AIPathFinder::LQ_AddItem(int32_t point, float cost)
{
    if (m_top == m_bottom) {
        m_bottom = kOpenListMiddle;
        Slot(kOpenListMiddle) = {point, cost};
        m_top = kOpenListMiddle + 1;
        return true;
    }
    if (cost <= Slot(m_top - 1).cost) {
        Slot(m_top) = {point, cost};
        m_top = Wrap(m_top + 1);
        // When top meets bottom here the entry is already written and the ring reads as empty, so
        // after false the list needs a reset.
        return m_top != m_bottom;
    }
    if (cost >= Slot(m_bottom).cost) {
        const int32_t below = Wrap(m_bottom - 1);
        if (below == m_top) return false;
        Slot(below) = {point, cost};
        m_bottom = below;
        return true;
    }
    // Costs fall from bottom to top: find the first entry (from bottom) cheaper than the new one.
    const int32_t count = LQ_Count();
    // Take costs 9, 7, 4, 2 and a new 5: offset 2 (cost 4) lowers hi to 2, offset 1 (cost 7)
    // raises lo to 2, and the boundary is 2.
    int32_t lo = 0;
    int32_t hi = count;
    while (lo < hi) {
        const int32_t mid = (lo + hi) / 2;
        if (Slot(m_bottom + mid).cost >= cost) lo = mid + 1;
        else hi = mid;
    }
    const int32_t boundary = lo;
    // The shorter side moves. In that example 4 and 2 shift one slot toward top and 5 lands at
    // offset 2.
    if (count - boundary <= boundary) {
        for (int32_t i = count; i > boundary; --i) Slot(m_bottom + i) = Slot(m_bottom + i - 1);
        Slot(m_bottom + boundary) = {point, cost};
        m_top = Wrap(m_top + 1);
        return m_top != m_bottom;
    }
    // A new 8 has boundary 1: only the 9 moves, to the slot below bottom, and 8 takes offset 0.
    // Bottom changes last because the offsets count from its old value.
    for (int32_t i = -1; i < boundary - 1; ++i) Slot(m_bottom + i) = Slot(m_bottom + i + 1);
    Slot(m_bottom + boundary - 1) = {point, cost};
    m_bottom = Wrap(m_bottom - 1);
    return m_bottom != m_top;
}

// False leaves both outputs as they were, and Search takes it as having run out of points to
// expand.
bool AIPathFinder::LQ_RemoveTop(int32_t& point, float& cost)
{
    while (m_top != m_bottom) {
        m_top = Wrap(m_top - 1);
        const OpenEntry entry = Slot(m_top);
        // Only a point's cheapest entry counts: the dearer ones come later and are dropped.
        if (entry.point == -1 || IsTaken(entry.point)) continue;
        MarkTaken(entry.point);
        point = entry.point;
        cost = entry.cost;
        return true;
    }
    return false;
}

// ---- Search

void AIPathFinder::NextSearchId()
{
    if (m_search_id == 0 || m_search_id == 255) {
        // A restart: no point may still carry a number of an earlier round.
        for (AIGraphPoint& p : m_graph->GetAIGraphPoints()) p.SetSearch(0, p.GetSearchParent(), p.GetSearchDistance());
        m_search_id = 1;
    } else {
        ++m_search_id;
    }
    if (m_taken.size() < m_graph->GetAIGraphPoints().size()) m_taken.resize(m_graph->GetAIGraphPoints().size(), 0u);
}

int AIPathFinder::Search(int start, int goal, uint8_t stamp, AIPathResult& result, AreaFactor factor,
                         const void* context)
{
    NextSearchId();
    const uint8_t id = m_search_id;
    LQ_Reset();
    LQ_AddItem(goal, 0.0f);
    // A distance of 0 keeps the goal from being queued again, and it has no next step, hence
    // parent -1.
    m_graph->GetPoint(goal).SetSearch(id, -1, 0);

    int32_t g = -1;
    float c = 0.0f;
    while (LQ_RemoveTop(g, c)) {
        // The search ends when the start is taken, not when it is first reached, since a cheaper
        // way to it may still turn up in between.
        if (g == start) return 0;
        const AIGraphPoint& from = m_graph->GetPoint(g);
        if (!from.HasLinkList()) continue;
        // A weight of 4 adds 2 m to each link followed from this point.
        const float m = stamp != 0 ? float(from.GetWeight(stamp)) * kWeightCost : 0.0f;
        const float k = factor ? factor(context, from.GetPosition()) : 1.0f;
        for (int i = 0; i < from.GetLinkCount(); ++i) {
            const AIGraphLink& link = from.GetLink(i);
            if (!m_graph->IsValidPoint(link.target)) continue;
            AIGraphPoint& t = m_graph->GetPoint(link.target);
            // Locked points are not entered through links, so a locked start ends as not
            // reachable, while a locked goal is still expanded because it was queued directly.
            if (t.IsLocked()) continue;
            const float length = kDistanceWordUnit * float(link.distance);
            // Only the length is scaled. A distance word of 35 is 3.5 m: with c = 10 and m = 2 the
            // plain rule gives 15.5, a factor of 100 gives 362.
            const float n = factor ? length * k + c + m : (m + c) + length;
            // Against a stored word of 155 (15.5 m), a cost of 15.4 is queued, but 15.495 is not,
            // as the margin lifts it to 15.505.
            if (t.GetSearchId() == id && !(n + kImprovementMargin < kDistanceWordUnit * float(t.GetSearchDistance())))
                continue;
            if (!LQ_AddItem(link.target, n)) return Fail(result, AIPFR_LOW_STACK_OVERFLOW);
            t.SetSearch(id, int16_t(g), AIGraphPoint::PackDistanceWord(n));
        }
    }
    return Fail(result, AIPFR_TARGET_NOT_REACHABLE);
}

// Adds the start and the steps before the goal; callers append the goal themselves. Equal ends add
// nothing.
void AIPathFinder::AppendSearchedSteps(int start, int goal, AIPathResult& result) const
{
    // Parents come from this search only, but a bound keeps a damaged chain from looping.
    int h = start;
    for (int steps = 0; h != goal && m_graph->IsValidPoint(h) && steps < m_graph->GetPointCount(); ++steps) {
        const AIGraphPoint& p = m_graph->GetPoint(h);
        const int parent = p.GetSearchParent();
        result.nodes.Add({h, p.GetPosition(), p.GetObjConnectedPoint() == parent});
        h = parent;
    }
}

int AIPathFinder::FindPath(int start, int goal, float, uint8_t stamp, AIPathResult& result, uint8_t)
{
    auto find = [&] {
        result.nodes.Clear();
        if (!m_graph->IsValidPoint(start)) return Fail(result, AIPFR_SOURCE_OUT_OF_PATH);
        if (!m_graph->IsValidPoint(goal)) return Fail(result, AIPFR_TARGET_OUT_OF_PATH);
        // Equal ends need no search and give a path of one node.
        if (start != goal && Search(start, goal, stamp, result, nullptr, nullptr) != 0) return -1;
        AppendSearchedSteps(start, goal, result);
        result.nodes.Add({goal, m_graph->GetPoint(goal).GetPosition(), false});
        result.direct = 0;
        result.result = AIPFR_OK;
        return 0;
    };
    return tvk::Recorded(false, find, [&](tvk::NavQuery& q, int answer) {
        q.kind = tvk::NavQueryKind::FindPathPoints;
        q.start = start;
        q.goal = goal;
        q.stamp = stamp;
        tvk::TakeSearchAnswer(result, answer, q.answer);
    });
}

// The exact positions frame the graph points: a route over points 5, 8, 2 gives five nodes, from,
// 5, 8, 2, to. Equal ends give three.
int AIPathFinder::SearchedPath(const VECTOR3& from, const VECTOR3& to, int start, int goal, uint8_t stamp,
                               AIPathResult& result, AreaFactor factor, const void* context)
{
    if (start != goal && Search(start, goal, stamp, result, factor, context) != 0) return -1;
    result.nodes.Add({start, from, false});
    AppendSearchedSteps(start, goal, result);
    result.nodes.Add({goal, m_graph->GetPoint(goal).GetPosition(), false});
    result.nodes.Add({goal, to, false});
    result.direct = 0;
    result.result = AIPFR_OK;
    return 0;
}

// Appends without clearing, so callers empty the nodes first.
bool AIPathFinder::DummyPath(const VECTOR3& from, const VECTOR3& to, AIPathResult& result)
{
    result.nodes.Add({-1, from, false});
    result.nodes.Add({-1, to, false});
    result.direct = 1;
    result.result = AIPFR_OK;
    return true;
}

int AIPathFinder::FindPath(const VECTOR3& from, const VECTOR3& to, float, uint8_t stamp, AIPathResult& result,
                           float snap, uint8_t)
{
    auto find = [&] {
        result.nodes.Clear();
        int start = -1;
        int goal = -1;
        // Resetting to -1 leaves one sign of a miss, whatever the call wrote.
        if (!m_graph->FindPointSafeVertical(from, start, snap, kSnapDrop)) start = -1;
        if (!m_graph->FindPointSafeVertical(to, goal, snap, kSnapDrop)) goal = -1;

        // With only the start off the graph the straight line is taken untested; the line test
        // decides only when both ends are off it.
        if (start == -1) {
            if (goal != -1) {
                DummyPath(from, to, result);
                return 0;
            }
            if (m_graph->FullLineTest2Dr(from, to, kLineTestRadius, &from, &to))
                return Fail(result, AIPFR_SOURCE_OUT_OF_PATH);
            DummyPath(from, to, result);
            return 0;
        }
        if (goal == -1) return Fail(result, AIPFR_TARGET_OUT_OF_PATH);

        const VECTOR3 d = to - from;
        if (std::fabs(from.y - to.y) < kShortCutHeight && mtDot(d, d) < kShortCutDistanceSq &&
            !m_graph->FullLineTest2Dr(from, to, kLineTestRadius, &from, &to)) {
            // The short cut keeps the point indices, unlike DummyPath, which stores -1.
            result.nodes.Add({start, from, false});
            result.nodes.Add({goal, to, false});
            result.direct = 1;
            result.result = AIPFR_OK;
            return 0;
        }
        return SearchedPath(from, to, start, goal, stamp, result, nullptr, nullptr);
    };
    return tvk::Recorded(true, find, [&](tvk::NavQuery& q, int answer) {
        q.kind = tvk::NavQueryKind::FindPath;
        q.a = from;
        q.b = to;
        q.radius = snap;
        q.stamp = stamp;
        tvk::TakeSearchAnswer(result, answer, q.answer);
    });
}

// Differs from the position FindPath: a start off the graph gives the straight line even when the
// goal is off it too, and near ends get no short cut that would bypass the zone costs.
int AIPathFinder::FindPathWithArea(const VECTOR3& from, const VECTOR3& to, uint8_t stamp, AIPathResult& result,
                                   float snap, AreaFactor factor, const void* context)
{
    result.nodes.Clear();
    int start = -1;
    int goal = -1;
    if (!m_graph->FindPointSafeVertical(from, start, snap, kSnapDrop)) start = -1;
    if (!m_graph->FindPointSafeVertical(to, goal, snap, kSnapDrop)) goal = -1;
    if (start == -1) {
        DummyPath(from, to, result);
        return 0;
    }
    if (goal == -1) return Fail(result, AIPFR_TARGET_OUT_OF_PATH);
    return SearchedPath(from, to, start, goal, stamp, result, factor, context);
}

int AIPathFinder::FindPathInZone(const VECTOR3& from, const VECTOR3& to, float, const AIGraphZoneArea* zone,
                                 uint8_t stamp, AIPathResult& result, float snap, uint8_t)
{
    return FindPathWithArea(from, to, stamp, result, snap, &ZoneFactor, zone);
}

int AIPathFinder::FindPathAvoidZones(const VECTOR3& from, const VECTOR3& to, float, uint8_t stamp,
                                     AIPathResult& result, float snap, uint8_t, const TArray<SAIAvoidZone>* zones)
{
    return FindPathWithArea(from, to, stamp, result, snap, &AvoidZonesFactor, zones);
}

// Reads the lengths stored at the point of the first position and does not search, so a pair
// stored in one direction only answers -1 in the other.
float AIPathFinder::GetPathDistance(const VECTOR3& from, const VECTOR3& to, float, bool, uint8_t)
{
    int a = -1;
    int b = -1;
    if (!m_graph->FindPoint(from, a) || !m_graph->FindPoint(to, b)) return -1.0f;
    const AIGraphPoint& p = m_graph->GetPoint(a);
    for (int i = 0; i < p.GetPathLengthCount(); ++i) {
        float length = 0.0f;
        int index = -1;
        AIGraphPoint::UnpackGraphPathLength(p.GetPathLength(i), length, index);
        if (index == b) return length;
    }
    return -1.0f;
}
