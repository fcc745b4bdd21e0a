// Splines: the pace along the path, its end, child points (speed, trigger, sync, rotation), the
// path queries, the record and the save state.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "foundation/scStream.h"
#include "objects/ObjectTypes.h"
#include "scene/Spline.h"
#include "scene/SplinePoints.h"
#include "files/UChunkFile.h"
#include "objects/ObjectFactory.h"
#include "support/FileRoots.h"
#include "support/MemberRows.h"
#include "support/SavedPart.h"
#include "support/SceneFixture.h"
#include "support/ScriptFixture.h"

namespace {

using tvk::test::SceneWorld;

// The object a spline carries: it records the events it is sent.
class CarriedProbe : public TransformObject {
public:
    // Recorded first, then passed on, so the probe still behaves as an ordinary TransformObject.
    bool OnEvent(const char* event, scClass* sender) override
    {
        events.emplace_back(event);
        return TransformObject::OnEvent(event, sender);
    }
    // Counts exact names only, adding 0 or 1 for each recorded event.
    int Count(const std::string& event) const
    {
        int n = 0;
        for (const std::string& e : events) n += e == event;
        return n;
    }
    std::vector<std::string> events;
};

// Links are kept on both sides.
void Link(BaseObject* from, BaseObject* to)
{
    // Links go by ID, so both objects must already have one; Place sees to that.
    from->LinkObject(to->GetID(), BaseObject::CONST_LINK_DIR_OUT);
    to->LinkObject(from->GetID(), BaseObject::CONST_LINK_DIR_IN);
}

// No rotation, only a translation, so the carried object starts with its axes along the world's.
MATRIX4 At(const VECTOR3& position)
{
    MATRIX4 m = MATRIX4::IdentityMatrix;
    m.SetTranslation(position);
    return m;
}

// Builds splines in a world in a fixed order: NewSpline lays the control points, AddChild puts
// further points on the path, and Start resolves the lot and sets it running. The spline refers to
// its points by ID until Start calls LoadPhase2, so points have to be added before that. The rig
// frees nothing; a test deletes what it removes from the world.
class SplineRig {
public:
    explicit SplineRig(SceneWorld& scene) : m_scene(scene) {}

    // The control points enter the ID list in path order. The spline is left inactive, so it does
    // not run before Start has given it an object to carry.
    Spline* NewSpline(const std::vector<VECTOR3>& controls, bool master = true)
    {
        auto* spline = Place(new Spline(), VECTOR3(0, 0, 0));
        spline->setIsMaster(master);
        spline->setActive(false);
        // Handles a third of the chord towards the neighbours: straight stretches are then run
        // through at an even parameter.
        for (size_t i = 0; i < controls.size(); ++i) {
            auto* point = Place(new spControlPoint(), controls[i]);
            // Handles are offsets from their point, not positions. For controls at x = 0 and x =
            // 10 the first point's out handle is 3.33 and the second's in handle is -3.33. The
            // curve then runs through 0, 3.33, 6.67 and 10, which makes x equal to 10t. The outer
            // handles at both ends are zero, as there is no neighbour there.
            const VECTOR3 in = i > 0 ? (controls[i - 1] - controls[i]) * (1.0f / 3.0f) : VECTOR3(0, 0, 0);
            const VECTOR3 out = i + 1 < controls.size() ? (controls[i + 1] - controls[i]) * (1.0f / 3.0f) : VECTOR3(0, 0, 0);
            point->SetHandles(in, out);
            spline->GetPointIds().Add(point->GetID());
        }
        return spline;
    }
    // The segment and the parameter say where the point sits on the path, so its own position can
    // stay at the origin. Its ID goes into the same list as the control points.
    template <class P>
    P* AddChild(Spline* spline, int segment, float parameter)
    {
        auto* point = Place(new P(), VECTOR3(0, 0, 0));
        point->SetSegmentIndex(segment);
        point->SetSegmentParameter(parameter);
        spline->GetPointIds().Add(point->GetID());
        return point;
    }
    // Resolves the points, links the carried object and starts the spline.
    CarriedProbe* Start(Spline* spline)
    {
        auto* probe = Place(new CarriedProbe(), VECTOR3(0, 0, 0));
        spline->LoadPhase2();
        Link(spline, probe);
        spline->setActive(true);
        // Initialize comes last: by then the points are resolved, the probe is linked and the
        // spline is active. The probe gets its OnSplineActivate during this start.
        spline->Initialize();
        return probe;
    }
    // The ID is made before the object enters the world, so links and point lists can use it as
    // soon as this returns.
    template <class T>
    T* Place(T* object, const VECTOR3& position)
    {
        object->GenerateID();
        object->SetCurrentMatrix(At(position));
        m_scene.world.AddObjectToWorld(object, false);
        return object;
    }

private:
    // Held by reference, so the scene has to outlive the rig.
    SceneWorld& m_scene;
};

class SplineTest : public ::testing::Test {
protected:
    // Set in the constructor, and so ahead of any GenerateID in a test body.
    SplineTest() { BaseObject::SetHasValidID(true); }

    SceneWorld scene;
    // Declared after the scene, whose reference it takes.
    SplineRig rig{scene};
    // A single segment 10 units long, so a parameter of 0.5 means 5 units along the path.
    const std::vector<VECTOR3> line{VECTOR3(0, 0, 0), VECTOR3(10, 0, 0)};
};

// The frame count is an upper limit: the loop stops as soon as the spline turns itself off. 200
// frames of 0.1 s are 20 s, twice what the 10 units need at one unit a second.
void Advance(Spline* spline, int frames, float dt = 0.1f)
{
    for (int i = 0; i < frames && spline->IsActive(); ++i) spline->AdvanceTime(dt);
}

TEST_F(SplineTest, WithoutSpeedPointsTheObjectTravelsOneUnitASecond)
{
    Spline* spline = rig.NewSpline(line);
    CarriedProbe* probe = rig.Start(spline);
    EXPECT_EQ(probe->Count("OnSplineActivate"), 1);
    Advance(spline, 20);
    // 20 frames of 0.1 s are 2 s, so 2 units at the default pace.
    EXPECT_NEAR(spline->GetDistanceTravelled(), 2.0f, 0.02f);
    EXPECT_NEAR(probe->GetCurrentMatrix().GetTranslation().x, 2.0f, 0.02f);
    // The object's z axis is its forward axis, and here the path runs along x.
    EXPECT_NEAR(probe->GetCurrentMatrix().GetZVector().x, 1.0f, 1e-5f) << "it faces along the path";
}

TEST_F(SplineTest, SpeedPointsStartAtAMinimumAndEaseByDistance)
{
    Spline* spline = rig.NewSpline(line);
    rig.AddChild<spSpeedPoint>(spline, 0, 0.5f)->setSpeed(4.0f);
    rig.Start(spline);
    EXPECT_FLOAT_EQ(spline->GetSpeed(), Spline::MIN_SPEED);
    Advance(spline, 1);
    // One frame of 0.1 s covers about 0.01 units, which is the minimum speed of about 0.1 at work
    // and not the point's 4.
    EXPECT_NEAR(spline->GetDistanceTravelled(), 0.01f, 1e-3f);
    float last = spline->GetSpeed();
    // Speed grows with distance, and at a low speed little distance is covered, so after about 3 s
    // the object has sped up but is still far from 4. The comparison allows equal speeds but never
    // a drop.
    for (int i = 0; i < 30; ++i) {
        Advance(spline, 1);
        EXPECT_GE(spline->GetSpeed(), last);
        last = spline->GetSpeed();
    }
    EXPECT_GT(last, 0.2f);
    EXPECT_LT(last, 4.0f);
}

TEST_F(SplineTest, TheRunEndsJustShortOfTheLastPoint)
{
    Spline* spline = rig.NewSpline(line);
    CarriedProbe* probe = rig.Start(spline);
    Advance(spline, 200);
    EXPECT_FALSE(spline->IsActive());
    EXPECT_EQ(probe->Count("OnSplineDeactivate"), 1);
    // The last step stops short of the end, so the position is checked as a range and not as
    // exactly 10.
    const float x = probe->GetCurrentMatrix().GetTranslation().x;
    EXPECT_LT(x, 10.0f);
    EXPECT_GT(x, 9.0f);
}

TEST_F(SplineTest, ATriggerOnceFiresOncePerLevel)
{
    Spline* spline = rig.NewSpline(line);
    auto* trigger = rig.AddChild<spTriggerPoint>(spline, 0, 0.1f);
    trigger->setTrigger_once(true);
    trigger->setAuto_activate(true);
    auto* target = rig.Place(new CarriedProbe(), VECTOR3(0, 0, 0));
    // The target hangs on the trigger point and not on the spline, so the activations it counts
    // come from the point. The probe that Start creates is a different object.
    Link(trigger, target);
    rig.Start(spline);
    Advance(spline, 200);
    // The count is kept instead of being compared with a fixed number; what matters is that the
    // second run adds nothing to it.
    const int fired = target->Count("OnActivate");
    EXPECT_GT(fired, 0);
    EXPECT_EQ(spline->GetNextTriggerPoint(), 1);
    // Firing a once-only point switches it off, and that is what silences it on the second run.
    EXPECT_FALSE(trigger->getEnabled());
    // The first run has ended by now, so this starts the spline again from the beginning.
    spline->Activate();  // a second run over the same point
    Advance(spline, 200);
    EXPECT_EQ(target->Count("OnActivate"), fired);
    // The index moves past a disabled point too, so a spent trigger does not hold up the points
    // behind it.
    EXPECT_EQ(spline->GetNextTriggerPoint(), 1) << "passed all the same";
}

TEST_F(SplineTest, ASlaveReachesItsSyncPointWithItsMaster)
{
    // The sync points share ID 7 but lie at different distances: 9 units on the old master, 5 on
    // the new one and 15 on the slave. Where the new master stands when the slave arrives
    // therefore shows which of the two was followed.
    Spline* old_master = rig.NewSpline({VECTOR3(0, 0, 5), VECTOR3(10, 0, 5)});
    rig.AddChild<spSyncPoint>(old_master, 0, 0.9f)->setSync_id(7);
    Spline* master = rig.NewSpline({VECTOR3(0, 0, 10), VECTOR3(10, 0, 10)});
    rig.AddChild<spSyncPoint>(master, 0, 0.5f)->setSync_id(7);
    Spline* slave = rig.NewSpline({VECTOR3(0, 0, 0), VECTOR3(30, 0, 0)}, false);
    rig.AddChild<spSyncPoint>(slave, 0, 0.5f)->setSync_id(7);
    rig.Start(old_master);
    rig.Start(master);
    rig.Start(slave);
    ASSERT_EQ(slave->GetMasterSpline(), master) << "the latest master in the world wins";
    // The loop ends when the slave's index passes its only sync point. The master needs about 100
    // frames of 0.05 s for its 5 units, so 200 leaves room. It is advanced first, so that the
    // slave works from the master's position in the same frame.
    for (int i = 0; i < 200 && slave->GetNextSyncPoint() == 0; ++i) {
        master->AdvanceTime(0.05f);
        slave->AdvanceTime(0.05f);
    }
    EXPECT_NEAR(master->GetDistanceTravelled(), 5.0f, 0.3f);
    // In the time the master covers 5 units the slave has covered 15, three times its usual pace.
    EXPECT_NEAR(slave->GetDistanceTravelled(), 15.0f, 0.6f);
}

TEST_F(SplineTest, AMasterThatIsGoneLeavesTheSlaveAtItsOwnPace)
{
    Spline* master = rig.NewSpline(line);
    Spline* slave = rig.NewSpline({VECTOR3(0, 0, 3), VECTOR3(10, 0, 3)}, false);
    rig.Start(master);
    CarriedProbe* probe = rig.Start(slave);
    ASSERT_EQ(slave->GetMasterSpline(), master);
    // After the removal and the delete the slave must not hold on to the old pointer.
    scene.world.RemoveObjectFromWorld(master, true);
    delete master;
    EXPECT_EQ(slave->GetMasterSpline(), nullptr);
    Advance(slave, 10);
    // 10 frames of 0.1 s at one unit a second: the slave is back at the pace of a spline without a
    // master.
    EXPECT_NEAR(slave->GetDistanceTravelled(), 1.0f, 0.02f);
    scene.world.RemoveObjectFromWorld(probe, true);
    delete probe;
    EXPECT_EQ(slave->GetMovedObject(), nullptr);
    // The same number of frames again, but the distance stays at 1.0 because there is no object
    // left to move.
    Advance(slave, 10);
    EXPECT_NEAR(slave->GetDistanceTravelled(), 1.0f, 0.02f) << "nothing to carry: no step";
}

TEST_F(SplineTest, RotationPointEasing)
{
    spRotationPoint smooth;
    spRotationPoint sharp;
    // The first point sits at the start of segment 0 and the second in segment 1, which gives the
    // two a distance to blend over. The position in the cases is the share of that distance.
    smooth.SetSegmentParameter(0.0f);
    sharp.SetSegmentIndex(1);
    sharp.setSmooth(false);
    struct Case {
        const spRotationPoint* prev;
        const spRotationPoint* next;
        float position;
        float expected;
    };
    // This is 0.5 - 0.5 * cos(45 degrees), about 0.146, where a linear blend would give 0.25.
    const float eased_quarter = 0.5f - 0.5f * std::cos(0.25f * 3.14159265f);
    // The previous point decides the easing of the first half and the next point that of the
    // second. Without a previous point the blend starts at the beginning of the path. With both
    // points in one place there is no distance to divide by, so the answer is 1.
    const Case cases[] = {
        {&smooth, &sharp, 0.25f, eased_quarter},  // eased in over the first half
        {&smooth, &sharp, 0.5f, 0.5f},            // the halves meet
        {&smooth, &sharp, 0.75f, 0.75f},          // linear over the second
        {nullptr, &sharp, 0.75f, 0.75f},
        {&smooth, &smooth, 0.0f, 1.0f},           // both at one place: the turn is done
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Spline::RotationPointBlend(c.prev, c.next, c.position), c.expected, 1e-5f) << c.position;
}

TEST_F(SplineTest, RotationPointsTurnTheCarriedObject)
{
    Spline* spline = rig.NewSpline(line);
    // A quarter turn about y, reached halfway along the path and kept up to its end.
    rig.AddChild<spRotationPoint>(spline, 0, 0.5f)->SetRotation(VECTOR3(0, 90, 0));
    CarriedProbe* probe = rig.Start(spline);
    Advance(spline, 200);
    // Unturned, the forward axis would lie along x. After the turn it lies along z, and the
    // absolute value leaves open which way it points.
    EXPECT_NEAR(std::fabs(probe->GetCurrentMatrix().GetZVector().z), 1.0f, 1e-3f) << "turned a quarter";
}

TEST_F(SplineTest, AVerticalStretchKeepsTheLastRightAxis)
{
    // Straight up is the awkward case: a right axis taken from the world's up and the direction of
    // travel would have no length.
    Spline* spline = rig.NewSpline({VECTOR3(0, 0, 0), VECTOR3(0, 10, 0)});
    CarriedProbe* probe = rig.Start(spline);
    Advance(spline, 5);
    const MATRIX4& m = probe->GetCurrentMatrix();
    EXPECT_EQ(m.GetXVector().x, 1.0f) << "world x at first, not a zero row";
    // The up row must be of unit length too, since a zero right axis would spoil it.
    EXPECT_NEAR(mtLength(m.GetYVector()), 1.0f, 1e-5f);
}

TEST_F(SplineTest, StartMoveAlongSplineBackwardsStartsAtTheLastPoint)
{
    // Five control points make four segments, 0 to 3. Only the last has y = 1, so the returned
    // position shows which end was taken.
    Spline* spline = rig.NewSpline({VECTOR3(0, 0, 0), VECTOR3(1, 0, 0), VECTOR3(2, 0, 0), VECTOR3(3, 0, 0), VECTOR3(4, 1, 0)});
    // The path queries need the points resolved but no carried object, so Start is not used here.
    spline->LoadPhase2();
    VECTOR3 position;
    ASSERT_TRUE(spline->StartMoveAlongSpline(false, position));
    EXPECT_EQ(spline->GetCurrentSegment(), 3);
    EXPECT_EQ(spline->GetCurrentParameter(), 1.0f);
    EXPECT_EQ(position.y, 1.0f);
    // The negative argument runs the path backwards, so x falls below the 4 it started from.
    EXPECT_TRUE(spline->MoveAlongSpline(0.1f, -1.0f, position));
    EXPECT_LT(position.x, 4.0f);
}

TEST_F(SplineTest, TheClosestPointIsFoundOnlyWithinItsRange)
{
    Spline* spline = rig.NewSpline(line);
    spline->LoadPhase2();
    struct Case {
        float distance;
        bool found;
    };
    // The limit lies between these two distances. The query is level with the middle of the line,
    // so its z alone is the distance to the path.
    for (const Case& c : {Case{3000.0f, true}, Case{3200.0f, false}}) {
        const VECTOR3 query(5.0f, 0.0f, c.distance);
        VECTOR3 closest;
        int segment = -1;
        float t = -1.0f;
        // The last two results are optional, and null leaves them out.
        EXPECT_EQ(spline->GetClosestPointOnSpline(query, closest, segment, t, nullptr, nullptr), c.found) << c.distance;
        if (c.found) EXPECT_EQ(closest.z, 0.0f) << "on the path";
        else EXPECT_EQ(closest.z, c.distance) << "the query point stands";
    }
}

TEST_F(SplineTest, AControlPointMadeWithoutARecordHasZeroHandles)
{
    // Made directly, with nothing loaded or set, so the values seen are the constructor's own.
    spControlPoint point;
    EXPECT_EQ(point.GetInHandle().x, 0.0f);
    EXPECT_EQ(point.GetInHandle().y, 0.0f);
    EXPECT_EQ(point.GetOutHandle().z, 0.0f);
    EXPECT_STREQ(point.getObjTypeName(), "spControlPoint");
    EXPECT_EQ(point.GetType(), uint32_t(OT_SPLINE_CONTROL_POINT));
}

TEST_F(SplineTest, SaveAndLoadMidRunContinueTheSameWay)
{
    Spline* spline = rig.NewSpline(line);
    // With a speed point the pace changes during the run, so the current speed has to be part of
    // the saved state as well as the distance.
    rig.AddChild<spSpeedPoint>(spline, 0, 0.6f)->setSpeed(3.0f);
    CarriedProbe* probe = rig.Start(spline);
    Advance(spline, 15);
    bool ok = false;
    const tvk::test::SavedPart saved = tvk::test::SavePart([&](scStream& s) { return spline->SaveState(s); }, &ok);
    ASSERT_TRUE(ok);
    // These 10 frames after the save give the reference. The load then takes the same spline back
    // to the saved moment.
    Advance(spline, 10);
    const float expected = spline->GetDistanceTravelled();
    const float expected_x = probe->GetCurrentMatrix().GetTranslation().x;

    ASSERT_TRUE(tvk::test::LoadPart(saved, [&](scStream& s) { return spline->LoadState(s); }));
    EXPECT_TRUE(spline->IsActive());
    // The carried object has to be found again by the load, as the saved bytes are all it has to
    // go on.
    EXPECT_EQ(spline->GetMovedObject(), probe);
    // The frame count must equal that of the reference run, or the distances could not agree.
    Advance(spline, 10);
    EXPECT_FLOAT_EQ(spline->GetDistanceTravelled(), expected);
    EXPECT_FLOAT_EQ(probe->GetCurrentMatrix().GetTranslation().x, expected_x);
}

}  // namespace

namespace {

class SplineScriptTest : public ::testing::Test {
protected:
    // The body runs after the members are built, so the runtime already exists when the class is
    // declared, and no script has run yet.
    SplineScriptTest() { Spline::DeclareScriptClass(); }

    tvk::test::ObjectStatics statics;
    tvk::test::ScriptRuntime runtime;
};

TEST_F(SplineScriptTest, SetMovedObjectTakesOnlyATransformObject)
{
    Spline spline;
    spline.SetID(1);
    // The scripts below reach the objects by the names given here.
    spline.SetName("path");
    TransformObject box;
    box.SetID(2);
    box.SetName("box");
    tvk::test::TestObject plain;
    plain.SetID(3);
    plain.SetName("plain");
    EXPECT_EQ(runtime.Eval("path:SetMovedObject(box)"), "");
    EXPECT_EQ(spline.GetMovedObject(), &box);
    // This is a real object but of the wrong class, while the 5 further down is no object at all.
    // Both must be refused with the same message.
    const std::string refused = runtime.Eval("path:SetMovedObject(plain)");
    EXPECT_NE(refused.find("SetMovedObject: Wrong parameter, expected TranformObject!"), std::string::npos) << refused;
    EXPECT_NE(runtime.Eval("path:SetMovedObject(5)").find("expected TranformObject"), std::string::npos);
    // A refused call leaves the earlier object in place.
    EXPECT_EQ(spline.GetMovedObject(), &box);
}

}  // namespace

namespace {

TEST(SplineRecord, TheFactoryMakesTheSplineAndItsFivePoints)
{
    tvk::test::ObjectStatics statics;
    // Registration comes first, since the factory can only make types it knows.
    ObjectFactory::getInstance().registerObjects();
    struct Case {
        uint32_t type;
        const char* name;
    };
    const Case cases[] = {{OT_SPLINE, "Spline"},
                          {OT_SPLINE_CONTROL_POINT, "spControlPoint"},
                          {OT_SPLINE_SPEED_POINT, "spSpeedPoint"},
                          {OT_SPLINE_SYNC_POINT, "spSyncPoint"},
                          {OT_SPLINE_TRIGGER_POINT, "spTriggerPoint"},
                          {OT_SPLINE_ROTATION_POINT, "spRotationPoint"}};
    for (const Case& c : cases) {
        std::unique_ptr<BaseObject> object(BaseObject::CreateObjectFromType(c.type));
        ASSERT_NE(object, nullptr) << c.name;
        // The number asked for must also be the one the object reports, which would catch two
        // types registered crosswise.
        EXPECT_EQ(object->GetType(), c.type);
        EXPECT_STREQ(object->getObjTypeName(), c.name);
    }
}

TEST(SplineRecord, RecordsRoundTripAndARecordOfAnotherKindIsRefused)
{
    tvk::test::FileRoots roots;
    tvk::test::ObjectStatics statics;
    const char* path = "spline.qew";
    Spline spline;
    spline.SetID(10);
    // No object with ID 13 is ever written. That does no harm, because LoadPhase1 only reads the
    // IDs and does not look the points up.
    for (uint32_t id : {11u, 12u, 13u}) spline.GetPointIds().Add(id);
    spControlPoint control;
    control.SetID(11);
    control.SetHandles(VECTOR3(-1, 0, 2), VECTOR3(1, 0.5f, -2));
    spSpeedPoint speed;
    speed.SetID(12);
    speed.SetSegmentIndex(3);
    speed.SetSegmentParameter(0.25f);
    speed.SetPathDistance(7.5f);
    {
        UChunkFile file(path, CFM_WRITE);
        // Each object gets a chunk of its own, found again by its ID. The version, 42, is the same
        // for writing and reading.
        for (BaseObject* object : std::initializer_list<BaseObject*>{&spline, &control, &speed}) {
            ASSERT_TRUE(file.CreateChunk("Object", object->GetID()));
            object->Save(&file, 42, nullptr);
            ASSERT_TRUE(file.CloseChunk());
        }
        ASSERT_TRUE(file.CloseChunkFile());
    }
    UChunkFile file(path, CFM_READ);
    // The originals give up their IDs before the copies load, as the copies are read from chunks
    // with those same IDs.
    spline.SetID(BaseObject::NO_ID);
    control.SetID(BaseObject::NO_ID);
    speed.SetID(BaseObject::NO_ID);
    Spline spline_back;
    ASSERT_TRUE(file.OpenChunk("Object", 10, COT_NAME_AND_ID));
    // LoadPhase1 returns 0 for success.
    ASSERT_EQ(spline_back.LoadPhase1(&file, 42), 0);
    ASSERT_EQ(spline_back.GetPointIds().GetCount(), 3);
    EXPECT_EQ(spline_back.GetPointIds()[2], 13u);
    spControlPoint control_back;
    ASSERT_TRUE(file.OpenChunk("Object", 11, COT_NAME_AND_ID));
    ASSERT_EQ(control_back.LoadPhase1(&file, 42), 0);
    // The in and out handles hold different numbers, so swapped handles or components would be
    // noticed.
    EXPECT_EQ(control_back.GetInHandle().z, 2.0f);
    EXPECT_EQ(control_back.GetOutHandle().y, 0.5f);
    spSpeedPoint speed_back;
    ASSERT_TRUE(file.OpenChunk("Object", 12, COT_NAME_AND_ID));
    ASSERT_EQ(speed_back.LoadPhase1(&file, 42), 0);
    EXPECT_EQ(speed_back.GetSegmentIndex(), 3);
    EXPECT_EQ(speed_back.GetSegmentParameter(), 0.25f);
    EXPECT_EQ(speed_back.GetPathDistance(), 7.5f);

    // A record whose arrays are not a spline's: refused, not read past.
    UChunkFile again(path, CFM_READ);
    // Chunk 11 holds the control point, so the spline is given a record of the right chunk name
    // but the wrong contents.
    ASSERT_TRUE(again.OpenChunk("Object", 11, COT_NAME_AND_ID));
    Spline from_a_point;
    EXPECT_NE(from_a_point.LoadPhase1(&again, 42), 0) << "a control point's record is no spline's";
}

TEST_F(SplineTest, AfterSwitchingToKeyFramesTheSplineRunsOnWithoutMovingItsObject)
{
    Spline* spline = rig.NewSpline(line);
    CarriedProbe* probe = rig.Start(spline);
    Advance(spline, 10);
    // After one second the object is about 1 unit along, so the check that it has moved more than
    // 0.5 has room.
    const float held = probe->GetCurrentMatrix().GetTranslation().x;
    ASSERT_GT(held, 0.5f);
    EXPECT_TRUE(spline->IsMovingObject());
    spline->SwitchToKeyFrameMovement();
    EXPECT_FALSE(spline->IsMovingObject());
    const float travelled = spline->GetDistanceTravelled();
    Advance(spline, 10);
    // Another second adds about 1 unit to the distance, twice the margin asked for.
    EXPECT_GT(spline->GetDistanceTravelled(), travelled + 0.5f) << "the spline itself keeps going";
    // Compared exactly, because the spline must not write the object's matrix at all after the
    // switch.
    EXPECT_EQ(probe->GetCurrentMatrix().GetTranslation().x, held) << "the object is left to its key frames";
}

TEST(SplineMembers, SplineAndPointValuesAreStoredUnderTheirScriptNames)
{
    using tvk::test::RunMemberRows;
    // Each row is a label and a check that receives the object to work on.
    RunMemberRows<Spline>({
        {"IsMaster", [](Spline& s) { s.setIsMaster(false); EXPECT_FALSE(s.getIsMaster()); }},
        {"Active",
         [](Spline& s) {
             s.setActive(false);
             // Both getters have to follow the one setter.
             EXPECT_FALSE(s.IsActive());
             EXPECT_FALSE(s.getActive());
         }},
        {"Color",
         [](Spline& s) {
             s.setColor(COLOR(1.0f, 0.0f, 0.5f, 1.0f));
             EXPECT_EQ(s.getColor().b, 0.5f);
             s.GetColor().r = 0.25f;  // the reference is the member itself
             EXPECT_EQ(s.getColor().r, 0.25f);
         }},
        {"SetTime",
         [](Spline& s) {
             // Setting the time does not move the spline along its path.
             s.SetTime(5.0f);
             EXPECT_EQ(s.GetDistanceTravelled(), 0.0f);
         }},
    });
    RunMemberRows<spRotationPoint>({
        {"Point_rotX and rotZ",
         [](spRotationPoint& p) {
             // Only x and z are set, one through each named setter, so y must stay 0. GetRotation
             // shows the same values as one vector.
             p.setPoint_rotX(30.0f);
             p.setPoint_rotZ(-15.0f);
             EXPECT_EQ(p.getPoint_rotX(), 30.0f);
             EXPECT_EQ(p.GetRotation().z, -15.0f);
             EXPECT_EQ(p.GetRotation().y, 0.0f);
         }},
        {"setSmooth", [](spRotationPoint& p) { p.setSmooth(false); EXPECT_FALSE(p.GetSmooth()); }},
    });
    RunMemberRows<spSpeedPoint>({{"Speed", [](spSpeedPoint& p) { p.setSpeed(6.5f); EXPECT_EQ(p.getSpeed(), 6.5f); }}});
    RunMemberRows<spSyncPoint>({{"Sync_id", [](spSyncPoint& p) { p.setSync_id(42); EXPECT_EQ(p.getSync_id(), 42u); }}});
    RunMemberRows<spTriggerPoint>({
        {"Trigger_once", [](spTriggerPoint& p) { p.setTrigger_once(true); EXPECT_TRUE(p.getTrigger_once()); }},
        {"Auto_activate", [](spTriggerPoint& p) { p.setAuto_activate(true); EXPECT_TRUE(p.getAuto_activate()); }},
        {"Enabled", [](spTriggerPoint& p) { p.setEnabled(false); EXPECT_FALSE(p.getEnabled()); }},
    });
}

}  // namespace
