/*
 * Gathers the level's AI objects into typed lists and answers queries about them, mostly by index
 * into those lists. Initialize fills the lists from the world and then builds the cover data on
 * top of them, while spawners arrive separately through AddSpawner. Each AdvanceTime refreshes the
 * set of player zones that hold the player, and the damage, alert and cover queries read that
 * recorded set without testing positions again. Since the hits are indices into the zone list,
 * they are cleared whenever the list is rebuilt, and LoadState can only accept them after the
 * zones are filed.
 */
#include "ai/behaviour/AIEntitiesFunctions.h"

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIActionPoint.h"
#include "ai/behaviour/AICoverPoint.h"
#include "ai/behaviour/AIHintPoint.h"
#include "ai/behaviour/AISpawner.h"
#include "ai/behaviour/AIStreamValues.h"
#include "ai/navigation/LocalObstacle.h"
#include "ai/navigation/Zone.h"
#include "foundation/scStream.h"
#include "objects/ObjectTypes.h"
#include "world/World.h"

using namespace tvk::ai_stream;

// Set by the constructor and cleared by the destructor, so it is null before the first register
// exists.
AIEntitiesFunctions* AIEntitiesFunctions::s_instance = nullptr;

namespace {

// The position of the world's first player; false without one.
bool FirstPlayerPosition(VECTOR3* position)
{
    // On false the output is left as it was.
    const World* world = World::GetWorld();
    if (!world || world->GetPlayerList().IsEmpty() || !world->GetPlayerList()[0]) return false;
    *position = world->GetPlayerList()[0]->GetPosition();
    return true;
}

}  // namespace

AIEntitiesFunctions::AIEntitiesFunctions(AI* owner) : m_owner(owner)
{
    m_spawners.Resize(kSpawnerCapacity);
    s_instance = this;
}

AIEntitiesFunctions::~AIEntitiesFunctions()
{
    DestroyEntitiesIndex();
    m_spawners.Free();
    m_covers.Free();
    m_action_points.Free();
    m_player_zones.Free();
    m_hint_points.Free();
    m_local_obstacles.Free();
    // If another register has been constructed since, it stays the instance.
    if (s_instance == this) s_instance = nullptr;
}

void AIEntitiesFunctions::Reset()
{
    // Called while the level's objects still exist, before the manager deletes its bots.
    for (AISpawner* spawner : m_spawners) spawner->ReleaseBots();
    // The spawners had to release their bots before this point, because the loop above needs the
    // list that is about to be emptied.
    DestroyEntitiesIndex();
    m_spawners.Free();
    m_covers.Free();
    m_action_points.Free();
    m_player_zones.Free();
    m_hint_points.Free();
    m_local_obstacles.Free();
    m_hit_count = 0;
    m_next_hint = 0;
}

void AIEntitiesFunctions::Initialize()
{
    // The spawner list is left alone here, so a second start without a Reset still holds the
    // earlier spawners; AddSpawner allows for that.
    m_covers.Free();
    m_action_points.Free();
    m_player_zones.Free();
    m_hint_points.Free();
    m_local_obstacles.Free();
    if (const World* world = World::GetWorld()) {
        for (BaseObject* object : world->GetObjectList()) {
            if (!object) continue;
            // The type selects the list and the cast confirms the class, so an object whose class
            // does not match its type is left out.
            switch (object->GetType()) {
                case OT_AI_LOCAL_OBSTACLE:
                    if (auto* obstacle = dynamic_cast<AILocalObstacle*>(object)) m_local_obstacles.Add(obstacle);
                    break;
                case OT_AI_ACTION_POINT:
                    if (auto* point = dynamic_cast<AIActionPoint*>(object)) m_action_points.Add(point);
                    break;
                case OT_AI_COVER_STATIC:
                    if (auto* cover = dynamic_cast<AICoverStatic*>(object)) {
                        // The count before adding is the place the cover is about to take: the
                        // first gets 0, the next 1. Swapping these two lines would shift every
                        // index by one.
                        cover->SetIndex(m_covers.GetCount());
                        m_covers.Add(cover);
                    }
                    break;
                case OT_AI_HINT_POINT:
                    if (auto* hint = dynamic_cast<AIHintPoint*>(object)) m_hint_points.Add(hint);
                    break;
                case OT_AI_PLAYER_ZONE:
                    if (auto* zone = dynamic_cast<AIPlayerZone*>(object)) {
                        // IsRecordedZone compares this index with the recorded hits, so it must
                        // equal the zone's place in the list.
                        zone->SetIndex(m_player_zones.GetCount());
                        m_player_zones.Add(zone);
                    }
                    break;
                default:
                    break;
            }
        }
    }
    // Runs only after the whole object list has been walked, since both steps need every cover's
    // position.
    CreateEntitiesIndex();
    PrecalculateCovers();
    // Hits recorded earlier would index the old zone list.
    m_hit_count = 0;
    m_next_hint = 0;
}

void AIEntitiesFunctions::AddSpawner(AISpawner* spawner)
{
    if (!spawner) return;
    // A manager started again without a reset binds its spawners anew but steps each once.
    bool known = false;
    for (AISpawner* registered : m_spawners) known = known || registered == spawner;
    if (!known) m_spawners.Add(spawner);
    // Done for known spawners too, since binding is repeated while registration is not.
    spawner->InitializeFromAI(m_owner);
}

void AIEntitiesFunctions::AdvanceTime(float dt)
{
    // Zones come first, so a query made during a spawner's step sees this step's hits and not
    // those of the step before.
    PlayerZones_Update(dt);
    for (AISpawner* spawner : m_spawners) spawner->AdvanceTimeFromAI(dt);
}

AISpawner* AIEntitiesFunctions::GetSpawner(int32_t index) const
{
    // Null for an index outside the list.
    return index >= 0 && index < m_spawners.GetCount() ? m_spawners[index] : nullptr;
}

AICoverStatic* AIEntitiesFunctions::GetCover(int32_t index) const
{
    return index >= 0 && index < m_covers.GetCount() ? m_covers[index] : nullptr;
}

AIHintPoint* AIEntitiesFunctions::HintPoints_Get(int32_t index) const
{
    return index >= 0 && index < m_hint_points.GetCount() ? m_hint_points[index] : nullptr;
}

// ---- Player zones

void AIEntitiesFunctions::PlayerZones_Update(float)
{
    // Cleared before the player is looked up, so without a player no zone counts as holding one.
    m_hit_count = 0;
    VECTOR3 player(0.0f, 0.0f, 0.0f);
    if (!FirstPlayerPosition(&player)) return;
    // Stops once eight hits are recorded; zones later in the list are then not tested, whatever
    // their priority.
    for (int32_t i = 0; i < m_player_zones.GetCount() && m_hit_count < kMaxPlayerZoneHits; ++i)
        if (m_player_zones[i]->PointInZone(player)) m_hits[m_hit_count++] = i;
}

bool AIEntitiesFunctions::IsRecordedZone(int32_t index) const
{
    // Only the first m_hit_count entries are valid; the slots behind them may hold old indices.
    for (int i = 0; i < m_hit_count; ++i)
        if (m_hits[i] == index) return true;
    return false;
}

// Follows the object's links in order and takes the first player zone that is among the recorded
// hits. The multiplier is written only when the answer is true.
bool AIEntitiesFunctions::LinkedZoneMultiplier(BaseObject* object, float* multiplier) const
{
    for (int32_t i = 0; i < object->GetLinkedObjectsCount(); ++i) {
        BaseObject* linked = object->GetLinkedObject(i);
        if (!linked || linked->GetType() != OT_AI_PLAYER_ZONE) continue;
        const auto* zone = dynamic_cast<const AIPlayerZone*>(linked);
        if (!zone || !IsRecordedZone(zone->GetIndex())) continue;
        *multiplier = zone->GetDamageMultiplier();
        return true;
    }
    return false;
}

float AIEntitiesFunctions::PlayerZones_GetDamageMultiplier(BaseActor* actor) const
{
    if (!actor || actor->getInputType() != INPUT_AI) return kNoMultiplier;
    float multiplier = kNoMultiplier;
    // A zone linked to the actor itself takes precedence over one linked to its spawner.
    if (LinkedZoneMultiplier(actor, &multiplier)) return multiplier;
    BaseObject* spawner = nullptr;
    // There is no break, so with several linked spawners the last one counts, and only that one's
    // zones are looked at.
    for (int32_t i = 0; i < actor->GetLinkedObjectsCount(); ++i) {
        BaseObject* linked = actor->GetLinkedObject(i);
        if (linked && linked->GetType() == OT_AI_SPAWNER) spawner = linked;
    }
    if (spawner && LinkedZoneMultiplier(spawner, &multiplier)) return multiplier;
    return kNoMultiplier;
}

void AIEntitiesFunctions::PlayerZones_GetAlertParams(float* nervous_add, float* nervous_mul, float* alerted_add,
                                                     float* alerted_mul) const
{
    const AIPlayerZone* best = nullptr;
    for (int i = 0; i < m_hit_count; ++i) {
        const AIPlayerZone* zone = m_player_zones[m_hits[i]];
        // The strict comparison keeps the earlier zone on a tie: with priorities 2, 5 and 5 the
        // second zone is chosen.
        if (!best || zone->GetPriority() > best->GetPriority()) best = zone;
    }
    // All four values come from the same zone; they are not combined across zones. Without a hit
    // the addends are 0 and the factors 1, which change nothing. Null outputs are skipped.
    if (nervous_add) *nervous_add = best ? best->GetNervousAdd() : 0.0f;
    if (nervous_mul) *nervous_mul = best ? best->GetNervousMul() : 1.0f;
    if (alerted_add) *alerted_add = best ? best->GetAlertedAdd() : 0.0f;
    if (alerted_mul) *alerted_mul = best ? best->GetAlertedMul() : 1.0f;
}

bool AIEntitiesFunctions::PlayerZones_IsInCover() const
{
    // One covering zone among the hits is enough, whatever its priority.
    for (int i = 0; i < m_hit_count; ++i)
        if (m_player_zones[m_hits[i]]->IsCover()) return true;
    return false;
}

// ---- Save state

bool AIEntitiesFunctions::SaveState(scStream& stream)
{
    // The count goes first so that LoadState knows how many indices follow. Two hits make a record
    // of 4 + 8 + 2 = 14 bytes.
    if (!WriteInt32(stream, m_hit_count)) return false;
    for (int i = 0; i < m_hit_count; ++i)
        if (!WriteInt32(stream, m_hits[i])) return false;
    return stream.WriteWord(m_influence_stamp);
}

// Reads and checks the whole record into locals before touching any member, so a failed load
// leaves the hits and the stamp as they were.
bool AIEntitiesFunctions::LoadState(scStream& stream)
{
    int32_t count = 0;
    if (!ReadInt32(stream, count)) return false;
    // The hits index the zone list and fill at most eight slots.
    if (count < 0 || count > kMaxPlayerZoneHits) return false;
    int32_t hits[kMaxPlayerZoneHits] = {};
    // Indices are checked against the zones filed now. Before Initialize that list is empty, so
    // any record with a hit would fail.
    for (int32_t i = 0; i < count; ++i)
        if (!ReadInt32(stream, hits[i]) || hits[i] < 0 || hits[i] >= m_player_zones.GetCount()) return false;
    uint16_t stamp = 0;
    if (!stream.ReadWord(stamp)) return false;
    // Nothing can fail from here on. The loaded hits last until the next PlayerZones_Update
    // records them afresh.
    for (int32_t i = 0; i < count; ++i) m_hits[i] = hits[i];
    m_hit_count = count;
    m_influence_stamp = stamp;
    return true;
}
