// wsBullet.h: one projectile in flight: a shot, a pellet, an arrow, a rocket, a thrown grenade.
//
// A bullet is a run-time world object made from a bullet template (wsBulletTemplate.h), which
// pools and reuses it. `Init` starts a flight at a matrix for a shooter; `UpdateEmitMatrix` aims
// it (screen aim, animation aim or the network's shot, plus spread or the pellets' spiral). Each
// frame of the object pass that made it, the bullet moves speed x step and casts at most four ray
// segments: each object struck gets a point hit whose damage and impulse fall off beyond the
// bullet's effective range; an object may let the bullet through (its stop value below 1). The
// flight ends at a hit, at 1.05 x the effective range or when the life time runs out; an explosive
// bullet explodes there. The bullet's effects (trace, whiz sound, particles, fire spots) play out
// for the after-hit life time, then the bullet reports its first hit to the weapon that fired it
// (BulletReceiver.h) and frees its pool slot.
//
// Objects the bullet met are kept by id, the firing weapon by liveness handle: nothing the bullet
// reports later can point at a deleted object. A grenade may be held in a hand (`BindTo`) and
// thrown when its bind time runs out (`Unbind`). The bullet camera speeds a bullet up ten times
// with a tenth of its mass, so that its hit pushes as hard. A bullet is never saved.
//
// Main thread only, inside the world's object pass.
#pragma once

#include <memory>
#include <vector>

#include "objects/DestroyableObject.h"
#include "script/ScriptHandle.h"
#include "weapons/wsBulletTemplate.h"

class Actor;
class Emitter;
class PhyRaycastInput;
class XMLElement;
class asAnimationMixer;
class wsBulletReceiver;

// The bullet's flag word (`GetBulletFlags`). Bits 0..8 are the names "bullet_flags" accepts.
enum wsBulletFlag : uint32_t {
    BULLET_FLAG_HIDDEN = 0x1,
    BULLET_FLAG_STUCK = 0x2,
    BULLET_FLAG_JUMPING = 0x4,
    BULLET_FLAG_ROTATE = 0x8,
    BULLET_FLAG_EFFECT_FIRE = 0x10,
    BULLET_FLAG_EFFECT_FLASH = 0x20,
    BULLET_FLAG_BALLISTIC = 0x40,
    BULLET_FLAG_TRACE = 0x80,
    BULLET_FLAG_NO_INNER_ZONES = 0x100,
    BULLET_FLAG_MESH_ONLY_IN_BULLET_CAMERA = 0x200,
    BULLET_FLAG_BULLET_CAMERA = 0x400,
    BULLET_FLAG_EXPLODE_ON_IMPACT = 0x800,
};

// `GetBulletType`.
enum wsBulletType : uint32_t { BULLET_TYPE_PROJECTILE = 0, BULLET_TYPE_EXPLOSIVE = 1, BULLET_TYPE_ROCKET = 2 };

class wsBullet : public DestroyableObject {
public:
    // ---- Flight
    static constexpr int32_t kMaxSegments = 4;
    static constexpr float kRangeEnd = 1.05f;         // x the effective range: the flight ends
    static constexpr float kFalloffSpan = 0.05f;      // x the effective range: damage falls to 0
    static constexpr float kPassThroughOffset = 0.2f;  // past a hit the next segment starts
    static constexpr float kMinPassThroughSpeed = 30.0f;
    static constexpr float kGravity = 9.81f;
    static constexpr float kDefaultSpeed = 500.0f;
    static constexpr float kDefaultEffectiveRange = 500.0f;
    static constexpr float kDefaultTraceSpeed = 70.0f;
    // ---- Aim
    static constexpr float kAimPointDistance = 32.0f;
    static constexpr float kSpreadRadius = 5.0f;
    static constexpr float kSpiralTurns = 4.0f;
    static constexpr float kPelletJitter = 0.35f;
    static constexpr float kEmitBackOffset = 0.25f;
    static constexpr int32_t kSpiralPellets = 4;  // pellet counts from here on lie on the spiral
    // ---- Sounds of bullets
    static constexpr float kSoundNear = 60.0f;
    static constexpr float kSoundFar = 100.0f;
    static constexpr float kWhizDistance = 2.0f;
    static constexpr float kWhizTrackTime = 1.0f;
    static constexpr float kWhizPauseMin = 0.3f;
    static constexpr float kWhizPauseMax = 0.6f;
    // ---- Fire and flash
    static constexpr int32_t kMaxFireSpots = 16;
    static constexpr float kFireSpotReach = 6.0f;
    static constexpr float kBurnRadius = 5.0f;
    static constexpr float kFlashRadius = 30.0f;
    static constexpr float kBulletCameraFactor = 10.0f;

    // The plain prototype, with the defaults of a file that sets nothing.
    wsBullet();
    // A pooled copy of the prototype (never in the world until `CreateBullet` takes it).
    explicit wsBullet(const wsBullet* prototype);
    ~wsBullet() override;

    // ---- BaseObject
    const char* getObjTypeName() override { return "wsBullet"; }
    bool ShouldSave() const override { return false; }
    void Initialize() override {}
    void AdvanceTime(float step) override;
    void AfterAdvanceTime() override;
    bool OnEvent(const char* event, scClass* sender) override;
    void GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool all) override;
    void Show() override;
    void Hide() override;
    bool IsHidden() override;

    // ---- The flight
    // Starts a flight for the shooter (an actor, a mounted weapon, an animal) at the matrix.
    void Init(BaseObject* shooter, const MATRIX4& matrix);
    // The bullet keys of the root of a "bullet" file.
    void ParseXMLElement(const XMLElement* root);
    void Explosion(float impulse, float radius, float damage);
    // The firing weapon that hears the bullet's report (also the owner object); null for none.
    // `Init` takes the actor owner's current weapon; a weapon that emits the bullet itself may set
    // itself here.
    void SetFiringWeapon(BaseObject* weapon);
    // The firing weapon while it lives; null for none.
    BaseObject* GetFiringWeapon() const { return FiringWeapon() ? GetOwner() : nullptr; }

    // ---- Aim (wsBulletEmit.cpp)
    // The start matrix of a shot; false when the bullet has no actor owner or no aim.
    bool GetEmitMatrix(MATRIX4& out, float accuracy, bool unused, const VECTOR3* position, const VECTOR3* direction,
                       int32_t pellet, int32_t pellets);
    void UpdateEmitMatrix(float accuracy, const VECTOR3* position, const VECTOR3* direction, int32_t pellet,
                          int32_t pellets);

    // ---- Held projectiles and the bullet camera
    void BindTo(uint32_t node_crc);
    void Unbind();
    void SetBulletCamera();

    // ---- Particles and sounds
    bool AddEmitter(const char* path, uint32_t pin, BulletParticleType type);
    void EmitParticles(uint32_t type);
    void StopParticles(uint32_t type, bool kill);
    void UpdateEmitters(bool only_running, bool at_hit);
    void UpdateWhizSound(float step, const VECTOR3* segment_start, const VECTOR3* segment_end);
    static void AdvanceWhizTime(float step);
    static float s_whiz_sound_time;

    // ---- Bounds and mesh
    void CalculateBoudingVolume(const VECTOR3& centre);
    void SetMesh(const char* path);
    void SetTextName(const char* name);

    // ---- Accessors
    float GetSpeed() const { return m_speed; }
    void SetSpeed(float speed) { m_speed = speed; }
    float GetEffectiveRange() const { return m_effective_range; }
    void SetEffectiveRange(float range);
    const VECTOR3& GetVelocity() const { return m_velocity; }
    bool IsAlive() const { return m_alive; }
    float GetDamage() const { return m_damage; }
    void SetDamage(float damage) { m_damage = damage; }
    float GetBotDamage() const { return m_bot_damage; }
    void SetBotDamage(float damage) { m_bot_damage = damage; }
    float GetMass() const { return m_mass; }
    void SetMass(float mass) { m_mass = mass; }
    float GetLifeTime() const { return m_life_time; }
    void SetLifeTime(float time) { m_life_time = time; }
    float GetAfterHitLifeTime() const { return m_after_hit_life_time; }
    void SetAfterHitLifeTime(float time) { m_after_hit_life_time = time; }
    float GetUpOffset() const { return m_up_offset; }
    void SetUpOffset(float offset) { m_up_offset = offset; }
    float GetBindTime() const { return m_bind_time; }
    void SetBindTime(float time) { m_bind_time = time; }
    uint32_t GetBindNode() const { return m_bind_node; }
    float GetAccelerationTime() const { return m_acceleration_time; }
    void SetAccelerationTime(float time) { m_acceleration_time = time; }
    float GetAcceleration() const { return m_acceleration; }
    void SetAcceleration(float acceleration) { m_acceleration = acceleration; }
    float GetRotationSpeed() const { return m_rotation_speed; }
    void SetRotationSpeed(float speed) { m_rotation_speed = speed; }
    const VECTOR3& GetEmitPosition() const { return m_emit_position; }
    uint32_t GetBulletType() const { return m_bullet_type; }
    void SetBulletType(uint32_t type) { m_bullet_type = type; }
    uint32_t GetEffectCategory() const { return m_effect_category; }
    void SetEffectCategory(uint32_t category) { m_effect_category = category; }
    uint32_t GetBulletFlags() const { return m_flags; }
    void SetBulletFlags(uint32_t flags) { m_flags = flags; }
    bool GetJumping() const { return (m_flags & BULLET_FLAG_JUMPING) != 0; }
    bool GetRotate() const { return (m_flags & BULLET_FLAG_ROTATE) != 0; }
    bool GetEffectFire() const { return (m_flags & BULLET_FLAG_EFFECT_FIRE) != 0; }
    bool GetEffectFlash() const { return (m_flags & BULLET_FLAG_EFFECT_FLASH) != 0; }
    bool IsBallistic() const { return (m_flags & BULLET_FLAG_BALLISTIC) != 0; }
    asAnimationMixer* GetAnimationMixer() const { return m_mixer.get(); }
    const VECTOR3& GetLastHitPosition() const { return m_last_hit_position; }
    const VECTOR3& GetHitDirection() const { return m_hit_direction; }
    wsBulletTemplate* GetTemplate() const { return m_template; }
    void SetTemplate(wsBulletTemplate* owner) { m_template = owner; }
    // The template's category names; null without a template or when it names none.
    const char* GetCategoryName() const;
    const char* GetBulletCameraCategoryName() const;
    float GetTraceSpeed() const { return m_trace_speed; }
    void SetTraceSpeed(float speed) { m_trace_speed = speed; }
    Emitter* GetTraceEmitter() const { return m_trace_emitter.Get(); }
    float GetBallisticDistFP() const { return m_ballistic_dist_fp; }
    void SetBallisticDistFP(float distance) { m_ballistic_dist_fp = distance; }
    uint32_t GetTextID() const { return m_text_id; }
    void SetTextID(uint32_t id) { m_text_id = id; }
    float GetTravelledDist() const { return m_travelled_dist; }
    int32_t GetHudTextureIx() const { return m_hud_texture_ix; }
    void SetHudTextureIx(int32_t index) { m_hud_texture_ix = index; }
    int32_t GetPoolIndex() const { return m_pool_index; }
    void SetPoolIndex(int32_t index) { m_pool_index = index; }
    float GetExplosionDamage() const { return m_explosion_damage; }
    void SetExplosionDamage(float damage) { m_explosion_damage = damage; }
    float GetExplosionRadius() const { return m_explosion_radius; }
    void SetExplosionRadius(float radius) { m_explosion_radius = radius; }
    float GetExplosionImpulse() const { return m_explosion_impulse; }
    void SetExplosionImpulse(float impulse) { m_explosion_impulse = impulse; }
    bool GetHurtsOwner() const { return m_hurts_owner; }
    float GetMaxDamageToPlayer() const { return m_max_damage_to_player; }
    float GetHitBucketValue() const { return m_hit_bucket_value; }
    float GetTrophyIntegrity() const { return m_trophy_integrity; }
    float GetESRDistance() const { return 0.0f; }
    // The first object the current flight hit: its id (NO_ID for none), where, and whether it was
    // dead then.
    uint32_t GetFirstHitObjectID() const { return m_first_hit_id; }
    const VECTOR3& GetFirstHitPosition() const { return m_first_hit_position; }
    bool GetFirstHitDead() const { return m_first_hit_dead; }
    uint32_t GetShotID() const { return m_shot_id; }
    void SetShotID(uint32_t id) { m_shot_id = id; }
    bool GetBulletCameraEnabled() const { return m_bullet_camera_enabled; }
    bool GetShootedFromAutoAim() const { return m_shot_from_auto_aim; }
    void SetShootedFromAutoAim(bool on) { m_shot_from_auto_aim = on; }
    // The actor that fired the bullet while it lives; null once it is gone or for other shooters.
    Actor* GetActorOwner() const { return ActorOwner(); }
    void SetActorOwner(Actor* actor) { m_actor_owner = actor; }
    int32_t GetFireSpotCount() const { return m_fire_spot_count; }
    float GetEffectTimer() const { return m_effect_timer; }
    uint32_t GetWhizHandle() const { return m_whiz_handle; }
    int32_t GetEmitterCount() const { return int32_t(m_emitters.size()); }

private:
    // An emitter the bullet made. Emitters live in the world, which deletes its objects when it
    // goes; the handle tells whether it is still there.
    struct HeldEmitter {
        Emitter* emitter = nullptr;
        tvk::ScriptHandle handle;
        Emitter* Get() const;
        void Destroy();
    };
    struct BulletEmitter {
        HeldEmitter held;
        uint32_t pin = 0;
        BulletParticleType type = BULLET_PARTICLE_EXPLOSION;
    };
    static HeldEmitter MakeEmitter(const char* path, BaseObject* owner);

    void CopyFromPrototype(const wsBullet& prototype);
    void StopBullet();
    void EndFlight();
    // Hit segments of one frame; false when the flight ended. `segment_start` is left at the
    // start of the last segment cast.
    bool CastSegments(VECTOR3& segment_start, const VECTOR3& step_end);
    // The proximity test of explode-on-impact bullets; true when the bullet exploded.
    bool ExplodeOnImpact(const VECTOR3& step_start, const VECTOR3& step_end);
    void FollowBindNode(float step);
    // The first-person depth bias and field of view of the mesh's renderables (a grenade held in
    // the player's hand), or back to the scene's.
    void SetMeshDepthBias(bool on, float fov);
    void Rotate(float step);
    void FlyBallistic(float step, const VECTOR3& step_start);
    // The filter of the bullet's hit rays and the objects they never hit.
    void SetHitRayFilter(PhyRaycastInput& ray, uint32_t filter, bool simplified) const;
    void ReportFirstHit();
    void DecideTrace();
    // Places and starts the trace a new aim decided on.
    void StartTrace();
    void UpdateTraceEmitter(float step);
    void StopTraceEmitter();
    void UpdateEffects(float step);
    void Burn(Actor& actor);
    void Blind(Actor& actor);
    void KillEmitters();
    void PlaceEmitter(Emitter& emitter, uint32_t pin, bool at_hit);
    // The actor owner while it lives; null once it is gone.
    Actor* ActorOwner() const;
    bool IsOwnerPlayer() const;
    bool IsOwnerLocalPlayer() const;
    wsBulletReceiver* FiringWeapon() const;

    float m_speed = kDefaultSpeed;
    float m_effective_range = kDefaultEffectiveRange;
    VECTOR3 m_velocity{0.0f, 0.0f, 0.0f};
    bool m_alive = false;
    float m_damage = 25.0f;
    float m_bot_damage = -1.0f;
    float m_mass = 0.01f;
    float m_life_time = 0.0f;
    float m_after_hit_life_time = 0.0f;
    float m_up_offset = 0.0f;
    float m_bind_time = 0.0f;
    float m_acceleration_time = 0.0f;
    float m_acceleration = 0.0f;
    float m_rotation_speed = 0.0f;
    VECTOR3 m_emit_position{0.0f, 0.0f, 0.0f};
    uint32_t m_bullet_type = BULLET_TYPE_PROJECTILE;
    uint32_t m_effect_category = 0;
    float m_effect_timer = 0.0f;
    int32_t m_fire_spot_count = 0;
    uint32_t m_flags = 0;
    std::unique_ptr<asAnimationMixer> m_mixer;
    uint32_t m_whiz_handle = tvk::kNone32;
    float m_whiz_time = 0.0f;
    VECTOR3 m_whiz_position{0.0f, 0.0f, 0.0f};
    VECTOR3 m_last_hit_position{0.0f, 0.0f, 0.0f};
    VECTOR3 m_hit_direction{0.0f, 1.0f, 0.0f};
    wsBulletTemplate* m_template = nullptr;
    uint32_t m_bind_node = 0;
    HeldEmitter m_trace_emitter;
    float m_trace_speed = kDefaultTraceSpeed;
    bool m_trace_start_pending = true;
    float m_ballistic_dist_fp = 0.0f;
    uint32_t m_text_id = tvk::kNone32;
    float m_show_delay = 0.0f;
    float m_travelled_dist = 0.0f;
    int32_t m_hud_texture_ix = 0;
    int32_t m_pool_index = -1;
    float m_explosion_damage = 0.0f;
    float m_explosion_radius = 0.0f;
    float m_explosion_impulse = 0.0f;
    bool m_hurts_owner = true;
    float m_max_damage_to_player = 0.0f;
    float m_hit_bucket_value = 10.0f;
    float m_trophy_integrity = 1.0f;
    uint32_t m_first_hit_id = tvk::kNone32;
    VECTOR3 m_first_hit_position{0.0f, 0.0f, 0.0f};
    bool m_first_hit_dead = false;
    uint32_t m_shot_id = 0;
    bool m_bullet_camera_enabled = false;
    bool m_shot_from_auto_aim = false;
    std::vector<BulletEmitter> m_emitters;
    Actor* m_actor_owner = nullptr;
    tvk::ScriptHandle m_actor_owner_handle;
    // The weapon that fired the bullet, and its liveness.
    wsBulletReceiver* m_firing_weapon = nullptr;
    tvk::ScriptHandle m_firing_weapon_handle;
};
