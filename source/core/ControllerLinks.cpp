/*
 * Ties the actor controllers to layers that reach them only through a factory pointer and seams.
 * The factory turns an actor's type and control kind into a new controller; the animation link
 * then finds that controller again from its owner and answers from it. The link sits in front of
 * the seam that was installed before it and hands on what it cannot answer. Installing stores that
 * earlier seam as the next one, and removing puts it back, so nested links come off in reverse
 * order.
 */
#include "core/ControllerLinks.h"

#include "actors/ActorController.h"
#include "actors/Animal.h"
#include "actors/BaseActor.h"
#include "anim/AnimActorSeam.h"
#include "controllers/ControllerActor.h"
#include "controllers/ControllerActorAI.h"
#include "controllers/ControllerActorAIDebug.h"
#include "controllers/ControllerActorPlayer.h"
#include "controllers/ControllerAnimal.h"
#include "controllers/ControllerAnimalDebug.h"
#include "objects/ObjectTypes.h"
#include "script/ScriptBinding.h"
#include "script/luaParams.h"
#include "world/World.h"
#include "world/WorldSeam.h"

namespace tvk {
namespace {

// Animals know only kind 0 and INPUT_AI; a player kind yields null, so the animal gets no
// controller from here.
ActorController* MakeAnimalController(int32_t kind)
{
    // Input type 0: an animator steps the animal from the keyboard.
    if (kind == 0) return new csControllerAnimalDebug();
    return kind == INPUT_AI ? new csControllerAnimal() : nullptr;
}

// The actor's type is tested before the kind, so an animal never reaches the actor controllers
// below.
ActorController* MakeActorController(BaseActor& actor, int32_t kind)
{
    if (actor.GetType() == OT_ANIMAL) return MakeAnimalController(kind);
    switch (kind) {
    // Input type 0: an animator steps the actor from the keyboard.
    case 0: return new csControllerActorAIDebug();
    case INPUT_AI: return new csControllerActorAI();
    // A remote player's stand-in on a server and the local players.
    case INPUT_REMOTE_PLAYER: return new csControllerActorPlayer();
    default: break;
    }
    // Local players are a range of kinds with both ends included, hence a test after the switch
    // instead of a case for each.
    if (kind >= ControllableObject::kFirstLocalPlayer && kind <= ControllableObject::kLastLocalPlayer)
        return new csControllerActorPlayer();
    return nullptr;
}

// Null when the owner is no BaseActor, has no controller, or has one of another class; callers
// take null as the sign to ask the next seam.
csControllerActor* ControllerOf(GeometricObject& owner)
{
    auto* actor = dynamic_cast<BaseActor*>(&owner);
    return actor ? dynamic_cast<csControllerActor*>(actor->GetControllerActor()) : nullptr;
}

class ControllerAnimation final : public AnimActorSeam {
public:
    // A link that was its own next would call itself without end, so that case is stored as null.
    void SetNext(AnimActorSeam* next) { m_next = next == this ? nullptr : next; }
    AnimActorSeam* GetNext() const { return m_next; }

    // ---- The controllers' answers
    bool GetControllerFrame(GeometricObject& owner, VECTOR3& position, float& yaw) override
    {
        csControllerActor* controller = ControllerOf(owner);
        if (!controller) return Next().GetControllerFrame(owner, position, yaw);
        position = controller->GetPosition();
        yaw = controller->GetYaw();
        return true;
    }
    // The flag is static to the controller class, so no owner is looked up and the next seam is
    // not asked.
    bool GetFlagForMixer() override { return csControllerActor::MixerFlag(); }
    bool MixerCanComputePinPosOnly(GeometricObject& owner) override
    {
        csControllerActor* controller = ControllerOf(owner);
        return controller ? controller->MixerCanComputePinPosOnly() : Next().MixerCanComputePinPosOnly(owner);
    }
    void SetPinPosCollision(GeometricObject& owner, bool on) override
    {
        if (csControllerActor* controller = ControllerOf(owner)) controller->SetPinPosCollision(on);
        else Next().SetPinPosCollision(owner, on);
    }
    bool SetPosition(GeometricObject& owner, const VECTOR3& position, bool flag) override
    {
        csControllerActor* controller = ControllerOf(owner);
        if (!controller) return Next().SetPosition(owner, position, flag);
        controller->SetPosition(position, flag);
        return true;
    }

    // ---- Passed on
    bool IsPlayer(GeometricObject& owner) override { return Next().IsPlayer(owner); }
    float GetStandCameraHeight(GeometricObject& owner) override
    {
        // Casting a null controller gives null, so one test covers both no controller and a
        // controller that is not a player's.
        auto* player = dynamic_cast<csControllerActorPlayer*>(ControllerOf(owner));
        return player ? player->GetStandCameraHeight() : Next().GetStandCameraHeight(owner);
    }
    bool IsSkinBeingApplied() override { return Next().IsSkinBeingApplied(); }
    bool IsPhysicsBindingSuppressed() override { return Next().IsPhysicsBindingSuppressed(); }
    bool IsDamageSphereDebug() override { return Animal::GetDamageSphereDebugEnabled() || Next().IsDamageSphereDebug(); }
    bool IsThirdPersonCombatActive() override
    {
        // The question names no owner, so it is put to the local player; a missing world, player
        // or player controller sends it on.
        World* world = BaseObject::GetWorld();
        auto* local = world ? dynamic_cast<GeometricObject*>(world->GetLocalPlayer()) : nullptr;
        auto* player = local ? dynamic_cast<csControllerActorPlayer*>(ControllerOf(*local)) : nullptr;
        return player ? player->IsThirdPersonCombatActive() : Next().IsThirdPersonCombatActive();
    }
    void ShowDataError(const char* text) override { Next().ShowDataError(text); }

private:
    AnimActorSeam& Next()
    {
        // Ends the chain: with no next seam, the base class's own answers serve and callers need
        // no null test.
        static AnimActorSeam none;
        return m_next ? *m_next : none;
    }

    AnimActorSeam* m_next = nullptr;
};

// Seams keep plain pointers, so the links have static storage and outlive each install and
// removal.
ControllerAnimation s_controller_animation;

// Only the first animal debug controller of a frame writes its state texts.
class ControllerFrame final : public WorldSeam {
public:
    void BeginFrame() override { csControllerAnimalDebug::ResetWriteStatsFlag(); }
};

ControllerFrame s_controller_frame;

}  // namespace

void PushControllerScriptObject(luaParams& params, csBaseController* controller, ScriptHandle owner)
{
    // Derived classes are tested before their bases, since the pointer's static type selects the
    // script class; with csControllerActor first, an AI controller would be pushed as that.
    if (auto* ai = dynamic_cast<csControllerActorAI*>(controller)) params.Push(ai, false, owner);
    else if (auto* player = dynamic_cast<csControllerActorPlayer*>(controller)) params.Push(player, false, owner);
    else if (auto* actor = dynamic_cast<csControllerActor*>(controller)) params.Push(actor, false, owner);
    else if (controller) params.Push(controller, false, owner);
    else params.PushNil();
}

void InstallControllerLinks()
{
    ActorController::SetFactory(&MakeActorController);
    WorldSeam::Install(&s_controller_frame);
    // Guards a repeated install: SetNext would receive the link itself, store null and lose the
    // earlier seam.
    if (AnimActorSeam::Installed() != &s_controller_animation) {
        s_controller_animation.SetNext(AnimActorSeam::Installed());
        AnimActorSeam::Install(&s_controller_animation);
    }
}

void RemoveControllerLinks()
{
    if (ActorController::GetFactory() == &MakeActorController) ActorController::SetFactory(nullptr);
    WorldSeam::Uninstall(&s_controller_frame);
    // Restores the earlier seam, or null if there was none, but only while this link is in front;
    // a seam installed over it stays.
    if (AnimActorSeam::Installed() == &s_controller_animation) AnimActorSeam::Install(s_controller_animation.GetNext());
    // The shared state tables belong to the controllers that hold them and go with them.
    csControllerActor::ResetStatics();
}

}  // namespace tvk
