// ControllerAnimal.h: the controller of a hunted animal (`csControllerAnimal`).
//
// An animal moves like an AI actor (csControllerActorAI) and adds three things of its own:
// - hit reactions rationed by a hit bucket: every hit pours its bucket value (randomised by the
//   bucket randomness) in, the bucket drains over time, and only a bucket at or above its threshold
//   lets a stumble or knock-down clip play; a hit from close by may "nail" the animal (react at once,
//   even over a running hit clip);
// - death by a death clip that hands over to the ragdoll at the clip's death time, or directly as a
//   ragdoll (explosions push the body);
// - leaning into turns through the mixer's "AnimalTilt" member, fed with one set of four tilt clips
//   per stage.
// The bucket's defaults come from "models\animal_controller_global.xml" (read once, again after a
// reset), and a template's controller element may override them per animal. Hits are sorted into
// the template's zones ("hit_category": a descriptor category and the bones, optionally one side of
// a bone, that belong to it); a hit outside every zone is in "hit_zone_rest".
//
// Files: ControllerAnimal.cpp (template, global parameters, the frame, lock-aim spring),
// ControllerAnimalHit.cpp (zones, hit reactions, death), ControllerAnimalTilt.cpp (tilt clips).
// Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "controllers/ControllerActorAI.h"

class csControllerAnimal : public csControllerActorAI {
public:
    static constexpr const char* kGlobalFile = "models\\animal_controller_global.xml";
    static constexpr const char* kRestZone = "hit_zone_rest";
    // Bone sides of a zone.
    static constexpr int32_t kSideBoth = 0;
    static constexpr int32_t kSideLeft = 1;
    static constexpr int32_t kSideRight = 2;
    // Stages that get a set of tilt clips.
    static constexpr int32_t kTiltStages = 8;

    struct Zone {
        std::string name;
        std::vector<uint32_t> bones;  // CRC-32 of the bone names
        std::vector<int32_t> sides;
        bool no_animation = false;
    };

    // The per-animal parameters of the template's controller element.
    struct Params {
        bool die_animation_enabled = false;
        bool die_animation_for_grenade = true;
        bool die_animation_for_special = false;
        bool ragdoll_after_death_animation = true;
        float min_stumble_dist = 0.0f;
        float max_stumble_dist = 100.0f;
        float min_stumble_probability = 0.5f;
        float max_stumble_probability = 0.5f;
        float bucket_randomness = -1.0f;
        float bucket_treshold = -1.0f;
        float bucket_decrease_rate = -1.0f;
        float nail_max_dist = 6.0f;
        float nail_probability = 0.2f;
    };

    // The global bucket parameters ("hit_params" of the global file).
    inline static bool s_params_loaded = false;
    inline static float s_hit_bucket_treshold = 40.0f;
    inline static float s_hit_bucket_randomness = 0.0f;
    inline static float s_hit_bucket_decrease_rate = 10.0f;

    csControllerAnimal() = default;
    ~csControllerAnimal() override = default;

    // ---- Overridden slots
    void Initialize(ControllableObject* object) override;
    using csControllerActorAI::Initialize;
    void AdvanceTime(float dt) override;
    void ParseXMLElement(XMLElement* element) override;
    void ResetState(bool replay) override;
    // The actor's block; the restored animal's tilt clips, which the saved run had already built,
    // are built again without drawing numbers.
    bool LoadState(scStream& stream) override;
    // Animals carry no weapon, so the aiming and shooting requests of actors fail for them.
    BaseObject* GetWeapon() override { return nullptr; }
    ControllerWeapon* GetActiveWeapon() override { return nullptr; }
    int32_t ChangeState(const sChangeStateStruct& request, bool noTransition, float speed) override;
    void Die(DamageInfo& info) override;
    void Hit(DamageInfo& info) override;
    bool IsPlayingHit() override;
    void UpdateLockAimPos(float dt) override;
    // The template's capsule: the size the actor's bounds and aim take.
    void SetCapsuleSize(float width, float height, float depth) override
    {
        SetActualSize(VECTOR3(width, height, depth));
    }
    // Plays a death clip that ends in the ragdoll; false when the animal should fall as a ragdoll
    // instead (no clip fits, the zone has none, the hit names no part ...).
    virtual bool AnimalAnimationDie(DamageInfo& info);

    // Loads the global parameters unless loaded; a missing file keeps the defaults, flag clear.
    static void ParseGlobalXMLTemplate();
    // Takes the global parameters from the file's document (its "hit_params"), then counts as loaded.
    static void ReadGlobalParams(const XMLElement& root);
    // Back to the built-in global parameters (tests, a new game).
    static void ResetGlobalParams();

    // ---- Tilt
    // Gives the tilt member one set of clips per stage; false (retried next frame) without the
    // member or the states table.
    bool InitTiltAnimations();
    // InitTiltAnimations for the frame, without draws for a restored animal.
    void BuildTiltAnimations();
    void SetRunLeftRightWeight(float weight);

    // ---- Views
    const Params& GetParams() const { return m_params; }
    const std::vector<Zone>& GetZones() const { return m_zones; }
    float GetHitBucket() const { return m_hit_bucket; }
    void SetHitBucket(float value) { m_hit_bucket = value; }
    float GetNextHitTime() const { return m_next_hit_time; }
    bool IsHitLooping() const { return m_hit_loop; }
    float GetHitLoopEndTime() const { return m_hit_loop_end; }
    int32_t GetHitAnimation() const { return m_hit_animation; }
    bool IsDying() const { return m_dying; }
    float GetDeathEndTime() const { return m_death_end; }
    bool AreTiltAnimationsInitialized() const { return m_tilt_initialized; }
    // The zone a hit at the bone (a position on it) falls in; kRestZone when none.
    const char* ZoneOf(uint32_t boneCrc, const VECTOR3& bonePosition, const QUAT& boneRotation,
                       const VECTOR3& hitPosition) const;

protected:
    static float WorldNow();
    // The zone of a hit by its part; kRestZone when the part names no bone of the mesh.
    const char* HitZone(const DamageInfo& info) const;
    const Zone* FindZone(const char* name) const;
    // The stumble probability at a distance from the hit's source.
    float StumbleProbability(float distance) const;
    // A hit from an explosive bullet, or a bullet hit carrying an explosion radius.
    static bool IsExplosionHit(const DamageInfo& info);
    bool PlayHitAnimation(int32_t index);
    void AdvanceHitLoop();
    void AdvanceDeath();
    void ParseZone(XMLElement& element);

    Params m_params;
    std::vector<Zone> m_zones;
    float m_hit_bucket = 0.0f;
    bool m_hit_loop = false;
    float m_hit_loop_end = 0.0f;
    float m_next_hit_time = 0.0f;
    int32_t m_hit_animation = -1;
    bool m_dying = false;
    float m_death_end = 0.0f;
    // The death clip has handed over to the ragdoll (once).
    bool m_death_handed_over = false;
    bool m_tilt_initialized = false;
    // Restored: the next tilt build draws nothing from the shared generator (the saved run made
    // those draws when it built its clips). A reset after the restore, which the saved run would
    // have made as well, drops it.
    bool m_tilt_restored = false;
    VECTOR3 m_lock_aim_offset{0.0f, 0.0f, 0.0f};
    VECTOR3 m_lock_aim_velocity{0.0f, 0.0f, 0.0f};
};
