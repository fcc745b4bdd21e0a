// MeshFileManager.h: the cache of mesh files by name (`MeshFileManager`, an instance of
// `tvk::BasicMeshFileManager` over the meshes subsystem's `MeshFile`).
//
// Names: a name is copied into a 260-character buffer, normalized (`NormalizePath`) and given the
// extension ".msh" unless it ends in it; a name that does not fit is refused. The registry is a
// list searched by the CRC-32 of the normalized name, then by the name without regard to case.
// The name "none.msh", in any letter case, stands for no mesh: every operation given it answers
// null (or false) and creates nothing.
//
// Use counts: a mesh file counts its users (16 bits). Every `createAndLoad` and `loadAsync` adds
// one; `unload` without force takes one away and leaves the mesh loaded while other users remain,
// and queues the unload job (3 frames later) when the last one goes or when forced.
//
// Deleting: a mesh file belongs to its geometry set, so it is deleted by deleting that set (or
// directly while it has none). `destroyAsync` queues a destroy job 10 frames later. Deleting at
// once (`destroy`, `destroyLevel`, `destroyAll`) first has the loader complete the mesh's work in
// flight and drop its queued load and unload jobs.
//
// Threads: no lock; the manager belongs to one thread at a time (the main thread, or a loading
// task while the main thread waits).
//
// What `MF` provides (the meshes subsystem's `MeshFile`):
//   MF(uint32_t level, bool, bool);   SetBaseFileName(const char*), SetFileName(const char*);
//   const char* GetFileName() const;  uint32_t GetFileNameCRC() const;  uint32_t GetLevel() const;
//   uint16_t GetUseCount() const;  void SetUseCount(uint16_t);  GetGeometrySet() (owns the file);
//   bool loadImpl();  void postLoadImpl();
//   static job steps doLoadMeshFileAsync, doFinalizeLoadMeshFileAsync (load), doPrepareUnload,
//   doUnload, doPostUnload (unload), doPrepareDestroyMeshFileAsync, doDestroyMeshFileAsync.
#pragma once

#include <cstdint>

#include "files/FileObject.h"
#include "files/ResourceOwner.h"
#include "files/ResourceJobs.h"
#include "files/ResourceKindManager.h"
#include "files/ResourceLoader.h"
#include "files/ResourceNames.h"
#include "foundation/Singleton.h"
#include "foundation/StringUtils.h"
#include "foundation/TArray.h"

namespace tvk {

template <class MF>
class BasicMeshFileManager : public Singleton<BasicMeshFileManager<MF>>, public ResourceKindManager {
public:
    static constexpr const char* kExtension = ".msh";
    static constexpr const char* kNoMesh = "none.msh";
    static constexpr int32_t kUnloadDelay = 3;
    static constexpr int32_t kDestroyDelay = 10;
    // Saving platforms whose mesh files carry their own extensions in a stream being created.
    static constexpr uint32_t kPs2Platform = 2;
    static constexpr uint32_t kWiiPlatform = 4;

    explicit BasicMeshFileManager(ResourceLoader& loader) : m_loader(loader) {}
    ~BasicMeshFileManager() override { destroyAll(); }
    BasicMeshFileManager(const BasicMeshFileManager&) = delete;
    BasicMeshFileManager& operator=(const BasicMeshFileManager&) = delete;

    // The registry name of `src`; false when it does not fit the name buffer.
    static bool getNormalizedMeshPath(const char* src, ResourceName& dst)
    {
        if (!dst.assign(src)) return false;
        dst.normalize();
        return dst.ensureExtension(kExtension, false);
    }
    static bool isNoMesh(const char* name) { return EqualsNoCase(name, kNoMesh); }

    MF* get(const char* name);
    // The registered mesh file, or a new one registered unloaded.
    MF* create(const char* name, uint32_t level);
    // The mesh file loaded at once; null when it cannot be loaded. One more user.
    MF* createAndLoad(const char* name, uint32_t level);
    // One more user (unless the mesh is unloading); queues the load of an empty mesh. False when
    // nothing was queued (already loaded or loading, or no file in the group's stream).
    bool loadAsync(MF* mesh, uint32_t groupId);
    // The mesh file, queued for loading in the group; null when its file does not exist there.
    MF* loadAsync(const char* name, uint32_t level, uint32_t groupId);
    // Whether the mesh's file exists in the group's stream.
    bool checkFileExist(const char* name, uint32_t groupId);

    // One user less; queues the unload when none remains or `force`. False for a mesh that is not
    // loaded.
    bool unload(MF* mesh, bool force);

    void destroy(MF* mesh);
    void destroy(const char* name);
    void destroyLevel(uint32_t level);
    void destroyAll();
    void destroyAllResources() override { destroyAll(); }
    // Queues the destroy job of a registered mesh file and unregisters it; false when it is not
    // registered.
    bool destroyAsync(MF* mesh);

    int32_t getCount() const { return m_meshes.GetCount(); }

private:
    MF* find(const ResourceName& name);
    MF* construct(const char* name, const ResourceName& normalized, uint32_t level);
    // Queues the load job of an empty mesh; false when the group is gone.
    bool queueLoad(MF* mesh, uint32_t groupId);
    bool take(MF* mesh);
    // Deletes the mesh once the loader has forgotten every job of it.
    void deleteMesh(MF* mesh);
    static void addUser(MF* mesh) { mesh->SetUseCount(uint16_t(mesh->GetUseCount() + 1)); }

    ResourceLoader& m_loader;
    TArray<MF*> m_meshes;
};

template <class MF>
MF* BasicMeshFileManager<MF>::find(const ResourceName& name)
{
    const uint32_t crc = name.crc();
    for (int32_t i = 0; i < m_meshes.GetCount(); ++i) {
        MF* mesh = m_meshes[i];
        if (mesh->GetFileNameCRC() == crc && EqualsNoCase(mesh->GetFileName(), name.c_str())) return mesh;
    }
    return nullptr;
}

template <class MF>
MF* BasicMeshFileManager<MF>::construct(const char* name, const ResourceName& normalized, uint32_t level)
{
    MF* mesh = new MF(level, false, false);
    mesh->SetBaseFileName(name);
    mesh->SetFileName(normalized.c_str());
    return mesh;
}

template <class MF>
bool BasicMeshFileManager<MF>::take(MF* mesh)
{
    for (int32_t i = 0; i < m_meshes.GetCount(); ++i) {
        if (m_meshes[i] != mesh) continue;
        m_meshes.RemoveAt(i);
        return true;
    }
    return false;
}

template <class MF>
void BasicMeshFileManager<MF>::deleteMesh(MF* mesh)
{
    m_loader.forgetResource(mesh);
    if (auto* set = mesh->GetGeometrySet()) delete set;
    else delete mesh;
}

template <class MF>
MF* BasicMeshFileManager<MF>::get(const char* name)
{
    ResourceName normalized;
    if (isNoMesh(name) || !getNormalizedMeshPath(name, normalized)) return nullptr;
    return find(normalized);
}

template <class MF>
MF* BasicMeshFileManager<MF>::create(const char* name, uint32_t level)
{
    ResourceName normalized;
    if (isNoMesh(name) || !getNormalizedMeshPath(name, normalized)) return nullptr;
    if (MF* hit = find(normalized)) return hit;
    MF* mesh = construct(name, normalized, level);
    m_meshes.Add(mesh);
    return mesh;
}

template <class MF>
MF* BasicMeshFileManager<MF>::createAndLoad(const char* name, uint32_t level)
{
    ResourceName normalized;
    if (isNoMesh(name) || !getNormalizedMeshPath(name, normalized)) return nullptr;
    MF* mesh = find(normalized);
    if (!mesh) {
        mesh = construct(name, normalized, level);
        if (!mesh->loadImpl()) {
            deleteMesh(mesh);
            return nullptr;
        }
        mesh->postLoadImpl();
        mesh->onStartLoading();
        mesh->onFinishedLoading();
        m_meshes.Add(mesh);
    }
    addUser(mesh);
    return mesh;
}

template <class MF>
bool BasicMeshFileManager<MF>::queueLoad(MF* mesh, uint32_t groupId)
{
    mesh->onStartLoading();
    const uint32_t order = GroupResourcePos(m_loader, groupId, mesh->GetFileNameCRC());
    if (PushLoadJob(m_loader, mesh, &MF::doLoadMeshFileAsync, &MF::doFinalizeLoadMeshFileAsync, groupId, order))
        return true;
    mesh->onError();
    return false;
}

template <class MF>
bool BasicMeshFileManager<MF>::loadAsync(MF* mesh, uint32_t groupId)
{
    if (!mesh) return false;
    if (!mesh->isUnloading()) addUser(mesh);
    if (!mesh->isEmpty() || !checkFileExist(mesh->GetFileName(), groupId)) return false;
    return queueLoad(mesh, groupId);
}

template <class MF>
MF* BasicMeshFileManager<MF>::loadAsync(const char* name, uint32_t level, uint32_t groupId)
{
    ResourceName normalized;
    if (isNoMesh(name) || !getNormalizedMeshPath(name, normalized)) return nullptr;
    if (MF* hit = find(normalized)) {
        loadAsync(hit, groupId);
        return hit;
    }
    if (!checkFileExist(normalized.c_str(), groupId)) return nullptr;
    MF* mesh = construct(name, normalized, level);
    m_meshes.Add(mesh);
    addUser(mesh);
    queueLoad(mesh, groupId);
    return mesh;
}

template <class MF>
bool BasicMeshFileManager<MF>::checkFileExist(const char* name, uint32_t groupId)
{
    ResourceName file;
    if (!file.assign(name)) return false;
    if (g_is_creating_stream && g_saving_platform == kPs2Platform && !file.replaceExtension("p2m")) return false;
    if (g_is_creating_stream && g_saving_platform == kWiiPlatform && !file.replaceExtension("wmh")) return false;
    return FileExistsInGroup(m_loader, groupId, file.c_str());
}

template <class MF>
bool BasicMeshFileManager<MF>::unload(MF* mesh, bool force)
{
    if (!mesh || mesh->state() != ResourceOwner::State::Loaded) return false;
    if (!force && mesh->GetUseCount() > 1) {
        mesh->SetUseCount(uint16_t(mesh->GetUseCount() - 1));
        return true;
    }
    mesh->onStartUnloading();
    PushUnloadJob(m_loader, mesh, &MF::doPrepareUnload, &MF::doUnload, &MF::doPostUnload, kUnloadDelay);
    mesh->SetUseCount(0);
    return true;
}

template <class MF>
void BasicMeshFileManager<MF>::destroy(MF* mesh)
{
    if (mesh && take(mesh)) deleteMesh(mesh);
}

template <class MF>
void BasicMeshFileManager<MF>::destroy(const char* name)
{
    destroy(get(name));
}

template <class MF>
void BasicMeshFileManager<MF>::destroyLevel(uint32_t level)
{
    for (int32_t i = 0; i < m_meshes.GetCount();) {
        MF* mesh = m_meshes[i];
        if (mesh->GetLevel() != level) {
            ++i;
            continue;
        }
        m_meshes.RemoveAt(i);
        deleteMesh(mesh);
    }
}

template <class MF>
void BasicMeshFileManager<MF>::destroyAll()
{
    for (int32_t i = 0; i < m_meshes.GetCount(); ++i) deleteMesh(m_meshes[i]);
    m_meshes.Clear();
}

template <class MF>
bool BasicMeshFileManager<MF>::destroyAsync(MF* mesh)
{
    if (!mesh || !take(mesh)) return false;
    PushDestroyJob(m_loader, mesh, &MF::doPrepareDestroyMeshFileAsync, &MF::doDestroyMeshFileAsync, kDestroyDelay);
    return true;
}

}  // namespace tvk

class MeshFile;
using MeshFileManager = tvk::BasicMeshFileManager<MeshFile>;
