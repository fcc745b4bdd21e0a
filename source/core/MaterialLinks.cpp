/*
 * Joins the engine's seams to the materials subsystem through three static adapters that hold no
 * state of their own. The geometry adapter serves renderable objects and scripts, the hit adapter
 * supplies what a hit needs for its sounds, particles and decals, and the level adapter makes and
 * frees material data as worlds come and go. Materials loaded here are filed under one level
 * category, so a single call frees them with the world. InstallMaterialLinks must run before
 * callers can reach the adapters through their seams, and RemoveMaterialLinks takes out just what
 * was put in.
 */
#include "core/MaterialLinks.h"
#include "ai/behaviour/AI.h"

#include "anim/GeometrySet.h"
#include "anim/MeshFile.h"
#include "anim/MorphTargets.h"
#include "core/DecalLinks.h"
#include "core/GameCore.h"
#include "core/MeshLinks.h"
#include "files/MaterialManager.h"
#include "files/MaterialPropertiesManager.h"
#include "base/Log.h"
#include "foundation/ObjectCreator.h"
#include "foundation/StringUtils.h"
#include "materials/Material.h"
#include "materials/MaterialProperties.h"
#include "materials/RenderableObject.h"
#include "materials/StaticLightingContainer.h"
#include "objects/GeometricObject.h"
#include "objects/GeometrySeam.h"
#include "objects/HitSeam.h"
#include "particles/Emitter.h"
#include "scene/Camera.h"
#include "script/ScriptBinding.h"
#include "sound/SoundController.h"
#include "world/World.h"
#include "world/WorldSeam.h"

namespace tvk {
namespace {

// The resource category of a level's materials: they go with the world.
constexpr Resource::Category kLevelCategory = 0;
// Loaded at the start of a level load, so that it is already in the manager's cache when other
// materials are asked for.
constexpr const char* kPlaceholderMaterial = "Materials\\common\\missing_material.mtl";

// May be null while no manager exists, so each caller here tests the result before using it.
MaterialManager* Materials() { return MaterialManager::getInstance(); }

// A block position that came from a script through the object chain: only a position of the
// object's drawn list is used.
bool IsDrawnBlock(RenderableObject* object, int block) { return block >= 0 && block < object->GetRenderBlockCount(); }

// Turns the seam's plain pointers and script-supplied numbers into calls on the renderable object.
// The object itself must not be null, because the methods that take one use it without a test;
// block positions and names from scripts are what get checked.
class MaterialGeometry final : public GeometrySeam {
public:
    void MarkForLightAssignment(RenderableObject* object) override { object->SetLightDirtyFlag(); }
    void ClearLightDirtyFlag(RenderableObject* object) override { object->ClearLightDirtyFlag(); }
    void AssignLights(RenderableObject* object) override { object->AssignLights(); }
    void SetOwner(RenderableObject* object, BaseObject* owner) override
    {
        // The owner arrives as a BaseObject, while the object wants a GeometricObject. DynamicCast
        // does the engine's type check first, since static_cast tests nothing at run time; a null
        // owner is handed on as null.
        object->SetOwner(owner ? static_cast<GeometricObject*>(owner->DynamicCast(OT_GEOMETRIC_OBJECT)) : nullptr);
    }
    Material* GetMaterialByName(RenderableObject* object, const char* name) override
    {
        // The renderable object keeps the material: the pointer outlives the reference.
        return object->GetMaterialByName(name).get();
    }
    void ReplaceMaterial(RenderableObject* object, Material* replaced, Material* replacement) override
    {
        // The seam deals in raw pointers and the object in counted references, so the replacement
        // is wrapped here, while the material being replaced is passed on as it is.
        object->ReplaceMaterial(replaced, SPtrReference<Material>(replacement));
    }
    void ReplaceAllMaterials(RenderableObject* object, Material* material) override
    {
        object->ReplaceAllMaterials(SPtrReference<Material>(material));
    }
    void ResetAllMaterials(RenderableObject* object) override { object->ResetAllMaterials(); }
    int GetRenderBlockIndex(RenderableObject* object, const char* block) override
    {
        const MeshFile* mesh = object->GetMeshFile();
        // An object without a mesh file, or a null name, gives -1. IsDrawnBlock refuses -1, so a
        // script may pass a failed lookup straight to the block methods without harm.
        return mesh && block ? mesh->GetRenderBlockIndex(block) : -1;
    }
    void ReplaceRenderBlock(RenderableObject* object, int block, int source_block, GeometrySet* geometry, int matrix,
                            int meta) override
    {
        // A position outside the drawn list is dropped silently. With three drawn blocks, 0 to 2
        // go through, while -1 and 3 do nothing.
        if (IsDrawnBlock(object, block)) object->ReplaceRenderBlock(block, source_block, geometry, matrix, meta);
    }
    void ResetRenderBlocks(RenderableObject* object) override { object->ResetRenderBlocks(); }
    int GetRenderBlockIndexByMorphTargets(RenderableObject* object, const char* block) override
    {
        return object->GetRenderBlockIndexByMorphTargets(block);
    }
    int GetMorphTargetIndex(RenderableObject* object, int block, const char* target) override
    {
        // The range test has to come first, because the position is used to fetch the geometry set
        // just below.
        if (!IsDrawnBlock(object, block) || !target) return -1;
        const GeometrySet* set = object->GetGeometrySet(block);
        // Two numberings meet here: the drawn position selects the geometry set, and the remapped
        // index selects the block inside that set. Passing the drawn position to GetMorphTargets
        // would pick the wrong block wherever the two differ.
        const MorphTargets* targets = set ? set->GetMorphTargets(object->GetRemappedBlockIndex(block)) : nullptr;
        return targets ? targets->GetMorphTargetIndex(target) : -1;
    }
    bool SetMorphTarget(RenderableObject* object, int block, int target, float weight) override
    {
        // False covers both a position that is not drawn and a target the object refused; callers
        // cannot tell the two apart.
        return IsDrawnBlock(object, block) && object->SetMorphTarget(block, target, weight);
    }
    void RemoveMorphTarget(RenderableObject* object, int block, int target) override
    {
        if (IsDrawnBlock(object, block)) object->RemoveMorphTarget(block, target);
    }
    void ResetMorphTargets(RenderableObject* object, int block) override
    {
        if (IsDrawnBlock(object, block)) object->ResetMorphTargets(block);
    }
    void ResetAllMorphTargets(RenderableObject* object) override { object->ResetAllMorphTargets(); }
    bool IsSkinned(RenderableObject* object) override { return object->IsSkinned(); }
    bool RayIntersectOff(RenderableObject* object, const VECTOR3& start, const VECTOR3& direction, uint32_t filter,
                         int& block, float& t, VECTOR3& normal, VECTOR3& point, float limit) override
    {
        return object->RayIntersectOff(start, direction, filter, &block, &t, &normal, &point, limit);
    }

    // The manager holds every material it hands out, so the pointers stay valid while it has them.
    Material* GetMaterial(const char* name) override
    {
        MaterialManager* materials = Materials();
        return materials ? materials->get(name, true).get() : nullptr;
    }
    Material* LoadMaterial(const char* name, bool async) override
    {
        MaterialManager* materials = Materials();
        if (!materials) return nullptr;
        // Both ways file the material under the level category, so ReleaseLevelResources frees it
        // with the world. The reference returned by the manager ends with this statement, which is
        // why a caller must not keep the raw pointer beyond the level.
        return async ? materials->loadAsync(name, kLevelCategory, 0).get() : materials->load(name, kLevelCategory).get();
    }
    Material* CreateMaterialCopy(Material* material) override
    {
        MaterialManager* materials = Materials();
        return materials && material ? materials->createCopy(SPtrReference<Material>(material)).get() : nullptr;
    }
    const char* GetMaterialName(const Material* material) override { return material ? material->GetFileName() : nullptr; }
    // Meshes have their own manager, so the request goes to the mesh links, which answer null when
    // that manager or the name is missing.
    MeshFile* LoadMeshFile(const char* name, bool async) override { return LoadLevelMeshFile(name, async); }
    int GetMeshRenderBlockIndex(MeshFile* mesh, const char* block) override
    {
        return mesh ? mesh->GetRenderBlockIndex(block) : -1;
    }
    GeometrySet* GetGeometrySet(MeshFile* mesh) override { return mesh ? mesh->GetGeometrySet() : nullptr; }
    void PushMaterial(luaParams& params, Material* material) override { params.Push(material, false); }

    const char* GetPropsetName(BaseObject* object) override
    {
        const SPtrReference<MaterialProperties> set = MaterialProperties::ExtractMaterialProperties(object);
        return set.isNull() ? nullptr : set->GetName();
    }
    void StopSound(uint32_t sound_id) override
    {
        if (SoundController* sounds = SoundController::GetInstance()) sounds->StopSound(sound_id);
    }
};

// Supplies a hit's surface data and plays its effects. Property sets leave as raw pointers, so
// each successful extract must be paired with one ReleaseMaterialProperties. The getters in
// between accept a null set and answer with no effect: a perforation factor of 0, no sound, no
// particle, no decal.
class MaterialHits final : public HitSeam {
public:
    bool IsViolenceOn() override { return GameCore::GetViolence(); }
    // The current full world's camera: hit particles and decals show only where it looks.
    bool GetCurrentCamera(HitCamera& out) override
    {
        const World* world = World::GetWorld();
        const ClipObject* camera = world ? world->GetCurrentCamera() : nullptr;
        // Without a world or a current camera the caller's structure is left untouched, so it may
        // be read only after a true result.
        if (!camera) return false;
        out.position = camera->GetPosition();
        out.direction = camera->GetDirection();
        out.right = camera->GetRightVector();
        out.up = camera->GetUpVector();
        // The current camera is held as a ClipObject and need not be a Camera. One that is not has
        // a position and axes but no lens, so the default field of view is used.
        const auto* lens = dynamic_cast<const Camera*>(camera);
        out.fov = lens ? lens->GetFov() : Camera::DEFAULT_FOV;
        return true;
    }
    bool AIHit(const VECTOR3& position, BaseObject* source) override
    {
        AI* ai = AI::GetInstance();
        // False means that no AI exists to hear of the hit; it says nothing about how the AI
        // reacted.
        if (!ai) return false;
        ai->Hit(position, source);
        return true;
    }

    // Each set handed out carries one reference, given back by ReleaseMaterialProperties.
    MaterialProperties* ExtractMaterialProperties(const DamageInfo& hit) override
    {
        return Hold(MaterialProperties::ExtractMaterialProperties(hit));
    }
    MaterialProperties* ExtractMaterialProperties(BaseObject* object) override
    {
        return Hold(MaterialProperties::ExtractMaterialProperties(object));
    }
    void ReleaseMaterialProperties(MaterialProperties* properties) override
    {
        // Gives back the reference that Hold added. Null is accepted, so the result of a failed
        // extract can be released as well.
        if (properties) properties->RemoveReference();
    }
    float GetPerforateFactor(MaterialProperties* properties) override
    {
        return properties ? properties->GetPerforateFactor() : 0.0f;
    }
    Sound* GetBulletHitSound(MaterialProperties* properties, uint32_t kind, bool bullet_time) override
    {
        if (!properties) return nullptr;
        return bullet_time ? properties->GetBulletTimeHitSnd(kind) : properties->GetBulletHitSnd(kind);
    }
    const char* GetHitParticle(MaterialProperties* properties, uint32_t kind) override
    {
        return properties ? properties->GetHitParticle(kind, -1) : nullptr;
    }
    bool GetDecal(MaterialProperties* properties, uint32_t kind, HitDecalDefinition& out) override
    {
        const DecalData* decal = properties ? properties->GetDecal(kind, -1) : nullptr;
        // The output is filled only when the set has a decal for this kind; on false it keeps what
        // the caller had in it.
        if (!decal) return false;
        // These are borrowed pointers: the decal data inside the property set keeps the
        // references. Use the definition before releasing the set.
        out.material = decal->material.get();
        out.second_material = decal->secondary_material.get();
        out.min_size = decal->min_size;
        out.max_size = decal->max_size;
        out.second_scale = decal->secondary_scale;
        out.random_rotation = decal->random_rotation;
        out.kind_flag = decal->decal_flag;
        return true;
    }
    void Play3DSound(Sound* sound, const VECTOR3& position, float near_distance, float far_distance, float init,
                     float start) override
    {
        if (SoundController* sounds = SoundController::GetInstance())
            sounds->Play3DSound(sound, position, near_distance, far_distance, init, start);
    }
    void StartEmitter(const VECTOR3& position, const VECTOR3& normal, const char* particle, BaseObject* owner) override
    {
        // The owner can be set only once the emitter exists, and StartEmitter may return null, in
        // which case there is nothing to own.
        if (Emitter* emitter = Emitter::StartEmitter(&position, &normal, particle)) emitter->SetOwner(owner);
    }
    void InsertDecal(BaseObject* object, const HitDecal& decal) override { InsertHitDecal(object, decal); }
    void RemoveDecals(RenderableObject* object) override
    {
        if (object) object->RemoveDecals();
    }

private:
    // Turns a counted reference into a raw pointer that the seam's caller can keep.
    static MaterialProperties* Hold(const SPtrReference<MaterialProperties>& set)
    {
        if (set.isNull()) return nullptr;
        // The caller's temporary reference drops its count as soon as the extract returns. Without
        // this extra count the set could be destroyed while the raw pointer is still in use.
        set->AddReference();
        return set.get();
    }
};

// The lighting folders under a level's folder, by platform (PC, Wii).
constexpr const char* kLightingFolder[2] = {"lighting_ng\\", "lighting_wii\\"};

// Follows a world from its creation to its release: it gives the world a static lighting
// container, fills that container from the level, and prepares and frees the level's materials and
// property sets.
class MaterialLevel final : public WorldSeam {
public:
    void OnWorldCreated(World& world, bool) override
    {
        // No object creator means no container. The world then runs without static lighting, and
        // both loading methods below find null and do nothing.
        StaticLightingContainer* container =
            g_object_creator ? g_object_creator->CreateStaticLightingContainer(SLC_PLATFORM_PC) : nullptr;
        // The shared pointer takes over the raw container here, so nothing else may delete it.
        if (container) world.SetStaticLightingContainer(std::shared_ptr<StaticLightingContainer>(container));
    }
    void LoadStaticLighting(World& world, UChunkFile* file, uint32_t version) override
    {
        if (StaticLightingContainer* container = world.GetStaticLightingContainer()) container->load(file, version);
    }
    // The folder of the level's platform beside the level file, and the level's base name.
    void LoadLighting(World& world, const char* level_path) override
    {
        StaticLightingContainer* container = world.GetStaticLightingContainer();
        if (!container || !level_path) return;
        baseString folder, name, extension;
        SplitPath(baseString(level_path), folder, name, extension);
        // The platform is used directly as an index, so it must be 0 or 1. The folder is joined
        // without a separator and must already end in one: "levels\dock\" with the name "dock" on
        // platform 0 loads "dock" from "levels\dock\lighting_ng\".
        folder += kLightingFolder[container->GetCurrentPlatform()];
        container->load(folder.c_str(), name.c_str());
    }
    void OnLevelLoadBegin(World&) override
    {
        if (MaterialManager* materials = Materials()) {
            // The returned reference is dropped at once; the aim is to have the material in the
            // manager. A failure is only logged, and the level load goes on.
            if (materials->load(kPlaceholderMaterial, kLevelCategory).isNull())
                LOG("materials: the placeholder material \"%s\" cannot be loaded", kPlaceholderMaterial);
        }
    }
    void CreateLevelDefaults(World&) override
    {
        MaterialProperties::CreateDefault();
        LOG("materials: the default property sets \"%s\" and \"%s\" are made", MaterialProperties::kDefaultName,
            MaterialProperties::kNoDecalName);
    }
    void ReleaseLevelResources(World&) override
    {
        // Property sets go before the materials, because their decals hold references to
        // materials. All sets are destroyed, but only the materials of the level category.
        if (MaterialPropertiesManager* sets = MaterialPropertiesManager::getInstance()) sets->destroyAll();
        if (MaterialManager* materials = Materials()) materials->destroyCategory(kLevelCategory);
    }

};

// The addresses of these objects also serve as identity: RemoveMaterialLinks compares them with
// what is installed.
MaterialGeometry s_geometry;
MaterialHits s_hits;
MaterialLevel s_level;

}  // namespace

void PreloadLevelMaterial(const char* name, bool sync)
{
    MaterialManager* materials = Materials();
    if (!materials || !name) return;
    bool found = false;
    // The reference lives only until the end of this function; the manager's cache is what keeps
    // the material. The found flag is needed because a missing file can still yield a usable
    // material, so a non-null result alone does not prove success.
    SPtrReference<Material> material = sync ? materials->load(name, kLevelCategory, &found)
                                            : materials->loadAsync(name, kLevelCategory, 0, &found);
    LOG("materials: loader requested \"%s\"%s", name,
        found ? "" : material.isNull() ? ": not found" : ": not found, the missing material stands in");
}

// The geometry and hit seams hold one implementation each, so one already there is kept. The world
// seam takes several side by side, such as the mesh links' own, and needs no such test.
void InstallMaterialLinks()
{
    if (!GeometrySeam::Installed()) GeometrySeam::Install(&s_geometry);
    if (!HitSeam::Installed()) HitSeam::Install(&s_hits);
    WorldSeam::Install(&s_level);
}

void RemoveMaterialLinks()
{
    // Only our own adapter is taken out; one that somebody else installed stays in place.
    if (GeometrySeam::Installed() == &s_geometry) GeometrySeam::Install(nullptr);
    if (HitSeam::Installed() == &s_hits) HitSeam::Install(nullptr);
    WorldSeam::Uninstall(&s_level);
}

}  // namespace tvk
