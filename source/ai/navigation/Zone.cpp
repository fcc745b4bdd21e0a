/*
 * Answers whether a point lies in a box, cylinder or sphere, where a flat ray leaves it, and which
 * bots stand inside. Initialize derives the bounding radii that PointInZone uses for its first
 * rejection, so it has to run before containment is asked. The bot walk builds on PointInZone, and
 * ResetAlert builds on the bot walk. The alert level is separate state, changed by the alert
 * methods and carried through save and load.
 */
#include "ai/navigation/Zone.h"

#include <cmath>
#include <new>

#include "actors/BaseActor.h"
#include "ai/navigation/PathFunctionsBots.h"
#include "ai/navigation/ZoneRayTests.h"
#include "foundation/scStream.h"
#include "world/World.h"

AIZone::AIZone()
{
    SetType(OT_AI_ZONE);
    DeclareZoneProperties();
}

AIZone::~AIZone() = default;

BaseObject* AIZone::createNew() { return new (std::nothrow) AIZone(); }

// The shape and extent setters do not refresh the radii, so they are derived here from the values
// set so far. The alert is cleared too, which means a saved alert has to be loaded after this
// call.
void AIZone::Initialize()
{
    AIScriptable::Initialize();
    UpdateBoundingRadii();
    m_alert = 0.0f;
}

// A box with half extents (3, 2, 4) gets a 2D radius of 5 and a full radius of about 5.39. A
// cylinder takes x as its radius and y as its half height: 3 and 4 give 3 and 5.
void AIZone::UpdateBoundingRadii()
{
    const float x = m_half_extents.x;
    const float y = m_half_extents.y;
    const float z = m_half_extents.z;
    switch (m_shape) {
    case AIZS_BOX:
        m_bounding_radius = std::sqrt(x * x + y * y + z * z);
        m_bounding_radius_2d = std::sqrt(x * x + z * z);
        break;
    case AIZS_CYLINDER:
        m_bounding_radius = std::sqrt(x * x + y * y);
        m_bounding_radius_2d = x;
        break;
    case AIZS_SPHERE:
        m_bounding_radius = x;
        m_bounding_radius_2d = x;
        break;
    default:
        break;
    }
}

bool AIZone::PointInZone(const VECTOR3& point) const
{
    const VECTOR3& c = GetPosition();
    const float dx = point.x - c.x;
    const float dz = point.z - c.z;
    // Written so that a NaN anywhere answers outside.
    if (!(dx * dx + dz * dz <= m_bounding_radius_2d * m_bounding_radius_2d)) return false;
    if (m_shape == AIZS_SPHERE) {
        const float dy = point.y - c.y;
        return dx * dx + dy * dy + dz * dz <= m_bounding_radius * m_bounding_radius;
    }
    const VECTOR3 offset = point - c;
    const MATRIX4& m = GetCurrentMatrix();
    const float lx = mtDot(offset, m.GetXVector());
    const float ly = mtDot(offset, m.GetYVector());
    const float lz = mtDot(offset, m.GetZVector());
    const float x = m_half_extents.x;
    const float y = m_half_extents.y;
    const float z = m_half_extents.z;
    if (m_shape == AIZS_BOX) return -x <= lx && lx <= x && -y <= ly && ly <= y && -z <= lz && lz <= z;
    // The cylinder reads only x and y of the extents; z has no effect on it.
    return -y <= ly && ly <= y && lx * lx + lz * lz <= x * x;
}

// Height is ignored. The answer is the far crossing, also for an origin outside: a circle of
// radius 2 entered after 3 units is left after 7 when the ray passes through its centre.
bool AIZone::TestOuterIntersection2D(const VECTOR3* origin, const VECTOR3* direction, float* distance) const
{
    if (!origin || !direction) return false;
    const VECTOR3& c = GetPosition();
    if (m_shape == AIZS_CYLINDER || m_shape == AIZS_SPHERE) {
        float entry = 0.0f;
        float exit = 0.0f;
        if (!mtRayCircleIntersect2D(*origin, *direction, c, m_half_extents.x, entry, exit)) return false;
        if (exit < 0.0f) return false;
        if (distance) *distance = exit;
        return true;
    }
    if (m_shape != AIZS_BOX) return false;

    const MATRIX4& m = GetCurrentMatrix();
    const VECTOR3 a = m_half_extents.x * m.GetXVector();
    const VECTOR3 b = m_half_extents.z * m.GetZVector();
    const VECTOR3 edges[4][2] = {
        {c - a - b, c + a - b},
        {c - a + b, c + a + b},
        {c - a - b, c - a + b},
        {c + a - b, c + a + b},
    };
    bool hit = false;
    float best = 0.0f;
    for (const auto& edge : edges) {
        float t = 0.0f;
        if (!mtRaySegmentIntersect2D(*origin, *direction, edge[0], edge[1], t)) continue;
        // The outline is convex, so the largest distance among the edges hit is the exit.
        if (!hit || best < 0.0f || t > best) best = t;
        hit = true;
    }
    if (!hit || best < 0.0f) return false;
    if (distance) *distance = best;
    return true;
}

// Fires only on a rise from exactly 0: 0 to 30 fires, 30 to 90 does not. The callers store the new
// level afterwards, so a handler still reads 0.
void AIZone::RaiseAlertEventFrom0(float alert)
{
    if (m_alert == 0.0f && alert > 0.0f) OnEvent("OnAlert", this);
}

void AIZone::SetAlert(float alert)
{
    RaiseAlertEventFrom0(alert);
    m_alert = alert;
}

void AIZone::SetHigherAlert(float alert)
{
    RaiseAlertEventFrom0(alert);
    if (alert > m_alert) m_alert = alert;
}

void AIZone::Alert()
{
    if (m_alert == 0.0f) OnEvent("OnAlert", this);
    m_alert = kNervousLevel;
}

// The zone's own alert is cleared even when there is no AI manager or local player; only the
// calming of bots needs both.
void AIZone::ResetAlert()
{
    m_alert = 0.0f;
    if (!m_ai) return;
    const World* world = World::GetWorld();
    const auto* player = dynamic_cast<const BaseActor*>(world ? world->GetLocalPlayer() : nullptr);
    if (!player) return;
    int32_t cursor = -1;
    while (GetNextAttachedBot(&cursor, player->GetTeamID()) != -1) m_ai->SetBotAlert(cursor, 0.0f);
}

// The position is a cursor: start it at -1, and each call resumes one past it, so 4 continues at
// bot 5. When no bot is left it goes back to -1, so a loop must stop on that result or it starts
// over.
int32_t AIZone::GetNextAttachedBot(int32_t* position, uint32_t team)
{
    if (!position) return -1;
    // Without a manager the count is 0, which keeps the loop from using the null pointer.
    const int32_t count = m_ai ? m_ai->GetBotCount() : 0;
    for (int32_t bot = (*position < -1 ? -1 : *position) + 1; bot < count; ++bot) {
        if (m_ai->IsBotDeadOrHidden(bot) || !m_ai->IsBotEnabled(bot)) continue;
        if (!AreTeamsHostile(m_ai->GetBotTeam(bot), team)) continue;
        if (!PointInZone(m_ai->GetBotPosition(bot))) continue;
        *position = bot;
        return bot;
    }
    *position = -1;
    return -1;
}

bool AIZone::SaveState(scStream& stream)
{
    // The base record's result reaches the caller: a save that lost it is not a save.
    if (!AIScriptable::SaveState(stream)) return false;
    return stream.WriteFloat(m_alert);
}

bool AIZone::LoadState(scStream& stream)
{
    // A failed base part leaves the stream out of step with the record: the load has failed.
    if (!AIScriptable::LoadState(stream)) return false;
    // Read into a local so that a failed read leaves the current alert alone. A restored level is
    // assigned directly and fires no "OnAlert".
    float alert = 0.0f;
    if (!stream.ReadFloat(alert)) return false;
    m_alert = alert;
    return true;
}

AIPlayerZone::AIPlayerZone()
{
    // The AIZone constructor has already set its own type; replacing it makes IsPlainAIZone false
    // for player zones, while the geometry and alert code stay shared.
    SetType(OT_AI_PLAYER_ZONE);
    DeclarePlayerZoneProperties();
}

AIPlayerZone::~AIPlayerZone() = default;

BaseObject* AIPlayerZone::createNew() { return new (std::nothrow) AIPlayerZone(); }
