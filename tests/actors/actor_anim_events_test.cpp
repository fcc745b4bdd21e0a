// The actors' answer to clip events: a step goes to the stepping actor's controller, a clip's zone
// name is an inner-zone kind, and every event that is not the actors' goes on to the seam below.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/ActorAnimEvents.h"
#include "actors/ActorTestWorld.h"
#include "actors/DamageZoneType.h"
#include "anim/AnimationEvent.h"
#include "support/AnimFixture.h"

namespace tvk::test {
namespace {

// Each test puts ActorAnimEvents in front of a FakeAnimEvents linked by SetNext, and the fake's
// trace gains a line of text for a call that reaches it. An empty trace therefore means the
// actors' handler kept the call, and a filled one shows what it passed on. The controller here
// stores the event pointers it is given, so a test can tell the very event it sent from a copy.
class StepController : public RecordingController {
public:
    void DoStepEvent(const AnimationEventData* event) override { steps.push_back(event); }
    std::vector<const AnimationEventData*> steps;
};

TEST(ActorAnimEvents, AClipsZoneNameIsAnInnerZoneKind)
{
    ActorAnimEvents events;
    FakeAnimEvents below;
    events.SetNext(&below);
    // Names must match exactly: "Heart" fails on its capital and "zone_heart" on its prefix, and
    // both give -1.
    struct Case {
        const char* name;
        int32_t kind;
    } const cases[] = {
        {"body", DZT_BODY}, {"heart", DZT_HEART}, {"brain", DZT_BRAIN}, {"neck_left", DZT_NECK_LEFT},
        {"neck_right", DZT_NECK_RIGHT}, {"Heart", -1}, {"zone_heart", -1}, {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(events.GetDamageZoneIndex(c.name), c.kind) << c.name;
    EXPECT_TRUE(below.trace.empty()) << "the actors answer it themselves";
}

TEST(ActorAnimEvents, AStepGoesToTheControllerOfTheSteppingActor)
{
    ActorTestWorld scene;
    ActorAnimEvents events;
    FakeAnimEvents below;
    events.SetNext(&below);
    AnimationEventData step;
    step.type = AET_STEP;

    TestActor* walker = scene.AddActor(1);
    auto* controller = new StepController();
    walker->SetControllerActor(controller);
    events.Step(*walker, step);
    ASSERT_EQ(controller->steps.size(), 1u);
    EXPECT_EQ(controller->steps[0], &step) << "the clip's own event, delivered on the controller's advance";

    TestActor* idle = scene.AddActor(2);  // no controller: nobody to step
    events.Step(*idle, step);
    GeometricObject crate;  // not an actor
    events.Step(crate, step);
    // Still 1 after both calls above, so neither reached the walker's controller. The empty trace
    // adds that a step nobody can take is dropped, not handed down.
    EXPECT_EQ(controller->steps.size(), 1u);
    EXPECT_TRUE(below.trace.empty());
}

TEST(ActorAnimEvents, EveryOtherEventGoesOnToTheSeamBelow)
{
    ActorAnimEvents events;
    GeometricObject owner;
    AnimationEventData event;
    event.step_type = 5;
    event.damage_sphere_radius = 2.0f;
    BulletTemplateDamage damage;
    // Run twice, without and then with a handler below, so both runs make identical calls. Their
    // order must match the expected list, and only the last call has a result to return.
    const auto send_all = [&] {
        events.CreateBulletTemplate("slug", damage);
        events.StartParticle(owner, "dust", 3);
        events.ShakeCamera(1, 2, 3, 4, 5);
        events.AddDamageSphere(owner, event);
        events.LookAtStart(owner);
        events.LookAtEnd(owner);
        events.IkTurnOff(owner);
        events.IkTurnOn(owner);
        events.FireBullet(owner, event, VECTOR3(1.0f, 2.0f, 3.0f));
        events.ActionPointEvent(owner, "rest");
        events.SetTimeScale(0.5f, 1.0f);
        events.AddMotionBlur(1, 2, 3, 4);
        events.SwitchCameraSync(owner, true, 2.0f);
        return events.PlayActorSound(owner, nullptr);
    };
    // Nothing below: nothing happens and no sound plays.
    EXPECT_EQ(send_all(), kNone32);

    FakeAnimEvents below;
    events.SetNext(&below);
    // The sound's id has to travel back up through the actors' handler, unlike the other calls,
    // which only go down.
    EXPECT_EQ(send_all(), below.actor_sound_id);
    // The whole list is compared, so a lost, doubled or reordered call fails. Differing arguments
    // such as 1 2 3 4 5 also expose swapped ones.
    const std::vector<std::string> expected = {
        "bullet template slug", "particle dust at 3", "shake 1 2 3 4 5", "damage sphere 2", "look at start",
        "look at end", "ik off", "ik on", "bullet 0..0 from 1 2 3", "action point rest", "time scale 0.5 1",
        "blur 1 2 3 4", "camera sync on 2", "actor sound"};
    EXPECT_EQ(below.trace, expected);
}

}  // namespace
}  // namespace tvk::test
