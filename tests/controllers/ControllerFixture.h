// ControllerFixture: an actor of the actor tests' world driven by an actor controller over a small
// real descriptor ("anims/ctl/soldier.def") of tiny clips on the demo figure, in a physics world.
//
// The descriptor's clips (each in "master" unless named otherwise) cover standing, walking and
// running in four directions in the upright and crouching stages, aiming, the movement phases of
// stage 0 (phase 0: 0.5 to 1.5, optimal 1; phase 1: 2.5 to 4, optimal 3; phase 2: 0.01 to 0.09,
// optimal 0.08), the cover stage "cover_low" with the action position "lean_left", one transition
// from standing to walking forward, and "jump", "sprint", "death" (with "neck") and "special" clips.
// The stage and action-position names are set as action-point definitions would set them.
//
// `WalkingController` answers the movement speed as the AI controller does: the bot speed of the
// stage's speed set. The factory makes it for every control kind while the fixture lives.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actors/Actor.h"
#include "actors/ActorController.h"
#include "actors/ActorTestWorld.h"
#include "anim/asActorAnimationMixer.h"
#include "controllers/ActorAnimStates.h"
#include "controllers/ControllerActor.h"
#include "support/AnimFixture.h"
#include "anim/AnimDescManager.h"
#include "anim/asAnimationDescriptor.h"
#include "physics/PhySystem.h"
#include "physics/PhyWorld.h"
#include "support/PhysicsFixture.h"
#include "files/XMLClass.h"

namespace tvk::test {

class WalkingController : public csControllerActor {
public:
    using csControllerActor::BuildCategoryIndices;
    using csControllerActor::GatherMasterCategories;
    using csControllerActor::NamedCategory;
    float GetMovementSpeed(int32_t type, int32_t direction, int32_t stage) const override
    {
        return m_anim_states ? m_anim_states->GetMovementSpeedsBot(type, direction, stage) : 0.0f;
    }
    // Counts the synchronisation questions of state changes.
    bool GetSynchronizeAnimsParams(float&, float&, int32_t&) override
    {
        ++sync_questions;
        return false;
    }
    int sync_questions = 0;
};

// An actor that records its steps: landing or not, and the step volume it had then.
class SteppingActor : public Actor {
public:
    struct StepRecord {
        bool landing;
        float volume;
    };
    void Step(bool landing) override { steps.push_back(StepRecord{landing, GetActualStepVolume()}); }
    void StepEvent(bool landing, AnimationEventData* event) override
    {
        step_events.push_back(event);
        (void)landing;
    }
    std::vector<StepRecord> steps;
    std::vector<AnimationEventData*> step_events;
};

class ControllerFixture {
public:
    ControllerFixture();
    ~ControllerFixture();
    ControllerFixture(const ControllerFixture&) = delete;
    ControllerFixture& operator=(const ControllerFixture&) = delete;

    // A new actor of the class and kind in the world, at the position, with a mixer over the
    // figure playing the fixture's descriptor and a controller from the factory, initialised.
    template <class ActorClass = SteppingActor>
    ActorClass* AddActor(uint32_t id, int32_t kind = INPUT_AI, const VECTOR3& at = VECTOR3(0.0f, 0.0f, 0.0f))
    {
        auto* actor = new ActorClass();
        actor->SetID(id);
        actor->setInputType(kind);
        MATRIX4 place = MATRIX4::IdentityMatrix;
        place.SetTranslation(at);
        actor->SetCurrentMatrix(place);
        scene.world.AddObjectToWorld(actor, true);
        Equip(*actor, kind);
        return actor;
    }
    static WalkingController& ControllerOf(BaseActor& actor)
    {
        return *static_cast<WalkingController*>(actor.GetControllerActor());
    }
    // Advances the world's clock, the mixer, the controller and the physics world by dt, `frames` times.
    void Advance(BaseActor& actor, int frames, float dt = 1.0f / 30.0f);
    // The categories of the clip the mixer plays now, joined by ",".
    std::string PlayingCategories(BaseActor& actor) const;

    // The mixer, the factory's controller, initialised.
    void Equip(BaseActor& actor, int32_t kind);
    // Mixers made from now on follow their clips' root motion (pin position).
    bool pin_pos_mixers = false;
    // The floor and the descriptor were made.
    bool ready = false;

    PhysicsScope physics;
    // A static floor whose top is at height 0, 80 units square.
    std::unique_ptr<PhySystem> floor;
    AnimFixture anim;
    ActorTestWorld scene;
    SPtrReference<asAnimationDescriptor> descriptor;
};

namespace fixture_detail {

// Two frames of the figure's root rising a little: a clip every descriptor entry can share.
inline ClipDescription TinyClip(uint32_t frames)
{
    ClipDescription clip;
    clip.frame_count = frames;
    clip.nodes = {KeyedNode("root", {0, uint16_t(frames - 1)}, {VECTOR3(0, 0, 0), VECTOR3(0, 0.01f, 0)},
                            {QUAT(0, 0, 0, 1), QUAT(0, 0, 0, 1)})};
    return clip;
}

inline ActorController* MakeWalkingController(BaseActor&, int32_t) { return new WalkingController(); }

}  // namespace fixture_detail

// Reads a template's controller element from its text into the controller.
inline void ParseControllerElement(csBaseController& controller, const std::string& element)
{
    XMLClass document;
    const std::string xml = "<?xml version=\"1.0\"?>" + element;
    ASSERT_EQ(document.Read(xml.c_str(), 0), 0u) << xml;
    controller.ParseXMLElement(&document);
}

inline void SetDemoActionPointNames()
{
    static const char* const stages[] = {"upright", "stage_1", "standing", "crouch",   "stage_4",   "stage_5",    "stage_6",
                                         "stage_7", "stage_8", "stage_9",  "cover_low", "cover_high", "cover_corner"};
    static const char* const actions[] = {"lean_left", "lean_right"};
    static const char* const attacks[] = {"peek_left", "peek_right"};
    csActorAnimStates::SetStageNames(stages, 13);
    csActorAnimStates::SetActionPosNames(actions, 2, attacks, 2);
}

inline std::string SoldierDescriptorText()
{
    return "#animation\n{\n"
           "file = anims/ctl/idle.ani\ncategories = master, stand, upright|crouch, noaim|aim, noinjury\n"
           "file = anims/ctl/walk.ani\ncategories = master, walk|run, forward|backward|strafeleft90|straferight90, "
           "upright|crouch, noaim|aim, noinjury\n"
           "file = anims/ctl/phase.ani\ncategories = master, movement_0|movement_1|movement_2, forward, upright, noaim, "
           "noinjury\n"
           "file = anims/ctl/cover.ani\ncategories = master, stand, cover_low, noaim, noinjury, lean_left\n"
           "file = anims/ctl/startwalk.ani\ncategories = transition, stand, upright, noaim, noinjury, twalk, tforward, "
           "tupright, tnoaim, ttforward\n"
           "file = anims/ctl/jump.ani\ncategories = jump\n"
           "file = anims/ctl/sprint.ani\ncategories = sprint, walk|run, forward, upright, noaim, noinjury\n"
           "file = anims/ctl/death.ani\ncategories = death, upright, neck\n"
           "file = anims/ctl/special.ani\ncategories = special, wave\n"
           "}\n"
           "#phase_speeds\n{\n"
           "speed_min = 1, 0, 0.5\nspeed_max = 1, 0, 1.5\nspeed_opt = 1, 0, 1.0\n"
           "speed_min = 1, 1, 2.5\nspeed_max = 1, 1, 4.0\nspeed_opt = 1, 1, 3.0\n"
           "speed_min = 1, 2, 0.01\nspeed_max = 1, 2, 0.09\nspeed_opt = 1, 2, 0.08\n"
           "}\n";
}

inline ControllerFixture::ControllerFixture()
{
    SetDemoActionPointNames();
    const float height = 1.0f;
    ready = physics.Load(PhysicsScope::Mesh(90), {BoxBody("floor", 0.0f, VECTOR3(80.0f, height, 80.0f))});
    floor = std::make_unique<PhySystem>();
    floor->GetBulletSystem().AddData(physics.world().GetPhySystemData(PhysicsScope::Mesh(90)));
    floor->SetTransform(0, VECTOR3(0.0f, -height, 0.0f), QUAT(0.0f, 0.0f, 0.0f, 1.0f), 0.0f, true);
    floor->AddToWorld();
    for (const char* clip : {"idle", "walk", "phase", "cover", "startwalk", "sprint", "special"})
        anim.WriteClip(std::string("anims/ctl/") + clip + ".ani", fixture_detail::TinyClip(2));
    // Ten frames at 30 per second: a third of a second to finish.
    anim.WriteClip("anims/ctl/jump.ani", fixture_detail::TinyClip(10));
    anim.WriteClip("anims/ctl/death.ani", fixture_detail::TinyClip(10));
    anim.WriteText("anims/ctl/soldier.def", SoldierDescriptorText());
    descriptor = anim.managers.descriptors->create("anims/ctl/soldier.def");
    descriptor->LoadAllAnimations();
    ready = anim.settle() && ready && descriptor->GetAnimationCount() > 0;
    ActorController::SetFactory(&fixture_detail::MakeWalkingController);
}

inline ControllerFixture::~ControllerFixture()
{
    ActorController::SetFactory(nullptr);
    descriptor = SPtrReference<asAnimationDescriptor>();
    floor.reset();
    csActorAnimStates::ClearDefinedNames();
    csControllerActor::ResetStatics();
}

inline void ControllerFixture::Equip(BaseActor& actor, int32_t kind)
{
    auto* mixer = new asActorAnimationMixer();
    actor.SetAnimationMixer(mixer);
    mixer->SetPinPos(pin_pos_mixers);
    mixer->SetMeshContainer(anim.Figure());
    mixer->SetAnimationDescriptor(descriptor);
    anim.settle();
    actor.SetControllerActor(ActorController::Create(actor, kind));
    if (ActorController* controller = actor.GetControllerActor()) controller->Initialize(actor);
}

inline void ControllerFixture::Advance(BaseActor& actor, int frames, float dt)
{
    TimeObject& clock = scene.world.GetClock();
    for (int i = 0; i < frames; ++i) {
        clock.SetTimeDelta(dt);
        clock.SetTimeValue(clock.GetTimeValue() + dt);
        // In the actor's order.
        ActorController* controller = actor.GetControllerActor();
        asActorAnimationMixer* mixer = actor.GetAnimationMixer();
        if (controller) controller->AdvanceTime(dt);
        if (mixer) mixer->AdvanceTime(dt);
        if (controller) controller->AfterAdvanceTime();
        if (mixer) mixer->AfterAdvanceTime();
        physics.world().Step(dt);
    }
}

inline std::string ControllerFixture::PlayingCategories(BaseActor& actor) const
{
    asActorAnimationMixer* mixer = actor.GetAnimationMixer();
    const int32_t index = mixer ? mixer->GetPlayingAnimationIndex() : -1;
    const asAnimationDescription* entry = descriptor->GetAnimationDescription(index);
    std::string names;
    if (!entry) return names;
    for (int32_t category : entry->categories) {
        if (!names.empty()) names += ",";
        names += descriptor->GetCategories()[category].name;
    }
    return names;
}

}  // namespace tvk::test
