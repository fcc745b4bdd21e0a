// HitSeam.h: what destroyable objects need around a hit: the game's violence setting, the world's
// current camera and AI, the struck material's properties, hit sounds, hit particles and decals.
//
// The game core, the world, the AI, materials, sound and particles install one implementation
// here. The material properties, sounds and materials stay opaque: pointers handed out by the
// seam are handed back to it. Every material-property set the seam hands out is released through
// it once the hit is done with it.
//
// With nothing installed violence is on, there is no camera (so no hit effect is visible), no AI
// and no material properties: hits report damage and push bodies, and make no sound, particles or
// decals. `Install (nullptr)` resets the seam. Main thread.
#pragma once

#include "base/Types.h"
#include "foundation/math/Vector.h"

class BaseObject;
class DamageInfo;
class Material;
class MaterialProperties;
class RenderableObject;
class Sound;

namespace tvk {

// The world's current camera as hit effects see it.
struct HitCamera {
    VECTOR3 position{0.0f, 0.0f, 0.0f};
    VECTOR3 direction{0.0f, 0.0f, 1.0f};
    VECTOR3 right{1.0f, 0.0f, 0.0f};
    VECTOR3 up{0.0f, 1.0f, 0.0f};
    float fov = 1.0f;  // radians
};

// A material's decal definition for one kind of hit.
struct HitDecalDefinition {
    Material* material = nullptr;
    Material* second_material = nullptr;  // null: one decal only
    float min_size = 0.0f;
    float max_size = 0.0f;
    float second_scale = 1.0f;
    bool random_rotation = false;
    bool kind_flag = false;
};

// One decal to insert for an object.
struct HitDecal {
    Material* material = nullptr;
    VECTOR3 centre{0.0f, 0.0f, 0.0f};
    VECTOR3 projection{0.0f, 0.0f, 0.0f};
    VECTOR3 axis_a{0.0f, 0.0f, 0.0f};
    VECTOR3 axis_b{0.0f, 0.0f, 0.0f};
    float lifetime = 0.0f;
    uint32_t flags = 0;
};

class HitSeam {
public:
    virtual ~HitSeam() = default;

    // The game's violence setting (blood hits and dismemberment).
    virtual bool IsViolenceOn() = 0;
    // The world's current camera; false when there is none.
    virtual bool GetCurrentCamera(HitCamera& out) = 0;
    // Passes the hit to the world's AI (its bots that can hear it); false when the world has none.
    virtual bool AIHit(const VECTOR3& position, BaseObject* source) = 0;

    // The properties of the struck material, or of the object's own material; null when none.
    virtual MaterialProperties* ExtractMaterialProperties(const DamageInfo& hit) = 0;
    virtual MaterialProperties* ExtractMaterialProperties(BaseObject* object) = 0;
    virtual void ReleaseMaterialProperties(MaterialProperties* properties) = 0;
    virtual float GetPerforateFactor(MaterialProperties* properties) = 0;
    // The hit sound of the kind of hit (the bullet-time one for a shot the bullet camera follows);
    // null when none.
    virtual Sound* GetBulletHitSound(MaterialProperties* properties, uint32_t kind, bool bullet_time) = 0;
    // One of the kind's particles, picked at random; null when none.
    virtual const char* GetHitParticle(MaterialProperties* properties, uint32_t kind) = 0;
    // One of the kind's decal definitions, picked at random; false when none.
    virtual bool GetDecal(MaterialProperties* properties, uint32_t kind, HitDecalDefinition& out) = 0;

    virtual void Play3DSound(Sound* sound, const VECTOR3& position, float near_distance, float far_distance,
                             float init, float start) = 0;
    // Starts an emitter of the particle at the point along the normal, owned by the object.
    virtual void StartEmitter(const VECTOR3& position, const VECTOR3& normal, const char* particle,
                              BaseObject* owner) = 0;
    // The struck object itself: level objects need no registered id to take a decal.
    virtual void InsertDecal(BaseObject* object, const HitDecal& decal) = 0;
    virtual void RemoveDecals(RenderableObject* object) = 0;

    static void Install(HitSeam* seam) { s_installed = seam; }
    static HitSeam* Installed() { return s_installed; }

private:
    inline static HitSeam* s_installed = nullptr;
};

}  // namespace tvk
