// The physics world: stepping against raw Bullet, the pair filter in the simulation, and the ray
// query with its filter, exclusions, refinement against drawn triangles and continued rays.
#include <cmath>
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <iterator>
#include <memory>
#include <vector>

#include "files/UChunkFile.h"
#include "objects/ActorSeam.h"
#include "objects/CollidableObject.h"
#include "physics/BulletPhyWorld.h"
#include "physics/PhyCharacter.h"
#include "physics/PhyFilter.h"
#include "physics/PhySystem.h"
#include "physics/PhyWorld.h"
#include "support/LevelFixture.h"
#include "support/ObjectSeamFakes.h"
#include "support/PhysicsFixture.h"
#include "world/World.h"

namespace tvk::test {
namespace {

// The identity rotation with w last. Positions are what these tests vary, so their boxes stay
// aligned with the axes and their faces are easy to work out.
constexpr QUAT kWorldNoRotation(0.0f, 0.0f, 0.0f, 1.0f);

// A collidable object with the bodies of a description, placed at a position.
class Body : public CollidableObject {
public:
    // The order matters. Type and flags are set before the body enters the world, so the filter
    // already has them when pairs are first formed; the description is added before Place, which
    // needs body 0 to exist; and the body is placed before it enters, so it does not appear at
    // some other spot first.
    Body(PhySystemData* data, const VECTOR3& at, uint16_t type = 1, uint16_t flags = 0)
    {
        SetCollisionType(type);
        SetFilterInfoFlagsSimple(flags);
        GetPhySystem()->GetBulletSystem().AddData(data);
        Place(at);
        GetPhySystem()->AddToWorld();
    }
    // Moves body 0 only. An object made from a description with several bodies has to place the
    // others itself.
    void Place(const VECTOR3& at) { GetPhySystem()->SetTransform(0, at, kWorldNoRotation, 0.0f, true); }
    // Gives the body's frame, which for these boxes is the middle of the bottom face: a unit box
    // resting on a floor with its top at 0 reports a y near 0, not 0.5.
    VECTOR3 Where() const
    {
        VECTOR3 p;
        QUAT q;
        GetPhySystem()->GetTransform(0, p, q);
        return p;
    }

    // An object of another type (actors, animals) and visibility.
    void SetObjectType(uint32_t type) { SetType(type); }
    bool IsHidden() override { return hidden; }
    bool hidden = false;

    // Renderable objects for the refinement (none unless set).
    void GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool) override
    {
        for (RenderableObject* r : renderables) out->Add(r);
    }
    // Borrowed pointers, in the order in which they are offered; a hit's renderableIndex counts in
    // this list.
    std::vector<RenderableObject*> renderables;
};

// A drawn part of an object as the ray test sees it.
struct DrawnPart {
    // Tests fill this struct by position, as in {false, true, 0.3f, 4, ...}, so reordering the
    // fields would silently change what those tests mean.
    bool skinned = false;
    bool hit = false;
    // A fraction of the whole query, not a distance: 0.2 on a ray 10 long lies 2 from its start.
    float t = 0.0f;
    int block = 0;
    VECTOR3 normal{0.0f, 0.0f, -1.0f};
    VECTOR3 point{0.0f, 0.0f, 0.0f};
    // Counts the calls, hits and misses alike, so a test can show that a part was not asked at
    // all.
    int tests = 0;
    // Disguises the part as the handle type that the ray code passes around. It is only valid for
    // code that hands it back to RayGeometry, and the part must stay at its address for as long as
    // the handle is in use.
    RenderableObject* Handle() { return reinterpret_cast<RenderableObject*>(this); }
};

// Stands in for the drawn geometry: it answers from the fields of a DrawnPart instead of testing
// triangles, and keeps the rays it was given for later checks.
class RayGeometry : public FakeGeometry {
public:
    bool IsSkinned(RenderableObject* r) override { return Of(r).skinned; }
    bool RayIntersectOff(RenderableObject* r, const VECTOR3& start, const VECTOR3& direction, uint32_t, int& block,
                         float& t, VECTOR3& normal, VECTOR3& point, float) override
    {
        DrawnPart& part = Of(r);
        // Counted and recorded before the early return, so that misses leave a trace too.
        ++part.tests;
        starts.push_back(start);
        directions.push_back(direction);
        // On a miss the output arguments are left as they came; the caller may rely on the return
        // value alone.
        if (!part.hit) return false;
        block = part.block;
        t = part.t;
        normal = part.normal;
        point = part.point;
        return true;
    }
    std::vector<VECTOR3> starts;
    std::vector<VECTOR3> directions;

private:
    // The reverse of DrawnPart::Handle. It must not be given a pointer that did not come from
    // there.
    static DrawnPart& Of(RenderableObject* r) { return *reinterpret_cast<DrawnPart*>(r); }
};

// Answers the questions about actors that the ray query asks. Every object counts as an actor, and
// the one whose address is in dead counts as a dead one.
class DeadAnimals : public ActorSeam {
public:
    DeadAnimals() { Install(this); }
    // Takes itself off again, so no pointer to a destroyed object stays installed after the test.
    ~DeadAnimals() override { Install(nullptr); }
    bool IsBaseActor(BaseObject*) override { return true; }
    bool IsDead(BaseObject* object) override
    {
        // Looks at the world's current exclusion list from inside the cast, the one moment at
        // which the test can see it set.
        exclusion_seen = PhyWorld::GetExisting()->GetExcludeFromRaycast();
        return object == dead;
    }
    ControllableObject* GetBulletOwner(BaseObject*) override { return nullptr; }
    bool GetActiveWeaponRateOfFire(ControllableObject*, float&) override { return false; }
    bool IsBulletCamera(ControllableObject*) override { return false; }
    ControllableObject* GetLocalPlayer() override { return nullptr; }
    void StartPushMove(ControllableObject*, const VECTOR3&, float) override {}
    void PushController(luaParams&, csBaseController*, tvk::ScriptHandle) override {}
    BaseObject* dead = nullptr;
    const PhyExcludeList* exclusion_seen = nullptr;
};

class PhyWorldTest : public ::testing::Test {
protected:
    // Uses EXPECT because a constructor cannot hold GoogleTest's fatal assertions. Mesh numbers 0
    // and 1 are taken here, so tests that load more use others.
    PhyWorldTest()
    {
        EXPECT_TRUE(physics.Load(PhysicsScope::Mesh(0), {BoxBody("unit", 1.0f, VECTOR3(1.0f))}));
        EXPECT_TRUE(physics.Load(PhysicsScope::Mesh(1), {BoxBody("ground", 0.0f, VECTOR3(40.0f, 1.0f, 40.0f))}));
        // Borrowed from the world: a test that deletes it must load a description anew before
        // making more bodies.
        unit = physics.world().GetPhySystemData(PhysicsScope::Mesh(0));
        ground = physics.world().GetPhySystemData(PhysicsScope::Mesh(1));
    }

    // Each body has its own allocation, so the reference returned stays good when the vector
    // grows; it ends with the next bodies.clear().
    Body& Make(const VECTOR3& at, uint16_t type = 1, uint16_t flags = 0)
    {
        bodies.push_back(std::make_unique<Body>(unit, at, type, flags));
        return *bodies.back();
    }
    // Starts from a new output each time. Tests of what a cast does with old contents call
    // WorldRayCast directly.
    PhyRaycastOutput Cast(const PhyRaycastInput& input)
    {
        PhyRaycastOutput out;
        physics.world().WorldRayCast(input, out);
        return out;
    }
    // Along +x at the height of the unit boxes' middle.
    static PhyRaycastInput Ray(uint32_t filter = 1, bool simplified = true)
    {
        // The ray is 10 long and starts at x = 0, so a fraction is the hit's x divided by 10. A
        // unit box placed at x = 2 has its near face at 1.5 and is hit at 0.15.
        return PhyRaycastInput(VECTOR3(0.0f, 0.5f, 0.0f), VECTOR3(10.0f, 0.5f, 0.0f), filter, simplified, nullptr);
    }

    ObjectStatics statics;
    PhysicsScope physics;
    PhySystemData* unit = nullptr;
    PhySystemData* ground = nullptr;
    // Declared last and so destroyed first: the bodies leave the simulation while the world still
    // exists.
    std::vector<std::unique_ptr<Body>> bodies;
};

TEST_F(PhyWorldTest, ABoxDroppedOnTheGroundRestsWhereBulletSays)
{
    // A box 1 high standing at -1 has its top face at 0, the height at which the crate should come
    // to rest.
    Body floor(ground, VECTOR3(0.0f, -1.0f, 0.0f));
    Body& crate = Make(VECTOR3(0.3f, 3.0f, -0.2f));
    RawBulletWorld raw;
    raw.Add(raw.Box(btVector3(40, 1, 40)), 0.0f, btVector3(0, -1, 0));
    // The same sizes, masses and starting points, added in the same order, because the comparison
    // below leaves no room for a different course.
    btRigidBody* raw_crate = raw.Add(raw.Box(btVector3(1, 1, 1)), 1.0f, btVector3(0.3f, 3.0f, -0.2f));

    for (int frame = 0; frame < 300; ++frame) {
        physics.world().Step(1.0f / 60.0f);
        // At most one substep of exactly the frame's length, so the bare world takes one fixed
        // step per frame as the wrapped one should.
        raw.world().stepSimulation(1.0f / 60.0f, 1, 1.0f / 60.0f);
    }
    const VECTOR3 at = crate.Where();
    const btVector3& expected = raw_crate->getInterpolationWorldTransform().getOrigin();
    // Compared to within a few units in the last place after 300 steps. One step too many, another
    // step length or other body settings would show.
    EXPECT_FLOAT_EQ(at.x, expected.x());
    EXPECT_FLOAT_EQ(at.y, expected.y());
    EXPECT_FLOAT_EQ(at.z, expected.z());
    EXPECT_NEAR(at.y, 0.0f, 0.05f) << "it stands on the ground's top face";
    EXPECT_FALSE(crate.GetPhySystem()->IsActive(-1)) << "and has gone to sleep";
}

TEST_F(PhyWorldTest, AFrameSimulatesItsTimeInFixedStepsUpToFour)
{
    // Three bodies falling freely: one stepped at 60 frames a second, one at 30 (two fixed steps a
    // frame), one by frames of half a second (four fixed steps, the most a frame takes).
    struct Case {
        float frame;
        int frames;
        float simulated;  // seconds of physics the frames amount to
    };
    // The last case is the capped one: half a second would need 30 fixed steps, but four are
    // taken, so two such frames give 8 steps or 8/60 s.
    for (const Case& c : {Case{1.0f / 60.0f, 60, 1.0f}, Case{1.0f / 30.0f, 30, 1.0f}, Case{0.5f, 2, 8.0f / 60.0f}}) {
        Body& crate = Make(VECTOR3(0.0f, 50.0f, 0.0f));
        RawBulletWorld raw;
        btRigidBody* raw_crate = raw.Add(raw.Box(btVector3(1, 1, 1)), 1.0f, btVector3(0, 50, 0));
        for (int i = 0; i < c.frames; ++i) physics.world().Step(c.frame);
        // Turns the seconds back into a number of steps. Rounding matters, as 8/60 times 60 can
        // come out just under 8 and would be cut to 7.
        for (int i = 0; i < int(std::lround(c.simulated * 60.0f)); ++i)
            raw.world().stepSimulation(1.0f / 60.0f, 1, 1.0f / 60.0f);
        EXPECT_NEAR(crate.Where().y, raw_crate->getInterpolationWorldTransform().getOrigin().y(), 1e-3f)
            << "frames of " << c.frame << " s simulate " << c.simulated << " s";
        physics.world().Step(0.0f);
        // The crate must be gone before the next case puts one at the same place, or the two would
        // push each other apart.
        bodies.clear();
    }
}

TEST_F(PhyWorldTest, TheFilterTableDecidesWhichPairsCollide)
{
    struct Case {
        // The type says what an object is and the flags say which types it lets through. A match
        // in either direction is enough to keep a pair apart.
        uint16_t ground_type, ground_flags, crate_type, crate_flags;
        bool collide;
    };
    // Row two matches the ground's flags with the crate's type, row four the crate's flags with
    // the ground's type. In the last row 0x8000 does not match the ground's type 4, so the pair
    // still collides.
    static const Case kCases[] = {
        {1, 0, 8, 0, true},
        {1, 8, 8, 0, false},  // the ground lets bullets through
        {1, 8, 1, 0, true},
        {2, 0, 1, 2, false},  // the crate ignores class 2
        {2, 0, 1, 0, true},
        {4, 0, 2, 0x8000, true},
    };
    for (const Case& c : kCases) {
        // Both objects live inside the loop body, so they leave the world before the next pair
        // enters it.
        Body floor(ground, VECTOR3(0.0f, -1.0f, 0.0f), c.ground_type, c.ground_flags);
        Body crate(unit, VECTOR3(0.0f, 1.0f, 0.0f), c.crate_type, c.crate_flags);
        for (int frame = 0; frame < 90; ++frame) physics.world().Step(1.0f / 60.0f);
        // After a second and a half a stopped crate stands near 0, while one let through has
        // dropped many units; -0.5 parts the two clearly.
        EXPECT_EQ(crate.Where().y > -0.5f, c.collide)
            << c.ground_type << "/" << c.ground_flags << " " << c.crate_type << "/" << c.crate_flags;
    }
}

TEST_F(PhyWorldTest, EachNamedBitPassesItselfAndNoOtherInTheSimulationAndForRays)
{
    // The shift happens in 16 bits, so the loop ends only while the last named bit lies below the
    // top one: 0x8000 shifted once more would wrap to 0 and pass the test again.
    for (uint16_t ground_type = 1; ground_type <= PHY_FILTER_PATHGRAPH_NO_CLIP; ground_type <<= 1) {
        for (uint16_t passes = 1; passes <= PHY_FILTER_PATHGRAPH_NO_CLIP; passes <<= 1) {
            // The crate lets the ground's kind through when the bits are equal.
            Body floor(ground, VECTOR3(0.0f, -1.0f, 0.0f), ground_type, 0);
            // Starts 0.2 above the floor. In 20 frames, a third of a second, a free fall covers
            // about half a unit, enough to get below the -0.1 checked next.
            Body crate(unit, VECTOR3(0.0f, 0.2f, 0.0f), 1, passes);
            for (int frame = 0; frame < 20; ++frame) physics.world().Step(1.0f / 60.0f);
            EXPECT_EQ(crate.Where().y > -0.1f, ground_type != passes) << ground_type << " " << passes;

            // A ray passing one kind goes through the ground only when it is of that kind.
            const PhyRaycastInput down(VECTOR3(5.0f, 5.0f, 5.0f), VECTOR3(5.0f, -5.0f, 5.0f),
                                       1u | (uint32_t(passes) << 16), true, nullptr);
            // The low 16 bits of a ray's filter are its own type, the high 16 the types it passes.
            // The ray runs down at (5, 5), away from the crate at the origin, so the ground is the
            // one thing it can meet.
            EXPECT_EQ(Cast(down).collidable == &floor, ground_type != passes) << ground_type << " " << passes;
        }
    }
}

TEST_F(PhyWorldTest, KeyframedBodiesFollowTheirOwnerAndDynamicOnesAreReadBackAfterTheStep)
{
    Body& lift = Make(VECTOR3(0.0f, 10.0f, 0.0f));
    Body& falling = Make(VECTOR3(5.0f, 10.0f, 0.0f));
    ASSERT_TRUE(lift.GetPhySystem()->SetMotionType(0, PHY_MOTION_KEYFRAMED));
    EXPECT_TRUE(lift.GetPhySystem()->IsFixedOrKeyframed(0));
    for (int frame = 1; frame <= 30; ++frame) {
        // Placed before the step, frame by frame, as an owner would. The check after the step
        // shows that neither gravity nor the simulation moved it.
        lift.Place(VECTOR3(0.0f, 10.0f + 0.1f * float(frame), 0.0f));
        physics.world().Step(1.0f / 60.0f);
        EXPECT_FLOAT_EQ(lift.Where().y, 10.0f + 0.1f * float(frame)) << "keyframed: where the owner put it";
    }
    // Half of gravity 10 times 0.5 squared is a fall of 1.25, and with 0.1 to spare the body must
    // be below 8.85.
    EXPECT_LT(falling.Where().y, 10.0f - 0.5f * 10.0f * 0.25f + 0.1f) << "dynamic: fallen for half a second";
    EXPECT_LT(falling.Where().y, 9.0f);
}

// The bodies' broadphase pairs in the simulation now.
int PairCount() { return BulletPhyWorld::Get()->GetDynamicsWorld()->getPairCache()->getNumOverlappingPairs(); }

TEST_F(PhyWorldTest, FixedBodiesThatOverlapKeepNoPairOnlyAMovingOneDoes)
{
    Body floor(ground, VECTOR3(0.0f, -1.0f, 0.0f));
    // Spans -0.5 to 0.5 and so cuts into the floor's -1 to 0: their bounds overlap, and it is the
    // filter that keeps them from forming a pair.
    Body shelf(ground, VECTOR3(0.0f, -0.5f, 0.0f));
    EXPECT_EQ(PairCount(), 0) << "two fixed bodies never touch";
    Body& crate = Make(VECTOR3(0.0f, -0.1f, 0.0f));  // sunk a little into both
    // Counted without a step in between: pairs are found as soon as a body is added.
    EXPECT_EQ(PairCount(), 2) << "the crate meets both";
    ASSERT_TRUE(crate.GetPhySystem()->SetMotionType(0, PHY_MOTION_FIXED));
    // Whether a pair is wanted depends on the motion type, so the change has to drop the old
    // pairs. Otherwise three fixed bodies would keep two useless ones.
    EXPECT_EQ(PairCount(), 0) << "fixed now, it is found anew";
    ASSERT_TRUE(crate.GetPhySystem()->SetMotionType(0, PHY_MOTION_DYNAMIC));
    EXPECT_EQ(PairCount(), 2);
    physics.world().Step(1.0f / 60.0f);
    // The step's own search for overlaps must not bring back the pair of the two fixed boxes.
    EXPECT_EQ(PairCount(), 2);
}

TEST_F(PhyWorldTest, ABodyPlacedAnewWhileFixedOrAsleepIsFoundWhereItNowIs)
{
    // Rays along +x at the height of the unit boxes' middle, at z = 0 and z = 4.
    const PhyRaycastInput there(VECTOR3(0.0f, 0.5f, 4.0f), VECTOR3(10.0f, 0.5f, 4.0f), 1, true, nullptr);
    Body floor(ground, VECTOR3(0.0f, -1.0f, 0.0f));
    Body& fixed = Make(VECTOR3(3.0f, 0.0f, 0.0f));
    ASSERT_TRUE(fixed.GetPhySystem()->SetMotionType(0, PHY_MOTION_FIXED));
    Body& resting = Make(VECTOR3(6.0f, 0.0f, 0.0f));
    // Five seconds, enough for the dynamic crate to settle and sleep.
    for (int frame = 0; frame < 300; ++frame) physics.world().Step(1.0f / 60.0f);
    ASSERT_FALSE(resting.GetPhySystem()->IsActive(-1)) << "the crate has gone to sleep";
    // The order counts. The fixed box at x = 3 hides the one at x = 6 from the first ray, and the
    // second round works because the first one has moved it away.
    for (Body* body : {&fixed, &resting}) {
        SCOPED_TRACE(body == &fixed ? "fixed" : "asleep");
        ASSERT_EQ(Cast(Ray()).collidable, body) << "the nearest body on the first ray";
        const VECTOR3 at = body->Where();
        body->Place(VECTOR3(at.x, at.y, 4.0f));
        // Asked before a step. Bodies that are not simulated get no update of their bounds from
        // moving, so the placing itself must refresh them or the ray would look in the old spot.
        EXPECT_EQ(Cast(there).collidable, body) << "found at once where it was put";
        physics.world().Step(1.0f / 60.0f);
        EXPECT_EQ(Cast(there).collidable, body) << "and after a step";
        // Clears both rays for the next round and for the final checks.
        body->Place(VECTOR3(at.x, at.y, 40.0f));
        physics.world().Step(1.0f / 60.0f);
    }
    EXPECT_FALSE(Cast(Ray()).hit);
    EXPECT_FALSE(Cast(there).hit);
}

TEST_F(PhyWorldTest, ASystemKeepsItsShapesWhenItsDescriptionOrTheWorldGoesFirst)
{
    // The mesh's description is unloaded while a crate made from it stands in the world, then the
    // world itself is deleted and another made: the crate's bodies still have their shapes.
    ASSERT_TRUE(physics.Load(PhysicsScope::Mesh(7), {BoxBody("crate", 1.0f, VECTOR3(1.0f))}));
    Body crate(physics.world().GetPhySystemData(PhysicsScope::Mesh(7)), VECTOR3(0.0f, 5.0f, 0.0f));
    ASSERT_TRUE(crate.GetPhySystem()->SetMotionType(0, PHY_MOTION_DYNAMIC));
    // The crate's bodies were built from this description's shapes, so those must live on for as
    // long as the system uses them.
    EXPECT_TRUE(physics.world().UnloadPhySystem(PhysicsScope::Mesh(7)));
    EXPECT_EQ(physics.world().GetPhySystemData(PhysicsScope::Mesh(7)), nullptr);
    physics.Step(30);
    EXPECT_LT(crate.Where().y, 5.0f) << "it falls with the shape it was made with";
    // Noted before the world goes, as the level that the crate must fall below in the next one.
    const float fallen = crate.Where().y;

    PhyWorld::DeleteInstance();
    // Setting the motion type needs the mass from the body's record, so this also shows that the
    // record outlives both the unloading and the world.
    EXPECT_TRUE(crate.GetPhySystem()->SetMotionType(0, PHY_MOTION_DYNAMIC)) << "reads the body's mass again";
    PhyWorld* next = PhyWorld::GetInstance();
    ASSERT_NE(next, nullptr);
    next->Initialize();
    // The system still counts itself as being in a world, and AddToWorld refuses a system that is
    // in one. It has to leave before it can join the new simulation.
    crate.GetPhySystem()->RemoveFromWorld();
    crate.GetPhySystem()->AddToWorld();
    for (int frame = 0; frame < 30; ++frame) next->Step(1.0f / 60.0f);
    EXPECT_LT(crate.Where().y, fallen) << "and goes on falling in the next world";
    PhyRaycastOutput out;
    // Aimed at half the crate's height above its present frame, since the height it has fallen to
    // is not known beforehand.
    next->WorldRayCast(PhyRaycastInput(VECTOR3(-5.0f, crate.Where().y + 0.5f, 0.0f),
                                       VECTOR3(5.0f, crate.Where().y + 0.5f, 0.0f), 1, true, nullptr),
                       out);
    EXPECT_TRUE(out.hit);
    EXPECT_EQ(out.collidable, &crate);
    crate.GetPhySystem()->RemoveFromWorld();
}

TEST_F(PhyWorldTest, BodiesBeyondTheBroadphasesHandlesStayOutOfTheSimulation)
{
    // A level with more bodies than the broadphase has handles for: the bodies that find no handle
    // are left out (and can leave and enter again once others have left), never written past the
    // broadphase's tables.
    constexpr int kHandles = BulletPhyWorld::kMaxHandles - 1;  // handle 0 is the broadphase's own
    // Small static boxes on a grid.
    ASSERT_TRUE(physics.Load(PhysicsScope::Mesh(8), {BoxBody("speck", 0.0f, VECTOR3(0.02f))}));
    PhySystemData* speck = physics.world().GetPhySystemData(PhysicsScope::Mesh(8));
    std::vector<std::unique_ptr<PhySystem>> systems;
    // Goes 40 past the limit, so that the refusal is tried repeatedly and not just once at the
    // edge.
    for (int i = 0; i < kHandles + 40; ++i) {
        systems.push_back(std::make_unique<PhySystem>());
        PhySystem& system = *systems.back();
        system.GetBulletSystem().AddData(speck);
        // Rows of 128, one unit apart. The boxes are 0.02 wide, so none overlap and no pairs come
        // into it.
        system.SetTransform(0, VECTOR3(float(i % 128), 0.0f, float(i / 128)), kWorldNoRotation, 0.0f, true);
        system.AddToWorld();
    }
    btDiscreteDynamicsWorld* simulation = physics.world().GetBulletWorld()->GetDynamicsWorld();
    // Exactly the number of handles: a body that got none must not stay behind in Bullet's list of
    // objects either.
    EXPECT_EQ(simulation->getNumCollisionObjects(), kHandles);
    EXPECT_EQ(systems.back()->GetBulletSystem().GetBody(0)->getBroadphaseHandle(), nullptr);
    physics.Step(2);
    // Crosses the very first speck at half its height of 0.02, which shows that those which did
    // get in are still found.
    EXPECT_TRUE(Cast(PhyRaycastInput(VECTOR3(0.0f, 0.01f, -1.0f), VECTOR3(0.0f, 0.01f, 0.5f), 1,
                                     true, nullptr))
                    .hit);

    // Frees one handle. The last system then leaves and enters again, because it counts as being
    // in the world although its body was left out.
    systems.front()->RemoveFromWorld();
    systems.back()->RemoveFromWorld();
    systems.back()->AddToWorld();
    EXPECT_NE(systems.back()->GetBulletSystem().GetBody(0)->getBroadphaseHandle(), nullptr) << "a freed handle is taken";
    // One out and one in: the total stays at the limit.
    EXPECT_EQ(simulation->getNumCollisionObjects(), kHandles);
    physics.Step(1);
    // The last added first: each leaves from the end of the broadphase's axes.
    while (!systems.empty()) systems.pop_back();
    EXPECT_EQ(simulation->getNumCollisionObjects(), 0);
}

TEST_F(PhyWorldTest, NothingIsSimulatedOrHitBeforeInitialize)
{
    // The fixture's world is replaced by one that has been created but not initialized.
    PhyWorld::DeleteInstance();
    PhyWorld* fresh = PhyWorld::GetInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(PhyWorld::GetInstance(), fresh);
    // Loaded again because the fixture's unit description belongs to the deleted world. Loading
    // works before Initialize; simulating does not.
    std::vector<uint8_t> bytes = PhysicsFile({BoxBody("unit", 1.0f, VECTOR3(1.0f))});
    UChunkFile file("unit.msh", bytes.data(), uint32_t(bytes.size()));
    ASSERT_NE(fresh->LoadOwnPhySystem(&file, nullptr, PhysicsScope::Mesh(5)), nullptr);
    Body crate(fresh->GetPhySystemData(PhysicsScope::Mesh(5)), VECTOR3(1.0f, 0.0f, 0.0f));
    fresh->Step(1.0f / 60.0f);
    // The height is exactly unchanged, so the step did not move the body at all.
    EXPECT_FLOAT_EQ(crate.Where().y, 0.0f);
    PhyRaycastOutput out;
    fresh->WorldRayCast(Ray(), out);
    EXPECT_FALSE(out.hit);
    // Deleting the world takes the bodies out of it first: the systems can still leave safely.
    fresh->Initialize();
    // The crate entered while there was no simulation to join, so it leaves and enters once more
    // now that there is one.
    crate.GetPhySystem()->RemoveFromWorld();
    crate.GetPhySystem()->AddToWorld();
    PhyWorld::DeleteInstance();
    // GetExisting reports without creating, unlike GetInstance, which would make a new world and
    // hide the deletion.
    EXPECT_EQ(PhyWorld::GetExisting(), nullptr);
    // A handle left here would point into the deleted broadphase.
    EXPECT_EQ(crate.GetPhySystem()->GetBulletSystem().GetBody(0)->getBroadphaseHandle(), nullptr);
    // The system still counts as being in the world and can leave it, with no world there to ask.
    EXPECT_TRUE(crate.GetPhySystem()->RemoveFromWorld());
}

TEST_F(PhyWorldTest, ARayReturnsTheNearestHitWithItsObject)
{
    Body& near = Make(VECTOR3(2.0f, 0.0f, 0.0f));
    Make(VECTOR3(5.0f, 0.0f, 0.0f));
    const PhyRaycastOutput out = Cast(Ray());
    ASSERT_TRUE(out.hit);
    // The near face of the box at x = 2 is at 1.5, and 1.5 of 10 is 0.15.
    EXPECT_NEAR(out.fraction, 0.15f, 1e-4f);
    EXPECT_EQ(out.collidable, &near);
    EXPECT_EQ(out.phyObject, near.GetPhySystem());
    EXPECT_NEAR(out.normal.x, -1.0f, 1e-4f);
    // A simplified ray stops at the collision shape and looks at no drawn triangles, so it has no
    // block to name.
    EXPECT_EQ(out.blockIndex, -1);
    EXPECT_EQ(out.bodyIndex, 0) << "the one body of its system";
    const VECTOR3 point = out.GetHitPosition(Ray());
    // The position is worked out from the query and the fraction, so it must be asked with the
    // same ray that was cast.
    EXPECT_NEAR(point.x, 1.5f, 1e-3f);

    const PhyRaycastOutput miss =
        Cast(PhyRaycastInput(VECTOR3(0.0f, 5.0f, 0.0f), VECTOR3(10.0f, 5.0f, 0.0f), 1, true, nullptr));
    EXPECT_FALSE(miss.hit);
    // A miss reports the full length, so a caller that scales by the fraction lands on the ray's
    // end.
    EXPECT_FLOAT_EQ(miss.fraction, 1.0f);
}

// A hit names the struck body by its index within its owner's system, the index its per-body
// operations take: bodies are numbered across the descriptions in the order they were added. Only
// a system's bodies are numbered: a miss writes no index, and a hit on an actor's capsule says -1
// whatever the result held before.
TEST_F(PhyWorldTest, ARayNamesTheBodyOfItsSystemThatItStrikes)
{
    ASSERT_TRUE(physics.Load(PhysicsScope::Mesh(2), {BoxBody("a", 1.0f, VECTOR3(1.0f)), BoxBody("b", 1.0f, VECTOR3(1.0f)),
                                                     BoxBody("c", 1.0f, VECTOR3(1.0f))}));
    Body figure(physics.world().GetPhySystemData(PhysicsScope::Mesh(2)), VECTOR3(2.0f, 0.0f, 0.0f));
    PhySystem& system = *figure.GetPhySystem();
    // Taken out before the second description is added, so that all four bodies enter together.
    system.RemoveFromWorld();
    system.GetBulletSystem().AddData(unit);  // a second description: its body is number 3
    system.AddToWorld();
    // Spreads the bodies to x = 2, 4, 6 and 8. With a width of 1 they leave gaps of 1, so a
    // vertical ray meets just one of them.
    for (int b = 0; b < 4; ++b)
        system.SetTransform(b, VECTOR3(2.0f + 2.0f * float(b), 0.0f, 0.0f), kWorldNoRotation, 0.0f, true);

    // Straight down onto each body; body 2 also as the first of the row struck from the far end.
    struct Case {
        const char* what;
        VECTOR3 from, to;
        // Doubles as the expected result: -1 means that the ray should miss.
        int body;
    };
    // The ray along the row starts at 7.5, the near face of body 3, and heads away from it, so
    // body 2, which spans 5.5 to 6.5, is the first in its way.
    const Case cases[] = {
        {"onto body 0", VECTOR3(2.0f, 5.0f, 0.0f), VECTOR3(2.0f, -5.0f, 0.0f), 0},
        {"onto body 1", VECTOR3(4.0f, 5.0f, 0.0f), VECTOR3(4.0f, -5.0f, 0.0f), 1},
        {"onto body 2", VECTOR3(6.0f, 5.0f, 0.0f), VECTOR3(6.0f, -5.0f, 0.0f), 2},
        {"onto body 3, of the second description", VECTOR3(8.0f, 5.0f, 0.0f), VECTOR3(8.0f, -5.0f, 0.0f), 3},
        {"body 2 first from beyond it", VECTOR3(7.5f, 0.5f, 0.0f), VECTOR3(0.0f, 0.5f, 0.0f), 2},
        {"past every body", VECTOR3(0.0f, 5.0f, 0.0f), VECTOR3(10.0f, 5.0f, 0.0f), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PhyRaycastOutput out = Cast(PhyRaycastInput(c.from, c.to, 1, true, nullptr));
        EXPECT_EQ(out.hit, c.body >= 0);
        EXPECT_EQ(out.bodyIndex, c.body);
        if (out.hit) {
            EXPECT_EQ(out.collidable, &figure);
        }
    }

    PhyCharacter capsule;
    capsule.AddToWorld(VECTOR3(0.0f, 0.0f, 3.0f));
    // Runs along z at x = 0, where the row of boxes, beginning at 1.5, is out of reach.
    const PhyRaycastInput at_capsule(VECTOR3(0.0f, 1.0f, 6.0f), VECTOR3(0.0f, 1.0f, 0.0f), 1, true, nullptr);
    PhyRaycastOutput out;
    // A leftover value that must be overwritten: a hit which does not set the index would keep 7
    // and name a body that does not exist.
    out.bodyIndex = 7;
    physics.world().WorldRayCast(at_capsule, out);
    ASSERT_TRUE(out.hit);
    EXPECT_EQ(out.phyObject, &capsule);
    EXPECT_EQ(out.bodyIndex, -1) << "a capsule is no body of a system";
    capsule.RemoveFromWorld();
}

TEST_F(PhyWorldTest, TheRayFilterAndTheExclusionListDecideWhatIsHit)
{
    struct Case {
        uint16_t type, flags;
        uint32_t ray;
        bool hit;
    };
    // An object's flags are matched with the ray's low half and its type with the ray's high half.
    // In the last row the object has no bits in either, so even a ray with every bit set cannot
    // match it.
    static const Case kCases[] = {
        {1, 8, 8, false},                // the object lets bullets through
        {1, 8, 1, true},
        {4, 0, 8 | (4u << 16), false},   // the ray passes bots
        {4, 0, 8 | (2u << 16), true},
        {0, 0, 0xFFFFFFFF, true},        // an object of no kind stops every ray
    };
    for (const Case& c : kCases) {
        bodies.clear();
        Make(VECTOR3(2.0f, 0.0f, 0.0f), c.type, c.flags);
        // Of type 0 and so a stop for every ray. Each case therefore ends in a hit, and what is
        // checked is whether the front box was passed on the way.
        Body& back = Make(VECTOR3(5.0f, 0.0f, 0.0f), 0, 0);
        const PhyRaycastOutput out = Cast(Ray(c.ray));
        ASSERT_TRUE(out.hit);
        EXPECT_EQ(out.collidable != &back, c.hit) << c.type << "/" << c.flags << " ray " << std::hex << c.ray;
    }

    bodies.clear();
    Body& a = Make(VECTOR3(2.0f, 0.0f, 0.0f));
    Body& b = Make(VECTOR3(4.0f, 0.0f, 0.0f));
    Body& c = Make(VECTOR3(6.0f, 0.0f, 0.0f));
    PhyRaycastInput input = Ray();
    input.AddExcludedObject(&a);
    input.AddExcludedObject(&b);
    // Exclusions add up: with a and b both listed, the third box is the first that counts.
    EXPECT_EQ(Cast(input).collidable, &c);
    input.SetFilter(1, true, &c);
    // The new list holds c alone, so a, nearest to the start, is hit again.
    EXPECT_EQ(Cast(input).collidable, &a) << "SetFilter starts a new list";
}

TEST_F(PhyWorldTest, HiddenActorsAndDeadAnimalsLetBulletsThrough)
{
    DeadAnimals actors;
    Body& front = Make(VECTOR3(2.0f, 0.0f, 0.0f));
    Body& back = Make(VECTOR3(5.0f, 0.0f, 0.0f));
    struct Case {
        uint32_t type;
        bool hidden, dead;
        uint32_t ray;
        bool passes;
    };
    // The last row is the control: a mesh that is both hidden and marked dead still stops the
    // bullet, since hiding matters for actors and death for animals.
    static const Case kCases[] = {
        {OT_ACTOR, true, false, 1, true},
        {OT_ACTOR, false, false, 1, false},
        {OT_ANIMAL, false, true, PHY_FILTER_BULLET_NO_CLIP, true},
        {OT_ANIMAL, false, true, 1, false},   // only bullets pass dead animals
        {OT_ANIMAL, false, false, PHY_FILTER_BULLET_NO_CLIP, false},
        {OT_MESH, true, true, PHY_FILTER_BULLET_NO_CLIP, false},
    };
    for (const Case& c : kCases) {
        front.SetObjectType(c.type);
        front.hidden = c.hidden;
        actors.dead = c.dead ? &front : nullptr;
        const PhyRaycastOutput out = Cast(Ray(c.ray));
        // The second box is neither hidden nor dead, so it catches whatever passes the first.
        EXPECT_EQ(out.collidable, c.passes ? &back : &front) << c.type << " " << c.hidden << c.dead;
    }
    PhyRaycastInput input = Ray(PHY_FILTER_BULLET_NO_CLIP);
    // An animal in front and a bullet ray, the combination that makes the query ask whether the
    // object is dead and so reach the recording fake.
    front.SetObjectType(OT_ANIMAL);
    actors.exclusion_seen = nullptr;
    Cast(input);
    // Compares addresses: the world points at the list in the caller's input during the cast and
    // makes no copy.
    EXPECT_EQ(actors.exclusion_seen, &input.excludeList) << "the cast's exclusion list is current during the test";
    EXPECT_EQ(physics.world().GetExcludeFromRaycast(), nullptr) << "and only then";
}

TEST_F(PhyWorldTest, RaysWithNonFiniteOrEqualPointsHitNothing)
{
    // The box surrounds the point where the equal-ended ray stands and lies across the path of the
    // one toward infinity, so neither could miss it for lack of a target.
    Make(VECTOR3(0.0f, 0.0f, 0.0f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const PhyRaycastInput& input :
         {PhyRaycastInput(VECTOR3(nan, 0.5f, 0.0f), VECTOR3(10.0f, 0.5f, 0.0f), 1, true, nullptr),
          PhyRaycastInput(VECTOR3(-5.0f, 0.5f, 0.0f), VECTOR3(inf, 0.5f, 0.0f), 1, true, nullptr),
          PhyRaycastInput(VECTOR3(0.0f, 0.5f, 0.0f), VECTOR3(0.0f, 0.5f, 0.0f), 1, true, nullptr)}) {
        PhyRaycastOutput out;
        // Filled with the remains of an earlier hit, so the checks show that a refused ray clears
        // the output and does not just return early.
        out.hit = true;
        out.fraction = 0.5f;
        out.blockIndex = 3;
        out.collidable = bodies.back().get();
        physics.world().WorldRayCast(input, out);
        EXPECT_FALSE(out.hit);
        EXPECT_FLOAT_EQ(out.fraction, 1.0f);
        EXPECT_EQ(out.blockIndex, -1);
        EXPECT_EQ(out.collidable, nullptr);
    }
}

TEST_F(PhyWorldTest, RefinementAgainstDrawnTriangles)
{
    RayGeometry geometry;
    // Simplified by its own flag: the raw hit, indices untouched.
    Body& marked = Make(VECTOR3(2.0f, 0.0f, 0.0f));
    // This flag on the object outweighs the query's request for refinement, which is passed as
    // false below.
    marked.SetForceSimplifiedRaycast(true);
    DrawnPart unused;
    marked.renderables = {unused.Handle()};
    PhyRaycastOutput out = Cast(Ray(1, false));
    EXPECT_EQ(out.collidable, &marked);
    EXPECT_EQ(out.blockIndex, -1);
    EXPECT_EQ(out.renderableIndex, -1);
    // The drawn part was not even asked, so the answer came from the collision shape alone.
    EXPECT_EQ(unused.tests, 0);
    marked.SetForceSimplifiedRaycast(false);

    // Drawn and hit: the renderable's t, normal and indices; the nearer of two, the earlier on a tie.
    DrawnPart far_part{false, true, 0.3f, 4, VECTOR3(0.0f, 1.0f, 0.0f), VECTOR3(3.0f, 0.5f, 0.0f)};
    DrawnPart near_part{false, true, 0.2f, 7, VECTOR3(-1.0f, 0.0f, 0.0f), VECTOR3(2.0f, 0.5f, 0.0f)};
    DrawnPart tie{false, true, 0.2f, 9, VECTOR3(0.0f, 0.0f, 1.0f), VECTOR3(2.0f, 0.5f, 0.0f)};
    // The indices in this list are what is reported: 0 misses, 1 hits at 0.3, 2 and 3 both at 0.2.
    // The earlier of the equal ones wins, so 2 is expected.
    marked.renderables = {unused.Handle(), far_part.Handle(), near_part.Handle(), tie.Handle()};
    out = Cast(Ray(1, false));
    EXPECT_TRUE(out.hit);
    EXPECT_EQ(out.collidable, &marked);
    // Replaces the 0.15 of the collision box: once a drawn part is hit, its own distance counts.
    EXPECT_FLOAT_EQ(out.fraction, 0.2f);
    EXPECT_EQ(out.renderableIndex, 2);
    EXPECT_EQ(out.blockIndex, 7);
    // The tied part has a normal along z, so this tells the winner apart from it as well.
    EXPECT_FLOAT_EQ(out.normal.x, -1.0f);
    ASSERT_FALSE(geometry.directions.empty());
    // The direction is the full span of the query and not a unit vector, and for that reason t can
    // be used directly as the fraction.
    EXPECT_FLOAT_EQ(geometry.directions.back().x, 10.0f) << "tested along the whole query";

    // A skinned renderable: the raw hit, with both indices cleared.
    DrawnPart skin{true};
    // One skinned part is enough to fall back to the collision shape, although the part before it
    // would report a hit at 0.3.
    marked.renderables = {far_part.Handle(), skin.Handle()};
    out = PhyRaycastOutput();
    // Leftovers that must not survive, since the raw hit belongs to no drawn part.
    out.blockIndex = 5;
    out.renderableIndex = 5;
    physics.world().WorldRayCast(Ray(1, false), out);
    EXPECT_NEAR(out.fraction, 0.15f, 1e-4f);
    EXPECT_EQ(out.blockIndex, -1);
    EXPECT_EQ(out.renderableIndex, -1);
}

TEST_F(PhyWorldTest, ARayGoesOnThroughWhatItDoesNotHitInItsDrawnTriangles)
{
    RayGeometry geometry;
    Body& invisible = Make(VECTOR3(2.0f, 0.0f, 0.0f));  // collision only: no renderables
    Body& proxy = Make(VECTOR3(4.0f, 0.0f, 0.0f));
    // Left at its defaults it reports no hit, which stands for a ray slipping past the drawn
    // triangles inside a coarser collision shape.
    DrawnPart missed;
    proxy.renderables = {missed.Handle()};
    Body& drawn = Make(VECTOR3(6.0f, 0.0f, 0.0f));
    // Lies at x = 5.8, within the box's 5.5 to 6.5 but behind its face, so the drawn hit and the
    // raw one give different fractions.
    DrawnPart hit{false, true, 0.58f, 1, VECTOR3(-1.0f, 0.0f, 0.0f), VECTOR3(5.8f, 0.5f, 0.0f)};
    drawn.renderables = {hit.Handle()};

    const PhyRaycastOutput out = Cast(Ray(1, false));
    EXPECT_TRUE(out.hit);
    EXPECT_EQ(out.collidable, &drawn);
    EXPECT_NEAR(out.fraction, 0.58f, 1e-5f) << "measured along the caller's ray";
    // Asked once: a continued ray must not meet the same object a second time.
    EXPECT_EQ(missed.tests, 1);
    EXPECT_EQ(out.renderableIndex, 0);
    for (const VECTOR3& start : geometry.starts) EXPECT_FLOAT_EQ(start.x, 0.0f) << "refined along the query";

    // The first object that is final by its flag ends the chain, measured along the caller's ray.
    drawn.SetForceSimplifiedRaycast(true);
    const PhyRaycastOutput simplified = Cast(Ray(1, false));
    EXPECT_EQ(simplified.collidable, &drawn);
    // The box's face at 5.5 gives 0.55 in place of the drawn 0.58. The two objects before it are
    // still passed through, so a fraction taken along a shortened ray would differ.
    EXPECT_NEAR(simplified.fraction, 0.55f, 1e-4f);
    (void)invisible;

    // Both exclusions hold in every continued ray.
    Body& last = Make(VECTOR3(8.0f, 0.0f, 0.0f));
    last.SetForceSimplifiedRaycast(true);
    PhyRaycastInput input = Ray(1, false);
    // The first box is not excluded, so the query still has to continue past it, and the list must
    // hold in that later ray too.
    input.AddExcludedObject(&proxy);
    input.AddExcludedObject(&drawn);
    const PhyRaycastOutput past = Cast(input);
    EXPECT_EQ(past.collidable, &last);
    // The last box stands at 8 and its near face at 7.5 gives 0.75.
    EXPECT_NEAR(past.fraction, 0.75f, 1e-4f);
    // The two casts before this one asked the proxy once each, and this one adds nothing.
    EXPECT_EQ(missed.tests, 2) << "the excluded proxy was not refined again";
}

TEST_F(PhyWorldTest, AChainOfContinuedRaysEndsAfterTwentyOneObjectsPassedThrough)
{
    // 21 collision-only boxes are passed through; the 22nd raw cast still reports a final object,
    // while a 22nd box to pass through ends the query without a hit.
    for (int n : {21, 22}) {
        // Removes the row of the previous round, which would otherwise overlap the new one.
        bodies.clear();
        // Boxes 1 wide at a spacing of 1.5 leave gaps of 0.5, so the ray is clear of one before it
        // reaches the next.
        for (int i = 0; i < n; ++i) Make(VECTOR3(1.0f + 1.5f * float(i), 0.0f, 0.0f));
        // Behind the whole row, at x = 32.5 or 34, well inside the ray's 60, so a miss can only
        // come from the limit on the chain.
        Body& final_box = Make(VECTOR3(1.0f + 1.5f * float(n), 0.0f, 0.0f));
        final_box.SetForceSimplifiedRaycast(true);
        const PhyRaycastInput input(VECTOR3(0.0f, 0.5f, 0.0f), VECTOR3(60.0f, 0.5f, 0.0f), 1, false, nullptr);
        const PhyRaycastOutput out = Cast(input);
        // With 21 boxes the 22nd cast reaches this final one. With 22 that cast is spent on
        // another box to pass, and the query gives up although a target lies ahead.
        EXPECT_EQ(out.hit, n == 21) << n;
        if (out.hit) {
            EXPECT_EQ(out.collidable, &final_box);
        }
    }
}

TEST_F(PhyWorldTest, TheFirstOutQueryAnswersWhetherTheFullQueryHits)
{
    // A box at x = 2 (type 1) that takes raw hits, excluded, let through by the ray's filter or out
    // of reach; and at x = 5 a box that draws nothing, which a refined query passes through.
    Body& box = Make(VECTOR3(2.0f, 0.0f, 0.0f));
    box.SetForceSimplifiedRaycast(true);
    Make(VECTOR3(5.0f, 0.0f, 0.0f));
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        VECTOR3 start, end;
        uint32_t filter;
        bool exclude_box;
        bool hit;
    };
    // In 0x10001 the low 1 is the ray's type and the high 1 lets type 1 through. In the excluded
    // case the far box does not count either, because this refined ray finds nothing drawn on it.
    const Case cases[] = {
        {"the box ahead", VECTOR3(0.0f, 0.5f, 0.0f), VECTOR3(10.0f, 0.5f, 0.0f), 1, false, true},
        {"the box excluded", VECTOR3(0.0f, 0.5f, 0.0f), VECTOR3(10.0f, 0.5f, 0.0f), 1, true, false},
        {"the box's type let through", VECTOR3(0.0f, 0.5f, 0.0f), VECTOR3(10.0f, 0.5f, 0.0f), 0x10001, false, false},
        {"the box beyond the end", VECTOR3(0.0f, 0.5f, 0.0f), VECTOR3(1.0f, 0.5f, 0.0f), 1, false, false},
        {"the other way", VECTOR3(0.0f, 0.5f, 0.0f), VECTOR3(-10.0f, 0.5f, 0.0f), 1, false, false},
        {"no length", VECTOR3(0.0f, 0.5f, 0.0f), VECTOR3(0.0f, 0.5f, 0.0f), 1, false, false},
        {"a non-number end", VECTOR3(0.0f, 0.5f, 0.0f), VECTOR3(nan, 0.5f, 0.0f), 1, false, false},
    };
    for (const Case& c : cases) {
        const PhyRaycastInput input(c.start, c.end, c.filter, false, c.exclude_box ? &box : nullptr);
        EXPECT_EQ(physics.world().WorldRayCastFirstOut(input), c.hit) << c.name;
        // Checked after every case, so that the queries with unusable ends are covered as well as
        // those that reach a box.
        EXPECT_EQ(physics.world().GetExcludeFromRaycast(), nullptr) << c.name;
    }
    // Starts at x = 3, beyond the first box, and so leaves the undrawn one at 5 as the sole
    // candidate.
    PhyRaycastInput raw(VECTOR3(3.0f, 0.5f, 0.0f), VECTOR3(10.0f, 0.5f, 0.0f), 1, true, nullptr);
    EXPECT_TRUE(physics.world().WorldRayCastFirstOut(raw)) << "the raw hit of the far box";
    // The one field that changes: the same ray turns from a hit into a miss because refinement is
    // now asked for.
    raw.forceSimplified = false;
    EXPECT_FALSE(physics.world().WorldRayCastFirstOut(raw)) << "passed through";
}

TEST_F(PhyWorldTest, TheBatchQueryAnswersEveryQueryAsTheSingleQueryDoes)
{
    // At z = 0 a box that takes raw hits; at z = 3 a box that draws nothing (a refined ray passes
    // through it) before one that is drawn.
    RayGeometry geometry;
    Body& raw_box = Make(VECTOR3(2.0f, 0.0f, 0.0f));
    raw_box.SetForceSimplifiedRaycast(true);
    Body& invisible = Make(VECTOR3(2.0f, 0.0f, 3.0f));
    Body& drawn = Make(VECTOR3(6.0f, 0.0f, 3.0f));
    DrawnPart part{false, true, 0.58f, 1, VECTOR3(-1.0f, 0.0f, 0.0f), VECTOR3(5.8f, 0.5f, 3.0f)};
    drawn.renderables = {part.Handle()};
    // Builds a ray along x at a chosen z, so that the two rows of boxes can be queried apart.
    const auto along = [](float z, uint32_t filter, bool simplified, const CollidableObject* excluded) {
        return PhyRaycastInput(VECTOR3(0.0f, 0.5f, z), VECTOR3(10.0f, 0.5f, z), filter, simplified, excluded);
    };
    struct Case {
        const char* what;
        PhyRaycastInput input;
        const CollidableObject* hit;
    };
    // The order is used again below, where the result at index 3 is checked on its own; new cases
    // belong at the end.
    const Case cases[] = {
        {"the raw box", along(0.0f, 1, false, nullptr), &raw_box},
        {"the raw box excluded", along(0.0f, 1, false, &raw_box), nullptr},
        {"its type passed", along(0.0f, 0x10001, false, nullptr), nullptr},
        {"through the undrawn box to the drawn one", along(3.0f, 1, false, nullptr), &drawn},
        {"the undrawn box taken raw", along(3.0f, 1, true, nullptr), &invisible},
        {"the drawn one excluded", along(3.0f, 1, false, &drawn), nullptr},
        {"nothing there", along(-3.0f, 1, false, nullptr), nullptr},
    };
    std::vector<PhyRaycastInput*> inputs;
    // Given its full size at once, because the addresses of its elements are collected next and
    // growing it would make them stale.
    std::vector<PhyRaycastOutput> results(std::size(cases));
    std::vector<PhyRaycastOutput*> outputs;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The batch takes pointers to non-const inputs while the cases are const, so this holds
        // only as long as the batch does nothing but read them.
        inputs.push_back(const_cast<PhyRaycastInput*>(&cases[i].input));
        outputs.push_back(&results[i]);
    }
    physics.world().WorldRayCastBatch(inputs.data(), outputs.data(), int(inputs.size()));
    EXPECT_EQ(physics.world().GetExcludeFromRaycast(), nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // The same input cast alone gives the reference for the batch's answer, and the table
        // fixes which object both should find.
        const PhyRaycastOutput single = Cast(c.input);
        const PhyRaycastOutput& batched = results[i];
        EXPECT_EQ(batched.hit, c.hit != nullptr);
        EXPECT_EQ(single.hit, batched.hit);
        // For a miss the remaining comparisons have no hit to compare.
        if (!c.hit) continue;
        EXPECT_EQ(batched.collidable, c.hit);
        EXPECT_EQ(batched.phyObject, single.phyObject);
        EXPECT_FLOAT_EQ(batched.fraction, single.fraction);
        EXPECT_FLOAT_EQ(batched.normal.x, single.normal.x);
        EXPECT_EQ(batched.blockIndex, single.blockIndex);
        EXPECT_EQ(batched.renderableIndex, single.renderableIndex);
    }
    // This is the ray that continues past an undrawn box, the case in which a fraction of the
    // shortened ray could slip through.
    EXPECT_NEAR(results[3].fraction, 0.58f, 1e-5f) << "measured along the caller's ray";
    EXPECT_EQ(results[3].renderableIndex, 0);
}

TEST_F(PhyWorldTest, TheDeclaredButUnsupportedOperationsAnswerNothing)
{
    // The call reports failure instead of pretending to have loaded something, and the memory
    // count stays at zero.
    EXPECT_FALSE(physics.world().LoadPhySystem(nullptr, "x"));
    EXPECT_EQ(PhyWorld::GetMemAllocated(), 0u);
}

TEST_F(PhyWorldTest, TheWorldStepsPhysicsBetweenItsTwoObjectPasses)
{
    Body& crate = Make(VECTOR3(0.0f, 10.0f, 0.0f));
    World world(true);
    world.SetTimeSpeed(60.0f);
    auto* watcher = new TestObject();
    watcher->SetID(1);
    world.AddObjectToWorld(watcher, false);
    // Being in the world and being advanced are registered separately; without this second call
    // the callbacks below would not be run.
    world.RegisterObjectToAdvanceTime(watcher);
    float before = 0.0f;
    float after = 0.0f;
    // Each callback reads the crate's height in its own pass, so the two values show on which side
    // of the physics step that pass lies.
    watcher->on_advance = [&](TestObject&) { before = crate.Where().y; };
    watcher->on_after_advance = [&](TestObject&) { after = crate.Where().y; };
    world.AdvanceTime();
    EXPECT_FLOAT_EQ(before, 10.0f);
    // Lower in the second pass of the same frame: the step came after the first pass and before
    // this one.
    EXPECT_LT(after, 10.0f);

    PhyWorld::DeleteInstance();
    world.AdvanceTime();  // without a physics world the frame goes on
    // Both frames reached the object, so a missing physics world skips the step and not the passes
    // around it.
    EXPECT_EQ(watcher->advances, 2);
}

}  // namespace
}  // namespace tvk::test
