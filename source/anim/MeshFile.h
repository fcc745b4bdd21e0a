// MeshFile.h: one model as stored in a ".msh" chunk file (`MeshFile`): its meshes, bones and
// dummies with their headers, names and bone matrices, its drawable data (the geometry set it
// owns one-to-one), its level-of-detail siblings, morph targets and physics description.
//
// Object order: objects 0..mesh count-1 are the meshes (rigid first, then skinned; object i is
// render block i), then the bones, then the dummies; bone b is object mesh count + b.
//
// Loading (`loadImpl`): the file (the base file name) through `GeometrySet::LoadMesh`, then the
// morph targets of its meshes ("<file minus .msh>_<object>.qmt", shared through the morph-target
// list), then the siblings "<base minus .msh>_lod<d>.msh" for d = 1..3 (a missing level repeats
// the finer one), then the set's box and level factor. Loads are made at once by the mesh-file
// manager (`MeshFileManager::createAndLoad`) or as a resource-loader job: a temporary mesh file is
// loaded on the I/O task and its data moved into the live one on the thread that finalises the
// job, which also makes the render buffers. Every load logs what it made.
//
// Deleting: the geometry set owns its mesh file, so a mesh file goes by deleting its set. A mesh
// file keeps the physics description its file made (PhyWorld.h) and lets it go when it is unloaded
// or deleted; bodies built from it keep it alive until they are cleared.
//
// Names built from the mesh's name ("_lod", ".qmt", ".p2m", ".bkp") that do not fit 260
// characters are refused: nothing is read under them.
#pragma once

#include <cstdint>
#include <memory>

#include "anim/GeometrySet.h"
#include "anim/MeshTypes.h"
#include "files/Resource.h"
#include "foundation/math/Matrix4.h"

class UChunkFile;
struct PhySystemData;
struct rmAsyncJob;

namespace tvk {
struct ObjRecord;
}

class MeshFile : public Resource {
public:
    // The longest name a mesh file takes, with its terminator.
    static constexpr size_t kNameBufferSize = 260;
    static constexpr int32_t kMaxLevel = 3;

    MeshFile(uint32_t level, bool isLOD, bool resourceFlag);
    ~MeshFile() override;
    MeshFile(const MeshFile&) = delete;
    MeshFile& operator=(const MeshFile&) = delete;

    // ---- Names
    void SetFileName(const char* name);
    void SetBaseFileName(const char* name);
    const char* GetFileName() const { return m_file_name.get() ? m_file_name.get() : ""; }
    const char* GetBaseFileName() const { return m_base_file_name.get() ? m_base_file_name.get() : ""; }
    uint32_t GetFileNameCRC() const { return m_file_name_crc; }
    uint32_t GetBaseFileNameCRC() const { return m_base_file_name_crc; }
    uint32_t GetLevel() const { return m_level; }

    // ---- Objects
    int32_t GetObjectCount() const { return m_object_count; }
    int32_t GetMeshCount() const { return m_mesh_count; }
    int32_t GetBoneCount() const { return m_bone_count; }
    int32_t GetDummyCount() const { return m_dummy_count; }
    // Null for an index outside the tables.
    const MATRIX4* GetBoneMatrix(int32_t bone) const;
    const OBJECT_HEADER* GetObjectHeader(int32_t index) const;
    const ADDITIONAL_DATA* GetAdditionalData(int32_t index) const;
    // The object's name; "" when it has none or the index is outside.
    const char* GetObjectName(int32_t index) const;
    // The first object of that name (any case); -1 when none.
    int32_t GetObjectIndexByName(const char* name) const;
    // The first mesh object of that name key or name; -1 when none.
    int32_t GetRenderBlockIndex(uint32_t crc) const;
    int32_t GetRenderBlockIndex(const char* name) const;
    MeshFile* GetLOD(int32_t level) const;
    // Logs "Incorrect mesh %s in file %s" for every mesh without vertices or triangles.
    void CheckMeshes() const;

    // Sets the three counts and makes empty tables for them (the file must be empty).
    void InitHeaders(int32_t meshes, int32_t bones, int32_t dummies);
    void SetObjHeader(int32_t index, const tvk::ObjRecord& record, uint32_t type);
    // Reads the file's next array as the object's name: terminated, under 260 characters; false
    // (nothing kept) otherwise.
    bool LoadAdditionalData(UChunkFile* file, int32_t index);
    // Reads the 48-byte bone matrix (rows 0..3, three columns each); false when it is not 48 bytes.
    bool LoadBoneMatrix(UChunkFile* file, int32_t bone);

    GeometrySet* GetGeometrySet() const { return m_geometry; }
    bool GetDestroyMaterials() const { return m_destroy_materials; }
    void SetDestroyMaterials(bool on) { m_destroy_materials = on; }
    uint16_t GetUseCount() const { return m_use_count; }
    void SetUseCount(uint16_t count) { m_use_count = count; }
    void incUse() { ++m_use_count; }
    void decUse() { --m_use_count; }
    void setUseCount(uint16_t count) { m_use_count = count; }
    PhySystemData* getPhyData() const { return m_phy_data; }
    void setPhyData(PhySystemData* data) { m_phy_data = data; }

    // ---- Morph targets
    // Attaches the morph-target set of every mesh that has a file (searched within the load
    // group's stream p1, p2).
    void LoadMorphTargets(uint32_t p1, uint32_t p2);
    void LoadMorphTargetsVB();

    // ---- Loading and unloading
    // The manager's load at once: the whole load with this file as owner and no load group.
    bool loadImpl();
    // The whole load; true on success. On failure nothing is deleted (the caller owns what it
    // made) and "Load Mesh failed: <name>" is logged.
    bool loadImpl(MeshFile* owner, uint32_t loadGroup);
    void postLoadImpl();
    void prepareUnloadImpl();
    void unloadImpl();
    void postUnloadImpl();
    virtual void ResourceLoaded(ResourceOwner*) {}

    // The job steps of the mesh-file manager's load, unload and destroy jobs.
    static void doLoadMeshFileAsync(rmAsyncJob* job);
    static void doFinalizeLoadMeshFileAsync(rmAsyncJob* job);
    static void doPrepareLoadMeshFileAsync(rmAsyncJob*) {}
    static void doPrepareUnload(rmAsyncJob* job);
    static void doPrepareDestroyMeshFileAsync(rmAsyncJob* job) { doPrepareUnload(job); }
    static void doUnload(rmAsyncJob* job);
    static void doPostUnload(rmAsyncJob* job);
    static void doDestroyMeshFileAsync(rmAsyncJob* job);
    static void doFinalizeDestroyMeshFileAsync(rmAsyncJob*) {}

    // ---- Tools
    // Rewrites the file with the current fur vectors of its skinned meshes: into `target`, or,
    // without one, over the file itself. The rewrite is written beside its name and takes its
    // place only when whole, so the file read is never lost; true once it has.
    bool ExportFurVectors(const char* target);

    // ---- Console stream capture (MeshCapture.cpp)
    // Removes the listed objects (indices into the tables), keeping the order of the others.
    void StripObjects(const int32_t* indices, int32_t count);
    static void SetSharedMorphTargets(bool on) { s_shared_morph_targets = on; }
    static bool GetSharedMorphTargets() { return s_shared_morph_targets; }

    // A one-line account of the loaded file for the engine log: its blocks, bones, bodies and
    // level-of-detail chain.
    void Describe(char* out, size_t size) const;

protected:
    // Takes over `from`'s counts, tables and blocks (leaving it empty) and its resource size.
    void moveMeshFileData(MeshFile* from);

    // The console captures: the mesh of the platform, its levels, morph targets and physics side
    // file are read through so that the stream being created records them.
    bool StreamMeshFile(uint32_t loadGroup, bool wii);
    bool StreamGeometrySet(const char* name, uint32_t loadGroup, bool wii);
    void StreamMorphTargets(bool wii);
    void StripPS2(const char* defFile);

private:
    friend class GeometrySet;

    void FreeTables();

    GeometrySet* m_geometry = nullptr;
    std::unique_ptr<char[]> m_file_name;
    std::unique_ptr<char[]> m_base_file_name;
    uint32_t m_file_name_crc = 0;
    uint32_t m_base_file_name_crc = 0;
    uint32_t m_level = 0;
    int32_t m_object_count = 0;
    int32_t m_mesh_count = 0;
    int32_t m_bone_count = 0;
    int32_t m_dummy_count = 0;
    std::unique_ptr<MATRIX4[]> m_bone_matrices;
    std::unique_ptr<OBJECT_HEADER[]> m_headers;
    std::unique_ptr<ADDITIONAL_DATA[]> m_names;
    bool m_destroy_materials = false;
    uint16_t m_use_count = 0;
    PhySystemData* m_phy_data = nullptr;

    static inline bool s_shared_morph_targets = false;
};
