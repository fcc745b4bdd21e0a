// MeshSeam.h: what placed prefabs, scene files and resource load helpers need of mesh objects.
//
// Mesh objects (object type 1) belong to the scene objects; their mesh file, geometry, renderable
// object, animations, grass and resources are reached through this one implementation, installed
// by the engine once mesh objects exist. Callers find a mesh object by `DynamicCast (OT_MESH)`
// and hand the seam only objects that answered it. (The prefetch of the clips that prefab
// parameters name has a seam of its own, AnimationPrefetchSeam.h.)
//
// With nothing installed no object is a mesh anyone can work on: nothing is played, loaded or
// replaced. `Install (nullptr)` resets the seam. Main thread.
#pragma once

#include "foundation/Types.h"

class BaseObject;
class Material;
class Mesh;
class RenderableObject;

namespace tvk {

class MeshSeam {
public:
    virtual ~MeshSeam() = default;

    // ---- The mesh file of a mesh object
    // The mesh file's name; null when the mesh has none.
    virtual const char* GetMeshFile(BaseObject* mesh) = 0;
    virtual void SetMeshFile(BaseObject* mesh, const char* file) = 0;
    // Updates the bounding volume of the mesh's geometry set when the mesh has geometry.
    virtual void UpdateGeometryBoundingVolume(BaseObject* mesh) = 0;

    // ---- What it shows
    // The mesh's renderable object; null when it has none.
    virtual RenderableObject* GetRenderableObject(BaseObject* mesh) = 0;
    // Puts the material into the renderable object's slot known under the key.
    virtual void ReplaceMaterial(RenderableObject* object, uint32_t key, Material* material) = 0;
    // Plays the animation with the arguments given; the length of the mesh's first animation
    // when it has any animations, else -1.
    virtual float PlayAnimation(BaseObject* mesh, const char* animation, float a, float b, bool c) = 0;
    // Runs the postponed grass update `index` of the mesh (its grass name and mask file).
    virtual void UpdateGrass(Mesh* mesh, int index) = 0;

    // ---- Resources
    // Loads the mesh's resources in the load group; true when the mesh started a load.
    virtual bool LoadResources(BaseObject* mesh, uint32_t group) = 0;
    virtual bool UnloadResources(BaseObject* mesh) = 0;
    virtual bool ForceUnloadResources(BaseObject* mesh) = 0;

    static void Install(MeshSeam* seam) { s_installed = seam; }
    static MeshSeam* Installed() { return s_installed; }

private:
    inline static MeshSeam* s_installed = nullptr;
};

}  // namespace tvk
