// ObjectSeamFakes: stand-ins for the subsystems that placed objects reach through their seams
// (the animable object's binds, the world clipper, render objects, materials, mesh files and
// sounds), recording what the objects ask of them. Installed while a fake lives.
//
// The opaque engine types are stood for by the fakes' own records: `Handle` turns a record into
// the pointer the objects pass around, and the fake seam turns it back.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "objects/AnimableSeam.h"
#include "objects/ClipObject.h"
#include "objects/GeometricObject.h"
#include "objects/GeometrySeam.h"
#include "objects/TransformObject.h"
#include "objects/WorldCells.h"

namespace tvk::test {

// ---- Animable objects

struct FakeAnimable {
    std::set<uint32_t> nodes;      // CRCs of the skeleton's node names
    std::vector<BindStruct> binds;  // in bind order
    asAbstractAnimableObject* Handle() { return reinterpret_cast<asAbstractAnimableObject*>(this); }
};

class FakeAnimableSeam : public AnimableSeam {
public:
    FakeAnimableSeam() { Install(this); }
    ~FakeAnimableSeam() override { Install(nullptr); }

    bool BindBaseObject(asAbstractAnimableObject& animable, uint32_t object_id, uint32_t node_crc,
                        bool update_now) override;
    void UnbindBaseObject(asAbstractAnimableObject& animable, uint32_t object_id) override;
    void GetBindedObjects(asAbstractAnimableObject& animable, SimpleListDynamic<uint32_t, 4, 0>& ids) override;
    void GetBindedObjects(asAbstractAnimableObject& animable, SimpleListDynamic<BindStruct, 4, 0>& binds) override;

    int bind_calls = 0;
};

// A transform object with a skeleton of its own.
class AnimatedTransform : public TransformObject {
public:
    asAbstractAnimableObject* GetAnimableObject() override { return skeleton ? animable.Handle() : nullptr; }
    using TransformObject::RebindFailedObjects;
    using TransformObject::UpdateTransformLinks;

    bool skeleton = true;
    FakeAnimable animable;
    int binded_callbacks = 0;
    int unbinded_callbacks = 0;
    void BindedObjectBindedCb() override { ++binded_callbacks; }
    void BindedObjectUnbindedCb() override { ++unbinded_callbacks; }
};

// ---- World clipper

// The current world's cells while it lives: every assigned object is filed in one cell.
class FakeClipper : public WorldCells {
public:
    FakeClipper() { SetCurrentWorld(this); }
    ~FakeClipper() { SetCurrentWorld(nullptr); }

    void AssignObjectToCells(BaseObject* object, bool dynamic, bool is_clip_object) override;
    void RemoveObjectFromCells(BaseObject* object, bool dynamic, bool is_clip_object) override;
    void GetTriggersFromCells(ClipObject*, const BOUNDING_VOLUME*, SimpleListDynamic<ClipObject*, 4, 0>&) override {}

    struct Call {
        ClipObject* object;
        bool assign;
        bool dynamic;
        bool is_clip_object;
    };
    std::vector<Call> calls;
    // The cell every assigned object is filed in.
    Cell* cell = reinterpret_cast<Cell*>(&cell_storage);

private:
    int cell_storage = 0;
};

// ---- Render objects, materials, mesh files, sounds

struct FakeMaterial {
    std::string name;
    Material* Handle() { return reinterpret_cast<Material*>(this); }
};

struct FakeBlock {
    std::string name;
    std::vector<std::string> morph_targets;
};

struct FakeMesh {
    std::vector<std::string> blocks;
    int geometry = 0;
    MeshFile* Handle() { return reinterpret_cast<MeshFile*>(this); }
    GeometrySet* Geometry() { return reinterpret_cast<GeometrySet*>(&geometry); }
};

struct FakeRenderable {
    std::vector<FakeBlock> blocks;
    std::vector<FakeMaterial*> materials;                  // its own materials
    std::map<const FakeMaterial*, FakeMaterial*> replaced;  // own -> replacement
    FakeMaterial* all_replaced_by = nullptr;
    std::map<std::pair<int, int>, float> morphs;            // (block, target) -> weight
    std::vector<std::pair<int, int>> block_replacements;    // (block, source block)
    std::map<uint32_t, FakeMaterial*> by_key;              // material slots replaced by key (meshes)
    int material_resets = 0;
    bool light_flag = false;
    int light_assignments = 0;
    BaseObject* owner = nullptr;
    RenderableObject* Handle() { return reinterpret_cast<RenderableObject*>(this); }
    int BlockIndex(const char* name) const;
};

class FakeGeometry : public GeometrySeam {
public:
    FakeGeometry() { Install(this); }
    ~FakeGeometry() override { Install(nullptr); }

    // A material the manager knows (and can load) under its name.
    FakeMaterial* AddMaterial(const std::string& name);
    FakeMaterial* Find(const std::string& name);

    void MarkForLightAssignment(RenderableObject* object) override;
    void ClearLightDirtyFlag(RenderableObject* object) override;
    void AssignLights(RenderableObject* object) override;
    void SetOwner(RenderableObject* object, BaseObject* owner) override;
    Material* GetMaterialByName(RenderableObject* object, const char* name) override;
    void ReplaceMaterial(RenderableObject* object, Material* replaced, Material* replacement) override;
    void ReplaceAllMaterials(RenderableObject* object, Material* material) override;
    void ResetAllMaterials(RenderableObject* object) override;
    int GetRenderBlockIndex(RenderableObject* object, const char* block) override;
    void ReplaceRenderBlock(RenderableObject* object, int block, int source_block, GeometrySet* geometry, int a,
                            int b) override;
    void ResetRenderBlocks(RenderableObject* object) override;
    int GetRenderBlockIndexByMorphTargets(RenderableObject* object, const char* block) override;
    int GetMorphTargetIndex(RenderableObject* object, int block, const char* target) override;
    bool SetMorphTarget(RenderableObject* object, int block, int target, float weight) override;
    void RemoveMorphTarget(RenderableObject* object, int block, int target) override;
    void ResetMorphTargets(RenderableObject* object, int block) override;
    void ResetAllMorphTargets(RenderableObject* object) override;
    Material* GetMaterial(const char* name) override;
    Material* LoadMaterial(const char* name, bool async) override;
    Material* CreateMaterialCopy(Material* material) override;
    const char* GetMaterialName(const Material* material) override;
    MeshFile* LoadMeshFile(const char* name, bool async) override;
    int GetMeshRenderBlockIndex(MeshFile* mesh, const char* block) override;
    GeometrySet* GetGeometrySet(MeshFile* mesh) override;
    void PushMaterial(luaParams& params, Material* material) override;
    const char* GetPropsetName(BaseObject* object) override;
    void StopSound(uint32_t sound_id) override;

    std::vector<std::unique_ptr<FakeMaterial>> materials;
    std::map<std::string, FakeMesh> meshes;
    std::vector<uint32_t> stopped_sounds;
    // Every material asked to load: name and whether asynchronously.
    std::vector<std::pair<std::string, bool>> material_loads;
    int copies = 0;
    std::string propset;  // empty: no property set
};

// A geometric object whose renderable objects are fakes; `view` lists those of the present view
// (all of them when empty).
class FakeGeometric : public GeometricObject {
public:
    void GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool all) override;

    std::vector<FakeRenderable*> renderables;
    std::vector<FakeRenderable*> view;
};

}  // namespace tvk::test
