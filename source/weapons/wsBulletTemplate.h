// wsBulletTemplate.h: a "bullet" file loaded once, and the pool of bullets made from it.
//
// Everything a weapon fires (shots, pellets, arrows, rockets, thrown grenades, the invisible
// projectile of a close-combat strike) comes from a template: the prototype bullet holds the
// values of the file, and the pool holds bullets copied from it that are reused shot after shot.
// Templates live in one class-wide list, from their first `CreateTemplate` until `DestroyAll`
// (a full world reset); an internal reset only destroys the pooled bullets (`DestroyBullets`) and
// the next `World::Initialize` makes 32 per template again (`PrepareBullets`).
//
// The pool never loses a slot: a free list covers every entry, so bullets fired past the first
// 256 in flight are reused like the others once they end, and sustained fire does not grow the
// pool for good. The lowest free slot is taken first. A pooled bullet is owned by the template;
// when anything else deletes one (a world that deletes its objects), its entry becomes null and
// is refilled with a fresh copy the next time that slot is taken.
//
// Malformed files never load: a missing file, a file without a root, a root not named exactly
// "bullet", and paths outside 4..255 characters give null and keep nothing. Unknown names and
// invalid numbers leave the defaults. Main thread only (the world's object pass).
#pragma once

#include <memory>
#include <vector>

#include "base/Types.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector.h"
#include "objects/NoiseDescriptor.h"
#include "sound/Sound.h"

class BaseObject;
class XMLElement;
class wsBullet;

// The sound lists of a template ("sounds" children's "type").
enum BulletSoundType : uint32_t { BULLET_SOUND_EXPLOSION = 0, BULLET_SOUND_WHIZ = 1, BULLET_SOUND_COUNT = 2 };
// The particle records of a template ("particles" children's "type").
enum BulletParticleType : uint32_t { BULLET_PARTICLE_EXPLOSION = 0, BULLET_PARTICLE_TRAIL = 1 };

class wsBulletTemplate {
public:
    // Bullets made in advance per template.
    static constexpr int32_t kPreparedBullets = 32;
    // Bounds of a template path (the normalising buffer holds 256 bytes).
    static constexpr size_t kMinPathLength = 4;
    static constexpr size_t kMaxPathLength = 255;

    struct ParticleRecord {
        std::unique_ptr<char[]> path;
        uint32_t pin = 0;  // CRC-32 of a node of the bullet's mesh, 0 for none
        BulletParticleType type = BULLET_PARTICLE_EXPLOSION;
    };

    wsBulletTemplate();
    virtual ~wsBulletTemplate();
    wsBulletTemplate(const wsBulletTemplate&) = delete;
    wsBulletTemplate& operator=(const wsBulletTemplate&) = delete;

    // ---- The class-wide list
    // The template of that file, loaded on first use; null when the file does not load.
    static wsBulletTemplate* CreateTemplate(const char* path);
    // The loaded template whose stored (normalised) name equals the text as given; null if none.
    static wsBulletTemplate* Get(const char* name);
    // The template at the index of the list; null outside it.
    static wsBulletTemplate* Get(int32_t index);
    // The index of the template of that stored name (CRC and name compared with case); -1 if none.
    static int32_t GetIdx(const char* name);
    static int32_t GetCount();
    // `PrepareBulletsFnc` / `DestroyBulletsFnc` on every template.
    static void PrepareBullets();
    static void DestroyBullets();
    // Deletes every template and empties the list.
    static void DestroyAll();

    // ---- Bullets
    // A bullet of this template initialised for the shooter at the matrix, in the world and
    // advancing in the current object pass; `damage` replaces the template's when 0 or more.
    // Never null: the pool grows when every bullet is in flight.
    wsBullet* CreateBullet(BaseObject* shooter, const MATRIX4& matrix, float damage);
    // A bullet ends its flight: its slot is free again (called by the bullet).
    void ReleaseBullet(wsBullet* bullet);
    // A pooled bullet is being deleted by someone else: its entry becomes null.
    void ForgetBullet(wsBullet* bullet);

    // Plays a random sound of the type's list at the position; true.
    bool Play3DSound(BulletSoundType type, const VECTOR3& position);
    // Loads a sound as the file's "sounds" children are loaded and appends it to the type's list.
    void AddSound(const char* path, BulletSoundType type);

    // ---- Accessors
    wsBullet* GetTemplateBullet() const { return m_prototype.get(); }
    const char* GetName() const { return m_name.get(); }
    uint32_t GetNameCRC() const { return m_name_crc; }
    const char* GetCategoryName() const { return m_category_name.get(); }
    const char* GetEffectFireParticleName() const { return m_effect_fire_particle.get(); }
    const char* GetTraceParticleName() const { return m_trace_particle.get(); }
    const char* GetBulletCameraCategoryName() const { return m_bullet_camera_category_name.get(); }
    const NoiseDescriptor& GetExplosionNoise() const { return *m_explosion_noise; }
    const std::vector<ParticleRecord>& GetParticles() const { return m_particles; }
    SoundList& GetSounds(BulletSoundType type) { return m_sounds[type]; }
    void SetMaxCount(int32_t count) { m_max_count = count; }
    int32_t GetMaxCount() const { return m_max_count; }

    // The pool as it stands: its entries (null where a bullet was deleted) and whether an entry is
    // in flight.
    int32_t GetPoolCount() const { return int32_t(m_pool.size()); }
    wsBullet* GetPoolBullet(int32_t index) const;
    bool IsBusy(int32_t index) const;
    int32_t GetBusyCount() const;

protected:
    // Reads the file: false (and nothing kept) when it does not load or its root is not "bullet".
    bool LoadXMLTemplate(const char* path);
    // The template's own keys and child elements of the root.
    void ParseXMLElement(const XMLElement* root);
    // 32 bullets made in advance (nothing when the pool is not empty).
    void PrepareBulletsFnc();
    // Every pooled bullet out of the world and deleted; the pool emptied.
    void DestroyBulletsFnc();

private:
    wsBullet* MakePooledBullet(int32_t index);
    int32_t TakeFreeSlot();
    void PushFreeSlot(int32_t index);

    std::vector<wsBullet*> m_pool;  // owned; null where a bullet was deleted
    std::vector<bool> m_busy;
    // Free pool slots as a min-heap: the lowest free slot is taken first.
    std::vector<int32_t> m_free;
    std::unique_ptr<wsBullet> m_prototype;
    std::unique_ptr<char[]> m_name;
    uint32_t m_name_crc = 0;
    std::unique_ptr<char[]> m_category_name;
    int32_t m_max_count = 0;
    std::unique_ptr<char[]> m_effect_fire_particle;
    std::unique_ptr<char[]> m_trace_particle;
    std::unique_ptr<char[]> m_bullet_camera_category_name;
    std::unique_ptr<NoiseDescriptor> m_explosion_noise;
    std::vector<ParticleRecord> m_particles;
    SoundList m_sounds[BULLET_SOUND_COUNT] = {SoundList(false), SoundList(false)};

    static std::vector<std::unique_ptr<wsBulletTemplate>> s_bullet_template_list;
};
