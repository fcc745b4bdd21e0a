/*
 * Ties the mesh subsystem to a level's life: mesh files are loaded under the level's own number in
 * the manager and released with the world, and the renderer's geometry seam comes and goes with
 * the links.
 */
#include "core/MeshLinks.h"

#include "anim/MeshContainer.h"
#include "anim/MeshFile.h"
#include "anim/MeshRenderGeometry.h"
#include "anim/MorphTargets.h"
#include "files/MeshFileManager.h"
#include "base/Log.h"
#include "world/WorldSeam.h"

namespace tvk {
namespace {

class MeshLevel final : public WorldSeam {
public:
    void ReleaseLevelResources(World&) override
    {
        // Users go before what they use: containers, then the files, then the morph targets.
        MeshContainer::DestroyAll();
        if (MeshFileManager* meshes = MeshFileManager::getInstance()) meshes->destroyLevel(kLevelMeshLevel);
        MorphTargets::destroyAll();
    }
};

MeshLevel s_mesh_level;

}  // namespace

void InstallMeshLinks()
{
    MeshRenderGeometry::Install();
    WorldSeam::Install(&s_mesh_level);
}

void RemoveMeshLinks()
{
    MeshRenderGeometry::Remove();
    WorldSeam::Uninstall(&s_mesh_level);
}

void ReleaseMeshes(bool beforeFiles)
{
    // Shutdown calls this twice, and the mesh files are destroyed between the two calls.
    if (beforeFiles) MeshContainer::DestroyAll();
    else MorphTargets::destroyAll();
}

void LoadLevelMesh(const char* name, bool sync)
{
    MeshFileManager* meshes = MeshFileManager::getInstance();
    if (!meshes || !name) return;
    // The pointer only feeds the log line.
    MeshFile* mesh = sync ? meshes->createAndLoad(name, kLevelMeshLevel) : meshes->loadAsync(name, kLevelMeshLevel, 0);
    LOG("meshes: loader requested \"%s\"%s", name, mesh ? "" : ": not found");
}

MeshFile* LoadLevelMeshFile(const char* name, bool async)
{
    MeshFileManager* meshes = MeshFileManager::getInstance();
    if (!meshes || !name) return nullptr;
    return async ? meshes->loadAsync(name, kLevelMeshLevel, 0) : meshes->createAndLoad(name, kLevelMeshLevel);
}

}  // namespace tvk
