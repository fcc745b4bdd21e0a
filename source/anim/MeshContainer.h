// MeshContainer.h: one object hierarchy over one or more mesh files (`MeshContainer`): a body and
// the meshes attached to it, or a single model.
//
// Every object (mesh, bone, dummy) of the member files gets one container index: first the meshes
// of file 0, file 1, ..., then the bones of every file in file order, then the dummies. For each
// index the container keeps where it comes from (file << 16 | index in the file), its parent and
// children, its position and rotation relative to its parent, a name-key hash (the last object of
// a name wins), the leaves (objects without children) and, once physics has built bodies for it
// (anim/MeshPhysics.h), the maps between objects and rigid bodies.
//
// Parents: an object's parent is the object named by its header's parent key; with a bind list
// (one name key per member file) an object without a parent inside its file attaches to the
// object its file's bind key names (a weapon's roots to a hand bone), keeping its header
// transform as its relative transform. A parent key that names nothing makes a root.
//
// Containers are shared: `Create` over the same mesh files in the same order with an equal bind
// list (or none on both sides) returns the existing container with one more reference. A
// container holds a reference on each member's geometry set (not on the mesh files, which their
// manager keeps), listens to the members' load updates and recomputes itself when they load or
// unload; it is loading until every member has loaded. `RemoveReference` deletes it at 0.
//
// Indices handed to the accessors are checked: an index outside the container answers null, -1
// or nothing. Main thread.
#pragma once

#include <cstdint>
#include <memory>

#include "files/ResourceOwner.h"
#include "files/Slot.h"
#include "foundation/SimpleList.h"
#include "foundation/UHashTable.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector.h"

class MeshFile;
class scStream;
struct OBJECT_HEADER;

class MeshContainer : public ResourceOwner {
public:
    using MeshList = SimpleListDynamic<MeshFile*, 4, 0>;
    using BindList = SimpleListDynamic<uint32_t, 4, 0>;
    static constexpr uint32_t kSignatureBuckets = 63;
    // Mesh files are loaded for save states at level 1.
    static constexpr uint32_t kSaveStateLevel = 1;

    // The shared container over the mesh files (a bind list of another length is ignored).
    static MeshContainer* Create(MeshList& meshes, BindList* bindCrcs);
    static MeshContainer* Create(MeshFile* mesh);
    // The member files' base names as string-table indices (a compact count first; a null or
    // empty container is the single byte 0). False when the stream is full or a count or index
    // does not fit 16 bits.
    static bool SaveState(scStream& stream, MeshContainer* container);
    // Reads a container written by SaveState: its mesh files are loaded (at once in the editor,
    // else queued in load group 0) and the shared container over them replaces the one the
    // argument held (which loses a reference). False, the argument untouched, on a short stream,
    // an unknown string or a mesh that cannot be had.
    static bool LoadState(scStream& stream, MeshContainer*& container);
    static void DestroyAll();
    static int32_t GetContainerCount();

    void AddReference() { ++m_references; }
    void RemoveReference();
    int32_t GetReferenceCount() const { return m_references; }

    int32_t GetObjectCount() const { return m_object_count; }
    int32_t GetMeshesCount() const { return m_meshes_count; }
    int32_t GetBoneCount() const { return m_bone_count; }
    int32_t GetDummyCount() const { return m_dummy_count; }
    int32_t GetNumRigidBodies() const { return m_rigid_body_count; }
    int32_t GetPendingLoads() const { return m_pending; }

    const int32_t* GetObjectMap() const { return m_object_map.get(); }
    const int32_t* GetParentMap() const { return m_parent_map.get(); }
    // Per object {n, child 1, ..., child n}; null outside the container.
    const int32_t* GetChildMap(int32_t index) const
    {
        return index >= 0 && index < m_object_count ? m_child_map[index].get() : nullptr;
    }
    const int32_t* GetNearestRBMap() const { return m_nearest_rb_map.get(); }
    int32_t* GetRbToObjMap() { return m_rb_to_obj_map.get(); }
    int32_t* GetObjToRbMap() { return m_obj_to_rb_map.get(); }
    int32_t* GetRbParentMap() { return m_rb_parent_map.get(); }

    int32_t GetIndex(uint32_t crc) const;
    int32_t GetIndex(const char* name) const;
    int32_t GetRBIndex(uint32_t crc) const;
    int32_t GetRBIndex(const char* name) const;
    int32_t GetObjectIndex(int32_t meshFile, int32_t local) const;
    void GetObjectIndices(int32_t index, int32_t& meshFile, int32_t& local) const;
    const OBJECT_HEADER* GetObjectHeader(int32_t index) const;
    const MATRIX4* GetBoneMatrix(int32_t index) const;
    const char* GetObjectName(int32_t index) const;
    void GetRelPositionAndRotation(int32_t index, VECTOR3& position, QUAT& rotation) const;
    // Whether a is b or one of b's descendants.
    bool IsLowerOrEqualInHierarchy(int32_t a, int32_t b) const;
    // The one rigid body whose parent body is rb; -1 when none or several.
    int32_t GetRbChildIdx(int32_t rb) const;
    // New body maps of `count` bodies (and the object-to-body map), all -1.
    void AllocateRBMaps(int32_t count);
    void ComputeNearestRBMap();
    // Each body's parent: the nearest body above its node (the body tree follows the skeleton).
    void ComputeRbParentMap();

    const MeshList& GetMeshList() const { return m_meshes; }
    MeshFile* GetMesh(int32_t i) const { return i >= 0 && i < m_meshes.GetCount() ? m_meshes[i] : nullptr; }
    int32_t GetMeshCount() const { return m_meshes.GetCount(); }
    const BindList* GetBindCrcList() const { return m_bind_crcs.get(); }
    const SimpleListDynamic<int32_t, 4, 0>& GetLowestChildList() const { return m_lowest_children; }
    // Every node once, each after its parent; empty when the parent links loop (a damaged mesh).
    const SimpleListDynamic<int32_t, 4, 0>& GetParentFirstOrder() const { return m_parent_first; }

protected:
    void resourceUpdated(ResourceOwner::UpdateType type, ResourceOwner* resource);

private:
    MeshContainer();
    ~MeshContainer() override;

    void Reset();
    void ComputeCounts();
    void ComputeObjectMap();
    void ComputeSignatureHash();
    void ComputeParentMap();
    void ComputeChildMap();
    void ComputeLowestChildList();
    void ComputeParentFirstOrder();
    void ComputeRelAffineParts();
    void RecomputeMeshContainer();
    int32_t FindNearestRBIndex(int32_t object) const;
    // The member file and its local index of a container index; null outside.
    MeshFile* Locate(int32_t index, int32_t& local) const;

    Slot<MeshContainer, ResourceOwner::UpdateType, ResourceOwner*> m_update_slot;
    int32_t m_references = 0;
    int32_t m_object_count = 0;
    int32_t m_meshes_count = 0;
    int32_t m_bone_count = 0;
    int32_t m_dummy_count = 0;
    int32_t m_rigid_body_count = 0;
    int32_t m_pending = 0;
    std::unique_ptr<int32_t[]> m_object_map;
    std::unique_ptr<int32_t[]> m_parent_map;
    std::unique_ptr<std::unique_ptr<int32_t[]>[]> m_child_map;
    std::unique_ptr<int32_t[]> m_nearest_rb_map;
    std::unique_ptr<int32_t[]> m_rb_to_obj_map;
    std::unique_ptr<int32_t[]> m_obj_to_rb_map;
    std::unique_ptr<int32_t[]> m_rb_parent_map;
    std::unique_ptr<VECTOR3[]> m_rel_positions;
    std::unique_ptr<QUAT[]> m_rel_rotations;
    UHashTable<kSignatureBuckets, int32_t> m_signature;
    MeshList m_meshes;
    std::unique_ptr<BindList> m_bind_crcs;
    SimpleListDynamic<int32_t, 4, 0> m_lowest_children;
    SimpleListDynamic<int32_t, 4, 0> m_parent_first;
};
