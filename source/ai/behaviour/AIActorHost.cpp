/*
 * Passes what the characters ask of the AI to the object that can answer: the AI manager for bot
 * lookup, hits and deaths, the noise system for noises, and the bot itself for yells, bullet
 * feedback and damage spheres. Calls that go through one of these test it for null first, so an
 * actor may call while there is no AI or no bot. The damage-sphere path is the one that builds
 * something: a copy of the hit, handed to the bot.
 */
#include "ai/behaviour/AIActorHost.h"

#include <memory>

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/NoiseSystem.h"
#include "ai/navigation/AIActionPointStages.h"
#include "objects/DamageInfo.h"
#include "script/ScriptBinding.h"

namespace tvk {

AIBot* AIActorHost::GetBot(int32_t index)
{
    AI* ai = AI::GetInstance();
    return ai ? ai->GetBot(index) : nullptr;
}

bool AIActorHost::PushBot(luaParams& params, AIBot* bot)
{
    // Nothing is pushed without a bot or a script descriptor for its class; false tells the caller
    // that the parameters are unchanged.
    if (!bot || !ScriptBinding<AIBot>::GetDescriptor()) return false;
    params.Push(bot);
    return true;
}

void AIActorHost::Noise(const VECTOR3& position, uint32_t team, const NoiseDescriptor* noise, BaseObject* source)
{
    if (NoiseSystem* noises = NoiseSystem::GetExisting()) noises->scNoise(position, team, noise, source);
}

void AIActorHost::PointHitActor(BaseActor* actor, float damage, const VECTOR3& push, BaseObject* attacker,
                                uint32_t zone)
{
    // The cast turns an attacker that is not an actor into null, so the manager can be handed a
    // hit without an attacker.
    if (AI* ai = AI::GetInstance()) ai->PointHitActor(actor, damage, push, dynamic_cast<BaseActor*>(attacker), zone);
}

void AIActorHost::VolumetricHitActor(BaseActor* actor, float damage, const VECTOR3& push, BaseObject* attacker)
{
    if (AI* ai = AI::GetInstance()) ai->VolumetricHitActor(actor, damage, push, dynamic_cast<BaseActor*>(attacker));
}

void AIActorHost::DamageSphereHit(AIBot* bot, uint32_t sphereType, DamageInfo& hit)
{
    if (!bot) return;
    // The animal's record lives on its stack: the bot keeps its own of what a damage sphere fills.
    auto kept = std::make_unique<DamageInfo>();
    const auto has = [&hit](DamageInfo::Field field) { return hit.Has(field); };
    // A field the hit does not have is left alone in the kept record, instead of being written
    // with whatever its getter answers.
    if (has(DamageInfo::HIT_KIND)) kept->SetHitKind(hit.GetHitKind());
    if (has(DamageInfo::HIT_PART_INDEX)) kept->SetHitPartIndex(hit.GetHitPartIndex());
    if (has(DamageInfo::DAMAGE)) kept->SetDamage(hit.GetDamage());
    if (has(DamageInfo::IMPULSE)) kept->SetImpulse(hit.GetImpulse());
    if (has(DamageInfo::HIT_POSITION)) kept->SetHitPosition(hit.GetHitPosition());
    if (has(DamageInfo::HIT_NORMAL)) kept->SetHitNormal(hit.GetHitNormal());
    if (has(DamageInfo::DIRECTION)) kept->SetDirection(hit.GetDirection());
    if (has(DamageInfo::HIT_OBJECT)) kept->SetHitObject(hit.GetHitObject());
    if (has(DamageInfo::SOURCE)) kept->SetSource(hit.GetSource());
    kept->SetAnimalValue(hit.GetAnimalValue());
    // Hands the record over; `kept` must not be used after this.
    bot->DamageSphereHit(sphereType, std::move(kept));
}

void AIActorHost::BulletFeedback(AIBot* bot, BaseObject* struck, const VECTOR3& position)
{
    if (bot) bot->BulletFeedback(struck, &position);
}

void AIActorHost::SendSoundEvent(AIBot* bot, int32_t zoneSound, bool noYell, bool heavy)
{
    if (bot) bot->SendSoundEvent(zoneSound, noYell, heavy);
}

void AIActorHost::KillActor(BaseActor* actor)
{
    if (AI* ai = AI::GetInstance()) ai->KillActor(actor);
}

void AIActorHost::CalcAttackPositions(asActorAnimationMixer* mixer) { AIActionPointStages::CalcAttackPos(mixer, nullptr); }

}  // namespace tvk
