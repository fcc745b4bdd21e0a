#include "core/MaterialLinks.h"

#include "anim/MeshFile.h"
#include "core/GameCore.h"
#include "core/MeshLinks.h"
#include "files/MaterialManager.h"
#include "files/MaterialPropertiesManager.h"
#include "foundation/Log.h"
#include "materials/Material.h"
#include "materials/MaterialProperties.h"
#include "objects/GeometrySeam.h"
#include "objects/HitSeam.h"
#include "script/ScriptBinding.h"
#include "sound/SoundController.h"
#include "world/WorldSeam.h"

namespace tvk {
namespace {

// The resource category of a level's materials: they go with the world.
constexpr Resource::Category kLevelCategory = 0;
constexpr const char* kPlaceholderMaterial = "Materials\\common\\missing_material.mtl";

MaterialManager* Materials() { return MaterialManager::getInstance(); }

class MaterialGeometry final : public GeometrySeam {
public:
    void MarkForLightAssignment(RenderableObject*) override {}
    void ClearLightDirtyFlag(RenderableObject*) override {}
    void AssignLights(RenderableObject*) override {}
    void SetOwner(RenderableObject*, BaseObject*) override {}
    Material* GetMaterialByName(RenderableObject*, const char*) override { return nullptr; }
    void ReplaceMaterial(RenderableObject*, Material*, Material*) override {}
    void ReplaceAllMaterials(RenderableObject*, Material*) override {}
    void ResetAllMaterials(RenderableObject*) override {}
    int GetRenderBlockIndex(RenderableObject*, const char*) override { return -1; }
    void ReplaceRenderBlock(RenderableObject*, int, int, GeometrySet*, int, int) override {}
    void ResetRenderBlocks(RenderableObject*) override {}
    int GetRenderBlockIndexByMorphTargets(RenderableObject*, const char*) override { return -1; }
    int GetMorphTargetIndex(RenderableObject*, int, const char*) override { return -1; }
    bool SetMorphTarget(RenderableObject*, int, int, float) override { return false; }
    void RemoveMorphTarget(RenderableObject*, int, int) override {}
    void ResetMorphTargets(RenderableObject*, int) override {}
    void ResetAllMorphTargets(RenderableObject*) override {}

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
        return async ? materials->loadAsync(name, kLevelCategory, 0).get() : materials->load(name, kLevelCategory).get();
    }
    Material* CreateMaterialCopy(Material* material) override
    {
        MaterialManager* materials = Materials();
        return materials && material ? materials->createCopy(SPtrReference<Material>(material)).get() : nullptr;
    }
    const char* GetMaterialName(const Material* material) override { return material ? material->GetFileName() : nullptr; }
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

class MaterialHits final : public HitSeam {
public:
    bool IsViolenceOn() override { return GameCore::GetViolence(); }
    bool GetCurrentCamera(HitCamera&) override { return false; }
    bool AIHit(const VECTOR3&, BaseObject*) override { return false; }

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
        if (!decal) return false;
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
    void StartEmitter(const VECTOR3&, const VECTOR3&, const char*, BaseObject*) override {}
    void InsertDecal(uint32_t, const HitDecal&) override {}
    void RemoveDecals(RenderableObject*) override {}

private:
    static MaterialProperties* Hold(const SPtrReference<MaterialProperties>& set)
    {
        if (set.isNull()) return nullptr;
        set->AddReference();
        return set.get();
    }
};

class MaterialLevel final : public WorldSeam {
public:
    void OnLevelLoadBegin(World&) override
    {
        if (MaterialManager* materials = Materials()) {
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
        if (MaterialPropertiesManager* sets = MaterialPropertiesManager::getInstance()) sets->destroyAll();
        if (MaterialManager* materials = Materials()) materials->destroyCategory(kLevelCategory);
    }

};

MaterialGeometry s_geometry;
MaterialHits s_hits;
MaterialLevel s_level;

}  // namespace

void PreloadLevelMaterial(const char* name, bool sync)
{
    MaterialManager* materials = Materials();
    if (!materials || !name) return;
    bool found = false;
    SPtrReference<Material> material = sync ? materials->load(name, kLevelCategory, &found)
                                            : materials->loadAsync(name, kLevelCategory, 0, &found);
    LOG("materials: loader requested \"%s\"%s", name,
        found ? "" : material.isNull() ? ": not found" : ": not found, the missing material stands in");
}

void InstallMaterialLinks()
{
    if (!GeometrySeam::Installed()) GeometrySeam::Install(&s_geometry);
    if (!HitSeam::Installed()) HitSeam::Install(&s_hits);
    WorldSeam::Install(&s_level);
}

void RemoveMaterialLinks()
{
    if (GeometrySeam::Installed() == &s_geometry) GeometrySeam::Install(nullptr);
    if (HitSeam::Installed() == &s_hits) HitSeam::Install(nullptr);
    WorldSeam::Uninstall(&s_level);
}

}  // namespace tvk
