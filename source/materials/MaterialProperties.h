// MaterialProperties.h: how a physical surface behaves in the game (`MaterialProperties`, a
// material property set): the sounds, particles and decals of bullet and blade hits, the step
// sounds, particles, footprints and camera shakes of walkers, the AI's hearing of steps,
// perforation, collision impulses, paper-target holes and a detail texture.
//
// Sets are shared by name through the material-property manager (files/
// MaterialPropertiesManager.h) and read from "propsets/" + name + ".def". Everything a set names
// (sounds, particles, decal materials, textures) is requested when the set loads, so a hit only
// picks. Bullet-effect rows may defer to another set ("redirect"); a look-up follows at most
// kMaxRedirects of them, and a longer chain (a cycle) answers from the set it started at.
//
// The file format (sections and commands compared without regard to case, sections may repeat):
//   bullet-effect sections ("bullet", "impact", "blood", "explosion", "closecombat3", ... see
//     `EffectRowOfSection`): "redirect" set, "hitsound" file, "bullet_time_hitsound" file,
//     "HitParticle" name, "HitDecal" decal parameters;
//   "movement": "fall", "walk" sound files, "stepparticles", "fallparticle" names,
//     "step_decal_left", "step_decal_right" decal parameters;
//   "steps" (one step effect each): "type" name, "sound" file, "particles" name, "camera_shake"
//     attack, sustain, decay, frequency, amplitude;
//   "misc": "priority", "collisionsound", "collisionparticle" name [value],
//     "collisionimpulsemultiplier", "gorecontrol", "perforate" (clamped to 0..1);
//   "noisesystem": "duration", "volume", "min_range", "max_range";
//   "targetpaper": "alphadecal" image [weapon type [min size [max size]]] (greyscale TGA only);
//   "detailmap": "texture" name, "scale".
// Decal parameters: material, minimum size, maximum size, random rotation, (unused flag), decal
// flag, secondary material, secondary scale; missing booleans count as true.
//
// Threads: a set is read on the caller's thread or, loaded asynchronously, into a separate copy
// on the loader's I/O task that the finalize step moves into the shared set on the main thread.
// The look-ups and `ExtractMaterialProperties` belong to the main thread. The count is atomic.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "files/Resource.h"
#include "files/SPtrReference.h"
#include "files/TGAClass.h"
#include "foundation/SimpleList.h"
#include "foundation/math/Vector.h"
#include "objects/NoiseDescriptor.h"
#include "sound/Sound.h"

class BaseObject;
class DamageInfo;
class DefFileObject;
class Material;
class MaterialProperties;
class RenderableObject;
struct TEXTURE_STRUCT;
struct rmAsyncJob;
namespace tvk {
struct HitCamera;
}

// One decal definition of a hit or a footprint.
struct DecalData {
    SPtrReference<Material> material;
    SPtrReference<Material> secondary_material;
    float min_size = 10.0f;
    float max_size = 10.0f;
    bool random_rotation = true;
    bool unused = true;
    // Decals made from this definition get kind 1 when set, 0 when clear (their secondary 3 or 2).
    bool decal_flag = true;
    float secondary_scale = 0.5f;
};

// What one kind of hit does on the surface.
struct BulletEffectData {
    static constexpr int kMaxDecals = 8;
    static constexpr int kMaxParticles = 8;

    SPtrReference<MaterialProperties> redirect;
    SoundList hit_sounds{false};
    SoundList bullet_time_hit_sounds{false};
    std::vector<std::unique_ptr<DecalData>> decals;
    std::vector<std::string> hit_particles;
};

// The effect of steps of one type.
struct StepEffectData {
    uint32_t step_type = 0xFFFFFFFFu;
    SoundList sounds{false};
    std::string particle;
    bool camera_shake = false;
    float attack = -1.0f, sustain = -1.0f, decay = -1.0f, frequency = -1.0f, amplitude = -1.0f;
};

struct CollisionParticleData {
    std::string particle;
    float value = -1.0f;
};

// A greyscale hole image that a weapon type punches into paper targets.
struct TargetPaperDecal {
    static constexpr uint32_t kDefaultWeaponType = 7;  // "pistol"

    TGAInfoStruct info;
    std::unique_ptr<TGAClass> image;
    float min_size = 0.15f;
    float max_size = 0.15f;
    uint32_t weapon_type = kDefaultWeaponType;
};

namespace tvk {

// Loads the particle definitions a property set names, in the set's load group; installed by the
// particle subsystem. Until then a particle name stays unloaded (its name is kept all the same).
using PropertySetParticleLoader = void (*)(const char* name, uint32_t loadGroup);
void SetPropertySetParticleLoader(PropertySetParticleLoader loader);

}  // namespace tvk

class MaterialProperties : public Resource {
public:
    static constexpr int kEffectRows = 17;
    static constexpr int kMaxRedirects = 8;
    static constexpr int kMaxStepParticles = 8;
    static constexpr const char* kNamesFile = "propsets\\_propsets.def";
    static constexpr const char* kDefaultName = "default";
    static constexpr const char* kNoDecalName = "no_decal";
    // The set of living bodies, which wins over every other set of an actor.
    static constexpr const char* kBodyName = "body";
    static constexpr float kEffectRange = 640.0f;

    // The effect row of a section name; -1 for a section that is not a bullet effect.
    static int EffectRowOfSection(const char* name);

    // Lower-cases and hashes the name; the load group serves every request the set makes.
    MaterialProperties(const char* name, uint32_t loadGroup);
    ~MaterialProperties() override;
    MaterialProperties(const MaterialProperties&) = delete;
    MaterialProperties& operator=(const MaterialProperties&) = delete;

    // Reads "propsets/" + name + ".def"; false when it does not exist or is no definition file.
    bool load();
    void LoadFromDef(DefFileObject& file);
    // Takes over everything `load` filled in `loaded`.
    void MoveMaterialPropData(MaterialProperties& loaded);

    // The load job's steps (the body on the loader's I/O task, the rest on the main thread).
    static void doPrepareAsyncLoad(rmAsyncJob* job);
    static void doAsyncLoad(rmAsyncJob* job);
    static void doFinalizeLoad(rmAsyncJob* job);
    static void doPrepareAsyncDestroy(rmAsyncJob* job);
    static void doAsyncDestroy(rmAsyncJob* job);
    static void doFinalizeDestroy(rmAsyncJob* job);

    // ---- References
    volatile int32_t* GetReferenceCountPtr() { return &m_reference_count; }
    int32_t GetReferenceCount() const { return m_reference_count; }
    void AddReference();
    void RemoveReference();
    // Marked destroy-on-release and only the manager's reference left -> back to the manager.
    void OnReferenceReleased(int32_t count);
    void SetDestroy(bool destroy);
    void DestroyAsync();
    // Releases the sets the effect rows defer to (the manager's teardown).
    void ReleaseRedirects();

    // ---- Values
    uint32_t GetCRC() const { return m_crc; }
    const char* GetName() const { return m_name.c_str(); }
    uint32_t getLoadGroup() const { return m_load_group; }
    const char* GetFallParticle() const { return m_fall_particle.empty() ? nullptr : m_fall_particle.c_str(); }
    Sound* GetWalkSnd() { return m_walk_sounds.GetRandom(); }
    Sound* GetFallSnd() { return m_fall_sounds.GetRandom(); }
    Sound* GetCollisionSnd() { return m_collision_sounds.GetRandom(); }
    float GetCollisionImpulseMultiplier() const { return m_collision_impulse_multiplier; }
    float GetPerforateFactor() const { return m_perforate_factor; }
    float GetDetailScale() const { return m_detail_scale; }
    const char* GetDetailTextureName() const { return m_detail_texture_name.c_str(); }
    TEXTURE_STRUCT* GetDetailTexture() const { return m_detail_texture; }
    const DecalData* GetPlayerStepDecalLeft() const { return m_step_decal_left.get(); }
    const DecalData* GetPlayerStepDecalRight() const { return m_step_decal_right.get(); }
    const NoiseDescriptor* GetNoise() const { return m_noise.get(); }
    int32_t GetPriority() const { return m_priority; }
    bool GetGoreControl() const { return m_gore_control; }
    const std::vector<CollisionParticleData>& GetCollisionParticles() const { return m_collision_particles; }
    const std::vector<StepEffectData>& GetStepEffects() const { return m_step_effects; }
    const std::vector<TargetPaperDecal>& GetAlphaDecals() const { return m_alpha_decals; }
    const std::vector<std::string>& GetStepParticles() const { return m_step_particles; }
    // The row's data, null without bullet effects or outside 0 to 16 (no redirect followed).
    const BulletEffectData* GetBulletEffect(int row) const;

    // ---- Look-ups of hits (redirects followed; nothing while gore is off for a gore-controlled set)
    // index < 0: a random element of a non-empty row; index >= count: null.
    const DecalData* GetDecal(uint32_t row, int index);
    const char* GetHitParticle(uint32_t row, int index);
    Sound* GetBulletHitSnd(uint32_t row);
    Sound* GetBulletTimeHitSnd(uint32_t row);
    // Whether any of this set's own rows holds a decal.
    bool HasDecals() const;

    // ---- Look-ups of steps
    const char* GetRandomStepParticle();
    const char* GetStepParticle(uint32_t stepType) const;
    Sound* GetStepSnd(uint32_t stepType);
    // The step effect's camera shake, or -1.0 five times.
    void GetStepCameraShake(uint32_t stepType, float& attack, float& sustain, float& decay, float& frequency,
                            float& amplitude) const;
    // A random hole image of the weapon type with a size between its minimum and maximum.
    bool GetRandomAlphaDecal(uint32_t weaponType, float& size, TGAInfoStruct& info);

    // ---- Statics
    // The sets "default" and "no_decal"; keeps "default" in s_default.
    static void CreateDefault();
    // The set of what an object is made of; s_default for objects without drawn materials.
    static SPtrReference<MaterialProperties> ExtractMaterialProperties(BaseObject* object);
    static SPtrReference<MaterialProperties> ExtractMaterialProperties(const DamageInfo& damage);
    // Whether a hit effect at the point is worth showing to the camera.
    static bool IsInEffectRange(const tvk::HitCamera* camera, const VECTOR3& point, bool checkFacing);
    // 1 at the point, falling to 0 at kEffectRange.
    static float BulletHitVolumeCorrection(const VECTOR3& a, const VECTOR3& b);
    static void SetGoreEnabled(bool on) { s_gore_enabled = on; }
    static bool GetGoreEnabled() { return s_gore_enabled; }

    // The names listed in "propsets\_propsets.def", for editing tools.
    static void LoadNames();
    static void DestroyNames();
    static void FillCallback(const char* const*& names, int& count);

    static SPtrReference<MaterialProperties> s_default;
    static bool s_gore_enabled;
    // Scratch of ExtractMaterialProperties (main thread).
    static SimpleListDynamic<RenderableObject*, 4, 0> s_ro_list;

private:
    void LoadMovementData(DefFileObject& file);
    void LoadStepType(DefFileObject& file);
    void LoadMiscData(DefFileObject& file);
    void LoadNoiseSystemData(DefFileObject& file);
    void LoadTargetPaperData(DefFileObject& file);
    void LoadDetailMap(DefFileObject& file);
    void LoadBulletEffectData(DefFileObject& file, int row);
    // Reads the decal parameters of the current command; true when the decal has a material.
    bool ReadDecalData(DecalData& decal, DefFileObject& file);
    Sound* LoadSound(const char* file, uint32_t category);
    void LoadParticle(const char* name);
    // The set whose row answers a hit look-up; null when gore hides it or the row does not exist.
    MaterialProperties* ResolveRow(uint32_t row);

    uint32_t m_crc = 0;
    std::string m_name;
    std::string m_detail_texture_name;
    std::string m_fall_particle;
    SoundList m_walk_sounds{false};
    SoundList m_fall_sounds{false};
    SoundList m_collision_sounds{false};
    float m_collision_impulse_multiplier = 1.0f;
    float m_perforate_factor = 0.0f;
    float m_detail_scale = 0.0f;
    TEXTURE_STRUCT* m_detail_texture = nullptr;
    std::unique_ptr<DecalData> m_step_decal_left;
    std::unique_ptr<DecalData> m_step_decal_right;
    std::unique_ptr<std::array<BulletEffectData, kEffectRows>> m_bullet_effects;
    std::unique_ptr<NoiseDescriptor> m_noise;
    int32_t m_priority = 0;
    uint32_t m_load_group = 0;
    bool m_gore_control = false;
    std::vector<std::string> m_step_particles;
    std::vector<CollisionParticleData> m_collision_particles;
    std::vector<StepEffectData> m_step_effects;
    std::vector<TargetPaperDecal> m_alpha_decals;
    volatile int32_t m_reference_count = 0;

    static std::vector<std::string> s_value_list;
    static std::vector<const char*> s_value_pointers;
};
