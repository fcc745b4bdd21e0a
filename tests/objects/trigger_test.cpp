// Triggers: the box and sphere tests and their bounding volumes, the event filter with its
// once-only, exclusive, class-mask and disabled rules as objects enter, stay and leave, activation
// of linked objects, properties, the save state and the script classes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/scStream.h"
#include "objects/BoxTrigger.h"
#include "objects/RadialTrigger.h"
#include "support/HitFixtures.h"
#include "support/LevelFixture.h"
#include "support/SavedPart.h"
#include "support/ScriptCases.h"

namespace tvk::test {
namespace {

using Strings = std::vector<std::string>;

// A placement without rotation or scale, so the tests can read expected bounds straight off the
// position.
MATRIX4 At(const VECTOR3& position)
{
    MATRIX4 m = MATRIX4::IdentityMatrix;
    m.SetTranslation(position);
    return m;
}

// Fixture that follows events from end to end. A walker's check finds the triggers listed in the
// clipper, the trigger filters the event, and what passes goes over the link to the listener,
// whose list of names the tests compare. The trigger stays at the origin unless a test moves it.
class TriggerTest : public ::testing::Test {
protected:
    TriggerTest()
    {
        // Links are made by id, so both objects get theirs before they are linked.
        listener.SetID(100);
        trigger.SetID(101);
        // The listener hears every event that passes the trigger's filter.
        trigger.LinkObject(100, 1);
        // The other end of the same link: 1 on the trigger is matched by -1 on the listener.
        listener.LinkObject(101, -1);
        trigger.LoadPhase2();
        // Without this the trigger would keep its events to itself and the listener's list would
        // lack the enters, stays and leaves.
        trigger.SetEventToLinked(true);
        clipper.triggers = {&trigger};
    }
    // Walkers are held by pointer, so a reference returned here stays valid when the vector grows.
    // Spawning sends no event; the next Check does.
    Walker& Spawn(const VECTOR3& at)
    {
        walkers.push_back(std::make_unique<Walker>());
        walkers.back()->MoveTo(at);
        return *walkers.back();
    }
    // One trigger check of every walker.
    void Check()
    {
        // No time passes in the step. Walkers are checked in the order they were spawned, and the
        // exclusive test depends on that order.
        for (auto& walker : walkers) walker->AdvanceTime(0.0f);
    }

    ObjectStatics statics;
    TriggerClipper clipper;
    TestObject listener;
    BoxTrigger trigger;
    // Declared last and so destroyed first, while the triggers and the clipper the walkers refer
    // to still exist.
    std::vector<std::unique_ptr<Walker>> walkers;
};

TEST(TriggerShapes, ASphereLeavesItsBoundaryOutside)
{
    ObjectStatics statics;
    RadialTrigger sphere;
    EXPECT_EQ(sphere.GetType(), uint32_t(OT_RADIAL_TRIGGER));
    EXPECT_FLOAT_EQ(sphere.GetRange(), 8.0f);
    // The distance must be less than the range: with range 8 a point at 8 is out and one at 7.999
    // is in.
    EXPECT_FALSE(sphere.IsInActiveRange(VECTOR3(8.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(sphere.IsInActiveRange(VECTOR3(0.0f, 7.999f, 0.0f)));
    sphere.Enable(false);
    // Even the centre is out while the trigger is disabled.
    EXPECT_FALSE(sphere.IsInActiveRange(VECTOR3(0.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(sphere.IsEnabled());
    EXPECT_TRUE(sphere.IsSet(BaseObject::FLAG_DISABLED));
    sphere.Enable(true);
    EXPECT_FALSE(sphere.IsSet(BaseObject::FLAG_DISABLED));

    sphere.SetCurrentMatrix(At(VECTOR3(10.0f, 0.0f, 0.0f)));
    const BOUNDING_VOLUME& volume = *sphere.GetBoundingVolume();
    EXPECT_FLOAT_EQ(volume.GetPivot().x, 10.0f);
    // The volume is the cube whose corners lie on the sphere. For radius 8 its side is 16 /
    // sqrt(3), about 9.24.
    EXPECT_NEAR(volume.max.x - volume.min.x, 2.0f * 8.0f / std::sqrt(3.0f), 1e-4f) << "a cube in the sphere";
    EXPECT_FALSE(sphere.IsObjectInActiveRange(nullptr));
    TransformObject thing;
    thing.SetPosition(VECTOR3(15.0f, 0.0f, 0.0f));
    // The object at x = 15 is 5 away from the centre at x = 10, well within 8.
    EXPECT_TRUE(sphere.IsObjectInActiveRange(&thing)) << "the point form on a plain object's position";
    // A bare nullptr would not say which overload is meant; the cast picks the one for
    // controllable objects.
    EXPECT_FALSE(sphere.IsInActiveRange(static_cast<ControllableObject*>(nullptr)));
}

TEST(TriggerShapes, ABoxTestsItsOwnAxesWithTheBoundaryInside)
{
    ObjectStatics statics;
    BoxTrigger box;
    EXPECT_EQ(box.GetType(), uint32_t(OT_BOX_TRIGGER));
    box.SetHalfExtents(VECTOR3(1.0f, 2.0f, 3.0f));
    box.SetCurrentMatrix(At(VECTOR3(5.0f, 5.0f, 5.0f)));
    struct Case {
        VECTOR3 offset;
        bool inside;
    };
    // Offsets from the centre. The first two are opposite corners and lie exactly on the surface,
    // which counts as inside. Each of the others goes just over the limit on one axis, which is
    // enough to be out.
    static const Case kCases[] = {
        {{1.0f, 2.0f, 3.0f}, true}, {{-1.0f, -2.0f, -3.0f}, true}, {{1.001f, 0.0f, 0.0f}, false},
        {{0.0f, 2.01f, 0.0f}, false}, {{0.0f, 0.0f, -3.01f}, false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(box.IsInActiveRange(VECTOR3(5.0f, 5.0f, 5.0f) + c.offset), c.inside) << c.offset.x << c.offset.y << c.offset.z;
    // The centre at 5 plus the half-extents 1 and 3 gives 6 on x and 8 on z.
    EXPECT_FLOAT_EQ(box.GetBoundingVolume()->max.x, 6.0f);
    EXPECT_FLOAT_EQ(box.GetBoundingVolume()->max.z, 8.0f);

    // Turned 90 degrees about y: its x half-extent lies along world z.
    MATRIX4 turned(VECTOR3(0.0f, 0.0f, -1.0f), VECTOR3(0.0f, 1.0f, 0.0f), VECTOR3(1.0f, 0.0f, 0.0f), VECTOR3(0.0f));
    box.SetCurrentMatrix(turned);
    // The box's x axis now runs along world z, which brings its half-extent of 1 there. Its z axis
    // runs along world x and brings 3.
    EXPECT_FLOAT_EQ(box.GetBoundingVolume()->max.z, 1.0f);
    EXPECT_FLOAT_EQ(box.GetBoundingVolume()->max.x, 3.0f);
    EXPECT_TRUE(box.IsInActiveRange(VECTOR3(0.0f, 0.0f, 0.99f)));
    EXPECT_FALSE(box.IsInActiveRange(VECTOR3(0.0f, 0.0f, 1.01f)));

    // A scaled axis row scales the test: twice as long a row makes the box half as long.
    MATRIX4 scaled = MATRIX4::IdentityMatrix;
    scaled.m[0][0] = 2.0f;
    box.SetCurrentMatrix(scaled);
    // The offset is projected on the unnormalised row: 0.5 * 2 = 1 just fits the half-extent of 1,
    // while 0.6 * 2 = 1.2 does not.
    EXPECT_TRUE(box.IsInActiveRange(VECTOR3(0.5f, 0.0f, 0.0f)));
    EXPECT_FALSE(box.IsInActiveRange(VECTOR3(0.6f, 0.0f, 0.0f)));

    // The editor properties reach the same values.
    PropertyValueMap values;
    box.getPropertiesValueMap(values);
    for (const char* name : {"Enabled", "TriggerOnce", "ClassMask", "AutoActivate", "AutoDeactivate", "Exclusive",
                             "Range", "XBase", "YBase", "ZBase"})
        EXPECT_FALSE(values.Find(baseString(name)).IsEnd()) << name;
    values.Find(baseString("XBase")).GetValue().text = "4";
    values.Find(baseString("Enabled")).GetValue().text = "false";
    box.setPropertiesValueMap(values);
    EXPECT_FLOAT_EQ(box.GetHalfExtentX(), 4.0f);
    // The scaled row is still in place, so the volume reaches 4 * 2 = 8 although the half-extent
    // is 4.
    EXPECT_FLOAT_EQ(box.GetBoundingVolume()->max.x, 8.0f) << "the setter recomputes the volume";
    EXPECT_FALSE(box.GetEnabled());
}

TEST_F(TriggerTest, AnObjectGetsEnterThenInAreaFromTheNextCheckThenLeave)
{
    Walker& walker = Spawn(VECTOR3(0.0f));
    Check();
    // The check in which an object enters sends no stay as well; that starts with the next one.
    EXPECT_EQ(listener.events, Strings{"OnEnter"});
    EXPECT_EQ(trigger.GetInsideCount(), 1u);
    Check();
    Check();
    walker.MoveTo(VECTOR3(5.0f, 0.0f, 0.0f));
    Check();
    Check();
    // Five checks give four events: one enter, two stays, one leave, and nothing from the last
    // check, when the walker was already out.
    EXPECT_EQ(listener.events, (Strings{"OnEnter", "OnInArea", "OnInArea", "OnLeave"}));
    EXPECT_EQ(trigger.GetInsideCount(), 0u);
    EXPECT_TRUE(walker.GetTriggersInside().IsEmpty());
}

TEST_F(TriggerTest, AOnceOnlyTriggerTakesOneObjectOnce)
{
    trigger.SetTriggerOnce(true);
    Walker& first = Spawn(VECTOR3(0.0f));
    Check();
    first.MoveTo(VECTOR3(9.0f, 0.0f, 0.0f));
    Check();
    // The trigger is used up by one visit, but the leave that belongs to the accepted enter still
    // gets through.
    EXPECT_EQ(listener.events, (Strings{"OnEnter", "OnLeave"}));
    EXPECT_FALSE(trigger.IsAccepted());
    Spawn(VECTOR3(0.0f));
    Check();
    EXPECT_EQ(listener.events, (Strings{"OnEnter", "OnLeave"})) << "a spent trigger takes no one";
    EXPECT_EQ(trigger.GetInsideCount(), 0u);
    // Makes the spent trigger usable again for the second half of the test.
    trigger.Reset();
    EXPECT_TRUE(trigger.IsAccepted());

    // Activated before anything entered: the first "OnEnter" is swallowed.
    walkers.clear();
    listener.events.clear();
    trigger.Activate();
    // Activation sends events of its own, so the list is copied here and later compared with
    // itself, whatever the names are.
    const Strings activated = listener.events;
    EXPECT_FALSE(activated.empty());
    Spawn(VECTOR3(0.0f));
    Check();
    EXPECT_EQ(listener.events, activated) << "no enter reached the listener";
    trigger.Activate();
    EXPECT_EQ(listener.events, activated) << "once-only activation";
}

TEST_F(TriggerTest, AnExclusiveTriggerPassesEventsOnlyWhileOneObjectIsInside)
{
    trigger.SetExclusive(true);
    Walker& a = Spawn(VECTOR3(0.0f));
    Walker& b = Spawn(VECTOR3(0.5f, 0.0f, 0.0f));
    // The first enter passes with a count of 1. The second raises the count to 2 before the filter
    // looks, so it is dropped, and so are both stays of the next check.
    Check();
    Check();
    EXPECT_EQ(listener.events, Strings{"OnEnter"}) << "the second enter and every stay are dropped";
    a.MoveTo(VECTOR3(9.0f, 0.0f, 0.0f));
    // The first walker is checked first. Its leave is judged while the count is still 2 and is
    // dropped; then the count falls to 1, so the other walker's stay passes within the same check.
    Check();
    EXPECT_EQ(listener.events, (Strings{"OnEnter", "OnInArea"}))
        << "the first to leave is dropped (counted while it leaves); the one left stays";
    b.MoveTo(VECTOR3(9.0f, 0.0f, 0.0f));
    // The last walker still counts as inside while its leave is judged, so the count is 1 and the
    // event passes.
    Check();
    EXPECT_EQ(listener.events, (Strings{"OnEnter", "OnInArea", "OnLeave"}));
    EXPECT_FALSE(trigger.OnEvent("OnCustom", nullptr)) << "no one inside: dropped";
}

TEST_F(TriggerTest, ActorsAreAcceptedByTheClassMask)
{
    struct Case {
        int actor_class;
        uint32_t mask;
        bool accepted;
    };
    // Class n is accepted if bit n of the mask is set: class 3 needs 8. The class wraps at 32, so
    // 35 is judged like 3, and a negative class is accepted whatever the mask.
    static const Case kCases[] = {{3, 8, true}, {3, 4, false}, {3, 0, false}, {35, 8, true}, {-1, 0, true}, {-1, 4, true}};
    for (const Case& c : kCases) {
        walkers.clear();
        // With the old walkers gone and the trigger reset, no count carries over from the case
        // before.
        trigger.Reset();
        trigger.SetClassMask(c.mask);
        Walker& walker = Spawn(VECTOR3(0.0f));
        // Set before the check, because the mask is applied when the walker tries to enter.
        walker.actor_class = c.actor_class;
        Check();
        EXPECT_EQ(trigger.GetInsideCount(), c.accepted ? 1u : 0u) << c.actor_class << " / " << c.mask;
    }
}

TEST_F(TriggerTest, ADisabledTriggerSwallowsEverythingAndLetsEveryoneGo)
{
    Walker& walker = Spawn(VECTOR3(0.0f));
    Check();
    trigger.SetEnabled(false);
    // A disabled trigger answers true, as if the event had been handled, although nothing reaches
    // the listener. An exclusive trigger that drops an event answers false.
    EXPECT_TRUE(trigger.OnEvent("OnAnything", nullptr));
    // The walker has not moved, but a disabled trigger contains no point, so this check takes it
    // out.
    Check();
    EXPECT_EQ(listener.events, Strings{"OnEnter"}) << "the leave was swallowed";
    EXPECT_EQ(trigger.GetInsideCount(), 0u) << "but the count fell";
    EXPECT_TRUE(walker.GetTriggersInside().IsEmpty());
}

TEST_F(TriggerTest, AutoActivationFollowsTheAcceptedEnterAndLeave)
{
    trigger.SetAutoActivate(true);
    trigger.SetAutoDeactivate(true);
    // Keeps the enter and the leave themselves from being passed on, so the listener's list holds
    // just the activation events they cause.
    trigger.SetEventToLinked(false);
    Walker& walker = Spawn(VECTOR3(0.0f));
    Check();
    walker.MoveTo(VECTOR3(9.0f, 0.0f, 0.0f));
    Check();
    EXPECT_EQ(listener.events, (Strings{"OnActivate", "OnDeactivate"}));
}

TEST_F(TriggerTest, ADestroyedObjectLeavesItsTriggersInTheOrderItEnteredThem)
{
    RadialTrigger sphere;
    sphere.SetID(102);
    Walker& walker = Spawn(VECTOR3(0.0f));
    Check();
    // Listed after the walker entered the box, which fixes the order of entry: box first, then
    // sphere.
    clipper.triggers.push_back(&sphere);
    Check();
    ASSERT_EQ(walker.GetTriggersInside().GetCount(), 2);
    trigger.SetEventToLinked(false);
    listener.events.clear();
    // The destruction itself takes the walker out of both triggers; no check is needed for it.
    walker.Destruct(nullptr);
    EXPECT_EQ(trigger.GetInsideCount(), 0u);
    EXPECT_EQ(sphere.GetInsideCount(), 0u);
    EXPECT_TRUE(walker.GetTriggersInside().IsEmpty());
    EXPECT_EQ(walker.events, Strings{"OnDestroy"});
    // Removing an object from the world keeps its triggers counting it.
    Walker& other = Spawn(VECTOR3(0.0f));
    Check();
    // Unlike destruction, this leaves the walker's list alone: the box and the sphere are both
    // still in it.
    other.RemoveFromWorld();
    EXPECT_EQ(other.GetTriggersInside().GetCount(), 2);
}

TEST_F(TriggerTest, ATriggerDeletedWhileAnObjectIsInsideIsForgotten)
{
    auto doomed = std::make_unique<RadialTrigger>();
    clipper.triggers.push_back(doomed.get());
    Walker& walker = Spawn(VECTOR3(0.0f));
    Check();
    ASSERT_EQ(walker.GetTriggersInside().GetCount(), 2);
    // The trigger leaves the clipper before it is destroyed, so the next check is not offered a
    // dead object. The walker's own list still holds it at that point.
    clipper.triggers.pop_back();
    doomed.reset();
    Check();
    EXPECT_EQ(walker.GetTriggersInside().GetCount(), 1);
    // Goes to each trigger still on the walker's list. Had the deleted one stayed there, this call
    // would reach into freed memory.
    walker.SendEventToTriggers("OnPing", &walker);
    EXPECT_EQ(listener.events.back(), "OnPing");
}

TEST_F(TriggerTest, TheInsideCountOfThreeHundredRoundTrips)
{
    // The count is raised directly, without walkers, as only the number matters here. 300 is
    // chosen because it does not fit one byte.
    for (int i = 0; i < 300; ++i) trigger.EnterNotify(nullptr);
    trigger.SetTriggerOnce(true);
    trigger.SetClassMask(0x80000001u);
    trigger.SetRange(3.5f);
    trigger.SetHalfExtents(VECTOR3(2.0f, 3.0f, 4.0f));
    trigger.SetCurrentMatrix(At(VECTOR3(1.0f, 0.0f, 0.0f)));
    bool ok = false;
    const SavedPart part = SavePart([&](scStream& stream) { return trigger.SaveState(stream); }, &ok);
    ASSERT_TRUE(ok);
    // The count follows the transform part: byte 255, then 300 in 16 bits.
    const uint32_t tail = 3 + 4 + 4 + 12;
    // The tail is 23 bytes: 3 for the count, 4 each for the range and the mask, and 12 for the
    // three half-extents. Counting back from the end spares the test from knowing the size of the
    // transform part.
    const uint8_t* count = part.data.data() + part.data.size() - tail;
    EXPECT_EQ(count[0], 255);
    // Low byte first: 300 is 44 + 1 * 256.
    EXPECT_EQ(count[1] | (count[2] << 8), 300);

    BoxTrigger copy;
    ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return copy.LoadState(stream); }));
    EXPECT_EQ(copy.GetInsideCount(), 300u);
    EXPECT_TRUE(copy.GetTriggerOnce());
    EXPECT_EQ(copy.GetClassMask(), 0x80000001u);
    EXPECT_FLOAT_EQ(copy.GetRange(), 3.5f);
    EXPECT_FLOAT_EQ(copy.GetHalfExtentZ(), 4.0f);
    // The saved centre has z = 0, so the top of the volume is the loaded half-extent, 4.
    EXPECT_FLOAT_EQ(copy.GetBoundingVolume()->max.z, 4.0f) << "the volume is rebuilt";

    // Each shorter length must be refused, and a fresh reader is used each time so no earlier
    // attempt can help it.
    for (size_t readable = 0; readable < part.data.size(); ++readable) {
        BoxTrigger reader;
        const std::vector<uint8_t> cut(part.data.begin(), part.data.begin() + long(readable));
        EXPECT_FALSE(LoadPart(part, cut, [&](scStream& stream) { return reader.LoadState(stream); })) << readable;
    }
    // A count that does not fit 16 bits fails the save.
    for (int i = 300; i < 65536; ++i) trigger.EnterNotify(nullptr);
    // The count is now 65536, one more than 16 bits can hold.
    SavePart([&](scStream& stream) { return trigger.SaveState(stream); }, &ok);
    EXPECT_FALSE(ok);
}

TEST(TriggerState, ARadialTriggerReportsAStateThatEndsEarly)
{
    ObjectStatics statics;
    RadialTrigger sphere;
    sphere.SetRange(2.0f);
    bool ok = false;
    const SavedPart part = SavePart([&](scStream& stream) { return sphere.SaveState(stream); }, &ok);
    ASSERT_TRUE(ok);
    RadialTrigger copy;
    ASSERT_TRUE(LoadPart(part, [&](scStream& stream) { return copy.LoadState(stream); }));
    // A new sphere has range 8, so a radius of 2 must come from the loaded state.
    EXPECT_FLOAT_EQ(copy.GetBoundingVolume()->GetSphereRadius(), 2.0f) << "rebuilt from the loaded range";
    // One byte short of the whole state.
    const std::vector<uint8_t> cut(part.data.begin(), part.data.end() - 1);
    EXPECT_FALSE(LoadPart(part, cut, [&](scStream& stream) { return copy.LoadState(stream); }));
}

TEST_F(TriggerTest, TheCountNeverFallsBelowZero)
{
    // A leave without an enter. The count is unsigned, so taking 1 from 0 would wrap to a huge
    // number.
    trigger.LeaveNotify(nullptr);
    EXPECT_EQ(trigger.GetInsideCount(), 0u);
}

TEST_F(TriggerTest, TheScriptClasses)
{
    ScriptTestState state;
    ScriptBinding<BoxTrigger>::Push(state.L(), &trigger, false);
    lua_setglobal(state.L(), "box");
    TransformObject thing;
    thing.SetPosition(VECTOR3(0.5f, 0.0f, 0.0f));
    ScriptBinding<TransformObject>::Push(state.L(), &thing, false);
    lua_setglobal(state.L(), "thing");
    // The cases share one box, so their order matters: the one that disables it comes after the
    // one that needs the object to be in range. Writing x through a fetched HalfExtents changes
    // the box itself, so the script gets a reference and not a copy.
    static const ScriptCase kCases[] = {
        {"return box.Range, box.Enabled, box.TriggerOnce, box.ClassMask, box.Exclusive", true, "8, true, false, 0, false"},
        {"box.TriggerOnce = true box.ClassMask = 12 box.AutoActivate = true box.AutoDeactivate = true "
         "box.Exclusive = true return box.TriggerOnce, box.ClassMask, box.AutoActivate, box.AutoDeactivate, box.Exclusive",
         true, "true, 12, true, true, true"},
        {"return box:IsObjectInActiveRange(thing)", true, "true"},
        {"local h = box.HalfExtents h.x = 3 return box.HalfExtents.x", true, "3"},
        {"box.HalfExtents = VECTOR3:new(2, 2, 2) return box.HalfExtents.y", true, "2"},
        {"box.Enabled = false return box.Enabled, box:IsObjectInActiveRange(thing)", true, "false, false"},
        {"box.Range = 'x'", false, "setRange: Wrong parameter, expected float!"},
        {"box.Enabled = 1", false, "setEnabled: Wrong parameter, expected bool!"},
        {"box.TriggerOnce = 'yes'", false, "setTriggerOnce: Wrong parameter, expected bool!"},
        {"box.ClassMask = true", false, "setClassMask: Wrong parameter, expected int!"},
        {"box.AutoActivate = 0", false, "setAutoActivate: Wrong parameter, expected bool!"},
        {"box.AutoDeactivate = 0", false, "setAutoDeactivate: Wrong parameter, expected bool!"},
        {"box.Exclusive = nil", false, "setExclusive: Wrong parameter, expected bool!"},
        {"box:IsObjectInActiveRange(5)", false, "IsObjectInActiveRange: Wrong parameter, expected userdata!"},
        {"return OT_BOX_TRIGGER ~= nil or BaseObject.OT_BOX_TRIGGER", true, "56"},
    };
    ExpectScriptCases(state, kCases);

    // "Range" from a script changes the test at once and the volume only at the next move.
    RadialTrigger sphere;
    ScriptBinding<RadialTrigger>::Push(state.L(), &sphere, false);
    lua_setglobal(state.L(), "sphere");
    // The volume for the default range of 8, kept to show when it changes.
    const float before = sphere.GetBoundingVolume()->max.x;
    EXPECT_TRUE(state.Run("sphere.Range = 12").ok);
    // A point at 11 is outside the old range and inside the new one, so the test already uses 12.
    EXPECT_TRUE(sphere.IsInActiveRange(VECTOR3(11.0f, 0.0f, 0.0f)));
    EXPECT_FLOAT_EQ(sphere.GetBoundingVolume()->max.x, before);
    // The matrix need not differ: setting the identity is enough to have the volume computed
    // again.
    sphere.SetCurrentMatrix(MATRIX4::IdentityMatrix);
    EXPECT_GT(sphere.GetBoundingVolume()->max.x, before);
}

}  // namespace
}  // namespace tvk::test
