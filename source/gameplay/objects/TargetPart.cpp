/*
 * Builds a target part's animable objects from its mesh file, places them, and moves its bodies in
 * and out of physics. `BuildMeshObjects` makes the chain that advancing, drawing and placing then
 * use; without a chain those steps are skipped. A change of matrix reaches the chain through
 * `SetMatrix`, while `UpdateMatrix` also recomputes the world matrix, the bounding box, the cells
 * and the lights. Entering physics is left to `AdvanceTime`, steered by `m_just_reset` and
 * `m_in_physics_world`, so other methods only change these flags.
 */
#include "gameplay/objects/TargetPart.h"

#include "anim/MeshContainer.h"
#include "anim/MeshFile.h"
#include "anim/asPhysicalAnimableObject.h"
#include "files/MeshFileManager.h"
#include "foundation/math/QuatFunctions.h"
#include "gameplay/objects/asTargetAnimableObject.h"
#include "materials/RenderableObject.h"
#include "physics/PhySystem.h"
#include "world/World.h"

TargetPart::TargetPart()
{
    SetType(OT_TARGET);
    SetCollisionType(Type(kCollisionBits));
    SetFilterInfoFlagsSimple(kCollisionBits);
}

TargetPart::~TargetPart()
{
    // The bodies leave physics while the chain they were built with still exists.
    if (IsInWorld()) RemoveBodiesFromPhysics();
    m_animable.reset();
}

void TargetPart::RemoveBodiesFromPhysics() { GetPhySystem()->RemoveFromWorld(); }

void TargetPart::AdvanceTime(float dt)
{
    if (!m_visible) return;
    // After a reset the first visible tick only clears `m_just_reset`, and the second adds the
    // bodies. A hidden part returns above, so for it the wait does not start until it is shown.
    if (!m_just_reset && !m_in_physics_world) {
        GetPhySystem()->AddToWorld();
        m_in_physics_world = true;
    }
    if (m_animable) m_animable->AdvanceTime(dt);
    m_just_reset = false;
}

void TargetPart::Initialize()
{
    DestroyableObject::Initialize();
    ResumeCollision();
    m_active = false;
    // Paired with the unregistering in `Reset`: between a reset and the next `Initialize` the
    // world no longer advances the part.
    if (World* world = GetWorld()) world->RegisterObjectToAdvanceTime(this);
}

void TargetPart::Reset()
{
    DestroyableObject::Reset();
    if (World* world = GetWorld()) world->UnregisterObjectFromAdvanceTime(this);
    m_visible = true;
    m_just_reset = true;
}

int TargetPart::LoadPhase2()
{
    const int result = DestroyableObject::LoadPhase2();
    const MATRIX4 placement = GetBaseMatrix();
    // Setting the same matrix again looks idle, but it runs `SetMatrix` and so places the animable
    // object after loading.
    SetBaseMatrix(placement);
    return result;
}

void TargetPart::RemoveFromWorld()
{
    RemoveBodiesFromPhysics();
    DestroyableObject::RemoveFromWorld();
}

void TargetPart::AddToWorld()
{
    DestroyableObject::AddToWorld();
    // Makes the next suitable `AdvanceTime` put the bodies into physics again.
    m_in_physics_world = false;
}

void TargetPart::SetBaseMatrix(const MATRIX4& matrix)
{
    DestroyableObject::SetBaseMatrix(matrix);
    SetMatrix(matrix);
}

void TargetPart::SetCurrentMatrix(const MATRIX4& matrix)
{
    DestroyableObject::SetCurrentMatrix(matrix);
    SetMatrix(matrix);
}

void TargetPart::GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool /*all*/)
{
    if (out && m_animable && m_visible) m_animable->GetRenderableObjects(*out);
}

void TargetPart::Show()
{
    m_visible = true;
    ResumeCollision();
}

void TargetPart::Hide()
{
    m_visible = false;
    SuspendCollision();
}

RenderableObject* TargetPart::GetPartRenderableObject()
{
    return m_animable && m_visible ? m_animable->GetRenderableObject() : nullptr;
}

MATRIX4 TargetPart::ComputeWorldMatrix() { return m_motion_matrix * m_mounting_matrix * GetCurrentMatrix(); }

MATRIX4 TargetPart::UpdateMatrix()
{
    m_world_matrix = ComputeWorldMatrix();
    // A step of 0 brings the animable object and the box up to date without letting animation time
    // pass.
    RefreshPlacement(0.0f);
    return m_world_matrix;
}

void TargetPart::SetMatrix(const MATRIX4& /*matrix*/)
{
    // The argument is not used: the root holds motion x mounting alone, so this has to run again
    // after either of those changes, not just after a move of the object.
    if (m_animable) m_animable->SetRootMatrix(m_motion_matrix * m_mounting_matrix);
}

bool TargetPart::LoadMesh(const char* name)
{
    // The first mesh stays: once one is loaded, another name is ignored and the answer is still
    // true.
    if (!m_mesh_file && name && *name) {
        if (MeshFileManager* meshes = MeshFileManager::getInstance()) m_mesh_file = meshes->createAndLoad(name, kMeshLevel);
    }
    return m_mesh_file != nullptr;
}

void TargetPart::BuildMeshObjects(MeshFile* file)
{
    if (file) m_mesh_file = file;
    // Bodies of the old chain are taken out before that chain is destroyed below.
    if (IsInWorld()) RemoveBodiesFromPhysics();
    // The old chain goes before the new one is built: both would fill the same physics system.
    m_animable.reset();
    m_mesh_container = nullptr;
    if (!m_mesh_file) return;
    MeshContainer* container = MeshContainer::Create(m_mesh_file);
    auto* pose = new asTargetAnimableObject(this);
    pose->SetOwner(this);
    pose->SetMeshContainer(container);
    // Gives up the reference from `Create`; from here the chain keeps the container alive, so
    // `m_mesh_container` is valid only as long as `m_animable` is and is cleared together with it.
    if (container) container->RemoveReference();
    auto* physical = new asPhysicalAnimableObject();
    physical->SetSourceAnimableObject(pose);
    physical->SetAllDynamic(false);
    m_animable.reset(physical);
    m_mesh_container = physical->GetMeshContainer();
    // The list is static scratch space, so it is emptied before use and again afterwards, leaving
    // no pointers to this part's objects behind.
    s_renderable_object_list.Resize(0);
    physical->GetRenderableObjects(s_renderable_object_list);
    for (RenderableObject* renderable : s_renderable_object_list) renderable->RemoveLights();
    s_renderable_object_list.Resize(0);
    // Keyframed bodies follow the placement given to them instead of being moved by forces.
    GetPhySystem()->SetMotionType(-1, PHY_MOTION_KEYFRAMED);
    SetCollisionType(Type(kCollisionBits));
    SetFilterInfoFlagsSimple(kCollisionBits);
    // The new chain has not been placed yet; setting the unchanged matrix again gives it its root.
    SetCurrentMatrix(GetCurrentMatrix());
    if (IsInWorld()) m_in_physics_world = false;
}

void TargetPart::UpdateBoundingVolume()
{
    // Starts inside out so that the first real box replaces both corners: min(1e7, -2) is -2 and
    // max(-1e7, 3) is 3.
    BOUNDING_VOLUME box(VECTOR3(1e7f, 1e7f, 1e7f), VECTOR3(-1e7f, -1e7f, -1e7f));
    s_renderable_object_list.Resize(0);
    GetRenderableObjects(&s_renderable_object_list, false);
    for (RenderableObject* renderable : s_renderable_object_list) {
        renderable->UpdateBoundingVolume();
        if (const BOUNDING_VOLUME* b = renderable->GetBoundingVolume()) {
            box.min = VECTOR3(std::min(box.min.x, b->min.x), std::min(box.min.y, b->min.y), std::min(box.min.z, b->min.z));
            box.max = VECTOR3(std::max(box.max.x, b->max.x), std::max(box.max.y, b->max.y), std::max(box.max.z, b->max.z));
        }
    }
    s_renderable_object_list.Resize(0);
    SetBoundingVolume(box);
}

void TargetPart::RefreshPlacement(float dt)
{
    if (m_animable) m_animable->AdvanceTime(dt);
    UpdateBoundingVolume();
    // Cells and lights need a world, and they come after the box has been renewed.
    if (GetWorld()) {
        AssignObjectToCells(true);
        AssignLights(false);
    }
}

MATRIX4 TargetPart::PinMatrix(const MeshFile* file, const char* name)
{
    MATRIX4 pin = MATRIX4::IdentityMatrix;
    if (!file || !name) return pin;
    const int32_t index = file->GetObjectIndexByName(name);
    const OBJECT_HEADER* header = index >= 0 ? file->GetObjectHeader(index) : nullptr;
    if (header) mtMatrixFromAffineParts(pin, header->position, header->rotation);
    return pin;
}
