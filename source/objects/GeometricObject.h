// GeometricObject.h: a clip object with visible geometry made of renderable objects.
//
// Manages its renderable objects' light assignment (every placement change in the world marks
// them for a new one), morph-target weights, material replacement, render-block replacement and
// show/hide, keeps the sound of its animation events (at most one at a time), and exposes these
// to scripts as the script class "GeometricObject". The renderable objects, materials, meshes and
// sounds belong to other subsystems and are reached through GeometrySeam.h.
//
// Every material replacement made on any object since the last level reset is recorded in a
// process-wide list, so that a saved game can replay them (`SaveMaterialReplacementList` /
// `LoadMaterialReplacementList`). A record holds plain material pointers, kept alive by the
// renderable objects that use them; the records of an object go when the object goes, so no
// record outlives the materials it names. Loading refuses a record whose id does not name a
// geometric object, or whose name index the save's string table does not hold.
//
// Operations that gather the renderable objects use the shared scratch list
// `BaseObject::s_renderable_object_list`, valid only inside one call. Main thread.
#pragma once

#include <memory>

#include "files/ResourceLoadModule.h"
#include "foundation/SimpleList.h"
#include "objects/ClipObject.h"
#include "objects/StaticLightingRecords.h"

class GeometrySet;
class Material;
class ResourceOwner;

// One material replacement of one object.
struct MATERIAL_REPLACEMENT {
    uint32_t object_id = tvk::kNone32;
    Material* replaced = nullptr;     // null: all of the object's materials were replaced
    Material* replacement = nullptr;  // the copy, for a material copy
    bool copy = false;                // the replacement is a private copy of the replaced material

    bool operator==(const MATERIAL_REPLACEMENT&) const = default;
};

class GeometricObject : public ClipObject, public tvk::ResourceLoadTarget {
public:
    // The highest record count a save can hold (the count is written as 16 bits).
    static constexpr uint32_t MAX_SAVED_REPLACEMENTS = 0xFFFF;
    // The buffer `GetMaterialCopy` converts a name into; longer names find nothing.
    static constexpr uint32_t MATERIAL_NAME_BUFFER = 260;
    // Phoneme morph targets are "Head%02dp" for 1..PHONEME_TARGETS.
    static constexpr int PHONEME_TARGETS = 11;

    GeometricObject();
    ~GeometricObject() override;

    // ---- BaseObject / TransformObject / ClipObject
    BaseObject* DynamicCast(uint32_t type) override;
    void SetBaseMatrix(const MATRIX4& matrix) override;
    void SetCurrentMatrix(const MATRIX4& matrix) override;
    void Initialize() override;
    void Reset() override;

    // ---- Geometric object
    // The centre of the bounding volume.
    virtual VECTOR3 GetCenterPosition();
    // Marks every renderable object for a new light assignment; with `now` assigns at once.
    virtual void AssignLights(bool now);
    // Clears the "assign lights again" flag of every renderable object.
    void ClearLightDirtyFlags();
    virtual bool ForceNoPhysics() { return false; }
    virtual void ResourceUpdated(ResourceOwner* owner);
    // The resources a load module of the object waits for (ResourceLoadModule.h).
    void ResourceLoaded(ResourceOwner* owner) override;
    bool executeLoadResources() override { return false; }
    bool executeUnloadResources() override { return false; }
    // Replaces the material known under `material` by the one loaded as `replacement` on every
    // renderable object; nothing when either is missing.
    virtual void ReplaceMaterial(const char* material, const char* replacement);
    // Gives every renderable object whose mesh has `block` the source block of the mesh file;
    // false when the mesh file or its source block is missing, or no renderable object changed.
    virtual bool ReplaceRenderBlock(const char* block, const char* source_block, const char* mesh_file);
    virtual void ResetRenderBlocks();
    virtual void Show() {}
    virtual void Hide() {}
    virtual bool IsHidden() { return false; }

    // ---- What placed prefabs, scene files and resource load helpers ask of a mesh (object type
    // 1, which overrides these); every other geometric object has no mesh file, draws nothing
    // through them, plays and loads nothing.
    // The mesh file's name; null without one.
    virtual const char* GetMeshFileName() { return nullptr; }
    virtual void SetMeshFileName(const char* /*file*/) {}
    virtual void UpdateGeometryBoundingVolume() {}
    // The renderable object drawn for the mesh; null without one.
    virtual RenderableObject* GetRenderableObject() { return nullptr; }
    // Puts the material into the renderable object's slot known under the key.
    virtual void ReplaceMaterialAtKey(RenderableObject* /*renderable*/, uint32_t /*key*/, Material* /*material*/) {}
    // The clip's length, or -1 when nothing is played.
    virtual float PlayAnimation(const char* /*clip*/, float /*speed*/, float /*start*/, bool /*looping*/)
    {
        return -1.0f;
    }
    // Runs the postponed grass update of the slot (its grass name and mask file).
    virtual void UpdateGrass(int /*slot*/) {}
    // Loads the mesh's resources in the load group; true when a load started.
    virtual bool loadResources(const uint32_t& /*group*/) { return false; }
    virtual bool unloadResources() { return false; }
    virtual bool forceUnloadResources() { return false; }

    // ---- Static lighting: a mesh (object type 1) keeps what a level's lighting gives it, per
    // platform; every other object drops it and answers none.
    virtual void SetStaticLightingInfo(int32_t /*platform*/, std::unique_ptr<STATIC_LIGHTING_INFO[]> /*info*/,
                                       int32_t /*block_count*/) {}
    virtual const STATIC_LIGHTING_INFO* GetStaticLightingInfo(int32_t /*platform*/) { return nullptr; }
    virtual int32_t GetStaticLightingRBCount(int32_t /*platform*/) { return 0; }
    virtual void SetVertexLightingData(std::unique_ptr<VERTEX_LIGHTING_DATA> /*data*/) {}
    virtual const VERTEX_LIGHTING_DATA* GetVertexLightingData() { return nullptr; }
    // Drops the lighting whose block or vertex counts no longer match the mesh.
    virtual void CheckLightingData() {}

    // Morph targets (renderable objects of the present view).
    void SetMorphTarget(const char* block, const char* target, float weight);
    void InsertMorphTarget(const char* block, const char* target, float weight) { SetMorphTarget(block, target, weight); }
    void RemoveMorphTarget(const char* block, const char* target);
    void RemoveAllMorphTargets(const char* block);
    void ResetAllMorphTargets();
    void RemovePhonemeMorphTargets(const char* block);

    // Materials. The pointers answered are not references: they must not be kept beyond the
    // material's other uses.
    Material* GetMaterial(const char* name);
    Material* GetMaterialCopy(const char* name);
    Material* CreateMaterialCopy(const char* name);
    void ReplaceAllMaterials(const char* name);
    void ResetAllMaterials();

    // Stops the previous animation-event sound and remembers this one.
    void SetEventSoundID(uint32_t sound_id);
    const SimpleListDynamic<uint32_t, 4, 0>& GetEventSounds() const { return m_event_sounds; }

    // ---- The material replacement list
    static bool SaveMaterialReplacementList(scStream& stream);
    static bool LoadMaterialReplacementList(scStream& stream);
    static void DestroyMaterialReplacementList() { s_material_replacement_list.Resize(0); }
    static const SimpleListDynamic<MATERIAL_REPLACEMENT, 4, 0>& GetMaterialReplacementList()
    {
        return s_material_replacement_list;
    }

    // Declares the script class "GeometricObject" (the engine's registration table runs it).
    static void DeclareScriptClass();

private:
    // Gathers the renderable objects (all, or those of the present view) into the shared scratch
    // list and visits each; a visit that answers true ends the walk (and the answer is true).
    template <class Visit>
    bool ForEachRenderable(bool all, Visit&& visit);
    // Finds the first renderable object (present view) with the block whose morph targets hold
    // the target; false when none.
    bool FindMorphTarget(const char* block, const char* target, RenderableObject*& object, int& block_index,
                         int& target_index);
    // Finds the first renderable object (present view) with morph targets for the block.
    bool FindMorphBlock(const char* block, RenderableObject*& object, int& block_index);
    void AddReplacement(const MATERIAL_REPLACEMENT& record);
    void RemoveReplacementsOf(uint32_t object_id);
    void StopEventSounds();


    SimpleListDynamic<uint32_t, 4, 0> m_event_sounds;

    static SimpleListDynamic<MATERIAL_REPLACEMENT, 4, 0> s_material_replacement_list;
};
