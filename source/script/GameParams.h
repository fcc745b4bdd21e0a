// GameParams.h: the tuning numbers of combat and player feel.
//
// The values live in static members (every subsystem and the game read them directly or through
// the getters): damage multipliers and recovery times by difficulty, close-fight damage, accuracy,
// hit indicators, health bands, fall damage, sprint, dead bodies, breath holding, adrenalin,
// player colours, the world-reset switch and the AI's close-combat distances. Each has a default;
// one `GameParams` object, created by the game core's post-initialisation from
// "scripts\game_params.def", fills them from the definition file's sections "Damage_Base_Params"
// and "AI_Params", and keeps the game difficulty (which picks the entry of each per-difficulty
// member) and a second value that saved games carry. Level scripts may load a level's own section
// ("Map_Params_<map>") over the base values: a section sets only the keys it names, a key only the
// values it gives.
//
// Key names compare without case; a bool is true for "True", "Yes" or "On" only, a hex value is
// read with "%x". `ResetStatics` puts every member back to its default, for tests. Main thread
// (the load-map state restores the saved state on the loader thread while nothing else reads it).
#pragma once

#include "base/Types.h"
#include "foundation/scClass.h"
#include "script/ScriptHandle.h"

class luaParams;
class scStream;

class GameParams : public scClass, public tvk::ScriptTracked {
public:
    static constexpr int DIFFICULTY_COUNT = 3;
    static constexpr int PLAYER_COLOR_COUNT = 4;
    static constexpr const char* DEFAULT_FILE = "scripts\\game_params.def";
    static constexpr const char* BASE_SECTION = "Damage_Base_Params";
    static constexpr const char* AI_SECTION = "AI_Params";
    static constexpr const char* LEVEL_SECTION_PREFIX = "Map_Params_";

    // Indexes of the hit-indicator records: health bound, then three intensities.
    enum HitIndicatorDataType { HIDT_HEALTH = 0, HIDT_VALUE1 = 1, HIDT_VALUE2 = 2, HIDT_VALUE3 = 3 };

    // Per difficulty.
    static float DAMAGE_BASE_MULTIPLIER__PLAYER[DIFFICULTY_COUNT];
    static float DAMAGE_BASE_MULTIPLIER__BOT[DIFFICULTY_COUNT];
    static float DT_PLAYER_SMALLER_VULNERABILITY_TIME[DIFFICULTY_COUNT];
    static float DT_PLAYER_SMALLER_VULNERABILITY_RATIO[DIFFICULTY_COUNT];
    static float DT_PLAYER_RECOVERY_TIME_MIN[DIFFICULTY_COUNT];
    static float DT_PLAYER_RECOVERY_TIME_MAX[DIFFICULTY_COUNT];
    static float DT_PLAYER_RECOVERY_SPEED[DIFFICULTY_COUNT];
    static float DT_DAMAGE_DECAY_START[DIFFICULTY_COUNT];
    static float DT_DAMAGE_DECAY_END[DIFFICULTY_COUNT];
    static float DT_NEAR_PLAYER_HIT_DISTANCE[DIFFICULTY_COUNT];
    static float DT_NEAR_PLAYER_HIT_DAMAGE_FACTOR[DIFFICULTY_COUNT];
    static float DT_FAR_PLAYER_HIT_DAMAGE_FACTOR[DIFFICULTY_COUNT];
    // Hit indicators: health bound and three values.
    static float DT_PLAYER_HIT_INDICATOR_ZERO_HEALTH[4];
    static float DT_PLAYER_HIT_INDICATOR_SMALL_HEALTH[4];
    static float DT_PLAYER_HIT_INDICATOR_MID_HEALTH[4];
    // Single values.
    static float DT_PLAYER_HURT_RECOVERY_DELAY;
    static float DT_PLAYER_HURT_RECOVERY_SPEED;
    static float DT_PLAYER_TO_BOT_CLOSE_FIGHT_DAMAGE;
    static float DT_MP_CLOSE_FIGHT_DAMAGE;
    static float DT_BOT_TO_PLAYER_CLOSE_FIGHT_DAMAGE;
    static float DT_BOT_TO_BOT_CLOSE_FIGHT_DAMAGE;
    static float DT_ACCURACY_MIN;
    static float DT_ACCURACY_RANGE;
    static float DT_ACCURACY_DECAY;
    static float DT_ACCURACY_100_PERCENT_DISTANCE;
    static float DT_NEAR_PLAYER_HIT_INDICATOR_TIME;
    static float DT_PLAYER_HIT_INDICATOR_TIME;
    static float DT_FAR_PLAYER_HIT_INDICATOR_TIME;
    static float DT_BOT_TO_BOT_DAMAGE_RATIO;
    static float DT_SMALL_HEALTH_PERCENT;
    static float DT_SMALL_HEALTH_RED_INTENSITY;
    static float DT_SMALL_HEALTH_INVINCIBLE_TIME;
    static float DT_MID_HEALTH_PERCENT;
    static float DT_MIN_FALL_DISTANCE_DAMAGE;
    static float DT_FALL_DAMAGE_KOEFICIENT;
    static float SPRINT_SPEED;
    static float SPRINT_STAMINA_DECAY_SPEED;
    static float SPRINT_STAMINA_RECOVERY_SPEED;
    static int32_t DEAD_BODY_MAX_COUNT;
    static float DEAD_BODY_MIN_VISIBLE_TIME;
    static float DEAD_BODY_HIDE_DISTANCE;
    static int32_t DEAD_BODY_MAX_COUNT_PS2;
    static float DEAD_BODY_MIN_VISIBLE_TIME_PS2;
    static float DEAD_BODY_HIDE_DISTANCE_PS2;
    static float INNER_ZONES_INTENSITY;
    static float INNER_ZONES_INTENSITY_KILL_SHOT;
    static float BREATH_HOLD_TIME;
    static float BREATH_RECOVERY_SPEED;
    static float ADRENALIN_TIME;
    static float ADRENALIN_RECOVERY_TIME;
    static float ADRENALIN_MIN_TIME;
    static float ADRENALIN_RECOVERY_DELAY;
    static float ADRENALIN_TIMESCALE;
    static float ADRENALIN_BLUR_FILTER;
    static float ADRENALIN_HUNTER_FILTER;
    static float ADRENALIN_EFFECTS_FADE_TIME;
    static bool WORLD_INTERNAL_RESET_ENABLED;
    static float WEAPON_NAME_VISIBLE_TIME;
    static uint32_t SINGLE_PLAYER_COLOR;
    static uint32_t PLAYER_COLOR[PLAYER_COLOR_COUNT];
    // The AI section.
    static float AI_CLOSE_COMBAT_RUN_DISTANCE;
    static float AI_CLOSE_COMBAT_RUN_DISTANCE_AI;
    static bool AI_CLOSE_COMBAT_VS_PLAYER_ENABLED;
    static bool AI_CLOSE_COMBAT_VS_AI_ENABLED;
    static bool AI_CLOSE_COMBAT_RUN_VS_PLAYER_ENABLED;
    static bool AI_CLOSE_COMBAT_RUN_VS_AI_ENABLED;
    static float AI_CLOSE_COMBAT_STAND_DISTANCE;
    static float AI_CLOSE_COMBAT_STAND_DISTANCE_AI;
    static float AI_CLOSE_COMBAT_HIT_DISTANCE_BUTT;
    static float AI_CLOSE_COMBAT_HIT_DISTANCE_BAYONET;

    // Every static member back to its default.
    static void ResetStatics();

    // The script class "GameParams" (no global object).
    static void DeclareScriptClass();

    // Difficulty 1, second value 0, bullet camera off; then the base and AI sections of the file
    // (a null file reads nothing).
    explicit GameParams(const char* file);
    ~GameParams() override = default;
    GameParams(const GameParams&) = delete;
    GameParams& operator=(const GameParams&) = delete;

    // Reads the keys of the base table from the section; false when the file cannot be opened,
    // true otherwise (also when the section is missing or empty).
    bool LoadParams(const char* file, const char* section);
    // The section "Map_Params_<map_name>"; false for a null map name.
    bool LoadLevelParams(const char* file, const char* map_name);
    // Reads the keys of the AI table; false when the file cannot be opened.
    bool LoadAIParams(const char* file, const char* section);

    // The difficulty and the second value, each as a packed 16-bit word (-1 as 0xFFFF); false when
    // a value cannot be written (below -1 or above 65,535) or the stream is full.
    bool SaveState(scStream& stream) override;
    // False when the stream ends early; nothing is changed then.
    bool LoadState(scStream& stream) override;

    int GetGameDifficulty() const { return m_difficulty; }
    // Values outside 0..2 are clamped when they pick a per-difficulty entry.
    void SetGameDifficulty(int difficulty) { m_difficulty = difficulty; }
    int GetSecondValue() const { return m_second_value; }
    void SetSecondValue(int value) { m_second_value = value; }
    bool GetBulletCamera() const { return m_bullet_camera; }
    void SetBulletCamera(bool on) { m_bullet_camera = on; }

    // Per-difficulty getters: the entry of the current difficulty.
    float GetDamageMultiplier_Player() const { return Pick(DAMAGE_BASE_MULTIPLIER__PLAYER); }
    float GetDamageMultiplier_Bot() const { return Pick(DAMAGE_BASE_MULTIPLIER__BOT); }
    float GetSmallerVulnerabilityTime() const { return Pick(DT_PLAYER_SMALLER_VULNERABILITY_TIME); }
    float GetSmallerVulnerabilityRatio() const { return Pick(DT_PLAYER_SMALLER_VULNERABILITY_RATIO); }
    float GetPlayerRecoveryTimeMin() const { return Pick(DT_PLAYER_RECOVERY_TIME_MIN); }
    float GetPlayerRecoveryTimeMax() const { return Pick(DT_PLAYER_RECOVERY_TIME_MAX); }
    float GetPlayerRecoverySpeed() const { return Pick(DT_PLAYER_RECOVERY_SPEED); }
    float GetDamageDecayStart() const { return Pick(DT_DAMAGE_DECAY_START); }
    float GetDamageDecayEnd() const { return Pick(DT_DAMAGE_DECAY_END); }
    float GetNearPlayerHitDistance() const { return Pick(DT_NEAR_PLAYER_HIT_DISTANCE); }
    float GetNearPlayerHitDamageFactor() const { return Pick(DT_NEAR_PLAYER_HIT_DAMAGE_FACTOR); }
    float GetFarPlayerHitDamageFactor() const { return Pick(DT_FAR_PLAYER_HIT_DAMAGE_FACTOR); }
    // Hit-indicator records by index 0..3 (other indexes answer 0).
    float GetHitEffectZeroHealth(HitIndicatorDataType i) const { return Field(DT_PLAYER_HIT_INDICATOR_ZERO_HEALTH, i); }
    float GetHitEffectSmallHealth(HitIndicatorDataType i) const { return Field(DT_PLAYER_HIT_INDICATOR_SMALL_HEALTH, i); }
    float GetHitEffectMidHealth(HitIndicatorDataType i) const { return Field(DT_PLAYER_HIT_INDICATOR_MID_HEALTH, i); }
    float GetPlayerHurtRecoveryDelay() const { return DT_PLAYER_HURT_RECOVERY_DELAY; }
    float GetPlayerHurtRecoverySpeed() const { return DT_PLAYER_HURT_RECOVERY_SPEED; }
    float GetAccuracyMin() const { return DT_ACCURACY_MIN; }
    float GetAccuracyRange() const { return DT_ACCURACY_RANGE; }
    float GetAccuracyDecay() const { return DT_ACCURACY_DECAY; }
    float GetAccuracy100PercentDistance() const { return DT_ACCURACY_100_PERCENT_DISTANCE; }
    float GetNearPlayerIndicatorTime() const { return DT_NEAR_PLAYER_HIT_INDICATOR_TIME; }
    float GetPlayerIndicatorTime() const { return DT_PLAYER_HIT_INDICATOR_TIME; }
    float GetFarPlayerIndicatorTime() const { return DT_FAR_PLAYER_HIT_INDICATOR_TIME; }
    float GetPlayerToBotCloseFightDamage() const { return DT_PLAYER_TO_BOT_CLOSE_FIGHT_DAMAGE; }
    float GetMPCloseFightDamage() const { return DT_MP_CLOSE_FIGHT_DAMAGE; }
    float GetBotToPlayerCloseFightDamage() const { return DT_BOT_TO_PLAYER_CLOSE_FIGHT_DAMAGE; }
    float GetBotToBotCloseFightDamage() const { return DT_BOT_TO_BOT_CLOSE_FIGHT_DAMAGE; }
    float GetBotToBotDamageRatio() const { return DT_BOT_TO_BOT_DAMAGE_RATIO; }
    float GetSmallHealthPercent() const { return DT_SMALL_HEALTH_PERCENT; }
    float GetSmallHealthRedIntensity() const { return DT_SMALL_HEALTH_RED_INTENSITY; }
    float GetSmallHealthInvincibleTime() const { return DT_SMALL_HEALTH_INVINCIBLE_TIME; }
    float GetMidHealthPercent() const { return DT_MID_HEALTH_PERCENT; }
    float GetMinFallDistanceDamage() const { return DT_MIN_FALL_DISTANCE_DAMAGE; }
    float GetFallDamageKoeficient() const { return DT_FALL_DAMAGE_KOEFICIENT; }
    float GetSprintSpeed() const { return SPRINT_SPEED; }
    float GetSprintStaminaDecaySpeed() const { return SPRINT_STAMINA_DECAY_SPEED; }
    float GetSprintStaminaRecoverySpeed() const { return SPRINT_STAMINA_RECOVERY_SPEED; }
    float GetInnerZonesIntensity() const { return INNER_ZONES_INTENSITY; }
    float GetInnerZonesIntensityKillShot() const { return INNER_ZONES_INTENSITY_KILL_SHOT; }
    float GetBreathHoldTime() const { return BREATH_HOLD_TIME; }
    float GetBreathRecoverySpeed() const { return BREATH_RECOVERY_SPEED; }
    float GetAICloseCombatRunDistance() const { return AI_CLOSE_COMBAT_RUN_DISTANCE; }
    float GetAICloseCombatRunDistanceAI() const { return AI_CLOSE_COMBAT_RUN_DISTANCE_AI; }
    float GetAICloseCombatStandDistance() const { return AI_CLOSE_COMBAT_STAND_DISTANCE; }
    float GetAICloseCombatStandDistanceAI() const { return AI_CLOSE_COMBAT_STAND_DISTANCE_AI; }
    float GetAICloseCombatHitDistanceButt() const { return AI_CLOSE_COMBAT_HIT_DISTANCE_BUTT; }
    float GetAICloseCombatHitDistanceBayonet() const { return AI_CLOSE_COMBAT_HIT_DISTANCE_BAYONET; }
    bool IsAICloseCombatVsPlayerEnabled() const { return AI_CLOSE_COMBAT_VS_PLAYER_ENABLED; }
    bool IsAICloseCombatVsAIEnabled() const { return AI_CLOSE_COMBAT_VS_AI_ENABLED; }
    bool IsAICloseCombatRunVsPlayerEnabled() const { return AI_CLOSE_COMBAT_RUN_VS_PLAYER_ENABLED; }
    bool IsAICloseCombatRunVsAIEnabled() const { return AI_CLOSE_COMBAT_RUN_VS_AI_ENABLED; }
    // Entry `index` of the player colours; an index outside 0..3 answers entry 0.
    static uint32_t GetPlayerColor(int index);

    // Script members.
    void luaGetDamageMultiplierBot(luaParams& params);
    void luaGetDamageMultiplierPlayer(luaParams& params);
    void luaGetGameDifficulty(luaParams& params);
    void luaLoadLevelParams(luaParams& params);

private:
    float Pick(const float (&values)[DIFFICULTY_COUNT]) const
    {
        const int i = m_difficulty < 0 ? 0 : (m_difficulty >= DIFFICULTY_COUNT ? DIFFICULTY_COUNT - 1 : m_difficulty);
        return values[i];
    }
    static float Field(const float (&values)[4], HitIndicatorDataType i)
    {
        const int index = int(i);
        return index >= 0 && index < 4 ? values[index] : 0.0f;
    }

    int m_difficulty = 1;
    int m_second_value = 0;
    bool m_bullet_camera = false;
};
