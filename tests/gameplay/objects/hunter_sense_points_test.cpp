// The hunter-sense points: the distance boundaries, the events of each point per frame and per
// activation, the rules' reached report once per initialisation, the check points' count, the
// animal sign's interaction, the cover points' statics and experience, and their saved flags.
#include <gtest/gtest.h>

#include "gameplay/objects/CoverScoring.h"
#include "gameplay/objects/HSAnimalSign.h"
#include "gameplay/objects/HSCheckPoint.h"
#include "gameplay/objects/HSPickup.h"
#include "gameplay/objects/HunterSenseFixture.h"
#include "gameplay/objects/HunterSenseReach.h"
#include "gameplay/objects/HunterSenseRecordSeeds.h"
#include "foundation/scStream.h"
#include "support/SavedPart.h"

namespace tvk::test {
namespace {

using Events = std::vector<std::string>;

// The point stays at the origin, so each row's player position is also the offset being measured.
// The two results come from separate limits, a fixed 1.5 for in_point and the given Range for
// in_range, and neither implies the other: at 1.5 with Range 3 only in_range holds, while at
// distance 0 with Range 0 only in_point does.
TEST(HunterSenseReach, TheBoundariesAreOutsideAndHorizontal)
{
    struct Case {
        VECTOR3 player;
        float range;
        bool in_point, in_range;
    };
    const Case cases[] = {
        {VECTOR3(1.5f, 0.0f, 0.0f), 3.0f, false, true},    // exactly 1.5: not in the point
        {VECTOR3(1.49f, 0.0f, 0.0f), 3.0f, true, true},
        {VECTOR3(0.0f, 0.0f, 3.0f), 3.0f, false, false},   // exactly Range: not in range
        {VECTOR3(0.0f, 0.0f, 2.99f), 3.0f, false, true},
        {VECTOR3(0.5f, 40.0f, 0.5f), 1.0f, true, true},    // the height takes no part
        {VECTOR3(0.0f, 0.0f, 0.0f), 0.0f, true, false},    // Range 0: never in range
    };
    for (const Case& c : cases) {
        // The player and the Range together identify a row, so a failed expectation names the case
        // it came from.
        SCOPED_TRACE(testing::Message() << c.player.x << " " << c.player.y << " " << c.player.z << " r" << c.range);
        const HunterSenseReach reach = MeasureHunterSenseReach(VECTOR3(0.0f, 0.0f, 0.0f), c.player, c.range);
        EXPECT_EQ(reach.in_point, c.in_point);
        EXPECT_EQ(reach.in_range, c.in_range);
    }
}

// The check point count and the active cover are statics that outlive a test's world, so they are
// cleared on both sides of each test. Without that, a cover left active by one test would show in
// the next one's multiplier.
class HunterSensePointsTest : public ::testing::Test {
protected:
    HunterSensePointsTest()
    {
        HSCheckPoint::ResetStatics();
        CoverScoring::ResetStatics();
    }
    // A destructor body runs before the members are destroyed, so the statics are cleared while w
    // still exists.
    ~HunterSensePointsTest() override
    {
        HSCheckPoint::ResetStatics();
        CoverScoring::ResetStatics();
    }

    HunterSenseWorld w;
};

TEST_F(HunterSensePointsTest, ACheckPointSendsInPointEachFrameAndCloseRangeOncePerActivation)
{
    auto* point = w.Add<HSCheckPoint>(VECTOR3(10.0f, 0.0f, 0.0f), 3.0f);
    EXPECT_FALSE(point->IsEnabled());
    // The player stands 5 units above the point. Only the horizontal distance counts, and that is
    // 0, so the point would answer if it were enabled; the empty result therefore comes from the
    // disabled state alone.
    w.MovePlayer(VECTOR3(10.0f, 5.0f, 0.0f));
    point->AdvanceTime(0.1f);
    EXPECT_TRUE(point->TakeEvents().empty()) << "disabled";

    point->Activate();
    point->AdvanceTime(0.1f);
    point->AdvanceTime(0.1f);
    // Two steps give three events: the first step sends both, the second only OnInPoint, because
    // the close range was already told in this activation.
    EXPECT_EQ(point->TakeEvents(), (Events{"OnInPoint", "OnCloseRange", "OnInPoint"}));
    point->Deactivate();
    // Activating again rearms OnCloseRange but not the report to the rules, which is why the
    // reached list still holds a single entry afterwards.
    point->Activate();
    point->AdvanceTime(0.1f);
    EXPECT_EQ(point->TakeEvents(), (Events{"OnInPoint", "OnCloseRange"}));
    EXPECT_EQ(w.rules.reached, (std::vector<GeometricObject*>{point})) << "once until the next Initialize";
    EXPECT_EQ(point->GetExpScore(), 50);

    // Initialize rearms the report to the rules, so the same point is added to the reached list a
    // second time.
    point->Initialize();
    point->Activate();
    point->AdvanceTime(0.1f);
    EXPECT_EQ(w.rules.reached.size(), 2u);
}

TEST_F(HunterSensePointsTest, TheCheckPointCountLeavesOutAPointDisabledByItsOwnEvent)
{
    auto* first = w.Add<HSCheckPoint>(VECTOR3(0.0f, 0.0f, 0.0f), 1.0f);
    auto* second = w.Add<HSCheckPoint>(VECTOR3(50.0f, 0.0f, 0.0f), 1.0f);
    auto* idle = w.Add<HSCheckPoint>(VECTOR3(90.0f, 0.0f, 0.0f), 1.0f);
    first->Activate();
    second->Activate();
    // The point switches itself off from inside its own OnInPoint, in the middle of its step.
    first->deactivate_in_point = true;
    first->AdvanceTime(0.1f);
    second->AdvanceTime(0.1f);
    idle->AdvanceTime(0.1f);
    // Only second is counted: idle was never activated, and first was already disabled when its
    // step ended. A count taken before the event was sent would give 2 here.
    EXPECT_EQ(HSCheckPoint::GetActiveHSCount(), 1);
    // One point's after-pass clears the count for all of them, so the count has to be read between
    // the steps and the after-pass.
    second->AfterAdvanceTime();
    EXPECT_EQ(HSCheckPoint::GetActiveHSCount(), 0);
}

TEST_F(HunterSensePointsTest, WithoutALocalPlayerNothingIsMeasured)
{
    // All three points sit at the origin with Range 5 and are activated, so neither distance nor a
    // disabled state can explain their silence once the player is removed.
    auto* point = w.Add<HSCheckPoint>(VECTOR3(0.0f, 0.0f, 0.0f), 5.0f);
    auto* pickup = w.Add<HSPickup>(VECTOR3(0.0f, 0.0f, 0.0f), 5.0f);
    auto* cover = w.Add<CoverScoring>(VECTOR3(0.0f, 0.0f, 0.0f), 5.0f);
    point->Activate();
    pickup->Activate();
    cover->Activate();
    w.world.RemovePlayer(w.player);
    point->AdvanceTime(0.1f);
    pickup->AdvanceTime(0.1f);
    cover->AdvanceTime(0.1f);
    EXPECT_TRUE(point->TakeEvents().empty());
    EXPECT_TRUE(pickup->TakeEvents().empty());
    EXPECT_TRUE(cover->TakeEvents().empty());
    EXPECT_TRUE(w.rules.reached.empty());
}

TEST_F(HunterSensePointsTest, APickupStaysEnabledAndIsAnInteractionCandidate)
{
    auto* pickup = w.Add<HSPickup>(VECTOR3(0.0f, 0.0f, 0.0f), 2.0f);
    // No Activate comes first: a pickup point is enabled from the start, unlike a check point.
    EXPECT_TRUE(pickup->IsEnabled());
    EXPECT_EQ(pickup->GetInteractionTime(), 0.0f);
    EXPECT_EQ(pickup->GetInteractionRange(), 2.0f);
    // 1.8 lies between the fixed 1.5 and the Range of 2, so the step sends OnCloseRange without
    // OnInPoint.
    w.MovePlayer(VECTOR3(1.8f, 0.0f, 0.0f));
    pickup->AdvanceTime(0.1f);
    pickup->AdvanceTime(0.1f);
    EXPECT_EQ(pickup->TakeEvents(), (Events{"OnCloseRange"}));
    pickup->Deactivate();
    pickup->Activate();
    pickup->AdvanceTime(0.1f);
    EXPECT_EQ(pickup->TakeEvents(), (Events{"OnCloseRange"}));
    // The second activation sent the close range again, but the rules were told only once.
    EXPECT_EQ(w.rules.reached.size(), 1u);
    EXPECT_TRUE(pickup->GetScorePicked());
}

TEST_F(HunterSensePointsTest, AnAnimalSignIsReachedByInteraction)
{
    auto* sign = w.Add<HSAnimalSign>(VECTOR3(0.0f, 0.0f, 0.0f), 2.0f);
    EXPECT_EQ(sign->GetInteractionTime(), 0.0f);
    EXPECT_EQ(sign->GetInteractionRange(), 2.0f);
    EXPECT_EQ(sign->GetHSType(), 96);

    // Disabled, it swallows the controller's events.
    EXPECT_TRUE(sign->OnEvent("OnInteract", nullptr));
    // The event is recorded and reported as handled, yet it does not make the disabled sign
    // reached.
    EXPECT_TRUE(sign->OnEvent("oninInteractiveRange", nullptr));
    EXPECT_EQ(sign->TakeEvents(), (Events{"OnInteract", "oninInteractiveRange"}));
    EXPECT_TRUE(w.rules.reached.empty());

    sign->Activate();
    // The player is about 1.41 away, inside both the 1.5 limit and the Range of 2. The step still
    // sends OnInPoint alone, because a sign's OnCloseRange waits for the interaction.
    w.MovePlayer(VECTOR3(1.0f, 0.0f, 1.0f));
    sign->AdvanceTime(0.1f);
    EXPECT_TRUE(sign->GetReached());
    EXPECT_EQ(sign->TakeEvents(), (Events{"OnInPoint"}));
    // The lower-case name is accepted as the same event. OnCloseRange is sent while it is being
    // handled, so it is recorded after it.
    sign->OnEvent("oninteract", nullptr);
    EXPECT_EQ(sign->TakeEvents(), (Events{"oninteract", "OnCloseRange"}));
    // Once used, the sign gives NO_INTERACTION_TIME in place of 0.
    EXPECT_EQ(sign->GetInteractionTime(), CollidableObject::NO_INTERACTION_TIME);
    // A repeated interaction adds no second entry to the reached list.
    sign->OnEvent("OnInteract", nullptr);
    EXPECT_EQ(w.rules.reached, (std::vector<GeometricObject*>{sign}));
    EXPECT_EQ(sign->GetExpScore(), 50);
}

TEST_F(HunterSensePointsTest, ACoverPointMeasuresInThreeDimensions)
{
    struct Case {
        float range;
        VECTOR3 player;
        bool inside;
    };
    // The limit is Range + 1.5 along the straight line, height included. Range 1 gives 2.5, so
    // 2.49 above is inside, and exactly 2.5 to the side is outside because the comparison is
    // strict.
    const Case cases[] = {
        {1.0f, VECTOR3(0.0f, 3.0f, 0.0f), false},   // 3 above a point of Range 1
        {1.0f, VECTOR3(0.0f, 2.49f, 0.0f), true},
        {1.0f, VECTOR3(2.5f, 0.0f, 0.0f), false},   // exactly Range + 1.5
        {0.0f, VECTOR3(1.49f, 0.0f, 0.0f), true},   // Range 0: within 1.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        auto* cover = w.Add<CoverScoring>(VECTOR3(0.0f, 0.0f, 0.0f), c.range);
        cover->Activate();
        w.MovePlayer(c.player);
        cover->AdvanceTime(0.1f);
        EXPECT_EQ(cover->GetInside(), c.inside);
        // Each row adds another cover at the same place, so the used one is switched off and the
        // statics cleared before the next row.
        cover->Deactivate();
        CoverScoring::ResetStatics();
    }
}

TEST_F(HunterSensePointsTest, CoverPointsEnterLeaveAndTheActiveStatic)
{
    auto* a = w.Add<CoverScoring>(VECTOR3(0.0f, 0.0f, 0.0f), 1.0f);
    auto* b = w.Add<CoverScoring>(VECTOR3(1.0f, 0.0f, 0.0f), 1.0f);
    b->setScore(baseString("150"));
    a->Activate();
    b->Activate();
    EXPECT_EQ(CoverScoring::GetActiveCoverScoringMul(), 1.0f);
    w.MovePlayer(VECTOR3(0.5f, 0.0f, 0.0f));
    // The order of these two steps decides the result: the player is 0.5 from both points, and the
    // later step takes over the active static.
    a->AdvanceTime(0.1f);
    b->AdvanceTime(0.1f);
    EXPECT_EQ(a->TakeEvents(), (Events{"OnEnter"}));
    EXPECT_EQ(CoverScoring::GetActiveCoverScoring(), b) << "the one advanced last";
    EXPECT_EQ(CoverScoring::GetActiveCoverScoringScore(), 150);

    // Leaving a point that is not the active one keeps the static.
    w.MovePlayer(VECTOR3(3.0f, 0.0f, 0.0f));
    // At x = 3 the player is 3 from a, beyond its limit of 2.5, but only 2 from b. So a sends
    // OnLeave while b stays active.
    a->AdvanceTime(0.1f);
    EXPECT_EQ(a->TakeEvents(), (Events{"OnLeave"}));
    EXPECT_EQ(CoverScoring::GetActiveCoverScoring(), b);
    b->AdvanceTime(0.1f);
    EXPECT_EQ(CoverScoring::GetActiveCoverScoring(), b) << "still inside b, 2 units away";

    w.MovePlayer(VECTOR3(0.2f, 0.0f, 0.0f));
    a->AdvanceTime(0.1f);
    // Entering a again makes it the active point, and its default score of 110 gives 110 / 100 =
    // 1.1.
    EXPECT_FLOAT_EQ(CoverScoring::GetActiveCoverScoringMul(), 1.1f);
    EXPECT_TRUE(a->GetReached());
    // No step runs between this call and the reads below, so the drop does not wait for a frame.
    // The static becomes null even though the player is still inside b, which would need a step of
    // its own to take over.
    a->Deactivate();
    EXPECT_EQ(CoverScoring::GetActiveCoverScoringMul(), 1.0f) << "a disabled point is dropped";
    EXPECT_EQ(CoverScoring::GetActiveCoverScoring(), nullptr);
    EXPECT_EQ(CoverScoring::GetActiveCoverScoringScore(), 0);
    // One entry for each point, although a was entered twice.
    EXPECT_EQ(w.rules.reached.size(), 2u);
}

TEST_F(HunterSensePointsTest, TheEnterAndLeaveEventsCarryThePlayer)
{
    auto* cover = w.Add<CoverScoring>(VECTOR3(0.0f, 0.0f, 0.0f), 1.0f);
    cover->Activate();
    cover->TakeEvents();
    cover->AdvanceTime(0.1f);
    // 9 units is well past the limit of Range 1 + 1.5, so this step sends OnLeave.
    w.MovePlayer(VECTOR3(9.0f, 0.0f, 0.0f));
    cover->AdvanceTime(0.1f);
    // The events are read in place here, so that senders[0] can be matched to OnEnter and
    // senders[1] to OnLeave.
    ASSERT_EQ(cover->events, (Events{"OnEnter", "OnLeave"}));
    EXPECT_EQ(cover->senders[0], w.player);
    EXPECT_EQ(cover->senders[1], w.player);
}

TEST_F(HunterSensePointsTest, ACoverPointsScoreChoosesMarkerAndExperience)
{
    struct Case {
        const char* score;
        int value, experience;
        const char* marker;
    };
    // Four scores have a marker, and their experience is the score less 100; 125 is kept as a
    // value but gives neither. The rows share one cover and their order matters: "cover" is not a
    // number, so the 125 of the row before it stays.
    const Case cases[] = {
        {"110", 110, 10, "Models/gui/Meshes/cover_01.msh"}, {"120", 120, 20, "Models/gui/Meshes/cover_02.msh"},
        {"130", 130, 30, "Models/gui/Meshes/cover_03.msh"}, {"150", 150, 50, "Models/gui/Meshes/cover_04.msh"},
        {"125", 125, 0, ""},                                {"cover", 125, 0, ""},
    };
    CoverScoring cover;
    EXPECT_STREQ(cover.getScore().c_str(), "110");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        cover.setScore(baseString(c.score));
        EXPECT_EQ(cover.GetScore(), c.value);
        EXPECT_EQ(cover.GetExpScore(), c.experience);
        EXPECT_STREQ(CoverScoring::MarkerMeshOfScore(cover.GetScore()), c.marker);
    }
    // The last row left the score at 125, and 125 / 100 = 1.25.
    EXPECT_FLOAT_EQ(cover.GetScoreMulti(), 1.25f);
}

TEST_F(HunterSensePointsTest, EditorPropertiesCarryTheValues)
{
    CoverScoring cover;
    for (const char* name : {"Score", "Range", "Nervous range add", "Nervous range mul", "Alerted range add",
                             "lerted range mul"})
        EXPECT_TRUE(cover.hasProperty(baseString(name))) << name;
    cover.setScore(baseString("130"));
    cover.setAlertedRange_mul(0.4f);
    tvk::PropertyValueMap values;
    // The values pass through the map into a second, untouched object, so what is read there can
    // only have come from the map or from its defaults.
    cover.getPropertiesValueMap(values);
    CoverScoring cover_copy;
    cover_copy.setPropertiesValueMap(values);
    EXPECT_EQ(cover_copy.GetScore(), 130);
    EXPECT_EQ(cover_copy.getAlertedRange_mul(), 0.4f);

    HSCheckPoint check;
    check.setRange(4.0f);
    check.setScore(70);
    check.setType(2);
    // The map is used again for another class, and both have Range and Score, so the cover's
    // entries are cleared first.
    values.Clear();
    check.getPropertiesValueMap(values);
    HSCheckPoint check_copy;
    check_copy.setPropertiesValueMap(values);
    EXPECT_EQ(check_copy.getRange(), 4.0f);
    EXPECT_EQ(check_copy.getScore(), 70);
    EXPECT_EQ(check_copy.GetHSType(), 2);
    HSPickup pickup;
    HSAnimalSign sign;
    for (const char* name : {"Range", "Score"}) {
        EXPECT_TRUE(pickup.hasProperty(baseString(name))) << name;
        EXPECT_TRUE(sign.hasProperty(baseString(name))) << name;
    }
    // A sign offers no Type to edit; its type is there without being set.
    EXPECT_FALSE(sign.hasProperty(baseString("Type")));
}

// Saves one point into a block of its own, so that a test can load it into another object or
// shorten its flags.
template <class Point>
SavedPart SavePoint(Point& point)
{
    return SavePart([&](scStream& stream) { return point.SaveState(stream); });
}

TEST_F(HunterSensePointsTest, SavedFlagsComeBackAndAMissingFlagFails)
{
    auto* check = w.Add<HSCheckPoint>(VECTOR3(0.0f, 0.0f, 0.0f), 2.0f);
    auto* sign = w.Add<HSAnimalSign>(VECTOR3(0.0f, 0.0f, 0.0f), 2.0f);
    auto* pickup = w.Add<HSPickup>(VECTOR3(0.0f, 0.0f, 0.0f), 2.0f);
    auto* cover = w.Add<CoverScoring>(VECTOR3(0.0f, 0.0f, 0.0f), 2.0f);
    for (BaseObject* p : std::initializer_list<BaseObject*>{check, sign, pickup, cover}) p->Activate();
    // The flags must be true before saving. Otherwise a load that restored nothing would look the
    // same as one that worked, since new points start with them false.
    check->AdvanceTime(0.1f);
    sign->AdvanceTime(0.1f);
    pickup->AdvanceTime(0.1f);
    cover->AdvanceTime(0.1f);
    const SavedPart saved[] = {SavePoint(*check), SavePoint(*sign), SavePoint(*pickup), SavePoint(*cover)};
    // The loop at the end takes one flag off each block, which needs at least one to be there.
    for (const SavedPart& part : saved) ASSERT_GE(part.flag_count, 1u);

    // These points were never stepped, so a flag that is true after loading came from the block.
    HSCheckPoint check2;
    HSAnimalSign sign2;
    HSPickup pickup2;
    CoverScoring cover2;
    EXPECT_TRUE(LoadPart(saved[0], [&](scStream& s) { return check2.LoadState(s); }));
    EXPECT_TRUE(LoadPart(saved[1], [&](scStream& s) { return sign2.LoadState(s); }));
    EXPECT_TRUE(LoadPart(saved[2], [&](scStream& s) { return pickup2.LoadState(s); }));
    EXPECT_TRUE(LoadPart(saved[3], [&](scStream& s) { return cover2.LoadState(s); }));
    EXPECT_TRUE(check2.GetCloseRange());
    EXPECT_TRUE(sign2.GetReached());
    EXPECT_TRUE(pickup2.GetCloseRange());
    EXPECT_FALSE(pickup2.GetScorePicked()) << "not saved";
    EXPECT_TRUE(cover2.GetReached());

    // The same blocks without their last flag.
    for (size_t i = 0; i < std::size(saved); ++i) {
        SCOPED_TRACE(i);
        SavedPart cut = saved[i];
        // With one flag fewer than was saved, LoadState has to return false and not fill in a
        // value for it.
        --cut.flag_count;
        HSCheckPoint c;
        HSAnimalSign s;
        HSPickup p;
        CoverScoring v;
        // The order must match that of the saved blocks, since the same index picks the block and
        // the point that loads it.
        BaseObject* targets[] = {&c, &s, &p, &v};
        EXPECT_FALSE(LoadPart(cut, [&](scStream& stream) { return targets[i]->LoadState(stream); }));
    }
}

TEST(HunterSenseStateCorpus, TheFuzzCorpusHoldsTheSavedPointsAndEachLoads)
{
    for (const NamedInput& input : HunterSenseSaveSeeds()) {
        EXPECT_EQ(SyncSeedFile("hunter_sense_state", input.name, input.bytes), input.bytes) << input.name;
        SavedPart part;
        // The first byte of a seed chooses the kind of point and the rest is the saved block,
        // hence the offset of one.
        ASSERT_TRUE(DecodeSavedPart(input.bytes.data() + 1, input.bytes.size() - 1, part)) << input.name;
        std::unique_ptr<BaseObject> point = MakeHunterSensePoint(input.bytes[0]);
        ASSERT_NE(point, nullptr) << input.name;
        EXPECT_TRUE(LoadPart(part, [&](scStream& stream) { return point->LoadState(stream); })) << input.name;
    }
}

TEST(HunterSenseRecordCorpus, TheLevelRecordsSetThePropertiesAndACutRecordFails)
{
    ObjectStatics statics;
    // The committed files are compared with the generated seeds first, because the loads below
    // read the committed ones.
    for (const NamedInput& seed : HunterSenseRecordSeeds())
        EXPECT_EQ(SyncSeedFile("hunter_sense_record", seed.name, seed.bytes), seed.bytes) << seed.name;
    const auto load = [](BaseObject& point, const char* seed) {
        const std::vector<uint8_t> bytes = CommittedSeed("hunter_sense_record", seed);
        // The result is 0 when the whole record was loaded and another value when it failed.
        return LoadPlacedRecordFile(point, bytes.data(), bytes.size());
    };
    HSCheckPoint check;
    ASSERT_EQ(load(check, "check_point.qew"), 0);
    EXPECT_EQ(check.getRange(), 3.0f);
    EXPECT_EQ(check.getScore(), 60);
    EXPECT_EQ(check.GetHSType(), 2);
    // The record carries the placement as well as the properties.
    EXPECT_EQ(check.GetPosition().z, 5.0f);
    CoverScoring cover;
    ASSERT_EQ(load(cover, "cover.qew"), 0);
    EXPECT_EQ(cover.GetScore(), 130);
    EXPECT_EQ(cover.getRange(), 1.5f);
    EXPECT_EQ(cover.getAlertedRange_mul(), 0.25f);
    HSAnimalSign sign;
    ASSERT_EQ(load(sign, "animal_sign.qew"), 0);
    EXPECT_EQ(sign.getScore(), 40);
    HSPickup pickup;
    ASSERT_EQ(load(pickup, "pickup.qew"), 0);
    EXPECT_EQ(pickup.getScore(), 20);
    CoverScoring cut;
    // A record that ends early must be reported as a failure, not accepted with the values read so
    // far.
    EXPECT_NE(load(cut, "cut.qew"), 0);
}

}  // namespace
}  // namespace tvk::test
