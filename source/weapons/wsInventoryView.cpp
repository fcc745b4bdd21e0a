// The first-person view of a local player's active item: the weapon mixer that plays the hands and
// the item's first-person mesh, placed each frame before the world's camera (wsInventory.h).
#include "actors/Actor.h"
#include "anim/MeshContainer.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asWeaponAnimationMixer.h"
#include "foundation/CRC32.h"
#include "foundation/math/Matrix.h"
#include "materials/RenderableObject.h"
#include "objects/ObjectTypes.h"
#include "scene/Camera.h"
#include "weapons/wsInventory.h"
#include "weapons/wsItem.h"
#include "weapons/wsWeapon.h"
#include "weapons/wsWeaponMovement.h"
#include "world/World.h"

namespace {

const uint32_t kPinPoint = CalcStringCRC32("pin_point");

// The world's current camera, or null.
ClipObject* CurrentCamera()
{
    World* world = World::GetWorld();
    return world ? world->GetCurrentCamera() : nullptr;
}

}  // namespace

asAnimationMixer* wsInventory::GetWeaponMixer() const { return m_weapon_mixer.get(); }

void wsInventory::ConstructAnimation(wsItem* item)
{
    // Other actors hold their items on their own body; only a local player looks through hands.
    if (!item || !IsLocalPlayerOwner()) return;
    MeshFile* fp_mesh = item->RequestFPMesh();
    if (!fp_mesh && !m_hands_mesh) {
        // Nothing to show: the previous item's model and movement must not stay behind.
        m_weapon_movement.reset();
        m_weapon_mixer.reset();
        return;
    }
    if (!m_weapon_mixer) {
        m_weapon_mixer = std::make_unique<asWeaponAnimationMixer>();
        m_weapon_movement = std::make_unique<wsWeaponMovement>();
    }
    // Without a hands model the weapon is shown alone, played by the same clips.
    MeshContainer::MeshList meshes;
    if (m_hands_mesh) meshes.Add(m_hands_mesh);
    if (fp_mesh) meshes.Add(fp_mesh);
    m_weapon_mixer->SetAnimationDescriptor(item->GetAnimationDescriptor());
    m_weapon_mixer->SetMeshList(meshes);

    m_weapon_mixer->PlayAnimationExV(1.0f, 0.0f, 0.0f, false, 0, 1, "default");
    m_weapon_mixer->AdvanceTime(0.0f);
    m_pin_default = VECTOR3(0.0f, 0.0f, 0.0f);
    if (asAbstractAnimableObject* animable = m_weapon_mixer->GetAnimableObject()) {
        VECTOR3 pin;
        MATRIX4 root;
        m_weapon_mixer->GetRootMatrix(root);
        if (animable->GetAffineParts(kPinPoint, &pin, nullptr)) m_pin_default = pin - root.GetTranslation();
    }
    m_weapon_mixer->PlayAnimationV(0, 1, "default");
    wsWeapon* weapon = AsWeapon(item);
    if (weapon) {
        weapon->PlayItemsAnimation();
        m_weapon_movement->Init(weapon);
    }
    m_weapon_mixer->AdvanceTime(0.0f);
    UpdateAnimationMixerPos();
}

void wsInventory::UpdateAnimationMixerPos()
{
    if (!m_weapon_mixer || !m_weapon_mixer->GetAnimableObject() || !IsLocalPlayerOwner()) return;
    World* world = World::GetWorld();
    const float dt = world ? world->GetTimeDelta() : 0.0f;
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
    if (asAbstractAnimableObject* animable = m_weapon_mixer->GetAnimableObject()) animable->GetRenderableObjects(*out);
}
