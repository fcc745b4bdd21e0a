// Target selection along the path and the sideways offset of the target.
//
// The node index and look-ahead only ever name nodes of the held path: every step that moves them
// past its end takes the last node instead.
#include <algorithm>
#include <cmath>

#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBehaviourMoves.h"
#include "ai/behaviour/AIBehaviourPath.h"
#include "ai/behaviour/AIBot.h"
#include "ai/navigation/PathFinder.h"
#include "ai/navigation/PathFunctions.h"
#include "ai/navigation/PathGraph.h"
#include "world/World.h"

namespace {

// A node this much higher or lower than the bot is out of its sight.
constexpr float kHiddenHeight = 2.0f;
constexpr float kLineRadius = 0.5f;
constexpr float kOffsetLineRadius = 0.4f;
constexpr float kNearSq = 1.0f;
constexpr float kShortestHalving = 0.2f;
constexpr float kProbeStep = 0.05f;
constexpr float kShortestSegment = 0.01f;
constexpr float kFarthestOffsetTarget = 5.0f;
constexpr float kRoomStep = 0.1f;
// Bots ahead within this range and cone are in the way; the avoid offset moves this fast (m/s).
constexpr float kAvoidRange = 12.0f;
constexpr float kAvoidCos = 0.9f;
constexpr float kAvoidRate = 10.0f;

AIPathGraph* Graph()
{
    AIPathFunctions* functions = AIPathFunctions::GetInstance();
    return functions ? functions->GetPathGraph() : nullptr;
}

}  // namespace

int32_t AIBehaviourPath::NodeCount() const { return m_path ? m_path->nodes.GetCount() : 0; }

// Needs a held path with at least one node. An index below 0 gives the first node and one past the
// end the last: with 5 nodes, 7 gives node 4.
const VECTOR3& AIBehaviourPath::Node(int32_t index) const
{
    return m_path->nodes[std::clamp(index, 0, NodeCount() - 1)].position;
}

bool AIBehaviourPath::CrossesAvoidZone(const VECTOR3& point) const
{
    const AI* ai = GetOwner();
    return ai && IsSegmentInAvoidZones(GetBot()->GetPosition(), point, ai->AvoidZones());
}

// Avoid zones block only when the flag asks for it, and without a graph nothing else can. Height
// plays no part until IsHidden adds it.
bool AIBehaviourPath::IsBlocked(const VECTOR3& point) const
{
    if ((m_flags & kFlagAvoidZones) && CrossesAvoidZone(point)) return true;
    const AIPathGraph* graph = Graph();
    if (!graph) return false;
    const VECTOR3& first = Node(0);
    const VECTOR3& last = Node(NodeCount() - 1);
    return graph->FullLineTest2Dr(GetBot()->GetPosition(), point, kLineRadius, &first, &last);
}

bool AIBehaviourPath::IsHidden(const VECTOR3& point) const
{
    return IsBlocked(point) || std::fabs(GetBot()->GetPosition().y - point.y) >= kHiddenHeight;
}

// Avoid zones count here whatever the flags say, but the line is narrower than the one IsBlocked
// tests.
bool AIBehaviourPath::IsFree(const VECTOR3& point) const
{
    if (CrossesAvoidZone(point)) return false;
    const AIPathGraph* graph = Graph();
    return !graph || !graph->FullLineTest2Dr(GetBot()->GetPosition(), point, kOffsetLineRadius, nullptr, nullptr);
}

// Leaves kEndVisible in m_look_ahead, so later SelectTarget calls come straight back here until
// something else is put there.
AIBehaviourPath::Selection AIBehaviourPath::SelectLast()
{
    m_look_ahead = kEndVisible;
    Selection selection;
    selection.point = Node(NodeCount() - 1);
    selection.last = true;
    return selection;
}

// A search finds the last gap in the view of the nodes ahead, halving creeps from the last visible
// node toward the hidden one, and probing waits for a point just past the spot found. One call can
// fall through several of these blocks, so their order matters.
AIBehaviourPath::Selection AIBehaviourPath::SelectTarget()
{
    const int32_t n = NodeCount();
    const VECTOR3 position = GetBot()->GetPosition();
    if (m_look_ahead == kEndVisible || m_node >= n - 1) return SelectLast();
    if (m_node < 0) m_node = 0;
    Selection selection;

    if (m_look_ahead == kSearch) {
        const int32_t start = m_node;
        bool in_view = true;
        // Each hidden node that follows a visible one overwrites m_look_ahead, so the last gap
        // wins. From node 0, with 3 and 5 hidden and 5 the last node, it ends at 5 and m_node
        // becomes 4; were 5 visible, the hidden 3 would not matter and the last node would be the
        // target.
        for (int32_t j = m_node + 1; j < n; ++j) {
            if (IsHidden(Node(j))) {
                if (in_view) m_look_ahead = j;
                in_view = false;
                continue;
            }
            in_view = true;
            if (m_path->nodes[j].obj_connection) {
                m_look_ahead = kSpecialFound;
                m_node = j;
                break;
            }
        }
        if (m_look_ahead == kSpecialFound) {
            m_mode = kModeSpecialNode;
            selection.point = Node(m_node);
            return selection;
        }
        if (m_look_ahead == kSearch || in_view) return SelectLast();
        m_node = m_look_ahead - 1;
        // The same gap was found again after a probe: the segment start already reached is kept
        // and only the end goes back to the hidden node, so the target does not fall back to
        // m_node.
        if (m_node == start && (m_mode & kModeProbing)) {
            m_segment_end = Node(m_look_ahead);
            m_segment_length = mtDistance2D(m_segment_start, m_segment_end);
        } else {
            m_segment_start = Node(m_node);
            m_segment_end = Node(m_look_ahead);
            m_segment_length = mtDistance2D(m_segment_start, m_segment_end);
            m_segment_direction = m_segment_length < kShortestSegment
                                      ? VECTOR3(0.0f, 0.0f, 0.0f)
                                      : (m_segment_end - m_segment_start) * (1.0f / m_segment_length);
        }
        m_mode = uint8_t((m_mode & ~kModeProbing) | kModeHalving);
    }

    if (m_mode & kModeProbing) {
        // Within 1 m of the probe point the bot stops waiting for a view and makes for the next
        // node; the node-by-node block below runs in this same call.
        if (mtDistanceSq2D(position, m_segment_end) < kNearSq) {
            if (++m_node >= n - 1) return SelectLast();
            m_mode = uint8_t((m_mode & ~kModeProbing) | kModeNodeByNode);
        } else if (IsBlocked(m_segment_end)) {
            selection.point = m_segment_start;
            return selection;
        } else {
            m_look_ahead = kSearch;
            selection.point = m_segment_end;
            selection.moved = true;
            return selection;
        }
    }

    if (m_mode & kModeHalving) {
        // Each pass keeps the half that holds the edge of the view, and a visible middle ends the
        // call, so the target moves once per call at most. With every middle of a 3 m segment
        // blocked, the tries lie at 1.5, 0.75, 0.375 and 0.1875 m, and the last length is under
        // the 0.2 m limit.
        while (m_segment_length > kShortestHalving) {
            const VECTOR3 middle = (m_segment_start + m_segment_end) * 0.5f;
            m_segment_length *= 0.5f;
            if (IsBlocked(middle)) {
                m_segment_end = middle;
                continue;
            }
            m_segment_start = middle;
            selection.point = middle;
            selection.moved = true;
            return selection;
        }
        // The target rests on the last visible spot while the probe lies 0.05 m beyond it, toward
        // the hidden node.
        m_segment_end = m_segment_start + m_segment_direction * kProbeStep;
        m_mode = uint8_t((m_mode & ~kModeHalving) | kModeProbing);
        selection.point = m_segment_start;
        return selection;
    }

    if (m_mode & kModeNodeByNode) {
        m_segment_end = Node(m_node);
        if (mtDistanceSq2D(position, m_segment_end) < kNearSq) {
            m_look_ahead = ++m_node;
            if (m_node >= n - 1) return SelectLast();
        }
        if (!IsBlocked(Node(m_node))) {
            m_mode = uint8_t(m_mode & ~kModeNodeByNode);
            m_look_ahead = kSearch;
            selection.moved = true;
        }
        selection.point = m_segment_end;
        return selection;
    }

    selection.point = Node(m_node);
    return selection;
}

// Smooth noise that repeats its entries every 16 units; entry k + 1 is read too, so the table
// needs 17. With y = 18.5, k is 2 and s is 0.5, which gives the mean of entries 2 and 3.
float AIBehaviourPath::Wander(float x) const
{
    const float y = m_wander_phase + x;
    const float whole = std::floor(y);
    const int32_t k = int32_t(int64_t(whole) & 15);
    const float t = y - whole;
    const float s = (3.0f - 2.0f * t) * t * t;
    return m_wander_table[k] * (1.0f - s) + m_wander_table[k + 1] * s;
}

void AIBehaviourPath::ApplySideOffset(float dt)
{
    const bool wander = (m_flags & kFlagWander) && m_params && m_params->deflections_allowed;
    const bool avoid = (m_flags & kFlagAvoidBots) != 0;
    if ((!wander && !avoid) || !m_params) return;
    const VECTOR3 position = GetBot()->GetPosition();
    const float dx = m_target.x - position.x, dz = m_target.z - position.z;
    // The lower limit keeps the divisions by d finite when the bot stands on the target. A target
    // along +z gives the side axis +x.
    float d = std::max(std::sqrt(dx * dx + dz * dz), kShortestSegment);
    m_side_axis = VECTOR3(dz / d, 0.0f, -dx / d);

    // The wander fades out close to the arrival point and far from it. With r = 4, f = 10 and s =
    // 20, e = 3 gives (3 - 2) / 2 = 0.5, e from 4 to 10 gives 1, and e = 15 gives 1 - 5 / 10 =
    // 0.5. As s is tested before f, equal values do not divide by zero.
    const float e = d - m_arrival_distance;
    const float r = m_params->reduce_deflections, s = m_params->start_deflections, f = m_params->full_deflections;
    float factor = 1.0f;
    if (e < r * 0.5f) {
        factor = 0.0f;
    } else if (e < r) {
        factor = (e - r * 0.5f) / (r * 0.5f);
    } else if (e > s) {
        factor = 0.0f;
    } else if (e > f) {
        factor = 1.0f - (e - f) / (s - f);
    }
    // The factor above needed the full distance, so the target is pulled in only now; it also
    // takes the bot's height.
    if (d > kFarthestOffsetTarget) {
        m_target = position + VECTOR3(dx / d, 0.0f, dz / d) * kFarthestOffsetTarget;
        d = kFarthestOffsetTarget;
    }
    const float room = d * m_params->deflections_scale * 0.5f;
    // The room changes by 0.1 m a call, whatever dt is, but one above the limit is cut to it at
    // once. With a limit of 1 m, a free 0.5 m grows to 0.6 only if that spot is free too.
    auto grow = [&](float& side_room, float sign) {
        const VECTOR3 axis = m_side_axis * sign;
        if (side_room > room) {
            side_room = room;
            if (!IsFree(m_target + axis * side_room)) side_room = std::max(side_room - kRoomStep, 0.0f);
        } else if (!IsFree(m_target + axis * side_room)) {
            side_room = std::max(side_room - kRoomStep, 0.0f);
        } else {
            const float candidate = std::min(side_room + kRoomStep, room);
            if (IsFree(m_target + axis * candidate)) side_room = candidate;
        }
    };
    grow(m_left_room, 1.0f);
    grow(m_right_room, -1.0f);

    // A bot in the way is passed on the left, as far as there is room (a metre at least); the
    // offset eases back once the way is clear.
    float offset = m_avoid_offset;
    bool passing = false;
    if (avoid) {
        const AI* ai = GetOwner();
        passing = ai && ai->GetPredictedBotInCollision(GetBot(), m_params->avoid_radius, kAvoidRange, kAvoidCos);
        m_avoid_offset = mtApproach(m_avoid_offset, passing ? std::max(m_left_room, 1.0f) : 0.0f, kAvoidRate, dt);
        if (passing) offset = m_avoid_offset;
    }
    if (wander && !passing) {
        const World* world = World::GetWorld();
        const float w = Wander((world ? world->GetTimeValue() : 0.0f) * m_params->deflections_frequency);
        m_wander_value = w;
        // w = 1 leans fully left and w = 0 fully right. With 1 m on the left, 0.4 m on the right
        // and w = 0.5, the offset is 0.3 m before the factor.
        offset = (w * m_left_room - (1.0f - w) * m_right_room) * factor;
    }
    m_target = m_target + m_side_axis * offset;
}
