// wsHealthPack and wsSkull: healing on pick-up, drawing and the script classes.
#include "weapons/wsHealthPack.h"

#include <algorithm>

#include "actors/Actor.h"
#include "actors/ActorGameHost.h"
#include "actors/hud/ActorHud.h"
#include "base/Log.h"
#include "files/XMLElement.h"
#include "objects/ObjectTypes.h"
#include "script/ScriptBinding.h"
#include "world/World.h"

// Runs a pack from template to pick-up: parsing sets the heal amount, and PickUpItem either
// refuses before anything changes or heals, updates the HUD and statistic, and then hands over to
// the item code. The owner and fall-after-hit state decide whether a taken pack still moves and
// draws. The skull shares all of this except the pick-up.
wsHealthPack::wsHealthPack() { SetType(OT_HEALTH_PACK); }

wsSkull::wsSkull() { SetType(OT_SKULL); }

void wsHealthPack::AdvanceTime(float dt)
{
    if (IsItem()) wsItem::AdvanceTime(dt);
    // The remains of a shot item drop to the ground although they were taken.
    else if (GetFallAfterHit()) AdvanceLying(dt);
}

void wsHealthPack::SwitchToItem(const VECTOR3& position, const QUAT& rotation, const VECTOR3& velocity, Actor* actor)
{
    wsItem::SwitchToItem(position, rotation, velocity, actor);
    MakeMixerPhysical();
}

void wsHealthPack::GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool all)
{
    // The taken pack is in its owner's hands, out of sight; only the dropped remains of a shot
    // one still show.
    const bool dropped_remains = GetFallAfterHit() && !IsItem();
    // Remains are exempt here because they can still have a first-person owner, which would
    // otherwise hide them while they fall.
    if (GetOwnerActor() && IsFirstPersonOwner() && !dropped_remains) return;
    wsItem::GetRenderableObjects(out, all);
}

void wsHealthPack::ParseXMLElement(XMLElement* root)
{
    if (!root) return;
    root->GetAttributeValue("health", m_health);
    wsItem::ParseXMLElement(root);
}

bool wsHealthPack::PickUpItem(Actor* actor)
{
    if (!actor) return false;
    if (actor->IsLocalPlayerInput()) {
        const int32_t player = actor->GetInputType() - ControllableObject::kFirstLocalPlayer;
        const float health = actor->GetHealth();
        const float base = actor->GetBaseHealth();
        tvk::ActorGameHost& game = tvk::ActorGameHost::Get();
        // A forced pick-up at full health skips the healing and HUD effect but still reaches the
        // statistic and the pick-up below.
        if (health >= base) {
            if (!getForcePickup()) {
                LOG("health pack: refused by '%s' at full health %.1f of %.1f", actor->GetName() ? actor->GetName() : "",
                    double(health), double(base));
                return false;
            }
        } else {
            float amount = m_health;
            // Scaled before the cap: with health 70 of 100, a 999 pack gives 599.4 and then 30, a
            // full heal. Capping first would give only 18.
            if (game.GetGameDifficulty() == kHardDifficulty) amount *= kHardDifficultyFactor;
            amount = std::min(amount, base - health);
            actor->SetHealth(health + amount);
            LOG("health pack: '%s' healed by %.1f, health %.1f -> %.1f of %.1f", actor->GetName() ? actor->GetName() : "",
                double(amount), double(health), double(actor->GetHealth()), double(base));
            World* world = World::GetWorld();
            // The HUD belongs to the world's local player, who may not be the taker, so the index
            // says whose bar to show. Without a HUD the healing still stands.
            auto* local = world ? dynamic_cast<Actor*>(world->GetLocalPlayer()) : nullptr;
            if (ActorHud* hud = local ? local->GetHUD() : nullptr) {
                hud->HealthBar_ShowTemporary(player);
                hud->HealthBar_ShowAddEffect(player, amount);
            }
        }
        if (game.HasPlayerData() && game.HasTitle() && !game.IsShootingGallery())
            game.AddLevelStat(player, kHealthPacksStat, 1, nullptr);
    }
    // Actors without local player input come straight here.
    DoPickUpItem(actor, true);
    PickUpItemEmitters();
    return true;
}

void wsHealthPack::DeclareScriptClass() { ScriptBinding<wsHealthPack>::Register<wsItem>("wsHealthPack"); }

void wsSkull::DeclareScriptClass() { ScriptBinding<wsSkull>::Register<wsItem>("wsSkull"); }
