// GeometrySeam.h: what geometric objects need of the render objects, materials, meshes and sound.
//
// A geometric object's visible parts are renderable objects; their light assignment, materials,
// render blocks and morph-target weights, the material and mesh-file managers that look materials
// and meshes up by name, the material-property set of an object and the stopping of event sounds
// belong to other subsystems. They reach geometric objects through this one implementation,
// installed by the engine once those subsystems exist. The types stay opaque here: pointers
// handed out by the seam are handed back to it, never looked into.
//
// With nothing installed there are no materials and no mesh files, and renderable objects are
// left as they are. `Install (nullptr)` resets the seam. Main thread.
#pragma once

#include "base/Types.h"
#include "foundation/math/Vector.h"

class BaseObject;
class GeometrySet;
class Material;
class MeshFile;
class RenderableObject;
class luaParams;

namespace tvk {

class GeometrySeam {
public:
    virtual ~GeometrySeam() = default;

    // ---- Renderable objects
    // Sets the renderable object's "assign lights again" flag (0x10000), which its AssignLights
    // clears.
    virtual void MarkForLightAssignment(RenderableObject* object) = 0;
    // Clears that flag without assigning (the world clipper's full reassignment does so first).
    virtual void ClearLightDirtyFlag(RenderableObject* object) = 0;
    virtual void AssignLights(RenderableObject* object) = 0;
    virtual void SetOwner(RenderableObject* object, BaseObject* owner) = 0;
    virtual Material* GetMaterialByName(RenderableObject* object, const char* name) = 0;
    virtual void ReplaceMaterial(RenderableObject* object, Material* replaced, Material* replacement) = 0;
    virtual void ReplaceAllMaterials(RenderableObject* object, Material* material) = 0;
    virtual void ResetAllMaterials(RenderableObject* object) = 0;
    // The index of the render block of that name in the renderable object's mesh file; -1 when
    // it has no mesh file or no such block.
    virtual int GetRenderBlockIndex(RenderableObject* object, const char* block) = 0;
    virtual void ReplaceRenderBlock(RenderableObject* object, int block, int source_block, GeometrySet* geometry,
                                    int a, int b) = 0;
    virtual void ResetRenderBlocks(RenderableObject* object) = 0;

    // ---- Morph targets of a renderable object's render blocks
    // The first render block whose geometry has morph targets for the block name; -1 when none.
    virtual int GetRenderBlockIndexByMorphTargets(RenderableObject* object, const char* block) = 0;
    // The index of the target among the morph targets of the block's geometry set; -1 when none.
    virtual int GetMorphTargetIndex(RenderableObject* object, int block, const char* target) = 0;
    virtual bool SetMorphTarget(RenderableObject* object, int block, int target, float weight) = 0;
    virtual void RemoveMorphTarget(RenderableObject* object, int block, int target) = 0;
    virtual void ResetMorphTargets(RenderableObject* object, int block) = 0;
    virtual void ResetAllMorphTargets(RenderableObject* object) = 0;

    // ---- Materials and mesh files (the resource managers)
    // The material the manager already knows under the name (no load); null when none.
    virtual Material* GetMaterial(const char* name) = 0;
    // Loads the material, at once or queued for the resource loader; null when none.
    virtual Material* LoadMaterial(const char* name, bool async) = 0;
    // A private copy of the material made by the manager; null when it cannot be made.
    virtual Material* CreateMaterialCopy(Material* material) = 0;
    virtual const char* GetMaterialName(const Material* material) = 0;
    // The mesh file of that name (level 1; queued in load group 0 when async); null when none.
    virtual MeshFile* LoadMeshFile(const char* name, bool async) = 0;
    virtual int GetMeshRenderBlockIndex(MeshFile* mesh, const char* block) = 0;
    virtual GeometrySet* GetGeometrySet(MeshFile* mesh) = 0;
    // Pushes the material as a "Material" script object that scripts do not own (nil for null).
    virtual void PushMaterial(luaParams& params, Material* material) = 0;

    // ---- Material properties and sound
    // The name of the object's material-property set; null when it has none.
    virtual const char* GetPropsetName(BaseObject* object) = 0;
    virtual void StopSound(uint32_t sound_id) = 0;

    // ---- Ray tests against drawn triangles (the physics world refines its ray hits with them)
    // Whether the renderable object is skinned (its triangles follow a skeleton).
    virtual bool IsSkinned(RenderableObject*) { return false; }
    // The ray from `start` along `direction` (t = 1 at its end, ray filter `filter`) against the
    // object's triangles: true on a hit, with the render block hit, t, the world normal and the
    // world point. `limit` is the renderer's (the physics world passes -1).
    virtual bool RayIntersectOff(RenderableObject*, const VECTOR3& /*start*/, const VECTOR3& /*direction*/,
                                 uint32_t /*filter*/, int& /*block*/, float& /*t*/, VECTOR3& /*normal*/,
                                 VECTOR3& /*point*/, float /*limit*/)
    {
        return false;
    }

    static void Install(GeometrySeam* seam) { s_installed = seam; }
    static GeometrySeam* Installed() { return s_installed; }

private:
    inline static GeometrySeam* s_installed = nullptr;
};

}  // namespace tvk
