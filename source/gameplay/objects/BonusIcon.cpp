// BonusIcon: following the owner, facing the player, the unlit mesh and its size on screen.
#include "gameplay/objects/BonusIcon.h"

#include <cmath>
#include <new>

#include "actors/Animal.h"
#include "actors/BaseActor.h"
#include "actors/hud/HudProjection.h"
#include "anim/MeshFile.h"
#include "anim/UnlitMeshBody.h"
#include "anim/asAbstractAnimableObject.h"
#include "files/MeshFileManager.h"
#include "foundation/BuildSwitches.h"
#include "foundation/math/Matrix.h"
#include "gameplay/objects/Bird.h"
#include "materials/RenderableObject.h"
#include "objects/ControllableObject.h"
#include "objects/ObjectTypes.h"
#include "objects/PrefabPosition.h"
#include "render/Renderer.h"
#include "scene/Camera.h"
#include "world/World.h"

namespace {

// Below this squared horizontal distance the player counts as straight above or below the icon.
constexpr float kMinTurnLengthSq = 1e-12f;

}  // namespace

// Binds the slot to this icon, so that a signal from the mesh container ends in resourceUpdated
// and rebuilds the body.
BonusIcon::BonusIcon() : m_resource_slot(this, &BonusIcon::resourceUpdated)
{
    SetType(OT_BONUS_ICON);
    SetFlag(FLAG_RUNTIME);
}

// The slot must leave the container's signal while the body still exists, because LeaveContainer
// finds the container through m_animable. Resetting first would pass it a null body.
BonusIcon::~BonusIcon()
{
    LeaveContainer();
    m_animable.reset();
}

// Returns null when memory runs out instead of throwing, so the caller has to check.
BaseObject* BonusIcon::createNew() { return new (std::nothrow) BonusIcon(); }

// The flag and the visibility are set after the base class has initialised. The icon stays undrawn
// until it is activated and FollowOwner has found a visible owner.
void BonusIcon::Initialize()
{
    GeometricObject::Initialize();
    SetFlag(FLAG_DISABLED);
    m_visible = false;
}

// Without a world only the flag and the base state change, and the icon gets no per-frame updates
// from here. Deactivate undoes the same steps.
void BonusIcon::Activate()
{
    ClearFlag(FLAG_DISABLED);
    if (World* world = GetWorld()) world->RegisterObjectToAdvanceTime(this);
    BaseObject::Activate();
}

void BonusIcon::Deactivate()
{
    SetFlag(FLAG_DISABLED);
    if (World* world = GetWorld()) world->UnregisterObjectFromAdvanceTime(this);
    BaseObject::Deactivate();
}

// ---- Per frame ----------------------------------------------------------------------------------

void BonusIcon::AdvanceTime(float dt)
{
    if (!IsEnabled()) return;
    // Cleared before the early return below, so that each enabled frame gets its one size
    // correction even when there is no owner to follow.
    m_scaled_this_frame = false;
    // The order matters: FollowOwner sets the position and a fresh visibility, FacePlayer turns
    // from that position and can only take visibility away, and Update then files the icon in the
    // cells where it now stands.
    if (!FollowOwner()) return;
    World* world = GetWorld();
    if (ControllableObject* player = world ? world->GetLocalPlayer() : nullptr) FacePlayer(player->GetPosition());
    Update(dt);
}

// The type selects the case and the dynamic_cast confirms it. Each failure returns before
// SetPosition and before m_visible is written, so the icon keeps its old place and visibility.
bool BonusIcon::FollowOwner()
{
    BaseObject* owner = GetOwner();
    if (!owner) return false;
    float height = kOwnerHeight;
    switch (owner->GetType()) {
    case OT_ACTOR: {
        auto* actor = dynamic_cast<BaseActor*>(owner);
        if (!actor) return false;
        m_visible = !actor->IsHidden();
        break;
    }
    case OT_ANIMAL: {
        auto* animal = dynamic_cast<Animal*>(owner);
        if (!animal) return false;
        m_visible = !animal->IsHidden();
        // A capsule 2 units high puts the icon 1.7 above the animal's position, in place of the
        // fixed 0.5.
        height = kAnimalCapsuleShare * animal->GetCapsuleHeight();
        break;
    }
    case OT_BIRD:
        if (!dynamic_cast<Bird*>(owner)) return false;
        m_visible = true;
        break;
    case OT_PREFAB_POSITION: {
        auto* prefab = dynamic_cast<PrefabPosition*>(owner);
        if (!prefab) return false;
        m_visible = !prefab->IsHidden();
        break;
    }
    default: return false;
    }
    // The static_cast relies on the cases above: only owners confirmed as one of the four classes
    // get here. A new case must also be a TransformObject.
    SetPosition(static_cast<TransformObject*>(owner)->GetPosition() + VECTOR3(0.0f, height, 0.0f));
    return true;
}

void BonusIcon::FacePlayer(const VECTOR3& player)
{
    // The cross product with the up axis drops the height difference and gives a horizontal vector
    // at right angles to the line to the player: an offset of (0, 1, 4) gives (-4, 0, 0). Its
    // squared length is the squared horizontal distance, which the check below tests. A mirrored
    // camera needs the opposite sign.
    VECTOR3 turn = CrossProduct(GetPosition() - player, VECTOR3(0.0f, 1.0f, 0.0f));
    if (g_renderer && g_renderer->IsCameraMirror()) turn = turn * -1.0f;
    // Straight above or below the icon no horizontal turn faces the player: a zero direction would
    // collapse the icon's matrix, so it keeps the one it had.
    if (mtLengthSq(turn) >= kMinTurnLengthSq) SetDirection(turn);
    // The distance includes height, so a player straight below also counts. At 2.9 units the icon
    // is hidden, at 3.0 it shows if the owner allowed it.
    m_visible = m_visible && mtDistance(GetPosition(), player) >= kMinPlayerDistance;
}

void BonusIcon::Update(float dt)
{
    if (!m_animable) return;
    tvk::AdvanceUnlitMeshBody(*m_animable, dt);
    AssignObjectToCells(false);
}

// ---- Matrices -----------------------------------------------------------------------------------

void BonusIcon::SetBaseMatrix(const MATRIX4& matrix)
{
    // The base class keeps the matrix even without a body. With one, the zero-time update
    // refreshes the bounds and cells without moving the animation on.
    GeometricObject::SetBaseMatrix(matrix);
    if (!m_animable) return;
    SetMatrix(matrix);
    Update(0.0f);
}

void BonusIcon::SetCurrentMatrix(const MATRIX4& matrix)
{
    // Unlike SetBaseMatrix, this does not call Update, so the cells are not refreshed here.
    GeometricObject::SetCurrentMatrix(matrix);
    SetMatrix(matrix);
}

void BonusIcon::SetMatrix(const MATRIX4& matrix)
{
    if (m_animable) tvk::PlaceUnlitMeshBody(*m_animable, matrix, true);
}

// ---- Drawing ------------------------------------------------------------------------------------

float BonusIcon::ScreenSizeFactor(float h)
{
    // This test comes first to avoid dividing by a height near zero, which caps the factor at 0.13
    // / 0.001 = 130. Otherwise 1.2 gives 0.5, 0.05 gives 2.6 and 0.3 gives 1.
    if (h < kMinProjected) return kMinScreenHeight / kMinProjected;
    if (h > kMaxScreenHeight) return kMaxScreenHeight / h;
    if (h < kMinScreenHeight) return kMinScreenHeight / h;
    return 1.0f;
}

// Measures a fixed span above the owner, not the icon's mesh, so an earlier scaling cannot feed
// back into the factor.
float BonusIcon::CurrentScreenSizeFactor()
{
    World* world = GetWorld();
    auto* camera = world ? dynamic_cast<Camera*>(world->GetCurrentCamera()) : nullptr;
    auto* owner = dynamic_cast<TransformObject*>(GetOwner());
    if (!camera || !owner || !world->GetLocalPlayer()) return 1.0f;
    const MATRIX4& view_proj = camera->GetViewProjMatrix();
    const VECTOR3 a = owner->GetPosition() + VECTOR3(0.0f, kReferenceBase, 0.0f);
    const VECTOR3 b = a + VECTOR3(0.0f, kReferenceHeight, 0.0f);
    float w = 0.0f;
    const float ya = tvk::hud::ProjectPoint(view_proj, a, w).y;
    const float yb = tvk::hud::ProjectPoint(view_proj, b, w).y;
    // The absolute difference is taken because either point may have the larger projected y.
    return ScreenSizeFactor(std::fabs(ya - yb));
}

void BonusIcon::GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool all)
{
    RenderableObject* renderable = m_animable ? m_animable->GetRenderableObject() : nullptr;
    if (!out || !renderable || !m_visible || !IsEnabled()) return;
    // A call with `all` neither scales nor uses up the frame's correction. The flag is set even if
    // the factor turns out to be 1.
    if (!all && !m_scaled_this_frame) {
        m_scaled_this_frame = true;
        const float factor = CurrentScreenSizeFactor();
        // Only the matrix of the first render block is scaled. A mesh without blocks gives -1 and
        // is drawn at its own size.
        const int32_t slot = renderable->GetRenderBlockCount() > 0 ? renderable->GetMatrixIndex(0) : -1;
        if (factor != 1.0f && slot >= 0 && slot < renderable->GetMeshCount()) {
            // Scaled about the mesh's own origin: the translation is set aside and put back.
            MATRIX4 scale;
            mtScale(scale, VECTOR3(factor, factor, factor));
            MATRIX4 mesh = renderable->GetNoRemapMeshMatrix(slot);
            const VECTOR3 origin = mesh.GetTranslation();
            mesh.SetTranslation(VECTOR3(0.0f, 0.0f, 0.0f));
            mesh = mesh * scale;
            mesh.SetTranslation(origin);
            renderable->SetMeshMatrix(slot, mesh);
        }
    }
    out->Add(renderable);
}

// ---- Mesh ---------------------------------------------------------------------------------------

void BonusIcon::SetMesh(const char* name)
{
    // A null or empty name keeps the previous mesh file, and the body is simply rebuilt over it.
    MeshFileManager* meshes = MeshFileManager::getInstance();
    if (meshes && name && *name)
        m_mesh_file = g_is_editor_version ? meshes->createAndLoad(name, 1) : meshes->loadAsync(name, 1, 0);
    CreateAnimableObject();
}

void BonusIcon::CreateAnimableObject()
{
    // The slot is handed over with the mesh file so that a later load can call back here. The
    // zero-time update gives a new body its bounds and cells at once.
    tvk::RebuildUnlitMeshBody(m_animable, m_mesh_file, *this, &m_resource_slot);
    if (m_animable) Update(0.0f);
}

// Both arguments are ignored: any kind of update rebuilds the body.
void BonusIcon::resourceUpdated(ResourceOwner::UpdateType, ResourceOwner*) { CreateAnimableObject(); }

void BonusIcon::LeaveContainer() { tvk::LeaveUnlitMeshBody(m_animable.get(), &m_resource_slot); }
