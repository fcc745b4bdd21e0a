// ActorAiHost.h: what the actors ask of the AI above them (the bots by index, the noises the AI
// hears).
//
// With nothing installed there is no bot, no noise is heard and no attack position is worked out. `Install(nullptr)` removes the host; the installer
// keeps it alive. Main thread.
#pragma once

#include <cstdint>

#include "foundation/math/Vector.h"

class AIBot;
class BaseActor;
class BaseObject;
class asActorAnimationMixer;
class DamageInfo;
struct NoiseDescriptor;
class luaParams;

namespace tvk {

class ActorAiHost {
public:
    virtual ~ActorAiHost() = default;

    // The bot at the index of the AI manager's bot array; null when there is none.
    virtual AIBot* GetBot(int32_t /*index*/) { return nullptr; }
    // Pushes the bot as its script object; false (nothing pushed) while bots have no script class.
    virtual bool PushBot(luaParams& /*params*/, AIBot* /*bot*/) { return false; }

    // ---- Footsteps: a noise the AI's hearing takes in, made at the position by the source for
    // its team.
    virtual void Noise(const VECTOR3& /*position*/, uint32_t /*team*/, const NoiseDescriptor* /*noise*/,
                       BaseObject* /*source*/) {}

    // ---- Actor properties: a hit on a bot's actor, as a sound event (the hit's zone sound, -1
    // none; whether the hit asked for no yell; whether it was heavy). Nobody hears it without a host.
    virtual void SendSoundEvent(AIBot* /*bot*/, int32_t /*zoneSound*/, bool /*noYell*/, bool /*heavy*/) {}

    // ---- Actors' hits and deaths (the AI manager's side; nothing without one)
    virtual bool HasAIManager() { return false; }
    // The factor of the AI's player zones on the damage the attacker deals to a player.
    virtual float PlayerZonesDamageMultiplier(BaseObject* /*attacker*/) { return 1.0f; }
    // `push` is the normalised hit direction times the impulse; `zone` the struck zone's key.
    virtual void PointHitActor(BaseActor* /*actor*/, float /*damage*/, const VECTOR3& /*push*/, BaseObject* /*attacker*/,
                               uint32_t /*zone*/) {}
    virtual void VolumetricHitActor(BaseActor* /*actor*/, float /*damage*/, const VECTOR3& /*push*/,
                                    BaseObject* /*attacker*/) {}
    virtual void KillActor(BaseActor* /*actor*/) {}
    // An animal's damage sphere of the type (name key, 0xFFFFFFFF none) struck: its bot deals the hit.
    virtual void DamageSphereHit(AIBot* /*bot*/, uint32_t /*sphere_type*/, DamageInfo& /*hit*/) {}

    // ---- Weapons: the bot's own shot, and a bullet landing near it: what it struck (none when it
    // struck nothing) and where.
    virtual void WeaponShoot(AIBot* /*bot*/) {}
    virtual void BulletFeedback(AIBot* /*bot*/, BaseObject* /*struck*/, const VECTOR3& /*position*/) {}

    // ---- Resources: an AI actor's body is in; the AI works out where its transitions into the
    // attack positions leave it (once for all actors).
    virtual void CalcAttackPositions(asActorAnimationMixer* /*mixer*/) {}

    static void Install(ActorAiHost* host) { s_installed = host; }
    // The installed host, or one that answers as described above.
    static ActorAiHost& Get()
    {
        static ActorAiHost neutral;
        return s_installed ? *s_installed : neutral;
    }

private:
    inline static ActorAiHost* s_installed = nullptr;
};

}  // namespace tvk
