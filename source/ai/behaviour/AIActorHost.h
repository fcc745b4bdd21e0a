// AIActorHost.h: the AI's answers to what the actors ask of it (`tvk::ActorAiHost`).
//
// The characters find their bots by index in the world's AI manager and hand them to scripts, the
// noises they make (footsteps, the player's step noise, bullet explosions) reach the noise system,
// and their hits, deaths, hit yells, their animals' damage spheres and their own bullets' feedback
// reach their bots; the first AI actor whose body is in fills the attack-position table. The other
// bot-facing questions keep the host's neutral answers until the bots can take them. Installed by
// the game core with the AI's world seam.
#pragma once

#include "actors/ActorAiHost.h"

namespace tvk {

class AIActorHost final : public ActorAiHost {
public:
    AIBot* GetBot(int32_t index) override;
    // The bot as an "AIBot" value that scripts do not own.
    bool PushBot(luaParams& params, AIBot* bot) override;
    void Noise(const VECTOR3& position, uint32_t team, const NoiseDescriptor* noise, BaseObject* source) override;
    void PointHitActor(BaseActor* actor, float damage, const VECTOR3& push, BaseObject* attacker,
                       uint32_t zone) override;
    void VolumetricHitActor(BaseActor* actor, float damage, const VECTOR3& push, BaseObject* attacker) override;
    void BulletFeedback(AIBot* bot, BaseObject* struck, const VECTOR3& position) override;
    // An animal's bite or blow: its bot keeps the hit and deals it to the player in its step.
    void DamageSphereHit(AIBot* bot, uint32_t sphereType, DamageInfo& hit) override;
    // A bot's hit yell, and a driven character's death, reach the manager's voices and bots.
    void SendSoundEvent(AIBot* bot, int32_t zoneSound, bool noYell, bool heavy) override;
    void KillActor(BaseActor* actor) override;
    // The action points' attack-position table, from the first AI actor whose body is in.
    void CalcAttackPositions(asActorAnimationMixer* mixer) override;
};

}  // namespace tvk
