// Single-player actor properties: the grace period after a load, the team rule, bot-to-bot damage
// by distance, the player's damage ratio by distance, the hit-indicator values, the small-health
// invincibility, regeneration, death screens, the shot pattern and the health a load gives back.
#include <algorithm>
#include <array>
#include <cmath>

#include "actors/ActorAiHost.h"
#include "actors/ActorProperties_SPBase.h"
#include "actors/ActorWeaponLink.h"
#include "files/XMLClass.h"
#include "foundation/RndGen.h"
#include "objects/DamageZone.h"
#include "objects/ObjectTypes.h"
#include "particles/EffectManager.h"
#include "script/GameParams.h"
#include "support/SavedPart.h"
#include "ActorPropertiesFixture.h"

namespace tvk::test {
namespace {

// The index into the per-difficulty arrays of GameParams. The host reports the same number, so the
// entries a test writes are the ones the properties read.
constexpr int32_t kDifficulty = 1;
// Must not be 0, because a load tick of 0 stands for no grace period.
constexpr uint32_t kLoadTick = 100000;

// The common scene: one local player and two soldiers of the other team, under neutral damage
// parameters. A test changes just the parameters of its own rule, makes properties for one of the
// actors with Make and sends hits to them.
class SPPropertiesTest : public ActorPropertiesTestBase {
protected:
    SPPropertiesTest()
    {
        host.difficulty = kDifficulty;
        // Plain numbers, so that each test sees only the rule it pins.
        GameParams::DAMAGE_BASE_MULTIPLIER__PLAYER[kDifficulty] = 1.0f;
        // With both multipliers at 1, a hit of 10 costs 10 health unless another rule changes it,
        // so expected losses can be read directly from the damage.
        GameParams::DAMAGE_BASE_MULTIPLIER__BOT[kDifficulty] = 1.0f;
        GameParams::DT_NEAR_PLAYER_HIT_DISTANCE[kDifficulty] = 5.0f;
        GameParams::DT_ACCURACY_RANGE = 10.0f;
        GameParams::DT_ACCURACY_DECAY = 8.0f;
        // At 0 percent the small-health invincibility stays out of the way of the other tests; its
        // own test raises the value.
        GameParams::DT_SMALL_HEALTH_PERCENT = 0.0f;
        player = AddSoundActor(1, ControllableObject::kFirstLocalPlayer);
        player->SetTeamID(TEAM_PLAYER_FORCE);
        // The player is entered in the world's list as well; the soldiers are not, being INPUT_AI
        // actors.
        actors.world.AddPlayer(player);
        soldier = AddSoundActor(2, INPUT_AI);
        soldier->SetTeamID(TEAM_ENEMY_FORCE);
        comrade = AddSoundActor(3, INPUT_AI);
        comrade->SetTeamID(TEAM_ENEMY_FORCE);
        // Hits carry their source as a BaseObject, and the type separates an actor from the
        // bullets and damage zones that other tests pass in the same place.
        for (SoundActor* a : {player, soldier, comrade}) a->SetType(OT_ACTOR);
    }
    // The parameters are static, so without this reset one test's numbers would leak into the
    // next.
    ~SPPropertiesTest() override { GameParams::ResetStatics(); }

    // Properties of the actor at a base health of 100.
    std::unique_ptr<ActorProperties_SPBase> Make(SoundActor* owner, float base = 100.0f)
    {
        // Both values are needed: hits reduce the health, while regeneration and the bonus after a
        // load are limited by the base.
        auto p = std::make_unique<ActorProperties_SPBase>(owner);
        p->SetBaseHealth(base);
        p->SetHealth(base);
        return p;
    }
    // Health lost by one hit of `damage` from the source (null: none).
    static float Lost(ActorProperties_SPBase& p, float damage, BaseObject* source)
    {
        // Measures a real OnDamage call, so it also records the shooter and starts any effect or
        // invincibility the hit causes; several tests call it for those effects alone. The hit
        // carries no positions, so rules that work from the distance between them have none to
        // use.
        const float before = p.GetHealth();
        DamageInfo hit;
        hit.SetDamage(damage);
        if (source) hit.SetSource(source);
        p.OnDamage(hit);
        return before - p.GetHealth();
    }
    // Saved and loaded again at the tick.
    static void SaveAndLoad(ActorProperties& p)
    {
        // Saves and loads the same object, so the health afterwards is the saved health plus the
        // load's bonus. The function returns void because ASSERT macros need that; a failing one
        // leaves this function, not the test that called it.
        bool ok = false;
        const SavedPart part = SavePart([&](scStream& stream) { return p.SaveState(stream); }, &ok);
        ASSERT_TRUE(ok);
        ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return p.LoadState(stream); }));
    }

    // The host records calls as text, which tests search and clear. The clock stands still until a
    // test moves it, starting at the tick that SaveAndLoad is expected to store.
    RecordingGameHost host;
    ManualTick tick{kLoadTick};
    SoundActor* player = nullptr;
    SoundActor* soldier = nullptr;
    SoundActor* comrade = nullptr;
};

TEST_F(SPPropertiesTest, AfterALoadAShooterCannotHurtThePlayerFor4sThenHurtsAt40PercentUntil6s)
{
    // The high base leaves room for the bonus of the load and for a series of hits without the
    // player dying.
    auto p = Make(player, 1000.0f);
    p->SetHealth(500.0f);
    SaveAndLoad(*p);
    ASSERT_EQ(p->GetLoadTick(), kLoadTick);
    p->SetHealth(500.0f);  // without the load's bonus
    // The order of the cases matters: 6001 ms ends the grace period, and after that the earlier
    // times would no longer be protected. Both limits are inclusive on the reduced side, so 4000
    // and 6000 ms still get the factor.
    struct Case {
        uint32_t since;
        bool shooter;
        float lost;
    } const cases[] = {
        {0, true, 0.0f},
        {3999, true, 0.0f},
        {3999, false, 10.0f},  // a fall or a zone: full damage
        {4000, true, 10.0f * ActorProperties_SPBase::kGraceDamageFactor},
        {6000, true, 10.0f * ActorProperties_SPBase::kGraceDamageFactor},
        {6001, true, 10.0f},
    };
    for (const Case& c : cases) {
        platform::SetManualTick(kLoadTick + c.since);
        EXPECT_NEAR(Lost(*p, 10.0f, c.shooter ? soldier : nullptr), c.lost, 1e-4f) << c.since << " ms";
    }
    EXPECT_EQ(p->GetLoadTick(), 0u) << "the grace period ends for good";
    // The clock is turned back to 100 ms after the load, where the first rule would give 0. Full
    // damage shows that the cleared load tick decides, not the time that has passed.
    platform::SetManualTick(kLoadTick + 100);
    EXPECT_NEAR(Lost(*p, 10.0f, soldier), 10.0f, 1e-4f);
}

TEST_F(SPPropertiesTest, SoldiersOfOneTeamCannotHurtEachOtherButANeutralEnemyCan)
{
    // The soldier and the comrade start in the same team, which is what blocks the first hit.
    auto p = Make(soldier);
    EXPECT_FLOAT_EQ(Lost(*p, 10.0f, comrade), 0.0f);
    EXPECT_EQ(p->GetShooterID(), comrade->GetID()) << "the shooter is known even so";
    comrade->SetTeamID(TEAM_NEUTRAL_ENEMY);
    // Just more than zero is asked for, because damage between two bots also depends on the
    // world's distance ratio, which has a test of its own.
    EXPECT_GT(Lost(*p, 10.0f, comrade), 0.0f);
    EXPECT_GT(Lost(*p, 10.0f, player), 0.0f);
}

TEST_F(SPPropertiesTest, BotToBotDamageFallsToTheWorldsRatioWithDistance)
{
    actors.world.SetBotToBotDamageRatio(0.2f);
    // The comrade changes sides, since otherwise the team rule would take away all damage before
    // the ratio could show.
    comrade->SetTeamID(TEAM_PLAYER_FORCE);
    // Read back from the world so that the expected numbers follow the value it holds. With 0.2, a
    // hit of 10 costs 10 at 3 m, (1 + 0.2) / 2 * 10 = 6 at 5 m and 2 at 8 m.
    const float r = actors.world.GetBotToBotDamageRatio();
    struct Case {
        float distance;
        float factor;
    } const cases[] = {
        {3.0f, 1.0f},
        {5.0f, (1.0f + r) / 2.0f},
        {8.0f, r},
    };
    for (const Case& c : cases) {
        // New properties for each distance, so that the loss can be taken from a full 100.
        auto p = Make(soldier);
        DamageInfo hit;
        hit.SetDamage(10.0f);
        hit.SetSource(comrade);
        // The distance comes from the two positions in the hit, not from where the actors stand.
        // With both on the x axis it equals the x of the source.
        hit.SetHitPosition(VECTOR3(0.0f, 0.0f, 0.0f));
        hit.SetSourcePosition(VECTOR3(c.distance, 0.0f, 0.0f));
        p->OnDamage(hit);
        EXPECT_NEAR(100.0f - p->GetHealth(), 10.0f * c.factor, 1e-4f) << c.distance << " m";
    }
    auto p = Make(soldier);
    EXPECT_NEAR(Lost(*p, 10.0f, comrade), 10.0f * r, 1e-4f) << "no positions: the ratio";
}

TEST_F(SPPropertiesTest, ThePlayersDamageRatioAndIndicatorTimeFollowTheDistanceBands)
{
    // Near, middle and far get clearly different values, so the result shows which band was
    // chosen. The middle damage ratio is 1.
    GameParams::DT_NEAR_PLAYER_HIT_DAMAGE_FACTOR[kDifficulty] = 2.0f;
    GameParams::DT_FAR_PLAYER_HIT_DAMAGE_FACTOR[kDifficulty] = 0.25f;
    GameParams::DT_NEAR_PLAYER_HIT_INDICATOR_TIME = 1.0f;
    GameParams::DT_PLAYER_HIT_INDICATOR_TIME = 0.5f;
    GameParams::DT_FAR_PLAYER_HIT_INDICATOR_TIME = 0.2f;
    const float decay = GameParams::DT_ACCURACY_DECAY;
    auto p = Make(player);
    // Near 5, accuracy range 10, no weapon values: a = 20, so the bands are 5, 15, 25, 25 + decay.
    struct Case {
        float distance;
        bool near;
        float ratio;
        float time;
    } const cases[] = {
        {4.0f, true, 2.0f, 1.0f},
        {5.0f, false, 1.0f, 1.0f},
        {10.0f, false, 1.0f, 0.75f},
        {20.0f, false, 1.0f, 0.5f},
        {25.0f, false, 1.0f, 0.5f},
        {25.0f + decay / 2.0f, false, 0.625f, 0.35f},
        {25.0f + decay + 1.0f, false, 0.25f, 0.2f},
    };
    // At 10 the time is halfway through the band from 5 to 15: (1 + 0.5) / 2 = 0.75. At 29, half
    // the decay past 25, the ratio is (1 + 0.25) / 2 = 0.625 and the time (0.5 + 0.2) / 2 = 0.35.
    // Exactly 5 is no longer near, so the ratio steps from 2 to 1 there while the time goes on
    // from 1 without a jump.
    for (const Case& c : cases) {
        DamageInfo hit;
        float ratio = 0.0f;
        float time = 0.0f;
        EXPECT_EQ(p->CalcDamageRatio(hit, c.distance, ratio, time), c.near) << c.distance;
        EXPECT_NEAR(ratio, c.ratio, 1e-5f) << c.distance;
        EXPECT_NEAR(time, c.time, 1e-5f) << c.distance;
    }
    // The hit's own accuracy distance moves the bands.
    DamageInfo far_aim;
    // A decay of 0 leaves no width between 25 and the far band. At 25.5 the usual decay of 8 would
    // still give about 0.95, so 0.25 proves that the hit's own value is used, and that an empty
    // band does not end in a division by zero.
    far_aim.SetAccuracyDecay(0.0f);
    float ratio = 0.0f;
    float time = 0.0f;
    p->CalcDamageRatio(far_aim, 25.5f, ratio, time);
    EXPECT_FLOAT_EQ(ratio, 0.25f) << "no decay: straight to the far factor";
}

TEST_F(SPPropertiesTest, HitIndicatorValuesInterpolateBetweenHealthLevelsAndEqualLevelsTakeTheUpperValue)
{
    // The first number of each row is a health level and the other three are the values at that
    // level, picked by a kind of 1 to 3. Kind and array index are therefore the same.
    const std::array<float, 4> zero = {10.0f, 1.0f, 2.0f, 3.0f};
    const std::array<float, 4> small = {30.0f, 4.0f, 5.0f, 6.0f};
    const std::array<float, 4> mid = {70.0f, 8.0f, 9.0f, 10.0f};
    std::copy(zero.begin(), zero.end(), GameParams::DT_PLAYER_HIT_INDICATOR_ZERO_HEALTH);
    std::copy(small.begin(), small.end(), GameParams::DT_PLAYER_HIT_INDICATOR_SMALL_HEALTH);
    std::copy(mid.begin(), mid.end(), GameParams::DT_PLAYER_HIT_INDICATOR_MID_HEALTH);
    auto p = Make(player);
    // Below the lowest level and above the highest the end values hold. Between them the value is
    // linear: 50 is halfway from 30 to 70, so kind 1 gives (4 + 8) / 2 = 6; 20 is halfway from 10
    // to 30, so kind 2 gives (2 + 5) / 2 = 3.5.
    struct Case {
        float health;
        int32_t kind;
        float value;
    } const cases[] = {
        {5.0f, 1, zero[1]},
        {80.0f, 3, mid[3]},
        {50.0f, 1, (small[1] + mid[1]) / 2.0f},
        {20.0f, 2, (zero[2] + small[2]) / 2.0f},
        {30.0f, 3, small[3]},
        {70.0f, 2, mid[2]},
    };
    for (const Case& c : cases) {
        p->SetHealth(c.health);
        EXPECT_NEAR(p->CalcHitEffectValue(c.kind), c.value, 1e-5f) << c.health << " / " << c.kind;
    }
    // Small and mid levels at one health: no band between them.
    GameParams::DT_PLAYER_HIT_INDICATOR_SMALL_HEALTH[0] = 70.0f;
    // Two levels at one health make a band of width 0, where interpolating would divide 0 by 0. A
    // health of 70 stands on that point and 50 lies in the band below it.
    for (const float health : {70.0f, 50.0f}) {
        p->SetHealth(health);
        const float value = p->CalcHitEffectValue(1);
        EXPECT_TRUE(std::isfinite(value)) << health;
    }
    p->SetHealth(70.0f);
    // With the small and mid levels both at 70, the mid row's 8 wins over the small row's 4.
    EXPECT_FLOAT_EQ(p->CalcHitEffectValue(1), mid[1]);
    // Now all three levels coincide, and the mid row must still win.
    GameParams::DT_PLAYER_HIT_INDICATOR_ZERO_HEALTH[0] = 70.0f;
    p->SetHealth(70.0f);
    EXPECT_FLOAT_EQ(p->CalcHitEffectValue(2), mid[2]);
}

TEST_F(SPPropertiesTest, FallingBelowTheSmallHealthGrantsInvincibilityOnceAgainstAllButNearHits)
{
    // 30 percent of the base of 100 puts the limit at 30 health. The first hit stops at 40, above
    // it; the second crosses it and still costs its full 20, so the protection begins with the hit
    // after it.
    GameParams::DT_SMALL_HEALTH_PERCENT = 30.0f;
    GameParams::DT_SMALL_HEALTH_INVINCIBLE_TIME = 2.0f;
    auto p = Make(player);
    EXPECT_FLOAT_EQ(Lost(*p, 60.0f, nullptr), 60.0f);  // 100 -> 40
    EXPECT_FLOAT_EQ(p->GetInvincibilityTime(), 0.0f);
    EXPECT_FLOAT_EQ(Lost(*p, 20.0f, nullptr), 20.0f);  // 40 -> 20
    EXPECT_FLOAT_EQ(p->GetInvincibilityTime(), 2.0f);
    EXPECT_FLOAT_EQ(Lost(*p, 5.0f, nullptr), 0.0f) << "protected";
    // With positions 1 m apart this hit lies inside the near distance of 5. The hits sent through
    // Lost carry no positions and so do not count as near.
    DamageInfo near;
    near.SetDamage(5.0f);
    near.SetHitPosition(VECTOR3(0.0f, 0.0f, 0.0f));
    near.SetSourcePosition(VECTOR3(1.0f, 0.0f, 0.0f));
    // A near factor of 1 keeps the loss equal to the damage, so the health goes from 20 to exactly
    // 15.
    GameParams::DT_NEAR_PLAYER_HIT_DAMAGE_FACTOR[kDifficulty] = 1.0f;
    p->OnDamage(near);
    EXPECT_FLOAT_EQ(p->GetHealth(), 15.0f) << "a near hit is not held off";
    // Longer than the 2 s granted, to show that the remaining time stops at 0 and does not go
    // below it.
    p->AdvanceTime(2.5f);
    EXPECT_FLOAT_EQ(p->GetInvincibilityTime(), 0.0f);
    EXPECT_FLOAT_EQ(Lost(*p, 5.0f, nullptr), 5.0f);
    EXPECT_FLOAT_EQ(p->GetInvincibilityTime(), 0.0f) << "only the first fall below grants it";
}

TEST_F(SPPropertiesTest, RegenerationStartsAfterTheDelayAtItsRateAndStopsAtTheBase)
{
    // The delay lies between these two limits and is longer the lower the health, while the speed
    // sets how fast health comes back afterwards.
    GameParams::DT_PLAYER_RECOVERY_TIME_MIN[kDifficulty] = 2.0f;
    GameParams::DT_PLAYER_RECOVERY_TIME_MAX[kDifficulty] = 8.0f;
    GameParams::DT_PLAYER_RECOVERY_SPEED[kDifficulty] = 3.0f;
    auto p = Make(player);
    // Two clocks are involved: the delay is measured on the world's time, and the amount healed
    // comes from the step given to AdvanceTime. The tests below have to move both.
    actors.world.SetTimeValue(1.0f);
    Lost(*p, 60.0f, nullptr);  // 40, damaged at 1 s
    // At 40 health this is 8 + 0.5 * (2 - 8) = 5 s. By the same line, 10 health would wait 8 s and
    // 70 health 2 s. Damaged at 1 s, the player starts to heal at 6 s, and the checks are made at
    // 5.9 and 6.1 s.
    const float delay = 8.0f + (40.0f - 10.0f) / 60.0f * (2.0f - 8.0f);
    EXPECT_FLOAT_EQ(p->GetRegenerationDelay(), delay);
    actors.world.SetTimeValue(1.0f + delay - 0.1f);
    p->AdvanceTime(0.1f);
    EXPECT_FLOAT_EQ(p->GetHealth(), 40.0f) << "still within the delay";
    actors.world.SetTimeValue(1.0f + delay + 0.1f);
    p->AdvanceTime(0.1f);
    // The rate grows with the health: (1 + 40 / 15) * 3 * 0.1 is 1.1, so one step leads to about
    // 41.1.
    EXPECT_NEAR(p->GetHealth(), 40.0f + (1.0f + 40.0f / 15.0f) * 3.0f * 0.1f, 1e-4f);
    // A step far longer than needed, so the result has to be held at the base of 100.
    p->AdvanceTime(100.0f);
    EXPECT_FLOAT_EQ(p->GetHealth(), 100.0f);
    p->SetHealthRegeneration(false);
    p->SetHealth(50.0f);
    p->AdvanceTime(1.0f);
    EXPECT_FLOAT_EQ(p->GetHealth(), 50.0f);
    // The world's time is still past the player's delay, so it is not the clock that keeps the
    // soldier at 50.
    auto bot = Make(soldier);
    bot->SetHealth(50.0f);
    bot->AdvanceTime(1.0f);
    EXPECT_FLOAT_EQ(bot->GetHealth(), 50.0f) << "soldiers do not regenerate";
}

TEST_F(SPPropertiesTest, TheLocalPlayersDeathScreenIsChosenByWhatKilledIt)
{
    struct Case {
        uint32_t zone_type;  // 99: no zone, no source
        const char* custom;
        const char* screen;
        const char* stat;
    } const cases[] = {
        {99, nullptr, "ShowDeathScreen 0", nullptr},
        {DamageZone::DAMAGE_TYPE_CUSTOM, "damage_plant", "ShowDeathScreen 15", "AddStat damage_plant_death 1"},
        {DamageZone::DAMAGE_TYPE_CUSTOM, "thorns", "ShowDeathScreen 15", nullptr},
        {DamageZone::DAMAGE_TYPE_FIRE, nullptr, "ShowDeathScreen 0", "AddStat lava_death 1"},
        {DamageZone::DAMAGE_TYPE_ELECTRIC, nullptr, "ShowDeathScreen 4", nullptr},
        {DamageZone::DAMAGE_TYPE_SPIKE, nullptr, "ShowDeathScreen 15", nullptr},
    };
    // Two custom zones get the same screen, but only the name damage_plant adds a statistic. Fire
    // shows the same screen as a death without a source and is told apart by its statistic alone.
    for (const Case& c : cases) {
        // One host serves all cases, so the calls of the last death have to go before the next is
        // judged.
        host.calls.clear();
        auto p = Make(player);
        DamageZone zone;
        zone.SetType(OT_DAMAGE_ZONE);
        if (c.zone_type != 99) zone.SetDamageType(c.zone_type);
        if (c.custom) zone.SetCustomDamageTypeName(c.custom);
        DamageInfo hit;
        // Five times the base health, so the one hit kills.
        hit.SetDamage(500.0f);
        if (c.zone_type != 99) hit.SetSource(&zone);
        // The player object is shared by all cases and its count keeps growing, so it is compared
        // with its value before the hit.
        const int before = player->destructs;
        p->OnDamage(hit);
        EXPECT_EQ(player->destructs, before + 1);
        EXPECT_TRUE(host.Called(c.screen)) << c.screen;
        // Finding the right screen would not reveal a second one shown after it. Comparing rfind
        // from position 0 with 0 tests for a prefix, which counts screens of any number.
        EXPECT_EQ(std::count_if(host.calls.begin(), host.calls.end(),
                                [](const std::string& call) { return call.rfind("ShowDeathScreen", 0) == 0; }),
                  1);
        if (c.stat) {
            EXPECT_TRUE(host.Called(c.stat)) << c.stat;
        } else {
            // Without an expected statistic there must be none at all, whatever its name.
            EXPECT_TRUE(std::none_of(host.calls.begin(), host.calls.end(),
                                     [](const std::string& call) { return call.rfind("AddStat", 0) == 0; }));
        }
    }
}

TEST_F(SPPropertiesTest, TheShotPatternUsesNoCellTwiceBeforeAllFiveHaveBeenUsedTwice)
{
    auto p = Make(soldier);
    // A fixed seed makes a failure repeatable. The rule itself does not depend on it and must hold
    // for any sequence.
    g_global_rnd.Seed(7);
    // Fetched once and read after each shot, so the counters have to be updated in place.
    const int32_t* used = p->GetDispersionCounters();
    for (int round = 0; round < 3; ++round) {
        // A round is two shots per cell. No counter may pass 2 on the way, so at the end of the
        // round each must be exactly 2. The next round continues with the same properties, so its
        // first shot has to start the counters afresh or one would reach 3.
        for (int shot = 0; shot < 2 * ActorProperties_SPBase::kDispersionCells; ++shot) {
            VECTOR3 aim(0.0f, 0.0f, 0.0f);
            // A first argument of 0 selects the shot pattern; the later test passes 1 to get a
            // miss.
            p->UpdateShootDispersion(0.0f, aim, VECTOR3(0.0f, 0.0f, 1.0f), VECTOR3(1.0f, 0.0f, 0.0f),
                                     VECTOR3(0.0f, 1.0f, 0.0f));
            for (int cell = 0; cell < ActorProperties_SPBase::kDispersionCells; ++cell)
                EXPECT_LE(used[cell], 2) << "round " << round << " shot " << shot;
        }
        for (int cell = 0; cell < ActorProperties_SPBase::kDispersionCells; ++cell) EXPECT_EQ(used[cell], 2);
    }
}

TEST_F(SPPropertiesTest, ALoadGivesBackHealthByDifficultyNeverAboveTheBase)
{
    struct Case {
        int32_t difficulty;
        float health;
        float loaded;
    } const cases[] = {
        {2, 40.0f, 65.0f}, {0, 40.0f, 90.0f}, {1, 40.0f, 90.0f}, {1, 70.0f, 100.0f}, {2, 90.0f, 100.0f},
    };
    // Difficulty 2 gives back 25 and the other two give 50: 40 becomes 65 or 90. The last two
    // cases would reach 120 and 115 and are held at the base of 100.
    for (const Case& c : cases) {
        host.difficulty = c.difficulty;
        auto p = Make(player);
        p->SetHealth(c.health);
        SaveAndLoad(*p);
        EXPECT_FLOAT_EQ(p->GetHealth(), c.loaded) << c.difficulty << " / " << c.health;
    }
}


// A bullet and its weapon as the weapons will answer for them.
class RecordingWeapons : public ActorWeaponLink {
public:
    // The link is global: this object answers for all weapons from here until its destructor
    // removes it. It has to be alive while hits from a bullet are handled, and only one can be in
    // use at a time.
    RecordingWeapons() { ActorWeaponLink::Install(this); }
    ~RecordingWeapons() override { ActorWeaponLink::Install(nullptr); }

    // The answers ignore the object asked about, so one bullet and one weapon are enough, and a
    // test changes the answers by setting the fields below.
    BaseObject* GetBulletOwner(BaseObject*) override { return owner; }
    BaseObject* GetBulletWeapon(BaseObject*) override { return weapon; }
    int32_t GetBulletType(BaseObject*) override { return bullet_type; }
    bool IsBallistic(BaseObject*) override { return ballistic; }
    float GetBotDamage(BaseObject*) override { return bot_damage; }
    uint32_t GetItemType(BaseObject*) override { return 3; }
    const char* GetTextName(BaseObject*) override { return "rifle"; }
    bool IsAiming(BaseObject*) override { return aiming; }
    bool GetShootHit(BaseObject*) override { return shoot_hit; }
    // Stays set once a hit has been counted, which lets the statistics tell the first hit of a
    // shot from later ones.
    void SetShootHit(BaseObject*) override { shoot_hit = true; }
    // Hands out the address of the field, so the properties write the weapon's jolt straight into
    // this object, where a test can read it.
    VECTOR3* GetHitOffset(BaseObject*) override { return &hit_offset; }
    VECTOR3* GetHitRotOffset(BaseObject*) override { return &hit_rotation; }

    BaseObject* owner = nullptr;
    BaseObject* weapon = nullptr;
    int32_t bullet_type = 0;
    bool ballistic = false;
    // A negative value means that the bullet has no bot damage and the hit keeps its own. 0 is a
    // real value and takes all damage away.
    float bot_damage = -1.0f;
    bool aiming = false;
    bool shoot_hit = false;
    VECTOR3 hit_offset{0.0f, 0.0f, 0.0f};
    VECTOR3 hit_rotation{0.0f, 0.0f, 0.0f};
};

// A bullet fired by the shooter from a rifle.
struct RifleShot {
    // The rifle is declared after weapons, but its address can be taken here because the body runs
    // once all members exist. The link keeps that address, so a RifleShot must stay where it was
    // built.
    explicit RifleShot(BaseObject* shooter)
    {
        bullet.SetType(OT_BULLET);
        rifle.SetType(OT_WEAPON);
        weapons.owner = shooter;
        weapons.weapon = &rifle;
    }
    RecordingWeapons weapons;
    TestObject bullet;
    TestObject rifle;
};

TEST_F(SPPropertiesTest, ABulletNamesItsOwnerAndWeaponAndItsBotDamageReplacesTheHits)
{
    RifleShot shot(player);
    RecordingWeapons& weapons = shot.weapons;
    // The first case keeps the hit's 10, the second replaces it with 4 and the third with 0.
    // Bullet type 1 counts as thrown: the item type is then the fixed one instead of the weapon's
    // 3, and the record says ballistic although the weapon says no.
    struct Case {
        int32_t bullet_type;
        bool ballistic;
        float bot_damage;
        uint32_t item_type;
        bool info_ballistic;
        float lost;
    } const cases[] = {
        {0, false, -1.0f, 3, false, 10.0f},
        {0, true, 4.0f, 3, true, 4.0f},
        {1, false, 0.0f, WeaponStatInfo::kThrownItemType, true, 0.0f},
    };
    for (const Case& c : cases) {
        weapons.bullet_type = c.bullet_type;
        weapons.ballistic = c.ballistic;
        weapons.bot_damage = c.bot_damage;
        auto p = Make(soldier);
        EXPECT_FLOAT_EQ(Lost(*p, 10.0f, &shot.bullet), c.lost);
        EXPECT_EQ(p->GetShooterWeaponInfo().item_type, c.item_type);
        EXPECT_EQ(p->GetShooterWeaponInfo().ballistic, c.info_ballistic);
        EXPECT_STREQ(p->GetShooterWeaponInfo().name, "rifle");
        EXPECT_FALSE(p->GetCloseFightDamage());
    }
    // A weapon that is no weapon item leaves the record unknown.
    shot.rifle.SetType(OT_BULLET);
    auto p = Make(soldier);
    // Called for the record it leaves, not for the loss. With a wrong type the weapon is not asked
    // for its item type or name, so both stay as for an unknown weapon.
    Lost(*p, 10.0f, &shot.bullet);
    EXPECT_EQ(p->GetShooterWeaponInfo().item_type, WeaponStatInfo::kUnknownItemType);
    EXPECT_EQ(p->GetShooterWeaponInfo().name, nullptr);
}

TEST_F(SPPropertiesTest, ThePlayersHitsAndKillsCountInItsStatistics)
{
    RifleShot shot(player);
    // Turned on because without player data the host receives no statistics, as the end of the
    // test shows.
    host.player_data = true;
    auto p = Make(soldier);
    DamageInfo hit;
    hit.SetDamage(10.0f);
    hit.SetSource(&shot.bullet);
    // The part index is what makes this a head shot; the second hit below is sent without one.
    hit.SetHitPartIndex(9);
    p->OnDamage(hit);
    EXPECT_TRUE(host.Called("AddLevelStat 0 5 1")) << "a hit";
    EXPECT_TRUE(host.Called("AddLevelStat 0 6 1")) << "a head shot";
    EXPECT_TRUE(shot.weapons.shoot_hit);
    // Cleared so that the next check cannot find the call of the first hit. The shot is already
    // marked as having hit, so the same bullet adds nothing more.
    host.calls.clear();
    Lost(*p, 10.0f, &shot.bullet);
    EXPECT_FALSE(host.Called("AddLevelStat 0 5 1")) << "one hit per shot";

    // Killed from far away without aiming.
    soldier->SetPosition(VECTOR3(0.0f, 0.0f, 0.0f));
    // The distance of 40 together with the link's answer of not aiming gives the extra statistic
    // of this kill.
    player->SetPosition(VECTOR3(40.0f, 0.0f, 0.0f));
    host.calls.clear();
    // Called directly, without a deadly hit. The kill goes to the player because the hits above
    // left it as the last shooter.
    p->OnDestroy();
    EXPECT_FLOAT_EQ(p->GetHealth(), 0.0f);
    for (const char* call : {"AddLevelStat 0 0 1", "AddLevelStat 0 42 1", "OnActorKill"}) EXPECT_TRUE(host.Called(call)) << call;
    EXPECT_FALSE(host.Called("AddLevelStat 0 2 1")) << "not a close fight";

    // The player's own death: a suicide without a killer, and a death.
    auto own = Make(player);
    host.calls.clear();
    own->OnDestroy();
    // A death without a shooter counts twice, once as a suicide and once as a death.
    EXPECT_TRUE(host.Called("AddLevelStat 0 3 1"));
    EXPECT_TRUE(host.Called("AddLevelStat 0 4 1"));
    host.player_data = false;
    host.calls.clear();
    own->OnDestroy();
    EXPECT_TRUE(host.calls.empty()) << "no player data: no statistics";
}

TEST_F(SPPropertiesTest, ASoldierWithABotLetsTheBotHearItsHitsInsteadOfYelling)
{
    // Installs itself as the global AI host for the length of the test and collects the sound
    // events sent to bots.
    struct Bots : ActorAiHost {
        Bots() { ActorAiHost::Install(this); }
        ~Bots() override { ActorAiHost::Install(nullptr); }
        // Its own address serves as a stand-alone handle for the bot. It is compared and handed
        // back here but not used as an AIBot, and any index other than 4 answers that there is no
        // bot.
        AIBot* GetBot(int32_t index) override { return index == 4 ? reinterpret_cast<AIBot*>(this) : nullptr; }
        void SendSoundEvent(AIBot* bot, int32_t zone_sound, bool no_yell, bool heavy) override
        {
            events.push_back({bot, zone_sound, no_yell, heavy});
        }
        struct Event {
            AIBot* bot;
            int32_t zone_sound;
            bool no_yell;
            bool heavy;
        };
        std::vector<Event> events;
    } bots;
    auto p = Make(soldier);
    soldier->SetAIBotIndex(4);
    DamageInfo hit;
    // The hit has no source, so neither the team rule nor a distance can keep the sound from being
    // sent.
    hit.SetDamage(5.0f);
    hit.SetHitZoneSound(DamageInfo::HIT_ZONE_SOUND_1);
    p->OnDamage(hit);
    ASSERT_EQ(bots.events.size(), 1u);
    EXPECT_EQ(bots.events[0].bot, reinterpret_cast<AIBot*>(&bots));
    EXPECT_EQ(bots.events[0].zone_sound, DamageInfo::HIT_ZONE_SOUND_1);
    DamageInfo quiet;
    quiet.SetDamage(5.0f);
    quiet.SetHitKind(2);
    p->OnDamage(quiet);
    EXPECT_EQ(bots.events.size(), 1u) << "a hit of kind 2 makes no yell";
    auto own = Make(player);
    // The player gets the very index that worked for the soldier, so what stops the event is that
    // it is a player and not a missing bot.
    player->SetAIBotIndex(4);
    own->OnDamage(hit);
    EXPECT_EQ(bots.events.size(), 1u) << "players do not yell";
}

TEST_F(SPPropertiesTest, ANewHitEffectJoltsOnceAndTheHurtFades)
{
    // A delay between two steps of 0.1 s, so no step begins exactly on the limit.
    GameParams::DT_PLAYER_HURT_RECOVERY_DELAY = 0.45f;
    GameParams::DT_PLAYER_HURT_RECOVERY_SPEED = 50.0f;
    auto p = Make(player);
    actors.world.SetTimeValue(1.0f);
    // The hit starts the effect at time 0 with full intensity, but the jolt waits for the next
    // AdvanceTime.
    Lost(*p, 10.0f, soldier);
    EXPECT_TRUE(host.Called("OnEvent PlayerHit"));
    EXPECT_FLOAT_EQ(p->GetHitEffectTime(), 0.0f);
    EXPECT_FLOAT_EQ(p->GetHurtIntensity(), 1.0f);
    p->AdvanceTime(0.1f);
    EXPECT_EQ(player->hit_sounds, 1);
    EXPECT_FLOAT_EQ(p->GetHitEffectTime(), 0.1f);
    p->AdvanceTime(0.1f);
    EXPECT_EQ(player->hit_sounds, 1) << "the jolt is drawn on the effect's first frame only";
    EXPECT_FLOAT_EQ(p->GetHurtIntensity(), 1.0f) << "within the recovery delay";
    for (int i = 0; i < 4; ++i) p->AdvanceTime(0.1f);
    // Six steps have run by now. The first five begin at 0 to 0.4 s, within the delay; the sixth
    // begins at 0.5 s and fades by 50 * 0.1 * 0.01 = 0.05, which leaves 0.95.
    EXPECT_NEAR(p->GetHurtIntensity(), 1.0f - 50.0f * 0.1f * 0.01f, 1e-4f);
    // The title takes the hit over: no effect starts.
    host.take_events = true;
    auto other = Make(player);
    Lost(*other, 10.0f, soldier);
    EXPECT_FLOAT_EQ(other->GetHurtIntensity(), 0.0f);
    // 100 is the time of an effect that is not running; a started one would read 0 here.
    EXPECT_FLOAT_EQ(other->GetHitEffectTime(), 100.0f);
}

// The player's hurt blurs the picture through the effect manager that is there; it makes none
// (nothing would delete it).
TEST_F(SPPropertiesTest, TheHurtBlurUsesAnExistingEffectManagerAndMakesNone)
{
    // The manager is a singleton that earlier code may have created, so the test first makes sure
    // there is none.
    EffectManager::DeleteInstance();
    auto p = Make(player);
    Lost(*p, 10.0f, soldier);
    p->AdvanceTime(0.1f);
    EXPECT_EQ(EffectManager::GetExisting(), nullptr);
    // GetInstance creates the manager, unlike GetExisting, so from here on the next step has one
    // to write the blur to.
    EffectManager* effects = EffectManager::GetInstance();
    ASSERT_NE(effects, nullptr);
    p->AdvanceTime(0.1f);
    EXPECT_EQ(effects->GetBlurPriority(), 1u);
    // The first blur parameter is half the hurt intensity, so the blur fades along with the hurt.
    EXPECT_FLOAT_EQ(effects->GetBlurParams()[0], p->GetHurtIntensity() * 0.5f);
    EffectManager::DeleteInstance();
}

TEST_F(SPPropertiesTest, AMissingShotLandsAroundTheActorAndResetPutsEverythingBack)
{
    auto p = Make(soldier);
    g_global_rnd.Seed(3);
    // The miss is random, so twenty shots check the limit of 2.5 around the aim point. The offset
    // may use only the last two vectors, which are x and y here, so z has to stay 0.
    for (int i = 0; i < 20; ++i) {
        VECTOR3 aim(0.0f, 0.0f, 0.0f);
        p->UpdateShootDispersion(1.0f, aim, VECTOR3(0.0f, 0.0f, 1.0f), VECTOR3(1.0f, 0.0f, 0.0f), VECTOR3(0.0f, 1.0f, 0.0f));
        EXPECT_LE(mtLength(aim), 2.5f + 1e-4f);
        EXPECT_FLOAT_EQ(aim.z, 0.0f);
    }
    // Three shots of the pattern make some counters nonzero, so the reset below has something to
    // clear. The same holds for the regeneration, night vision and hit that follow.
    for (int i = 0; i < 3; ++i) {
        VECTOR3 aim(0.0f, 0.0f, 0.0f);
        p->UpdateShootDispersion(0.0f, aim, VECTOR3(0.0f, 0.0f, 1.0f), VECTOR3(1.0f, 0.0f, 0.0f), VECTOR3(0.0f, 1.0f, 0.0f));
    }
    p->SetHealthRegeneration(false);
    p->SetNightVision(2.0f);
    Lost(*p, 30.0f, player);
    p->ResetProperties();
    EXPECT_FLOAT_EQ(p->GetHealth(), 100.0f);
    EXPECT_TRUE(p->GetHealthRegeneration());
    EXPECT_FALSE(p->HasNightVision());
    EXPECT_EQ(p->GetShooterID(), ActorProperties::kNoObject);
    for (int cell = 0; cell < ActorProperties_SPBase::kDispersionCells; ++cell) EXPECT_EQ(p->GetDispersionCounters()[cell], 0);
}

TEST_F(SPPropertiesTest, TheTemplatesHealthProgressIsForPlayersAndTheHunterSenseLoopFollowsItsCue)
{
    struct Case {
        SoundActor* owner;
        bool shown;
    } const cases[] = {{soldier, false}, {player, true}};
    // Both owners read the same element with health_progress set to true; the soldier accepts it
    // without an error but does not take the value.
    for (const Case& c : cases) {
        auto p = Make(c.owner);
        XMLClass document;
        ASSERT_EQ(document.Read("<?xml version=\"1.0\"?><properties health_progress=\"true\"/>", 0), 0u);
        EXPECT_TRUE(p->ParseXMLElement(&document));
        EXPECT_EQ(p->GetShowHealthProgress(), c.shown);
    }
    auto p = Make(player);
    p->LoadHSSound(WriteSound("hs_on", 0.3f).c_str(), "on");
    p->LoadHSSound(WriteSound("hs_loop", 1.0f).c_str(), "loop");
    p->LoadHSSound(WriteSound("hs_off", 0.3f).c_str(), "off");
    // The sounds have to be ready before the cue starts, because its length becomes the timer read
    // below.
    ASSERT_TRUE(Settle());
    p->TurnOnHS();
    const float length = p->GetHSStartTimer();
    ASSERT_GT(length, 0.0f);
    // The two steps add up to one and a half cue lengths: the first ends inside the cue, where no
    // loop may play yet, and the second passes its end.
    p->AdvanceTime(length / 2.0f);
    EXPECT_EQ(p->GetHSLoopSoundID(), ActorProperties::kNoSound);
    p->AdvanceTime(length);
    EXPECT_NE(p->GetHSLoopSoundID(), ActorProperties::kNoSound) << "the loop starts when the cue ends";
    // -1 means that no cue is waiting, so later steps do not start the loop a second time.
    EXPECT_FLOAT_EQ(p->GetHSStartTimer(), -1.0f);
    p->TurnOffHS();
    EXPECT_EQ(p->GetHSLoopSoundID(), ActorProperties::kNoSound) << "the off cue stops the loop";
}

TEST_F(SPPropertiesTest, ALoadAtTickZeroStillStartsTheGracePeriod)
{
    // 0 is a valid clock reading but also the mark for no grace period, so the load has to store
    // something else. One second later the shooter must still do no damage.
    platform::SetManualTick(0);
    auto p = Make(player);
    SaveAndLoad(*p);
    EXPECT_NE(p->GetLoadTick(), 0u);
    platform::SetManualTick(1000);
    p->SetHealth(100.0f);
    EXPECT_FLOAT_EQ(Lost(*p, 10.0f, soldier), 0.0f);
}

// The player's controller: the weapon it holds and the camera offset that hits jolt.
class JoltController : public RecordingController {
public:
    BaseObject* GetWeapon() override { return weapon; }
    // Gives out the address of the field, so the jolt is written here directly and the test can
    // follow it from frame to frame.
    VECTOR3* GetCameraRotHitOffset() override { return &camera; }
    BaseObject* weapon = nullptr;
    VECTOR3 camera{0.0f, 0.0f, 0.0f};
};

TEST_F(SPPropertiesTest, AHitJoltsTheCameraAndWeaponWhichSpringBackToRest)
{
    // All three levels sit at a health of 0, so any health above it gets the same values of 1 and
    // the strength does not depend on how much the hit took. The temporary arrays live until the
    // end of their statement, long enough for the copy.
    std::copy_n(std::array<float, 4>{0.0f, 1.0f, 1.0f, 1.0f}.begin(), 4, GameParams::DT_PLAYER_HIT_INDICATOR_ZERO_HEALTH);
    std::copy_n(std::array<float, 4>{0.0f, 1.0f, 1.0f, 1.0f}.begin(), 4, GameParams::DT_PLAYER_HIT_INDICATOR_SMALL_HEALTH);
    std::copy_n(std::array<float, 4>{0.0f, 1.0f, 1.0f, 1.0f}.begin(), 4, GameParams::DT_PLAYER_HIT_INDICATOR_MID_HEALTH);
    // The case without aiming has to come first, since the second compares its kick with the one
    // stored by the first.
    struct Case {
        bool aiming;
    } const cases[] = {{false}, {true}};
    float free_kick = 0.0f;
    for (const Case& c : cases) {
        RifleShot shot(soldier);
        shot.weapons.aiming = c.aiming;
        auto* controller = new JoltController();
        controller->weapon = &shot.rifle;
        player->SetControllerActor(controller);
        soldier->SetPosition(VECTOR3(0.0f, 0.0f, 10.0f));
        // The same seed in both passes gives both jolts the same random numbers, so aiming is the
        // one difference between the kicks.
        g_global_rnd.Seed(11);
        auto p = Make(player);
        Lost(*p, 10.0f, soldier);
        ASSERT_FLOAT_EQ(p->GetHitEffectStrength(), 1.0f);
        // The first step after the hit is the one that draws the jolt, so a short one is enough to
        // see it begin.
        p->AdvanceTime(0.02f);
        const float kick = mtLength(p->GetCameraKickTarget());
        EXPECT_GT(kick, 0.0f);
        if (!c.aiming) {
            free_kick = kick;
        } else {
            EXPECT_NEAR(kick, free_kick * 0.2f, 1e-5f) << "aiming damps the camera's jolt";
        }
        EXPECT_GT(mtLength(controller->camera), 0.0f) << "the camera moves towards its target";
        EXPECT_GT(mtLength(shot.weapons.hit_offset), 0.0f);
        const VECTOR3& offset = shot.weapons.hit_offset;
        // The weapon's rotation is worked out from its offset and not drawn separately: an offset
        // along z tilts it around x by five times as much, and the length of the offset turns it
        // around y by three times as much, downwards in sign.
        EXPECT_FLOAT_EQ(shot.weapons.hit_rotation.x, 5.0f * offset.z);
        EXPECT_FLOAT_EQ(shot.weapons.hit_rotation.y, -3.0f * mtLength(offset));
        // 600 steps of 0.02 s are 12 s. By then the camera has to be at exactly 0, while the
        // weapon's offset may keep a rest of up to 0.001.
        for (int frame = 0; frame < 600; ++frame) p->AdvanceTime(0.02f);
        EXPECT_TRUE(controller->camera.x == 0.0f && controller->camera.y == 0.0f && controller->camera.z == 0.0f)
            << "at rest exactly";
        EXPECT_LE(mtLength(shot.weapons.hit_offset), 0.001f);
        // The controller holds the address of this pass's rifle, which is destroyed when the pass
        // ends, so the player has to let go of the controller first.
        player->SetControllerActor(nullptr);
    }
}

}  // namespace
}  // namespace tvk::test
