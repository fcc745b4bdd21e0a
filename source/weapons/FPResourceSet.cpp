/*
 * Holds a first-person mesh and its animation descriptor as one set. Load fills the two fields
 * independently, so either may be empty after a blank path or without its manager, and the other
 * methods test each field separately.
 */
#include "weapons/FPResourceSet.h"

#include "anim/AnimDescManager.h"
#include "anim/asAnimationDescriptor.h"
#include "files/MeshFileManager.h"
#include "files/ResourceLoader.h"
#include "anim/MeshFile.h"

namespace tvk::weapons {
namespace {

constexpr uint32_t kFPMeshLevel = 1;

bool HasText(const char* text) { return text && *text; }

// Accepts null and does nothing for an owner that has finished loading, so JoinLoads can pass both
// fields unchecked.
void JoinLoad(const ResourceOwner* owner)
{
    ResourceLoader* loader = ResourceLoader::getInstance();
    if (loader && owner && owner->isLoading()) loader->completeLoadOf(owner);
}

}  // namespace

void FPResourceSet::Load(const char* mesh_path, const char* descriptor_path, const char* sound_path, uint32_t group)
{
    if (HasText(mesh_path)) {
        if (MeshFileManager* meshes = MeshFileManager::getInstance()) {
            MeshFile* requested = meshes->loadAsync(mesh_path, kFPMeshLevel, group);
            // A second request of the same file adds a user; the one held before goes.
            if (mesh && requested) meshes->unload(mesh, false);
            // A null answer keeps the mesh already held.
            if (requested) mesh = requested;
        }
    }
    if (HasText(descriptor_path)) {
        if (AnimDescManager* descriptors = AnimDescManager::getInstance()) {
            descriptor = descriptors->create(descriptor_path);
            if (!descriptor.isNull()) {
                descriptor->LoadAllSoundsAsync(sound_path);
                descriptor->LoadAllAnimationsAsync(group);
            }
        }
    }
}

void FPResourceSet::Release()
{
    if (!descriptor.isNull()) {
        // Marked before the reset, because the reset drops the pointer the mark is made through.
        descriptor->SetDescToDestroy(true, true);
        descriptor.reset();
    }
    if (mesh) {
        if (MeshFileManager* meshes = MeshFileManager::getInstance()) meshes->unload(mesh, false);
        mesh = nullptr;
    }
}

// Ranges from 0 to 2; a mesh still loading counts as present, since its pointer is already held.
int FPResourceSet::MissingCount() const { return (descriptor.isNull() ? 1 : 0) + (mesh ? 0 : 1); }

void FPResourceSet::JoinLoads() const
{
    JoinLoad(mesh);
    JoinLoad(descriptor.get());
}

}  // namespace tvk::weapons
