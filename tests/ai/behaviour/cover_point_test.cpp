// Covers: validity against an enemy by ranges, arc and facing, the influence and penalty the cover
// searches keep, the answers of the placed cover, its commands while a bot is in place (a shot that
// waits for the aim, reloads, fidgets), its save records with the base's items, level records
// through the factory, and the AI's accuracy curve that aimed shots use.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ai/behaviour/AI.h"
#include "ai/behaviour/PointRecordSeeds.h"
#include "ai/behaviour/PointUseFixture.h"
#include "ai/navigation/AIActionPointStages.h"
#include "ai/navigation/NavFindFixtures.h"
#include "controllers/ArmedFixture.h"
#include "foundation/RndGen.h"
#include "objects/ObjectTypes.h"
#include "support/SavedPart.h"
#include "support/TestSupport.h"

namespace tvk::test {
namespace {

// Drives a single cover, mostly with a bot already in place, and reads back what it decided. A
// request such as Shoot, Reload or SendCommand only raises a pending bit; ProcessCommands turns a
// bit into the running command when it can start, and CommandFinished ends it. The inventory
// double records what reaches the weapon, so a test can tell a request from an action. The
// subclass opens the stage and the running command to the tests. The saving tests write this cover
// to a record and load it into fresh ones, which find their bot and target among the objects still
// alive in the fixture.
class StagedCover : public UsePoint<AICoverStatic> {
public:
    void SetStage(int32_t stage) { m_stage = stage; }
    // Sets the running command directly, past the pending bits, so IsFinished can be asked about a
    // command without a bot to carry it out.
    void SetRunning(int32_t command) { m_running_command = command; }
};

class CoverTest : public ::testing::Test {
protected:
    CoverTest()
    {
        // A fixed seed makes the draws from the global generator repeat from run to run.
        g_global_rnd.Seed(23);
        cover.SetStage(ST_CROUCH);
        cover.setActions(1);
        PlacePoint(cover, 0.0f, 0.0f, 0.0f);
    }
    // The stages are shared by the whole program, so they are dropped after each test and none
    // carries over to the next.
    ~CoverTest() override { AIActionPointStages::Destroy(); }

    // The bot in place, aiming as the test says (the byte only, no animation).
    void InPlace(bool aiming)
    {
        cover.Spawn(&rig.bot);
        // A failed ASSERT returns from this helper only; the calling test goes on, without the aim
        // state set below.
        ASSERT_TRUE(cover.IsInPosition());
        rig.AI().SetAnimState(AAS_AIM_TYPE, uint8_t(aiming ? AT_AIM : AT_NOAIM));
    }

    // Members are destroyed in reverse order. The cover can still hold the rig's bot at the end of
    // a test, so the rig has to be declared before it.
    PointUseRig rig;
    InventoryDouble inventory;
    StagedCover cover;
};

TEST_F(CoverTest, AnEnemyIsJudgedByRangeArcAndFacing)
{
    // The outer range is inclusive: 20 m is valid, 25 m is too far. The enemy 5 m up and 4 m ahead
    // shows that height alone does not rule a target out. The ones at (8, 0, 8) and (-8, 0, 8) are
    // about 11.3 m away, well within range, so it is their bearing of 45 degrees that refuses
    // them.
    const struct {
        VECTOR3 enemy;
        int32_t expected;
    } kCases[] = {
        {VECTOR3(0.0f, 0.0f, 10.0f), AICV_VALID},   {VECTOR3(0.0f, 0.0f, 3.0f), AICV_TOO_CLOSE},
        {VECTOR3(0.0f, 0.0f, 25.0f), AICV_TOO_FAR},  {VECTOR3(0.0f, 0.0f, -10.0f), AICV_OUTSIDE_ARC},
        {VECTOR3(0.0f, 5.0f, 4.0f), AICV_VALID},     {VECTOR3(0.0f, 0.0f, 20.0f), AICV_VALID},
        {VECTOR3(8.0f, 0.0f, 8.0f), AICV_OUTSIDE_ARC}, {VECTOR3(-8.0f, 0.0f, 8.0f), AICV_OUTSIDE_ARC},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(cover.CheckValidity(c.enemy), c.expected) << c.enemy.x << " " << c.enemy.y << " " << c.enemy.z;

    // The bounds follow the placement: turned a quarter, the front is +x.
    PlacePoint(cover, 0.0f, 0.0f, 1.5707964f);
    EXPECT_EQ(cover.CheckValidity(VECTOR3(10.0f, 0.0f, 0.0f)), AICV_VALID);
    EXPECT_EQ(cover.CheckValidity(VECTOR3(0.0f, 0.0f, 10.0f)), AICV_OUTSIDE_ARC);
    // Bound 0 lies 0.6 m to the left of the cover's middle. That is towards -x when the cover
    // faces +z, and towards +z now that it faces +x.
    EXPECT_NEAR(cover.GetBounds(0).pos_z, 0.6f, 1e-5f) << "the left edge";
    // An arc opened to the right lets a bound pass an enemy that the facing test still refuses.
    cover.SetAngle2(60.0f);
    // Sixty degrees to the right of +x is the direction (0.5, 0, -0.866). The bound follows the
    // new angle at once, without placing the cover again.
    EXPECT_NEAR(cover.GetBounds(1).dir_z, -0.866f, 1e-3f);

    // A pack stage judges by the attack positions that face the enemy: none offered, none valid.
    cover.SetStage(ST_FIRST_COVER);
    EXPECT_EQ(cover.CheckValidity(VECTOR3(10.0f, 0.0f, 0.0f)), AICV_OUTSIDE_ARC);
    EXPECT_EQ(cover.GetShootingPositions(), 0u);
    // With no position to draw from, the answer is the marker kNoActionPos, which a caller must
    // check for before using it as a position.
    EXPECT_EQ(cover.GetRandomAttackPos(nullptr, false, true, true), AIPointBase::kNoActionPos);
}

TEST_F(CoverTest, InfluenceHoldsForOneStampAndPenaltyRunsDown)
{
    // Sums stop at 127 and -127 and do not wrap. Two additions of 100 read 127; from there three
    // of -100 pass through 27 and -73 and end at -127, where a plain sum would be -173.
    cover.AddInfluence(100, 5);
    cover.AddInfluence(100, 5);
    EXPECT_EQ(cover.GetInfluence(5), 127);
    cover.AddInfluence(-100, 5);
    cover.AddInfluence(-100, 5);
    cover.AddInfluence(-100, 5);
    EXPECT_EQ(cover.GetInfluence(5), -127);
    // The cover keeps one value and the stamp it belongs to. Adding under stamp 6 throws away what
    // stamp 5 gathered, so the result is 30 and not -97.
    cover.AddInfluence(30, 6);
    EXPECT_EQ(cover.GetInfluence(6), 30) << "a new stamp starts again";
    EXPECT_EQ(cover.GetInfluence(5), 0) << "an old stamp reads nothing";
    cover.ResetInfluence();
    EXPECT_EQ(cover.GetInfluence(6), 0);

    // While a penalty is left the cover must stay registered for time steps, or it would never run
    // down. The step of 0.1 is longer than the 0.05 left, so the rest is cut to 0 and the cover
    // may unregister.
    cover.AddPenaltyTime(0.05f);
    EXPECT_FALSE(cover.CanUnregisterFromAdvanceTime());
    cover.AdvanceTime(0.1f);
    EXPECT_EQ(cover.GetPenaltyTime(), 0.0f) << "not below 0";
    EXPECT_TRUE(cover.CanUnregisterFromAdvanceTime());

    cover.SetUsefulCoverIndex(3, 12, 9.0f);
    // The valid slots are 0 to 3. A write to slot 4 is ignored, and reading it gives -1, the same
    // as no cover.
    cover.SetUsefulCoverIndex(4, 13, 1.0f);
    EXPECT_EQ(cover.GetUsefulCoverIndex(3), 12);
    EXPECT_EQ(cover.GetUsefulCoverDistance(3), 9.0f);
    EXPECT_EQ(cover.GetUsefulCoverIndex(4), -1) << "four slots";
}

TEST_F(CoverTest, ThePlacedCoverAnswersFromItsSettings)
{
    // A cover that was never placed or set up, so the values below are the defaults. The factory
    // test further down relies on a record changing some of them.
    AICoverStatic fresh;
    EXPECT_EQ(fresh.GetType(), OT_AI_COVER_STATIC);
    EXPECT_STREQ(fresh.getObjTypeName(), "AICoverStatic");
    EXPECT_EQ(fresh.GetUseLeave(), AITM_TRANSITION);
    fresh.setUseLeave(false);
    EXPECT_EQ(fresh.GetUseLeave(), AITM_NONE);
    EXPECT_EQ(fresh.GetEnterDistance(nullptr), 1.73f);
    EXPECT_EQ(fresh.GetPointRange(), 4.0f);
    EXPECT_EQ(fresh.GetRangeOuter(), 20.0f);
    EXPECT_EQ(fresh.GetMaxWaitTime(), 999.0f);
    EXPECT_TRUE(fresh.CanUseFreeAI());
    // Properties are looked up by these names, odd spellings included; renaming one in the class
    // without changing it here fails the test.
    for (const char* name : {"Spawn", "Attacks", "NotValid-EnemyFar", "NotValid-EnemyArcClose", "Can use free AI",
                             "Max wait time", "Shoot", "Blind Shoot", "Range Inner", "Range Outer", "Arc", "Angle",
                             "Angle 1", "Angle 2", "Enter Shoot Propab.", "Use Enter", "Use Leave"})
        EXPECT_TRUE(fresh.hasProperty(baseString(name))) << name;

    cover.setEventEnemyFar(AIPEH_SCRIPT_EVENT);
    cover.setEventEnemyArcClose(AIPEH_FREE_AI);
    EXPECT_EQ(cover.GetEventHandling(AIPEK_ENEMY_FAR), AIPEH_SCRIPT_EVENT);
    EXPECT_EQ(cover.GetEventHandling(AIPEK_ENEMY_ARC_CLOSE), AIPEH_FREE_AI);
    // Neither of these two events was set above, so changing the handling of some events leaves
    // the others as they were.
    EXPECT_EQ(cover.GetEventHandling(AIPEK_NOT_VALID), AIPEH_NEXT_POINT);
    EXPECT_EQ(cover.GetEventHandling(AIPEK_ALERT), AIPEH_IGNORE);

    // Finished here means that the bot is free to go on. A reload or a peek holds it in the cover
    // until it ends; a shot, a fidget or no command at all does not.
    for (int32_t command : {AICC_RELOAD, AICC_LOOK_SHORT, AICC_LOOK_LONG}) {
        cover.SetRunning(command);
        EXPECT_FALSE(cover.IsFinished()) << command;
    }
    for (int32_t command : {0, int32_t(AICC_SHOOT), int32_t(AICC_IDLE)}) {
        cover.SetRunning(command);
        EXPECT_TRUE(cover.IsFinished()) << command;
    }
}

TEST_F(CoverTest, AShotWaitsForTheAimAndFiresOnceTheTargetIsGone)
{
    InPlace(true);
    Actor* target = rig.AddActor(78);
    cover.SetAimTarget(target);
    cover.Shoot();
    EXPECT_TRUE(cover.ProcessCommands(PointUseRig::kStep));
    // Accepting the shot moves it from the pending bits to the running command, so the same
    // request cannot start twice.
    EXPECT_EQ(cover.GetRunningCommand(), AICC_SHOOT) << "accepted while aiming";
    EXPECT_EQ(cover.GetPendingCommands() & AICC_SHOOT, 0);
    // The aim does not reach the target in this set-up, so the command has to survive each step
    // with its timer kept from 0.1 up to below 0.2, and nothing may reach the weapon meanwhile.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(cover.ProcessCommands(PointUseRig::kStep));
        EXPECT_EQ(cover.GetRunningCommand(), AICC_SHOOT) << "not aimed yet";
        EXPECT_GE(cover.GetCommandTimer(), 0.1f);
        EXPECT_LT(cover.GetCommandTimer(), 0.2f);
    }
    EXPECT_TRUE(inventory.weapon.calls.empty());
    cover.SetAimTarget(nullptr);
    cover.ProcessCommands(PointUseRig::kStep);
    EXPECT_EQ(cover.GetRunningCommand(), 0) << "no target: the shot ends";

    // "Shoot" switched off: the request stays pending.
    cover.setShootEnabled(false);
    cover.Shoot();
    cover.ProcessCommands(PointUseRig::kStep);
    EXPECT_EQ(cover.GetPendingCommands() & AICC_SHOOT, AICC_SHOOT);
    EXPECT_EQ(cover.GetRunningCommand(), 0);
}

// The cover counts the shots that went: one the weapon refuses (not ready to fire again) is no
// shot.
TEST_F(CoverTest, TheShotsFiredCountOnlyThoseTheWeaponFired)
{
    InPlace(true);
    // The mixer takes its aim limits about the character, aimed at a point ahead of it.
    rig.actor->GetAnimationMixer()->SetOwner(rig.actor);
    const float yaw = rig.AI().GetYaw();
    const VECTOR3 ahead = rig.AI().GetPosition() + VECTOR3(std::sin(yaw), 1.0f, std::cos(yaw)) * 10.0f;
    ASSERT_TRUE(rig.AI().AimTo(&ahead, nullptr));
    // The refused shot stands between two that go, so a total of 2 shows both that the refusal is
    // left out and that counting goes on after it.
    for (const int32_t result : {1, 0, 1}) {
        inventory.weapon.shot_result = result;
        const size_t calls = inventory.weapon.calls.size();
        cover.Shoot();
        // The shot waits for the aim, so it may take several steps to reach the weapon. The loop
        // ends as soon as the weapon is asked, even if it refuses, and the limit of 60 steps turns
        // an aim that never arrives into a failure instead of an endless loop.
        for (int i = 0; i < 60 && inventory.weapon.calls.size() == calls; ++i) cover.ProcessCommands(PointUseRig::kStep);
        ASSERT_EQ(inventory.weapon.calls.size(), calls + 1) << "the weapon asked to shoot";
    }
    EXPECT_EQ(cover.GetShotsFired(), 2u);
}

TEST_F(CoverTest, ReloadingARocketLauncherPlaysAndAnyOtherWeaponIsRefilled)
{
    InPlace(true);
    struct Case {
        const char* weapon;
        const char* call;
    };
    // The cover tells the weapons apart by their text name. The rocket launcher gets a real reload
    // call, the other weapon is simply filled, and in both cases the command is over within the
    // same step.
    for (const Case& c : {Case{"Weapon_RPG", "Reload 0"}, Case{"rifle_bolt", "Fill"}}) {
        inventory.weapon.text_name = c.weapon;
        // Cleared for each weapon, so that exactly one call has to come from this reload.
        inventory.weapon.calls.clear();
        cover.Reload();
        EXPECT_TRUE(cover.ProcessCommands(PointUseRig::kStep));
        ASSERT_EQ(inventory.weapon.calls.size(), 1u) << c.weapon;
        EXPECT_EQ(inventory.weapon.calls[0], c.call) << c.weapon;
        EXPECT_EQ(cover.GetRunningCommand(), 0) << c.weapon;
        EXPECT_EQ(cover.GetPendingCommands() & AICC_RELOAD, 0);
    }
}

TEST_F(CoverTest, AnIdleBotFidgetsAndAPeekItCannotPlayWaits)
{
    InPlace(false);
    cover.SendCommand(AICC_IDLE);
    cover.ProcessCommands(PointUseRig::kStep);
    EXPECT_EQ(cover.GetRunningCommand(), AICC_IDLE);
    EXPECT_TRUE(cover.IsSubAnimationPlaying());
    EXPECT_TRUE(cover.IsFinished()) << "fidgets do not hold the bot";

    cover.CommandFinished();
    EXPECT_FALSE(cover.IsSubAnimationPlaying());
    // The descriptor has no "peep_short": the peek waits, and it goes before the fidgets.
    cover.LookShort();
    // Nothing starts although the fidget could play: the peek comes first and keeps its turn while
    // it waits, so both bits stay pending.
    cover.SendCommand(AICC_IDLE);
    cover.ProcessCommands(PointUseRig::kStep);
    EXPECT_EQ(cover.GetRunningCommand(), 0);
    EXPECT_EQ(cover.GetPendingCommands() & (AICC_LOOK_SHORT | AICC_IDLE), AICC_LOOK_SHORT | AICC_IDLE);
    EXPECT_GT(cover.GetTimeWithoutShooting(), 0.0f);
}

TEST_F(CoverTest, PeeksGoBeforeFidgetsInTheirOrder)
{
    // The peeks and fidgets share one animation file and differ only by category, so each of the
    // four commands finds something to play and only their order is under test.
    rig.anim.WriteText("anims/ai/cover.def",
                       "#animation\n{\n"
                       "file = anims/ai/idle.ani\ncategories = master, stand, upright, noaim, noinjury\n"
                       "file = anims/ai/short.ani\ncategories = peep_short, stand, upright, noaim, noinjury\n"
                       "file = anims/ai/short.ani\ncategories = peep_long, stand, upright, noaim, noinjury\n"
                       "file = anims/ai/short.ani\ncategories = idle_short, stand, upright, noaim, noinjury\n"
                       "file = anims/ai/short.ani\ncategories = idle, stand, upright, noaim, noinjury\n}\n");
    SPtrReference<asAnimationDescriptor> peeks = rig.anim.managers.descriptors->create("anims/ai/cover.def");
    peeks->LoadAllAnimations();
    rig.anim.settle();
    rig.actor->GetAnimationMixer()->SetAnimationDescriptor(peeks);
    rig.anim.settle();
    // The descriptor is loaded first, then given to the mixer, and only then is the AI told,
    // before the bot enters the cover. The clips are for a bot that does not aim, hence
    // InPlace(false).
    rig.AI().OnAnimDescChanged();
    InPlace(false);
    // All four bits are raised in one call, so the order below is the cover's own and not that of
    // the requests.
    cover.SendCommand(AICC_IDLE | AICC_IDLE_SHORT | AICC_LOOK_LONG | AICC_LOOK_SHORT);
    for (int32_t expected : {AICC_LOOK_SHORT, AICC_LOOK_LONG, AICC_IDLE_SHORT, AICC_IDLE}) {
        // A step of no time starts the next command without moving its animation on. Only one
        // command runs at a time, so each must be finished before the next can start.
        cover.ProcessCommands(0.0f);
        EXPECT_EQ(cover.GetRunningCommand(), expected);
        EXPECT_TRUE(cover.IsSubAnimationPlaying());
        cover.CommandFinished();
    }
    EXPECT_EQ(cover.GetPendingCommands(), 0);
    // Gives the mixer back the rig's own descriptor before the local one goes out of scope.
    rig.actor->GetAnimationMixer()->SetAnimationDescriptor(rig.descriptor);
    rig.anim.settle();
}

TEST_F(CoverTest, ARecordKeepsTheBaseItemsLoadsBackWholeAndFailsWhenCut)
{
    cover.SetID(50);
    cover.AddInfluence(-20, 9);
    cover.AddPenaltyTime(3.5f);
    bool ok = false;
    // Saved before a bot takes the cover, while the second record is written with a bot and an aim
    // target. The two cover both states a record can be in.
    const SavedPart free_part = SavePart([&](scStream& s) { return cover.SaveState(s); }, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(SyncSeedFile("cover_state", "free.bin", EncodeSavedPart(free_part)), EncodeSavedPart(free_part));
    InPlace(true);
    cover.SetAimTarget(rig.actor);
    const SavedPart part = SavePart([&](scStream& s) { return cover.SaveState(s); }, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(SyncSeedFile("cover_state", "in_use.bin", EncodeSavedPart(part)), EncodeSavedPart(part));

    AICoverStatic loaded;
    loaded.SetID(50);
    ASSERT_TRUE(LoadPart(part, [&](scStream& s) { return loaded.LoadState(s); }));
    EXPECT_EQ(loaded.GetInfluence(9), -20) << "the base's items are in the placed cover's record";
    EXPECT_EQ(loaded.GetPenaltyTime(), 3.5f);
    // The record holds no pointers: the target is found again by its id, so the actor must still
    // exist when the record is loaded.
    EXPECT_EQ(loaded.GetAimTarget(), rig.actor);
    EXPECT_EQ(loaded.GetBot(), &rig.bot);
    // Saving the loaded cover again also checks the fields that have no getter above.
    EXPECT_EQ(SavePart([&](scStream& s) { return loaded.SaveState(s); }).data, part.data) << "the same bytes";


    for (const SavedPart* whole : {&part, &free_part})
        for (size_t size = 0; size < whole->data.size(); ++size) {
            AICoverStatic cut;
            const std::vector<uint8_t> data(whole->data.begin(), whole->data.begin() + long(size));
            EXPECT_FALSE(LoadPart(*whole, data, [&](scStream& s) { return cut.LoadState(s); })) << size;
        }
}

// Not a placed object: it has an id but nothing to aim at.
class UnplacedObject : public BaseObject {
public:
    const char* getObjTypeName() override { return "UnplacedObject"; }
};

// A saved aim target names an object by id alone: one that is no placed object reads as none.
TEST_F(CoverTest, ALoadedAimTargetThatIsNoPlacedObjectReadsAsNone)
{
    constexpr uint32_t kTargetId = 910;
    InPlace(true);
    auto placed = std::make_unique<TransformObject>();
    placed->SetID(kTargetId);
    cover.SetAimTarget(placed.get());
    bool ok = false;
    const SavedPart part = SavePart([&](scStream& s) { return cover.SaveState(s); }, &ok);
    ASSERT_TRUE(ok);
    // The placed object is destroyed in the loop below while this cover lives on, so its pointer
    // is cleared first.
    cover.SetAimTarget(nullptr);

    // The placed object has to be tried first: the second pass destroys it and gives its id to the
    // other object.
    for (const bool placed_object : {true, false}) {
        std::unique_ptr<UnplacedObject> unplaced;
        if (!placed_object) {
            placed.reset();
            unplaced = std::make_unique<UnplacedObject>();
            unplaced->SetID(kTargetId);
            // Makes sure the id does find an object, so that an empty target below comes from the
            // kind of object and not from a failed search.
            ASSERT_EQ(BaseObject::GetObjectFromID(kTargetId), unplaced.get());
        }
        AICoverStatic loaded;
        ASSERT_TRUE(LoadPart(part, [&](scStream& s) { return loaded.LoadState(s); })) << placed_object;
        EXPECT_EQ(loaded.GetAimTarget(), placed_object ? placed.get() : nullptr) << placed_object;
        EXPECT_EQ(loaded.GetBot(), &rig.bot) << "the rest of the record still loads";
    }
}

TEST_F(CoverTest, TheFactoryMakesCoversThatTakeTheirRecords)
{
    const std::vector<NamedInput> seeds = CoverRecordSeeds();
    for (const NamedInput& seed : seeds)
        EXPECT_EQ(SyncSeedFile("cover_record", seed.name, seed.bytes), seed.bytes) << seed.name;
    const ObjectTypeEntry* entry = FindObjectType(OT_AI_COVER_STATIC);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->create, nullptr);
    // The factory hands back a plain pointer that the caller owns, so it goes straight into a
    // unique_ptr.
    std::unique_ptr<BaseObject> object(entry->create());
    ASSERT_EQ(LoadPlacedRecordFile(*object, seeds[0].bytes.data(), seeds[0].bytes.size()), 0);
    // This cast is not checked at run time; it rests on the entry having been looked up as
    // OT_AI_COVER_STATIC.
    auto& rock = static_cast<AICoverStatic&>(*object);
    EXPECT_EQ(rock.LoadPhase2(), 0);
    // The record's values differ from the defaults of a fresh cover (outer range 20, leaving by a
    // transition), so they can only come from the loaded record.
    EXPECT_EQ(rock.GetRangeOuter(), 30.0f);
    EXPECT_EQ(rock.getAttacks(), 3u);
    EXPECT_EQ(rock.GetAngle1(), -30.0f);
    EXPECT_EQ(rock.GetUseLeave(), AITM_NONE);
    EXPECT_NEAR(rock.GetBounds(0).pos_x, 4.0f - 0.6f, 1e-4f) << "bounds from the placement";
}

TEST(AIAccuracy, TheCurveHoldsTheShootersAccuracyInItsBandAndFallsBeyond)
{
    // An accuracy of 60 is a percentage and reads as 0.6 from 15 to 25 m, round the given distance
    // of 20. Close up it rises to 1, and far away it ends at a floor of 0.05, not at 0.
    const struct {
        float distance;
        float expected;
    } kCases[] = {
        {1.0f, 1.0f}, {2.9f, 1.0f}, {15.0f, 0.6f}, {20.0f, 0.6f}, {25.0f, 0.6f}, {46.0f, 0.05f}, {100.0f, 0.05f},
    };
    const VECTOR3 from(0.0f, 0.0f, 0.0f);
    for (const auto& c : kCases)
        EXPECT_NEAR(AI::CalcAccuracy(from, VECTOR3(0.0f, 0.0f, c.distance), 60.0f, 20.0f, -1.0f, -1.0f), c.expected,
                    1e-5f)
            << c.distance;
    // 8 m lies between the near end and the band, so the value must be strictly between the two
    // levels.
    const float nearer = AI::CalcAccuracy(from, VECTOR3(0.0f, 0.0f, 8.0f), 60.0f, 20.0f, -1.0f, -1.0f);
    EXPECT_GT(nearer, 0.6f);
    EXPECT_LT(nearer, 1.0f);
    // Both points are the same, so a measured distance of 0 would give 1. The squared distance
    // passed in, 35 * 35 = 1225, is used instead; the -1 in the calls above leaves the distance to
    // be measured.
    const float farther = AI::CalcAccuracy(from, from, 60.0f, 20.0f, -1.0f, 35.0f * 35.0f);
    EXPECT_GT(farther, 0.05f) << "the given squared distance counts";
    EXPECT_LT(farther, 0.6f);
}

}  // namespace
}  // namespace tvk::test
