/*
 * Keeps a list of renderable objects parallel to the mesh files of one mesh container, so an index
 * into one is an index into the other. A matrix set by node goes through `Locate`, which splits
 * the node's map entry into a list index and a local index, and then to that one object. Owner and
 * root matrix go to the objects present at the call, so they have to be set again after a swap has
 * made new ones.
 */
#include "materials/RenderableObjectContainer.h"

#include "anim/GeometrySet.h"
#include "anim/MeshContainer.h"
#include "anim/MeshFile.h"
#include "anim/MorphBindings.h"
#include "materials/RenderableObject.h"

namespace {

constexpr int32_t kFileShift = 16;
constexpr int32_t kLocalMask = 0xFFFF;

}  // namespace

RenderableObjectContainer::RenderableObjectContainer(MeshContainer* container) : m_container(container)
{
    if (!m_container) return;
    m_container->AddReference();
    for (int32_t i = 0; i < m_container->GetMeshCount(); ++i) m_objects.Add(Create(m_container->GetMesh(i)));
}

RenderableObjectContainer::~RenderableObjectContainer()
{
    for (RenderableObject* object : m_objects) delete object;
    m_objects.Free();
    Drop(m_container);
}

RenderableObject* RenderableObjectContainer::Create(MeshFile* mesh)
{
    // A null mesh still gets an object, without geometry or matrix arrays, so that later list
    // positions keep matching the container's.
    auto* object = new RenderableObject();
    GeometrySet* set = mesh ? mesh->GetGeometrySet() : nullptr;
    object->SetGeometrySet(set);
    if (set) set->AddReference();
    if (mesh) object->InitializeMatrixArrays(mesh->GetMeshCount(), mesh->GetBoneCount());
    return object;
}

void RenderableObjectContainer::Drop(MeshContainer* container)
{
    // The mesh container deletes itself (and leaves the shared list) with its last reference.
    if (container) container->RemoveReference();
}

void RenderableObjectContainer::SetMeshContainer(MeshContainer* container)
{
    SimpleListDynamic<RenderableObject*, 4, 0> previous = std::move(m_objects);
    m_objects = SimpleListDynamic<RenderableObject*, 4, 0>();
    const int32_t count = container ? container->GetMeshCount() : 0;
    for (int32_t i = 0; i < count; ++i) {
        MeshFile* mesh = container->GetMesh(i);
        // `m_container` is still the old container here, so the index found is also the object's
        // slot in `previous`.
        const int32_t kept = m_container ? m_container->GetMeshList().Find(mesh) : -1;
        if (kept >= 0 && kept < previous.GetCount() && previous[kept]) {
            m_objects.Add(previous[kept]);
            // Emptying the slot saves the object from the delete loop below. It also makes a mesh
            // file listed twice get a new object the second time, not the same pointer again.
            previous[kept] = nullptr;
        } else {
            m_objects.Add(Create(mesh));
        }
    }
    for (RenderableObject* object : previous) delete object;
    MorphBindings::CountChange();
    // The new container's reference is taken before the old one goes: they may be the same.
    if (container) container->AddReference();
    Drop(m_container);
    m_container = container;
}

void RenderableObjectContainer::SetOwner(GeometricObject* owner)
{
    for (RenderableObject* object : m_objects) object->SetOwner(owner);
}

void RenderableObjectContainer::SetRootMatrix(const MATRIX4& m)
{
    for (RenderableObject* object : m_objects) object->SetRootMatrix(m, false);
}

RenderableObject* RenderableObjectContainer::GetRenderableObject(int32_t i) const
{
    return i >= 0 && i < m_objects.GetCount() ? m_objects[i] : nullptr;
}

RenderableObject* RenderableObjectContainer::Locate(int32_t node, int32_t& local) const
{
    if (!m_container || node < 0 || node >= m_container->GetObjectCount()) return nullptr;
    // Entry 0x00020005 gives object 2, local index 5. A negative entry shifts to a negative index,
    // which `GetRenderableObject` turns into null.
    const int32_t entry = m_container->GetObjectMap()[node];
    local = entry & kLocalMask;
    return GetRenderableObject(entry >> kFileShift);
}

void RenderableObjectContainer::SetMeshMatrix(int32_t node, const MATRIX4& m)
{
    int32_t local = 0;
    RenderableObject* object = Locate(node, local);
    // Local indices from the mesh count upwards belong to bones and are ignored here.
    if (object && local < object->GetMeshCount()) object->SetMeshMatrix(local, m);
}

void RenderableObjectContainer::SetBoneMatrix(int32_t node, const MATRIX4& m)
{
    int32_t local = 0;
    RenderableObject* object = Locate(node, local);
    if (!object) return;
    const MeshFile* mesh = m_container->GetMesh(m_container->GetObjectMap()[node] >> kFileShift);
    // Bones are numbered after the file's meshes: with 3 meshes, local index 5 is bone 2, and
    // local index 1 gives -2, a mesh, which the range check drops.
    const int32_t bone = local - (mesh ? mesh->GetMeshCount() : 0);
    if (bone >= 0 && bone < object->GetBoneCount()) object->SetBoneMatrix(bone, m);
}
