// Bird.h: a bird (`Bird`, object type 94, script class "Bird"): a small animated target that a bird
// spawner (BirdSpawner.h) puts into play. It perches idle or takes off, flies from bird point to
// bird point along their outward links, may dive at the player and hurt him with the damage
// spheres of its attack clip, takes hits like every destroyable object, and when killed plays its
// death clip, falls as a ragdoll and leaves play.
//
// Flight states: 0 idle (perched, idle clip), 1 take-off (the fly-up clip plays once), 2 flight,
// 4 attack (the attack clip plays once). Leaving play hides the bird and hands it back to its
// spawner's pool; birds are deleted only with the world, and the spawner writes them into the save
// state (the world's own save skips these run-time objects).
//
// Every bird the engine makes has a spawner; one without (a script's, a test's) stays where it is
// and never leaves play by itself. A bird without player, camera, current point or playing clip
// skips what needs them (see BirdFlight.cpp).
//
// Hits on a network client count only when they come from the session's server.
//
// Files: Bird.cpp (life cycle, world, appearance), BirdFlight.cpp (the per-frame state machine),
// BirdHits.cpp (damage spheres, hits and death), BirdState.cpp (save block and script class).
// Main thread.
#pragma once

#include <memory>

#include "actors/DamageSpheres.h"
#include "files/ResourceOwner.h"
#include "files/Slot.h"
#include "objects/DestroyableObject.h"

class BirdPoint;
class BirdSpawner;
class MeshFile;
class asAnimationMixer;
struct BirdSpawnData;

class Bird : public DestroyableObject, public tvk::DamageSphereOwner {
public:
    enum State : int32_t { STATE_IDLE = 0, STATE_TAKE_OFF = 1, STATE_FLIGHT = 2, STATE_ATTACK = 4 };

    static constexpr float kDeathFadeTimeout = 2.0f;
    static constexpr float kNoCamera = 999.0f;
    static constexpr float kLongAgo = 999.0f;
    // The time since the last attack stops growing here.
    static constexpr float kAttackClockLimit = 50.0f;
    // A bird attacks again only this long after the start of its last attack.
    static constexpr float kAttackPause = 4.0f;
    // Collision filter and types: no collision with PlayerNoClip, BotNoClip and RagdollNoClip; the
    // bird's body (flying, and falling after its death clip), a ragdoll from the moment of death.
    static constexpr uint16_t kFilterFlags = 0x86;
    static constexpr uint32_t kCollisionBody = 4;
    static constexpr uint32_t kCollisionRagdoll = 128;
    // The raw bytes of the bird's own save block (its flags go to the stream's flag table), which
    // follow the destroyable object's block.
    static constexpr uint32_t kMinSavedBytes = 108;

    Bird();
    ~Bird() override;
    Bird(const Bird&) = delete;
    Bird& operator=(const Bird&) = delete;

    static BaseObject* createNew();

    // ---- BaseObject and its chain
    // The destroyable object's block, then the bird's (BirdState.cpp).
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using DestroyableObject::SaveState;
    using DestroyableObject::LoadState;
    const char* getObjTypeName() override { return "Bird"; }
    void Activate() override { m_active = true; }
    void Deactivate() override;
    void AdvanceTime(float dt) override;
    void Initialize() override;
    void Reset() override;
    // The level record is the transform object's alone.
    int LoadPhase1(UChunkFile* file, uint32_t version) override;
    int Save(UChunkFile* file, uint32_t version, WorldSaveOptions* options) override;
    void RemoveFromWorld() override;
    void AddToWorld() override;
    asAbstractAnimableObject* GetAnimableObject() override;
    void SetBaseMatrix(const MATRIX4& matrix) override;
    void SetCurrentMatrix(const MATRIX4& matrix) override;
    void GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool all) override;
    void ResourceUpdated(ResourceOwner* owner) override;
    void Show() override { m_visible = true; }
    void Hide() override { m_visible = false; }

    // ---- Hits (BirdHits.cpp)
    void DoDestruct(DamageInfo& hit) override;
    void DoDamage(DamageInfo& hit) override;
    void PointHit(DamageInfo& hit, float* stop) override;
    void VolumetricHit(DamageInfo& hit) override;
    // A "damage_sphere" event of a clip playing on the bird.
    void AddDamageSphere(const AnimationEventData& event) override;
    // Ages the spheres and lets each that touches the player hurt him once.
    void CheckDamageSpheres(float dt);

    // The mixer's root matrix.
    virtual void SetMatrix(const MATRIX4& matrix);

    // ---- Life in play (Bird.cpp, BirdFlight.cpp)
    void SetSpawner(BirdSpawner* spawner);
    BirdSpawner* GetSpawner() const { return m_spawner; }
    void SetSpawnData(const BirdSpawnData& data);
    void InitBirdPoints();
    // Only an idle bird with a take-off clip reacts: it takes off.
    void Scare();
    // Advances the mixer, then the bounds, cells and lights follow the pose.
    void Update(float dt);
    void UpdateBoundingVolume();

    // ---- Appearance
    void SetMesh(const char* path);
    void CreateAnimableObject();
    // The body becomes a ragdoll; false without mixer.
    bool SwitchToDynamic();
    asAnimationMixer* GetAnimationMixer() const { return m_mixer.get(); }
    MeshFile* GetMeshFile() const { return m_mesh_file; }

    // ---- Values
    void SetScore(int32_t score) { m_score = score; }
    int32_t GetShootingGalleryScore() const { return m_score; }
    int32_t GetExperience() const;
    float GetDeathFadeTimeout() const { return m_death_fade_timeout; }
    int32_t GetState() const { return m_state; }
    BirdPoint* GetCurrentPoint() const { return m_current_point; }
    const VECTOR3& GetTargetPosition() const { return m_target_position; }
    const VECTOR3& GetFlightDirection() const { return m_flight_direction; }
    float GetHealth() const { return m_health; }
    float GetCurrentSpeed() const { return m_current_speed; }
    float GetTargetSpeed() const { return m_target_speed; }
    float GetCurrentTurnSpeed() const { return m_current_turn_speed; }
    float GetLegLength() const { return m_leg_length; }
    float GetFallDelay() const { return m_fall_delay; }
    float GetTimeSinceAttack() const { return m_time_since_attack; }
    bool IsDiving() const { return m_diving; }
    bool HasFreeTurn() const { return m_free_turn; }
    bool IsVisible() const { return m_visible; }
    bool IsActive() const { return m_active; }
    int32_t GetHits() const { return m_hits; }
    int32_t GetCleanHits() const { return m_clean_hits; }
    const DamageSphereList& GetDamageSpheres() const { return m_damage_spheres; }

    // Declares the script class "Bird" (the engine's registration table runs it).
    static void DeclareScriptClass();

private:
    // ---- Flight (BirdFlight.cpp)
    void AdvanceDead(float dt);
    // The take-off, the end of an attack and the start of one.
    void AdvanceTakeOff(float dt);
    void AdvanceAttackEnd();
    void StartAttackIfDue();
    void ApproachWantedSpeed(float dt);
    // Arrival at the target: the next target, or the end of the path (false: the frame ends).
    bool ChooseNextTarget();
    void ChooseTargetInZone();
    void Steer(float dt, float step);
    void PlayCalmSoundIfDue();
    // Leaves play through the spawner (the path has ended, or the dead bird has faded).
    void LeavePlay(bool killed);

    // ---- Clips
    // A random clip of the category (the base name for 1, else the name and the number) on layer 0;
    // whether one started.
    bool PlayCategory(const char* base, int32_t number);
    bool PlayCategory(const char* name) { return PlayCategory(name, 1); }
    // The current point's flight clip ("animation1" for a number outside 1 to 3).
    void PlayFlightAnimation();
    // The clip playing on the mixer and whether it has reached the share of its length.
    bool PlayingReached(float share);
    void ClearPlayingLoop();
    // The heading rotation of a unit direction (none for zero), applied at the position.
    void PlaceAlong(const VECTOR3& position, const VECTOR3& direction);
    // The flight direction turned towards the unit direction `wanted`: a unit direction (zero only
    // for a zero flight direction).
    VECTOR3 LimitedTurn(const VECTOR3& wanted, float rate, float dt, bool free);

    // The mixer's loads and changes (its container rebuilds its chain without the physical layer).
    void MixerUpdated(ResourceOwner::UpdateType type, ResourceOwner* owner);

    MeshFile* m_mesh_file = nullptr;
    std::unique_ptr<asAnimationMixer> m_mixer;
    Slot<Bird, ResourceOwner::UpdateType, ResourceOwner*> m_mixer_slot;
    BirdPoint* m_current_point = nullptr;
    VECTOR3 m_target_position{0.0f, 0.0f, 0.0f};
    bool m_visible = true;
    bool m_active = true;
    VECTOR3 m_flight_direction{0.0f, 0.0f, 1.0f};
    float m_leg_length = 0.0f;
    float m_target_speed = 2.0f;
    float m_target_turn_speed = 0.3f;
    float m_current_speed = 2.0f;
    float m_current_turn_speed = 0.3f;
    float m_death_fade_timeout = kDeathFadeTimeout;
    float m_calm_sound_min = 1.0f;
    float m_calm_sound_max = 2.0f;
    float m_calm_sound_timer = 50.0f;
    float m_health = 1.0f;
    float m_fall_delay = 0.0f;
    float m_travelled = 0.0f;
    float m_last_distance = 0.0f;
    bool m_free_turn = false;
    float m_camera_distance = kNoCamera;
    bool m_attacks = false;
    float m_time_since_attack = kLongAgo;
    bool m_diving = false;
    BirdSpawner* m_spawner = nullptr;
    DamageSphereList m_damage_spheres;
    int32_t m_state = STATE_FLIGHT;
    int32_t m_hits = 0;
    int32_t m_clean_hits = 0;
    int32_t m_last_shot_id = -1;
    int32_t m_score = 0;
    // The cosine and sine of the last turn limit (rate x frame time): the birds of a point turn by
    // the same limit frame after frame. Made again whenever the limit differs.
    struct TurnLimit {
        float limit = 0.0f;
        float cosine = 1.0f;
        float sine = 0.0f;
    };
    TurnLimit m_turn_limit;
};
