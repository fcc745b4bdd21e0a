// ActorProperties_SPBase: construction, reset, the frame's regeneration and timers, and the kill
// and death statistics.
#include "actors/ActorProperties_SPBase.h"
#include "actors/hud/ActorHud_SPBase.h"

#include <algorithm>

#include "actors/ActorGameHost.h"
#include "actors/BaseActor.h"
#include "script/GameParams.h"
#include "world/World.h"

namespace {

// A killer farther than this (world units) who did not aim gets the long-shot statistic.
constexpr float kLongShotDistance = 30.48f;
// The statistics of the player data.
constexpr int32_t kStatKills = 0;
constexpr int32_t kStatCloseFightKills = 2;
constexpr int32_t kStatSuicides = 3;
constexpr int32_t kStatDeaths = 4;
constexpr int32_t kStatLongShotKills = 42;
// Health bands of the regeneration delay.
constexpr float kRecoveryHighHealth = 70.0f;
// Between the two bands the delay is interpolated; at or beyond them it is constant.
constexpr float kRecoveryLowHealth = 10.0f;

}  // namespace

ActorProperties_SPBase::ActorProperties_SPBase(BaseActor* owner) : ActorProperties(owner) {}

ActorProperties_SPBase::~ActorProperties_SPBase() = default;

void ActorProperties_SPBase::CreateHud()
{
    // Only the first local player has a single-player HUD.
    delete m_hud;
    // The old HUD is deleted first, so a repeated call leaves one HUD at most. The other code here
    // tests m_hud before use because it is null for everyone but the first local player.
    m_hud = m_owner && m_owner->getInputType() == ControllableObject::kFirstLocalPlayer ? new ActorHud_SPBase(this)
                                                                                        : nullptr;
}

void ActorProperties_SPBase::DestroyHud()
{
    delete m_hud;
    // Cleared so that a second call, or a later CreateHud, deletes a null pointer and not a freed
    // HUD.
    m_hud = nullptr;
}

void ActorProperties_SPBase::ShowHealthProgress(bool show)
{
    // The flag is stored even without a HUD; AdvanceHitEffect reads it every frame and sends the
    // progress once there is one.
    m_show_health_progress = show;
    if (!m_hud) return;
    if (show) m_hud->Health_SetProgress(true, m_health / 100.0f);
    else m_hud->Health_SetProgress(false, 0.0f);
}

int32_t ActorProperties_SPBase::Difficulty()
{
    // The result indexes the per-difficulty GameParams arrays, so it must stay within 0 and
    // DIFFICULTY_COUNT - 1 whatever the host returns.
    return std::clamp(tvk::ActorGameHost::Get().GetGameDifficulty(), 0, GameParams::DIFFICULTY_COUNT - 1);
}

bool ActorProperties_SPBase::IsOwnerPlayer() const
{
    // Remote players count as well, so they get the player's damage rule and regeneration, while
    // the hit effect is run for local players only.
    return IsOwnerLocalPlayer() || (m_owner && m_owner->GetInputType() == INPUT_REMOTE_PLAYER);
}

void ActorProperties_SPBase::ResetSPValues()
{
    // Far beyond both m_effect_duration and the effect's time limit, so no hurt filter or jolt
    // runs after a reset. Zero here would start a new effect.
    m_hit_effect_time = 100.0f;
    m_hit_effect_strength = 0.0f;
    m_hurt_filter_strength = 0.0f;
    m_previous_health = 0.0f;
    m_invincibility_time = 0.0f;
    m_minimum_effect_interval = 0.4f;
    m_effect_duration = 0.6f;
    m_health_regeneration = true;
    m_show_health_progress = false;
    m_weapon_kick_target = VECTOR3(0.0f, 0.0f, 0.0f);
    m_camera_kick_target = VECTOR3(0.0f, 0.0f, 0.0f);
    m_camera_kick_velocity = VECTOR3(0.0f, 0.0f, 0.0f);
    m_weapon_kick_velocity = VECTOR3(0.0f, 0.0f, 0.0f);
    // Not above zero means that no delay is pending, so the hurt intensity may fade at once.
    m_hurt_recovery_delay = -1.0f;
    m_hurt_intensity = 0.0f;
    std::fill(std::begin(m_dispersion_counters), std::end(m_dispersion_counters), 0);
}

void ActorProperties_SPBase::ResetProperties()
{
    // The base class resets its own fields first; the single-player values follow.
    ActorProperties::ResetProperties();
    ResetSPValues();
}

float ActorProperties_SPBase::GetRegenerationDelay() const
{
    const int32_t d = Difficulty();
    const float shortest = GameParams::DT_PLAYER_RECOVERY_TIME_MIN[d];
    const float longest = GameParams::DT_PLAYER_RECOVERY_TIME_MAX[d];
    if (m_health >= kRecoveryHighHealth) return shortest;
    if (m_health <= kRecoveryLowHealth) return longest;
    // A straight line between the bands: at health 40 the fraction is (40 - 10) / 60 = 0.5, so the
    // delay lies halfway between longest and shortest.
    return longest + (m_health - kRecoveryLowHealth) / (kRecoveryHighHealth - kRecoveryLowHealth) * (shortest - longest);
}

void ActorProperties_SPBase::AdvanceTime(float dt)
{
    if (IsOwnerPlayer() && m_health < m_base_health) {
        const World* world = BaseObject::GetWorld();
        // Without a world the scale is 0, which the test below treats like a stopped clock: no
        // regeneration, and no division by zero.
        const float scale = world ? world->GetTimeScale() : 0.0f;
        if (m_health_regeneration && WorldTime() > m_last_damage_time + GetRegenerationDelay() && scale > 0.0f) {
            const float speed = GameParams::DT_PLAYER_RECOVERY_SPEED[Difficulty()];
            // The gain grows with health: the factor is 1 + 30 / 15 = 3 at health 30 and 5 at
            // health 60. Dividing by the time scale makes up for a slowed dt, and the sum is
            // capped at the base health.
            m_health = std::min(m_health + (1.0f + m_health / 15.0f) * speed * dt / scale, m_base_health);
        }
    }
    if (m_hud) m_hud->AdvanceTime(dt);
    m_no_hit_anim_timer -= dt;
    // Held at exactly 0 once it runs out; OnDamage takes a value of 0 or less as no protection.
    if (m_invincibility_time != 0.0f) m_invincibility_time = std::max(m_invincibility_time - dt, 0.0f);
    if (IsOwnerLocalPlayer()) AdvanceHitEffect(dt);
    // A negative timer is idle. The loop sound starts once, in the frame where the timer passes
    // below zero, and only if m_hunter_sense_on is still set.
    if (m_hs_start_timer >= 0.0f) {
        m_hs_start_timer -= dt;
        if (m_hs_start_timer < 0.0f && m_hunter_sense_on) {
            PlayHSSound(HSS_LOOP);
            m_hs_start_timer = -1.0f;
        }
    }
}

void ActorProperties_SPBase::OnDestroy()
{
    ActorProperties::OnDestroy();
    tvk::ActorGameHost& host = tvk::ActorGameHost::Get();
    if (!host.HasPlayerData() || !m_owner) return;
    WeaponStatInfo& weapon = m_shooter_weapon_info;
    if (IsOwnerLocalPlayer()) {
        // A death with no known shooter counts as a suicide too, and each suicide is also counted
        // as a death below.
        if (m_shooter_id == kNoObject || m_shooter_id == m_owner->GetID())
            host.AddLevelStat(0, kStatSuicides, 1, &weapon);
        host.AddLevelStat(0, kStatDeaths, 1, &weapon);
        return;
    }
    // The killer is looked up by its ID, since the object may be gone by now; then no kill is
    // counted.
    BaseObject* killer = m_shooter_id == kNoObject ? nullptr : BaseObject::GetObjectFromID(m_shooter_id);
    auto* player = dynamic_cast<ControllableObject*>(killer);
    if (!player || player->GetInputType() < ControllableObject::kFirstLocalPlayer ||
        player->GetInputType() > ControllableObject::kLastLocalPlayer)
        return;
    host.AddLevelStat(0, kStatKills, 1, &weapon);
    if (m_close_fight_damage) host.AddLevelStat(0, kStatCloseFightKills, 1, nullptr);
    if (TransformObject* at = player->AsTransformObject()) {
        const VECTOR3 between = at->GetPosition() - m_owner->GetPosition();
        // The distance is measured between the positions at the time of death, not at the time of
        // the shot.
        if (mtLength(between) > kLongShotDistance && !weapon.aiming) host.AddLevelStat(0, kStatLongShotKills, 1, nullptr);
    }
    host.OnActorKill(m_owner, weapon);
}
