// Placed points and the view trigger: the view cone of an actor's camera, VLCH points' radii and
// their list, spawn points' values, and the records of all three.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "files/ChunkFileValues.h"
#include "files/UChunkFile.h"
#include "foundation/scStream.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectTypes.h"
#include "scene/Camera.h"
#include "scene/SpawnPoint.h"
#include "scene/VLCHPoint.h"
#include "scene/ViewTrigger.h"
#include "support/FileRoots.h"
#include "support/HitFixtures.h"
#include "support/LevelFixture.h"
#include "support/SavedPart.h"

namespace tvk::test {
namespace {

using Strings = std::vector<std::string>;

// Actors whose camera is the given one (null: actors without a camera).
class ActorsWithCamera : public RecordingActors {
public:
    // Answers the same camera whoever asks, so a trigger that turns away a non-actor does so by
    // its own check and not for want of a camera.
    Camera* GetActorCamera(ControllableObject*) override { return camera; }
    Camera* camera = nullptr;
};

// An actor, its camera and a trigger at the origin linked to a listener that records the events.
// Tests move the actor and turn the camera; the camera's own position is never set, so the
// distance and the line of sight in the cases come from the actor's place.
class ViewTriggerTest : public ::testing::Test {
protected:
    ViewTriggerTest()
    {
        actors.camera = &camera;
        listener.SetID(100);
        trigger.SetID(101);
        // The link is made from both ends, 1 on the trigger's side and -1 on the listener's, each
        // naming the other by id; hence the ids are set first and LoadPhase2 comes after both.
        trigger.LinkObject(100, 1);
        listener.LinkObject(101, -1);
        trigger.LoadPhase2();
        trigger.SetEventToLinked(true);
        clipper.triggers = {&trigger};
        actor.SetObjectType(OT_ACTOR);
        // Looks along +z, so an actor at a negative z has the trigger straight ahead.
        Look(VECTOR3(0.0f, 0.0f, 1.0f), Camera::DEFAULT_FOV);
    }
    void Look(const VECTOR3& direction, float fov)
    {
        camera.SetDirection(direction);
        camera.SetFov(fov);
    }

    ObjectStatics statics;
    TriggerClipper clipper;
    ActorsWithCamera actors;
    Camera camera;
    TestObject listener;
    ViewTrigger trigger;  // at the origin, Range 8
    Walker actor;
};

TEST_F(ViewTriggerTest, SeenOnlyStrictlyInsideTheConeAndTheRange)
{
    struct Case {
        const char* name;
        VECTOR3 actor_at;
        VECTOR3 direction;
        float fov;
        bool seen;
    };
    // The half-angle is half the fov, 0.2 / 2 = 0.1, so the two angles lie 0.01 to either side of
    // the edge.
    const float inside = 0.09f, outside = 0.11f;  // off the axis of a cone of half-angle 0.1
    // The two limits differ: an actor at distance 8, equal to Range, still sees the trigger, but
    // one exactly on the cone's edge does not, as the row with fov 0 shows. At distance 0 there is
    // no direction to compare, so the answer is no. The last two rows stand 5 away, well within
    // Range, so only the angle decides.
    const Case cases[] = {
        {"ahead", {0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 1.0f}, Camera::DEFAULT_FOV, true},
        {"|d| = 0", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, Camera::DEFAULT_FOV, false},
        {"the cone's edge (fov 0, straight ahead)", {0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 1.0f}, 0.0f, false},
        {"at Range", {0.0f, 0.0f, -8.0f}, {0.0f, 0.0f, 1.0f}, Camera::DEFAULT_FOV, true},
        {"beyond Range", {0.0f, 0.0f, -8.01f}, {0.0f, 0.0f, 1.0f}, Camera::DEFAULT_FOV, false},
        {"looking away", {0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, -1.0f}, Camera::DEFAULT_FOV, false},
        {"a long direction is normalised", {0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 3.0f}, 0.2f, true},
        {"just inside", {-5.0f * std::sin(inside), 0.0f, -5.0f * std::cos(inside)}, {0.0f, 0.0f, 1.0f}, 0.2f, true},
        {"just outside", {-5.0f * std::sin(outside), 0.0f, -5.0f * std::cos(outside)}, {0.0f, 0.0f, 1.0f}, 0.2f, false},
    };
    for (const Case& c : cases) {
        actor.MoveTo(c.actor_at);
        Look(c.direction, c.fov);
        EXPECT_EQ(trigger.IsInActiveRange(&actor), c.seen) << c.name;
    }
}

TEST_F(ViewTriggerTest, OnlyAnActorWithACameraOfAnEnabledTriggerEnters)
{
    actor.MoveTo(VECTOR3(0.0f, 0.0f, -5.0f));
    // Shows that the starting position is seen, so that each refusal below comes from the one
    // thing changed before it.
    ASSERT_TRUE(trigger.IsInActiveRange(&actor));
    EXPECT_FALSE(trigger.IsInActiveRange(static_cast<ControllableObject*>(nullptr)));

    // Stands where the actor stands and differs only in its type.
    Walker other;
    other.SetObjectType(OT_ANIMAL);
    other.MoveTo(VECTOR3(0.0f, 0.0f, -5.0f));
    EXPECT_FALSE(trigger.IsInActiveRange(&other)) << "a non-actor, even with a camera on offer";

    actors.camera = nullptr;
    EXPECT_FALSE(trigger.IsInActiveRange(&actor)) << "an actor without a camera";
    actors.camera = &camera;
    ActorSeam::Install(nullptr);
    EXPECT_FALSE(trigger.IsInActiveRange(&actor)) << "no actors installed";
    // Put back before the last check; without it the trigger would be refused for the missing
    // actors and not for being disabled.
    ActorSeam::Install(&actors);

    trigger.Enable(false);
    EXPECT_FALSE(trigger.IsInActiveRange(&actor)) << "disabled";
}

TEST_F(ViewTriggerTest, TurningAwayLeavesAndLookingBackEntersAgain)
{
    actor.MoveTo(VECTOR3(0.0f, 0.0f, -5.0f));
    // A step of no time: the actor does not move, but entering and leaving are worked out again.
    // Each step follows one change of view and so gives one event.
    actor.AdvanceTime(0.0f);
    Look(VECTOR3(0.0f, 0.0f, -1.0f), Camera::DEFAULT_FOV);
    actor.AdvanceTime(0.0f);
    Look(VECTOR3(0.0f, 0.0f, 1.0f), Camera::DEFAULT_FOV);
    actor.AdvanceTime(0.0f);
    EXPECT_EQ(listener.events, (Strings{"OnEnter", "OnLeave", "OnEnter"}));
    // One, not two: leaving took the actor out of the count before it entered again.
    EXPECT_EQ(trigger.GetInsideCount(), 1u);
}

TEST_F(ViewTriggerTest, TheSaveStateRebuildsTheVolumeFromTheLoadedRange)
{
    trigger.SetRange(12.0f);
    const SavedPart part = SavePart([&](scStream& s) { return trigger.SaveState(s); });
    ViewTrigger loaded;
    ASSERT_TRUE(LoadPart(part, [&](scStream& s) { return loaded.LoadState(s); }));
    EXPECT_FLOAT_EQ(loaded.GetRange(), 12.0f);
    // The box is the cube that fits inside the sphere of the Range: 12 / sqrt(3) is about 6.928,
    // and its corners are 12 away. A volume left over from the default Range 8 would give about
    // 4.619.
    EXPECT_NEAR(loaded.GetBoundingVolume()->max.x, 12.0f / std::sqrt(3.0f), 1e-4f);
}

TEST(ScenePoints, TheFactoryMakesEachKindUnderItsName)
{
    ObjectStatics statics;
    // The classes must be registered before an object can be made from its type id.
    ObjectFactory::getInstance().registerObjects();
    struct Case {
        uint32_t type;
        const char* type_name;
    };
    // A view trigger names its type as its base class does.
    const Case cases[] = {{OT_VIEW_TRIGGER, "BaseTrigger"}, {OT_VLCH_POINT, "VLCHPoint"}, {OT_SPAWNPOINT, "SpawnPoint"}};
    for (const Case& c : cases) {
        std::unique_ptr<BaseObject> object(BaseObject::CreateObjectFromType(c.type));
        ASSERT_NE(object, nullptr) << c.type_name;
        // The id is what tells a view trigger from a plain base trigger here, since both answer
        // the same type name.
        EXPECT_EQ(object->GetType(), c.type);
        EXPECT_STREQ(object->getObjTypeName(), c.type_name);
    }
}

TEST(ScenePoints, VlchRadiiKeepSafeRadiusBelowMaxPlayerDistance)
{
    ObjectStatics statics;
    VLCHPoint point;
    EXPECT_FLOAT_EQ(point.GetSafeRadius(), 3.0f);
    EXPECT_FLOAT_EQ(point.GetMaxPlayerDistance(), 6.0f);
    point.SetSafeRadius(8.0f);
    // A safe radius of 8 passes the maximum of 6, so the maximum is pushed to 0.1 above it.
    EXPECT_FLOAT_EQ(point.GetMaxPlayerDistance(), 8.1f);
    point.SetMaxPlayerDistance(2.0f);
    // It works the other way too: lowering the maximum to 2 pulls the safe radius from 8 down to
    // 1.9. The value just set wins and the other one gives way.
    EXPECT_FLOAT_EQ(point.GetSafeRadius(), 1.9f);
    EXPECT_FLOAT_EQ(point.GetMaxPlayerDistance(), 2.0f);
    point.SetSafeRadius(2.0f);
    EXPECT_FLOAT_EQ(point.GetMaxPlayerDistance(), 2.0f) << "an equal radius changes nothing else";

    // The property table's setters follow the same rule.
    struct TableVlch : VLCHPoint {
        using VLCHPoint::GetPropertyTable;
    } by_table;
    PropertyValueText value{"SafeRadius", ORRIM_PROPERTY_FLOAT, "8"};
    // Starts from the defaults 3 and 6 and stores only SafeRadius, as text. The maximum still
    // moves to 8.1, so the table goes through the same rule and does not write the field directly.
    by_table.GetPropertyTable().setValues(&value, 1);
    EXPECT_FLOAT_EQ(by_table.GetMaxPlayerDistance(), 8.1f);
}

TEST(ScenePoints, TheListHoldsLivePointsInConstructionOrder)
{
    ObjectStatics statics;
    // A reference, not a copy, so the list shows the points made and destroyed below.
    const SimpleListDynamic<VLCHPoint*, 4, 0>& all = *VLCHPoint::GetAllPoints();
    // Counts from what is already there, so the test does not depend on an empty list.
    const int before = all.GetCount();
    auto first = std::make_unique<VLCHPoint>();
    auto second = std::make_unique<VLCHPoint>();
    auto third = std::make_unique<VLCHPoint>();
    // Destroying a point takes it out of the list without leaving a hole: the third one is then
    // found right after the first.
    second.reset();
    ASSERT_EQ(all.GetCount(), before + 2);
    EXPECT_EQ(all[before], first.get());
    EXPECT_EQ(all[before + 1], third.get());
}

TEST(ScenePoints, ActivatingAVlchPointFiresNoEvent)
{
    ObjectStatics statics;
    TestObject listener;
    VLCHPoint point;
    listener.SetID(100);
    point.SetID(101);
    point.LinkObject(100, 1);
    listener.LinkObject(101, -1);
    // The same linking as for the view trigger, with events switched on, so the silence comes from
    // the point itself and not from a missing link.
    point.LoadPhase2();
    point.SetEventToLinked(true);
    point.Activate();
    point.Deactivate();
    EXPECT_TRUE(listener.events.empty());
}

// Writes each object's record as an "Object" chunk of its id; cut after the base object's part
// when `truncated`.
void WriteRecords(const char* path, std::initializer_list<BaseObject*> objects, bool truncated = false)
{
    UChunkFile file(path, CFM_WRITE);
    for (BaseObject* object : objects) {
        ASSERT_TRUE(file.CreateChunk("Object", object->GetID()));
        // The qualified call bypasses virtual dispatch, so only the base part is written whatever
        // the object's class; the chunk itself is still closed properly.
        if (truncated) object->BaseObject::Save(&file, 42, nullptr);
        else object->Save(&file, 42, nullptr);
        ASSERT_TRUE(file.CloseChunk());
    }
    // The file has to be complete and closed before the tests open the same path for reading.
    ASSERT_TRUE(file.CloseChunkFile());
}

TEST(ScenePoints, RecordsRoundTrip)
{
    FileRoots roots;
    ObjectStatics statics;
    const char* path = "points.qew";
    VLCHPoint vlch;
    vlch.SetID(10);
    // Neither setter disturbs the other value: 11.5 is above the default safe radius 3, and 4.25
    // stays below 11.5. So both values come back as they were set.
    vlch.SetMaxPlayerDistance(11.5f);
    vlch.SetSafeRadius(4.25f);
    SpawnPoint spawn;
    spawn.SetID(11);
    // A negative team, so that a record which lost the sign would be noticed.
    spawn.SetTeam(-3);
    spawn.SetGameMode(7);
    ViewTrigger view;
    view.SetID(12);
    view.SetRange(20.0f);
    view.SetTriggerOnce(true);
    WriteRecords(path, {&vlch, &spawn, &view});

    // The records are read in the order they were written, each found by name and id and loaded
    // into a new object with the same 42 that was passed when saving.
    UChunkFile file(path, CFM_READ);
    VLCHPoint vlch_back;
    ASSERT_TRUE(file.OpenChunk("Object", 10, COT_NAME_AND_ID));
    // LoadPhase1 answers 0 for success and anything else for failure, the reverse of the bool
    // answers around it.
    ASSERT_EQ(vlch_back.LoadPhase1(&file, 42), 0);
    EXPECT_FLOAT_EQ(vlch_back.GetSafeRadius(), 4.25f);
    EXPECT_FLOAT_EQ(vlch_back.GetMaxPlayerDistance(), 11.5f);
    SpawnPoint spawn_back;
    ASSERT_TRUE(file.OpenChunk("Object", 11, COT_NAME_AND_ID));
    ASSERT_EQ(spawn_back.LoadPhase1(&file, 42), 0);
    EXPECT_EQ(spawn_back.GetTeam(), -3);
    EXPECT_EQ(spawn_back.GetGameMode(), 7u);
    ViewTrigger view_back;
    ASSERT_TRUE(file.OpenChunk("Object", 12, COT_NAME_AND_ID));
    ASSERT_EQ(view_back.LoadPhase1(&file, 42), 0);
    EXPECT_FLOAT_EQ(view_back.GetRange(), 20.0f);
    EXPECT_TRUE(view_back.GetTriggerOnce());
}

TEST(ScenePoints, ATruncatedRecordIsRefused)
{
    FileRoots roots;
    ObjectStatics statics;
    const char* path = "truncated.qew";
    // Each kind's record cut after the base object's part: the placement is missing.
    VLCHPoint vlch;
    vlch.SetID(10);
    SpawnPoint spawn;
    spawn.SetID(11);
    ViewTrigger view;
    view.SetID(12);
    WriteRecords(path, {&vlch, &spawn, &view}, true);
    UChunkFile file(path, CFM_READ);
    VLCHPoint vlch_back;
    ASSERT_TRUE(file.OpenChunk("Object", 10, COT_NAME_AND_ID));
    // The chunk is found, so the refusal comes from the contents. The following records must still
    // open after one has been refused.
    EXPECT_NE(vlch_back.LoadPhase1(&file, 42), 0);
    SpawnPoint spawn_back;
    ASSERT_TRUE(file.OpenChunk("Object", 11, COT_NAME_AND_ID));
    EXPECT_NE(spawn_back.LoadPhase1(&file, 42), 0);
    ViewTrigger view_back;
    ASSERT_TRUE(file.OpenChunk("Object", 12, COT_NAME_AND_ID));
    EXPECT_NE(view_back.LoadPhase1(&file, 42), 0);
}

}  // namespace
}  // namespace tvk::test
