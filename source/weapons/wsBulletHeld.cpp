// A grenade held in the hand and thrown, the bullet camera's speed-up, and the bullet's mesh,
// bounds and visibility.
#include <algorithm>

#include "actors/Actor.h"
#include "anim/asAbstractAnimableObject.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asAnimationMixer.h"
#include "foundation/math/QuatFunctions.h"
#include "materials/RenderableObject.h"
#include "physics/PhyRaycast.h"
#include "physics/PhySystem.h"
#include "physics/PhyWorld.h"
#include "scene/Camera.h"
#include "weapons/BulletRays.h"
#include "weapons/BulletReceiver.h"
#include "weapons/wsBullet.h"

namespace {

// Limits of the throw scale in Unbind, which is the camera's y direction plus one. Looking
// straight down gives 0 and is raised to 0.1, y = -0.5 gives 0.5, and a level or upward look is
// held at 1.0, so aiming up never strengthens a throw.
constexpr float kMinThrowScale = 0.1f;
constexpr float kMaxThrowScale = 1.0f;
// Share of the speed kept when a throw is reflected off a wall between the camera and the hand.
constexpr float kWallBounce = 0.5f;
constexpr float kBoundsHalfSize = 0.5f;

}  // namespace

// BindTo turns the bias on with the weapon's field of view and Unbind turns it off with 0. The
// field of view is written in both cases, so the caller must pass a fitting value when switching
// off too. Without a mixer or an animable object nothing changes.
void wsBullet::SetMeshDepthBias(bool on, float fov)
{
    asAbstractAnimableObject* animable = m_mixer ? m_mixer->GetAnimableObject() : nullptr;
    if (!animable) return;
    asAbstractAnimableObject::RenderableList renderables;
    animable->GetRenderableObjects(renderables);
    for (RenderableObject* renderable : renderables) {
        if (!renderable) continue;
        if (on) renderable->SetZBiasFlag();
        else renderable->ClearZBiasFlag();
        renderable->SetFOV(fov);
    }
}

// Starts the held phase: FollowBindNode then places the bullet at this node until Unbind. The
// depth bias is only for a local player's bullet with a firing weapon, and a jumping bullet is
// hidden while its actor is not in first person. Unbind shows it again.
void wsBullet::BindTo(uint32_t node_crc)
{
    m_bind_node = node_crc;
    Actor* actor = ActorOwner();
    wsBulletReceiver* weapon = FiringWeapon();
    if (m_mixer && actor && actor->IsLocalPlayerInput() && weapon) SetMeshDepthBias(true, weapon->GetModelFov());
    if (actor && !actor->IsFirstPersonView() && GetJumping()) Hide();
}

void wsBullet::FollowBindNode(float step)
{
    // The first-person weapon mixer that carries a local player's hand comes with the inventory;
    // until then the node is looked up on the actor's own animation.
    Actor* actor = ActorOwner();
    asActorAnimationMixer* carrier = actor ? actor->GetAnimationMixer() : nullptr;
    asAbstractAnimableObject* animable = carrier ? carrier->GetAnimableObject() : nullptr;
    if (!m_mixer || !animable) return;
    VECTOR3 position;
    QUAT rotation;
    // A node that is not found leaves the bullet at its last placement, with its animation not
    // advanced.
    if (!animable->GetAffineParts(m_bind_node, &position, &rotation)) return;
    MATRIX4 placed;
    mtMatrixFromAffineParts(placed, position, rotation);
    SetCurrentMatrix(placed);
    // The mixer gets the new root before its time advances, so the pose is worked out at the
    // node's present place and not at that of the last step.
    m_mixer->SetRootMatrix(placed);
    m_mixer->AdvanceTime(step);
    CalculateBoudingVolume(position);
}

void wsBullet::Unbind()
{
    if (!m_mixer) return;
    Show();
    // The hand position is kept before the emit matrix is asked for, because that matrix brings
    // its own translation. Only its orientation is wanted: the bullet must leave from where it was
    // seen in the hand.
    const VECTOR3 held = GetPosition();
    m_bind_node = 0;
    m_bind_time = 0.0f;

    Actor* actor = ActorOwner();
    const Camera* camera = actor ? actor->GetCamera() : nullptr;
    if (camera) {
        // Throwing downwards is weaker.
        const float scale = std::clamp(camera->GetDirection().y + 1.0f, kMinThrowScale, kMaxThrowScale);
        // Both values are scaled on the bullet itself, and this must come before m_velocity is
        // derived from m_speed below. A speed of 20 thrown with y = -0.5 becomes 10.
        m_speed *= scale;
        m_up_offset *= scale;
    }
    MATRIX4 matrix = GetCurrentMatrix();
    if (GetEmitMatrix(matrix, 1.0f, false, nullptr, nullptr, 0, 1)) matrix.SetTranslation(held);
    SetCurrentMatrix(matrix);
    m_velocity = matrix.GetZVector() * m_speed;

    PhyWorld* physics = PhyWorld::GetExisting();
    if (camera && physics) {
        // The throw must not start behind a wall.
        const PhyRaycastInput ray(camera->GetPosition(), held, GetJumping() ? tvk::bullet_rays::kJumpingBullet : tvk::bullet_rays::kBullet, true,
                                  actor);
        PhyRaycastOutput out;
        physics->WorldRayCast(ray, out);
        // A hit means that something stands between the eye and the hand, so the bullet starts at
        // the hit point instead of at the hand.
        if (out.hit) {
            SetPosition(out.GetHitPosition(ray));
            const VECTOR3& n = out.normal;
            // Mirrors the velocity about the surface and halves it. With velocity (0, 0, 10) and
            // normal (0, 0, -1) the dot product is -10, the mirrored velocity (0, 0, -10) and the
            // result (0, 0, -5). m_speed keeps its value.
            m_velocity = (m_velocity - n * (2.0f * mtDot(m_velocity, n))) * kWallBounce;
        }
    }

    // From here physics moves the bullet. The bodies are made first, then placed by the root
    // matrix and a zero time step, and the velocity is given only after the switch to dynamic.
    m_mixer->MakePhysical();
    GetPhySystem()->SetMotionType(-1, PHY_MOTION_DYNAMIC);
    // The matrix is read again instead of reusing the local one, since the wall case may have
    // moved the bullet in the meantime.
    m_mixer->SetRootMatrix(GetCurrentMatrix());
    m_mixer->AdvanceTime(0.0f);
    m_mixer->SwitchToDynamic();
    GetPhySystem()->SetLinearVelocity(-1, m_velocity);
    if (actor && actor->IsLocalPlayerInput()) SetMeshDepthBias(false, 0.0f);
}

// Call this once a flight: a second call would multiply the values again. Speed times mass stays
// the same, for example 100 * 0.5 = 50 before and 1000 * 0.05 = 50 after.
void wsBullet::SetBulletCamera()
{
    m_flags |= BULLET_FLAG_BULLET_CAMERA;
    // Ten times as fast with a tenth of the mass: the hit pushes as hard in the slowed world.
    m_speed *= kBulletCameraFactor;
    m_acceleration *= kBulletCameraFactor;
    m_velocity = m_velocity * kBulletCameraFactor;
    m_rotation_speed *= kBulletCameraFactor;
    m_mass /= kBulletCameraFactor;
}

// ---- Mesh, bounds and visibility ----------------------------------------------------------------

void wsBullet::SetMesh(const char* path)
{
    // The mixer is made on the first call and kept, so a later call only changes its mesh path.
    if (!m_mixer) m_mixer = std::make_unique<asAnimationMixer>();
    m_mixer->SetMeshPath(path);
}

// Uses a fixed box of one unit a side whatever the mesh's size: centre (2, 1, 0) gives (1.5, 0.5,
// -0.5) to (2.5, 1.5, 0.5).
void wsBullet::CalculateBoudingVolume(const VECTOR3& centre)
{
    const VECTOR3 half(kBoundsHalfSize);
    SetBoundingVolume(BOUNDING_VOLUME(centre - half, centre + half));
    SetCurrentMatrix(GetCurrentMatrix());
}

void wsBullet::GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool)
{
    // A dead or hidden bullet adds nothing and leaves the caller's list as it was. A mesh marked
    // for the bullet camera only appears once SetBulletCamera has set its flag.
    if (!out || !m_alive || (m_flags & BULLET_FLAG_HIDDEN)) return;
    if ((m_flags & BULLET_FLAG_MESH_ONLY_IN_BULLET_CAMERA) && !(m_flags & BULLET_FLAG_BULLET_CAMERA)) return;
    asAbstractAnimableObject* animable = m_mixer ? m_mixer->GetAnimableObject() : nullptr;
    if (animable) animable->GetRenderableObjects(*out);
}

void wsBullet::Show() { m_flags &= ~BULLET_FLAG_HIDDEN; }

void wsBullet::Hide() { m_flags |= BULLET_FLAG_HIDDEN; }

bool wsBullet::IsHidden() { return (m_flags & BULLET_FLAG_HIDDEN) != 0; }
