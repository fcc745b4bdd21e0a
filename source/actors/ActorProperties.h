// ActorProperties.h: an actor's gameplay values that are not animation or movement: health,
// sprint stamina, breath holding, the voice and cue sounds, the zone and bullet tables, night
// vision, hunter sense and the record of who last hurt the actor and with what.
//
// Every actor owns one, made by the game mode's factory: `ActorProperties_SPBase` in single player;
// this class is complete on its own and holds the rules both modes share. Values come from the
// template's "properties" element (`ParseXMLElement`), the script class "ActorProperties" and the
// actor's hit and death code.
//
// Limits: health stays within 0..base health, stamina within 0..base stamina, the remaining breath
// within 0..hold time. A health, stamina or night-vision value that is not a finite number is
// refused by its setter, and makes a template's element or a saved record fail to load.
//
// Sounds: every handle the properties load is theirs alone (the world's teardown of level sounds
// does not touch them), deleted once when the properties go or their resources are unloaded.
// The zone and bullet tables belong to their caches. The HUD is the properties' own: the game
// mode's `CreateHud` makes it (this class makes none), `AdvanceTime` advances it and the
// destructor deletes it.
//
// Main thread: the world's object pass, hit handling and scripts.
#pragma once

#include "base/Types.h"
#include "foundation/SimpleList.h"
#include "foundation/math/Vector.h"
#include "foundation/scClass.h"
#include "sound/Sound.h"

#include <string>
#include <vector>

class ActorHud;
class BaseActor;
class BulletCategories;
class DamageInfo;
class DamageZones;
class XMLElement;
struct DamageZonesParams;

// The weapon of a damaging shot, passed by value to the statistics.
struct WeaponStatInfo {
    // Item type of a shot whose weapon is unknown, and of a shot whose bullet type is 1.
    static constexpr uint32_t kUnknownItemType = 18;
    static constexpr uint32_t kThrownItemType = 14;

    uint32_t item_type = kUnknownItemType;
    const char* name = nullptr;  // the weapon's, not owned
    bool aiming = false;
    bool special_attachment = false;
    bool ballistic = false;
};

enum LockAimSoundCategory : int32_t {
    LASC_START = 0,
    LASC_END = 1,
    LASC_MOVE_CAMERA = 2,
    LASC_BREATH_LOOP = 3,
    LASC_BREATH_HOLD = 4,
    LASC_COUNT = 5,
};

enum EffectiveShootRangeSoundCategory : int32_t {
    ESRSC_FAR_AIM = 0,
    ESRSC_FAR_SHOOT = 1,
    ESRSC_COUNT = 2,
};

class ActorProperties : public scClass {
public:
    enum HS_Sound : int32_t { HSS_ON = 0, HSS_OFF = 1, HSS_LOOP = 2, HSS_COUNT = 3 };
    // Special-death sets.
    static constexpr int32_t SFX_ASDS_NECK = 0;
    static constexpr int32_t SFX_ASDS_GENITALS = 1;
    static constexpr uint32_t kNoSound = 0xFFFFFFFFu;
    static constexpr uint32_t kNoObject = 0xFFFFFFFFu;
    static constexpr float kUnsetHealth = 1e10f;
    // The shortest interval between two hit yells (world time, seconds).
    static constexpr float kHitYellInterval = 0.5f;
    // Below this stamina percentage the heart-breath loop plays, louder as stamina runs out.
    static constexpr float kHeartBreathPercent = 25.0f;
    // Multiplayer sprint: a larger stamina base, spent slower and recovered faster.
    static constexpr float kMultiplayerStaminaBase = 1.3f;
    static constexpr float kMultiplayerStaminaSpend = 0.68f;
    static constexpr float kMultiplayerStaminaRecover = 1.12f;

    explicit ActorProperties(BaseActor* owner);
    ~ActorProperties() override;
    ActorProperties(const ActorProperties&) = delete;
    ActorProperties& operator=(const ActorProperties&) = delete;

    // The local player's properties (owner input type 3 to 6); null when none exist.
    static ActorProperties* getPlayerAP() { return s_playerInstance; }

    // ---- Save state: health, base health, night vision. A full stream fails the save; a short
    // record, or a value that is not finite, fails the load and changes nothing.
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;

    // ---- The mode's operations
    virtual void ResetProperties();
    virtual void OnDamage(DamageInfo& hit);
    virtual void OnDestroy();
    virtual void AdvanceTime(float dt);
    virtual void AfterAdvanceTime() {}
    virtual void NewGameInitValues() { ResetProperties(); }
    virtual void NewRoundInitValues() { ResetProperties(); }
    virtual void CreateHud() { m_hud = nullptr; }
    virtual void DestroyHud();
    virtual void* GetCustomData(const char* /*name*/) { return nullptr; }
    virtual void SetCustomData(const char* /*name*/, void* /*data*/) {}
    virtual void SetHealthRegeneration(bool /*on*/) {}
    virtual bool GetHealthRegeneration() const { return false; }
    virtual void ShowHealthProgress(bool /*show*/) {}
    virtual bool AddActorStat(const char* /*name*/, int32_t /*value*/) { return false; }
    virtual bool CheckDismemberment(const char* bulletCategory, DamageInfo& hit);
    virtual void UpdateShootDispersion(float /*miss*/, VECTOR3& /*aim*/, const VECTOR3& /*forward*/,
                                       const VECTOR3& /*right*/, const VECTOR3& /*up*/)
    {
    }
    // Loads the sounds of the stored hit, death and special-death names; true when one loaded.
    virtual bool LoadResources(uint32_t loadGroup);
    // Deletes the sounds that `LoadResources` made; the names stay.
    virtual bool UnloadResources();
    // Reads a "properties" element; false when one of its numbers is not a finite number (the
    // values read before it stay).
    virtual bool ParseXMLElement(XMLElement* element);

    // ---- Health, stamina and breath
    void SetHealth(float health);
    float GetHealth() const { return m_health; }
    void SetBaseHealth(float base);
    float GetBaseHealth() const { return m_base_health; }
    void SetBaseSprintStamina(float base);
    float GetBaseSprintStamina() const { return m_base_sprint_stamina; }
    void SetSprintStamina(float stamina);
    float GetSprintStamina() const { return m_sprint_stamina; }
    // 100 with a base of 0 (nothing to run out of).
    float GetSprintStaminaPercentage() const;
    void UpdateSprintStamina(float delta);
    void UpdateBreathHoldTime(bool recover);
    float GetBreathHoldTime() const { return m_remaining_breath_hold_time; }
    // 0 with a hold time of 0.
    float GetBreathHoldTimeRatio() const;
    void SetHoldingBreath(bool holding) { m_holding_breath = holding; }
    bool IsHoldingBreath() const { return m_holding_breath; }
    void SetBreathSwayAmplitude(const VECTOR2& amplitude) { m_breath_sway_amplitude = amplitude; }
    const VECTOR2& GetBreathSwayAmplitude() const { return m_breath_sway_amplitude; }
    // Tick (ms) of the last successful load; 0 for none.
    uint32_t GetLoadTick() const { return m_load_tick; }

    // ---- Zone and bullet tables (without a table each rule answers as for an unknown name)
    void LoadDamageZones(const char* defFile, const char* section);
    void LoadBulletCategories(const char* defFile, const char* section);
    DamageZones* GetDamageZones() const { return m_damage_zones; }
    BulletCategories* GetBulletCategories() const { return m_bullet_categories; }
    float GetDamageFromDamageZone(uint32_t zoneKey, float health, float damage) const;
    const DamageZonesParams* GetDamageZoneParams(uint32_t zoneKey) const;
    const SimpleListDynamic<uint32_t, 4, 0>* GetInnerDamageZonesList() const;
    bool CheckHeavyHit(const char* bulletCategory, float value) const;
    float GetPhyImpulse(const char* bulletCategory) const;
    float GetDamageMultiplier(const char* bulletCategory) const;
    bool CanPlayHitAnim(const char* bulletCategory);
    float GetNoHitAnimTimer() const { return m_no_hit_anim_timer; }

    // ---- Shooter
    void SetShooterWeaponInfo(const WeaponStatInfo& info) { m_shooter_weapon_info = info; }
    const WeaponStatInfo& GetShooterWeaponInfo() const { return m_shooter_weapon_info; }
    uint32_t GetShooterID() const { return m_shooter_id; }
    void ResetShooter();
    void FindShooterID(DamageInfo& hit);
    void WasHitFromBehind(bool behind) { m_hit_from_behind = behind; }
    bool GetHitFromBehind() const { return m_hit_from_behind; }

    // ---- Sounds (played at the owner; ids are kNoSound when nothing plays)
    void AddLightHitSound(const char* file);
    void AddHeavyHitSound(const char* file);
    void AddDismembermentHitSound(const char* file);
    void AddDeathSound(const char* file);
    void AddSpecialDeathSound(uint32_t kind, const char* file);
    void AddHeartBreathSound(const char* file);
    void AddLastStandSound(const char* file);
    void LoadPickupItemSound(const char* file);
    void LoadDropItemSound(const char* file);
    Sound* GetPickuItemSound() const { return m_pickup_item_sound; }
    Sound* GetDropItemSound() const { return m_drop_item_sound; }
    void LoadLockAimSound(const char* file, const char* category);
    void LoadHSSound(const char* file, const char* category);
    void AddESRSound(const char* file, const char* category);
    Sound* GetLockAimSound(int32_t category) const;
    Sound* GetHSSound(int32_t kind) const;
    const SoundList& GetESRSounds(int32_t category) const { return m_esr_sounds[category]; }

    void PlayLightHitYellSound();
    void PlayHeavyHitYellSound();
    void PlayDismembermentHitYellSound();
    void PlayHitYellSound(DamageInfo& hit);
    void PlayDeathSound();
    void PlaySpecialDeathSound(DamageInfo& hit);
    void PlayLastStandSound();
    void PlayESRSound(EffectiveShootRangeSoundCategory category);
    bool IsPlayingESRSound();
    void PlayLockAimSound(LockAimSoundCategory category);
    void PlayHSSound(HS_Sound kind);
    bool IsPlayingRSound() const;
    void StopHBSound();
    void StopHSSound();
    void StopSounds();
    uint32_t GetVoiceSoundID() const { return m_voice_sound_id; }
    uint32_t GetHeartBreathSoundID() const { return m_heart_breath_sound_id; }
    uint32_t GetHSLoopSoundID() const { return m_hs_loop_sound_id; }
    float GetNextHitYellTime() const { return m_next_hit_yell_time; }

    // The stored names and the sets loaded from them (tests and the resource loader).
    const std::vector<std::string>& GetDeathSoundNames() const { return m_death_sound_names; }
    const SoundList& GetDeathSounds() const { return m_death_sounds; }
    const SoundList& GetLightHitSounds() const { return m_light_hit_sounds; }

    // ---- Other values
    void SetDismembermentParticle(const char* name);
    const char* GetDismembermentParticle() const { return m_dismemberment_particle.empty() ? nullptr : m_dismemberment_particle.c_str(); }
    void SetNightVision(float value);
    float GetNightVision() const { return m_night_vision; }
    bool HasNightVision() const { return m_night_vision >= 0.0f; }
    // Nothing happens without night vision or without a HUD.
    void NightVisionSwitch(bool set, bool on);
    void TurnOnHS();
    void TurnOffHS();
    bool IsTurnedOnHS() const { return m_hunter_sense_on; }
    float GetHSStartTimer() const { return m_hs_start_timer; }
    void SetPlayAnimSpecialDeath(bool on) { m_play_anim_special_death = on; }
    bool GetPlayAnimSpecialDeath() const { return m_play_anim_special_death; }
    void SetEnablePlayHitAnim(bool on) { m_enable_play_hit_anim = on; }
    bool GetEnablePlayHitAnim() const { return m_enable_play_hit_anim; }
    void SetOrbiterID(uint32_t id) { m_orbiter_id = id; }
    uint32_t GetOrbiterID() const { return m_orbiter_id; }
    bool GetCloseFightDamage() const { return m_close_fight_damage; }
    float GetLastDamageTime() const { return m_last_damage_time; }
    BaseActor* GetOwningActor() const { return m_owner; }
    ActorHud* GetHud() const { return m_hud; }

    static void DeclareScriptClass();

protected:
    // Owner tests.
    bool IsOwnerLocalPlayer() const;
    bool IsOwnerAI() const;
    uint32_t PlayAtOwner(Sound* sound);
    // A new handle of the properties' own for the file; null when it cannot be loaded.
    static Sound* LoadOwnedSound(const char* file, uint32_t loadGroup);
    void PlayHitYell(SoundList& sounds);
    void StopSound(uint32_t& id);
    // World time; 0 without a world.
    static float WorldTime();

    float m_base_health = kUnsetHealth;
    float m_health = kUnsetHealth;
    float m_base_sprint_stamina = 100.0f;
    float m_sprint_stamina = 100.0f;
    float m_breath_hold_time = 0.0f;
    float m_remaining_breath_hold_time = 0.0f;
    bool m_holding_breath = false;
    VECTOR2 m_breath_sway_amplitude{0.001f, 0.003f};
    uint32_t m_load_tick = 0;

    SoundList m_light_hit_sounds{false};
    SoundList m_heavy_hit_sounds{false};
    SoundList m_dismemberment_hit_sounds{false};
    SoundList m_death_sounds{false};
    SoundList m_heart_breath_sounds{false};
    SoundList m_last_stand_sounds{false};
    SoundList m_special_death_sounds[2]{SoundList{false}, SoundList{false}};
    Sound* m_pickup_item_sound = nullptr;
    Sound* m_drop_item_sound = nullptr;
    Sound* m_lock_aim_sounds[LASC_COUNT] = {};
    Sound* m_hs_sounds[HSS_COUNT] = {};
    uint32_t m_hs_loop_sound_id = kNoSound;
    float m_hs_start_timer = -1.0f;
    SoundList m_esr_sounds[ESRSC_COUNT]{SoundList{false}, SoundList{false}};

    std::vector<std::string> m_light_hit_sound_names;
    std::vector<std::string> m_heavy_hit_sound_names;
    std::vector<std::string> m_dismemberment_hit_sound_names;
    std::vector<std::string> m_death_sound_names;
    std::vector<std::string> m_special_death_sound_names[2];

    uint32_t m_voice_sound_id = kNoSound;
    uint32_t m_heart_breath_sound_id = kNoSound;
    uint32_t m_esr_sound_id = kNoSound;
    uint32_t m_orbiter_id = kNoObject;
    uint32_t m_shooter_id = kNoObject;
    WeaponStatInfo m_shooter_weapon_info;
    bool m_hit_from_behind = false;
    std::string m_dismemberment_particle;
    float m_next_hit_yell_time = 0.0f;
    float m_last_damage_time = 0.0f;
    BaseActor* m_owner;
    ActorHud* m_hud = nullptr;
    DamageZones* m_damage_zones = nullptr;
    BulletCategories* m_bullet_categories = nullptr;
    float m_no_hit_anim_timer = 0.0f;
    bool m_enable_play_hit_anim = true;
    bool m_play_anim_special_death = false;
    float m_night_vision = -1.0f;
    bool m_close_fight_damage = false;
    bool m_hunter_sense_on = false;

private:
    void SwitchHS(bool on);
    static void DestroySet(SoundList& sounds);
    static void ReplaceSound(Sound*& slot, Sound* sound);

    inline static ActorProperties* s_playerInstance = nullptr;
};
