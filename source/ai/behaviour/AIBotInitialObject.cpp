// The starting point of a freshly spawned bot: what the character, or else its spawner, is linked
// to. The zone of a primary target is not taken: zones name none here.
#include "actors/BaseActor.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIPointBase.h"
#include "foundation/RndGen.h"
#include "objects/ObjectTypes.h"

namespace {

constexpr int kMaxCandidates = 32;

// What one object's links offer a spawning bot; the pointers are borrowed from the level objects.
struct InitialLinks {
    BaseObject* candidates[kMaxCandidates] = {};
    int count = 0;
    BaseObject* spawner = nullptr;
    // First and last linked zone are both kept, because GetInitialObject picks between them by
    // whose points it uses.
    BaseObject* first_zone = nullptr;
    BaseObject* last_zone = nullptr;
};

// The type test comes before the cast, so other kinds of point are turned away even if they derive
// from AIPointBase.
bool IsFreePoint(BaseObject* object)
{
    const uint32_t type = object->GetType();
    if (type != OT_AI_ACTION_POINT && type != OT_AI_COVER_STATIC) return false;
    const auto* point = dynamic_cast<const AIPointBase*>(object);
    return point && point->getEnabled() && !point->GetBot() && !point->IsLocked();
}

// With several spawners linked the last one stays; free points past kMaxCandidates are dropped.
InitialLinks GatherLinks(BaseObject* object)
{
    InitialLinks links;
    for (int32_t i = 0; i < object->GetLinkedObjectsCount(); ++i) {
        BaseObject* linked = object->GetLinkedObject(i);
        if (!linked) continue;
        if (linked->GetType() == OT_AI_SPAWNER) {
            links.spawner = linked;
        } else if (linked->GetType() == OT_AI_ZONE) {
            if (!links.first_zone) links.first_zone = linked;
            links.last_zone = linked;
        } else if (IsFreePoint(linked) && links.count < kMaxCandidates) {
            links.candidates[links.count++] = linked;
        }
    }
    return links;
}

}  // namespace

void AIBot::GetInitialObject(BaseObject** point, BaseObject** zone)
{
    *point = nullptr;
    *zone = nullptr;
    if (!m_actor) return;
    InitialLinks links = GatherLinks(m_actor);
    *zone = links.last_zone;
    // Only one step is followed: a spawner linked to this spawner is not looked into.
    if (links.spawner) {
        const InitialLinks spawner = GatherLinks(links.spawner);
        // The spawner's points serve only a character with no free point of its own; the two sets
        // are never mixed. The character's own zone wins in both cases.
        if (links.count == 0) {
            links = spawner;
            if (!*zone) *zone = spawner.first_zone;
        } else if (!*zone) {
            *zone = spawner.last_zone;
        }
    }
    if (links.count == 1) *point = links.candidates[0];
    // The remainder keeps the index within the filled slots: a masked draw of 7 among 3 candidates
    // picks index 1. A single candidate uses up no random number.
    if (links.count > 1) *point = links.candidates[(g_global_rnd.Rand() & 0x7FFFFFFFu) % uint32_t(links.count)];
}
