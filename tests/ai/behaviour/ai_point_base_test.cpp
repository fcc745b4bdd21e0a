// The AI point base: its locks by bot index, the leave request, the command channel, the answers
// that depend on "Actions" and the user, the event handling and the editor properties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/behaviour/PointFixtures.h"
#include "ai/navigation/AIActionPointStages.h"
#include "ai/navigation/NavFindFixtures.h"
#include "support/LevelFixture.h"

namespace tvk::test {
namespace {

// Checks one free-standing AI point by calling it directly and reading its state back, with no
// world advancing it. Bots are built without an owner, so questions that need a controller give
// their fall-back answers. The lock tests compare the whole key table in order through Keys(), and
// the property tests write values as text the way the editor does. The pack tests share one global
// stage table, which LoadPackStages replaces and the destructor discards, so no test sees the
// stages of another.
class AIPointBaseTest : public ::testing::Test {
protected:
    ~AIPointBaseTest() override { AIActionPointStages::Destroy(); }

    // Reads only the places below the lock count, in table order, so a value left behind in a
    // released slot never gets into a comparison.
    std::vector<int32_t> Keys() const
    {
        std::vector<int32_t> keys;
        for (int8_t i = 0; i < point.GetLockCount(); ++i) keys.push_back(point.GetLock(i));
        return keys;
    }

    // Declared before the point, so it is built first and destroyed last.
    ObjectStatics statics;
    TestPoint point;
};

TEST_F(AIPointBaseTest, LocksHoldEightDistinctKeysAndRefuseTheNinth)
{
    EXPECT_FALSE(point.IsLocked());
    EXPECT_TRUE(point.SetLock(3));
    EXPECT_TRUE(point.SetLock(3)) << "a held key answers true";
    EXPECT_EQ(point.GetLockCount(), 1) << "and is not added twice";
    // Key 3 and the seven keys 10 to 16 fill the eight places exactly.
    for (int32_t key = 10; key < 17; ++key) EXPECT_TRUE(point.SetLock(key)) << key;
    EXPECT_EQ(point.GetLockCount(), 8);
    EXPECT_FALSE(point.SetLock(99)) << "the ninth distinct key";
    // The full table is refused before duplicates are looked for, so false from SetLock does not
    // prove that the key is missing. Ask IsLock for that.
    EXPECT_FALSE(point.SetLock(3)) << "a full table refuses even a held key";
    EXPECT_EQ(point.GetLockCount(), 8);
    EXPECT_FALSE(point.IsLock(99));
    EXPECT_EQ(Keys(), (std::vector<int32_t>{3, 10, 11, 12, 13, 14, 15, 16}));
}

TEST_F(AIPointBaseTest, UnlockMovesTheLastKeyIntoThePlaceAndGetLockAnswersOnlyHeldKeys)
{
    // The keys take the indices 0 to 3. Releasing 2 frees index 1 and key 4 moves there from index
    // 3, so an index remembered from before an Unlock may name another key afterwards.
    for (int32_t key : {1, 2, 3, 4}) ASSERT_TRUE(point.SetLock(key));
    EXPECT_TRUE(point.Unlock(2));
    EXPECT_EQ(Keys(), (std::vector<int32_t>{1, 4, 3})) << "the last key took the freed place";
    EXPECT_FALSE(point.Unlock(2)) << "no longer held";
    EXPECT_FALSE(point.Unlock(8));
    // The slot the last key left still holds its old value: a lock query there must not see it.
    EXPECT_EQ(point.GetLock(3), -1);
    // Indices are signed, so both ends need a check: below zero and at or past the count answer
    // -1.
    EXPECT_EQ(point.GetLock(-1), -1);
    EXPECT_EQ(point.GetLock(int8_t(7)), -1);
    EXPECT_EQ(point.GetLock(2), 3);
    // Key 3 now sits at index 2, the last one held, so lowering the count is enough.
    EXPECT_TRUE(point.Unlock(3));
    EXPECT_EQ(Keys(), (std::vector<int32_t>{1, 4})) << "releasing the last key moves nothing";
}

TEST_F(AIPointBaseTest, IsLockOnlyHoldsWhileTheKeyIsTheSingleOne)
{
    EXPECT_FALSE(point.IsLockOnly(5)) << "no keys";
    point.SetLock(5);
    EXPECT_TRUE(point.IsLockOnly(5));
    EXPECT_FALSE(point.IsLockOnly(6));
    point.SetLock(6);
    EXPECT_FALSE(point.IsLockOnly(5));
    // The release moves 6 into the first place, and from then on it is the single key.
    point.Unlock(5);
    EXPECT_TRUE(point.IsLockOnly(6));
    EXPECT_FALSE(point.IsLockOnly(5));
}

TEST_F(AIPointBaseTest, ALeaveRequestOnAFreePointWaitsForTheNextUser)
{
    point.Activate();
    EXPECT_EQ(point.activations, 1) << "\"OnActivate\" with the point as argument";
    // Asked twice on purpose: the first question must not use up the request while nobody is there
    // to obey it.
    EXPECT_FALSE(point.NeedLeave());
    EXPECT_FALSE(point.NeedLeave());
    EXPECT_TRUE(point.GetLeaveRequest()) << "kept while free";
    AIBot bot(nullptr, 0);
    point.SetUser(&bot);
    EXPECT_TRUE(point.NeedLeave()) << "delivered at the user's first question";
    EXPECT_FALSE(point.NeedLeave()) << "and consumed";
    // Leave() raises a fresh request, although the one from Activate() has already been consumed.
    point.Leave();
    EXPECT_TRUE(point.NeedLeave());
}

TEST_F(AIPointBaseTest, ActionsAndTheUserDecideEntering)
{
    AIBot bot(nullptr, 1);
    EXPECT_FALSE(point.CanEnter(&bot)) << "\"Actions\" 0";
    EXPECT_EQ(point.GetRandomActionPos(nullptr, nullptr, true, true), 255);
    EXPECT_TRUE(point.CanLeave());

    // 0x24 has bits 2 and 5 set, so the candidates are positions 2 and 5. With both flags true the
    // answer falls back on 5, the last one; with both false it is 255, the value for no position.
    point.setActions(0x24);
    EXPECT_TRUE(point.CanEnter(&bot));
    // Without a controller no position has a transition: the last candidate on fall-back, else none.
    EXPECT_EQ(point.GetRandomActionPos(nullptr, nullptr, true, true), 5);
    EXPECT_EQ(point.GetRandomActionPos(nullptr, nullptr, false, false), 255);
    // Attack bits name no action position to enter in: there is no candidate to draw among.
    point.setActions(0x30000);
    // 0x30000 sets only bits 16 and 17. Falling back is allowed here, but it needs a candidate, so
    // the answer is still 255.
    EXPECT_EQ(point.GetRandomActionPos(nullptr, nullptr, true, true), 255);

    point.SetUser(&bot);
    EXPECT_FALSE(point.CanEnter(&bot)) << "taken";
    EXPECT_FALSE(point.CanLeave());
    EXPECT_FALSE(point.IsFree());
    // A point in use has to stay in the world's advance list, because the updates carry its use
    // through the stages.
    EXPECT_FALSE(point.CanUnregisterFromAdvanceTime());
    point.Reset();
    EXPECT_TRUE(point.IsFree()) << "a reset releases the user";
    EXPECT_EQ(point.GetController(), nullptr);
}

TEST_F(AIPointBaseTest, EventKindsOneAndFourAnswerTheirPropertiesAndTheRestIgnore)
{
    // Both values differ from the default 2 and from each other, so a property that was not read,
    // or was read for the wrong event kind, would show.
    SetNavProperty(point, "NotValid-NeedChange", ORRIM_PROPERTY_INT, "4");
    SetNavProperty(point, "OnActivate", ORRIM_PROPERTY_INT, "1");
    struct Case {
        uint8_t kind;
        EAIPointEventHandling expected;
    };
    const Case cases[] = {{AIPEK_NOT_VALID, AIPEH_SCRIPT_EVENT}, {AIPEK_ACTIVATE, AIPEH_FREE_AI},
                          {AIPEK_ALERT, AIPEH_IGNORE},         {AIPEK_NERVOUS, AIPEH_IGNORE},
                          {AIPEK_ENEMY_FAR, AIPEH_IGNORE},     {0, AIPEH_IGNORE}};
    for (const Case& c : cases) EXPECT_EQ(point.GetEventHandling(c.kind), c.expected) << int(c.kind);
}

TEST_F(AIPointBaseTest, CommandsArePendingUntilAcceptedAndRunUntilFinished)
{
    // Pending commands are bits of one mask: 1 and 8 give 9. Accepting 8 takes that bit out,
    // leaves 1 and makes 8 the running command.
    point.SendCommand(1);
    point.SendCommand(8);
    EXPECT_EQ(point.GetPendingCommands(), 9);
    point.AcceptCommand(8);
    EXPECT_EQ(point.GetPendingCommands(), 1);
    EXPECT_EQ(point.GetRunningCommand(), 8);
    // Finishing clears the running command only; command 1 stays pending until it is accepted
    // itself.
    point.CommandFinished();
    EXPECT_EQ(point.GetRunningCommand(), 0);
    EXPECT_EQ(point.GetPendingCommands(), 1);
}

TEST_F(AIPointBaseTest, PropertiesStartAtTheirDefaultsAndReachThePoint)
{
    EXPECT_TRUE(point.getEnabled());
    EXPECT_EQ(point.GetStage(), 10);
    EXPECT_EQ(point.GetIndex(), -1);
    EXPECT_EQ(point.GetEnterAction(), 255);
    EXPECT_EQ(point.getDefaultEnterDistance(), 1.73f);
    EXPECT_EQ(point.getEventNeedChange(), 2);
    EXPECT_EQ(point.getEventOnActivate(), 2);
    EXPECT_FALSE(point.getAllowCameraSync());
    tvk::PropertyValueMap values;
    point.getPropertiesValueMap(values);
    TransformObject plain;
    tvk::PropertyValueMap plain_values;
    plain.getPropertiesValueMap(plain_values);
    // Counted against a plain TransformObject, so the check covers the eight properties the point
    // adds and holds when the inherited ones change.
    EXPECT_EQ(values.GetCount(), plain_values.GetCount() + 8);
    for (const char* name : {"Enabled", "Animations Pack", "Actions", "Next linked point", "NotValid-NeedChange",
                             "OnActivate", "Default enter distance", "Allow camera sync"})
        EXPECT_TRUE(point.hasProperty(baseString(name))) << name;

    SetNavProperty(point, "Enabled", ORRIM_PROPERTY_BOOL, "false");
    // 4097 is 0x1001, with bits 0 and 12 set, so a mask cut to eight bits on the way would come
    // back as 1.
    SetNavProperty(point, "Actions", ORRIM_PROPERTY_U32, "4097");
    SetNavProperty(point, "Next linked point", ORRIM_PROPERTY_INT, "2");
    SetNavProperty(point, "Default enter distance", ORRIM_PROPERTY_FLOAT, "0.5");
    SetNavProperty(point, "Allow camera sync", ORRIM_PROPERTY_BOOL, "true");
    EXPECT_FALSE(point.getEnabled());
    EXPECT_EQ(point.getActions(), 4097u);
    EXPECT_EQ(point.getNextPointSelection(), 2);
    EXPECT_EQ(point.getDefaultEnterDistance(), 0.5f);
    EXPECT_TRUE(point.getAllowCameraSync());
    point.Enable();
    EXPECT_TRUE(point.getEnabled());
}

// A definitions file whose stages carry the packs "pack0".. in order, the 12th being "Lean".
std::string PackStagesDef(int stages)
{
    std::string text = "#stages\n{\n";
    // A stage's index is its place in the text. With 12 stages the lines run from "s0, pack0" to
    // "s11, Lean"; with 11 or fewer there is no "Lean" at all.
    for (int i = 0; i < stages; ++i)
        text += "name = s" + std::to_string(i) + ", " + (i == 11 ? std::string("Lean") : "pack" + std::to_string(i)) + "\n";
    return text + "}\n";
}

void LoadPackStages(int stages)
{
    // The old table goes first, so lookups meet only the stages defined here.
    AIActionPointStages::Destroy();
    const std::string def = PackStagesDef(stages);
    // A failed ASSERT returns from this helper only; the calling test carries on.
    ASSERT_TRUE(AIActionPointStages::LoadDefFromText("packs.def", def.c_str(), uint32_t(def.size())));
}

TEST_F(AIPointBaseTest, AnimationsPackIsLookedUpAmongThePackNames)
{
    LoadPackStages(12);
    struct Case {
        const char* text;
        int32_t stage;
    };
    // From stage 3: a name anywhere in the table, in any case; an unknown name meets the first
    // stage past those read and gives the default stage.
    const Case cases[] = {{"lean", 11}, {"PACK2", 2}, {"pack10", 10}, {"unknown", 10}, {"", 10}};
    for (const Case& c : cases) {
        // Each case starts again from stage 3, which none of them expects, so a lookup that
        // changed nothing cannot pass.
        point.setAnimationsPack("pack3");
        ASSERT_EQ(point.GetStage(), 3);
        SetNavProperty(point, "Animations Pack", ORRIM_PROPERTY_STRING, c.text);
        EXPECT_EQ(point.GetStage(), c.stage) << c.text;
    }
    point.setAnimationsPack("lean");
    EXPECT_STREQ(point.getAnimationsPack(), "Lean") << "the getter names the stage's pack";

    // With every stage defined there is no unread one to stop at, so an unknown name runs through
    // the whole table. Starting from 11 tells "kept" apart from the default stage 10.
    LoadPackStages(AIPointBase::kStageCount);
    point.setAnimationsPack("lean");
    point.setAnimationsPack("unknown");
    EXPECT_EQ(point.GetStage(), 11) << "a full table without the name keeps the stage";
    // kStageCount is one past the last valid index and -1 is one before the first; both give an
    // empty string that can be used without a null check.
    EXPECT_STREQ(AIPointBase::GetActionsName(AIPointBase::kStageCount), "");
    EXPECT_STREQ(AIPointBase::GetActionsName(-1), "");
}

TEST_F(AIPointBaseTest, InitializeClearsTheUseAndKeepsTheSettings)
{
    point.SetPosition(VECTOR3(1.0f, 2.0f, 3.0f));
    point.setEnabled(false);
    point.SetLock(4);
    point.Activate();
    point.SendCommand(2);
    point.SetUseStage(2);
    AIBot bot(nullptr, 0);
    point.SetUser(&bot);
    // The stage set by hand already counts as in position, and SetUser does not reset it, so
    // Initialize has a real use to clear.
    EXPECT_TRUE(point.IsInPosition());
    point.Initialize();
    EXPECT_TRUE(point.IsFree());
    EXPECT_FALSE(point.IsInPosition());
    EXPECT_FALSE(point.IsLocked());
    EXPECT_FALSE(point.GetLeaveRequest());
    EXPECT_EQ(point.GetPendingCommands(), 0);
    EXPECT_FALSE(point.getEnabled());
    // Initialize takes the enter position from the point's own position, so it is usable before
    // anybody enters.
    EXPECT_EQ(point.GetEnterPosition().z, 3.0f);
    // Works without a user as well: the position stays the point's own and no enter action is
    // chosen.
    point.PrepareEnterPosition();
    EXPECT_EQ(point.GetEnterPosition().y, 2.0f);
    EXPECT_EQ(point.GetEnterAction(), 255);
    EXPECT_FALSE(point.IsEnteringShoot());
}

TEST(AIPointBaseStatics, ChangeStatesCopyOnlyTheFieldsThatAreSet)
{
    // 255 marks a field as not set. The target holds 0 to 6, one value per field, so a copy into
    // the wrong field shows; the source sets only its second, fourth and last field, to 7, 9 and
    // 16.
    sChangeStateStruct to{0, 1, 2, 3, 4, 5, 6};
    const sChangeStateStruct from{255, 7, 255, 9, 255, 255, 16};
    AIPointBase::AddChangeState(&to, &from);
    EXPECT_EQ(to.movementType, 0);
    EXPECT_EQ(to.moveDirection, 7);
    EXPECT_EQ(to.turn, 2);
    EXPECT_EQ(to.stage, 9);
    EXPECT_EQ(to.weaponType, 5);
    EXPECT_EQ(to.actionPos, 16);
}

}  // namespace
}  // namespace tvk::test
