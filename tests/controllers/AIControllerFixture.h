// AIControllerFixture: an actor of the actor tests' world driven by the AI controller over a small
// real descriptor ("anims/ai/soldier.def") of tiny clips on the demo figure, in a physics world.
//
// The descriptor: standing ("idle", one second, also in "idle"), walking forward (one second,
// three phases) and backward (two seconds, a phase count of 0), running forward (phase count 2)
// and a "squawk" clip, all upright and unaimed; standing in the cover stage "cover_low";
// "close_fight_run" with a bayonet while walking forward against the player; the close fight's
// standing attack (one second) with a bayonet against the player (upright, unaimed) and its
// blocked and successful forms (any state, one second each). Between bots: a block (its window the
// first half second) and a standing attack, with a bayonet, and their answers. Hit reactions: one
// second "hit" and "recover" clips (recover windows 0.1-0.5 and 0.5-0.9 s) for the arm zones 0 to 3
// while standing. The stage names are set as action-point definitions would set them.
#pragma once

#include <string>

#include "actors/Actor.h"
#include "actors/ActorTestWorld.h"
#include "anim/AnimDescManager.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimationDescriptor.h"
#include "controllers/ActorAnimStates.h"
#include "controllers/ControllerActorAI.h"
#include "support/AnimFixture.h"
#include "physics/PhyWorld.h"
#include "support/PhysicsFixture.h"

namespace tvk::test {

inline ClipDescription AIClip(uint32_t frames)
{
    ClipDescription clip;
    clip.frame_count = frames;
    clip.nodes = {KeyedNode("root", {0, uint16_t(frames - 1)}, {VECTOR3(0, 0, 0), VECTOR3(0, 0.01f, 0)},
                            {QUAT(0, 0, 0, 1), QUAT(0, 0, 0, 1)})};
    return clip;
}

inline void SetAIStageNames()
{
    static const char* const stages[] = {"upright",   "stage_1",    "standing",    "crouch",  "stage_4",
                                         "stage_5",   "stage_6",    "stage_7",     "stage_8", "stage_9",
                                         "cover_low", "cover_high", "cover_corner"};
    csActorAnimStates::SetStageNames(stages, 13);
}

class AIControllerFixture {
public:
    AIControllerFixture()
    {
        SetAIStageNames();
        anim.WriteClip("anims/ai/idle.ani", AIClip(31));
        anim.WriteClip("anims/ai/walk.ani", AIClip(31));
        anim.WriteClip("anims/ai/back.ani", AIClip(61));
        anim.WriteClip("anims/ai/run.ani", AIClip(31));
        anim.WriteClip("anims/ai/short.ani", AIClip(4));
        anim.WriteText("anims/ai/soldier.def",
                       "#animation\n{\n"
                       "file = anims/ai/idle.ani\ncategories = master, stand, upright, noaim, noinjury\n"
                       "file = anims/ai/idle.ani\ncategories = master, stand, cover_low, noaim, noinjury\n"
                       "file = anims/ai/walk.ani\ncategories = close_fight, block, bayonet, attacking_bot, upright, "
                       "noaim, noinjury\nwindow1 = 0.0, 0.5\n"
                       "file = anims/ai/run.ani\ncategories = close_fight, attack_stand, bayonet, attacking_bot, "
                       "upright, noaim, noinjury\n"
                       "file = anims/ai/walk.ani\ncategories = close_fight, block_success_stand|attack_blocked_stand, "
                       "bayonet, attacking_bot\n"
                       "file = anims/ai/walk.ani\ncategories = hit, stand, upright, noaim, noinjury, "
                       "left_arm0|left_arm1|left_arm2|left_arm3|right_arm0|right_arm1|right_arm2|right_arm3\n"
                       "file = anims/ai/walk.ani\ncategories = recover, stand, upright, noaim, noinjury, "
                       "left_arm0|left_arm1|left_arm2|left_arm3|right_arm0|right_arm1|right_arm2|right_arm3\n"
                       "window1 = 0.1, 0.5\nwindow2 = 0.5, 0.9\n"
                       "file = anims/ai/short.ani\ncategories = idle, stand, upright, noaim, noinjury\n"
                       "file = anims/ai/short.ani\ncategories = squawk, stand, upright, noaim, noinjury\n"
                       "file = anims/ai/walk.ani\ncategories = master, walk, forward, upright, noaim, noinjury\n"
                       "phase_count = 3\n"
                       "file = anims/ai/back.ani\ncategories = master, walk, backward, upright, noaim, noinjury\n"
                       "phase_count = 0\n"
                       "file = anims/ai/run.ani\ncategories = master, run, forward, upright, noaim, noinjury\n"
                       "phase_count = 2\n"
                       "file = anims/ai/short.ani\ncategories = close_fight_run, bayonet, walk, forward, upright, "
                       "noaim, noinjury, attacking_player\n"
                       "file = anims/ai/run.ani\ncategories = close_fight, attack_stand, bayonet, attacking_player, "
                       "upright, noaim, noinjury\n"
                       "file = anims/ai/walk.ani\ncategories = close_fight, attack_blocked_stand, bayonet, "
                       "attacking_player\n"
                       "file = anims/ai/walk.ani\ncategories = close_fight, attack_success_stand, bayonet, "
                       "attacking_player\n"
                       "file = anims/ai/short.ani\ncategories = special, vault\n"
                       "}\n");
        descriptor = anim.managers.descriptors->create("anims/ai/soldier.def");
        descriptor->LoadAllAnimations();
        anim.settle();
    }
    ~AIControllerFixture()
    {
        descriptor = SPtrReference<asAnimationDescriptor>();
        csActorAnimStates::ClearDefinedNames();
        csControllerActor::ResetStatics();
    }
    AIControllerFixture(const AIControllerFixture&) = delete;
    AIControllerFixture& operator=(const AIControllerFixture&) = delete;

    // An actor (of the class) in the world with a mixer over the figure and an AI controller (of the
    // class), initialised; the descriptor is given to the mixer unless `withDescriptor` is false.
    template <class ControllerClass = csControllerActorAI, class ActorClass = Actor>
    ActorClass* AddActor(uint32_t id, bool withDescriptor = true)
    {
        auto* actor = new ActorClass();
        actor->SetID(id);
        actor->setInputType(INPUT_AI);
        scene.world.AddObjectToWorld(actor, true);
        auto* mixer = new asActorAnimationMixer();
        actor->SetAnimationMixer(mixer);
        mixer->SetMeshContainer(figure_with_pin ? anim.Container("models/figure_pin.msh", PinnedFigure())
                                                : anim.Figure());
        if (withDescriptor) mixer->SetAnimationDescriptor(descriptor);
        anim.settle();
        actor->SetControllerActor(new ControllerClass());
        Controller(*actor).Initialize(*actor);
        return actor;
    }
    static csControllerActorAI& Controller(BaseActor& actor)
    {
        return *static_cast<csControllerActorAI*>(actor.GetControllerActor());
    }
    void GiveDescriptor(BaseActor& actor)
    {
        actor.GetAnimationMixer()->SetAnimationDescriptor(descriptor);
        anim.settle();
        Controller(actor).OnAnimDescChanged();
    }
    // The world's clock, then the controller and the mixer in the actor's order, and the physics
    // world, `frames` times.
    void Advance(BaseActor& actor, int frames, float dt = 1.0f / 30.0f)
    {
        for (int i = 0; i < frames; ++i) {
            scene.world.SetTimeValue(scene.world.GetTimeValue() + dt);
            Controller(actor).AdvanceTime(dt);
            actor.GetAnimationMixer()->AdvanceTime(dt);
            Controller(actor).AfterAdvanceTime();
            physics.world().Step(dt);
        }
    }

    // The categories of the clip the mixer plays now, joined by ",".
    std::string PlayingCategories(BaseActor& actor) const
    {
        const int32_t index = actor.GetAnimationMixer()->GetPlayingAnimationIndex();
        const asAnimationDescription* entry = descriptor->GetAnimationDescription(index);
        std::string names;
        for (int32_t i = 0; entry && i < entry->GetCategoryCount(); ++i)
            names += std::string(names.empty() ? "" : ",") + descriptor->GetCategories()[entry->categories[i]].name;
        return names;
    }

    // The figure with a "pin_center" dummy at the root (the point camera synchronisation walks).
    static MeshFileDescription PinnedFigure()
    {
        MeshFileDescription mesh = FigureMesh();
        MeshObjectDescription pin;
        pin.name = "pin_center";
        pin.parent = "root";
        pin.position = VECTOR3(0.0f, 0.9f, 0.0f);
        mesh.dummies.push_back(pin);
        return mesh;
    }

    // Actors added while set get the figure with "pin_center".
    bool figure_with_pin = false;
    PhysicsScope physics;
    AnimFixture anim;
    ActorTestWorld scene;
    SPtrReference<asAnimationDescriptor> descriptor;
};

}  // namespace tvk::test
