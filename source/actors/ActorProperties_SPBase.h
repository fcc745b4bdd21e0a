// ActorProperties_SPBase.h: the properties of every actor of a single-player game, the player's
// and the soldiers' alike: the single-player damage model.
//
// It adds to `ActorProperties`: damage scaled by difficulty, by distance and accuracy against the
// player, a grace period after a checkpoint load (no damage from a shooter for 4 s, 40 % until
// 6 s), a short invincibility when the player's health first drops low, health regeneration after
// a delay, the hit jolts of camera and weapon and the hurt filter, the kill and death statistics,
// death-screen reasons and the spread of AI shots around the actor.
//
// Game parameters are the `GameParams` statics; the difficulty comes from the game host. The
// grace period runs on the system tick (`platform::TickMs`, which tests drive by hand). The first
// local player's properties own its HUD (`ActorHud_SPBase`).
//
// Main thread, inside the world's object pass and the actors' hit handling.
#pragma once

#include "actors/ActorProperties.h"

class BaseObject;

class ActorProperties_SPBase : public ActorProperties {
public:
    // Grace period after a load (ms): no damage from a shooter, then a part of it, then full.
    static constexpr uint32_t kGraceNoDamageMs = 4000;
    static constexpr uint32_t kGraceEndMs = 6000;
    static constexpr float kGraceDamageFactor = 0.4f;
    // Bot-to-bot hits: full damage below this distance, the world's ratio beyond the second.
    static constexpr float kBotToBotFullDistance = 4.0f;
    static constexpr float kBotToBotRatioDistance = 6.0f;
    // Health given back by a checkpoint load (difficulty index 2, and the others).
    static constexpr float kLoadHealthHardest = 25.0f;
    static constexpr float kLoadHealthOther = 50.0f;
    static constexpr int32_t kDispersionCells = 5;

    explicit ActorProperties_SPBase(BaseActor* owner);
    ~ActorProperties_SPBase() override;

    // The base record; then, for the world's local player only: regeneration, health progress and
    // the HUD's night vision as flags, and the HUD's compass rotation.
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;

    void ResetProperties() override;
    void OnDamage(DamageInfo& hit) override;
    void OnDestroy() override;
    void AdvanceTime(float dt) override;
    void SetHealthRegeneration(bool on) override { m_health_regeneration = on; }
    bool GetHealthRegeneration() const override { return m_health_regeneration; }
    // The first local player's single-player HUD; none for anybody else.
    void CreateHud() override;
    void DestroyHud() override;
    void ShowHealthProgress(bool show) override;
    void UpdateShootDispersion(float miss, VECTOR3& aim, const VECTOR3& forward, const VECTOR3& right,
                               const VECTOR3& up) override;

    bool GetShowHealthProgress() const { return m_show_health_progress; }
    float GetHitEffectTime() const { return m_hit_effect_time; }
    float GetHitEffectStrength() const { return m_hit_effect_strength; }
    float GetHurtFilterStrength() const { return m_hurt_filter_strength; }
    float GetInvincibilityTime() const { return m_invincibility_time; }
    float GetHurtIntensity() const { return m_hurt_intensity; }
    float GetEffectDuration() const { return m_effect_duration; }
    float GetMinimumEffectInterval() const { return m_minimum_effect_interval; }
    const int32_t* GetDispersionCounters() const { return m_dispersion_counters; }
    const VECTOR3& GetCameraKickTarget() const { return m_camera_kick_target; }
    const VECTOR3& GetWeaponKickTarget() const { return m_weapon_kick_target; }

    // The hit-indicator value of the kind (1 to 3) at the current health.
    float CalcHitEffectValue(int32_t kind) const;
    // For a player hit from `distance`: whether it is a near hit; the damage ratio and the hit
    // indicator's time.
    bool CalcDamageRatio(const DamageInfo& hit, float distance, float& ratio, float& indicatorTime) const;
    // The regeneration delay (seconds without damage) at the current health.
    float GetRegenerationDelay() const;

protected:
    bool IsOwnerPlayer() const;
    void AdvanceHitEffect(float dt);
    // The statistics of a hit on this actor by a local player.
    void AddHitStats(BaseObject* shooter, BaseObject* weapon, const DamageInfo& hit);
    void OnDeath(DamageInfo& hit);
    static int32_t Difficulty();

    float m_hit_effect_time = 100.0f;
    float m_hit_effect_strength = 0.0f;
    float m_hurt_filter_strength = 0.0f;
    float m_previous_health = 0.0f;
    float m_invincibility_time = 0.0f;
    float m_minimum_effect_interval = 0.4f;
    float m_effect_duration = 0.6f;
    bool m_health_regeneration = true;
    bool m_show_health_progress = false;
    VECTOR3 m_weapon_kick_target{0.0f, 0.0f, 0.0f};
    VECTOR3 m_camera_kick_target{0.0f, 0.0f, 0.0f};
    VECTOR3 m_camera_kick_velocity{0.0f, 0.0f, 0.0f};
    VECTOR3 m_weapon_kick_velocity{0.0f, 0.0f, 0.0f};
    float m_hurt_recovery_delay = -1.0f;
    float m_hurt_intensity = 0.0f;
    int32_t m_dispersion_counters[kDispersionCells] = {};

private:
    void ResetSPValues();
};
