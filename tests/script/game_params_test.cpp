// Game parameters: the definition file's sections read back into the statics, level sections on
// top, the saved difficulty, and the script class.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/scStream.h"
#include "script/GameParams.h"
#include "script/ScriptBinding.h"
#include "support/FileRoots.h"
#include "support/ScriptFixture.h"
#include "support/TestSupport.h"

namespace {

// Input for the tests below, built so that each odd line proves a rule. dmg_player is spelled in
// lower case, NoSuchKey matches no parameter and stands before SprintSpeed to show that reading
// goes on past it, and SprintSpeed comes twice. The level section names just two of the base keys,
// so that the others can be seen to survive it.
constexpr const char* kParams = R"(#Damage_Base_Params
{
    dmg_player = 0.5;
    Dmg_Bot = 2.0, 2.5, 3.0;
    HitIndicatorMidHealth = 61.0, 0.1, 0.2, 0.3;
    DeadBodyMaxCount = 9;
    PlayerColor2 = ff00ff00;
    WorldInternalResetEnabled = yes;
    NoSuchKey = 1;
    SprintSpeed = 4.0;
    SprintSpeed = 4.5;
}
#AI_Params
{
    CloseCombatRunDist = 12.0;
    CloseCombatVsAIEnabled = 1;
}
#Map_Params_range01
{
    Dmg_Bot = 9.0;
    WorldInternalResetEnabled = 1;
}
)";

class GameParamsTest : public ::testing::Test {
protected:
    // The parameters are statics shared by the whole process, so they go back to their defaults
    // before each test. The file must be written here, before a test constructs its GameParams,
    // because construction is what reads it.
    void SetUp() override
    {
        GameParams::ResetStatics();
        roots.data().write("scripts/game_params.def", std::string(kParams));
    }
    // Leaves the defaults behind for whatever test runs next in the same process, also after a
    // failed assertion.
    void TearDown() override { GameParams::ResetStatics(); }

    tvk::test::FileRoots roots;
};

TEST_F(GameParamsTest, SectionsReadBackIntoTheStatics)
{
    // Construction with a file name reads both the base section and the AI section; no load call
    // comes between here and the checks.
    GameParams params(GameParams::DEFAULT_FILE);
    // A single value fills entry 0 only; the other entries keep their defaults.
    EXPECT_FLOAT_EQ(GameParams::DAMAGE_BASE_MULTIPLIER__PLAYER[0], 0.5f);
    EXPECT_FLOAT_EQ(GameParams::DAMAGE_BASE_MULTIPLIER__PLAYER[1], 0.6f);
    EXPECT_FLOAT_EQ(GameParams::DAMAGE_BASE_MULTIPLIER__PLAYER[2], 1.0f);
    EXPECT_FLOAT_EQ(GameParams::DAMAGE_BASE_MULTIPLIER__BOT[2], 3.0f);
    // The HIDT value picks one of the four numbers of HitIndicatorMidHealth: HIDT_HEALTH the
    // first, 61.0, and HIDT_VALUE3 the last, 0.3.
    EXPECT_FLOAT_EQ(params.GetHitEffectMidHealth(GameParams::HIDT_HEALTH), 61.0f);
    EXPECT_FLOAT_EQ(params.GetHitEffectMidHealth(GameParams::HIDT_VALUE3), 0.3f);
    EXPECT_EQ(GameParams::DEAD_BODY_MAX_COUNT, 9);
    // The number in the key counts from one, so PlayerColor2 lands in entry 1. Its text ff00ff00
    // is read as hexadecimal without a prefix.
    EXPECT_EQ(GameParams::PLAYER_COLOR[1], 0xFF00FF00u);
    EXPECT_EQ(GameParams::PLAYER_COLOR[0], 0xFF41CCFFu);
    EXPECT_TRUE(GameParams::WORLD_INTERNAL_RESET_ENABLED);
    // The later command of a key wins.
    EXPECT_FLOAT_EQ(params.GetSprintSpeed(), 4.5f);
    EXPECT_FLOAT_EQ(params.GetAICloseCombatRunDistance(), 12.0f);
    // "1" is not one of the true words.
    EXPECT_FALSE(params.IsAICloseCombatVsAIEnabled());
    // No line in kParams sets this one, so true is its default.
    EXPECT_TRUE(params.IsAICloseCombatVsPlayerEnabled());

    // The difficulty picks the entry.
    EXPECT_EQ(params.GetGameDifficulty(), 1);
    EXPECT_FLOAT_EQ(params.GetDamageMultiplier_Bot(), 2.5f);
    params.SetGameDifficulty(300);  // out of range: clamped when it picks, never read past the table
    EXPECT_FLOAT_EQ(params.GetDamageMultiplier_Bot(), 3.0f);
    params.SetGameDifficulty(-5);
    // The clamp works at the lower end too: -5 picks entry 0 of 2.0, 2.5, 3.0.
    EXPECT_FLOAT_EQ(params.GetDamageMultiplier_Bot(), 2.0f);
}

TEST_F(GameParamsTest, LevelSectionOverridesOnlyTheKeysItNames)
{
    GameParams params(GameParams::DEFAULT_FILE);
    // The map name completes the section name: "range01" selects Map_Params_range01 in the same
    // file.
    EXPECT_TRUE(params.LoadLevelParams(GameParams::DEFAULT_FILE, "range01"));
    EXPECT_FLOAT_EQ(GameParams::DAMAGE_BASE_MULTIPLIER__BOT[0], 9.0f);
    // The level's single 9.0 replaced entry 0 alone. Entry 1 still holds 2.5 from the base
    // section, not the built-in 1.4, so a level load does not reset the statics first.
    EXPECT_FLOAT_EQ(GameParams::DAMAGE_BASE_MULTIPLIER__BOT[1], 2.5f);
    // The base section said yes. The level section says 1, which is not a true word, and so turns
    // the flag off.
    EXPECT_FALSE(GameParams::WORLD_INTERNAL_RESET_ENABLED);
    EXPECT_FLOAT_EQ(params.GetSprintSpeed(), 4.5f);
    // A map without a section changes nothing and still answers true; no map name, or no file, false.
    EXPECT_TRUE(params.LoadLevelParams(GameParams::DEFAULT_FILE, "nowhere"));
    EXPECT_FALSE(params.LoadLevelParams(GameParams::DEFAULT_FILE, nullptr));
    EXPECT_FALSE(params.LoadParams("scripts\\missing.def", GameParams::BASE_SECTION));
    EXPECT_FALSE(params.LoadAIParams("scripts\\missing.def", GameParams::AI_SECTION));
}

namespace {

// The parameters the actors' damage, breath, dead-body and inner-zone rules read, with their
// defaults.
struct ActorParam {
    // Used in failure messages only; the test reaches the parameter through the pointer below.
    const char* key;
    // Points into the GameParams statics themselves, so a write through it changes what later code
    // reads until ResetStatics runs.
    float* values;
    // Number of floats behind the pointer, 1 or 3. It must match the static's real length, because
    // the test writes to entries 0 to count - 1.
    int count;
    // Expected default of entry 1 where there are three entries, and of the single value
    // otherwise.
    float fallback;
};

const ActorParam kActorParams[] = {
    {"Dmg_Player", GameParams::DAMAGE_BASE_MULTIPLIER__PLAYER, 3, 0.6f},  // normal difficulty's
    {"Dmg_Bot", GameParams::DAMAGE_BASE_MULTIPLIER__BOT, 3, 1.4f},
    {"MinRecoveryDelay", GameParams::DT_PLAYER_RECOVERY_TIME_MIN, 3, 3.0f},
    {"MaxRecoveryDelay", GameParams::DT_PLAYER_RECOVERY_TIME_MAX, 3, 6.0f},
    {"RecoverySpeed", GameParams::DT_PLAYER_RECOVERY_SPEED, 3, 4.0f},
    {"NearPlayerHitDistance", GameParams::DT_NEAR_PLAYER_HIT_DISTANCE, 3, 4.0f},
    {"NearPlayerHitDamageFactor", GameParams::DT_NEAR_PLAYER_HIT_DAMAGE_FACTOR, 3, 4.0f},
    {"FarPlayerHitDamageFactor", GameParams::DT_FAR_PLAYER_HIT_DAMAGE_FACTOR, 3, 0.1f},
    {"HurtRecoveryDelay", &GameParams::DT_PLAYER_HURT_RECOVERY_DELAY, 1, 2.5f},
    {"HurtRecoverySpeed", &GameParams::DT_PLAYER_HURT_RECOVERY_SPEED, 1, 2.5f},
    {"AccuracyRange", &GameParams::DT_ACCURACY_RANGE, 1, 10.0f},
    {"AccuracyDecay", &GameParams::DT_ACCURACY_DECAY, 1, 20.0f},
    {"NearPlayerHitIndicatorTime", &GameParams::DT_NEAR_PLAYER_HIT_INDICATOR_TIME, 1, 1.2f},
    {"PlayerHitIndicatorTime", &GameParams::DT_PLAYER_HIT_INDICATOR_TIME, 1, 0.6f},
    {"FarPlayerHitIndicatorTime", &GameParams::DT_FAR_PLAYER_HIT_INDICATOR_TIME, 1, 0.3f},
    {"BotToBotDamageRatio", &GameParams::DT_BOT_TO_BOT_DAMAGE_RATIO, 1, 0.1f},
    {"SmallHealthPercent", &GameParams::DT_SMALL_HEALTH_PERCENT, 1, 30.0f},
    {"SmallHealthInvincibleTime", &GameParams::DT_SMALL_HEALTH_INVINCIBLE_TIME, 1, 2.0f},
    {"DeadBodyMinVisibleTime", &GameParams::DEAD_BODY_MIN_VISIBLE_TIME, 1, 5.0f},
    {"DeadBodyHideDistance", &GameParams::DEAD_BODY_HIDE_DISTANCE, 1, 50.0f},
    {"InnerZonesIntensity", &GameParams::INNER_ZONES_INTENSITY, 1, 0.5f},
    {"BreathHoldTime", &GameParams::BREATH_HOLD_TIME, 1, 6.0f},
    {"BreathRecoverySpeed", &GameParams::BREATH_RECOVERY_SPEED, 1, 0.5f},
};

}  // namespace

TEST_F(GameParamsTest, TheDemoFileSetsEveryParameterTheActorsRead)
{
    // Defaults are checked first, while the values from ResetStatics are still in place. For
    // Dmg_Bot, with three entries, this compares values[1] with 1.4.
    for (const ActorParam& param : kActorParams)
        EXPECT_FLOAT_EQ(param.values[param.count == 3 ? 1 : 0], param.fallback) << param.key << " by default";
    EXPECT_EQ(GameParams::DEAD_BODY_MAX_COUNT, 5);

    // Values no file would hold, so that whatever the demo file leaves out shows.
    constexpr float kUnset = -12345.0f;
    for (const ActorParam& param : kActorParams)
        for (int i = 0; i < param.count; ++i) param.values[i] = kUnset;
    // This parameter is an integer and so is not in the float table; -1 is its own mark for "not
    // set", caught by the last check.
    GameParams::DEAD_BODY_MAX_COUNT = -1;
    // Replaces the fixture's small file under the same name, so it has to come before the
    // constructor reads it.
    roots.data().write("scripts/game_params.def", tvk::test::ReadWholeFile(tvk::test::SourceDir() / "data" /
                                                                             "archive01" / "scripts" / "game_params.def"));
    GameParams params(GameParams::DEFAULT_FILE);
    // A key that gives one number for a three-entry parameter fails here as well, since entries 1
    // and 2 would still hold kUnset.
    for (const ActorParam& param : kActorParams)
        for (int i = 0; i < param.count; ++i) EXPECT_NE(param.values[i], kUnset) << param.key << " entry " << i;
    EXPECT_GE(GameParams::DEAD_BODY_MAX_COUNT, 0);
}

TEST_F(GameParamsTest, SavedStateRoundTrips)
{
    struct Case {
        int difficulty, second;
        std::vector<uint8_t> bytes;
    };
    // A value from 0 to 254 takes one byte. Other values take the marker 255 and then two bytes,
    // low byte first: 300 is 0x012C and becomes 255, 0x2C, 0x01, while -1 becomes 255, 0xFF, 0xFF.
    // The last case sits on the border, where 254 still fits one byte and 255 needs the marker.
    const Case cases[] = {
        {2, 0, {2, 0}},
        {300, -1, {255, 0x2C, 0x01, 255, 0xFF, 0xFF}},
        {254, 255, {254, 255, 0xFF, 0x00}},
    };
    for (const Case& c : cases) {
        GameParams saved(nullptr);
        saved.SetGameDifficulty(c.difficulty);
        saved.SetSecondValue(c.second);
        uint8_t buffer[16] = {};
        scStream stream;
        // The last argument is the number of bytes already in the buffer: 0 for writing, the saved
        // size for the reader below.
        stream.Initialize(buffer, sizeof buffer, 0);
        ASSERT_TRUE(saved.SaveState(stream));
        // Comparing the exact bytes pins down the save format; a round trip alone would also pass
        // if writer and reader changed together.
        ASSERT_EQ(std::vector<uint8_t>(buffer, buffer + stream.GetDataSize()), c.bytes);

        GameParams loaded(nullptr);
        scStream reader;
        reader.Initialize(buffer, sizeof buffer, int(c.bytes.size()));
        ASSERT_TRUE(loaded.LoadState(reader));
        EXPECT_EQ(loaded.GetGameDifficulty(), c.difficulty);
        EXPECT_EQ(loaded.GetSecondValue(), c.second);
    }
}

TEST_F(GameParamsTest, SavedStateRefusesWhatItCannotHold)
{
    uint8_t buffer[16] = {};
    GameParams params(nullptr);
    // Neither value survives a cut to two bytes: 65536 would come back as 0 and -2 as 65534.
    // Saving must report failure instead.
    for (int value : {65536, -2}) {
        params.SetGameDifficulty(value);
        scStream stream;
        stream.Initialize(buffer, sizeof buffer, 0);
        EXPECT_FALSE(params.SaveState(stream)) << value;
    }
    // A stream that ends early fails and changes nothing.
    const uint8_t truncated[] = {255, 0x2C};
    scStream reader;
    reader.Initialize(const_cast<uint8_t*>(truncated), sizeof truncated, sizeof truncated);
    params.SetGameDifficulty(1);
    EXPECT_FALSE(params.LoadState(reader));
    EXPECT_EQ(params.GetGameDifficulty(), 1);
}

TEST_F(GameParamsTest, ScriptClass)
{
    tvk::test::ScriptRuntime runtime;
    GameParams params(GameParams::DEFAULT_FILE);
    lua_State* L = runtime.state();
    lua_pushlightuserdata(L, &params);
    lua_setglobal(L, "raw");
    ScriptBinding<GameParams>::Push(L, &params, false);
    lua_setglobal(L, "gp");
    EXPECT_EQ(runtime.Eval("return gp.GameDifficulty, gp.DamageMultiplier_Bot"), "1,2.5");
    // The four backslashes become two in the Lua source and one in the Lua string. The level sets
    // entry 0 only, and difficulty 1 reads entry 1, so the multiplier stays 2.5.
    EXPECT_EQ(runtime.Eval("return gp:LoadLevelParams('scripts\\\\game_params.def', 'range01'), gp.DamageMultiplier_Bot"),
              "true,2.5");
    EXPECT_EQ(runtime.Eval("gp:LoadLevelParams('scripts\\\\game_params.def')"),
              "error: GameParams:LoadLevelParams: Wrong params! Expected string and string!");
    // A number is refused as the map name, although Lua itself would convert it to a string.
    EXPECT_EQ(runtime.Eval("gp:LoadLevelParams('a', 3)"),
              "error: GameParams:LoadLevelParams: Wrong params! Expected string and string!");
    // The properties are read-only.
    EXPECT_EQ(runtime.Eval("gp.GameDifficulty = 2").rfind("error:", 0), 0u);
    EXPECT_EQ(params.GetGameDifficulty(), 1);
}

}  // namespace
