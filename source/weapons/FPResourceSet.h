// FPResourceSet: a first-person model and its clips' descriptor as an item streams them with its
// load group (the item's own set, and a weapon's light-gun set): requested together, handed back
// together, and waited for together when the view needs them whole.
//
// Main thread.
#pragma once

#include <cstdint>

#include "files/SPtrReference.h"

class MeshFile;
class asAnimationDescriptor;

namespace tvk::weapons {

struct FPResourceSet {
    // A user of the mesh manager's file while held.
    MeshFile* mesh = nullptr;
    SPtrReference<asAnimationDescriptor> descriptor;

    // The mesh is requested in `group` (held even while it loads); the descriptor is created, its
    // sounds asked for and its clips requested in `group`. A null or empty path requests nothing.
    void Load(const char* mesh_path, const char* descriptor_path, const char* sound_path, uint32_t group);
    // The descriptor is marked to go with its clips once its last user lets go; the mesh is handed
    // back to its manager.
    void Release();
    // 1 for a missing descriptor plus 1 for a missing mesh.
    int MissingCount() const;
    // Waits for the loads of the mesh and the descriptor that are under way (a request never
    // answers "not loaded" for a load that is only in flight).
    void JoinLoads() const;
};

}  // namespace tvk::weapons
