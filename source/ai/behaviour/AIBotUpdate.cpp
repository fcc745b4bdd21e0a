// The bot's step: its behaviours, its timers and memories, its target list; beside it the tilt of
// an animal's run, the motion prediction and the trail of recent positions.
#include <algorithm>

#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIAnimalSoundScheduler.h"
#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIXMLParameters.h"
#include "controllers/ControllerAnimal.h"
#include "foundation/math/MathConstants.h"
#include "objects/ControllableObject.h"
#include "world/World.h"

namespace {

// Seconds ahead of now at which m_predicted_position lies. Prediction_GetPosition divides by it,
// so it must not be zero.
constexpr float kPredictionAhead = 0.5f;
constexpr float kTrackingInterval = 0.2f;
// A character nearer than this to its last trail position has not moved for the trail.
constexpr float kTrackingMinMoveSq = 0.04f;
constexpr float kAttackerMemory = 60.0f;
constexpr float kCloseCombatCacheLife = 10.0f;
// From the fourth step in a row without a behaviour a moving character is stopped.
constexpr uint8_t kStepsBeforeStop = 2;
constexpr int32_t kPlayerCloseSoundKey = 3;

// A null actor gets template 0, so the tilt methods, which do not test m_actor, still find
// parameters.
const AIMainParams& MainParams(const BaseActor* actor)
{
    return AI::GetXMLParameters()->GetTemplate(actor ? actor->GetAIXMLTemplate() : 0).main;
}

// Stops a "time since" counter at kLongAgo, so it cannot grow past the value that stands for long
// ago.
float CappedAdd(float value, float dt) { return std::min(value + dt, AIBot::kLongAgo); }

}  // namespace

// The early returns shape the step: a dead or hidden bot, or one held by a hit outside a path,
// also skips the timers below, so its memories do not age meanwhile.
void AIBot::AdvanceTime(float dt)
{
    if (!m_actor) return;
    // Fires once, as the counter goes from 1 to 0: set to 2, it fires in the second step. It comes
    // before the dead and hidden tests, so such bots get the event too.
    if (m_frames_to_after_load > 0 && --m_frames_to_after_load == 0) m_actor->OnEvent("OnAfterLoad", m_actor);
    if (m_actor->IsDead()) {
        ReleaseCurrentTarget();
        m_current_target = -1;
        if (!m_bad_covers.IsEmpty()) m_bad_covers.Free();
        return;
    }
    if (m_actor->IsHidden()) return;
    Prediction_Update(dt);

    csControllerActor* controller = GetController();
    const int32_t type = GetBehaviourType();
    if (controller && controller->IsPlayingSpecial() &&
        (type == kBehaviourSpecialAnimation || type == kBehaviourActionPoint))
        m_bad_covers.Free();
    if (controller && controller->IsPlayingHit()) {
        // The hit animation is cut only if no earlier step has already let it run: m_was_hit stays
        // set through the early return below.
        if (!m_was_hit && HLBehaviourTakesHitAnimation()) {
            controller->Stop();
        } else {
            m_was_hit = true;
            // A path keeps being followed through a hit; anything else waits for the reaction.
            if (type != kBehaviourPath) return;
        }
    }
    if (m_tracking_enabled) Tracking_Update(dt);
    AdvanceHLBehaviour(dt);
    // Runs after the high-level behaviour, so what that one changes is seen in this same step.
    if (AdvanceBehaviour(dt)) {
        m_frames_without_behaviour = 0;
    } else {
        // Tested before the increment: the first three idle steps read 0, 1 and 2, and the fourth
        // reads 3 and stops the character.
        if (m_frames_without_behaviour > kStepsBeforeStop && controller && controller->IsMoving()) controller->Stop();
        ++m_frames_without_behaviour;
    }

    m_action_time += dt;
    m_time_on_current_target += dt;
    m_player_last_seen_time = CappedAdd(m_player_last_seen_time, dt);
    m_bullet_feedback_time = CappedAdd(m_bullet_feedback_time, dt);
    // -1 means that no answer is cached; an older one is dropped after 10 seconds.
    if (m_cc_check != -1) {
        m_cc_check_time += dt;
        if (m_cc_check_time > kCloseCombatCacheLife) m_cc_check = -1;
    }
    UpdateHits(dt);
    UpdateTargetArray(dt);
    UpdatePlayerCloseSound();
    m_damage_sphere_timer += dt;
    m_last_damage_sphere = 0;
    // Comes after the behaviours, so a flag raised while they ran is acted on in this step.
    if (m_pending_player_damage) DamagePlayer_Do();
    // Reached only when no early return was taken, which is what keeps the flag alive while a hit
    // holds the bot.
    m_was_hit = false;
}

void AIBot::UpdateHits(float dt)
{
    for (int i = 0; i < m_attacker_count;) {
        SAIBotAttacker& entry = m_attackers[i];
        BaseActor* attacker = entry.actor;
        if (!attacker || attacker->IsHidden() || attacker->IsDead() || entry.time > kAttackerMemory) {
            // The last entry fills the gap and i stays, so the moved entry is tested next. With
            // three entries and the first dropped, the third moves to slot 0 and the count becomes
            // 2. Order is not kept.
            entry = m_attackers[--m_attacker_count];
            continue;
        }
        entry.time += dt;
        ++i;
    }
}

void AIBot::UpdatePlayerCloseSound()
{
    if (m_player_close_sound_played || !m_actor) return;
    const float distance = MainParams(m_actor).play_sound_distance;
    // Zero or a negative distance turns the sound off; the negated test turns it off for NaN as
    // well.
    if (!(distance > 0.0f)) return;
    const World* world = World::GetWorld();
    const ControllableObject* player = world ? world->GetLocalPlayer() : nullptr;
    if (!player || mtDistanceSq(player->GetPosition(), m_actor->GetPosition()) >= distance * distance) return;
    if (AIAnimalSoundScheduler* calls = AIAnimalSoundScheduler::GetInstance())
        calls->PlayActorSound(m_actor, kPlayerCloseSoundKey);
    // Set even when there is no scheduler, so the approach is tried once and not at each step.
    m_player_close_sound_played = true;
}

void AIBot::Prediction_Update(float dt)
{
    const VECTOR3 position = GetPosition();
    if (dt > 0.0f) {
        // Average velocity over the step: 0.1 units in 0.05 s is 2 units a second, which puts the
        // prediction 1 unit ahead. A zero step would divide by zero, so it predicts no motion.
        const VECTOR3 velocity = (position - m_previous_position) * (1.0f / dt);
        m_predicted_position = position + velocity * kPredictionAhead;
    } else {
        m_predicted_position = position;
    }
    m_previous_position = position;
}

void AIBot::Prediction_GetPosition(float t, VECTOR3* out) const
{
    // A straight line from the present position: t = 0 gives that position, 0.5 the stored
    // prediction, and 1 twice that offset. t is not clamped.
    const VECTOR3 position = GetPosition();
    *out = position + (m_predicted_position - position) * (t / kPredictionAhead);
}

void AIBot::Tracking_Enable()
{
    if (m_tracking_enabled) return;
    const VECTOR3 position = GetPosition();
    // Filling each slot with the present position keeps readers from meeting places left by an
    // earlier run of the trail.
    for (VECTOR3& slot : m_tracking) slot = position;
    m_tracking_index = 0;
    m_tracking_timer = kTrackingInterval;
    m_tracking_enabled = true;
}

void AIBot::Tracking_Update(float dt)
{
    m_tracking_timer -= dt;
    if (m_tracking_timer > 0.0f) return;
    // Restarted before the distance test, so a bot standing still is looked at again a full
    // interval later. A long step still adds one position at most.
    m_tracking_timer = kTrackingInterval;
    const VECTOR3 position = GetPosition();
    // The newest position sits just before the write index; adding the size less one keeps the
    // result from going negative when the index is 0.
    const int last = (m_tracking_index + kTrackingPositions - 1) % kTrackingPositions;
    if (mtDistanceSq(position, m_tracking[last]) < kTrackingMinMoveSq) return;
    m_tracking[m_tracking_index] = position;
    m_tracking_index = (m_tracking_index + 1) % kTrackingPositions;
}

void AIBot::UpdateTilt(float angle, float dt)
{
    const AIMainParams& params = MainParams(m_actor);
    // The parameter is in degrees and `angle` in radians. With a parameter of 30, an angle of 0.26
    // gives a target of about 0.5. The parameter must not be zero.
    const float max_tilt_angle = params.angle_degrees_for_max_tilt * tvk::kPi / 180.0f;
    const float target = std::clamp(angle / max_tilt_angle, -1.0f, 1.0f);
    const float step = dt / params.tilt_time_inc;
    if (target > 0.0f) {
        // The tilt grows by at most one step but drops to a smaller target at once. A target of
        // exactly 0 leaves it unchanged.
        m_tilt = std::min(m_tilt + step, target);
    } else if (target < 0.0f) {
        m_tilt = std::max(m_tilt - step, target);
    }
    // Tells the next AdvanceTimeTilt to hold the tilt instead of letting it decay, so this must be
    // called before it in a step.
    m_tilt_set = true;
}

void AIBot::AdvanceTimeTilt(float dt)
{
    if (!m_tilt_set) {
        const float step = dt / MainParams(m_actor).tilt_time_dec;
        if (m_tilt > 0.0f) {
            // Clamped at 0, so the decay cannot swing over to the other side.
            m_tilt = std::max(m_tilt - step, 0.0f);
        } else if (m_tilt < 0.0f) {
            m_tilt = std::min(m_tilt + step, 0.0f);
        }
    }
    if (csControllerAnimal* animal = GetAnimalController()) animal->SetRunLeftRightWeight(-m_tilt);
    m_tilt_set = false;
}

void AIBot::SetTilt(float tilt)
{
    // Goes straight to the animation and leaves m_tilt alone, so the next AdvanceTimeTilt sets the
    // weight from m_tilt again.
    if (csControllerAnimal* animal = GetAnimalController()) animal->SetRunLeftRightWeight(-tilt);
    m_tilt_set = false;
}
