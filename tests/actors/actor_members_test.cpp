// The small members of the actor classes, one row each: a value set through a member is the one
// its reader answers, and the members that work something out give their own numbers (the base
// actor's health and sticky bones, the load state's four readers, the player kinds, the stamina
// and breath ratios, night vision from exactly 0, the shot-on count wrapping at 256).
#include <gtest/gtest.h>

#include "actors/Actor.h"
#include "actors/ActorProperties.h"
#include "actors/ActorProperties_SPBase.h"
#include "actors/ActorTestWorld.h"
#include "actors/Animal.h"
#include "script/GameParams.h"
#include "support/ActorFiles.h"
#include "support/FileRoots.h"
#include "support/MemberRows.h"

namespace tvk::test {
namespace {

// A base actor that keeps every virtual member of the base and counts what HideAndDrop calls.
class PlainActor : public TestActor {
public:
    // Replaces the base's Hide, so nothing is really hidden. HideAndDrop must reach this override
    // through the virtual call for the counter to move.
    void Hide() override { ++plain_hides; }
    int plain_hides = 0;
};

// The objects a row works on. Both property objects take the address of owner, so owner has to
// stay declared above them: members are built in order of declaration and destroyed in reverse,
// which keeps owner alive for as long as either of them.
struct Subjects {
    PlainActor base;
    Actor actor;
    Animal animal;
    TestActor owner;
    ActorProperties properties{&owner};
    ActorProperties_SPBase sp_properties{&owner};
};

// The surroundings the actors need, built before a test body runs and torn down in reverse order
// after it. The objects under test are not here but in Subjects, which the rows receive as their
// argument.
class ActorMembersTest : public ::testing::Test {
protected:
    FileRoots roots;
    ActorCachesScope caches;
    ActorTestWorld fixture;
};

// Rows for static members leave their argument unnamed, since they touch state shared by all
// actors rather than one subject.
TEST_F(ActorMembersTest, BaseActor)
{
    RunMemberRows<Subjects>({
        {"GetHealth, GetBaseHealth: 100 in the base",
         [](Subjects& s) {
             EXPECT_EQ(s.base.GetHealth(), 100.0f);
             EXPECT_EQ(s.base.GetBaseHealth(), 100.0f);
         }},
        {"HideAndDrop only hides",
         [](Subjects& s) {
             // The exact count matters: 0 would mean that Hide was bypassed, 2 that it ran twice
             // for one call.
             s.base.HideAndDrop();
             EXPECT_EQ(s.base.plain_hides, 1);
         }},
        {"CollectTPC, GetCollectTPC",
         [](Subjects&) {
             // The flag is static and outlives the row, so it is tried on first and left off at
             // the end.
             BaseActor::CollectTPC(true);
             EXPECT_TRUE(BaseActor::GetCollectTPC());
             BaseActor::CollectTPC(false);
             EXPECT_FALSE(BaseActor::GetCollectTPC());
         }},
        {"isEmpty, isLoading, isUnloading, isError: the actor's own load state",
         [](Subjects& s) {
             // All four cases run on this one module in the order of the table, so each starts
             // from the state the case before it left behind. The first enters nothing and
             // therefore reads a fresh module.
             ResourceLoadModule& module = s.base.GetResourceModule();
             // The lambdas capture nothing, which is what lets them be stored as plain function
             // pointers next to the expected answers.
             struct State {
                 void (*enter)(ResourceLoadModule&);
                 bool empty, loading, unloading, error;
             } states[] = {
                 {[](ResourceLoadModule&) {}, true, false, false, false},
                 {[](ResourceLoadModule& m) { m.onStartLoading(); }, false, true, false, false},
                 {[](ResourceLoadModule& m) { m.onStartUnloading(); }, false, false, true, false},
                 {[](ResourceLoadModule& m) { m.onError(); }, false, false, false, true},
             };
             // In each case exactly one of the four readers is true, so a transition that sets its
             // own state without leaving the previous one fails here.
             for (const State& state : states) {
                 state.enter(module);
                 EXPECT_EQ(s.base.isEmpty(), state.empty);
                 EXPECT_EQ(s.base.isLoading(), state.loading);
                 EXPECT_EQ(s.base.isUnloading(), state.unloading);
                 EXPECT_EQ(s.base.isError(), state.error);
             }
         }},
        {"ResetStep",
         [](Subjects&) {
             // A step is marked first so that the reset has something to clear; with no step
             // marked, the check could pass even if ResetStep did nothing.
             TestActor::MarkStep();
             BaseActor::ResetStep();
             EXPECT_FALSE(BaseActor::WasStepInThisFrame());
         }},
        {"GetPhyCharacter: the actor's own body",
         [](Subjects& s) {
             // Addresses are compared, not contents: the body must be the same object when reached
             // through a BaseActor reference, and two actors must not share one.
             EXPECT_EQ(&s.base.GetPhyCharacter(), &static_cast<BaseActor&>(s.base).GetPhyCharacter());
             EXPECT_NE(&s.base.GetPhyCharacter(), &s.actor.GetPhyCharacter());
         }},
        {"SetNoiseVolumeLevel",
         [](Subjects& s) {
             s.base.SetNoiseVolumeLevel(35.0f);
             EXPECT_EQ(s.base.GetNoiseVolumeLevel(), 35.0f);
         }},
        {"GetInvincible, SetInvincible",
         [](Subjects& s) {
             s.base.SetInvincible(true);
             EXPECT_TRUE(s.base.GetInvincible());
         }},
        {"SetHidden",
         [](Subjects& s) {
             s.base.SetHidden(false);
             EXPECT_FALSE(s.base.GetHidden());
         }},
        {"GetLoadResources, SetLoadResources",
         [](Subjects& s) {
             s.base.SetLoadResources(false);
             EXPECT_FALSE(s.base.GetLoadResources());
         }},
        {"SetForFirstSpawn",
         [](Subjects& s) {
             s.base.SetForFirstSpawn(true);
             EXPECT_TRUE(s.base.ForFirstSpawn());
         }},
        {"SetSoldierClass",
         [](Subjects& s) {
             s.base.SetSoldierClass(5);
             EXPECT_EQ(s.base.GetSoldierClass(), 5u);
         }},
        {"SetDieTimer",
         [](Subjects& s) {
             s.base.SetDieTimer(2.5f);
             EXPECT_EQ(s.base.GetDieTimer(), 2.5f);
         }},
        {"IsLocalPlayer: kinds 3 to 6; IsRemotePlayer: kind 1",
         [](Subjects& s) {
             // The loop goes one past each end of the local range, so 2 and 7 must be refused
             // while 3 and 6 are accepted. Kinds 0 and 2 are neither local nor remote, so the two
             // readers are not opposites of each other.
             for (int32_t kind = 0; kind <= 7; ++kind) {
                 s.base.setInputType(kind);
                 EXPECT_EQ(s.base.IsLocalPlayer(), kind >= 3 && kind <= 6) << kind;
                 EXPECT_EQ(s.base.IsRemotePlayer(), kind == 1) << kind;
             }
         }},
        {"IsEnemyToActor: this actor's team against the other's",
         [](Subjects& s) {
             // The second half shows that the rule is not a plain inequality of team numbers:
             // TEAM_PLAYER_FORCE and TEAM_PLAYER_FORCE_DUEL are different constants, yet the
             // actors are no enemies.
             s.base.SetTeamID(TEAM_PLAYER_FORCE);
             s.actor.SetTeamID(TEAM_ENEMY_FORCE);
             EXPECT_TRUE(s.base.IsEnemyToActor(s.actor));
             s.actor.SetTeamID(TEAM_PLAYER_FORCE_DUEL);
             EXPECT_FALSE(s.base.IsEnemyToActor(s.actor));
         }},
        {"SetDeadBodyParams: count, minimum visible time, hide distance",
         [](Subjects& s) {
             // Three different values, so that arguments stored in each other's place would show.
             s.base.SetDeadBodyParams(3, 1.5f, 40.0f);
             EXPECT_EQ(s.base.GetDeadBodyMaxCount(), 3);
             EXPECT_EQ(s.base.GetDeadBodyMinVisibleTime(), 1.5f);
             EXPECT_EQ(s.base.GetDeadBodyHideDistance(), 40.0f);
         }},
        {"ResetActorStats and the counters",
         [](Subjects&) {
             // The counters are static and may hold what earlier actors left in them, so the reset
             // has to come before the reads.
             BaseActor::ResetActorStats();
             EXPECT_EQ(BaseActor::GetKeyframedActors(), 0);
             EXPECT_EQ(BaseActor::GetDynamicActors(), 0);
             EXPECT_EQ(BaseActor::GetBlendedActors(), 0);
             EXPECT_EQ(BaseActor::GetAllActiveActors(), 0);
         }},
        {"getStickyBone1Crc, getStickyBone2Crc: the head and the upper spine",
         [](Subjects& s) {
             // The expected values are literals rather than the result of a hash call, so a change
             // in what the readers return cannot move both sides of the comparison together.
             EXPECT_EQ(s.base.getStickyBone1Crc(), 0xA554C164u);
             EXPECT_EQ(s.base.getStickyBone2Crc(), 0xEC4D3365u);
         }},
        {"GetDifficulty",
         [](Subjects& s) {
             s.base.SetDifficulty(2);
             EXPECT_EQ(s.base.GetDifficulty(), 2);
         }},
        {"GetActorAIType, getActorAIType",
         [](Subjects& s) {
             // One setter feeds two readers that differ only in the case of their first letter.
             // The casts let both answers be compared with a plain number whatever type each
             // returns.
             s.base.setActorAIType(3);
             EXPECT_EQ(uint32_t(s.base.GetActorAIType()), 3u);
             EXPECT_EQ(uint32_t(s.base.getActorAIType()), 3u);
         }},
        {"getActorSkin: empty without a skin, a copy of its name with one",
         [](Subjects& s) {
             // This has to be read before a skin is set. EXPECT_STREQ tells a null pointer from an
             // empty string, so the reader must give a real, empty string when there is no skin.
             EXPECT_STREQ(s.base.getActorSkin().c_str(), "");
             s.base.setActorSkin(baseString("hunter_b"));
             EXPECT_STREQ(s.base.getActorSkin().c_str(), "hunter_b");
         }},
    });
}

// Members that the Actor class adds to the base, with the same kind of rows as above.
TEST_F(ActorMembersTest, Actor)
{
    RunMemberRows<Subjects>({
        {"GenerateFriendlyFire",
         [](Subjects& s) {
             s.actor.SetGenerateFriendlyFire(true);
             EXPECT_TRUE(s.actor.GetGenerateFriendlyFire());
         }},
        {"SetAccuracy, SetAccuracyEffectiveDistance",
         [](Subjects& s) {
             // Both values are set before either is read, so two members sharing one field would
             // fail.
             s.actor.SetAccuracy(75.0f);
             s.actor.SetAccuracyEffectiveDistance(12.0f);
             EXPECT_EQ(s.actor.GetAccuracy(), 75.0f);
             EXPECT_EQ(s.actor.GetAccuracyEffectiveDistance(), 12.0f);
         }},
        {"FPEnabledDamageSystem",
         [](Subjects& s) {
             // The flag is flipped from whatever it starts as, so the row holds for either default
             // and still proves that the setter changes something.
             const bool first = s.actor.GetFPEnabledDamageSystem();
             s.actor.SetFPEnabledDamageSystem(!first);
             EXPECT_EQ(s.actor.GetFPEnabledDamageSystem(), !first);
         }},
        {"SetIgnoreHit",
         [](Subjects& s) {
             s.actor.SetIgnoreHit(true);
             EXPECT_TRUE(s.actor.GetIgnoreHit());
         }},
        {"GetMaskInput",
         [](Subjects& s) {
             // Two bits are combined to show that the whole mask is kept, not just one flag of it.
             s.actor.SetMaskInput(Actor::MI_AUTOFRAME | Actor::MI_TURN_180);
             EXPECT_EQ(s.actor.GetMaskInput(), uint32_t(Actor::MI_AUTOFRAME | Actor::MI_TURN_180));
         }},
        {"GetTemplateRootPath, getObjTypeName",
         [](Subjects& s) {
             // The doubled backslashes are escapes for single ones. The path ends in a separator,
             // so a file name can be appended to it directly.
             EXPECT_STREQ(s.actor.GetTemplateRootPath(), "models\\actors\\");
             EXPECT_STREQ(s.actor.getObjTypeName(), "Actor");
         }},
    });
}

// The animal answers its own folder and type name where the Actor rows expect others, so these
// readers must resolve to the animal's versions.
TEST_F(ActorMembersTest, Animal)
{
    RunMemberRows<Subjects>({
        {"GetTemplateRootPath, getObjTypeName",
         [](Subjects& s) {
             EXPECT_STREQ(s.animal.GetTemplateRootPath(), "models\\animals\\");
             EXPECT_STREQ(s.animal.getObjTypeName(), "Animal");
         }},
        {"GetHealth, SetHealth",
         [](Subjects& s) {
             s.animal.SetHealth(42.0f);
             EXPECT_EQ(s.animal.GetHealth(), 42.0f);
         }},
        {"SGHealth range",
         [](Subjects& s) {
             s.animal.SetSGHealthMinMax(20.0f, 60.0f);
             EXPECT_EQ(s.animal.GetSGHealthMin(), 20.0f);
             EXPECT_EQ(s.animal.GetSGHealthMax(), 60.0f);
         }},
        {"GetScore: element t, nothing outside the array",
         [](Subjects& s) {
             // A value is stored first so that the array is not all zeros. ANIMAL_SCORE_COUNT is
             // one past the last element and -1 is one before the first; both must give 0 instead
             // of reading neighbouring memory.
             s.animal.SetScore(ANIMAL_SCORE_HEART, 250.0f);
             EXPECT_EQ(s.animal.GetScore(ANIMAL_SCORE_HEART), 250.0f);
             EXPECT_EQ(s.animal.GetScore(ANIMAL_SCORE_COUNT), 0.0f);
             EXPECT_EQ(s.animal.GetScore(AnimalScoreType(-1)), 0.0f);
         }},
        {"SetShootingRange",
         [](Subjects& s) {
             s.animal.SetShootingRange(80.0f);
             EXPECT_EQ(s.animal.GetShootingRange(), 80.0f);
         }},
        {"CreateTime",
         [](Subjects& s) {
             s.animal.SetCreateTime(7.5f);
             EXPECT_EQ(s.animal.GetCreateTime(), 7.5f);
         }},
        {"SetWasShotOn counts, GetWasShotOn is count > 0, the count wraps at 256",
         [](Subjects& s) {
             // The fresh count has to be 0 for the arithmetic below to come out.
             EXPECT_FALSE(s.animal.GetWasShotOn());
             s.animal.SetWasShotOn();
             EXPECT_EQ(s.animal.GetShotOnCount(), 1);
             EXPECT_TRUE(s.animal.GetWasShotOn());
             // Starting at 1 makes 255 more calls, 256 with the one above. The count then returns
             // to 0 and GetWasShotOn answers false again, so it tells whether the wrapped count is
             // above 0, not whether a shot ever landed.
             for (int i = 1; i < 256; ++i) s.animal.SetWasShotOn();
             EXPECT_EQ(s.animal.GetShotOnCount(), 0);
             EXPECT_FALSE(s.animal.GetWasShotOn());
         }},
        {"DamageSphereDebugEnabled",
         [](Subjects&) {
             // Static like the base's flags, so it is switched off again before the row ends.
             Animal::SetDamageSphereDebugEnabled(true);
             EXPECT_TRUE(Animal::GetDamageSphereDebugEnabled());
             Animal::SetDamageSphereDebugEnabled(false);
             EXPECT_FALSE(Animal::GetDamageSphereDebugEnabled());
         }},
        {"SetHasHitPlayer",
         [](Subjects& s) {
             s.animal.SetHasHitPlayer(true);
             EXPECT_TRUE(s.animal.GetHasHitPlayer());
         }},
    });
}

TEST_F(ActorMembersTest, ActorProperties)
{
    RunMemberRows<Subjects>({
        {"GetSprintStaminaPercentage: stamina over its maximum, times 100",
         [](Subjects& s) {
             // 2 / 8 * 100 = 25. The numbers are exact in binary, which is why an exact comparison
             // is enough.
             s.properties.SetBaseSprintStamina(8.0f);
             s.properties.SetSprintStamina(2.0f);
             EXPECT_EQ(s.properties.GetSprintStaminaPercentage(), 25.0f);
         }},
        {"GetBreathHoldTimeRatio: the remaining breath over the hold time; 0 without a hold time",
         [](Subjects& s) {
             // The hold time is a shared static, so it is kept here and put back before the first
             // check. The two objects are built under different values and read after the restore,
             // so each must have taken the hold time in its constructor: 4 / 4 gives 1, and a hold
             // time of 0 must give 0 instead of dividing by it.
             const float hold_time = GameParams::BREATH_HOLD_TIME;
             GameParams::BREATH_HOLD_TIME = 4.0f;
             ActorProperties breathing(&s.owner);
             GameParams::BREATH_HOLD_TIME = 0.0f;
             ActorProperties breathless(&s.owner);
             GameParams::BREATH_HOLD_TIME = hold_time;
             EXPECT_EQ(breathing.GetBreathHoldTime(), 4.0f);
             EXPECT_EQ(breathing.GetBreathHoldTimeRatio(), 1.0f) << "a fresh breath";
             EXPECT_EQ(breathless.GetBreathHoldTimeRatio(), 0.0f);
         }},
        {"SetBreathSwayAmplitude",
         [](Subjects& s) {
             s.properties.SetBreathSwayAmplitude(VECTOR2(0.5f, 0.25f));
             EXPECT_EQ(s.properties.GetBreathSwayAmplitude().x, 0.5f);
             EXPECT_EQ(s.properties.GetBreathSwayAmplitude().y, 0.25f);
         }},
        {"HasNightVision: a time of 0 or more",
         [](Subjects& s) {
             // Because 0 already counts as having it, the starting time has to be below 0. Code
             // that wants to switch night vision off must therefore not use 0 for it.
             EXPECT_FALSE(s.properties.HasNightVision());
             s.properties.SetNightVision(0.0f);
             EXPECT_TRUE(s.properties.HasNightVision());
         }},
        {"CreateHud in the base makes none",
         [](Subjects& s) {
             // The base leaves the pointer null even after the call, so users of GetHud have to
             // expect null.
             s.properties.CreateHud();
             EXPECT_EQ(s.properties.GetHud(), nullptr);
         }},
        {"PlayAnimSpecialDeath and EnablePlayHitAnim are apart",
         [](Subjects& s) {
             // Opposite values are set together, so one flag stored over the other would show.
             s.properties.SetPlayAnimSpecialDeath(true);
             s.properties.SetEnablePlayHitAnim(false);
             EXPECT_TRUE(s.properties.GetPlayAnimSpecialDeath());
             EXPECT_FALSE(s.properties.GetEnablePlayHitAnim());
         }},
        {"ResetShooter, GetShooterWeaponInfo: an unknown weapon",
         [](Subjects& s) {
             // With no shooter the record still exists but its name is null, so it has to be
             // tested before it is used as text.
             s.properties.ResetShooter();
             const WeaponStatInfo info = s.properties.GetShooterWeaponInfo();
             EXPECT_EQ(info.item_type, 18u);
             EXPECT_EQ(info.name, nullptr);
             EXPECT_FALSE(info.aiming || info.special_attachment || info.ballistic);
         }},
        {"OrbiterID",
         [](Subjects& s) {
             s.properties.SetOrbiterID(17);
             EXPECT_EQ(s.properties.GetOrbiterID(), 17u);
         }},
        {"SetHoldingBreath",
         [](Subjects& s) {
             s.properties.SetHoldingBreath(true);
             EXPECT_TRUE(s.properties.IsHoldingBreath());
         }},
        {"HealthRegeneration of the single-player properties",
         [](Subjects& s) {
             // Switched both ways, so the answer cannot simply be the starting value.
             s.sp_properties.SetHealthRegeneration(true);
             EXPECT_TRUE(s.sp_properties.GetHealthRegeneration());
             s.sp_properties.SetHealthRegeneration(false);
             EXPECT_FALSE(s.sp_properties.GetHealthRegeneration());
         }},
    });
}

}  // namespace
}  // namespace tvk::test
