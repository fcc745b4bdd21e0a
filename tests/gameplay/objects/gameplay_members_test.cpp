// The small members of the gameplay objects: the spawners' properties and flag bits, the fake
// test of a spawner, the bird point's dispersion height, and what targets, marks, mounted guns,
// objectives and hunter-sense check points store and answer.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>

#include "gameplay/objects/Bird.h"
#include "gameplay/objects/BirdPoint.h"
#include "gameplay/objects/BirdSpawner.h"
#include "gameplay/objects/FakeItemSpawner.h"
#include "gameplay/objects/GameObjective.h"
#include "gameplay/objects/HSCheckPoint.h"
#include "gameplay/objects/ItemSpawner.h"
#include "gameplay/objects/MountedWeapon.h"
#include "gameplay/objects/Target.h"
#include "gameplay/objects/TargetPartHandler.h"
#include "gameplay/objects/TargetPartMark.h"
#include "support/LevelFixture.h"
#include "support/MemberRows.h"

namespace {

using tvk::test::RunMemberRows;

// Checks the plain state of gameplay objects without a world or files: a value goes in through a
// setter and must come back from its getter. Most checks are rows of a name and a function, handed
// to RunMemberRows for one class. Where members could disturb each other or a value depends on
// another, a test loops over its own table and builds a new object for each case. The fixture's
// statics are in place before a test body builds its first object.
class GameplayMembersTest : public ::testing::Test {
protected:
    tvk::test::ObjectStatics statics;
};

TEST_F(GameplayMembersTest, ItemSpawnerValuesAreStoredAndAnswered)
{
    RunMemberRows<ItemSpawner>({
        {"ItemType",
         [](ItemSpawner& s) {
             // Two getters differ only in the case of their first letter, and both must answer the
             // stored value.
             s.setItemType(4);
             EXPECT_EQ(s.getItemType(), 4);
             EXPECT_EQ(s.GetItemType(), 4);
         }},
        {"ItemPickType", [](ItemSpawner& s) { s.setItemPickType(3); EXPECT_EQ(s.getItemPickType(), 3u); }},
        {"Score", [](ItemSpawner& s) { s.setScore(35); EXPECT_EQ(s.getScore(), 35); }},
        {"RespawnTime", [](ItemSpawner& s) { s.setRespawnTime(12.5f); EXPECT_EQ(s.getRespawnTime(), 12.5f); }},
        {"Source", [](ItemSpawner& s) {
             // The caller's string is changed after the call: a spawner that held on to it would
             // answer \"changed\".
             baseString source("models\\weapons\\rifle\\rifle.xml");
             s.setSource(source);
             source = "changed";
             EXPECT_STREQ(s.getSource().c_str(), "models\\weapons\\rifle\\rifle.xml") << "the spawner keeps a copy";
         }},
    });
    // A new fake spawner counts 20, so reading 3 back cannot be the starting value.
    RunMemberRows<FakeItemSpawner>(
        {{"FakesCount", [](FakeItemSpawner& s) { s.setFakesCount(3); EXPECT_EQ(s.getFakesCount(), 3); }}});
}

TEST_F(GameplayMembersTest, ItemSpawnerSwitchesEachChangeOnlyTheirOwnFlag)
{
    // Plain function pointers are enough because the lambdas in the table capture nothing.
    struct Switch {
        const char* member;
        void (*set)(ItemSpawner&, bool);
        bool (*get)(const ItemSpawner&);
    };
    // Pickuped has no way back: its setter ignores the value and can only switch on. A new switch
    // belongs in this table, where it is also checked against the others.
    const Switch switches[] = {
        {"Dynamic", [](ItemSpawner& s, bool on) { s.setDynamic(on); },
         [](const ItemSpawner& s) { return s.getDynamic(); }},
        {"Autorotate", [](ItemSpawner& s, bool on) { s.setAutorotate(on); },
         [](const ItemSpawner& s) { return s.getAutorotate(); }},
        {"Locked", [](ItemSpawner& s, bool on) { s.setLocked(on); }, [](const ItemSpawner& s) { return s.getLocked(); }},
        {"ForcePickup", [](ItemSpawner& s, bool on) { s.setForcePickup(on); },
         [](const ItemSpawner& s) { return s.getForcePickup(); }},
        {"Pickuped", [](ItemSpawner& s, bool) { s.SetPickuped(); }, [](const ItemSpawner& s) { return s.IsPickuped(); }},
    };
    for (const Switch& changed : switches) {
        SCOPED_TRACE(changed.member);
        ItemSpawner spawner;
        bool before[std::size(switches)];
        // The starting values are recorded and not assumed, so a changed default does not break
        // the rows.
        for (size_t i = 0; i < std::size(switches); ++i) before[i] = switches[i].get(spawner);
        // Turning a switch to the opposite of its start guarantees a visible change. For Pickuped
        // this has to come out true, so a new spawner must start as not picked up.
        const bool on = !changed.get(spawner);
        changed.set(spawner, on);
        for (size_t i = 0; i < std::size(switches); ++i) {
            SCOPED_TRACE(switches[i].member);
            // The row's address tells which switch was changed. After Locked is flipped, Locked
            // must hold the new value and the other four what they held before, so a setter that
            // touches a neighbour's flag fails with both names in the trace.
            EXPECT_EQ(switches[i].get(spawner), &switches[i] == &changed ? on : before[i]);
        }
    }
}

TEST_F(GameplayMembersTest, ASpawnerIsLockedOrFakeWhenLockedOrGlowingAsAFake)
{
    struct Case {
        bool locked;
        uint32_t glow;
        bool expected;
    };
    // Only a glow of 2 counts as fake. The 3 rules out both a test for \"2 or more\" and a test of
    // the bit with value 2, as 3 passes either. A locked spawner answers true even with no glow.
    const Case cases[] = {{false, 0, false}, {false, 1, false}, {false, 2, true},
                          {false, 3, false}, {true, 0, true},   {true, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "locked " << c.locked << " glow " << c.glow);
        ItemSpawner spawner;
        spawner.setLocked(c.locked);
        spawner.setHSGlowType(c.glow);
        EXPECT_EQ(spawner.isLockedOrFake(), c.expected);
    }
}

TEST_F(GameplayMembersTest, BirdPointDispersionHeightFallsBackToTheRadius)
{
    struct Case {
        float height;
        float expected;
    };
    // Zero and negative heights give the radius of 4. A positive height is kept as it is, even 6,
    // which is larger than the radius.
    const Case cases[] = {{0.5f, 0.5f}, {0.0f, 4.0f}, {-1.0f, 4.0f}, {6.0f, 6.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        BirdPoint point;
        // The radius goes in before the height, so the check holds whether the fallback is taken
        // when the height is stored or when it is read.
        point.setDispersionRadius(4.0f);
        point.SetDispersionHeight(c.height);
        EXPECT_EQ(point.getDispersionHeight(), c.expected);
    }
}

TEST_F(GameplayMembersTest, BirdValuesAreStoredAndAnswered)
{
    RunMemberRows<BirdPoint>({
        {"EnabledAsTarget",
         [](BirdPoint& p) {
             // Flipping the starting value proves the setter works whichever way the default
             // stands.
             const bool before = p.getEnabledAsTarget();
             p.SetEnabledAsTarget(!before);
             EXPECT_EQ(p.getEnabledAsTarget(), !before);
         }},
        {"AnimationNumber", [](BirdPoint& p) { p.SetAnimationNumber(3); EXPECT_EQ(p.getAnimationNumber(), 3); }},
        {"TurnToPlayer", [](BirdPoint& p) { p.SetTurnToPlayer(true); EXPECT_TRUE(p.getTurnToPlayer()); }},
        {"AttackZone", [](BirdPoint& p) { p.SetAttackZone(true); EXPECT_TRUE(p.getAttackZone()); }},
    });
    // The sphere types are expected to be empty because no bird file has been read. The number and
    // distance rows use values a getter has to answer exactly.
    RunMemberRows<BirdSpawner>({
        {"IdleAnimNumber", [](BirdSpawner& s) { s.SetIdleAnimNumber(2); EXPECT_EQ(s.GetIdleAnimNumber(), 2); }},
        {"TriggerPlayerDistance",
         [](BirdSpawner& s) { s.SetTriggerPlayerDistance(15.0f); EXPECT_EQ(s.GetTriggerPlayerDistance(), 15.0f); }},
        {"ShouldTriggerPlayer",
         [](BirdSpawner& s) {
             const bool before = s.GetShouldTriggerPlayer();
             s.SetShouldTriggerPlayer(!before);
             EXPECT_EQ(s.GetShouldTriggerPlayer(), !before);
         }},
        {"AlwaysVisible", [](BirdSpawner& s) { s.SetAlwaysVisible(true); EXPECT_TRUE(s.GetAlwaysVisible()); }},
        {"StartInIdle", [](BirdSpawner& s) { s.SetStartInIdle(true); EXPECT_TRUE(s.GetStartInIdle()); }},
        {"RotateInFlyUp", [](BirdSpawner& s) { s.SetRotateInFlyUp(true); EXPECT_TRUE(s.GetRotateInFlyUp()); }},
        {"DamageSphereTypes", [](BirdSpawner& s) { EXPECT_EQ(s.GetDamageSphereTypes().GetCount(), 0); }},
        {"Source", [](BirdSpawner& s) {
             // As with the item spawner, a later change to the caller's string must not reach the
             // stored path.
             baseString source("birds\\crow.xml");
             s.SetSource(source);
             source = "changed";
             EXPECT_STREQ(s.GetSource().c_str(), "birds\\crow.xml");
         }},
    });
    RunMemberRows<Bird>({{"Show and Hide", [](Bird& b) {
                              // Hiding first and showing afterwards covers both changes, whatever
                              // the bird starts as.
                              b.Hide();
                              EXPECT_FALSE(b.IsVisible());
                              b.Show();
                              EXPECT_TRUE(b.IsVisible());
                          }}});
}

TEST_F(GameplayMembersTest, TargetsMarksGunsObjectivesAndCheckPoints)
{
    RunMemberRows<Target>({
        {"AutoActive",
         [](Target& t) {
             // The opposite of the default, so a setter that does nothing fails.
             const bool before = t.getAutoActive();
             t.setAutoActive(!before);
             EXPECT_EQ(t.getAutoActive(), !before);
         }},
        {"TimerColor",
         [](Target& t) {
             // Red, green and blue all differ, so reading 0.5 from green shows the channels were
             // not swapped. The value is exact in a float, which allows a comparison without
             // tolerance.
             t.SetTimerColor(COLOR(1.0f, 0.5f, 0.25f, 1.0f));
             EXPECT_EQ(t.GetTimerColor().g, 0.5f);
         }},
        {"A target before its files",
         [](Target& t) {
             // What a target answers before it has read a file: inactive, with no states and empty
             // paths. The default start state is null at this point, so callers have to check it.
             EXPECT_FALSE(t.IsActive());
             EXPECT_EQ(t.GetDefaultStartState(), nullptr);
             EXPECT_TRUE(t.GetStates().empty());
             EXPECT_STREQ(t.getTargetXmlFilePath().c_str(), "");
             EXPECT_STREQ(t.getHandlerXmlFilePath().c_str(), "");
             EXPECT_STREQ(t.getBrokenTrailParticle().c_str(), "");
         }},
    });
    RunMemberRows<TargetPartMark>({
        {"TimeBonus", [](TargetPartMark& m) { m.SetTimeBonus(true); EXPECT_TRUE(m.GetTimeBonus()); }},
        {"Handler",
         [](TargetPartMark& m) {
             // The mark keeps the address and not a copy, and the handler is a local that ends
             // with this function. Setting null afterwards keeps the mark from holding a dead
             // pointer.
             TargetPartHandler handler;
             m.SetHandler(&handler);
             EXPECT_EQ(m.GetHandler(), &handler);
             m.SetHandler(nullptr);
         }},
        {"AutoAimed", [](TargetPartMark& m) { m.SetAutoAimed(true); EXPECT_TRUE(m.IsAutoaimed()); }},
        {"A mark before its file", [](TargetPartMark& m) {
             // Health starts at 100 without a file, and resetting the best accuracy puts it to
             // zero.
             EXPECT_FALSE(m.IsBulletCam());
             EXPECT_EQ(m.GetHealth(), 100);
             m.ResetBestAccuracy();
             EXPECT_EQ(m.GetBestAccuracy(), 0.0f);
         }},
    });
    RunMemberRows<MountedWeapon>({{"Ranges and bullets", [](MountedWeapon& w) {
                                       // Three different numbers go in before the first is read,
                                       // so setters that share or swap a field are caught.
                                       w.setMax_amount_bullets(12);
                                       w.setV_range_max(30);
                                       w.setAi_h_range(45);
                                       EXPECT_EQ(w.getMax_amount_bullets(), 12);
                                       EXPECT_EQ(w.getV_range_max(), 30);
                                       EXPECT_EQ(w.getAi_h_range(), 45);
                                   }}});
    // Made by hand because its constructor is given a number, while RunMemberRows is handed
    // nothing but a class and its rows.
    GameObjective objective(171100);
    objective.SetChallengeReward(250);
    EXPECT_EQ(objective.GetChallengeReward(), 250);
    RunMemberRows<HSCheckPoint>({{"Type", [](HSCheckPoint& p) { p.setType(3); EXPECT_EQ(p.getType(), 3); }}});
}

}  // namespace
