// csControllerActorPlayer: interaction with objects. The scan picks the object in interaction range
// (what the crosshair meets within 3 units, else the first nearby object whose range reaches the
// player) at most every 0.2 s of world time; the two buttons ("Interact" and "ActionKey") share one
// hold time and tell the object "OnInteractBegin", "OnInteract" and "OnInteractCanceled".
//
// Only the authority sends the events that use the object; a client's local player shows the hold
// progress. An object that needs a hold hears "OnInteract" once the hold reaches its time, and again
// in every later frame the button stays held.
#include "actors/Actor.h"
#include "actors/BaseActor.h"
#include "controllers/ControllerActorPlayer.h"
#include "controllers/PlayerAbilityLink.h"
#include "controllers/PlayerCameraScreenAim.h"
#include "foundation/SessionManager.h"
#include "foundation/math/Vector.h"
#include "objects/ClipObject.h"
#include "objects/CollidableObject.h"
#include "physics/PhyRaycast.h"
#include "physics/PhyWorld.h"
#include "scene/Mesh.h"
#include "world/World.h"

namespace {

World* InteractWorld() { return BaseObject::GetWorld(); }

bool IsHiddenMesh(BaseObject& object)
{
    auto* mesh = dynamic_cast<Mesh*>(&object);
    return mesh && mesh->IsHidden();
}

// What the crosshair's ray may pick: an interactive mesh, or any other object with an interaction
// time.
bool QualifiesByRay(CollidableObject& object)
{
    if (auto* mesh = dynamic_cast<Mesh*>(&object)) return (mesh->GetMeshFlagWord() & Mesh::FLAG_INTERACTIVE) != 0;
    return object.GetInteractionTime() != -1.0f;
}

}  // namespace

CollidableObject* csControllerActorPlayer::GetInteractiveObject() const
{
    World* world = InteractWorld();
    if (!world || m_interactive_object_id == kNoObject) return nullptr;
    auto* object = dynamic_cast<CollidableObject*>(world->GetObjectByID(m_interactive_object_id));
    if (!object || object->GetInteractionTime() < 0.0f || IsHiddenMesh(*object)) return nullptr;
    return object;
}

void csControllerActorPlayer::SendInteractEvent(CollidableObject& object, const char* event)
{
    object.OnEvent(event, m_actor);
}

void csControllerActorPlayer::SetUseProgress(bool visible, float fraction)
{
    if (m_human_actor) tvk::PlayerAbilityLink::Get().SetUseProgress(*m_human_actor, visible, visible ? fraction : -1.0f);
}

// ---- The buttons (steps 1 to 5; the "ActionKey" hold runs with the movement input)

void csControllerActorPlayer::AdvanceInteraction(float dt)
{
    CollidableObject* object = GetInteractiveObject();
    const bool authority = SessionManager::IsAuthority();
    const bool local = IsLocalPlayer();
    const float t = object ? object->GetInteractionTime() : 0.0f;
    const bool interact = IsActionHeld(PlayerAction::Interact);
    const bool actionKey = IsActionHeld(PlayerAction::ActionKey);
    const float now = WorldTime();

    // A release uses an object whose hold was long enough, then cancels the prompt.
    const auto release = [&] {
        if (object) {
            if (authority && (t == 0.0f || m_interaction_hold_time >= t)) SendInteractEvent(*object, "OnInteract");
            if (local) {
                SetUseProgress(false, -1.0f);
                SendInteractEvent(*object, "OnInteractCanceled");
            }
        }
        m_interaction_hold_time = 0.0f;
    };

    if (!interact && !m_action_key_held && m_interact_held) {
        m_interact_held = false;
        release();
    }
    if (interact && !m_interact_held && !m_action_key_held) {
        m_interact_held = true;
        if (object && authority) SendInteractEvent(*object, "OnInteractBegin");
    }
    if (m_interact_held) {
        if (!object) {
            m_locked_actor_info_visible = true;
            if (local) SetUseProgress(false, -1.0f);
            m_interaction_hold_time = 0.0f;
        } else if (authority && t > 0.0f) {
            AdvanceHoldTime(*object, t, dt);
        } else if (authority && t == 0.0f) {
            SendInteractEvent(*object, "OnInteract");
        }
    }
    if (actionKey && !m_action_key_held) {
        m_action_key_held = true;
        m_action_key_press_time = now;
        if (object && authority) {
            SendInteractEvent(*object, "OnInteractBegin");
            if (t == 0.0f) SendInteractEvent(*object, "OnInteract");
        }
    }
    if (!actionKey && m_action_key_held) {
        m_action_key_held = false;
        if (!object) {
            if (local) SetUseProgress(false, -1.0f);
            if (IsSprinting()) Stop();
        }
        release();
    }
}

void csControllerActorPlayer::AdvanceActionKeyHold(float dt)
{
    if (!m_action_key_held) return;
    CollidableObject* object = GetInteractiveObject();
    if (!object) {
        // A hold with nothing to use is the sprint's: the sprint start sees it.
        if (IsLocalPlayer()) SetUseProgress(false, -1.0f);
        m_interaction_hold_time = 0.0f;
        return;
    }
    const float t = object->GetInteractionTime();
    if (t > 0.0f) AdvanceHoldTime(*object, t, dt);
}

void csControllerActorPlayer::AdvanceHoldTime(CollidableObject& object, float t, float dt)
{
    const float fraction = m_interaction_hold_time / t;
    m_interaction_hold_time += dt;
    if (m_interaction_hold_time > t) {
        m_interaction_hold_time = t;
        SendInteractEvent(object, "OnInteract");
        SetUseProgress(false, -1.0f);
    } else if (IsLocalPlayer()) {
        SetUseProgress(true, fraction);
    }
}

// ---- The scan

uint32_t csControllerActorPlayer::FindInteractiveNearby()
{
    World* world = InteractWorld();
    if (!world || !m_actor) return kNoObject;
    const VECTOR3 centre = m_actor->GetPosition();
    const VECTOR3 half(kInteractionHalfBox, kInteractionHalfBox, kInteractionHalfBox);
    BOUNDING_VOLUME box;
    box.min = centre - half;
    box.max = centre + half;
    WorldClipper::ClipList found;
    world->GetWorldClipper().GetObjectsFromCells(0, &box, found);
    // The search keeps room for a fixed number of objects: those past it are not looked at.
    int32_t kept = 0;
    for (ClipObject* clip : found) {
        if (static_cast<BaseObject*>(clip) == m_actor) continue;
        if (kept++ == kInteractionCandidates) break;
        auto* object = dynamic_cast<CollidableObject*>(clip);
        if (!object || IsHiddenMesh(*object) || object->GetInteractionTime() == -1.0f) continue;
        const float range = object->GetInteractionRange();
        if (range > 0.0f && range > mtLength(object->GetPosition() - centre)) return object->GetID();
    }
    return kNoObject;
}

void csControllerActorPlayer::ObjectInteraction()
{
    World* world = InteractWorld();
    const uint32_t before = m_interactive_object_id;
    const float now = WorldTime();
    if (m_actor && !m_hold_interactive_object && now >= m_last_interaction_scan_time + kInteractionScanInterval) {
        m_last_interaction_scan_time = now;
        m_interactive_object_id = kNoObject;
        const VECTOR3 origin = m_camera_screen_aim->GetShootPosition();
        const VECTOR3 direction = m_camera_screen_aim->GetShootDirection();
        if (PhyWorld* physics = PhyWorld::GetExisting()) {
            PhyRaycastInput ray(origin, origin + direction * kInteractionRayLength, 0, true, m_actor);
            PhyRaycastOutput hit;
            physics->WorldRayCast(ray, hit);
            if (hit.hit && hit.collidable && QualifiesByRay(*hit.collidable))
                m_interactive_object_id = hit.collidable->GetID();
        }
        if (m_interactive_object_id == kNoObject) m_interactive_object_id = FindInteractiveNearby();
    }
    if (!world || !m_actor) return;
    if (m_interactive_object_id != kNoObject)
        if (BaseObject* object = world->GetObjectByID(m_interactive_object_id))
            object->OnEvent("OnInInteractiveRange", m_actor);
    if (m_interactive_object_id != before && before != kNoObject)
        if (BaseObject* left = world->GetObjectByID(before)) left->OnEvent("OnLeaveInteractiveRange", m_actor);
}
