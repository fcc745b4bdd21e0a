// The first-person view of a local player's active item: the weapon mixer that plays the hands and
// the item's first-person mesh, placed each frame before the world's camera (wsInventory.h).
#include "actors/Actor.h"
#include "anim/MeshContainer.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asWeaponAnimationMixer.h"
#include "controllers/ControllerActorPlayer.h"
#include "foundation/CRC32.h"
#include "foundation/math/Matrix.h"
#include "foundation/math/QuatFunctions.h"
#include "materials/RenderableObject.h"
#include "objects/ObjectTypes.h"
#include "scene/Camera.h"
#include "weapons/wsAnimatedCamera.h"
#include "weapons/wsInventory.h"
#include "weapons/WeaponRequests.h"
#include "weapons/wsItem.h"
#include "weapons/wsModeBase.h"
#include "weapons/wsWeapon.h"
#include "weapons/wsWeaponMovement.h"
#include "world/World.h"

namespace {

const uint32_t kPinPoint = CalcStringCRC32("pin_point");
const uint32_t kRightHandPin = CalcStringCRC32("pin_R_hand");
const uint32_t kPinCam = CalcStringCRC32("pin_cam");
// The bolt nodes' first update after a weapon is built.
constexpr float kBoltUpdateDelay = 0.01f;

// The world's current camera, or null.
ClipObject* CurrentCamera()
{
    World* world = World::GetWorld();
    return world ? world->GetCurrentCamera() : nullptr;
}

}  // namespace

asAnimationMixer* wsInventory::GetWeaponMixer() const { return m_weapon_mixer.get(); }

void wsInventory::BindToOwnersHand(wsItem* item)
{
    asActorAnimationMixer* body = m_owner ? m_owner->GetAnimationMixer() : nullptr;
    if (!body || !item->GetMesh()) return;
    // One item at a time in the hand: the previous one's mesh leaves with the binding.
    body->BindObject(item->GetMesh(), kRightHandPin, true);
}

void wsInventory::MakeWeaponMixer()
{
    if (m_weapon_mixer) return;
    m_weapon_mixer = std::make_unique<asWeaponAnimationMixer>();
    m_weapon_mixer->addUpdateSlot(&m_resource_slot);
    m_weapon_movement = std::make_unique<wsWeaponMovement>();
}

void wsInventory::resourceUpdated(ResourceOwner::UpdateType, ResourceOwner*) { m_resources_updated = true; }

void wsInventory::WatchOwnersMixer()
{
    asActorAnimationMixer* body = m_owner ? m_owner->GetAnimationMixer() : nullptr;
    if (body == m_watched_body) return;
    StopWatchingOwnersMixer();
    if (!body) return;
    body->addUpdateSlot(&m_resource_slot);
    m_watched_body = body;
}

void wsInventory::StopWatchingOwnersMixer()
{
    // An actor that took another mixer deleted the one watched, and its list with it.
    if (m_watched_body && m_owner && m_owner->GetAnimationMixer() == m_watched_body)
        m_watched_body->removeUpdateSlot(&m_resource_slot);
    m_watched_body = nullptr;
}

bool wsInventory::InThirdPersonCombat() const
{
    auto* player = m_owner ? dynamic_cast<csControllerActorPlayer*>(m_owner->GetController()) : nullptr;
    return player && player->IsThirdPersonCombatActive();
}

void wsInventory::ConstructAnimation(wsItem* item, bool init_movement, MeshFile* extra_mesh)
{
    if (!item) return;
    // Other actors hold their items on their own body; only a local player looks through hands.
    if (!IsLocalPlayerOwner()) {
        BindToOwnersHand(item);
        if (item->GetMesh()) WatchOwnersMixer();
        return;
    }
    if (!m_hands_mesh || InThirdPersonCombat()) return;
    MakeWeaponMixer();
    // The hands first: the item's bones come later, so its "pin_point" and "pin_cam" are the ones
    // found by name.
    MeshContainer::MeshList meshes;
    meshes.Add(m_hands_mesh);
    if (extra_mesh) meshes.Add(extra_mesh);
    if (MeshFile* fp_mesh = item->RequestFPMesh()) meshes.Add(fp_mesh);
    m_weapon_mixer->SetAnimationDescriptor(item->GetAnimationDescriptor());
    m_weapon_mixer->SetMeshList(meshes);
    m_weapon_mixer->EnableSounds(true);

    m_weapon_mixer->PlayAnimationExV(1.0f, 0.0f, 0.0f, false, 0, 1, "default");
    m_weapon_mixer->AdvanceTime(0.0f);
    m_pin_default = VECTOR3(0.0f, 0.0f, 0.0f);
    bool pin_found = false;
    if (asAbstractAnimableObject* animable = m_weapon_mixer->GetAnimableObject()) {
        VECTOR3 pin;
        QUAT pin_rotation;
        MATRIX4 root;
        m_weapon_mixer->GetRootMatrix(root);
        pin_found = animable->GetAffineParts(kPinPoint, &pin, &pin_rotation);
        if (pin_found) {
            MATRIX4 pin_matrix, pin_inverse;
            mtMatrixFromAffineParts(pin_matrix, pin, pin_rotation);
            mtInverseRT(pin_matrix, pin_inverse);
            mtMultiplyRT(root, pin_inverse, m_pin_matrix);
            m_pin_default = pin - root.GetTranslation();
        }
    }
    m_weapon_mixer->PlayAnimationV(0, 1, "default");
    wsWeapon* weapon = AsWeapon(item);
    if (weapon) weapon->PlayItemsAnimation();
    // No "hide_obstacle" here: played as a one-shot it takes the whole pose at once and would pull
    // the weapon away for its length after every build (a change, a strike's end). The obstacle
    // mode plays it while it is on the stack.
    m_weapon_mixer->AdvanceTime(0.0f);
    if (weapon) {
        if (init_movement) m_weapon_movement->Init(weapon);
        // The aim poses come from this weapon's clips (a strike's borrowed item keeps the
        // movement of the weapon it struck for).
        if (m_weapon_movement->GetWeapon() == weapon)
            m_weapon_movement->MeasureAimPoses(kPinPoint, pin_found ? &m_pin_default : nullptr);
        weapon->UpdateBoltAnimations(kBoltUpdateDelay, false);
        weapon->UpdateBoltAnimations(kBoltUpdateDelay, true);
    }
    BindToOwnersHand(item);
    item->SetIsFriendly(true);
    UpdateAnimationMixerPos();
    // Drawn through the near-field projection, so that walls never cut into it.
    EnableZBias(true);
    SetRenderableObjectsFov(item->GetModelFov());
}

void wsInventory::CollectFirstPersonObjects(SimpleListDynamic<RenderableObject*, 4, 0>& out) const
{
    if (!m_weapon_mixer) return;
    if (asAbstractAnimableObject* animable = m_weapon_mixer->GetAnimableObject()) animable->GetRenderableObjects(out);
}

void wsInventory::ApplyFirstPersonLook(RenderableObject& object) const
{
    if (m_z_bias) object.SetZBiasFlag();
    else object.ClearZBiasFlag();
    object.SetLightingFlag(RenderableObject::LIGHTING_FLAG_NO_SHADOW);
    object.SetFOV(m_fp_fov);
}

void wsInventory::EnableZBias(bool on)
{
    m_z_bias = on;
    SimpleListDynamic<RenderableObject*, 4, 0> objects;
    CollectFirstPersonObjects(objects);
    for (RenderableObject* object : objects)
        if (object) ApplyFirstPersonLook(*object);
}

void wsInventory::SetRenderableObjectsFov(float fov)
{
    m_fp_fov = fov;
    SimpleListDynamic<RenderableObject*, 4, 0> objects;
    CollectFirstPersonObjects(objects);
    for (RenderableObject* object : objects)
        if (object) object->SetFOV(fov);
}

void wsInventory::UpdateAnimationMixerPos()
{
    World* world = World::GetWorld();
    PlaceWeaponMixer(world ? world->GetTimeDelta() : 0.0f);
}

void wsInventory::FollowCarrier()
{
    if (!m_weapon_mixer || !m_weapon_mixer->GetAnimableObject()) return;
    PlaceWeaponMixer(0.0f);
    if (asAbstractAnimableObject* body = m_weapon_mixer->GetAnimableObject()) body->AdvanceTime(0.0f);
}

void wsInventory::PlaceWeaponMixer(float dt)
{
    if (!m_weapon_mixer || !m_weapon_mixer->GetAnimableObject() || !IsLocalPlayerOwner()) return;
    ClipObject* camera = CurrentCamera();
    if (!camera) return;

    VECTOR3 position(0.0f, 0.0f, 0.0f);
    VECTOR3 rotation(0.0f, 0.0f, 0.0f);
    const MATRIX4& view = camera->GetCurrentMatrix();
    m_weapon_movement->SetCameraMatrix(view);
    wsWeapon* weapon = GetActiveWeapon();
    // The movement reads the weapon it was started for, and only that one.
    if (weapon && m_weapon_movement->GetWeapon() == weapon) {
        m_weapon_movement->AdvanceTime(dt);
        m_weapon_movement->GetPositionOffset(position);
        m_weapon_movement->GetRotationOffset(rotation);
    } else if (m_active_item) {
        position = m_active_item->GetPosOffset();
        rotation = m_active_item->GetRotOffset();
    } else {
        position = m_hands_vector_offset;
    }

    // The camera's frame, moved back by the position offset along its own axes.
    MATRIX4 back, base;
    mtIdentity(back);
    back.SetTranslation(VECTOR3(0.0f, 0.0f, 0.0f) - position);
    mtMultiplyRT(back, view, base);
    // The rotation offset turns the weapon about its pin point.
    MATRIX4 to_pin, turn, from_pin, pinned, turned, root;
    mtIdentity(to_pin);
    to_pin.SetTranslation(VECTOR3(0.0f, 0.0f, 0.0f) - m_pin_default);
    turn.SetRotation(rotation);
    mtIdentity(from_pin);
    from_pin.SetTranslation(m_pin_default);
    mtMultiplyRT(to_pin, turn, pinned);
    mtMultiplyRT(pinned, from_pin, turned);
    mtMultiplyRT(turned, base, root);
    m_weapon_movement->ApplyOffsetBlend(root, dt);
    m_weapon_mixer->SetRootMatrix(root);
    m_weapon_mixer->AdvanceTime(dt);
}

void wsInventory::GetFirstPersonRenderables(SimpleListDynamic<RenderableObject*, 4, 0>* out)
{
    if (!out || !m_weapon_mixer || !m_owner || m_weapon_hidden || !m_render_weapon) return;
    // Placed for the owner's eyes: through any other camera it would hang in the air.
    if (!m_owner->GetCamera() || static_cast<ClipObject*>(m_owner->GetCamera()) != CurrentCamera()) return;
    if (!m_owner->IsFirstPersonView()) return;
    // A scope that hides the weapon shows its own picture instead.
    if (wsWeapon* weapon = GetActiveWeapon(); weapon && weapon->IsHiddenAim()) return;
    const int32_t first = out->GetCount();
    CollectFirstPersonObjects(*out);
    // Objects made since the look was set (a mesh that finished loading) take it too.
    for (int32_t i = first; i < out->GetCount(); ++i)
        if ((*out)[i]) ApplyFirstPersonLook(*(*out)[i]);
}

bool wsInventory::TakesAnimatedCamera(wsWeapon& weapon, bool animated_camera) const
{
    // A cut-scene weapon's camera stays the player's unless a camera animation runs.
    if (weapon.GetCutsceneItem() && !animated_camera) return false;
    const wsModeBase* mode = weapon.GetActiveMode();
    const uint32_t type = mode ? mode->GetModeType() : WS_WM_NORMAL;
    return animated_camera || weapon.IsHitAnimation() || type == WS_WM_GRENADE || type == WS_WM_CLOSE_COMBAT ||
           type == WS_WM_DEFENSE;
}

void wsInventory::PlaceFirstPersonCamera()
{
    wsWeapon* weapon = GetActiveWeapon();
    if (!weapon || !m_weapon_movement || !m_owner->IsFirstPersonView()) return;
    auto* player = dynamic_cast<csControllerActorPlayer*>(m_owner->GetController());
    if (player && (player->IsBulletCamera() || player->IsThirdPersonCombatActive())) return;
    // Only the view the world draws through follows the hands.
    Camera* own = m_owner->GetCamera();
    if (!own || static_cast<ClipObject*>(own) != CurrentCamera()) return;
    const bool animated_camera = player && player->IsAnimatedCamera();
    const MATRIX4 view = own->GetCurrentMatrix();
    if (!TakesAnimatedCamera(*weapon, animated_camera)) {
        // The breath and the run move the eyes as the movement clips' camera pin moves.
        MATRIX4 delta, placed;
        delta.SetRotation(m_weapon_movement->GetCameraRotationDelta());
        delta.SetTranslation(m_weapon_movement->GetCameraPositionDelta());
        mtMultiplyRT(delta, view, placed);
        own->SetCurrentMatrix(placed);
        return;
    }
    // The clip carries the camera: its pin turns the view relative to the hands' root.
    asAbstractAnimableObject* animable = m_weapon_mixer ? m_weapon_mixer->GetAnimableObject() : nullptr;
    VECTOR3 pin_position;
    QUAT pin_rotation;
    if (!animable || !animable->GetAffineParts(kPinCam, &pin_position, &pin_rotation)) return;
    MATRIX4 root;
    m_weapon_mixer->GetRootMatrix(root);
    const bool pinned_eyes = animated_camera || weapon->GetActiveMode() == weapon->GetMode(WS_WM_DEFENSE);
    own->SetCurrentMatrix(wsAnimatedCameraMatrix(root, pin_position, pin_rotation, view, pinned_eyes));
}
