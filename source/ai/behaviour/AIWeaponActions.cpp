/*
 * Passes the weapons' requests on to the AI manager, which each call looks up afresh, so no
 * pointer to it is kept between calls. Weapons and bots meet only through the character's object
 * id: `CollectFreezableBots` hands out ids that `FreezeBot` can turn back into bots.
 */
#include "ai/behaviour/AIWeaponActions.h"

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "weapons/wsBullet.h"

namespace {

// Linear search in list order; null entries and bots without a character are passed over.
AIBot* BotOfCharacter(AI& ai, uint32_t id)
{
    for (AIBot* bot : *ai.GetBots())
        if (bot && bot->GetActor() && bot->GetActor()->GetID() == id) return bot;
    return nullptr;
}

}  // namespace

void AIWeaponActions::AddGrenade(wsBullet* grenade, float lifeTime)
{
    if (AI* ai = AI::GetInstance()) ai->AddGrenade(grenade, lifeTime);
}

void AIWeaponActions::StopAI()
{
    if (AI* ai = AI::GetInstance()) ai->StopAI();
}

void AIWeaponActions::StartAI()
{
    if (AI* ai = AI::GetInstance()) ai->StartAI();
}

void AIWeaponActions::CollectFreezableBots(uint32_t attacker, std::vector<uint32_t>& bots)
{
    AI* ai = AI::GetInstance();
    if (!ai) return;
    for (AIBot* bot : *ai->GetBots()) {
        const BaseActor* actor = bot ? bot->GetActor() : nullptr;
        // Appends without clearing, so ids already in the caller's list stay.
        if (actor && !bot->IsDeadOrHidden() && actor->GetID() != attacker) bots.push_back(actor->GetID());
    }
}

bool AIWeaponActions::FreezeBot(uint32_t id, bool frozen)
{
    AI* ai = AI::GetInstance();
    AIBot* bot = ai ? BotOfCharacter(*ai, id) : nullptr;
    // An id collected earlier may no longer have a bot; the caller learns it from the false.
    if (!bot) return false;
    if (frozen) {
        bot->Freeze();
    } else {
        bot->Unfreeze();
    }
    return true;
}

void AIWeaponActions::CollectLockBots(std::vector<tvk::WeaponLockLink::Bot>& out)
{
    AI* ai = AI::GetInstance();
    if (!ai) return;
    for (AIBot* bot : *ai->GetBots()) {
        const BaseActor* actor = bot ? bot->GetActor() : nullptr;
        if (!actor) continue;
        tvk::WeaponLockLink::Bot entry;
        entry.actor = actor->GetID();
        entry.position = bot->GetPosition();
        // Dead and hidden bots are listed with their flags, not left out as in
        // `CollectFreezableBots`.
        entry.dead = bot->IsDead();
        entry.hidden = bot->IsHidden();
        out.push_back(entry);
    }
}
