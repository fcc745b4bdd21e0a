// ActorSkin: loading and unloading the skin's meshes and materials as one resource.
#include <algorithm>

#include "actors/ActorSkin.h"
#include "anim/MeshFile.h"
#include "files/MaterialManager.h"
#include "files/MeshFileManager.h"
#include "materials/Material.h"

namespace {

// Skin meshes live with the level.
constexpr uint32_t kSkinMeshLevel = 1;

}  // namespace

// The one slot is bound to resourceUpdated here and then shared by every resource the skin
// watches.
ActorSkin::ActorSkin() : m_update_slot(this, &ActorSkin::resourceUpdated) {}

ActorSkin::~ActorSkin() { Unwatch(); }

// Subscribes the skin to a resource's updates. One still loading also raises the wait count, while
// one already in is watched without being counted, since no Loaded update is owed for it. Null is
// accepted, so callers may pass on a failed request.
void ActorSkin::Watch(ResourceOwner* resource)
{
    if (!resource) return;
    resource->addUpdateSlot(&m_update_slot);
    m_watched.push_back(resource);
    if (resource->isLoading()) incW8Resources();
}

void ActorSkin::Unwatch()
{
    for (ResourceOwner* resource : m_watched) resource->removeUpdateSlot(&m_update_slot);
    m_watched.clear();
}

void ActorSkin::StartLoadingMesh(const std::string& path, uint32_t group, MeshFile*& out)
{
    MeshFileManager* meshes = MeshFileManager::getInstance();
    out = meshes ? meshes->loadAsync(path.c_str(), kSkinMeshLevel, group) : nullptr;
    Watch(out);
}

void ActorSkin::StartLoadingMaterials(MaterialVariations& list, uint32_t group)
{
    MaterialManager* materials = MaterialManager::getInstance();
    if (!materials) return;
    for (auto& variation : list)
        for (const std::string& path : variation->paths) {
            SPtrReference<Material> material = materials->loadAsync(path.c_str(), 0, group, nullptr, true);
            if (!material) continue;
            Watch(material.get());
            variation->loaded.push_back(std::move(material));
        }
}

// Returns true only while something is outstanding: false means either that the skin was not empty
// or that everything was already in. With a body and two heads still loading and one material
// ready, the count stands at 3, and the third Loaded update ends the load.
bool ActorSkin::LoadResources(uint32_t group)
{
    if (!isEmpty()) return false;
    onStartLoading();
    if (!m_body_mesh_path.empty()) StartLoadingMesh(m_body_mesh_path, group, m_body_mesh);
    for (const std::string& path : m_head_mesh_paths) {
        MeshFile* head = nullptr;
        StartLoadingMesh(path, group, head);
        if (head) m_head_meshes.push_back(head);
    }
    StartLoadingMaterials(m_body_variations, group);
    for (auto& part : m_body_parts)
        for (auto& accessory : part->accessories) {
            if (accessory->empty) continue;
            if (!accessory->mesh_path.empty()) StartLoadingMesh(accessory->mesh_path, group, accessory->mesh);
            StartLoadingMaterials(accessory->variations, group);
        }
    const bool pending = getW8Resources() > 0;
    // With nothing to wait for, no update will arrive to end the load, so it ends here.
    if (!pending) onFinishedLoading();
    return pending;
}

void ActorSkin::resourceUpdated(UpdateType type, ResourceOwner*)
{
    if (type != UpdateType::Loaded || !isLoading()) return;
    if (decW8Resources() <= 0) onFinishedLoading();
}

void ActorSkin::UnloadMesh(MeshFile*& mesh)
{
    MeshFileManager* meshes = MeshFileManager::getInstance();
    if (mesh && meshes) meshes->unload(mesh, false);
    mesh = nullptr;
}

void ActorSkin::ReleaseMaterials(MaterialVariations& list)
{
    // Only the references are dropped; the paths stay, so a later LoadResources can fill the list
    // again.
    for (auto& variation : list) variation->loaded.clear();
}

bool ActorSkin::UnloadResources()
{
    // A skin that is empty or still loading is refused, so the wait count is never cut short by an
    // unload.
    if (state() != State::Loaded) return false;
    onStartUnloading();
    // The slot comes off before the resources are let go, while the watched pointers are still
    // held by the skin.
    Unwatch();
    UnloadMesh(m_body_mesh);
    for (MeshFile*& head : m_head_meshes) UnloadMesh(head);
    m_head_meshes.clear();
    ReleaseMaterials(m_body_variations);
    for (auto& part : m_body_parts)
        for (auto& accessory : part->accessories) {
            ReleaseMaterials(accessory->variations);
            UnloadMesh(accessory->mesh);
        }
    onFinishedUnloading();
    return true;
}
