// The small members of the AI points, covers, spawners, bots and their parts, one row each: what
// a member stores its reader answers; the cover requests OR their own bits, a spawner's alert lock
// reads back as locked, a bot's action and its clock reset together, transitions 1 and 2 need
// angles, and a copied noise starts with no time elapsed.
#include <gtest/gtest.h>

#include "ai/behaviour/AIActionPoint.h"
#include "ai/behaviour/AIAlert.h"
#include "ai/behaviour/AIAnimationPoint.h"
#include "ai/behaviour/AIBotFixture.h"
#include "ai/behaviour/AIBotFunctions.h"
#include "ai/behaviour/AICoverPoint.h"
#include "ai/behaviour/AIHintPoint.h"
#include "ai/behaviour/AIPlayerTracking.h"
#include "ai/behaviour/AISpawner.h"
#include "ai/behaviour/NoiseSystem.h"
#include "support/MemberRows.h"

namespace tvk::test {
namespace {

// One default-constructed object of each type that the table rows work on. A row's lambda gets the
// whole set by reference, so it can combine objects: the hint point also serves as the cover's aim
// target and as a noise's source.
struct AIObjects {
    AIActionPoint action;
    AIAnimationPoint animation;
    AICoverStatic cover;
    AIHintPoint hint;
    AISpawner spawner;
    AIAlert alert;
    AIPlayerTracking tracking;
};

// GoogleTest builds a new fixture for each test, so the bot and the character that one test adds
// are not there in the other.
class AIMembersTest : public ::testing::Test {
protected:
    BotWorld w;
};

TEST_F(AIMembersTest, PointsCoversSpawnersAndTheBotsParts)
{
    // Each row pairs a label with a lambda. An ASSERT that fails inside a lambda returns from that
    // lambda alone, not from the test body.
    RunMemberRows<AIObjects>({
        {"AIPointBase: GetLockCount, getEventOnActivate, setEnabled, setAllowCameraSync, setNextPointSelection",
         [](AIObjects& o) {
             // This has to succeed before the count means anything. The argument is 4 but the
             // count is 1, so the count tallies locks and does not echo the argument.
             ASSERT_TRUE(o.action.SetLock(4));
             EXPECT_EQ(o.action.GetLockCount(), 1);
             o.action.setEventOnActivate(AIPEH_FREE_AI);
             EXPECT_EQ(o.action.getEventOnActivate(), AIPEH_FREE_AI);
             o.action.setEnabled(false);
             EXPECT_FALSE(o.action.getEnabled());
             o.action.setAllowCameraSync(true);
             EXPECT_TRUE(o.action.getAllowCameraSync());
             o.action.setNextPointSelection(AIBotFunctions::kNextPointAwayFromPlayer);
             EXPECT_EQ(o.action.getNextPointSelection(), AIBotFunctions::kNextPointAwayFromPlayer);
         }},
        {"AIActionPoint::getEventAlert: the alert event's handling",
         [](AIObjects& o) {
             // The setter and its reader go by different names: what setAlertHandling stores comes
             // back through getEventAlert.
             o.action.setAlertHandling(3);
             EXPECT_EQ(o.action.getEventAlert(), 3);
         }},
        {"AIAnimationPoint::GetMovementType, getMovementType; no animation name without a file",
         [](AIObjects& o) {
             o.animation.setMovementType(MT_RUN);
             EXPECT_EQ(o.animation.GetMovementType(), MT_RUN);
             // The second reader is compared as a plain int32_t, so both readers must agree on the
             // enumerator's value.
             EXPECT_EQ(o.animation.getMovementType(), int32_t(MT_RUN));
             // Null is the answer for a point that was given no animation, so a caller has to test
             // it before using it as a string.
             EXPECT_EQ(o.animation.GetAnimationName(), nullptr);
         }},
        {"AICoverBase requests OR their bits",
         [](AIObjects& o) {
             struct Request {
                 void (AICoverBase::*send)();
                 int32_t bit;
             } requests[] = {{&AICoverBase::Shoot, 0x1},     {&AICoverBase::ShootBlind, 0x2},
                             {&AICoverBase::Reload, 0x4},    {&AICoverBase::LookShort, 0x8},
                             {&AICoverBase::LookLong, 0x10}};
             // Starting from no pending commands, the expected mask grows 0x1, 0x3, 0x7, 0xF,
             // 0x1F. Comparing the whole mask after each request catches one that overwrites the
             // earlier bits as well as one that sets a wrong bit.
             int32_t expected = 0;
             for (const Request& r : requests) {
                 (o.cover.*r.send)();
                 expected |= r.bit;
                 EXPECT_EQ(o.cover.GetPendingCommands(), expected);
             }
         }},
        {"AICoverBase::SetAimTarget, setMaxWaitTime, SetMaxWaitTime",
         [](AIObjects& o) {
             o.cover.SetAimTarget(&o.hint);
             EXPECT_EQ(o.cover.GetAimTarget(), &o.hint);
             o.cover.setMaxWaitTime(4.0f);
             EXPECT_EQ(o.cover.GetMaxWaitTime(), 4.0f);
             // Both setters feed the same reader. The second value differs from the first, so a
             // setter that did nothing would leave 4 and fail here.
             o.cover.SetMaxWaitTime(6.5f);
             EXPECT_EQ(o.cover.GetMaxWaitTime(), 6.5f);
         }},
        {"AICoverStatic: the inner range three ways, the outer range, the two bounds",
         [](AIObjects& o) {
             // Inner and outer get different values, so a reader that returns the wrong range
             // fails. GetPointRange has to follow the inner one.
             o.cover.setRangeInner(3.0f);
             o.cover.setRangeOuter(9.0f);
             EXPECT_EQ(o.cover.GetPointRange(), 3.0f);
             EXPECT_EQ(o.cover.GetRangeInner(), 3.0f);
             EXPECT_EQ(o.cover.getRangeInner(), 3.0f);
             EXPECT_EQ(o.cover.GetRangeOuter(), 9.0f);
             EXPECT_EQ(o.cover.getRangeOuter(), 9.0f);
             // Compares addresses, not contents: indices 0 and 1 must refer to two separate bounds
             // objects.
             EXPECT_NE(&o.cover.GetBounds(0), &o.cover.GetBounds(1));
         }},
        {"AIHintPoint::GetUseDirection, getUseDirection",
         [](AIObjects& o) {
             o.hint.setUseDirection(true);
             EXPECT_TRUE(o.hint.GetUseDirection());
             EXPECT_TRUE(o.hint.getUseDirection());
         }},
        {"AISpawner: respawn bounds, getLockAlert, the counts, the visibility check",
         [](AIObjects& o) {
             o.spawner.setMinRespawnTime(2.0f);
             o.spawner.setMaxRespawnTime(5.0f);
             EXPECT_EQ(o.spawner.getMinRespawnTime(), 2.0f);
             EXPECT_EQ(o.spawner.getMaxRespawnTime(), 5.0f);
             // The setter takes a bool but the reader answers with one of two named constants, so
             // both directions are checked against those constants.
             o.spawner.LockAlert(true);
             EXPECT_EQ(o.spawner.getLockAlert(), AISpawner::kAlertLockSet);
             o.spawner.LockAlert(false);
             EXPECT_EQ(o.spawner.getLockAlert(), AISpawner::kAlertLockClear);
             o.spawner.setAliveBotsCountPS2(2);
             o.spawner.setTotalBotsCount(6);
             EXPECT_EQ(o.spawner.getAliveBotsCountPS2(), 2);
             EXPECT_EQ(o.spawner.getTotalBotsCount(), 6);
             o.spawner.setNotVisibleCheck(true);
             EXPECT_TRUE(o.spawner.getNotVisibleCheck());
             // The counts set above are plain stored numbers: with 2 and 6 in them, the spawner's
             // list of bots is still empty.
             EXPECT_EQ(o.spawner.GetBots().GetCount(), 0);
         }},
        {"AIAlert: cover scoring, the noise time segment and level",
         [](AIObjects& o) {
             o.alert.Alert_SetCoverScoring();
             EXPECT_TRUE(o.alert.Alert_IsInCoverScoring());
             o.alert.NoiseAlert_SetTimeSegment(1.5f);
             EXPECT_EQ(o.alert.NoiseAlert_GetTimeSegment(), 1.5f);
             // Setting the time segment alone must not raise the noise level.
             EXPECT_EQ(o.alert.NoiseAlert_GetLevel(), 0.0f);
         }},
        {"AIPlayerTracking::IsAttackMoveAllowed",
         [](AIObjects& o) {
             o.tracking.DenyAttackMove();
             EXPECT_FALSE(o.tracking.IsAttackMoveAllowed());
         }},
        {"NoiseInfo copy: every field but the elapsed time, which starts at 0",
         [](AIObjects& o) {
             NoiseInfo noise;
             noise.position = VECTOR3(1.0f, 2.0f, 3.0f);
             noise.source = &o.hint;
             // Nonzero on purpose: the 0 expected in the copy then proves a reset. The other
             // numeric fields checked below also hold distinct values, apart from the team and the
             // position's components, so crossed fields would show.
             noise.elapsed = 4.0f;
             noise.team = 2;
             noise.duration = 5.0f;
             noise.ultimate = true;
             noise.volume = 6.0f;
             noise.min_range = 7.0f;
             noise.max_range = 8.0f;
             const NoiseInfo copy(noise);
             EXPECT_EQ(copy.elapsed, 0.0f);
             EXPECT_EQ(copy.position.z, 3.0f);
             EXPECT_EQ(copy.source, &o.hint);
             EXPECT_EQ(copy.team, 2);
             EXPECT_EQ(copy.duration, 5.0f);
             EXPECT_TRUE(copy.ultimate);
             EXPECT_EQ(copy.volume, 6.0f);
             EXPECT_EQ(copy.min_range, 7.0f);
             EXPECT_EQ(copy.max_range, 8.0f);
         }},
    });
}

// The steps run in order on one bot, so each sees the state left by those before it.
TEST_F(AIMembersTest, TheBotsSmallMembers)
{
    AIBot& bot = w.AddBot(2, VECTOR3(0.0f, 0.0f, 0.0f));

    // Action 5 with 2 on its clock: ResetActionTime brings the clock to 0 and leaves the 5.
    bot.SetAction(5);
    bot.IncActionTime(2.0f);
    bot.ResetActionTime();
    EXPECT_EQ(bot.GetActionTime(), 0.0f);
    EXPECT_EQ(bot.GetAction(), 5) << "ResetActionTime keeps the action";
    // The clock has to run again first, or the 0 checked after ResetAction could be left over from
    // ResetActionTime.
    bot.IncActionTime(2.0f);
    bot.ResetAction();
    EXPECT_EQ(bot.GetAction(), AIBot::kActionNone);
    EXPECT_EQ(bot.GetActionTime(), 0.0f);

    // A character created apart from the bot, so the reader must return the pointer just set.
    BotCharacter* other = w.AddCharacter(3, INPUT_AI, VECTOR3(5.0f, 0.0f, 0.0f));
    bot.SetPlayer(other);
    EXPECT_EQ(bot.GetPlayer(), other);

    // Enabled first so that the disabling call has something to undo.
    bot.EnableTPCCurrentAttack();
    bot.DisableTPCCurrentAttack();
    EXPECT_FALSE(bot.IsEnabledTPCCurrentAttack());

    // Codes 0 to 3 give false, true, true, false, which covers the neighbours on both sides of the
    // accepted pair. The code is printed as an int because a stream would write an int8_t as a
    // character.
    for (int8_t code = 0; code <= 3; ++code) {
        bot.SetTransitionAngles(code);
        EXPECT_EQ(bot.NeedTransitionAngles(), code == 1 || code == 2) << int(code);
    }

    // Nothing earlier in the test hits the bot, so the flag must still be clear.
    EXPECT_FALSE(bot.WasHit());
    bot.Freeze();
    EXPECT_TRUE(bot.IsFreezed());
    // The bot has taken no cover in this test, and -1 is the answer for that case, so the result
    // cannot be used as an index unchecked.
    EXPECT_EQ(bot.GetLastUsedCover(), -1);
}

}  // namespace
}  // namespace tvk::test
