/*
 * Parks player actors on a camera object and releases them again. AttachActor stops, hides and
 * places the actor, then records its id; AdvanceTime masks the input of each recorded actor and
 * its weapon every frame; LeaveActor and Reset undo the parking. Ids are resolved again at each
 * use, so a deleted actor yields null instead of a dangling pointer. A local player also switches
 * the orbit controller on and off, which masks and unmasks the world's local player.
 */
#include "controllers/OrbitCamera.h"

#include <new>

#include "actors/Actor.h"
#include "actors/ActorController.h"
#include "actors/ActorProperties.h"
#include "actors/BaseActor.h"
#include "controllers/ControllerActor.h"
#include "controllers/ControllerActorPlayer.h"
#include "controllers/ControllerWeapon.h"
#include "controllers/DebugTools.h"
#include "controllers/PlayerAbilityLink.h"
#include "foundation/SessionManager.h"
#include "foundation/math/Angles.h"
#include "objects/ObjectTypes.h"
#include "render/Renderer.h"
#include "world/World.h"

namespace {

bool IsPlayerInput(int32_t type) { return type == INPUT_REMOTE_PLAYER || (type >= INPUT_LOCAL_PLAYER && type <= INPUT_LOCAL_PLAYER + 3); }

BaseActor* ActorOf(uint32_t id) { return dynamic_cast<BaseActor*>(BaseObject::GetObjectFromID(id)); }

// The input controller of the weapon the actor holds now; null without one.
csBaseController* WeaponInputOf(BaseActor* actor)
{
    auto* full = dynamic_cast<Actor*>(actor);
    ControllerWeapon* weapon = full ? tvk::ControllerInventoryLink::Get().GetWeapon(*full) : nullptr;
    // The weapon interface is not itself an input object, so the controller is reached through the
    // world object behind it. Without an inventory link the weapon is null and so is the result.
    auto* object = weapon ? dynamic_cast<ControllableObject*>(weapon->GetObject()) : nullptr;
    return object ? object->GetController() : nullptr;
}

}  // namespace

csControllerOrbitCamera::~csControllerOrbitCamera()
{
    // The active controller must not outlive its registration.
    if (s_active_controller == this) s_active_controller = nullptr;
}

void csControllerOrbitCamera::Activate()
{
    if (m_active) return;
    tvk::MaskLocalPlayer(true);
    // The latest controller to activate takes over this pointer, which is why Deactivate clears it
    // only while it still names this one.
    s_active_controller = this;
    m_active = true;
}

void csControllerOrbitCamera::Deactivate()
{
    if (!m_active) return;
    tvk::MaskLocalPlayer(false);
    if (s_active_controller == this) s_active_controller = nullptr;
    m_active = false;
}

OrbitCamera::OrbitCamera() { SetType(OT_ORBIT_CAMERA); }

OrbitCamera::~OrbitCamera() = default;

BaseObject* OrbitCamera::createNew() { return new (std::nothrow) OrbitCamera(); }

void OrbitCamera::Initialize()
{
    ControllableObject::Initialize();
    m_actors.Clear();
    // A second Initialize keeps the existing controller, and with it the bindings loaded through
    // scLoadBindings.
    if (!m_controller) {
        m_controller = std::make_unique<csControllerOrbitCamera>();
        m_controller->Initialize(this);
    }
}

bool OrbitCamera::AttachActor(uint32_t actor_id)
{
    BaseActor* actor = ActorOf(actor_id);
    // Refused before any change, so a false result leaves the actor as it was.
    if (!actor || !IsPlayerInput(actor->GetInputType())) return false;
    ActorController* controller = actor->GetControllerActor();
    if (controller) controller->StopKillerPosition();
    if (auto* actor_controller = dynamic_cast<csControllerActor*>(controller)) actor_controller->Stop();
    actor->Hide();
    // Acts only on an actor driven by a csControllerActorPlayer; another player actor is still
    // parked but not moved here.
    SetDirPos(actor);
    if (controller) controller->RemoveCapsule();
    ActorProperties* properties = actor->GetActorProperties();
    if (properties) properties->SetOrbiterID(GetID());
    if (g_renderer) g_renderer->RemoveAllFilters();
    m_actors.Add(actor_id);
    if (actor->IsLocalPlayerInput()) {
        if (g_renderer) g_renderer->SetFadeFilterParam(0.0f);
        if (auto* full = dynamic_cast<Actor*>(actor)) tvk::PlayerAbilityLink::Get().ResetWeaponEffects(*full);
        if (m_controller) m_controller->Activate();
        if (properties) properties->SetSprintStamina(kFullStamina);
    }
    // Health is written on the authority alone. A full Actor takes it through its own SetHealth,
    // any other actor directly in its properties.
    if (SessionManager::IsAuthority()) {
        if (auto* full = dynamic_cast<Actor*>(actor)) full->SetHealth(kOrbitHealth);
        else if (properties) properties->SetHealth(kOrbitHealth);
    }
    return true;
}

bool OrbitCamera::LeaveActor(uint32_t actor_id)
{
    const int index = m_actors.Find(actor_id);
    if (index < 0) return false;
    // The id goes before the actor is looked up, so an actor deleted meanwhile still leaves the
    // list and the call returns true. Reset relies on this to finish.
    m_actors.RemoveAt(index);
    BaseActor* actor = ActorOf(actor_id);
    if (!actor) return true;
    actor->Show(false);
    if (ActorController* controller = actor->GetControllerActor()) controller->AddCapsule();
    if (ActorProperties* properties = actor->GetActorProperties()) properties->SetOrbiterID(tvk::kNone32);
    if (actor->IsLocalPlayerInput() && m_controller) m_controller->Deactivate();
    return true;
}

void OrbitCamera::SetDirPos(BaseActor* actor)
{
    if (!actor || !IsPlayerInput(actor->GetInputType())) return;
    auto* player = dynamic_cast<csControllerActorPlayer*>(actor->GetControllerActor());
    if (!player) return;
    const VECTOR3& direction = GetDirection();
    // Pitch and yaw are derived from this object's direction, and roll is always zero, so a tilted
    // camera object does not tilt the player.
    player->SetPositionAndRotationFromCamera(
        GetPosition(), VECTOR3(mtGetPitchFromDirVector(direction), mtGetYawFromDirVector(direction), 0.0f));
}

void OrbitCamera::scAttachActor(BaseActor* actor)
{
    if (actor) AttachActor(actor->GetID());
}

void OrbitCamera::scLeaveActor(BaseActor* actor)
{
    if (actor) LeaveActor(actor->GetID());
}

void OrbitCamera::scLoadBindings(const char* file, const char* section)
{
    if (m_controller && file && section) m_controller->LoadBindings(file, section);
}

void OrbitCamera::AdvanceTime(float seconds)
{
    ControllableObject::AdvanceTime(seconds);
    // Parked actors and their weapons stay still whatever else unmasks them.
    for (uint32_t id : m_actors) {
        BaseActor* actor = ActorOf(id);
        if (!actor) continue;
        // Repeated each frame because other code can lift the mask: the fly camera's Deactivate,
        // for one, unmasks the local player. The weapon is looked up anew as well, so one drawn
        // while parked is masked too.
        if (csBaseController* controller = actor->GetController()) controller->SetMaskInput(true);
        if (csBaseController* weapon = WeaponInputOf(actor)) weapon->SetMaskInput(true);
    }
}

// Each LeaveActor call removes the first entry, so the list shrinks until it is empty. The actors
// are released before the base class resets.
void OrbitCamera::Reset()
{
    while (!m_actors.IsEmpty()) LeaveActor(m_actors[0]);
    ControllableObject::Reset();
}
