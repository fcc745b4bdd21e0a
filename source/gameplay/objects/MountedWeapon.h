// MountedWeapon.h: a gun placed in a level (`MountedWeapon`, object type 67, script class
// "MountedWeapon").
//
// The local player takes the gun over through the inventory (the gun is the inventory's
// `HeldMountedWeapon`): its own mesh hides, the inventory's active item becomes the gun's
// first-person weapon, the camera keeps to the gun's ranges and the weapon overheats. A script can
// put an AI actor on the gun, posed by three blended pose animations, or let the gun aim and fire
// by itself ("scripted shooting"): it tracks its attack target (an actor, a point running along a
// spline, any object), turns within its AI ranges, lifts its aim on a ballistic arc for slow
// bullets and fires single shots or bursts from its emitter pin. A destroyable gun falls apart.
//
// The attack target and the user are level objects the gun does not own; it holds them with their
// liveness handles, so a deleted target is no target and a deleted AI user is released as a dead
// one.
//
// Files: MountedWeapon.cpp (life cycle, resources, the frame, damage), MountedWeaponProperties.cpp
// (editor properties, the definition element, legacy ranges), MountedWeaponState.cpp (the save
// block), MountedWeaponAim.cpp (target tracking, aiming, the ballistic solve),
// MountedWeaponShooting.cpp (bursts, shots, bullets, overheating), MountedWeaponPlayer.cpp (the
// player's use through the inventory), MountedWeaponAI.cpp (AI users and pose animations),
// MountedWeaponScript.cpp (the script class). Main thread.
#pragma once

#include <cstdint>
#include <memory>

#include "files/ResourceOwner.h"
#include "files/Slot.h"
#include "foundation/baseString.h"
#include "foundation/math/Quaternion.h"
#include "objects/ControllableObject.h"
#include "script/ScriptHandle.h"
#include "weapons/HeldMountedWeapon.h"

class Actor;
class Emitter;
class Sound;
class XMLElement;
class asActorAnimationMixer;
class asAnimationMixer;
class wsBulletTemplate;
class wsWeapon;

namespace tvk::mounted {

// The launch direction (unit length) that carries a bullet of speed v from the muzzle by the
// offset d under gravity g; false when no arc exists (a non-positive speed or flight time), and
// the gun then aims straight.
bool SolveBallisticArc(const VECTOR3& d, float v, float g, VECTOR3& direction);

// The recovery threshold of an overheating weapon: the overheat time less the recovery time,
// within 0 .. overheat time - 0.5; without a recovery time half the overheat time.
float RecoveryThreshold(float overheat_time, const float* recovery_time);

// The weight of the second or third pose for a pitch offset against half the vertical range;
// 0 (the middle pose) for a zero range.
float PoseWeight(float pitch_offset, float half_range);

}  // namespace tvk::mounted

class MountedWeapon : public ControllableObject, public tvk::HeldMountedWeapon {
public:
    enum SplineAttackMode : int32_t { SAM_FORWARD_DIR = 0, SAM_BACKWARD_DIR = 1, SAM_BOTH_DIR = 2 };

    // The save block's marker.
    static constexpr int32_t kStateMarker = 0x44444444;
    static constexpr float kInteractionLock = 1.0f;
    static constexpr float kVisibilityInterval = 0.2f;
    static constexpr float kGravity = 9.81f;
    static constexpr float kTurnRate = 9.0f;
    // Target heights above an actor's position.
    static constexpr float kCrouchedAim = 0.55f;
    static constexpr float kStandingAim = 1.3f;
    static constexpr float kImmediateShotAim = 1.5f;
    static constexpr float kSightHeight = 1.75f;
    static constexpr float kMuzzleDrop = 0.75f;
    // Time after a shot during which the player counts as firing.
    static constexpr float kFiringWindow = 0.2f;
    static constexpr float kBoundsHalfSize = 3.0f;
    static constexpr float kDegToRad = 0.017453292f;
    static constexpr uint32_t kUseHintText = 130084;
    static constexpr uint32_t kLeaveHintText = 13590;
    static constexpr uint32_t kOverheatedColour = 0xAAFF0000;
    static constexpr uint32_t kHeatColour = 0xAA000000;

    MountedWeapon();
    ~MountedWeapon() override;
    MountedWeapon(const MountedWeapon&) = delete;
    MountedWeapon& operator=(const MountedWeapon&) = delete;

    static BaseObject* createNew();

    // ---- BaseObject and its chain
    bool OnEvent(const char* event, scClass* sender) override;
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using ControllableObject::SaveState;
    const char* getObjTypeName() override { return "MountedWeapon"; }
    void Activate() override;
    void Deactivate() override;
    void AdvanceTime(float dt) override;
    void Initialize() override;
    void Reset() override;
    int LoadPhase2() override;
    asAbstractAnimableObject* GetAnimableObject() override;
    void BindedObjectMatrixChangedCb(MATRIX4& matrix) override;
    void GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool all) override;
    void Show() override;
    void Hide() override;
    bool IsHidden() override { return m_hidden; }
    void DoDestruct(DamageInfo& hit) override;
    void DoDamage(DamageInfo& hit) override;

    // ---- The inventory's view (HeldMountedWeapon)
    wsWeapon* GetMountedWeapon() override { return m_fp_weapon.get(); }
    void UseFPWeapon(Actor* owner) override;
    void ReleaseFPWeapon() override;
    void DoDestruct(float damage) override;
    uint32_t GetMountedObjectID() const override { return GetID(); }

    // ---- Resources
    void SetMesh(const char* path);
    void LoadAnimations(const char* path);
    void CreateShootEmitter(const char* particle, const char* pin);
    bool Load3DSound(const char* name);
    void LoadBulletScript(const char* name);
    uint32_t Play3DSound(const VECTOR3& position);
    void UpdateEmitter();
    void EmitParticles();
    // Maps up to version 31 stored one symmetric "Vertical Range": the pitch limits follow from it.
    void ApplyMapVersionRanges(uint32_t version);
    // Reads the "mounted_weapon" child of a weapon definition's element; nothing without one.
    void ParseXMLElement(XMLElement* definition);

    // ---- Use
    wsWeapon* GetWeapon() const { return m_fp_weapon.get(); }
    Actor* GetUser() const;
    bool IsAIActor() const;
    bool scIsEmpty() const { return GetUser() == nullptr; }
    void LockWeapon() { m_interaction_lock = kInteractionLock; }
    bool IsLocked() const { return m_interaction_lock > 0.0f; }
    float GetInteractionLock() const { return m_interaction_lock; }
    void UseAIWeapon(Actor* actor);
    void ReleaseAIWeapon();
    void scUseAIWeapon(Actor* actor) { UseAIWeapon(actor); }
    void scReleaseAIWeapon() { ReleaseAIWeapon(); }
    bool GetAITargetPosition(VECTOR3& position, float& yaw);
    void LoadSpecialAnims(const char* a, const char* b, const char* c);
    int32_t scLoadSpecialAnim(const char* name);
    void scPlaySpecialAnim(int32_t a, int32_t b);

    // ---- Shooting
    void scShoot();
    void BurstShoot(int32_t min, int32_t max);
    void scBurstShoot(int32_t min, int32_t max) { BurstShoot(min, max); }
    void scSingleShoot();
    void scEnableShooting() { m_shooting_enabled = true; }
    void scDisableShooting() { m_shooting_enabled = false; }
    void scShootOnlyIfCanSeeTarget() { m_only_visible = true; }
    void scShootAlways() { m_only_visible = false; }
    void scSetScriptedShooting(bool on) { m_scripted_shooting = on; }
    void scSetAttackTarget(TransformObject* target);
    void scSetSplineAttackMode(int32_t mode);
    void scSetSplineMovementSpeed(float speed);
    void scSetSplineNumOfRepeat(int32_t n);
    // The attack target while it exists.
    TransformObject* GetAttackTarget() const;

    // ---- State read by tests, the HUD and the script class
    bool IsShootingEnabled() const { return m_shooting_enabled; }
    bool IsScriptedShooting() const { return m_scripted_shooting; }
    bool GetShootOnlyIfVisible() const { return m_only_visible; }
    int32_t GetPendingBullets() const { return m_pending_bullets; }
    float GetShotTimer() const { return m_shot_timer; }
    float GetPauseTimer() const { return m_pause_timer; }
    float GetHealth() const { return m_health; }
    float GetHeat() const { return m_heat; }
    bool IsOverheated() const { return m_overheated; }
    float GetOverheatTime() const { return m_overheat_time; }
    float GetRecoveryThreshold() const { return m_recovery_threshold; }
    float GetRecoverySpeed() const { return m_recovery_speed; }
    bool IsAimClamped() const { return m_aim_clamped; }
    const QUAT& GetOrientation() const { return m_orientation; }
    const VECTOR3& GetAimPoint() const { return m_aim_point; }
    const VECTOR3& GetInitialRotation() const { return m_initial_rotation; }
    int32_t GetSplineAttackMode() const { return m_spline_mode; }
    int32_t GetSplineRepeats() const { return m_spline_repeats; }
    bool GetSplineForward() const { return m_spline_forward; }
    bool GetSplineRestart() const { return m_spline_restart; }
    float GetSplineSpeed() const { return m_spline_speed; }
    uint32_t GetEmitterPin() const { return m_emitter_pin; }
    int32_t GetPreviousWeaponSlot() const { return m_previous_slot; }
    asAnimationMixer* GetWeaponMixer() const { return m_mixer.get(); }
    wsBulletTemplate* GetBulletTemplate() const { return m_bullet_template; }
    void SetBulletTemplate(wsBulletTemplate* bullet) { m_bullet_template = bullet; }

    // ---- Properties (the editor's and the exported accessors)
    bool getActive() const { return m_active; }
    void setActive(const bool& on) { m_active = on; }
    bool getInteractive() const { return m_interactive; }
    void setInteractive(const bool& on) { m_interactive = on; }
    bool GetInteractive() const { return m_interactive; }
    void SetInteractive(bool on) { m_interactive = on; }
    bool getDestroyable() const { return m_destroyable; }
    void setDestroyable(const bool& on) { m_destroyable = on; }
    void SetDestroyable(bool on) { m_destroyable = on; }
    float getAccuracy_radius() const { return m_accuracy_radius; }
    void setAccuracy_radius(const float& r) { m_accuracy_radius = r; }
    float getAccuracy_radius_distance() const { return m_accuracy_distance; }
    void setAccuracy_radius_distance(const float& d) { m_accuracy_distance = d; }
    float getRate_of_fire() const { return m_rate_of_fire; }
    void setRate_of_fire(const float& r) { m_rate_of_fire = r; }
    bool getBurst_fire() const { return m_burst_fire; }
    void setBurst_fire(const bool& on) { m_burst_fire = on; }
    float getPause_fire_time() const { return m_pause_between; }
    void setPause_fire_time(const float& t) { m_pause_between = t; }
    int32_t getMin_amount_bullets() const { return m_min_bullets; }
    void setMin_amount_bullets(const int32_t& n) { m_min_bullets = n; }
    int32_t getMax_amount_bullets() const { return m_max_bullets; }
    void setMax_amount_bullets(const int32_t& n) { m_max_bullets = n; }
    float getH_range() const { return float(m_h_range); }
    void setH_range(const float& degrees) { m_h_range = int32_t(degrees); }
    float getV_dummy_range() const { return float(m_v_range); }
    void setV_dummy_range(const float& degrees) { m_v_range = int32_t(degrees); }
    int32_t getV_range_min() const { return m_v_range_min; }
    void setV_range_min(const int32_t& degrees) { m_v_range_min = degrees; }
    int32_t getV_range_max() const { return m_v_range_max; }
    void setV_range_max(const int32_t& degrees) { m_v_range_max = degrees; }
    int32_t getAi_h_range() const { return m_ai_h_range; }
    void setAi_h_range(const int32_t& degrees) { m_ai_h_range = degrees; }
    int32_t getAi_v_range() const { return m_ai_v_range; }
    void setAi_v_range(const int32_t& degrees) { m_ai_v_range = degrees; }
    int32_t getAi_auto_release_mw_distance() const { return m_ai_auto_release; }
    void setAi_auto_release_mw_distance(const int32_t& d) { m_ai_auto_release = d; }
    const char* getFpScript() const { return m_fp_script.c_str(); }
    void setFpScript(const baseString& script) { SetFPScriptSource(script.c_str()); }
    void SetFPScriptSource(const char* script) { m_fp_script = script ? script : ""; }

    // Declares the script class "MountedWeapon" (the engine's registration table runs it).
    static void DeclareScriptClass();

protected:
    // ---- The frame's steps
    void UpdateOverheat(float dt);
    void UpdateHudHints();
    void UpdateAI(float dt);
    void UpdateVisibilityEvents();
    VECTOR3 CountTargetPosition(float dt, float speed);
    void AimToTarget(const VECTOR3& point, float turn);
    void UpdateAnimations(float dt);
    void UpdatePlayAnims(float pitch_offset);
    void AutoShooting(float dt);
    void Shoot(float dt);
    bool EmitBullet();

private:
    void DeclareMountedProperties();
    void InitFPWeapon();
    void resourceUpdated(ResourceOwner::UpdateType type, ResourceOwner* owner);
    void AttachMesh();
    void SetUser(Actor* user);
    void ClearUser();
    bool IsLocalPlayerUser() const;
    // The position of a pin of the gun's animable object; false without it.
    bool GetPinPosition(uint32_t pin, VECTOR3& position, QUAT* rotation = nullptr) const;
    bool GetPinPosition(const char* pin, VECTOR3& position, QUAT* rotation = nullptr) const;
    VECTOR3 MuzzlePosition() const;
    // The log's line of what the player's use did (TVK_LOG), with the world's time.
    void TracePlayerUse(const char* what) const;
    bool IsBallisticBullet() const;
    bool TestTargetVisible(const VECTOR3& point);
    // Places the emitter and plays the shot sound after a bullet left.
    void ShotEffects();

    Slot<MountedWeapon, ResourceOwner::UpdateType, ResourceOwner*> m_resource_slot;
    std::unique_ptr<asAnimationMixer> m_mixer;
    asActorAnimationMixer* m_user_mixer = nullptr;  // the AI user's; read only while the user lives
    std::unique_ptr<Sound> m_shot_sound;
    uint32_t m_shot_sound_handle = tvk::kNone32;
    wsBulletTemplate* m_bullet_template = nullptr;  // not owned
    Emitter* m_shoot_emitter = nullptr;             // the world's
    tvk::ScriptHandle m_emitter_handle;
    uint32_t m_emitter_pin = 0;
    bool m_active = true;
    bool m_destroyable = false;
    bool m_interactive = true;
    Actor* m_user = nullptr;  // read only while its handle lives
    tvk::ScriptHandle m_user_handle;
    baseString m_fp_script;
    std::unique_ptr<wsWeapon> m_fp_weapon;
    int32_t m_h_range = 90;
    int32_t m_v_range = 180;
    int32_t m_v_range_min = -45;
    int32_t m_v_range_max = 45;
    int32_t m_ai_h_range = 90;
    int32_t m_ai_v_range = 180;
    VECTOR3 m_initial_rotation{0.0f, 0.0f, 0.0f};
    QUAT m_orientation{0.0f, 0.0f, 0.0f, 1.0f};
    float m_last_visibility_check = 0.0f;
    VECTOR3 m_aim_point{0.0f, 0.0f, 0.0f};
    bool m_target_visible = false;
    float m_interaction_lock = 0.0f;
    bool m_hidden = false;
    TransformObject* m_attack_target = nullptr;  // read only while its handle lives
    tvk::ScriptHandle m_attack_target_handle;
    bool m_shooting_enabled = true;
    float m_pause_between = 2.0f;
    bool m_burst_fire = false;
    int32_t m_min_bullets = 3;
    int32_t m_max_bullets = 5;
    int32_t m_pending_bullets = 0;
    float m_shot_timer = 0.0f;
    float m_rate_of_fire = 10.0f;
    float m_pause_timer = 0.0f;
    float m_accuracy_radius = 5.0f;
    float m_accuracy_distance = 100.0f;
    float m_health = 100.0f;
    float m_heat = 0.0f;
    float m_overheat_time = 0.0f;
    float m_recovery_threshold = 0.0f;
    float m_recovery_speed = 1.0f;
    bool m_aim_clamped = false;
    int32_t m_spline_mode = SAM_BOTH_DIR;
    bool m_spline_restart = false;
    float m_spline_speed = 10.0f;
    bool m_spline_forward = true;
    int32_t m_spline_repeats = 0;
    bool m_only_visible = true;
    int32_t m_ai_auto_release = 5;
    int32_t m_special_anims[3] = {-1, -1, -1};
    int32_t m_previous_slot = -1;
    bool m_target_in_visibility_range = false;
    bool m_scripted_shooting = false;
    bool m_overheated = false;
    // The heat gauge's colour last given to the HUD (logged when it changes; 0 before any).
    uint32_t m_gauge_colour_shown = 0;
};
