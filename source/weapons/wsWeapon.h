// wsWeapon.h: the item an actor holds and fires.
//
// A weapon has two barrels (`WeaponData`): barrel 0 is the primary gun, barrel 1 the second gun of
// a two-handed pair or an under-barrel launcher. Each barrel keeps its rate of fire, magazine,
// bullet template, burst rules and recoil values. The weapon runs its modes on a mode stack
// (wsWeaponModeStack.h), fires when its owner's controller asks it to (`Shoot`, through the
// `ControllerWeapon` interface), emits the pellets of each shot from the barrel's bullet template
// and hears back where each pellet ended (`SetBulletHit`, through `wsBulletReceiver`).
//
// The class is split by job: wsWeaponDefinition*.cpp (the definition keys and their setters),
// wsWeaponModes.cpp (the mode stack operations), wsWeaponFiring.cpp (the firing steps of a frame,
// `ShootWeapon`, `Shoot`), wsWeaponEmit.cpp (`EmitBullet`), wsWeaponMagazine.cpp (magazines,
// spare bullets, upgrades), wsWeaponReports.cpp (shot records and their reports), wsWeaponSounds.cpp
// (shot sounds and AI noise), wsWeaponShotParticles.cpp (the muzzle flash), wsWeaponAccuracy.cpp
// (accuracy and recoil), wsWeaponTweak.cpp (what the weapon tweak controller edits),
// wsWeaponFrame.cpp (the frame), wsWeaponView.cpp (the field of view, the scene's depth of field
// and the aim HUD pass), wsWeaponChange.cpp (a weapon change, the reset, the animated camera and
// the lock steering), wsWeaponSaveState.cpp (the save block), wsWeaponFPResources.cpp (the
// first-person resources it streams) and wsWeapon.cpp (making the weapon and who holds it). What the weapon asks of the player above it (controller, HUD, inventory)
// goes through WeaponPlayerHost.h; the recoil turns the owner's player controller directly.
//
// Names given to the setters (`SetEmitNodeName` and the like) are copied: a caller's temporary
// never leaves a dangling name behind. Hit objects are kept by id (ShootedBullet.h).
//
// Main thread, within the world's object pass.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Types.h"
#include "controllers/ActorAnimStates.h"
#include "controllers/ControllerWeapon.h"
#include "controllers/WeaponTweakSurface.h"
#include "foundation/math/Vector.h"
#include "objects/NoiseDescriptor.h"
#include "sound/Sound.h"
#include "weapons/BulletReceiver.h"
#include "weapons/ShootedBullet.h"
#include "weapons/WeaponDofBlend.h"
#include "weapons/WeaponFovBlend.h"
#include "weapons/WeaponRequests.h"
#include "weapons/wsItem.h"
#include "weapons/wsWeaponModeStack.h"

class CollidableObject;
class asAbstractAnimableObject;
class asAnimationMixer;
class csControllerActorPlayer;
class TransformObject;
class Sound;
class wsBullet;
class wsBulletTemplate;
class wsModeBase;
class wsWeaponMovement;

// The grip names of `eWeaponType` (how an actor holds a weapon, the "grip_type" key) in value
// order, null-terminated.
extern const char* const g_weapon_grip_names[];

// One item attached to a weapon (a hand grip, a launcher, a suppressor, a scope, a plain
// attachment), hanging on a node of the weapon's model.
struct wsBindedItem {
    wsItem* item = nullptr;  // owned by the weapon
    std::string pin;
    VECTOR3 offset{0.0f, 0.0f, 0.0f};
    uint32_t path_crc = 0;
    uint32_t pin_crc = 0;  // 0: no pin, the item hangs on the model's root
    bool hidden = false;
};

class wsWeapon : public wsItem, public ControllerWeapon, public wsBulletReceiver, public WeaponTweakSurface {
public:
    // Shots per second of a barrel whose definition names none.
    static constexpr float kDefaultRateOfFire = 15.0f;
    // Pellets a shot may emit ("emit_bullet_count" outside keeps the default).
    static constexpr int32_t kMaxEmitBulletCount = 64;
    // The default view field of view (60 degrees).
    static constexpr float kDefaultViewFov = 1.0471976f;

    // Barrel flag bits.
    static constexpr uint32_t BARREL_RELOAD_POSSIBLE = 0x1;
    static constexpr uint32_t BARREL_WAS_EMPTY = 0x2;
    static constexpr uint32_t BARREL_TRIGGER_RELEASED = 0x4;
    // Barrel mode bits.
    static constexpr uint32_t MODE_BULLET_ALWAYS_VISIBLE = 0x1;
    static constexpr uint32_t MODE_AUTO = 0x2;
    // Upgrade bits.
    static constexpr uint32_t UPGRADE_MAGAZINE_POSSIBLE = 0x1;
    static constexpr uint32_t UPGRADE_MAGAZINE_DONE = 0x2;
    static constexpr uint32_t UPGRADE_DAMAGE = 0x4;
    static constexpr uint32_t UPGRADE_RELOAD_SPEED = 0x8;

    // One barrel.
    struct WeaponData {
        bool last_shot = false;
        std::vector<int32_t> shoot_emitters;
        bool shot_particles_pending = false;
        float rate_of_fire = kDefaultRateOfFire;
        float shot_interval = 0.0f;
        float time_since_shot = 0.0f;
        uint32_t flags = BARREL_TRIGGER_RELEASED;
        int32_t magazine_capacity = 1;  // -1: no magazine, the count never runs down
        int32_t remaining = 0;
        std::string bullet_name;  // the bullet template's name; empty for none
        wsBulletTemplate* bullet_template = nullptr;
        int32_t emit_bullet_count = 1;
        std::string emit_node_name;
        bool auto_reload = true;
        std::string bullet_object_name;
        std::string shell_object_name;
        float bullet_show_delay = 0.0f;
        float bullet_hide_delay = 0.0f;
        uint32_t mode_flags = MODE_BULLET_ALWAYS_VISIBLE | MODE_AUTO;
        std::string switch_node_name;
        uint32_t switch_node_crc = 0;
        std::vector<uint32_t> bolt_nodes;
        float shot_node_hold = 0.0f;
        float bolt_delay = 0.0f;
        int32_t max_bullets_count = 0;  // -1: unlimited
        int32_t burst_length = 0;
        int32_t burst_counter = 0;
        int32_t saved_capacity = 0;
        VECTOR3 shoot_move{0.0f, 0.013f, 0.08f};
        VECTOR3 shake_max{0.4f, 0.4f, 0.12f};
        VECTOR3 shake_min{0.0f, 0.0f, 0.0f};
        float move_speed = 3.75f;
        float up_start_time = 0.6f;
        float up_speed = 1.0f;
        float aim_shake_ratio = -1.0f;
        float handgrip_shake_ratio = -1.0f;
        float aim_up_ratio = -1.0f;
        float handgrip_up_ratio = -1.0f;
        float aim_move_ratio = -1.0f;
        float handgrip_move_ratio = -1.0f;
        float fire_held_time = 0.0f;
        float bullet_damage = -1.0f;
        float damage_multiplier = 1.0f;
        float reload_speed_multiplier = 1.0f;
        uint32_t upgrade_flags = UPGRADE_MAGAZINE_POSSIBLE;

        bool IsAuto() const { return (mode_flags & MODE_AUTO) != 0; }
        bool IsTriggerReleased() const { return (flags & BARREL_TRIGGER_RELEASED) != 0; }
        void SetFlag(uint32_t flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); }
        bool HasRound() const { return remaining > 0 || magazine_capacity == -1; }
    };

    wsWeapon();
    ~wsWeapon() override;
    wsWeapon(const wsWeapon&) = delete;
    wsWeapon& operator=(const wsWeapon&) = delete;

    // ---- The object chain
    const char* getObjTypeName() override { return "wsWeapon"; }
    // The request word for an empty magazine, both shot intervals from the rates, the item part.
    void Initialize() override;
    // A weapon lying in the world runs the item's advance; a held one its frame (wsWeaponFrame.cpp).
    void AdvanceTime(float seconds) override;
    void ParseXMLElement(XMLElement* root) override;
    void Play2DSound(int slot) override;
    uint32_t Play3DSound(int slot, VECTOR3& position) override;
    void MakeNoise(int kind) override;

    // ---- ControllerWeapon (what the actor controller asks of the weapon it fires)
    int32_t Shoot(float spread, bool barrel1, bool ignoreEmpty, CollidableObject* target, int32_t part, VECTOR3* origin,
                  VECTOR3* direction) override;
    bool Reload(bool barrel1) override;
    void FillMagazine() override;
    int32_t GetRemainingBullets(int32_t barrel) override;
    uint32_t GetItemType() override { return uint32_t(wsItem::GetItemType()); }
    const char* GetTextName() override { return wsItem::GetTextName(); }
    // Whether the attachment slot holds an item.
    bool GetSpecialAttachment(int32_t attachment) override { return GetAttachmentSlot(attachment) != -1; }
    BaseObject* GetObject() override { return this; }
    WeaponTweakSurface* GetTweakSurface() override { return this; }
    // The player was hit: the camera node plays the hit clip ("hit_low" for a low hit).
    void PlayHitAnimation(const char* name, bool low) override
    {
        if (low) PlayLowHitAnimation();
        else PlayHitAnimation(name);
    }
    void ResetHeldWeapon() override { ResetWeapon(false, false, true); }
    void HideHeldWeapon() override { Hide(); }
    void ShowHeldWeapon() override { Show(false); }
    void PlayBulletTimeShot() override { PlayBulletTimeShootSound(); }
    void ApplyViewFovThisFrame() override { AddFovThisFrame(GetFov()); }
    int32_t GetGripTypeId() override { return int32_t(m_grip_type); }
    // The player controller's questions about the modes, the aim assistance, the effective range,
    // the last shot and the kick (wsWeaponControllerAnswers.cpp).
    bool IsAiming() override;
    bool IsScopeAiming() override;
    bool IsReloading() override;
    bool IsLockAiming() override;
    bool IsInModeType(int32_t mode) override;
    float GetAutoAimDistance() override { return m_auto_aim_dist; }
    float GetESRDistance() override;
    float GetLastShotTimer() override { return m_last_shot_time; }
    float GetKickFovOffset() override { return m_kick_fov; }
    void ChangeLockedTarget(float x, float y) override;

    // ---- WeaponTweakSurface (wsWeaponTweak.cpp). Item attachments come with the inventory's
    // items: until then a weapon has no item offsets.
    bool IsTweakAiming() override { return IsAiming(); }
    bool IsTweakMounted() override { return m_mounted; }
    int32_t GetTweakModeCount() override { return int32_t(m_modes.GetModes().size()); }
    int32_t FindTweakMode(const char* name) override;
    const char* GetTweakModeName(int32_t mode) override;
    void PlayTweakAnimation(int32_t mode) override;
    int32_t GetTweakItemOffsetCount() override { return 0; }
    const char* GetTweakItemName(int32_t /*index*/) override { return nullptr; }
    bool GetTweakVector(WeaponTweakSurface::Vector which, int32_t index, VECTOR3& out) override;
    void SetTweakVector(WeaponTweakSurface::Vector which, int32_t index, const VECTOR3& value) override;
    float GetTweakModelFov() override { return wsItem::GetModelFov(); }
    void SetTweakModelFovDegrees(float degrees) override;

    // ---- wsBulletReceiver
    // One pellet of shot `shotId` ended: every pending record of that shot gets the hit.
    void SetBulletHit(uint32_t shotId, uint32_t hitObjectId, const VECTOR3& position, bool dead) override;
    float GetBotAccuracyDecay() override { return m_bot_accuracy_decay; }
    // Also what the player controller reads for its movable reticule.
    float GetModelFov() override { return wsItem::GetModelFov(); }

    // ---- Definition (wsWeaponDefinition*.cpp): setters and getters of the keys
    void SetRateOfFire(float rate) { SetRateOfFireOf(m_barrels[0], rate); }
    void SetRateOfFire2(float rate) { SetRateOfFireOf(m_barrels[1], rate); }
    float GetRateOfFire() const { return m_barrels[0].rate_of_fire; }
    float GetRateOfFire2() const { return m_barrels[1].rate_of_fire; }
    void SetBullet(const char* name) { SetBulletOf(m_barrels[0], name); }
    void SetBullet2(const char* name) { SetBulletOf(m_barrels[1], name); }
    const char* GetBulletName() const { return NameOrNull(m_barrels[0].bullet_name); }
    const char* GetBulletName2() const { return NameOrNull(m_barrels[1].bullet_name); }
    wsBulletTemplate* GetBulletTemplate(bool barrel1) const { return Barrel(barrel1).bullet_template; }
    void SetMagazineCapacity(int32_t capacity) { SetMagazineCapacityOf(m_barrels[0], capacity); }
    void SetMagazineCapacity2(int32_t capacity) { SetMagazineCapacityOf(m_barrels[1], capacity); }
    int32_t GetMagazineCapacity() const { return m_barrels[0].magazine_capacity; }
    int32_t GetMagazineCapacity2() const { return m_barrels[1].magazine_capacity; }
    void SetMaxBulletsCount(int32_t count) { m_barrels[0].max_bullets_count = count; }
    void SetMaxBulletsCount2(int32_t count) { m_barrels[1].max_bullets_count = count; }
    int32_t GetMaxBulletsCount() const { return m_barrels[0].max_bullets_count; }
    int32_t GetMaxBulletsCount2() const { return m_barrels[1].max_bullets_count; }
    // Counts outside 1..kMaxEmitBulletCount are refused (the count stays).
    bool SetEmitBulletCount(int32_t count) { return SetEmitBulletCountOf(m_barrels[0], count); }
    bool SetEmitBulletCount2(int32_t count) { return SetEmitBulletCountOf(m_barrels[1], count); }
    int32_t GetEmitBulletCount() const { return m_barrels[0].emit_bullet_count; }
    int32_t GetEmitBulletCount2() const { return m_barrels[1].emit_bullet_count; }
    void SetEmitNodeName(const char* name) { m_barrels[0].emit_node_name = NameOrEmpty(name); }
    void SetEmitNodeName2(const char* name) { m_barrels[1].emit_node_name = NameOrEmpty(name); }
    const char* GetEmitNodeName(bool barrel1) const { return NameOrNull(Barrel(barrel1).emit_node_name); }
    // Also names the emit node.
    void SetBulletObjectName(const char* name) { SetBulletObjectNameOf(m_barrels[0], name); }
    void SetBulletObjectName2(const char* name) { SetBulletObjectNameOf(m_barrels[1], name); }
    const char* GetBulletObjectName(bool barrel1) const { return NameOrNull(Barrel(barrel1).bullet_object_name); }
    void SetShellObjectName(const char* name) { m_barrels[0].shell_object_name = NameOrEmpty(name); }
    void SetShellObjectName2(const char* name) { m_barrels[1].shell_object_name = NameOrEmpty(name); }
    const char* GetShellObjectName(bool barrel1) const { return NameOrNull(Barrel(barrel1).shell_object_name); }
    void SetSwitchNodeName(const char* name) { SetSwitchNodeNameOf(m_barrels[0], name); }
    void SetSwitchNodeName2(const char* name) { SetSwitchNodeNameOf(m_barrels[1], name); }
    uint32_t GetSwitchNodeCRC(bool barrel1) const { return Barrel(barrel1).switch_node_crc; }
    void AddBoltNodeName(const char* name) { AddBoltNodeNameOf(m_barrels[0], name); }
    void AddBoltNodeName2(const char* name) { AddBoltNodeNameOf(m_barrels[1], name); }
    // A first-person (third-person) emitter on the pin whose id joins the shoot emitters of barrel
    // 1 (`secondary`) or 0; the id, or -1 when no emitter was made.
    int AddShootEmitter(const char* path, const char* pin, bool secondary);
    int AddShootEmitter3(const char* path, const char* pin, bool secondary);
    void SetAutoMode(bool on) { SetModeFlag(m_barrels[0], MODE_AUTO, on); }
    void SetAutoMode2(bool on) { SetModeFlag(m_barrels[1], MODE_AUTO, on); }
    bool GetAutoMode() const { return m_barrels[0].IsAuto(); }
    bool GetAutoMode2() const { return m_barrels[1].IsAuto(); }
    void SetAutoReload(bool on) { m_barrels[0].auto_reload = on; }
    void SetAutoReload2(bool on) { m_barrels[1].auto_reload = on; }
    bool GetAutoReload() const { return m_barrels[0].auto_reload; }
    bool GetAutoReload2() const { return m_barrels[1].auto_reload; }
    void SetBulletAlwaysVisible(bool on) { SetModeFlag(m_barrels[0], MODE_BULLET_ALWAYS_VISIBLE, on); }
    void SetBulletAlwaysVisible2(bool on) { SetModeFlag(m_barrels[1], MODE_BULLET_ALWAYS_VISIBLE, on); }
    void SetBurstBulletCnt(int32_t count) { m_barrels[0].burst_length = count; }
    void SetBurstBulletCnt2(int32_t count) { m_barrels[1].burst_length = count; }
    int32_t GetBurstBulletCnt() const { return m_barrels[0].burst_length; }
    int32_t GetBurstBulletCnt2() const { return m_barrels[1].burst_length; }
    void SetTwoHandsWeapon(bool on) { m_two_hands = on; }
    bool IsTwoHandsWeapon() const { return m_two_hands; }
    void SetHiddenCursor(bool on) { m_hidden_cursor = on; }
    bool GetHiddenCursor() const { return m_hidden_cursor; }
    void SetMountedWeapon(bool on) { m_mounted = on; }
    bool IsMountedWeapon() const { return m_mounted; }
    void SetShootCloseCombat(bool on) { m_shoot_close_combat = on; }
    bool IsShootCloseCombat() const { return m_shoot_close_combat; }
    void SetHasBayonet(bool on) { m_has_bayonet = on; }
    bool GetHasBayonet() const { return m_has_bayonet; }
    void SetQuickReload(bool on) { m_quick_reload = on; }
    bool GetQuickReload() const { return m_quick_reload; }
    bool GetSwitchIfZeroAmmo() const { return m_switch_if_zero_ammo; }
    bool IsAimEnabled() const { return m_aim_enabled; }
    void SetAccuracy(float accuracy) { m_accuracy = accuracy; }
    float GetAccuracy() const { return m_accuracy; }
    void SetAimAccuracy(float accuracy) { m_aim_accuracy = accuracy; }
    float GetAimAccuracy() const { return m_aim_accuracy; }
    void SetGrenadeBindTime(float seconds) { m_grenade_bind_time = seconds; }
    float GetGrenadeBindTime() const { return m_grenade_bind_time; }
    uint32_t GetGrenadeBindPin() const { return m_grenade_bind_pin; }
    void SetBotAccuracy(float accuracy) { m_bot_accuracy = accuracy; }
    float GetBotAccuracy() const { return m_bot_accuracy; }
    void SetBotAccuracyDecay(float decay) { m_bot_accuracy_decay = decay; }
    void SetBotAccuracyEffectiveDistance(float distance) { m_bot_accuracy_effective_distance = distance; }
    float GetBotAccuracyEffectiveDistance() const { return m_bot_accuracy_effective_distance; }
    float GetAutoAimDist() const { return m_auto_aim_dist; }
    float GetRailModeKickFovDuration() const { return m_kick_fov_duration; }
    float GetRailModeKickFovAmplitude() const { return m_kick_fov_amplitude; }
    float GetSkillshootTimeBetweenShots() const { return m_skillshoot_time_between_shots; }
    float GetSkillshootReloadDuration() const { return m_skillshoot_reload_duration; }
    float GetSkillshootDamageMultiplyer() const { return m_skillshoot_damage_multiplier; }
    const VECTOR3& GetMountedOffset() const { return m_mounted_offset; }
    const VECTOR3& GetMountedCamOffset() const { return m_mounted_cam_offset; }
    // Offsets other code drives and reads (the weapon itself does not use them).
    static constexpr int32_t kCornerCount = 4;
    VECTOR3& GetHitOffset() { return m_hit_offset; }
    VECTOR3& GetHitRotOffset() { return m_hit_rot_offset; }
    // Corner `index` (0 to 3); any other index gets a spare that reads zero, so that a write
    // through it lands on no corner.
    VECTOR3& GetCornerOffset(int32_t index) { return CornerOf(m_corner_offsets, index); }
    VECTOR3& GetCornerRotOffset(int32_t index) { return CornerOf(m_corner_rot_offsets, index); }
    eWeaponType GetGripType() const { return m_grip_type; }
    const NoiseDescriptor& GetNoiseShoot() const { return m_shot_noise; }
    const NoiseDescriptor& GetNoiseReload() const { return m_reload_noise; }
    SoundList& GetBulletTimeShootSounds() { return m_bullet_time_shoot_sounds; }
    SoundList& GetBulletTimeReloadSounds() { return m_bullet_time_reload_sounds; }
    // The light-gun resources ("special_hidden"); empty when the definition names none.
    const std::string& GetSpecialFPMeshPath() const { return m_special_fp_mesh; }
    const std::string& GetSpecialAnimationDescriptor() const { return m_special_anim_desc; }
    const std::string& GetSpecialSoundDescriptor() const { return m_special_sound_desc; }
    float GetBulletSpeed() const;
    bool GetBulletBallistic() const;
    float GetESRDistance() const;
    float GetBulletTrophyIntegrity(bool barrel1) const;
    const WeaponData& GetBarrel(bool barrel1) const { return Barrel(barrel1); }
    WeaponData& GetBarrel(bool barrel1) { return m_barrels[barrel1 ? 1 : 0]; }

    // ---- The empty-fire click, loaded once for every weapon
    static void SetEmptyWeaponFireSoundPath(const char* path);
    static const std::string& GetEmptyWeaponFireSoundPath() { return s_empty_weapon_fire_sound_path; }
    // Loads the click when a path is set and it is not loaded yet (the game core's start-up).
    static void LoadEmptyWeaponFireSound();
    static void DestroyEmptyWeaponFireSound() {}
    static Sound* GetEmptyWeaponFireSound() { return s_empty_weapon_fire_sound; }
    // Forgets the click and its path, the shared shot-sound time and the defence's working values
    // (tests, shutdown).
    static void ResetStatics();

    // ---- Modes (wsWeaponModes.cpp)
    void PushWeaponMode(wsModeBase* mode) { m_modes.Push(mode); }
    void PopWeaponMode() { m_modes.Pop(); }
    void ProcessModeChange() { m_modes.ProcessModeChange(); }
    bool IsWeaponModeOnStack(wsModeBase* mode) const { return m_modes.IsOnStack(mode); }
    wsModeBase* GetActiveMode() const { return m_modes.GetActiveMode(); }
    uint32_t GetActiveModeType() const { return m_modes.GetCurrentModeType(); }
    void SetMode(uint32_t type) { m_modes.SetCurrentModeType(type); }
    uint32_t GetPushWeaponModeType() const { return m_modes.GetPushWeaponModeType(); }
    wsModeBase* GetNextMode() const { return m_modes.GetNextMode(); }
    float GetNextModeFOV() const;
    wsModeBase* GetMode(uint32_t type) const { return m_modes.GetMode(type); }
    wsModeBase* GetModeAim() const { return m_modes.GetMode(WS_WM_AIM); }
    wsModeBase* GetModeLock() const { return m_modes.GetMode(WS_WM_LOCK); }
    bool StartMode(uint32_t type);
    // Both replace a listed mode of the same type in its place (else append); `AddWeaponMode`
    // always appends.
    wsModeBase* AddMode(const char* name) { return m_modes.AddMode(name, this); }
    wsModeBase* AddMode(std::unique_ptr<wsModeBase> mode) { return m_modes.AddMode(std::move(mode), this); }
    wsModeBase* AddWeaponMode(std::unique_ptr<wsModeBase> mode) { return m_modes.AddWeaponMode(std::move(mode), this); }
    wsWeaponModeStack& GetModeStack() { return m_modes; }
    // Blends the first-person model to the offsets of the first mode of that type over `seconds`
    // (the inventory's weapon movement; without such a mode, back to the weapon's own offsets)
    // and records the request.
    void ChangeOffset(float seconds, uint32_t type);
    // Whether that blend still has time left (never while the weapon tweak holds a mode).
    bool InterpolatingOffset() const;
    struct OffsetBlend {
        float seconds = 0.0f;
        uint32_t type = 0;
        VECTOR3 position{0.0f, 0.0f, 0.0f};
        VECTOR3 rotation{0.0f, 0.0f, 0.0f};
    };
    const OffsetBlend& GetOffsetBlend() const { return m_offset_blend; }
    bool IsAiming() const;
    bool IsScopeAiming() const;
    bool IsHiddenAim() const;
    bool IsLockAiming() const;
    // The aim button works: "aim_enabled", not mounted, a local player who does not sprint.
    bool CanAim() const;
    // Whether the crosshair is hidden; `withMode` lets the active mode's hidden weapon hide it.
    bool IsHiddenCursor(bool withMode) const;
    bool CanChangeWeapon() const { return true; }

    // ---- The view (wsWeaponView.cpp)
    // Blends the view field of view to `to` over `seconds` (not restarted towards its target).
    void ChangeFOV(float to, float seconds);
    const WeaponFovBlend& GetFovBlend() const { return m_fov_blend; }
    // The renderer's depth of field becomes the level's own (defaults when it has none).
    void StoreSceneDOF();
    // The weapon's depth-of-field targets become the level's; `keepCurrent` leaves the current
    // values to blend there.
    void SetSceneDOF(bool keepCurrent);
    // What the modes blend the scene's depth of field to.
    void SetDOFTarget(float start, float end, float intensity);
    const WeaponDofBlend& GetDofBlend() const { return m_dof; }
    WeaponDofBlend& GetDofBlend() { return m_dof; }
    // The level's depth of field, kept while weapons change it.
    static float s_scene_dof_start;
    static float s_scene_dof_end;
    static float s_scene_dof_intensity;
    // The default field of view and the level's depth of field back in force (respawn, a hit,
    // the orbit camera).
    static void ResetWeaponEffects();
    // The world's render pass: the world player's active weapon's mode draws its HUD.
    static void Render();

    // ---- Changes and resets (wsWeaponChange.cpp)
    // The change mode's change is complete: the view back to default, the inventory switches
    // (entry `index`, else a usable weapon, else the next or previous item) and this weapon resets.
    void ChangeWeapon(bool forward, int32_t index, bool usable);
    void ResetWeapon(bool resetOffset, bool blendFov, bool clearShots);
    void StartAnimatedCamera();
    void StopAnimatedCamera();
    // The player's look input steers the lock mode to the next target (ChangeLockedTarget, with
    // the controller's answers above); one switch per push of the stick (a latch per axis).
    // The latches back to rest (tests, a new level).
    static void ResetLockLatches();

    // ---- Lying in the world, taken, dropped, destroyed (wsWeaponPickUp.cpp)
    // A new weapon of this one's kind lying in the world (a spawner's copy of its prototype), with
    // this one's attachments and rounds (a multiplayer game's "weapon_RPG7" with exactly one).
    wsItem* CreateCopyItem(const VECTOR3& position, const QUAT& rotation, const VECTOR3& velocity, Actor* actor,
                           bool network) override;
    // Whether the actor's active weapon is striking or reloading (it cannot pick up then).
    bool IsPickupItemBlocked(Actor* actor) override;
    // The actor touches or takes the weapon (always true): a second weapon of a kind the actor
    // has stays lying while he carries its full count of rounds (unless it must be picked up);
    // a new kind is taken through the pick-up mode of the actor's weapon when it has one (the
    // weapon is put away first), else at once.
    bool PickUpItem(Actor* actor) override;
    // A dropped weapon leaves its shots, offsets and modes behind (then falls as every item).
    void DropFPItem(const VECTOR3& position, const QUAT& rotation, const VECTOR3& velocity, Actor* actor) override;
    // The world player's weapon-drop sound where a dropped weapon lands (not for a spawner's).
    void PlayGroundCollideSound(VECTOR3 position) override;
    // Once: the object's destruction, then the inventory's (the gun its owner mans takes it).
    void DoDestruct(DamageInfo& hit) override;

    // ---- The save block (wsWeaponSaveState.cpp)
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using wsItem::SaveState;
    // The catalogue indices of the attached items (the attachments write them; a load reads them
    // into the loaded indices, which `SpawnAfterLoadState` attaches).
    std::vector<int32_t>& GetAttachmentIndices() { return m_attachment_indices; }
    const std::vector<int32_t>& GetLoadedBindedItems() const { return m_loaded_attachments; }
    // A loaded weapon that lay in the world lies there again, as its save left it, with the
    // attachments its save named.
    void SpawnAfterLoadState() override;

    // ---- First-person resources (wsWeaponFPResources.cpp): the item's model and clips and the
    // light-gun set, streamed together in the weapon's load group
    void LoadFPResources(uint32_t group) override;
    void ReleaseFPResources() override;
    // A new temporary group of the weapon stream, the package named after the template.
    uint32_t GetLoadGroup() override;
    int GetNeededResourcesToLoadCount() override;
    // In light-gun play the light-gun model and clips when there are any.
    MeshFile* GetFPMesh() override;
    SPtrReference<asAnimationDescriptor> GetAnimationDescriptor() override;

    // ---- Requests
    uint32_t GetRequests() const { return m_requests; }
    void SetRequest(uint32_t bits) { m_requests |= bits; }
    void ClearRequests() { m_requests = 0; }

    // ---- The firing steps of a frame (wsWeaponFiring.cpp), called by the frame at their places
    // Both barrels' time since shot grows (every owner).
    void AdvanceShotTimers(float dt);
    // Whether fire is held back this frame (a friendly actor aimed at, a no-shoot mesh) and
    // whether the owner sprints.
    void UpdateHoldFire();
    // The request word to the modes: the close-combat swap, the offer, the active mode's advance
    // and, for the active weapon, the stack change.
    void RunModes(float dt);
    // Burst continuation, delayed automatic reload, fire and automatic reload when empty.
    void RunFiringSteps(float dt);
    // Reports every complete shot record to the game rules (local players).
    void ReportShots();
    // The last shot time grows while counting; past 10 s it stops counting (local players).
    void AdvanceLastShotTime(float dt);
    // One frame of held fire on one barrel.
    void ShootWeapon(float dt, bool barrel1);
    bool IsShootBlockedByAnimation();
    bool IsShooting() const;
    bool IsFireHeldBack() const { return m_hold_fire; }
    bool IsOwnerSprinting() const { return m_owner_sprints; }
    int32_t GetEmptyClickCount() const { return m_empty_clicks; }
    int32_t GetReloadRequestCount() const { return m_reload_requests; }

    // ---- Bullets (wsWeaponEmit.cpp)
    // The pellets of one shot from the template; the last bullet, null when none was made.
    wsBullet* EmitBullet(wsBulletTemplate* bullet_template, float spread, WeaponData* data, const VECTOR3* origin,
                         const VECTOR3* direction, bool advanceNow);

    // Pellets of a shot that fly with the shot's accuracy: all of a local player's, half of
    // anyone else's when there are several (the rest fly straight).
    static int32_t GetAccuratePelletCount(int32_t pellets, bool localPlayer)
    {
        return localPlayer ? pellets : (pellets > 1 ? pellets / 2 : pellets);
    }

    // ---- Magazines (wsWeaponMagazine.cpp)
    void SetRemainingBullets(int32_t barrel, int32_t count);
    void TakeBullets(int32_t count, bool barrel1) { GetBarrel(barrel1).remaining = count; }
    bool CheckReload(bool barrel1);
    void TakeMagazine(bool barrel1);
    void ReloadBullets(int32_t count, bool barrel1, bool flag);
    void ReloadWeapon(bool barrel1, bool force);
    bool IsReloading() const;
    bool IsCompleteEmpty() const;
    void upgradeDamage(float multiplier);
    void upgradeReloadSpeed(float multiplier);
    // 0 done, 1 already upgraded, 2 not upgradable.
    int32_t upgradeMagazineCapacity(int32_t rounds);
    bool isMagazineCapacityUpgraded() const { return (m_barrels[0].upgrade_flags & UPGRADE_MAGAZINE_DONE) != 0; }
    // The stored upgrade flag of barrel 0 (a weapon carried over from a stored inventory).
    void setMagazineCapacityUpgraded(bool on)
    {
        m_barrels[0].upgrade_flags =
            on ? (m_barrels[0].upgrade_flags | UPGRADE_MAGAZINE_DONE) : (m_barrels[0].upgrade_flags & ~UPGRADE_MAGAZINE_DONE);
    }
    void BonusClipUpgrade(bool on);

    // ---- Shot records (wsWeaponReports.cpp)
    const std::vector<std::unique_ptr<ShootedBullet>>& GetPendingShots() const { return m_pending_shots; }
    uint32_t GetShotCounter() const { return m_shot_counter; }
    // Deletes every pending record and restarts the shot ids at 0.
    void ClearShots();
    bool GetShootHit() const { return m_shoot_hit; }
    void SetShootHit(bool hit) { m_shoot_hit = hit; }
    float GetLastShootTime() const { return m_last_shot_time; }
    // A strike that hit counts as a shot for the time since the last one.
    void SetLastShootTime(float seconds) { m_last_shot_time = seconds; }
    void EnableShooting() { m_shooting_enabled = true; }
    void DisableShooting() { m_shooting_enabled = false; }
    bool IsShootingEnabled() const { return m_shooting_enabled; }
    void PlayBulletTimeShootSound();
    void PlayBulletTimeReloadSound();

    // ---- Accuracy and recoil (wsWeaponAccuracy.cpp)
    // The accuracy of the next shot; `distance` is the AI shooter's distance to its aim point.
    float GetActualAccuracy(float distance);
    const VECTOR3& GetKickCamRot() const { return m_kick_rotation; }
    const VECTOR3& GetKickCamOffset() const { return m_kick_offset; }
    float GetKickFovAdd() const { return m_kick_fov; }
    // The recoil step of one frame (local players): the model kick, the shake written into the
    // owner's player controller as its camera kick angles and, for automatic fire, the view climb.
    void KickOffset(float dt);
    void UpdateFovKick(float dt);
    bool IsHandGripMode() const { return m_handgrip; }
    void SetHandGripMode(bool on) { m_handgrip = on; }

    // ---- Animations (wsWeaponAnim*.cpp). Names are looked up in the inventory's weapon mixer;
    // the hand-grip stance ("hg_") and a launcher ("gla_") choose variants when the mixer has them.
    // The mixer that plays: the item's own without an inventory, the inventory's weapon mixer for
    // a local player in first person (or third-person combat), else the owner actor's.
    asAnimationMixer* GetAnimationMixer() override;
    asAbstractAnimableObject* GetAnimableObject() override;
    // The name a request for `name` plays: the variant when the weapon mixer has it, else `name`.
    std::string ChooseAnimationName(const char* name) const;
    // "hg_", "gla_" or empty.
    const char* GetVariantPrefix() const;
    bool PlayAnimation(int32_t layer, const char* name, float blend, float speed);
    using wsItem::PlayAnimation;
    bool PlayAnimationNoHG(int32_t layer, const char* name);
    int32_t GetAnimationIndex(const char* name) const;
    bool IsPlayingAnimation(const char* name) const;
    // Plays `name` stretched to about `duration` seconds (0: the clip's blend time).
    bool PlayOneFrameAnimation(const char* name, float duration);
    // The speed that stretches a clip of `length` to about `duration` (see `PlayOneFrameAnimation`).
    static float OneFrameSpeed(float length, float duration, float blendTime, bool described);
    bool IsPlayingShot() const;
    bool IsIdlePlaying() const;
    bool IsIdleLongPlaying() const;
    bool IsSlavePlaying(bool withShots) const;
    float GetRemainingAnimTime();
    bool IsItemLinkedAnim() const { return m_item_linked_anim; }
    // The idle cycle (mode type 0 only): a long idle, then three to five short ones, 7 to 11 s
    // apart; short only while a hostile actor is near.
    void IdleWeapon(float dt, bool shortOnly);
    void ResetIdleTime();
    void ResetIdleLongTime();
    float GetIdleTimer() const { return m_idle_timer; }
    int32_t GetIdleLongCountdown() const { return m_idle_long_countdown; }
    // The name `IdleWeapon` plays once its timer ran out.
    const char* ChooseIdleName(bool shortOnly);
    // The resting pose of the current mode.
    void Default(bool mayInterrupt);
    // Drawn again after a change or a cut-scene: the rounds, mode type 0, the "show" clip.
    void Show(bool storeDof);
    using wsItem::Show;
    // Put away: plays the put-away clip of the moment (the object's hiding, for a weapon).
    void Hide() override;
    // The name `Hide` plays (clears the last-shot flag when it takes "hide_last"); null when the
    // obstacle mode plays its put-away.
    const char* ChooseHideName();
    void PlayShoot(bool barrel1);
    void PlayShootNodeAnimations(int32_t index, bool barrel1);
    void StopShootNodeAnimations(bool barrel1);
    void PlayNodeAnimation(uint32_t node, const char* animation);
    void PlayNodeAnimation(const char* node, const char* animation);
    void StopNodeAnimation(uint32_t node);
    void StopNodeAnimation(const char* node);
    void PlayBoltAnimations(bool barrel1);
    void AdvanceBoltAnimations(float dt);
    void UpdateBoltAnimations(float delay, bool barrel1) { GetBarrel(barrel1).bolt_delay = delay; }
    void PlayHitAnimation(const char* animation);
    void PlayLowHitAnimation();
    bool IsHitAnimation() const { return m_hit_anim_time > 0.0f; }
    float GetHitAnimationTime() const { return m_hit_anim_time; }
    // Attached items replay the weapon's current clip (animated ones).
    void PlayItemsAnimation();

    // ---- Attachments (wsWeaponAttach*.cpp). Five slots by attachment type: 0 plain, 1 hand grip,
    // 2 grenade launcher, 3 suppressor, 4 scope; each names the index in the attachment list of
    // the last item of that type, -1 none.
    static constexpr int32_t kAttachmentSlotCount = 5;
    static constexpr int32_t kLauncherSlot = 2;
    static constexpr int32_t kSuppressorSlot = 3;
    // A two-handed weapon's barrel that shot this recently still plays its arm animation.
    static constexpr float kTwoHandShotTime = 0.5f;
    // The slot an item of `type` takes: types outside the five attach as plain attachments.
    static int32_t AttachmentSlotOf(int32_t type);
    // The CRC-32 of an item path after `NormalizePath` (other slashes and case alike).
    static uint32_t AttachmentPathCrc(const char* path);
    const std::vector<wsBindedItem>& GetBindedItems() const { return m_attachments; }
    int32_t GetAttachmentSlot(int32_t slot) const;
    wsBindedItem* GetSpecialAttachmentItem(uint32_t slot);
    VECTOR3* GetItemOffset(int32_t index);
    // Takes `item` (made with this weapon as owner) as an attachment on `pin`; a second hand grip,
    // launcher or scope replaces the first. A launcher gives barrel 1 its defaults. The record, or
    // null for a null item.
    wsBindedItem* AttachItem(wsItem* item, const char* path, const char* pin, const VECTOR3& offset);
    // Destroys every attached item and empties the slots.
    void RemoveBindedItems();
    // Attachments by item file and pin (wsWeaponAttachCatalogue.cpp). The public entry attaches
    // nothing; `AddItemFnc` attaches (the same file and pin give the item already attached) and
    // answers null when the item's template cannot be made.
    wsItem* AddItem(const char* path, const char* pin, const VECTOR3& offset);
    wsItem* AddItemFnc(const char* path, const char* pin, const VECTOR3& offset);
    // The whole set from indices into the weapon's flattened catalogue equipment (others are
    // skipped), and back (appended to `indices`); false without the catalogue or the weapon's
    // entry, and then nothing changes.
    bool AddBindedItems(const std::vector<int32_t>& indices);
    bool CollectBindedItems(std::vector<int32_t>& indices);
    // After the item's own step: the flash of a shot fired this frame, the emitters on their pins,
    // and the attached items on theirs.
    void AfterAdvanceTime() override;
    // Starts the barrel's shoot emitters at their pins (wsWeaponShotParticles.cpp); `realTime`
    // runs them on the real clock.
    void EmitShootParticles(bool barrel1, bool realTime);

    // Frees the idle query's scratch list (the temporary lists' teardown).
    static void DestroyIdleScratch();
    // Shows or hides the render block of that mesh object (the round, the shell).
    void SetBulletObjectVisible(const char* object, bool visible);

    // ---- Who holds the weapon
    bool IsOwnerLocalPlayer() const;
    bool IsOwnerPlayer() const;
    // Whether the owner's inventory holds this weapon as its active item (true without an
    // inventory: the weapon is then its owner's only one).
    bool IsActiveWeapon() const;
    // Spare bullets of the barrel's kind the owner carries (none without an inventory).
    virtual int32_t GetSpareBullets(bool barrel1) const;

    // Shared by all weapons: world time of the last 3-D shot sound.
    static float s_last_shot_time;
    static void InitLastShotTime() { s_last_shot_time = 0.0f; }

protected:
    // The owner's controller is asked to fire one shot (it calls `Shoot` back); true when a shot
    // went off.
    virtual bool AskOwnerToShoot(bool barrel1);
    // What the owner's controller aims at (a friendly actor or a no-shoot mesh holds fire back);
    // null when nothing.
    virtual TransformObject* GetOwnerAimedObject();
    virtual bool IsOwnerSprintingNow();
    // The owner's player controller's velocity (the crosshair spread of its frame); 0 without one.
    virtual float GetOwnerSpeed();
    // The position of an emit node on the weapon's animable object; false without the node.
    virtual bool FindEmitNode(uint32_t node, VECTOR3& position);
    // Whether the ray from the owner's camera to the muzzle hits something (the muzzle is inside a
    // wall: the bullet keeps the position its aim gave it).
    virtual bool IsMuzzleInWall(const VECTOR3& muzzle, bool ballistic);
    // The owner's camera position (the shot report's position); the owner's position without one.
    VECTOR3 GetOwnerCameraPosition() const;
    // The owner's team; 0 without an actor owner.
    uint32_t GetOwnerTeam() const;
    // Whether an actor hostile to the owner stands within the idle's box around it (5 m along
    // each horizontal axis, from 0.5 m below to 2 m above the owner's position).
    virtual bool IsHostileActorNear();
    void JoinFPResourceLoads() override;

private:
    friend class wsWeaponDefinitionParser;
    // Light-gun play: the console controls, or the weapon's controller is a light gun.
    bool IsLightGunPlay() const;

    const WeaponData& Barrel(bool barrel1) const { return m_barrels[barrel1 ? 1 : 0]; }
    // The rounds a magazine took leave the owner's inventory.
    void TakeSpareBullets(bool barrel1, int32_t count);
    static const char* NameOrNull(const std::string& name) { return name.empty() ? nullptr : name.c_str(); }
    static std::string NameOrEmpty(const char* name) { return name ? std::string(name) : std::string(); }
    static void SetModeFlag(WeaponData& data, uint32_t flag, bool on)
    {
        data.mode_flags = on ? (data.mode_flags | flag) : (data.mode_flags & ~flag);
    }
    static void SetRateOfFireOf(WeaponData& data, float rate);
    static void SetBulletOf(WeaponData& data, const char* name);
    static void SetMagazineCapacityOf(WeaponData& data, int32_t capacity);
    static bool SetEmitBulletCountOf(WeaponData& data, int32_t count);
    static void SetBulletObjectNameOf(WeaponData& data, const char* name);
    static void SetSwitchNodeNameOf(WeaponData& data, const char* name);
    static void AddBoltNodeNameOf(WeaponData& data, const char* name);
    int AddShootEmitterFnc(const char* path, const char* pin, bool secondary, bool firstPerson);
    // The definition's shoot emitter: the one the item's keys made on the pin from the same path,
    // else a new one.
    int ListShootEmitterFnc(const char* path, const char* pin, bool secondary, bool firstPerson);
    int ListShootEmitterId(int id, bool secondary);

    // Firing helpers (wsWeaponFiring.cpp).
    void ContinueBursts();
    void RunDelayedAutoReload(float dt);
    void RunFire(float dt);
    void RunAutoReload();
    void FireEmpty(bool barrel1);
    bool IsIntervalPassed(const WeaponData& data) const;
    bool ShootAsRemoteOrAI(WeaponData& data, float spread, const VECTOR3* origin, const VECTOR3* direction);
    bool ShootAsLocalPlayer(WeaponData& data, bool ignoreEmpty, float spread);
    void NotifyOwnerOfShot(wsBullet* last);
    void PushChangeMode();
    // Recoil helpers (wsWeaponAccuracy.cpp).
    void KickOffsetDumpening(float dt);
    void KickCamDumpening(float dt);
    // The owner's controller when it is a player controller; null otherwise.
    csControllerActorPlayer* GetOwnerPlayerController() const;
    // Whether the world player's camera looks less steeply up than the view climb allows.
    bool IsViewLevelEnough() const;

    uint32_t m_requests = 0;
    float m_delayed_reload_timer = 0.0f;
    WeaponData m_barrels[2];
    float m_last_shot_time = -1.0f;
    float m_accuracy = 0.9f;
    float m_aim_accuracy = 1.0f;
    float m_grenade_bind_time = 0.0f;
    uint32_t m_grenade_bind_pin = 0;
    bool m_handgrip = false;
    bool m_two_hands = false;
    bool m_shooting_enabled = true;
    bool m_switch_if_zero_ammo = true;
    bool m_aim_enabled = true;
    float m_kick_fov_duration = 0.0f;
    float m_kick_fov_amplitude = 0.0f;
    float m_skillshoot_time_between_shots = 0.2f;
    float m_skillshoot_reload_duration = 0.1f;
    float m_skillshoot_damage_multiplier = 1.0f;
    float m_auto_aim_dist = 0.05f;
    // The kick state (local players).
    VECTOR3 m_kick_target{0.0f, 0.0f, 0.0f};
    VECTOR3 m_kick_rotation{0.0f, 0.0f, 0.0f};
    VECTOR3 m_kick_offset{0.0f, 0.0f, 0.0f};
    float m_kick_fov_timer = 999.0f;
    float m_kick_fov_sign = 1.0f;
    float m_kick_fov = 0.0f;
    VECTOR3 m_mounted_cam_offset{0.0f, 0.0f, 0.75f};
    VECTOR3 m_mounted_offset{0.0f, 0.0f, 0.0f};
    VECTOR3 m_hit_offset{0.0f, 0.0f, 0.0f};
    VECTOR3 m_hit_rot_offset{0.0f, 0.0f, 0.0f};
    VECTOR3 m_corner_offsets[kCornerCount] = {};
    VECTOR3 m_corner_rot_offsets[kCornerCount] = {};
    VECTOR3 m_corner_spare{0.0f, 0.0f, 0.0f};
    VECTOR3& CornerOf(VECTOR3 (&corners)[kCornerCount], int32_t index)
    {
        if (index >= 0 && index < kCornerCount) return corners[index];
        m_corner_spare = VECTOR3(0.0f, 0.0f, 0.0f);
        return m_corner_spare;
    }
    bool m_hidden_cursor = false;
    int32_t m_shell_reload_phase = 0;
    bool m_mounted = false;
    bool m_has_bayonet = false;
    bool m_shoot_close_combat = false;
    bool m_quick_reload = false;
    NoiseDescriptor m_shot_noise;
    NoiseDescriptor m_reload_noise;
    float m_bot_accuracy_decay = -1.0f;
    float m_bot_accuracy = 0.5f;
    float m_bot_accuracy_effective_distance = 20.0f;
    wsWeaponModeStack m_modes;
    OffsetBlend m_offset_blend;
    bool m_shoot_hit = false;
    uint32_t m_shot_counter = 0;
    std::vector<std::unique_ptr<ShootedBullet>> m_pending_shots;
    WeaponFovBlend m_fov_blend;
    WeaponDofBlend m_dof;
    std::vector<int32_t> m_attachment_indices;
    std::vector<int32_t> m_loaded_attachments;
    SoundList m_bullet_time_shoot_sounds{false};
    SoundList m_bullet_time_reload_sounds{false};
    eWeaponType m_grip_type = WT_ASSAULTRIFLE;
    std::string m_special_fp_mesh;
    std::string m_special_anim_desc;
    std::string m_special_sound_desc;
    tvk::weapons::FPResourceSet m_light_gun_resources;
    uint32_t m_empty_fire_handle = 0xFFFFFFFFu;
    // This frame's hold-fire and sprint state (firing step 2).
    bool m_hold_fire = false;
    bool m_owner_sprints = false;
    // The last frame step the timers saw (the server's tolerance for a remote player's shot).
    float m_last_step = 0.0f;
    // Shots fired on an empty magazine (each plays the click when it is loaded).
    int32_t m_empty_clicks = 0;
    // Reloads this weapon started (`ReloadWeapon` accepted by the reload mode).
    int32_t m_reload_requests = 0;
    std::vector<wsBindedItem> m_attachments;
    int32_t m_attachment_slots[kAttachmentSlotCount] = {-1, -1, -1, -1, -1};
    // The idle cycle and the animation state (wsWeaponAnim*.cpp).
    float m_idle_timer = 8.0f;
    int32_t m_idle_long_countdown = 4;
    bool m_item_linked_anim = false;
    float m_hit_anim_time = 0.0f;
    // Owner queries of the animation steps; tests stand in for them.
    virtual bool IsOwnerFirstPerson();
    // Plays the idle when its timer ran out (frame step 18) and the frame's animation steps.
    void RunIdle(float dt);
    void SetRoundObjectsVisible(const WeaponData& barrel, bool visible);
    void PlaceBindedItems();
    // Barrel 1's recoil ratios and its grenades' carried count where nothing set them.
    void TakeLauncherDefaults();
    void AdvanceHitAnimation(float dt);
    void PlayHitOn(const char* clip, const char* nodeClip);
    asAnimationMixer* GetWeaponMixer() const;
    asAnimationMixer* GetHandsMixer() const;
    // The frame's steps past the modes (wsWeaponFrame.cpp).
    void RunHeldFrame(float dt);
    void RunLocalPlayerView(float dt);
    void UpdateBreathIndicator();
    void InterpolateFOV(float dt);
    void InterpolateDOF(float dt);
    // What the weapon change and the reset share: the stack and the firing state cleared.
    void ClearModeAndFiringState();
    // The owner as the hosts above see it; null without one.
    ControllableObject* GetOwnerObject() const;
    // The inventory's weapon movement while it moves this weapon; null otherwise.
    wsWeaponMovement* GetOwnMovement() const;
    // Whether the owner's controller runs a rail mode (the camera's field of view is the rail's).
    bool IsRailModeActive() const;
    // The effect manager's field of view for this frame; the renderer's depth of field becomes
    // the level's (wsWeaponView.cpp).
    static void AddFovThisFrame(float fov);
    static void ApplySceneDof();

    static std::string s_empty_weapon_fire_sound_path;
    static Sound* s_empty_weapon_fire_sound;

public:
    // The shell-by-shell reload's phase (written by the reload modes).
    void SetShellReloadPhase(int32_t phase) { m_shell_reload_phase = phase; }
    int32_t GetShellReloadPhase() const { return m_shell_reload_phase; }
};
