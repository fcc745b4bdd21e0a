// What happens to a bot's character: hits by other characters, bullets striking near it, its own
// bullets' feedback, its animal's damage spheres, and the alert changes scripts hear of.
#include <algorithm>

#include "actors/ActorGameHost.h"
#include "actors/Animal.h"
#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AITrace.h"
#include "objects/DamageInfo.h"
#include "objects/DestroyableObject.h"
#include "objects/ObjectTypes.h"
#include "objects/TransformObject.h"
#include "script/GameParams.h"

namespace {

// The voice event of a hit.
constexpr int32_t kHitSoundEvent = 21;
constexpr float kNearHitDistance = 4.0f;
// An own bullet stopped by something this near the character (squared distance) struck cover, a wall.
constexpr float kOwnBulletNearSq = 36.0f;
constexpr float kWallHitMemory = 1.0f;

int DifficultyIndex()
{
    return std::clamp(tvk::ActorGameHost::Get().GetGameDifficulty(), 0, GameParams::DIFFICULTY_COUNT - 1);
}

}  // namespace

void AIBot::SetAlert(float alert)
{
    if (m_alert_locked) return;
    // Only the higher level crossed is announced.
    if (m_alert < kAlertAlerted && alert >= kAlertAlerted) {
        m_alert = alert;
        SendAlertEvent("OnAlert");
    }
    if (m_alert < kAlertNervous && alert >= kAlertNervous) {
        m_alert = alert;
        SendAlertEvent("OnNervous");
    }
    m_alert = alert;
}

void AIBot::SetHigherAlert(float alert)
{
    // Both levels are tested against the alert before the change, so a jump announces both.
    if (m_alert < kAlertAlerted && alert >= kAlertAlerted) SendAlertEvent("OnAlert");
    if (m_alert < kAlertNervous && alert >= kAlertNervous) SendAlertEvent("OnNervous");
    if (alert > m_alert) m_alert = alert;
}

void AIBot::SendAlertEvent(const char* event)
{
    ai_trace::Event(*this, event);
    // The spawner hears of its bots' alerts too, once spawners exist as level objects.
    if (m_actor) m_actor->OnEvent(event, m_actor);
}

void AIBot::ActorHit(BaseActor* attacker, AIHitZone)
{
    m_hit_sound_event = kHitSoundEvent;
    if (!attacker) return;
    SetAlert(kAlertFull);
    RememberAttacker(attacker);
    SendBehaviourParam(AIBC_ACTOR_HIT);
    HLBehaviourOnActorHit();
}

void AIBot::RememberAttacker(BaseActor* attacker)
{
    for (int i = 0; i < m_attacker_count; ++i) {
        if (m_attackers[i].actor == attacker) {
            m_attackers[i].time = 0.0f;
            return;
        }
    }
    if (m_attacker_count < kMaxAttackers) {
        m_attackers[m_attacker_count++] = {attacker, 0.0f};
        return;
    }
    // A full list gives up its most recent attacker (the first of equals).
    int newest = 0;
    for (int i = 1; i < kMaxAttackers; ++i)
        if (m_attackers[i].time < m_attackers[newest].time) newest = i;
    m_attackers[newest] = {attacker, 0.0f};
}

void AIBot::Hit(const VECTOR3& position)
{
    if (!m_actor || mtApproximateDistance(position, m_actor->GetPosition()) > kNearHitDistance) return;
    m_last_near_hit = position;
    SendBehaviourParam(AIBC_NEAR_HIT);
}

void AIBot::BulletFeedback(BaseObject* object, const VECTOR3* position)
{
    if (!object) {
        m_bullet_feedback_time = 0.0f;
        m_bullet_feedback_from_actor = false;
        return;
    }
    if (object->GetType() == OT_ACTOR) {
        m_bullet_feedback_time = 0.0f;
        m_bullet_feedback_from_actor = true;
        return;
    }
    const auto* placed = dynamic_cast<const TransformObject*>(object);
    if (!m_actor || (!position && !placed)) return;
    const VECTOR3& struck = position ? *position : placed->GetPosition();
    if (mtDistanceSq(m_actor->GetPosition(), struck) <= kOwnBulletNearSq) m_bullet_feedback_from_actor = false;
}

bool AIBot::IsWallHit() const
{
    return m_bullet_feedback_time <= kWallHitMemory && !m_bullet_feedback_from_actor;
}

void AIBot::DamageSphereHit(uint32_t sphere, std::unique_ptr<DamageInfo> info)
{
    if (!info) return;
    // The spheres of one step are one blow: the first decides whether it falls within the
    // vulnerability time of the last full-strength blow, and the others share that. Deciding for
    // each sphere alone would let the first weaken the rest and the order of the spheres pick a
    // weaker blow over a stronger one.
    const int d = DifficultyIndex();
    bool weakened = m_pending_damage_weakened;
    if (!m_pending_player_damage) {
        weakened = m_damage_sphere_timer < GameParams::DT_PLAYER_SMALLER_VULNERABILITY_TIME[d];
        if (!weakened) m_damage_sphere_timer = 0.0f;
    }
    if (weakened) info->SetDamage(info->GetDamage() * GameParams::DT_PLAYER_SMALLER_VULNERABILITY_RATIO[d]);
    // One blow per step reaches the player: the strongest.
    if (m_pending_player_damage && !(info->GetDamage() > m_pending_player_damage->GetDamage())) return;
    m_pending_player_damage = std::move(info);
    m_pending_damage_weakened = weakened;
    m_last_damage_sphere = sphere;
}

void AIBot::DamagePlayer_Do()
{
    if (!m_pending_player_damage) return;
    BaseObject* victim = m_pending_player_damage->GetHitObject();
    if (victim && victim->GetType() == OT_ACTOR)
        if (auto* actor = dynamic_cast<DestroyableObject*>(victim)) actor->CloseFightHit(*m_pending_player_damage);
    m_pending_player_damage.reset();
    if (m_actor && m_actor->GetType() == OT_ANIMAL)
        if (auto* animal = dynamic_cast<Animal*>(m_actor)) animal->SetHasHitPlayer(true);
}

void AIBot::SetSoundEvent(int32_t event)
{
    if (m_sound_event == 0 ||
        (AI::IsSoundEventPriorited(event) && (!AI::IsSoundEventPriorited(m_sound_event) || event > m_sound_event)))
        m_sound_event = event;
}
