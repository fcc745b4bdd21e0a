#include "ai/behaviour/AIActorHost.h"

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/NoiseSystem.h"
#include "script/ScriptBinding.h"

namespace tvk {

AIBot* AIActorHost::GetBot(int32_t index)
{
    AI* ai = AI::GetInstance();
    return ai ? ai->GetBot(index) : nullptr;
}

bool AIActorHost::PushBot(luaParams& params, AIBot* bot)
{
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
    if (AI* ai = AI::GetInstance()) ai->PointHitActor(actor, damage, push, dynamic_cast<BaseActor*>(attacker), zone);
}

void AIActorHost::VolumetricHitActor(BaseActor* actor, float damage, const VECTOR3& push, BaseObject* attacker)
{
    if (AI* ai = AI::GetInstance()) ai->VolumetricHitActor(actor, damage, push, dynamic_cast<BaseActor*>(attacker));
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

}  // namespace tvk
