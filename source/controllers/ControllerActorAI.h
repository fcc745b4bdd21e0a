// ControllerActorAI.h: the controller of actors driven by the AI (`csControllerActorAI`).
//
// Beyond the state requests of csControllerActor the AI needs: idle and squawk clips, bot
// movement speeds per movement type, direction and stage (kept aside while the actor has no
// descriptor, so that template speeds survive its later arrival), a shooting rhythm that turns an
// accuracy into exact and dispersed shots (AIShotRhythm.h), hit reactions by body zone with a
// recovery, look-at extensions, keeping a walk's step in time when the movement changes
// (AIPhaseSync.h), and a camera synchronisation that walks the actor to the player.
//
// Files: ControllerActorAI.cpp (construction, template, speeds, idle, look-at, the frame),
// ControllerActorAIShoot.cpp (the rhythm and phase synchronisation), ControllerActorAIHit.cpp (hit
// reactions and recovery), ControllerActorAIScript.cpp (the script class "csControllerActorAI").
// Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "controllers/AIShotRhythm.h"
#include "controllers/ControllerActor.h"

class TransformObject;

class csControllerActorAI : public csControllerActor {
public:
    // Weapons and actions of the close fight (category names of the descriptor).
    enum eCloseFightAIWeapon : int32_t { CFW_NO_WEAPON = 0, CFW_BAYONET = 1, CFW_BUTT = 2, CFW_COUNT = 3 };
    enum eCloseFightAIAction : int32_t {
        CFA_ATTACK_RUN = 0,
        CFA_ATTACK_STAND,
        CFA_ATTACK_RANGED,
        CFA_ATTACK_BLOCKED_STAND,
        CFA_ATTACK_BLOCKED_RUN,
        CFA_ATTACK_BLOCKED_RANGED,
        CFA_ATTACK_SUCCESS_STAND,
        CFA_ATTACK_SUCCESS_RUN,
        CFA_ATTACK_SUCCESS_RANGED,
        CFA_BLOCK,
        CFA_BLOCK_SUCCESS_STAND,
        CFA_BLOCK_SUCCESS_RUN,
        CFA_HIT_STAND,
        CFA_HIT_RUN,
        CFA_CLOSE_FIGHT_RUN,
        CFA_ATTACKING_BOT,
        CFA_ATTACKING_PLAYER,
        CFA_COUNT
    };
    static const char* const s_cf_weapon_strings[CFW_COUNT];
    static const char* const s_cf_action_strings[CFA_COUNT];

    // Flag bits.
    static constexpr uint8_t kCameraSyncAllowed = 0x1;
    static constexpr uint8_t kCameraSyncActive = 0x2;
    static constexpr uint8_t kCameraSyncArrived = 0x4;
    static constexpr uint8_t kFightingPlayer = 0x8;
    static constexpr float kDefaultCameraSyncSpeed = 20.0f;
    // The bot speed table: stages x movement types x directions.
    static constexpr int32_t kBotSpeedStages = 10;
    static constexpr int32_t kBotSpeedTypes = 3;
    static constexpr int32_t kBotSpeedDirections = 8;
    using BotSpeedTable = std::array<float, kBotSpeedStages * kBotSpeedTypes * kBotSpeedDirections>;

    csControllerActorAI() = default;
    ~csControllerActorAI() override = default;

    // ---- Overridden slots
    void Initialize(ControllableObject* object) override;
    using csControllerActor::Initialize;
    void AdvanceTime(float dt) override;
    void ParseXMLElement(XMLElement* element) override;
    void ResetState(bool replay) override;
    bool Shoot(float accuracy, bool barrel1, CollidableObject* target, int32_t part, VECTOR3* origin,
               VECTOR3* direction) override;
    void Hit(DamageInfo& info) override;
    void OnAnimDescChanged() override;
    float GetMovementSpeed(int32_t type, int32_t direction, int32_t stage) const override;
    bool GetSynchronizeAnimsParams(float& time, float& length, int32_t& count) override;
    bool SynchronizeAnims(const float& time, const float& length, const int32_t& count) override;
    // The built-in bot speed; 0 without a states table.
    virtual float GetDefaultMovementSpeed(int32_t type, int32_t direction, int32_t stage) const;

    // ---- Idle and squawk
    bool PlayIdle() { return PlaySubAnim(asSlave, "idle"); }
    bool CanPlayIdle() { return CanPlaySubAnim("idle"); }
    bool IsPlayingIdle() { return IsPlayingCategory(CategoryIndex(csActorAnimStates::NC_IDLE, "idle")); }
    bool PlaySquawk() { return PlaySubAnim(asSlave, "squawk"); }
    bool CanPlaySquawk() { return CanPlaySubAnim("squawk"); }
    bool IsPlayingSquawk() { return IsPlayingCategory(CategoryIndex("squawk")); }
    bool PlayDeltaSquawk() { return PlayDeltaAnim("delta_squawk"); }

    // ---- Bot speeds: with a states table its entry, else the pending table's (type 0..2,
    // direction 0..7, stage 0..9, speed >= 0; anything else is ignored).
    void scSetMovementSpeedBot(int32_t type, int32_t direction, int32_t stage, float speed);
    bool HasPendingBotSpeeds() const { return m_pending_bot_speeds != nullptr; }

    // ---- Extended look-at (follows a point or an object)
    void LookAtEx(const VECTOR3& point);
    void LookAtEx(TransformObject* object);
    void StopLookAtEx();
    bool IsLookingAtEx();
    void StartSynchronizeFoots(float) {}

    // ---- Camera synchronisation
    void SwitchCameraSync(bool on, float speed) override;
    void EnableCameraSync() { m_flags |= kCameraSyncAllowed; }
    void DisableCameraSync() { m_flags &= uint8_t(~kCameraSyncAllowed); }
    bool IsCameraSyncEnabled() const
    {
        return (m_flags & (kCameraSyncAllowed | kCameraSyncActive)) == (kCameraSyncAllowed | kCameraSyncActive);
    }
    bool HasCameraSyncArrived() const { return (m_flags & kCameraSyncArrived) != 0; }
    float GetCameraSyncSpeed() const { return m_camera_sync_speed; }

    // ---- Close fight: the clips are in "close_fight", the action, the weapon and the opponent
    // ("attacking_player" or "attacking_bot"), and, when started or checked, the state's categories
    // without the movement type and with "noaim"; the run-up replaces "close_fight" and the action
    // with "close_fight_run" and keeps the state's aim. An action or weapon outside its list, or no
    // descriptor, answers false.
    bool CanStartCloseFight(int32_t action, int32_t weapon, bool vsPlayer);
    bool StartCloseFight(int32_t action, int32_t weapon, bool vsPlayer);
    bool CanDoCloseFightRun(int32_t weapon, bool vsPlayer);
    bool DoCloseFightRun(int32_t weapon, bool vsPlayer);
    bool IsDoingCloseFight();
    bool IsDoingCloseFight(int32_t action);
    bool IsDoingCloseFightRun();
    bool TestDoingCloseFight();
    bool TestDoingCloseFightSuccess();
    bool TestDoingCloseFightBlocked();
    // This actor's blow damaged its target: the attack turns into its successful form.
    void CloseFight_WasDamage() override;
    // A blow received: blocked inside the block clip's first window unless it comes from behind.
    void CloseFightHit(DamageInfo& info) override;
    bool scStartCloseFight(int32_t action, int32_t weapon, bool vsPlayer)
    {
        return StartCloseFight(action, weapon, vsPlayer);
    }
    bool scDoCloseFightRun(int32_t weapon, bool vsPlayer) { return DoCloseFightRun(weapon, vsPlayer); }
    bool IsFightingPlayer() const { return (m_flags & kFightingPlayer) != 0; }
    int32_t GetCloseFightAction() const { return m_close_fight_action; }
    bool IsCloseFightStarted() const { return m_close_fight_started != 0; }
    float GetCloseFightDistance() const { return m_close_fight_distance; }
    float GetCloseFightRunSpeed() const { return m_close_fight_run_speed; }
    int32_t GetCFWeaponUsed() const { return m_close_fight_weapon; }

    // ---- Views for the frame and tests
    const AIShotRhythm& GetShotRhythm() const { return m_shot_rhythm; }
    float GetLastHitReactionTime() const { return m_last_hit_reaction_time; }
    int32_t GetRecoverAnimation() const { return m_recover_animation; }
    int32_t GetHitZoneCategory() const { return m_hit_zone_category; }

    // Declares the script class "csControllerActorAI".
    static void DeclareScriptClass();

protected:
    static constexpr int32_t asSlave = 1;

    enum class StateCategories { None, Whole, Unaimed };
    static constexpr int32_t kNoCategory = -2;
    bool ValidFight(int32_t action, int32_t weapon) const;
    // A random close-fight clip: the state's categories as asked, then first (and second unless
    // kNoCategory), the weapon and the opponent; -1 when a category is missing or no clip fits.
    int32_t CloseFightAnimation(int32_t first, int32_t second, int32_t weapon, bool vsPlayer,
                                StateCategories withState) const;
    bool DoCloseFight(int32_t action, int32_t weapon, bool vsPlayer);
    bool IsDoingAnyOf(int32_t first, int32_t last);
    // The blocked or successful form of an attack action; -1 for other actions.
    static int32_t AttackOutcome(int32_t attack, bool success);
    void AdvanceUnansweredAttack();
    static int32_t BotSpeedSlot(int32_t type, int32_t direction, int32_t stage);
    void HandOverPendingBotSpeeds();
    void RefreshCloseFightCategories();
    void AdvanceRecovery();
    void AdvanceCameraSync(float dt);
    // Plays a clip by its description: delta, node or slave animation.
    bool PlayReaction(int32_t index);

    uint8_t m_flags = kCameraSyncAllowed;
    float m_camera_sync_speed = kDefaultCameraSyncSpeed;
    float m_last_hit_reaction_time = 0.0f;
    AIShotRhythm m_shot_rhythm;
    std::unique_ptr<BotSpeedTable> m_pending_bot_speeds;
    int32_t m_close_fight_category = -1;
    int32_t m_cf_action_categories[CFA_COUNT] = {};
    int32_t m_cf_weapon_categories[CFW_COUNT] = {};
    int32_t m_close_fight_action = -1;
    int32_t m_close_fight_weapon = CFW_BUTT;
    int32_t m_close_fight_started = 0;
    float m_close_fight_distance = 1.0f;
    float m_close_fight_run_speed = -1.0f;
    int32_t m_recover_animation = -1;
    int32_t m_hit_zone_category = -1;
};
