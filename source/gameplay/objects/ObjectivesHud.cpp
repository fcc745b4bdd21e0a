/*
 * Reads the objectives manager on behalf of the HUD and carries its changes back. Each entry point
 * looks the manager up afresh and answers zero, null or nothing while none exists, so no pointer
 * to it is held here. The list functions fill the caller's array up to its limit; changes travel
 * the other way, from the manager through the registered callback to the HUD of each player slot.
 */
#include "gameplay/objects/ObjectivesHud.h"

#include <vector>

#include "actors/ActorProperties.h"
#include "actors/BaseActor.h"
#include "actors/hud/ActorHud.h"
#include "gameplay/objects/GameObjectivesManager.h"
#include "objects/TransformObject.h"
#include "world/World.h"

namespace tvk {
namespace {

ActorGameHost::HudObjective Shown(const GameObjective& objective)
{
    ActorGameHost::HudObjective shown;
    shown.text_id = objective.GetTextID();
    shown.alt_text_id = objective.GetAltTextID();
    shown.active_sub_targets = objective.GetActiveSubTargetCount();
    shown.completed = objective.GetCompleted();
    return shown;
}

// Player slots are tried one by one, and one without an actor, properties or HUD is passed over
// without stopping the rest.
void TellHuds(GameObjective* objective, int code, void*)
{
    World* world = BaseObject::GetWorld();
    if (!world || !objective) return;
    for (uint8_t slot = 0; slot < World::MAX_PLAYERS; ++slot) {
        auto* actor = dynamic_cast<BaseActor*>(world->GetPlayerActor(slot));
        ActorProperties* properties = actor ? actor->GetActorProperties() : nullptr;
        if (ActorHud* hud = properties ? properties->GetHud() : nullptr)
            hud->Objectives_OnObjectiveChanged(Shown(*objective), code);
    }
}

}  // namespace

// With three active objectives, two completed and a `max` of 2, two entries are written and 4 is
// returned. A null `out` writes nothing and still gets the length.
int32_t ListHudObjectives(ActorGameHost::HudObjective* out, int32_t max)
{
    GameObjectivesManager* manager = GameObjectivesManager::Existing();
    if (!manager) return 0;
    std::vector<GameObjective*> list;
    manager->GetObjectivesByState(list, GameObjective::STATE_ACTIVE, true);
    std::vector<GameObjective*> completed;
    manager->GetObjectivesByState(completed, GameObjective::STATE_COMPLETED, true);
    if (!completed.empty()) list.push_back(completed.back());
    for (size_t i = 0; out && i < list.size() && int32_t(i) < max; ++i) out[i] = Shown(*list[i]);
    return int32_t(list.size());
}

void ClearHudObjectiveFlags()
{
    if (GameObjectivesManager* manager = GameObjectivesManager::Existing()) {
        manager->SetFlag_ObjAdded(false);
        manager->SetFlag_ObjCompleted(false);
    }
}

BaseObject* PrimaryObjectiveTarget()
{
    GameObjectivesManager* manager = GameObjectivesManager::Existing();
    GameObjective* primary = manager ? manager->GetPrimaryObjective() : nullptr;
    return primary ? primary->GetTargetObject() : nullptr;
}

// Returns the number written, unlike ListHudObjectives. An objective's own target precedes its
// sub-targets, and one without a target still contributes its sub-targets.
int32_t ActiveObjectiveTargets(BaseObject** out, int32_t max)
{
    GameObjectivesManager* manager = GameObjectivesManager::Existing();
    if (!manager || !out) return 0;
    std::vector<GameObjective*> active;
    manager->GetObjectivesByState(active, GameObjective::STATE_ACTIVE, true);
    int32_t n = 0;
    for (GameObjective* objective : active) {
        if (n < max && objective->GetTargetObject()) out[n++] = objective->GetTargetObject();
        int count = 0;
        const GameObjective::Target* slots = objective->GetSubTargetArray(count);
        for (int i = 0; i < count && n < max; ++i)
            if (TransformObject* target = slots[i].Get()) out[n++] = target;
    }
    return n;
}

void InstallObjectivesHudObserver()
{
    if (GameObjectivesManager* manager = GameObjectivesManager::Existing()) manager->SetObserverCallback(&TellHuds, nullptr);
}

void RemoveObjectivesHudObserver()
{
    if (GameObjectivesManager* manager = GameObjectivesManager::Existing()) manager->RemoveObserverCallback(&TellHuds);
}

}  // namespace tvk
