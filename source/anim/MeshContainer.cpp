/*
 * Joins several mesh files into one hierarchy of objects with a single index range. Containers are
 * shared through a global list: Create returns an existing one for the same files and bind CRCs,
 * and reference counts decide when it goes. The container listens to its files and recomputes its
 * tables when the last pending one is loaded or when one is unloaded. Each table builds on earlier
 * ones, from the object map through name look-up and parents to children and relative transforms.
 * The rigid-body maps are separate: they are dropped at each recomputation and must be allocated
 * and filled again.
 */
#include "anim/MeshContainer.h"

#include <cstring>

#include "anim/MeshFile.h"
#include "files/MeshFileManager.h"
#include "foundation/BuildSwitches.h"
#include "foundation/CRC32.h"
#include "foundation/math/Matrix.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/scStream.h"

namespace {

// The list holds no reference of its own; a container leaves it when its last reference goes.
SimpleListDynamic<MeshContainer*, 4, 0>& ContainerList()
{
    // Never destroyed: objects that outlive static destruction may still leave the list.
    static auto* list = new SimpleListDynamic<MeshContainer*, 4, 0>;
    return *list;
}

// An object map entry packs the file's number into the upper 16 bits and the object's index within
// that file into the lower 16. Object 5 of file 2 is 0x20005. The local index must stay below
// 65536 or it would spill into the file number.
constexpr int32_t kFileShift = 16;
constexpr int32_t kLocalMask = 0xFFFF;

// The order of the files counts: the same files in another order make a different container, since
// object indices depend on it. The bind lists are compared by the length of one alone, which works
// because Create drops a list whose length differs from the mesh count, and the mesh counts are
// already known to match.
bool SameMembers(const MeshContainer& container, const MeshContainer::MeshList& meshes,
                 const MeshContainer::BindList* binds)
{
    if (container.GetMeshCount() != meshes.GetCount()) return false;
    for (int32_t i = 0; i < meshes.GetCount(); ++i)
        if (container.GetMesh(i) != meshes[i]) return false;
    const MeshContainer::BindList* own = container.GetBindCrcList();
    if (!binds || !own) return !binds && !own;
    for (int32_t i = 0; i < binds->GetCount(); ++i)
        if ((*own)[i] != (*binds)[i]) return false;
    return true;
}

}  // namespace

MeshContainer::MeshContainer() : m_update_slot(this, &MeshContainer::resourceUpdated) {}

MeshContainer::~MeshContainer()
{
    for (MeshFile* mesh : m_meshes) {
        // The slot is a member of this container, so each file must let go of it before the
        // container's memory goes. It is taken off before the release, which may give up the last
        // reference to the geometry.
        mesh->removeUpdateSlot(&m_update_slot);
        mesh->GetGeometrySet()->Release();
    }
    Reset();
}

// The returned container carries a reference that the caller gives back with RemoveReference. Null
// comes back for an empty list, a null file or a file without a geometry set; these are checked
// before any reference is taken. A bind list of the wrong length is treated as no list at all.
MeshContainer* MeshContainer::Create(MeshList& meshes, BindList* bindCrcs)
{
    if (meshes.GetCount() == 0) return nullptr;
    for (MeshFile* mesh : meshes)
        if (!mesh || !mesh->GetGeometrySet()) return nullptr;
    if (bindCrcs && bindCrcs->GetCount() != meshes.GetCount()) bindCrcs = nullptr;
    for (MeshContainer* existing : ContainerList()) {
        if (!SameMembers(*existing, meshes, bindCrcs)) continue;
        existing->AddReference();
        return existing;
    }
    auto* container = new MeshContainer();
    container->onStartLoading();
    for (MeshFile* mesh : meshes) {
        container->m_meshes.Add(mesh);
        mesh->GetGeometrySet()->AddReference();
        mesh->addUpdateSlot(&container->m_update_slot);
        // Files still loading are counted here and counted down in resourceUpdated, which finishes
        // the container when the number reaches 0.
        if (mesh->state() != ResourceOwner::State::Loaded) ++container->m_pending;
    }
    // The container keeps its own copy, and it must be in place before the recomputation, because
    // ComputeParentMap reads it.
    if (bindCrcs) container->m_bind_crcs = std::make_unique<BindList>(*bindCrcs);
    container->RecomputeMeshContainer();
    container->AddReference();
    ContainerList().Add(container);
    // With nothing pending no file will report a load, so the container has to finish itself.
    if (container->m_pending == 0) container->onFinishedLoading();
    return container;
}

MeshContainer* MeshContainer::Create(MeshFile* mesh)
{
    MeshList one;
    one.Add(mesh);
    return Create(one, nullptr);
}

void MeshContainer::RemoveReference()
{
    if (--m_references > 0) return;
    // Off the list before the deletion, so that Create cannot find a container that is going away.
    ContainerList().Remove(this);
    delete this;
}

// Deletes the containers whatever their reference counts say, so pointers held elsewhere must not
// be used afterwards. The list is emptied first, and the loop walks a private copy.
void MeshContainer::DestroyAll()
{
    SimpleListDynamic<MeshContainer*, 4, 0> doomed = std::move(ContainerList());
    ContainerList() = SimpleListDynamic<MeshContainer*, 4, 0>();
    for (MeshContainer* container : doomed) delete container;
}

int32_t MeshContainer::GetContainerCount() { return ContainerList().GetCount(); }

// ---- Save state ----------------------------------------------------------------------------------

bool MeshContainer::SaveState(scStream& stream, MeshContainer* container)
{
    // A null container is written as zero files, which LoadState turns back into null. Only the
    // base file names are stored, in container order; bind CRCs are not, and LoadState creates
    // without them.
    const int32_t files = container ? container->GetMeshCount() : 0;
    if (!stream.WritePackedWord(uint32_t(files))) return false;
    for (int32_t i = 0; i < files; ++i) {
        const uint32_t index = stream.AddString(container->GetMesh(i)->GetBaseFileName(), true);
        if (!stream.WritePackedWord(index)) return false;
    }
    return true;
}

// On failure the caller's container and its reference stay as they were; on success the old
// reference is given back and replaced.
bool MeshContainer::LoadState(scStream& stream, MeshContainer*& container)
{
    uint16_t files = 0;
    if (!stream.ReadPackedWord(files)) return false;
    MeshContainer* previous = container;
    if (files == 0) {
        container = nullptr;
        if (previous) previous->RemoveReference();
        return true;
    }
    MeshFileManager* manager = MeshFileManager::getInstance();
    MeshList meshes;
    for (uint16_t i = 0; i < files; ++i) {
        uint16_t index = 0;
        if (!stream.ReadPackedWord(index)) return false;
        const char* name = stream.TranslateStringPtr(stream.GetString(index));
        if (!name || !manager) return false;
        // The editor loads on the spot. Otherwise the load is asynchronous, so the container may
        // be returned while files are pending and fill its tables later.
        MeshFile* mesh = g_is_editor_version ? manager->createAndLoad(name, kSaveStateLevel)
                                             : manager->loadAsync(name, kSaveStateLevel, 0);
        if (!mesh) return false;
        meshes.Add(mesh);
    }
    MeshContainer* loaded = Create(meshes, nullptr);
    if (!loaded) return false;
    // The new reference is taken before the old one is released. If Create found the same
    // container again, its count goes from 1 to 2 and back, instead of reaching 0 and destroying
    // it.
    container = loaded;
    if (previous) previous->RemoveReference();
    return true;
}

// ---- Look-ups ------------------------------------------------------------------------------------

MeshFile* MeshContainer::Locate(int32_t index, int32_t& local) const
{
    // The one place where a container index is range-checked for the header, matrix and name
    // look-ups. With null returned, local is not written.
    if (index < 0 || index >= m_object_count) return nullptr;
    local = m_object_map[index] & kLocalMask;
    return GetMesh(m_object_map[index] >> kFileShift);
}

int32_t MeshContainer::GetIndex(uint32_t crc) const
{
    int32_t index = -1;
    return m_signature.Find(crc, index) ? index : -1;
}

int32_t MeshContainer::GetIndex(const char* name) const { return name ? GetIndex(CalcStringCRC32(name)) : -1; }

// The map exists only after AllocateRBMaps and is gone after each recomputation; without it the
// answer is -1, the same as for an object with no body.
int32_t MeshContainer::GetRBIndex(uint32_t crc) const
{
    const int32_t index = GetIndex(crc);
    return index >= 0 && m_obj_to_rb_map ? m_obj_to_rb_map[index] : -1;
}

int32_t MeshContainer::GetRBIndex(const char* name) const { return name ? GetRBIndex(CalcStringCRC32(name)) : -1; }

// Packs the pair the way ComputeObjectMap does and searches for it, so the cost grows with the
// object count. GetObjectIndices is the direct way back.
int32_t MeshContainer::GetObjectIndex(int32_t meshFile, int32_t local) const
{
    const int32_t key = (meshFile << kFileShift) | local;
    for (int32_t i = 0; i < m_object_count; ++i)
        if (m_object_map[i] == key) return i;
    return -1;
}

void MeshContainer::GetObjectIndices(int32_t index, int32_t& meshFile, int32_t& local) const
{
    if (index < 0 || index >= m_object_count) {
        meshFile = local = -1;
        return;
    }
    meshFile = m_object_map[index] >> kFileShift;
    local = m_object_map[index] & kLocalMask;
}

const OBJECT_HEADER* MeshContainer::GetObjectHeader(int32_t index) const
{
    int32_t local = 0;
    const MeshFile* mesh = Locate(index, local);
    return mesh ? mesh->GetObjectHeader(local) : nullptr;
}

const MATRIX4* MeshContainer::GetBoneMatrix(int32_t index) const
{
    int32_t local = 0;
    const MeshFile* mesh = Locate(index, local);
    // A file's bones follow its meshes, so taking off the mesh count gives the bone's number: with
    // 3 meshes, local index 4 is bone 1. The index should therefore be that of a bone.
    return mesh ? mesh->GetBoneMatrix(local - mesh->GetMeshCount()) : nullptr;
}

const char* MeshContainer::GetObjectName(int32_t index) const
{
    int32_t local = 0;
    const MeshFile* mesh = Locate(index, local);
    return mesh ? mesh->GetObjectName(local) : nullptr;
}

void MeshContainer::GetRelPositionAndRotation(int32_t index, VECTOR3& position, QUAT& rotation) const
{
    // An index out of range leaves both outputs unchanged, so the caller should set them
    // beforehand.
    if (index < 0 || index >= m_object_count) return;
    position = m_rel_positions[index];
    rotation = m_rel_rotations[index];
}

bool MeshContainer::IsLowerOrEqualInHierarchy(int32_t a, int32_t b) const
{
    if (a == b) return true;
    if (a < 0 || a >= m_object_count || b < 0 || b >= m_object_count) return false;
    // Up from a: b is an ancestor exactly when a lies below it. The walk is bounded, so parents
    // that name each other (a damaged file) end it.
    for (int32_t step = 0, node = m_parent_map[a]; node >= 0 && step < m_object_count; ++step, node = m_parent_map[node])
        if (node == b) return true;
    return false;
}

// Gives a child only when it is the sole one; none and several both give -1. With body parents -1,
// 0, 1, body 0 has child 1; with -1, 0, 0 it has two and the result is -1.
int32_t MeshContainer::GetRbChildIdx(int32_t rb) const
{
    int32_t found = -1;
    for (int32_t g = 0; m_rb_parent_map && g < m_rigid_body_count; ++g) {
        if (m_rb_parent_map[g] != rb) continue;
        if (found != -1) return -1;
        found = g;
    }
    return found;
}

// ---- Rigid bodies --------------------------------------------------------------------------------

void MeshContainer::AllocateRBMaps(int32_t count)
{
    // All entries start as -1, meaning no object, body or parent. Whoever allocates the maps must
    // then fill the object-to-body and body-to-object maps before the parent and nearest maps are
    // computed. The object count must already be right, since it sizes one of them.
    m_rigid_body_count = count > 0 ? count : 0;
    const size_t bodies = size_t(m_rigid_body_count > 0 ? m_rigid_body_count : 1);
    m_rb_to_obj_map = std::make_unique<int32_t[]>(bodies);
    m_rb_parent_map = std::make_unique<int32_t[]>(bodies);
    m_obj_to_rb_map = std::make_unique<int32_t[]>(size_t(m_object_count > 0 ? m_object_count : 1));
    for (size_t g = 0; g < bodies; ++g) m_rb_to_obj_map[g] = m_rb_parent_map[g] = -1;
    for (int32_t k = 0; k < m_object_count; ++k) m_obj_to_rb_map[k] = -1;
}

// Climbs from the object itself through its parents to the first one with a body. If object 5
// hangs from 3 and 3 from 1, and only 1 has a body, number 2, then object 5 gives 2. The step
// limit ends the climb when parents form a loop. The object-to-body map must exist; both callers
// check it.
int32_t MeshContainer::FindNearestRBIndex(int32_t object) const
{
    for (int32_t step = 0; object >= 0 && object < m_object_count && step <= m_object_count; ++step) {
        if (m_obj_to_rb_map[object] != -1) return m_obj_to_rb_map[object];
        object = m_parent_map[object];
    }
    return -1;
}

void MeshContainer::ComputeNearestRBMap()
{
    m_nearest_rb_map = std::make_unique<int32_t[]>(size_t(m_object_count > 0 ? m_object_count : 1));
    for (int32_t i = 0; i < m_object_count; ++i) {
        if (!m_obj_to_rb_map) {
            m_nearest_rb_map[i] = -1;
            continue;
        }
        m_nearest_rb_map[i] = m_obj_to_rb_map[i] != -1 ? m_obj_to_rb_map[i] : FindNearestRBIndex(m_parent_map[i]);
    }
}

// The climb starts at the parent of the body's object, as starting at the object itself would find
// the same body. A body without an object, or with no body above it, gets -1.
void MeshContainer::ComputeRbParentMap()
{
    for (int32_t g = 0; m_rb_parent_map && m_rb_to_obj_map && m_obj_to_rb_map && g < m_rigid_body_count; ++g) {
        const int32_t node = m_rb_to_obj_map[g];
        m_rb_parent_map[g] = node >= 0 && node < m_object_count ? FindNearestRBIndex(m_parent_map[node]) : -1;
    }
}

// ---- Recomputation -------------------------------------------------------------------------------

void MeshContainer::resourceUpdated(ResourceOwner::UpdateType type, ResourceOwner*)
{
    if (type == ResourceOwner::UpdateType::Loaded) {
        // A load report that comes when nothing is pending is ignored, and the tables are rebuilt
        // once for the last file, not for each.
        if (m_pending > 0 && --m_pending == 0) {
            RecomputeMeshContainer();
            onFinishedLoading();
        }
    } else if (type == ResourceOwner::UpdateType::Unloaded) {
        // The tables are rebuilt at once, not when the file returns, because they were computed
        // from headers the file no longer holds.
        ++m_pending;
        RecomputeMeshContainer();
        onFinishedUnloading();
    }
}

// The order matters: the object map needs the counts, GetObjectHeader needs the object map, the
// parent map needs the signature to look names up, and the child map needs the parents. The leaf
// list and the parent-first order need the children, and the relative transforms need the parents.
void MeshContainer::RecomputeMeshContainer()
{
    Reset();
    ComputeCounts();
    ComputeObjectMap();
    ComputeSignatureHash();
    ComputeParentMap();
    ComputeChildMap();
    ComputeLowestChildList();
    ComputeParentFirstOrder();
    ComputeRelAffineParts();
}

void MeshContainer::Reset()
{
    m_object_map.reset();
    m_parent_map.reset();
    m_child_map.reset();
    m_nearest_rb_map.reset();
    m_rb_to_obj_map.reset();
    m_obj_to_rb_map.reset();
    m_rb_parent_map.reset();
    m_rel_positions.reset();
    m_rel_rotations.reset();
    // ComputeCounts adds to these fields, so they must be 0 before it runs.
    m_object_count = m_meshes_count = m_bone_count = m_dummy_count = m_rigid_body_count = 0;
    m_signature.Clear();
    m_lowest_children.Clear();
    m_parent_first.Clear();
}

void MeshContainer::ComputeCounts()
{
    for (const MeshFile* mesh : m_meshes) {
        m_meshes_count += mesh->GetMeshCount();
        m_bone_count += mesh->GetBoneCount();
        m_dummy_count += mesh->GetDummyCount();
    }
    m_object_count = m_meshes_count + m_bone_count + m_dummy_count;
}

void MeshContainer::ComputeObjectMap()
{
    m_object_map = std::make_unique<int32_t[]>(size_t(m_object_count > 0 ? m_object_count : 1));
    int32_t next = 0;
    // Meshes of every file, then bones of every file, then dummies.
    for (int kind = 0; kind < 3; ++kind) {
        for (int32_t f = 0; f < m_meshes.GetCount(); ++f) {
            const MeshFile* mesh = m_meshes[f];
            const int32_t first = kind == 0 ? 0 : kind == 1 ? mesh->GetMeshCount() : mesh->GetMeshCount() + mesh->GetBoneCount();
            const int32_t count = kind == 0 ? mesh->GetMeshCount() : kind == 1 ? mesh->GetBoneCount() : mesh->GetDummyCount();
            // With file 0 holding 2 meshes and 1 bone and file 1 holding 1 mesh and 1 bone, the
            // entries are 0x00000, 0x00001, 0x10000, 0x00002, 0x10001. Within a file the local
            // order is meshes, bones, dummies, which gives the value of first.
            for (int32_t k = 0; k < count; ++k) m_object_map[next++] = (f << kFileShift) | (first + k);
        }
    }
}

void MeshContainer::ComputeSignatureHash()
{
    // Names from every file share one table, which is how an object can find its parent in another
    // file.
    for (int32_t i = 0; i < m_object_count; ++i) m_signature.Set(GetObjectHeader(i)->nameCRC, i);
}

void MeshContainer::ComputeParentMap()
{
    m_parent_map = std::make_unique<int32_t[]>(size_t(m_object_count > 0 ? m_object_count : 1));
    for (int32_t i = 0; i < m_object_count; ++i) {
        uint32_t parent = GetObjectHeader(i)->parentCRC;
        // A parent CRC of 0 marks the root of a file. The bind list names, per file, the object
        // such roots hang from; a name that no file has leaves the root with -1.
        if (parent == 0 && m_bind_crcs) parent = (*m_bind_crcs)[m_object_map[i] >> kFileShift];
        m_parent_map[i] = GetIndex(parent);
    }
}

// Each row holds its child count first and then the children in ascending order. With parents -1,
// 0, 0, row 0 is 2, 1, 2 and the other two rows are just 0.
void MeshContainer::ComputeChildMap()
{
    m_child_map = std::make_unique<std::unique_ptr<int32_t[]>[]>(size_t(m_object_count > 0 ? m_object_count : 1));
    for (int32_t i = 0; i < m_object_count; ++i) {
        int32_t count = 0;
        for (int32_t k = 0; k < m_object_count; ++k) count += m_parent_map[k] == i;
        m_child_map[i] = std::make_unique<int32_t[]>(size_t(count) + 1);
        m_child_map[i][0] = count;
        int32_t at = 1;
        for (int32_t k = 0; k < m_object_count; ++k)
            if (m_parent_map[k] == i) m_child_map[i][at++] = k;
    }
}

void MeshContainer::ComputeLowestChildList()
{
    for (int32_t i = 0; i < m_object_count; ++i)
        if (m_child_map[i][0] == 0) m_lowest_children.Add(i);
}

void MeshContainer::ComputeParentFirstOrder()
{
    for (int32_t i = 0; i < m_object_count; ++i)
        if (m_parent_map[i] < 0 || m_parent_map[i] >= m_object_count) m_parent_first.Add(i);
    // Breadth first from the roots: nodes on a loop are never reached.
    for (int32_t at = 0; at < m_parent_first.GetCount(); ++at) {
        const int32_t* children = m_child_map[m_parent_first[at]].get();
        for (int32_t c = 1; c <= children[0]; ++c) m_parent_first.Add(children[c]);
    }
    // A list that misses nodes would be a partial order, so it is emptied: the order is either
    // complete or absent.
    if (m_parent_first.GetCount() != m_object_count) m_parent_first.Clear();
}

void MeshContainer::ComputeRelAffineParts()
{
    const size_t slots = size_t(m_object_count > 0 ? m_object_count : 1);
    m_rel_positions = std::make_unique<VECTOR3[]>(slots);
    m_rel_rotations = std::make_unique<QUAT[]>(slots);
    for (int32_t i = 0; i < m_object_count; ++i) {
        const OBJECT_HEADER* header = GetObjectHeader(i);
        // Roots and bound objects end with these header values; the others are overwritten below.
        m_rel_positions[i] = header->position;
        m_rel_rotations[i] = header->rotation;
        const int32_t parent = m_parent_map[i];
        // Objects attached through the bind list keep their header transform.
        if (parent < 0 || header->parentCRC == 0) continue;
        const OBJECT_HEADER* above = GetObjectHeader(parent);
        MATRIX4 own, parents, inverse, relative;
        mtMatrixFromAffineParts(own, header->position, header->rotation);
        mtMatrixFromAffineParts(parents, above->position, above->rotation);
        // The header transforms of child and parent share one space, so the child's times the
        // inverse of the parent's is the child as seen from the parent. Without rotation, a child
        // at (0, 15, 0) under a parent at (0, 10, 0) gets (0, 5, 0).
        mtInverseRT(parents, inverse);
        mtMultiplyRT(own, inverse, relative);
        mtAffinePartsFromMatrix(relative, m_rel_positions[i], m_rel_rotations[i]);
        // Brings the quaternion back to unit length after the rounding of the matrix steps.
        m_rel_rotations[i].Normalize();
    }
}
