// The mesh's file, its chain and its frame: assigning a mesh file, following the file's loads and
// unloads, building and destroying the chain, and the per-frame update.
#include <cstring>

#include "anim/MeshContainer.h"
#include "anim/MeshFile.h"
#include "anim/asAnimationInstance.h"
#include "anim/asKeyframedAnimableObject.h"
#include "anim/asPhysicalAnimableObject.h"
#include "files/MeshFileManager.h"
#include "foundation/BuildSwitches.h"
#include "base/Log.h"
#include "foundation/StringUtils.h"
#include "foundation/math/QuatFunctions.h"
#include "materials/Material.h"
#include "materials/RenderableObject.h"
#include "scene/Mesh.h"
#include "world/Cell.h"
#include "world/World.h"

namespace {

// Mesh files of level objects live at level 1 of the manager.
constexpr uint32_t kMeshObjectLevel = 1;

asPhysicalAnimableObject* PhysicalOf(asAbstractAnimableObject* chain)
{
    return chain ? static_cast<asPhysicalAnimableObject*>(chain->GetComponent("Physical")) : nullptr;
}

}  // namespace

// ---- The mesh file

const char* Mesh::GetMesh_File() const { return m_mesh_file ? m_mesh_file->GetFileName() : m_unresolved_file.c_str(); }

void Mesh::SetMesh_File(const char* name)
{
    if (!IsForPlatform() || !name) return;
    // A name that does not fit the buffer is refused whole: the current file stays.
    if (std::strlen(name) >= size_t(kNameBuffer)) {
        LOG("Mesh '%s': mesh file name of %zu characters refused", GetName(), std::strlen(name));
        return;
    }
    char normalized[kNameBuffer];
    std::strcpy(normalized, name);
    NormalizePath(normalized);
    if (std::strcmp(normalized, GetMesh_File()) == 0) return;

    MeshFileManager* manager = MeshFileManager::getInstance();
    MeshFile* file = nullptr;
    if (manager && std::strstr(normalized, ".msh")) {
        if (g_is_editor_version || (m_flags & SYNC_LOAD_MASK)) file = manager->createAndLoad(normalized, kMeshObjectLevel);
        else if (m_load_resources) file = manager->loadAsync(normalized, kMeshObjectLevel, 0);
        else file = manager->create(normalized, kMeshObjectLevel);
    }
    // A name that gives no file (no manager, as in the level tools, or no such file) is kept, so
    // that the mesh still answers it and a level saved again does not lose it.
    m_unresolved_file = file ? "" : normalized;
    SetMeshFile(file);
}

void Mesh::LeaveMeshFile()
{
    if (m_mesh_file) m_mesh_file->removeUpdateSlot(&m_resource_slot);
}

void Mesh::SetMeshFile(MeshFile* file)
{
    if (!file) return;
    // The listener leaves the previous file, so that no file calls a mesh that moved on (or went).
    if (file != m_mesh_file) {
        LeaveMeshFile();
        m_mesh_file = file;
        m_mesh_file->addUpdateSlot(&m_resource_slot);
    }
    if (m_mesh_file->state() == ResourceOwner::State::Loaded) {
        if (m_animable) {
            storeROParameters();
            destroyAnimableObject();
        }
        createAnimableObject();
        if (m_pending_params) restoreROParameters();
    } else if (!m_pending_params) {
        createROParams();
    }
}

bool Mesh::loadResources(const uint32_t& group)
{
    MeshFileManager* manager = MeshFileManager::getInstance();
    return manager && manager->loadAsync(m_mesh_file, group);
}

bool Mesh::unloadResources()
{
    MeshFileManager* manager = MeshFileManager::getInstance();
    return !g_is_editor_version && manager && manager->unload(m_mesh_file, false);
}

bool Mesh::forceUnloadResources()
{
    MeshFileManager* manager = MeshFileManager::getInstance();
    return !g_is_editor_version && manager && manager->unload(m_mesh_file, true);
}

bool Mesh::isLoading() const { return m_mesh_file && m_mesh_file->state() == ResourceOwner::State::Loading; }

void Mesh::RemoveLoadedListener(SlotBase<Mesh*>* listener)
{
    for (int32_t i = 0; i < m_loaded_listeners.GetCount(); ++i) {
        if (m_loaded_listeners[i] != listener) continue;
        m_loaded_listeners.RemoveAt(i);
        return;
    }
}

// ---- Notifications and the rebuild they lead to

void Mesh::resourceUpdated(ResourceOwner::UpdateType type, ResourceOwner* owner)
{
    if (type == ResourceOwner::UpdateType::Loaded) {
        if (owner != m_mesh_file) return;
        if (owner->state() == ResourceOwner::State::Error) {
            // A file that could not be read is destroyed once its listeners have heard: the mesh
            // keeps only its name (as for a file that does not exist).
            m_unresolved_file = m_mesh_file->GetFileName();
            LeaveMeshFile();
            m_mesh_file = nullptr;
            return;
        }
        m_pending_load = true;
        if (!(m_flags & FLAG_NO_ADVANCE_REGISTRATION)) RegisterForAdvance();
    } else if (type == ResourceOwner::UpdateType::Unloaded) {
        m_pending_unload = true;
        if (!(m_flags & FLAG_NO_ADVANCE_REGISTRATION)) RegisterForAdvance();
        if (IsInWorld()) GetPhySystem()->RemoveFromWorld();
    }
}

void Mesh::postLoadUpdate()
{
    if (m_post_load_refresh) {
        updateGrass();
        checkRegUnregAdvanceTime();
    }
    if (m_pending_unload) resUnloadUpdated();
    if (m_pending_load) resLoadUpdated();
}

void Mesh::resUnloadUpdated()
{
    destroyAnimableObject();
    m_pending_unload = false;
    SetMotion(GetMotion());
}

void Mesh::resLoadUpdated()
{
    createAnimableObject();
    if (m_pending_params) restoreROParameters();
    AssignObjectToCells(true);
    setAnimation_File(m_animation_file);
    if (IsHidden()) SuspendCollision();
    SetMotion(GetMotion());
    RebindFailedObjects();
    m_pending_load = false;
    LOG("Mesh '%s': chain built from \"%s\" (%d bodies)", GetName(), GetMesh_File(),
        GetPhySystem()->GetBulletSystem().GetBodyCount());
    for (int32_t i = 0; i < m_loaded_listeners.GetCount(); ++i) (*m_loaded_listeners[i])(this);
    RegisterForAdvance();
    m_post_load_refresh = true;
}

void Mesh::meshUpdated(Mesh*)
{
    createAnimableObject();
    if (IsHidden()) SuspendCollision();
}

// ---- The chain

void Mesh::createAnimableObject()
{
    if (IsInWorld()) GetPhySystem()->RemoveFromWorld();
    // The old chain goes before the new one is built: both would fill the same physics system.
    m_animable.reset();
    if (m_mesh_file) m_animable.reset(CreateAnimableObjectFromMeshFile(m_mesh_file));
    GetPhySystem()->SetMotionType(-1, PHY_MOTION_FIXED);
    const MATRIX4 placement = GetCurrentMatrix();
    SetCurrentMatrix(placement);
    if (IsInWorld()) GetPhySystem()->AddToWorld();
}

asPhysicalAnimableObject* Mesh::CreateAnimableObjectFromMeshFile(MeshFile* file)
{
    if (!file) return nullptr;
    MeshContainer* container = MeshContainer::Create(file);
    auto* keyframed = new asKeyframedAnimableObject();
    keyframed->SetOwner(this);
    keyframed->SetMeshContainer(container);
    if (container) container->RemoveReference();
    auto* physical = new asPhysicalAnimableObject();
    physical->SetSourceAnimableObject(keyframed);
    physical->SetAllDynamic(false);
    s_renderable_object_list.Resize(0);
    physical->GetRenderableObjects(s_renderable_object_list);
    for (RenderableObject* renderable : s_renderable_object_list) renderable->RemoveLights();
    s_renderable_object_list.Resize(0);
    return physical;
}

void Mesh::SetAnimableObject(asAbstractAnimableObject* object)
{
    if (object != m_animable.get()) m_animable.reset(object);
}

void Mesh::destroyAnimableObject()
{
    if (IsInWorld()) GetPhySystem()->RemoveFromWorld();
    storeROParameters();
    m_animable.reset();
}

// ---- The frame

void Mesh::AdvanceTime(float dt)
{
    postLoadUpdate();
    const uint32_t motion = GetMotion();
    if (!g_is_editor_version && motion != M_DYNAMIC && motion != M_KEYFRAMED) return;
    if (m_flags & INVISIBILITY_MASK) return;
    bool cells_pass = GetCellList().GetCount() == 0 || (m_flags & FLAG_ALWAYS_VISIBLE);
    for (Cell* cell : GetCellList())
        if (cell && cell->IsVisible()) cells_pass = true;
    if (!((motion == M_DYNAMIC && GetPhySystem()->IsActive(-1)) || cells_pass)) return;
    if (m_blend_duration >= m_blend_elapsed) {
        m_blend_elapsed += dt;
        const float t = m_blend_duration > 0.0f ? m_blend_elapsed / m_blend_duration : 1.0f;
        if (asAnimationInstance* clip = m_animable ? m_animable->GetAnimation(0) : nullptr)
            clip->SetSpeed((1.0f - t) * m_blend_start + t * m_blend_target);
    }
    Update(dt);
    // The physics world tells no mesh that its bodies fell asleep: a simulated mesh checks after
    // each step, so that it leaves the advance list once they sleep.
    if (motion != M_DYNAMIC) return;
    TraceRagdollHeight();
    if (!GetPhySystem()->IsActive(-1)) {
        const VECTOR3& at = GetPosition();
        LOG("Mesh '%s': at rest at (%.3f, %.3f, %.3f), leaves the advance list", GetName(), at.x, at.y, at.z);
    }
    checkRegUnregAdvanceTime();
}

void Mesh::Update(float dt)
{
    if (!m_animable || !GetRenderableObject()) return;
    asPhysicalAnimableObject* physical = PhysicalOf(m_animable.get());
    // An update that reseats the bodies places them at the pose of the object's own placement:
    // they do not drive the pose yet, so the placement stays what it is. Following them then would
    // replace it by a matrix derived from the pose (for a figure of several parts the centre of its
    // box, unrotated), and every later placement from that matrix, a save among them, would move it.
    const bool reseating = physical && physical->GetReseatBodies();
    m_animable->AdvanceTime(dt);
    if (physical && physical->IsAllDynamic() && !reseating) {
        ++s_simulated_meshes_count;
        MATRIX4 follow = MATRIX4::IdentityMatrix;
        MeshContainer* container = m_animable->GetMeshContainer();
        asBaseAnimableObject* base = m_animable->GetBaseAnimableObject();
        VECTOR3* positions = nullptr;
        QUAT* rotations = nullptr;
        if (base) base->GetArrays(&positions, &rotations, nullptr, nullptr, nullptr);
        if (container && container->GetObjectCount() == 1 && positions && rotations) {
            mtMatrixFromAffineParts(follow, positions[0], rotations[0]);
        } else {
            VECTOR3 low, high;
            m_animable->GetMinMax(low, high);
            follow.SetTranslation((low + high) * 0.5f);
        }
        GeometricObject::SetCurrentMatrix(follow);
        SetMatrix(follow);
    }
    if (RenderableObject* renderable = m_animable->GetRenderableObject()) renderable->UpdateBoundingVolume();
    AssignObjectToCells(false);
    AssignLights(false);
}

void Mesh::SetMatrix(const MATRIX4& matrix)
{
    if (!m_animable) return;
    m_animable->SetRootMatrix(matrix);
    s_renderable_object_list.Resize(0);
    m_animable->GetRenderableObjects(s_renderable_object_list);
    for (RenderableObject* renderable : s_renderable_object_list) renderable->SetRootMatrix(matrix, false);
    s_renderable_object_list.Resize(0);
}

void Mesh::SetBaseMatrix(const MATRIX4& matrix)
{
    DestroyableObject::SetBaseMatrix(matrix);
    SetMatrix(matrix);
    if (asPhysicalAnimableObject* physical = PhysicalOf(m_animable.get())) physical->SetReseatBodies(true);
    Update(0.0f);
}

void Mesh::SetCurrentMatrix(const MATRIX4& matrix)
{
    DestroyableObject::SetCurrentMatrix(matrix);
    SetMatrix(matrix);
    if (asPhysicalAnimableObject* physical = PhysicalOf(m_animable.get())) physical->SetReseatBodies(true);
    Update(0.0f);
}

// ---- What placed prefabs and scene files ask of the mesh

void Mesh::UpdateGeometryBoundingVolume()
{
    s_renderable_object_list.Resize(0);
    if (m_animable) m_animable->GetRenderableObjects(s_renderable_object_list);
    for (RenderableObject* renderable : s_renderable_object_list) renderable->UpdateBoundingVolume();
    s_renderable_object_list.Resize(0);
}

void Mesh::ReplaceMaterialAtKey(RenderableObject* renderable, uint32_t key, Material* material)
{
    if (renderable) renderable->ReplaceMaterial(key, SPtrReference<Material>(material));
}
