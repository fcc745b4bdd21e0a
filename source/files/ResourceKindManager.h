// ResourceKindManager.h: what the `ResourceManager` needs of each of its per-kind managers
// (`tvk::ResourceKindManager`).
//
// The resource manager owns one manager per kind of resource (animation descriptors, animation
// clips, script files, materials, material property sets, mesh files, sounds, textures). It
// creates them through its kinds table, shuts their resources down in a fixed order and deletes
// the managers; everything else is asked of the managers directly (each is a `Singleton`).
#pragma once

namespace tvk {

class ResourceKindManager {
public:
    virtual ~ResourceKindManager() = default;
    // Resource shutdown: every resource of the kind is released and the registry emptied.
    virtual void destroyAllResources() = 0;
};

}  // namespace tvk
