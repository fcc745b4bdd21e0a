/*
 * Keeps the game's tuning numbers in static members, gives them built-in defaults and lets
 * sections of a definition file override them. Two tables tie command names to members;
 * ReadSection walks a section, looks each command up in its table and has ReadKey store the values
 * with the type that the row names. Loads are overlays: what a section does not mention keeps its
 * current value, so the order of loads matters and ResetStatics is the way back to the defaults.
 * Apart from these shared values, an object has two small integers of its own, which are what
 * SaveState and LoadState carry. Scripts reach the difficulty, the damage multipliers and the
 * level load through the binding at the end.
 */
#include "script/GameParams.h"

#include <cstring>
#include <strings.h>

#include "files/DefFileObject.h"
#include "foundation/BuildSwitches.h"
#include "foundation/scStream.h"
#include "script/ScriptBinding.h"

// The arrays sized by DIFFICULTY_COUNT hold one value per difficulty, and a file gives them as
// consecutive values of a single command. The static storage starts as zeros, and ResetStatics
// puts the real defaults in during static initialisation.
float GameParams::DAMAGE_BASE_MULTIPLIER__PLAYER[DIFFICULTY_COUNT];
float GameParams::DAMAGE_BASE_MULTIPLIER__BOT[DIFFICULTY_COUNT];
float GameParams::DT_PLAYER_SMALLER_VULNERABILITY_TIME[DIFFICULTY_COUNT];
float GameParams::DT_PLAYER_SMALLER_VULNERABILITY_RATIO[DIFFICULTY_COUNT];
float GameParams::DT_PLAYER_RECOVERY_TIME_MIN[DIFFICULTY_COUNT];
float GameParams::DT_PLAYER_RECOVERY_TIME_MAX[DIFFICULTY_COUNT];
float GameParams::DT_PLAYER_RECOVERY_SPEED[DIFFICULTY_COUNT];
float GameParams::DT_DAMAGE_DECAY_START[DIFFICULTY_COUNT];
float GameParams::DT_DAMAGE_DECAY_END[DIFFICULTY_COUNT];
float GameParams::DT_NEAR_PLAYER_HIT_DISTANCE[DIFFICULTY_COUNT];
float GameParams::DT_NEAR_PLAYER_HIT_DAMAGE_FACTOR[DIFFICULTY_COUNT];
float GameParams::DT_FAR_PLAYER_HIT_DAMAGE_FACTOR[DIFFICULTY_COUNT];
// These three have four elements whatever the number of difficulties, so they must not be indexed
// by difficulty.
float GameParams::DT_PLAYER_HIT_INDICATOR_ZERO_HEALTH[4];
float GameParams::DT_PLAYER_HIT_INDICATOR_SMALL_HEALTH[4];
float GameParams::DT_PLAYER_HIT_INDICATOR_MID_HEALTH[4];
float GameParams::DT_PLAYER_HURT_RECOVERY_DELAY;
float GameParams::DT_PLAYER_HURT_RECOVERY_SPEED;
float GameParams::DT_PLAYER_TO_BOT_CLOSE_FIGHT_DAMAGE;
float GameParams::DT_MP_CLOSE_FIGHT_DAMAGE;
float GameParams::DT_BOT_TO_PLAYER_CLOSE_FIGHT_DAMAGE;
float GameParams::DT_BOT_TO_BOT_CLOSE_FIGHT_DAMAGE;
float GameParams::DT_ACCURACY_MIN;
float GameParams::DT_ACCURACY_RANGE;
float GameParams::DT_ACCURACY_DECAY;
float GameParams::DT_ACCURACY_100_PERCENT_DISTANCE;
float GameParams::DT_NEAR_PLAYER_HIT_INDICATOR_TIME;
float GameParams::DT_PLAYER_HIT_INDICATOR_TIME;
float GameParams::DT_FAR_PLAYER_HIT_INDICATOR_TIME;
float GameParams::DT_BOT_TO_BOT_DAMAGE_RATIO;
float GameParams::DT_SMALL_HEALTH_PERCENT;
float GameParams::DT_SMALL_HEALTH_RED_INTENSITY;
float GameParams::DT_SMALL_HEALTH_INVINCIBLE_TIME;
float GameParams::DT_MID_HEALTH_PERCENT;
float GameParams::DT_MIN_FALL_DISTANCE_DAMAGE;
float GameParams::DT_FALL_DAMAGE_KOEFICIENT;
float GameParams::SPRINT_SPEED;
float GameParams::SPRINT_STAMINA_DECAY_SPEED;
float GameParams::SPRINT_STAMINA_RECOVERY_SPEED;
int32_t GameParams::DEAD_BODY_MAX_COUNT;
float GameParams::DEAD_BODY_MIN_VISIBLE_TIME;
float GameParams::DEAD_BODY_HIDE_DISTANCE;
int32_t GameParams::DEAD_BODY_MAX_COUNT_PS2;
float GameParams::DEAD_BODY_MIN_VISIBLE_TIME_PS2;
float GameParams::DEAD_BODY_HIDE_DISTANCE_PS2;
float GameParams::INNER_ZONES_INTENSITY;
float GameParams::INNER_ZONES_INTENSITY_KILL_SHOT;
float GameParams::BREATH_HOLD_TIME;
float GameParams::BREATH_RECOVERY_SPEED;
float GameParams::ADRENALIN_TIME;
float GameParams::ADRENALIN_RECOVERY_TIME;
float GameParams::ADRENALIN_MIN_TIME;
float GameParams::ADRENALIN_RECOVERY_DELAY;
float GameParams::ADRENALIN_TIMESCALE;
float GameParams::ADRENALIN_BLUR_FILTER;
float GameParams::ADRENALIN_HUNTER_FILTER;
float GameParams::ADRENALIN_EFFECTS_FADE_TIME;
bool GameParams::WORLD_INTERNAL_RESET_ENABLED;
float GameParams::WEAPON_NAME_VISIBLE_TIME;
uint32_t GameParams::SINGLE_PLAYER_COLOR;
// Unlike the float arrays, this one is filled by a separate command per element, PlayerColor1 for
// element 0 up to PlayerColor4 for element 3.
uint32_t GameParams::PLAYER_COLOR[PLAYER_COLOR_COUNT];
float GameParams::AI_CLOSE_COMBAT_RUN_DISTANCE;
float GameParams::AI_CLOSE_COMBAT_RUN_DISTANCE_AI;
bool GameParams::AI_CLOSE_COMBAT_VS_PLAYER_ENABLED;
bool GameParams::AI_CLOSE_COMBAT_VS_AI_ENABLED;
bool GameParams::AI_CLOSE_COMBAT_RUN_VS_PLAYER_ENABLED;
bool GameParams::AI_CLOSE_COMBAT_RUN_VS_AI_ENABLED;
float GameParams::AI_CLOSE_COMBAT_STAND_DISTANCE;
float GameParams::AI_CLOSE_COMBAT_STAND_DISTANCE_AI;
float GameParams::AI_CLOSE_COMBAT_HIT_DISTANCE_BUTT;
float GameParams::AI_CLOSE_COMBAT_HIT_DISTANCE_BAYONET;

namespace {

// One key of a section: where its values go, how many there are and how each is read.
struct ParamKey {
    // Matched without regard to case, so two rows of a table must differ in more than case; the
    // earlier one would hide the later.
    const char* name;
    // The member's type is lost here and restored by a cast in ReadKey, so `type` has to agree
    // with it. A DFO_INT row aimed at a float would store the bits of an integer in it. The
    // helpers below pair the two correctly by their parameter types.
    void* target;
    int count;
    DFO_ParamType type;
    // When set, the key is recognised but not applied while g_is_editor_version is true, so the
    // member keeps its value.
    bool editor_ignores = false;
};

// The count is deduced from the array, so a row stays right if the array's size changes.
template <size_t N>
ParamKey Floats(const char* name, float (&values)[N])
{
    return {name, values, int(N), DFO_FLOAT};
}
// A single value is treated as an array of one, which lets ReadKey use the same loop for both
// kinds.
ParamKey Float(const char* name, float& value) { return {name, &value, 1, DFO_FLOAT}; }
ParamKey Int(const char* name, int32_t& value) { return {name, &value, 1, DFO_INT}; }
ParamKey Bool(const char* name, bool& value) { return {name, &value, 1, DFO_BOOL}; }
ParamKey Hex(const char* name, uint32_t& value) { return {name, &value, 1, DFO_HEX}; }

using G = GameParams;

// The rows hold addresses, not values, so the table does not depend on whether the defaults are
// set yet. A new parameter needs a definition above, a default in ResetStatics and a row here;
// without the row, a file cannot change it. The order of the rows does not affect the result as
// long as the names differ.
const ParamKey kBaseKeys[] = {
    Floats("Dmg_Player", G::DAMAGE_BASE_MULTIPLIER__PLAYER),
    Floats("Dmg_Bot", G::DAMAGE_BASE_MULTIPLIER__BOT),
    Floats("SmallerDamageTime", G::DT_PLAYER_SMALLER_VULNERABILITY_TIME),
    Floats("SmallerDamageRatio", G::DT_PLAYER_SMALLER_VULNERABILITY_RATIO),
    Floats("MinRecoveryDelay", G::DT_PLAYER_RECOVERY_TIME_MIN),
    Floats("MaxRecoveryDelay", G::DT_PLAYER_RECOVERY_TIME_MAX),
    Floats("RecoverySpeed", G::DT_PLAYER_RECOVERY_SPEED),
    Float("HurtRecoveryDelay", G::DT_PLAYER_HURT_RECOVERY_DELAY),
    Float("HurtRecoverySpeed", G::DT_PLAYER_HURT_RECOVERY_SPEED),
    Floats("DamageDecayStart", G::DT_DAMAGE_DECAY_START),
    Floats("DamageDecayEnd", G::DT_DAMAGE_DECAY_END),
    Float("PlayerToBotCloseFightDamage", G::DT_PLAYER_TO_BOT_CLOSE_FIGHT_DAMAGE),
    Float("MPCloseFightDamage", G::DT_MP_CLOSE_FIGHT_DAMAGE),
    Float("BotToPlayerCloseFightDamage", G::DT_BOT_TO_PLAYER_CLOSE_FIGHT_DAMAGE),
    Float("BotToBotCloseFightDamage", G::DT_BOT_TO_BOT_CLOSE_FIGHT_DAMAGE),
    Float("AccuracyMin", G::DT_ACCURACY_MIN),
    Float("AccuracyRange", G::DT_ACCURACY_RANGE),
    Float("AccuracyDecay", G::DT_ACCURACY_DECAY),
    Float("Accuracy100PercentDistance", G::DT_ACCURACY_100_PERCENT_DISTANCE),
    Floats("NearPlayerHitDistance", G::DT_NEAR_PLAYER_HIT_DISTANCE),
    Floats("NearPlayerHitDamageFactor", G::DT_NEAR_PLAYER_HIT_DAMAGE_FACTOR),
    Floats("FarPlayerHitDamageFactor", G::DT_FAR_PLAYER_HIT_DAMAGE_FACTOR),
    Float("NearPlayerHitIndicatorTime", G::DT_NEAR_PLAYER_HIT_INDICATOR_TIME),
    Float("PlayerHitIndicatorTime", G::DT_PLAYER_HIT_INDICATOR_TIME),
    Float("FarPlayerHitIndicatorTime", G::DT_FAR_PLAYER_HIT_INDICATOR_TIME),
    Floats("HitIndicatorZeroHealth", G::DT_PLAYER_HIT_INDICATOR_ZERO_HEALTH),
    Floats("HitIndicatorSmallHealth", G::DT_PLAYER_HIT_INDICATOR_SMALL_HEALTH),
    Floats("HitIndicatorMidHealth", G::DT_PLAYER_HIT_INDICATOR_MID_HEALTH),
    Float("BotToBotDamageRatio", G::DT_BOT_TO_BOT_DAMAGE_RATIO),
    Float("SmallHealthPercent", G::DT_SMALL_HEALTH_PERCENT),
    Float("SmallHealthRedIntensity", G::DT_SMALL_HEALTH_RED_INTENSITY),
    Float("SmallHealthInvincibleTime", G::DT_SMALL_HEALTH_INVINCIBLE_TIME),
    Float("MidHealthPercent", G::DT_MID_HEALTH_PERCENT),
    Float("MinFallDistanceDamage", G::DT_MIN_FALL_DISTANCE_DAMAGE),
    Float("FallDamageKoeficient", G::DT_FALL_DAMAGE_KOEFICIENT),
    Float("SprintSpeed", G::SPRINT_SPEED),
    Float("SprintStaminaDecaySpeed", G::SPRINT_STAMINA_DECAY_SPEED),
    Float("SprintStaminaRecoverySpeed", G::SPRINT_STAMINA_RECOVERY_SPEED),
    Int("DeadBodyMaxCount", G::DEAD_BODY_MAX_COUNT),
    Float("DeadBodyMinVisibleTime", G::DEAD_BODY_MIN_VISIBLE_TIME),
    Float("DeadBodyHideDistance", G::DEAD_BODY_HIDE_DISTANCE),
    Int("DeadBodyMaxCountPS2", G::DEAD_BODY_MAX_COUNT_PS2),
    Float("DeadBodyMinVisibleTimePS2", G::DEAD_BODY_MIN_VISIBLE_TIME_PS2),
    Float("DeadBodyHideDistancePS2", G::DEAD_BODY_HIDE_DISTANCE_PS2),
    Float("InnerZonesIntensity", G::INNER_ZONES_INTENSITY),
    Float("InnerZonesIntensityKillShot", G::INNER_ZONES_INTENSITY_KILL_SHOT),
    Float("BreathHoldTime", G::BREATH_HOLD_TIME),
    Float("BreathRecoverySpeed", G::BREATH_RECOVERY_SPEED),
    Float("AdrenalinTime", G::ADRENALIN_TIME),
    Float("AdrenalinRecoveryTime", G::ADRENALIN_RECOVERY_TIME),
    Float("AdrenalinMinTime", G::ADRENALIN_MIN_TIME),
    Float("AdrenalinRecoveryDelay", G::ADRENALIN_RECOVERY_DELAY),
    Float("AdrenalinTimeScale", G::ADRENALIN_TIMESCALE),
    Float("AdrenalinBlurFilter", G::ADRENALIN_BLUR_FILTER),
    Float("AdrenalinHunterFilter", G::ADRENALIN_HUNTER_FILTER),
    Float("AdrenalinEffectsFadeTime", G::ADRENALIN_EFFECTS_FADE_TIME),
    {"WorldInternalResetEnabled", &G::WORLD_INTERNAL_RESET_ENABLED, 1, DFO_BOOL, true},
    Float("WeaponNameVisibleTime", G::WEAPON_NAME_VISIBLE_TIME),
    Hex("SinglePlayerColor", G::SINGLE_PLAYER_COLOR),
    Hex("PlayerColor1", G::PLAYER_COLOR[0]),
    Hex("PlayerColor2", G::PLAYER_COLOR[1]),
    Hex("PlayerColor3", G::PLAYER_COLOR[2]),
    Hex("PlayerColor4", G::PLAYER_COLOR[3]),
};

// Kept apart from the base table because each load searches just one of them: an AI key placed in
// a base or level section matches nothing and is ignored.
const ParamKey kAIKeys[] = {
    Float("CloseCombatRunDist", G::AI_CLOSE_COMBAT_RUN_DISTANCE),
    Float("CloseCombatRunDistAI", G::AI_CLOSE_COMBAT_RUN_DISTANCE_AI),
    Bool("CloseCombatVsPlayerEnabled", G::AI_CLOSE_COMBAT_VS_PLAYER_ENABLED),
    Bool("CloseCombatVsAIEnabled", G::AI_CLOSE_COMBAT_VS_AI_ENABLED),
    Bool("CloseCombatRunVsPlayerEnabled", G::AI_CLOSE_COMBAT_RUN_VS_PLAYER_ENABLED),
    Bool("CloseCombatRunVsAIEnabled", G::AI_CLOSE_COMBAT_RUN_VS_AI_ENABLED),
    Float("CloseCombatStandDist", G::AI_CLOSE_COMBAT_STAND_DISTANCE),
    Float("CloseCombatStandDistAI", G::AI_CLOSE_COMBAT_STAND_DISTANCE_AI),
    Float("CloseCombatHitDistButt", G::AI_CLOSE_COMBAT_HIT_DISTANCE_BUTT),
    Float("CloseCombatHitDistBayonet", G::AI_CLOSE_COMBAT_HIT_DISTANCE_BAYONET),
};

// Reads each value of one command into its member; a value that is missing (or does not convert)
// leaves the member as it was.
void ReadKey(DefFileObject& file, const ParamKey& key)
{
    // The index i picks both the parameter of the command and the element of the target. With the
    // values 0.5 and 0.7 for Dmg_Player, elements 0 and 1 change and element 2 stays at its
    // default 1.0. A failed read does not end the loop, so later values are still tried.
    for (int i = 0; i < key.count; ++i) {
        switch (key.type) {
        case DFO_FLOAT: {
            // The value goes through a local so that the member is written only after a successful
            // read; the other cases do the same.
            float value = 0.0f;
            if (file.GetCommandParam(DFO_FLOAT, i, value)) static_cast<float*>(key.target)[i] = value;
            break;
        }
        case DFO_INT: {
            int32_t value = 0;
            if (file.GetCommandParam(DFO_INT, i, value)) static_cast<int32_t*>(key.target)[i] = value;
            break;
        }
        case DFO_BOOL: {
            // Read as a byte and reduced to true or false by the comparison, so 2 also becomes
            // true and the bool never receives a raw byte.
            uint8_t value = 0;
            if (file.GetCommandParam(DFO_BOOL, i, value)) static_cast<bool*>(key.target)[i] = value != 0;
            break;
        }
        case DFO_HEX: {
            uint32_t value = 0;
            if (file.GetCommandParam(DFO_HEX, i, value)) static_cast<uint32_t*>(key.target)[i] = value;
            break;
        }
        default:
            break;
        }
    }
}

template <size_t N>
bool ReadSection(const char* path, const char* section, const ParamKey (&keys)[N])
{
    // False means that there was no path or that the file was not valid. A null or absent section
    // gives true with nothing changed, so callers cannot use the result to learn whether the
    // section exists.
    if (!path) return false;
    DefFileObject file(path, false);
    if (!file.IsValid()) return false;
    if (!section || !file.OpenSection(section)) return true;
    // Values are stored as the commands are met, so when a key occurs twice in a section, the
    // later one overrides the values it supplies.
    while (file.OpenNextCommand()) {
        const char* command = file.GetCommandName();
        if (!command) continue;
        for (const ParamKey& key : keys) {
            // A command that matches no row falls out of the loop without an error, which lets a
            // section contain keys this table does not know.
            if (strcasecmp(command, key.name) != 0) continue;
            if (!(key.editor_ignores && g_is_editor_version)) ReadKey(file, key);
            // The search ends at the first match, even if the editor rule kept the value from
            // being read.
            break;
        }
    }
    // Reached only after OpenSection succeeded; the early returns above have no section to close.
    file.CloseCurrentSection();
    return true;
}

template <size_t N>
void Fill(float (&values)[N], std::initializer_list<float> defaults)
{
    // The list must not be longer than the array, as nothing checks it. A shorter list leaves the
    // remaining elements as they were.
    size_t i = 0;
    for (float v : defaults) values[i++] = v;
}

// A packed 16-bit word for a value from -1 to 65,535 (-1 as 0xFFFF).
bool WriteValue(scStream& stream, int value)
{
    // Rejects values outside the range before anything is written, so -2 fails and leaves the
    // stream untouched by this call.
    if (value < -1 || value > int(scStream::MAX_INDEX)) return false;
    return stream.WritePackedWord(value == -1 ? scStream::MAX_INDEX : uint32_t(value));
}

bool ReadValue(scStream& stream, int& value)
{
    uint16_t word = 0;
    if (!stream.ReadPackedWord(word)) return false;
    // The marker is tested before the word is widened, so 0xFFFF comes back as -1 while 2 comes
    // back as 2. On a failed read the caller's value is not touched.
    value = word == scStream::MAX_INDEX ? -1 : int(word);
    return true;
}

// The defaults are in place before any code of the library runs.
const bool kDefaultsSet = (GameParams::ResetStatics(), true);

}  // namespace

// Assigns every static parameter defined above, discarding whatever files have loaded. It runs
// once during static initialisation and may be called again later. The difficulty and the second
// value belong to an object and are not affected.
void GameParams::ResetStatics()
{
    // Each list is in order of difficulty index, so index 0 gets 0.4 and index 2 gets 1.0.
    Fill(DAMAGE_BASE_MULTIPLIER__PLAYER, {0.4f, 0.6f, 1.0f});
    Fill(DAMAGE_BASE_MULTIPLIER__BOT, {1.4f, 1.4f, 1.4f});
    Fill(DT_PLAYER_SMALLER_VULNERABILITY_TIME, {2.0f, 1.0f, 1.0f});
    Fill(DT_PLAYER_SMALLER_VULNERABILITY_RATIO, {0.1f, 0.1f, 0.1f});
    Fill(DT_PLAYER_RECOVERY_TIME_MIN, {3.0f, 3.0f, 3.0f});
    Fill(DT_PLAYER_RECOVERY_TIME_MAX, {6.0f, 6.0f, 6.0f});
    Fill(DT_PLAYER_RECOVERY_SPEED, {4.0f, 4.0f, 4.0f});
    Fill(DT_DAMAGE_DECAY_START, {50.0f, 50.0f, 50.0f});
    Fill(DT_DAMAGE_DECAY_END, {100.0f, 100.0f, 100.0f});
    Fill(DT_NEAR_PLAYER_HIT_DISTANCE, {4.0f, 4.0f, 4.0f});
    Fill(DT_NEAR_PLAYER_HIT_DAMAGE_FACTOR, {4.0f, 4.0f, 4.0f});
    Fill(DT_FAR_PLAYER_HIT_DAMAGE_FACTOR, {0.1f, 0.1f, 0.1f});
    Fill(DT_PLAYER_HIT_INDICATOR_ZERO_HEALTH, {0.0f, 1.0f, 1.0f, 1.0f});
    // The leading 30 here and 60 in the next list equal the defaults of DT_SMALL_HEALTH_PERCENT
    // and DT_MID_HEALTH_PERCENT, but no code here links them. Changing one, here or in a file,
    // leaves the other as it is.
    Fill(DT_PLAYER_HIT_INDICATOR_SMALL_HEALTH, {30.0f, 0.5f, 0.75f, 0.5f});
    Fill(DT_PLAYER_HIT_INDICATOR_MID_HEALTH, {60.0f, 0.0f, 0.5f, 0.25f});
    DT_PLAYER_HURT_RECOVERY_DELAY = 2.5f;
    DT_PLAYER_HURT_RECOVERY_SPEED = 2.5f;
    DT_PLAYER_TO_BOT_CLOSE_FIGHT_DAMAGE = 25.0f;
    DT_MP_CLOSE_FIGHT_DAMAGE = 1000.0f;
    DT_BOT_TO_PLAYER_CLOSE_FIGHT_DAMAGE = 50.0f;
    DT_BOT_TO_BOT_CLOSE_FIGHT_DAMAGE = 50.0f;
    DT_ACCURACY_MIN = 5.0f;
    DT_ACCURACY_RANGE = 10.0f;
    DT_ACCURACY_DECAY = 20.0f;
    DT_ACCURACY_100_PERCENT_DISTANCE = 3.0f;
    DT_NEAR_PLAYER_HIT_INDICATOR_TIME = 1.2f;
    DT_PLAYER_HIT_INDICATOR_TIME = 0.6f;
    DT_FAR_PLAYER_HIT_INDICATOR_TIME = 0.3f;
    DT_BOT_TO_BOT_DAMAGE_RATIO = 0.1f;
    DT_SMALL_HEALTH_PERCENT = 30.0f;
    DT_SMALL_HEALTH_RED_INTENSITY = 0.4f;
    DT_SMALL_HEALTH_INVINCIBLE_TIME = 2.0f;
    DT_MID_HEALTH_PERCENT = 60.0f;
    DT_MIN_FALL_DISTANCE_DAMAGE = 1.0f;
    DT_FALL_DAMAGE_KOEFICIENT = 20.0f;
    SPRINT_SPEED = 5.6f;
    SPRINT_STAMINA_DECAY_SPEED = 6.0f;
    SPRINT_STAMINA_RECOVERY_SPEED = 2.5f;
    DEAD_BODY_MAX_COUNT = 5;
    DEAD_BODY_MIN_VISIBLE_TIME = 5.0f;
    DEAD_BODY_HIDE_DISTANCE = 50.0f;
    DEAD_BODY_MAX_COUNT_PS2 = 2;
    DEAD_BODY_MIN_VISIBLE_TIME_PS2 = 3.0f;
    DEAD_BODY_HIDE_DISTANCE_PS2 = 50.0f;
    INNER_ZONES_INTENSITY = 0.5f;
    INNER_ZONES_INTENSITY_KILL_SHOT = 0.7f;
    BREATH_HOLD_TIME = 6.0f;
    BREATH_RECOVERY_SPEED = 0.5f;
    ADRENALIN_TIME = 5.0f;
    ADRENALIN_RECOVERY_TIME = 30.0f;
    ADRENALIN_MIN_TIME = 1.0f;
    ADRENALIN_RECOVERY_DELAY = 10.0f;
    ADRENALIN_TIMESCALE = 0.2f;
    ADRENALIN_BLUR_FILTER = 0.5f;
    ADRENALIN_HUNTER_FILTER = 0.5f;
    ADRENALIN_EFFECTS_FADE_TIME = 0.5f;
    WORLD_INTERNAL_RESET_ENABLED = false;
    WEAPON_NAME_VISIBLE_TIME = 0.0f;
    // The same value as the first player's colour, but stored and loaded separately, so overriding
    // PlayerColor1 does not change this one.
    SINGLE_PLAYER_COLOR = 0xFF41CCFFu;
    PLAYER_COLOR[0] = 0xFF41CCFFu;
    PLAYER_COLOR[1] = 0xFF41FF65u;
    PLAYER_COLOR[2] = 0xFFFDFF41u;
    PLAYER_COLOR[3] = 0xFFD941FFu;
    AI_CLOSE_COMBAT_RUN_DISTANCE = 8.0f;
    AI_CLOSE_COMBAT_RUN_DISTANCE_AI = 8.0f;
    AI_CLOSE_COMBAT_VS_PLAYER_ENABLED = true;
    AI_CLOSE_COMBAT_VS_AI_ENABLED = true;
    AI_CLOSE_COMBAT_RUN_VS_PLAYER_ENABLED = true;
    AI_CLOSE_COMBAT_RUN_VS_AI_ENABLED = true;
    AI_CLOSE_COMBAT_STAND_DISTANCE = 2.0f;
    AI_CLOSE_COMBAT_STAND_DISTANCE_AI = 2.0f;
    AI_CLOSE_COMBAT_HIT_DISTANCE_BUTT = 1.0f;
    AI_CLOSE_COMBAT_HIT_DISTANCE_BAYONET = 1.5f;
}

GameParams::GameParams(const char* file)
{
    (void)kDefaultsSet;
    // With no file the object simply uses the current shared values. Otherwise both sections are
    // laid over them, which affects every other object too, and since nothing is reset first,
    // values from an earlier load survive where this file is silent. The results of the two loads
    // are dropped, so a file that cannot be read goes unreported.
    if (!file) return;
    LoadParams(file, BASE_SECTION);
    LoadAIParams(file, AI_SECTION);
}

bool GameParams::LoadParams(const char* file, const char* section) { return ReadSection(file, section, kBaseKeys); }

// Lays the section for one map, named by the prefix followed by map_name, over the current values.
// It uses the base table alone, so AI keys have no effect there. Values set for a previous map
// remain unless this section names them or ResetStatics runs in between.
bool GameParams::LoadLevelParams(const char* file, const char* map_name)
{
    // Must come before the append, because a std::string may not be given a null pointer.
    if (!map_name) return false;
    std::string section = LEVEL_SECTION_PREFIX;
    section += map_name;
    return LoadParams(file, section.c_str());
}

bool GameParams::LoadAIParams(const char* file, const char* section) { return ReadSection(file, section, kAIKeys); }

// Writes the difficulty first and the second value after it, the order LoadState relies on. The
// tuning values are not part of the state. If the second write is refused, the first is already in
// the stream.
bool GameParams::SaveState(scStream& stream)
{
    return WriteValue(stream, m_difficulty) && WriteValue(stream, m_second_value);
}

bool GameParams::LoadState(scStream& stream)
{
    // Both values are read into locals and stored together, so a stream that ends after the first
    // leaves the object unchanged, though the stream itself has moved on.
    int difficulty = 0;
    int second = 0;
    if (!ReadValue(stream, difficulty) || !ReadValue(stream, second)) return false;
    m_difficulty = difficulty;
    m_second_value = second;
    return true;
}

// An index outside the array, such as -1 or PLAYER_COLOR_COUNT, gives the first player's colour.
// The result reflects what files have loaded, not just the defaults.
uint32_t GameParams::GetPlayerColor(int index)
{
    return index >= 0 && index < PLAYER_COLOR_COUNT ? PLAYER_COLOR[index] : PLAYER_COLOR[0];
}

// The quoted names are the ones scripts use, so renaming one breaks the scripts that refer to it
// even though the C++ still compiles.
void GameParams::DeclareScriptClass()
{
    ScriptBinding<GameParams>::Register("GameParams")
        .DeclareProperty("DamageMultiplier_Bot", &GameParams::luaGetDamageMultiplierBot, nullptr)
        .DeclareProperty("DamageMultiplier_Player", &GameParams::luaGetDamageMultiplierPlayer, nullptr)
        .DeclareProperty("GameDifficulty", &GameParams::luaGetGameDifficulty, nullptr)
        .DeclareMethod("LoadLevelParams", &GameParams::luaLoadLevelParams);
}

void GameParams::luaGetDamageMultiplierBot(luaParams& params) { params.PushFloat(GetDamageMultiplier_Bot()); }
void GameParams::luaGetDamageMultiplierPlayer(luaParams& params) { params.PushFloat(GetDamageMultiplier_Player()); }
// Hands over the stored number unchanged, so a script can see -1 when a loaded state contained it.
void GameParams::luaGetGameDifficulty(luaParams& params) { params.PushInt(m_difficulty); }

void GameParams::luaLoadLevelParams(luaParams& params)
{
    // The type must be exactly string: a number is refused here, although Lua itself would readily
    // convert it to text.
    if (params.GetArgCount() != 2 || params.GetType(1) != LUA_TSTRING || params.GetType(2) != LUA_TSTRING)
        params.Error("GameParams:LoadLevelParams: Wrong params! Expected string and string!");
    // Argument 1 is the file and argument 2 the map name. The script gets true when the file could
    // be read, even if it has no section for that map.
    params.PushBool(LoadLevelParams(params.GetString(1), params.GetString(2)));
}
