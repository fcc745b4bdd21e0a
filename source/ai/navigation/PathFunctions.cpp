/*
 * Runs the AI's path searches and its line, ray and cone tests over the path graph, with bots
 * taken as circles in the x-z plane. UpdatePathgraphWeights moves the weight stamp on and marks
 * the surroundings of bots under it; the searches hand that same stamp to the finder, so they go
 * by the latest update. The bot tests share one array of positions, which TakeBotPositions refills
 * unless a BotPositionsHold keeps it. The graph has to be set before Initialize, which fails
 * without one.
 */
#include "ai/navigation/PathFunctions.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ai/navigation/NavigationRecorder.h"
#include "ai/navigation/PathFunctionsBots.h"
#include "ai/navigation/PathGraph.h"
#include "ai/navigation/SwitchableObstacle.h"
#include "foundation/RndGen.h"
#include "objects/ObjectTypes.h"

AIPathFunctions* AIPathFunctions::s_this = nullptr;

namespace {

// The level objects of one type, gathered first: their handlers may add or remove objects.
std::vector<BaseObject*> LevelObjectsOfType(uint32_t type)
{
    std::vector<BaseObject*> objects;
    for (BaseObject* object = BaseObject::GetFirstObject(); object; object = BaseObject::GetNextObject())
        if (object->GetType() == type) objects.push_back(object);
    return objects;
}

// Whether a bot at p stands in the way of the segment from `from` to `to` (u0: to - from in x and
// z, with its squared length and length).
bool InTheWay(const VECTOR3& p, const VECTOR3& from, const VECTOR3& to, float ux0, float uz0, float length_sq,
              float length)
{
    const float vx = p.x - from.x;
    const float vz = p.z - from.z;
    const float l = std::sqrt(vx * vx + vz * vz);
    // A bot touching the start blocks whatever the direction, even one behind it. Returning here
    // also keeps l above zero for the divisions below.
    if (l <= AIPathFunctions::kBotRadius) return true;
    // A segment without length leads nowhere: only a bot on its start stands in the way.
    if (!(length > 0.0f)) return false;
    const float ux = ux0 / length;
    const float uz = uz0 / length;
    const float vnx = vx / l;
    const float vnz = vz / l;
    if (ux * vnx + uz * vnz < 0.0f) return false;
    // The cross product of the unit vectors times l is the bot's distance from the line. From (0,
    // 0) to (4, 0) with a bot at (3, 0.3), w is 0.3, within the radius.
    const float w = std::fabs(l * (vnx * uz - vnz * ux));
    if (w > AIPathFunctions::kBotRadius) return false;
    // The bot's nearest point on the line lies sqrt(l² - w²) from the start, so when this holds
    // that point comes before the end. In the example above, 16 >= 0.09 + 9.09.
    if (length_sq >= w * w + l * l) return true;
    const VECTOR3 d = p - to;
    return mtDot(d, d) <= AIPathFunctions::kBotRadius * AIPathFunctions::kBotRadius;
}

}  // namespace

AIPathFunctions::AIPathFunctions() { s_this = this; }

AIPathFunctions::~AIPathFunctions()
{
    // Destroying an older facade after a newer one was made must not clear the newer one's
    // pointer.
    if (s_this == this) s_this = nullptr;
}

bool AIPathFunctions::Initialize()
{
    if (!m_graph) return false;
    // Init drops every dynamic edge, so it has to precede the obstacles' Init below; afterwards it
    // would erase the walls they had just registered.
    m_graph->Init();
    if (m_graph->GetPointCount() == 0) return false;
    if (m_finder) m_finder->Init();
    for (BaseObject* object : LevelObjectsOfType(OT_AI_SWITCHABLE_OBSTACLE))
        static_cast<AISwitchableObstacle*>(object)->Init(m_graph);
    // Starting at 255 sends the first ClearPathgraphWeights through its wrap branch, which resets
    // every point before stamp 1 is used.
    m_stamp = 255;
    m_change_countdown = 0;
    return true;
}

void AIPathFunctions::AdvanceTime(float)
{
    // SetDynamicChange puts 2 here and IsDynamicChange is true only at 1, so the signal shows from
    // the next step until the one after. Callers thus see it for one whole frame, wherever in the
    // frame the change was made.
    if (m_change_countdown != 0) --m_change_countdown;
}

void AIPathFunctions::ClearPathgraphWeights()
{
    if (m_stamp == 255) {
        // Stamps in use run 1 to 255: starting again, no point may keep a weight of the last round.
        if (m_graph) m_graph->SetPointsUpdate(0);
        // The stamp never becomes 0, so the points just reset to 0 match no stamp in use until
        // they are weighted again.
        m_stamp = 1;
        return;
    }
    ++m_stamp;
}

void AIPathFunctions::UpdatePathgraphWeights(int)
{
    // The stamp moves on even without a graph or bots, which retires the old weights without a
    // walk over the points.
    ClearPathgraphWeights();
    if (!m_graph || !m_bots) return;
    for (int32_t bot = 0; bot < m_bots->GetBotCount(); ++bot) {
        if (m_bots->IsBotDeadOrHidden(bot)) continue;
        // Only this behaviour is exempt here: bots on a random path still get weights, although
        // IsConsidered passes over both kinds.
        if (m_bots->GetBotBehaviourType(bot) == tvk::NavigationBots::kBehaviourPath) continue;
        // Weights are set, not added, so bots standing close together make a point no dearer than
        // one bot does.
        m_graph->SetPointsWeight(m_stamp, kBotWeight, m_bots->GetBotPosition(bot), kBotWeightRadius);
    }
}

// ---- Searches: the finder's, with the current weight stamp

int AIPathFunctions::FindPath(const VECTOR3& from, const VECTOR3& to, float unused, AIPathResult& result, float snap,
                              uint8_t byte)
{
    // Without a finder all four searches answer -1 and leave the result untouched.
    if (!m_finder) return -1;
    return m_finder->FindPath(from, to, unused, m_stamp, result, snap, byte);
}

int AIPathFunctions::FindPath(int start, int goal, float unused, AIPathResult& result, uint8_t byte)
{
    if (!m_finder) return -1;
    return m_finder->FindPath(start, goal, unused, m_stamp, result, byte);
}

int AIPathFunctions::FindPathInZone(const VECTOR3& from, const VECTOR3& to, float unused, const AIGraphZoneArea* zone,
                                    AIPathResult& result, float snap, uint8_t byte)
{
    if (!m_finder) return -1;
    return m_finder->FindPathInZone(from, to, unused, zone, m_stamp, result, snap, byte);
}

int AIPathFunctions::FindPathAvoidZones(const VECTOR3& from, const VECTOR3& to, float unused, AIPathResult& result,
                                        float snap, uint8_t byte, const TArray<SAIAvoidZone>* zones)
{
    if (!m_finder) return -1;
    return m_finder->FindPathAvoidZones(from, to, unused, m_stamp, result, snap, byte, zones);
}

// ---- Bot-aware tests

bool AIPathFunctions::IsConsidered(int bot, int skip_bot, bool walking_bots) const
{
    // Needs m_bots: callers get here only with a bot index from a count that m_bots gave.
    if (bot == skip_bot || m_bots->IsBotDeadOrHidden(bot)) return false;
    if (walking_bots) return true;
    const int32_t type = m_bots->GetBotBehaviourType(bot);
    return type != tvk::NavigationBots::kBehaviourPath && type != tvk::NavigationBots::kBehaviourRandomPath;
}

int32_t AIPathFunctions::TakeBotPositions() const
{
    // Under a hold the positions already taken are reused along with their count, so bots added
    // meanwhile stay unseen.
    if (m_holds > 0 && m_held_count >= 0) return m_held_count;
    const int32_t count = std::max(m_bots->GetBotCount(), 0);
    // The array only grows: after 10 bots and then 6, entries 6 to 9 are leftovers, so callers
    // must go by the returned count.
    if (m_bot_positions.size() < size_t(count)) m_bot_positions.resize(size_t(count));
    m_bots->GetBotPositions(m_bot_positions.data(), count);
    // The first test under a hold takes the positions that the later ones reuse; making the hold
    // reads nothing.
    if (m_holds > 0) m_held_count = count;
    return count;
}

AIPathFunctions::BotPositionsHold::BotPositionsHold(const AIPathFunctions* functions) : m_functions(functions)
{
    if (m_functions) ++m_functions->m_holds;
}

AIPathFunctions::BotPositionsHold::~BotPositionsHold()
{
    // Only the last hold to end drops the kept count, so an inner one cannot end an outer one. The
    // pointer is plain, so the facade must outlive its holds.
    if (m_functions && --m_functions->m_holds == 0) m_functions->m_held_count = -1;
}

bool AIPathFunctions::LineTest2DBots(const VECTOR3& from, const VECTOR3& to, int skip_bot, bool walking_bots) const
{
    if (!m_bots) return false;
    const float ux0 = to.x - from.x;
    const float uz0 = to.z - from.z;
    const float length_sq = ux0 * ux0 + uz0 * uz0;
    const float length = std::sqrt(length_sq);
    // The geometry first, the bot's state only for a bot in the way (see FullRaycast2DBots).
    const int32_t count = TakeBotPositions();
    for (int32_t bot = 0; bot < count; ++bot) {
        if (InTheWay(m_bot_positions[size_t(bot)], from, to, ux0, uz0, length_sq, length) &&
            IsConsidered(bot, skip_bot, walking_bots))
            return true;
    }
    return false;
}

bool AIPathFunctions::FullLineTest2DBots(const VECTOR3& from, const VECTOR3& to, int skip_bot, bool* blocked_by_bot,
                                         bool walking_bots) const
{
    // Bots are tested first, so a true answer with *blocked_by_bot false means the graph blocked
    // the line, or that there is no graph.
    const bool by_bot = LineTest2DBots(from, to, skip_bot, walking_bots);
    if (blocked_by_bot) *blocked_by_bot = by_bot;
    if (by_bot) return true;
    return m_graph ? m_graph->FullLineTest2D(from, to) : true;
}

bool AIPathFunctions::FullLineTest2DrBots(const VECTOR3& from, const VECTOR3& to, float radius, int skip_bot,
                                          bool* blocked_by_bot, bool walking_bots, const VECTOR3* ignore1,
                                          const VECTOR3* ignore2) const
{
    // The radius and the ignored points apply to the graph test alone; bots keep kBotRadius.
    const bool by_bot = LineTest2DBots(from, to, skip_bot, walking_bots);
    if (blocked_by_bot) *blocked_by_bot = by_bot;
    if (by_bot) return true;
    return m_graph ? m_graph->FullLineTest2Dr(from, to, radius, ignore1, ignore2) : true;
}

bool AIPathFunctions::RaycastGraphAndBots(const AIPathGraph* graph, const VECTOR3& origin, const VECTOR3& dir,
                                          const VECTOR3* bots, int32_t count, BotFilter filter, float& t)
{
    t = 1000.0f;
    bool hit = graph && graph->FullRayCast2D(origin, dir, &t);
    // A boundary this near settles the answer before any bot is looked at. Both t and this limit
    // count in lengths of dir.
    if (t <= kBotRadius) return true;
    const float d = dir.x * dir.x + dir.z * dir.z;
    // A ray without a direction meets no bot.
    if (!(d > 0.0f)) return hit;
    // Ray fans cast many rays past every bot: the geometry rules most bots out before the bot's
    // state is asked whether it counts.
    for (int32_t bot = 0; bot < count; ++bot) {
        const VECTOR3& p = bots[bot];
        const float fx = origin.x - p.x;
        const float fz = origin.z - p.z;
        const float e = dir.x * fx + dir.z * fz;
        // Quarter discriminant of |origin + t * dir - p|² = radius² in x and z; below zero the
        // ray's line misses the circle. From (0, 0) along (1, 0) with a bot at (3, 0.3), e is -3
        // and disc is 9 - 8.84 = 0.16.
        const float disc = e * e - (fx * fx + fz * fz - kBotRadius * kBotRadius) * d;
        if (disc < 0.0f || (filter.counts && !filter.counts(filter.context, bot))) continue;
        hit = true;
        // The smaller root is where the ray enters the circle: (3 - 0.4) / 1 = 2.6 in the example
        // above.
        const float t_bot = (-e - std::sqrt(disc)) / d;
        if (t_bot > 0.0f && t_bot < t) t = t_bot;
    }
    return hit;
}

bool AIPathFunctions::FullRaycast2DBots(const VECTOR3& origin, const VECTOR3& dir, int skip_bot, float& t,
                                        bool walking_bots) const
{
    // BotFilter takes a plain function pointer, so the lambda below cannot capture and gets its
    // arguments through this struct. It lives on the stack, so the filter is valid only during
    // this call.
    struct Ask {
        const AIPathFunctions* self;
        int skip_bot;
        bool walking_bots;
    };
    const Ask ask{this, skip_bot, walking_bots};
    const BotFilter filter{[](const void* context, int32_t bot) {
                               const auto* a = static_cast<const Ask*>(context);
                               return a->self->IsConsidered(bot, a->skip_bot, a->walking_bots);
                           },
                           &ask};
    auto cast = [&] {
        const int32_t count = m_bots ? TakeBotPositions() : 0;
        return RaycastGraphAndBots(m_graph, origin, dir, m_bot_positions.data(), count, filter, t);
    };
    return tvk::Recorded(false, cast, [&](tvk::NavQuery& q, bool answer) {
        q.kind = tvk::NavQueryKind::RayCastBots;
        q.a = origin;
        q.b = dir;
        // The bots this ray counted, where they stood.
        const int32_t count = m_bots ? TakeBotPositions() : 0;
        for (int32_t bot = 0; bot < count; ++bot)
            if (IsConsidered(bot, skip_bot, walking_bots)) q.bots.push_back(m_bot_positions[size_t(bot)]);
        q.answer.hit = answer;
        q.answer.t = t;
    });
}

bool AIPathFunctions::FindPointInCone(const VECTOR3& apex, const VECTOR3& dir, float angle, float min_distance,
                                      float max_distance, VECTOR3& out) const
{
    if (!m_graph) return false;
    // The angle is the cone's full opening in radians: pi/3 allows 30 degrees to either side, so c
    // is about 0.866. The x-z part of dir must have unit length, since it is compared with c
    // unscaled.
    const float c = std::cos(angle / 2.0f);
    const float min_sq = min_distance * min_distance;
    const float max_sq = max_distance * max_distance;
    // The first point that yields a free spot wins, so the choice follows the graph's order; only
    // the spot around that point is random.
    for (const AIGraphPoint& point : m_graph->GetAIGraphPoints()) {
        const VECTOR3& p = point.GetPosition();
        const float dx = p.x - apex.x;
        const float dz = p.z - apex.z;
        const float d_sq = dx * dx + dz * dz;
        // Range and angle are judged at the point's centre, so the spot returned may lie outside
        // them by up to the radius along each axis.
        if (!(min_sq <= d_sq && d_sq <= max_sq)) continue;
        // A point at the apex has no direction to judge.
        if (!(d_sq > 0.0f)) continue;
        const float d = std::sqrt(d_sq);
        if (!(c <= dir.x * (dx / d) + dir.z * (dz / d))) continue;
        const float radius = point.GetRadius();
        for (int attempt = 0; attempt < 3; ++attempt) {
            // A draw of 0.75 with radius 2 gives an offset of 1. The axes are drawn separately, so
            // the spots fill a square, not a circle.
            const float ox = (2.0f * g_global_rnd.UnitRand() - 1.0f) * radius;
            const float oz = (2.0f * g_global_rnd.UnitRand() - 1.0f) * radius;
            // The bevels are slopes along x and z, so the spot keeps to the point's tilted plane:
            // a BevelX of 0.1 and ox of 1 raise it by 0.1.
            const float oy = point.GetBevelZ() * oz + point.GetBevelX() * ox;
            const VECTOR3 candidate = p + VECTOR3(ox, oy, oz);
            if (!m_graph->FullLineTest2D(candidate, apex)) {
                out = candidate;
                return true;
            }
        }
    }
    // `out` is written only on success.
    return false;
}
