// Actor.h: the humanoid level object (object type 7): the local players, remote players and the
// AI-driven soldiers and civilians.
//
// On top of `BaseActor` it keeps what a person needs: the inventory and weapons, the player camera,
// the controller chosen by control kind, the actor properties made by the factory the game mode
// installs, the known weapons, input masks, bound items, talk, the play-area warning, the special
// camera, respawn, the order of its parts in a frame and its save state.
//
// One file per job: Actor.cpp (construction, destruction, reset, `Initialize`, the frame, input
// masks, ragdoll filters, world and trigger hooks), ActorTemplate.cpp (the template's elements),
// ActorWeaponList.cpp (the known weapons and character names), ActorScript.cpp (script class
// "Actor"), ActorHits.cpp (hits and death), ActorEffects.cpp (blinks, expressions, hurt and flash,
// footsteps, actor sounds), ActorServices.cpp (weapons, camera and view, talk, riding, dropping)
// and ActorState.cpp (hiding and showing, resources, respawn, save state).
//
// Inventory: the weapons folder above makes it through `tvk::ActorWeaponLink` (`Initialize`
// creates it, gives it the actor's own weapon, the frame advances it, the destructor hands it
// back); with no link installed `GetInventory` is null and every weapon and item service does
// nothing.
//
// Sounds: the hit, death and heart-beat handles are the actor's alone (loaded with no lifetime
// group, so the level's sound teardown never deletes them) and are deleted with the actor.
//
// Main thread: the world's object pass, load and reset. The class statics are not guarded.
#pragma once

#include <cstdint>

#include "actors/BaseActor.h"
#include "foundation/SimpleList.h"
#include "foundation/baseString.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector.h"
#include "sound/Sound.h"

class ActorHud;
class Camera;
class DamageInfo;
struct DecalData;
struct PhyRaycastOutput;
class FacialExpressionSet;
class NetActor;
class RenderableObject;
class XMLElement;
class scStream;
class wsInventory;
namespace tvk {
class ActorWeaponLink;
}
class wsItem;

class Actor : public BaseActor {
public:
    using PropertiesFactory = ActorProperties* (*)(Actor* actor);

    // One known weapon: the folder its file sits in, and the path of its XML file.
    struct WeaponName {
        char* name = nullptr;
        char* file = nullptr;
    };

    // Input-mask bits (a set bit switches that input off).
    enum MaskInput : uint32_t {
        MI_NONE = 0,
        MI_WEAPON = 1,
        MI_TRANSLATION = 2,
        MI_ROTATION = 4,
        MI_LOOK_X = 8,
        MI_LOOK_Y = 16,
        MI_LOOK = 24,
        MI_WEAPON_CHANGE = 32,
        MI_WEAPON_AIM = 64,
        MI_WEAPON_SHOOT = 128,
        MI_WEAPON_RELOAD = 256,
        MI_TURN_180 = 512,
        MI_AUTOFRAME = 1024,
        MI_HUNTER_SENSE = 2048,
        MI_ALL = 4095,
    };

    // An actor below this height has fallen out of the world.
    static constexpr float kFallOutHeight = -450.0f;
    // The bound object's yaw and pitch while none is stored (a yaw above 100 means none).
    static constexpr float kNoBoundAngle = 1000.0f;
    static constexpr uint32_t kNoSoundId = 0xFFFFFFFFu;
    static constexpr const char* kWeaponsDefinition = "models\\weapons\\weapons.def";
    static constexpr const char* kHeartBeatSound = "Sounds/misc/heart01.xbw";

    Actor();
    ~Actor() override;
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    static BaseObject* createNew();
    // The actor-properties factory of the game mode; null makes plain `ActorProperties`.
    static void SetActorPropertiesCreationMethod(PropertiesFactory factory) { s_apcreation_callback = factory; }
    static PropertiesFactory GetActorPropertiesCreationMethod() { return s_apcreation_callback; }

    // ---- BaseObject chain and BaseActor (Actor.cpp)
    const char* getObjTypeName() override { return "Actor"; }
    const char* GetTemplateRootPath() override { return "models\\actors\\"; }
    void Initialize() override;
    void Reset() override;
    void AdvanceTime(float seconds) override;
    void AfterAdvanceTime() override;
    int LoadPhase2() override;
    void InitializeRunTime() override;
    void AddToWorld() override;
    void RemoveFromWorld() override;
    void LeaveTriggers() override;
    asAbstractAnimableObject* GetAnimableObject() override;
    void GetParameterValues(const char* parameter, SimpleListDynamic<const char*, 4, 0>& out) override;
    float GetHealth() override;
    float GetBaseHealth() override;
    // The reduced update the network layer runs for a replicated actor.
    virtual void NetAdvanceTime(float seconds);
    // Forwards to the actor properties; nothing without them.
    virtual void SetHealth(float health);

    // ---- Template (ActorTemplate.cpp)
    void ParseXMLTemplate();
    // Applies the element when the actor's own mask (AI 2, player 1, single player 4 or
    // multiplayer 8, remote 16, local 32) lies within `mask`.
    void ParseXMLTemplateElement(XMLElement* element, uint32_t mask);
    uint32_t GetTemplateMask() const;

    // ---- Known weapons and character names (ActorWeaponList.cpp)
    // False for an invalid file, one without "weapons", or when the list is already filled.
    static bool LoadWeaponsDef(const char* file);
    static void DestroyNames();
    static void LoadNames();
    static const SimpleListDynamic<WeaponName, 4, 0>& GetWeaponList() { return s_weapon_list; }
    static const SimpleListDynamic<const char*, 4, 0>& GetNameList() { return s_name_list; }
    // The index of the first weapon of that name (ignoring case); -1 when none.
    static int32_t FindWeapon(const char* name);
    void SetWeaponByName(const baseString& name) { m_weapon_index = FindWeapon(name.c_str()); }
    void SetWeaponByNamePS2(const baseString& name) { m_weapon_index_ps2 = FindWeapon(name.c_str()); }
    baseString GetWeaponByName() const;
    baseString GetWeaponByNamePS2() const;
    int32_t GetWeaponIndex() const { return m_weapon_index; }
    int32_t GetWeaponIndexPS2() const { return m_weapon_index_ps2; }

    // ---- Input masks (Actor.cpp)
    void SetMaskInput(uint32_t bits);
    void ClearMaskInput(uint32_t bits);
    uint32_t GetMaskInput() const { return m_mask_input; }

    // ---- Sounds the actor owns (Actor.cpp)
    void LoadSoundHit(const char* file);
    void LoadSoundDead(const char* file);
    const SoundList& GetHitSounds() const { return m_hit_sounds; }
    const SoundList& GetDeadSounds() const { return m_dead_sounds; }
    Sound* GetHeartBeatSound() const { return m_heart_beat_sound; }
    uint32_t GetHeartBeatSoundId() const { return m_heart_beat_sound_id; }

    // ---- Ragdoll filters (Actor.cpp)
    bool IsCollisionEnabledForRagdollBones(uint32_t crc_a, uint32_t crc_b) const;
    bool IsCollisionEnabledForRagdollBone(uint32_t crc) const;

    // ---- Third-person-combat animations (Actor.cpp)
    void TPCLoadAnimations(const char* name);
    void TPCUnloadAnimations(const char* name);

    // ---- Death and dead bodies (Actor.cpp)
    bool IsDeadBotColliding() const { return m_second_death_countdown > 0.0f; }
    float GetDeadBotAlpha() const { return 1.0f; }
    static void DestroyAllTemporaryLists();
    NetActor* GetNetActor() const { return nullptr; }

    // ---- Accessors
    wsInventory* GetInventory() const { return m_inventory; }
    // Hands the actor an inventory made elsewhere (tests; `Initialize` makes its own through the
    // link); the actor hands it back to the link's `DestroyInventory` when it goes.
    void AttachInventory(wsInventory* inventory);
    // When a weapon-change key went down (platform tick in ms, compared by unsigned difference so
    // that it survives the tick's wrap); only the weapon input controller reads and writes it. It
    // lives here so that a weapon change does not lose a press in progress.
    struct WeaponChangePress {
        bool timed = false;
        uint32_t tick = 0;
    };
    WeaponChangePress& GetWeaponChangePress() { return m_weapon_change_press; }
    Camera* GetCamera() const { return m_camera; }
    float GetAccuracy() const { return m_accuracy; }
    void SetAccuracy(float accuracy) { m_accuracy = accuracy; }
    float GetAccuracyEffectiveDistance() const { return m_accuracy_distance; }
    void SetAccuracyEffectiveDistance(float distance) { m_accuracy_distance = distance; }
    void AddToBindedItemsList(wsItem* item) { m_binded_items.Add(item); }
    // Null outside 0..count-1.
    wsItem* GetBindedItem(int32_t index) const;
    int32_t GetBindedItemsCount() const { return m_binded_items.GetCount(); }
    bool GetFPEnabledDamageSystem() const { return m_fp_damage_system; }
    void SetFPEnabledDamageSystem(bool on) { m_fp_damage_system = on; }
    bool IsBoundToObject() const { return m_bound_to_object; }
    bool IsAllMeshFilesLoaded() const { return m_all_mesh_files_loaded; }
    bool GetGenerateFriendlyFire() const { return m_generate_friendly_fire; }
    void SetGenerateFriendlyFire(bool on) { m_generate_friendly_fire = on; }
    int32_t GetHitCount() const { return m_hit_count; }
    void ClearHitCount() { m_hit_count = 0; }
    void SetIgnoreHit(bool on) { m_ignore_hits = on; }
    bool GetIgnoreHit() const { return m_ignore_hits; }
    uint32_t GetPlayerID() const { return m_player_id; }
    void SetPlayerID(uint32_t id) { m_player_id = id; }
    // Kinds 1 to 4: crouch, walk, run, sprint; any other kind gives 100 (0.3 s).
    float GetStepVolume(int32_t kind) const;
    float GetStepTimeDistance(int32_t kind) const;
    void SetActualStepVolume(float volume) { m_actual_step_volume = volume; }
    float GetActualStepVolume() const { return m_actual_step_volume; }
    float GetCapsuleStandHeight() const { return m_capsule_stand_height; }
    float GetCapsuleCrouchHeight() const { return m_capsule_crouch_height; }
    float GetCapsuleRadius() const { return m_capsule_radius; }
    float GetTimeSinceHitSound() const { return m_time_since_hit_sound; }
    float GetFlashEffect() const { return m_flash_effect; }
    float GetHurtTimer() const { return m_hurt_timer; }
    float GetHurtFlash() const { return m_hurt_flash; }
    float GetHurtFlashHold() const { return m_hurt_flash_hold; }
    float GetBoundObjectYaw() const { return m_bound_object_yaw; }
    float GetBoundObjectPitch() const { return m_bound_object_pitch; }
    uint32_t GetWarningHideTick() const { return m_warning_hide_tick; }
    FacialExpressionSet* GetExpressionSet() const { return m_expression_set; }
    int32_t GetExpressionIndex() const { return m_expression_index; }

    // ---- Hits and death (ActorHits.cpp)
    void PointHit(DamageInfo& hit, float* stop) override;
    void VolumetricHit(DamageInfo& hit) override;
    void CloseFightHit(DamageInfo& hit) override;
    void DoDamage(DamageInfo& hit) override;
    void DoDestruct(DamageInfo& hit) override;
    void ApplyPointPhysicsImpulse(DamageInfo& hit) override;
    void ApplyVolumetricPhysicsImpulse(DamageInfo& hit) override;

    // ---- Effects (ActorEffects.cpp)
    void EyeBlink(float seconds);
    void ShowExpression(float seconds);
    void UpdateHurtEffects(float seconds);
    void LoadFacialExpressions(const char* file);
    bool PlayExpression(uint32_t name_crc, bool restart);
    bool PlayExpressionName(const char* name, bool restart);
    void HurtEffects(DamageInfo& hit);
    void StartFlashEffect(float strength);
    void Step(bool landing) override;
    uint32_t PlayActorSound(Sound* sound) override;
    uint32_t PlaySoundHit() override;
    uint32_t PlaySoundDead();

    // ---- Weapons, camera and view, talk (ActorServices.cpp)
    void UpdateAccuracyFromWeapon();
    void HideWeapon();
    void ShowWeapon();
    void ResumeGameWeapon();
    bool StartWeaponMode(int32_t mode);
    void StopWeaponMode();
    void ShootWeapon(bool flag);
    void LoadCutsceneWeapon(const char* name);
    void ChangeCutsceneWeapon(const char* name);
    void WeaponShoot();
    void BulletFeedback(BaseObject* object, const VECTOR3& position);
    bool IsDropedWeapon();
    void DropWeapon();
    void DropWeaponFirstPerson(int32_t index);
    void DropAllBindedItems();
    void DropBindedItem(int32_t index);
    bool GetShotIntegrityEstimation(int32_t& zone_class, float& integrity);
    ActorHud* GetHUD();
    bool IsFirstPersonView();
    float GetHeight();
    float GetWidth();
    bool IsCrouched();
    void SetCameraLimitAxisX(float a, float b);
    void SetCameraLimitAxisY(float a, float b);
    void ResetCameraLimits();
    float PlaySpecialCamera(const char* animation, TransformObject* target);
    void StopSpecialCamera();
    void LeaveAreaMessage(int32_t text_id);
    void TalkCutscene(const char* name, uint32_t id);
    void TalkPDA(const char* name, uint32_t id, bool flag);
    void AddPDA(const char* name, uint32_t id, bool flag);
    void StartPDA();
    void TalkMP(const char* name, uint32_t id, int32_t colour);
    void LoadMPSkins();
    VECTOR3 GetCenterPosition() override;
    void GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool all) override;
    void BindedObjectBindedCb() override;
    void BindedObjectUnbindedCb() override;
    void BindedObjectMatrixChangedCb(MATRIX4& node_matrix) override;

    // ---- Hiding and showing, resources, respawn, save state (ActorState.cpp)
    void Hide() override;
    void Show(bool reset_controller) override;
    void Unfreeze() override;
    void ShowInternal();
    bool executeLoadResources() override;
    bool executeUnloadResources() override;
    void ResourceLoaded(ResourceOwner* owner) override;
    void postLoadUpdate() override;
    void updateAfterLoad();
    void CheckIsAllMeshFilesLoaded();
    void ChangeSkin(const char* name, bool apply);
    void Respawn(VECTOR3* position, float* yaw) override;
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using BaseActor::SaveState;
    // Hidden with the dead flag raised for the call, so that the body goes (unloading, and a
    // hidden actor whose resources arrive).
    void HideAsDead();
    // The special camera a loaded game replays once its resources are in; empty when none.
    const baseString& GetPendingSpecialCamera() const { return m_pending_special_camera; }

    // Declares the script class "Actor" (the engine's registration table runs it).
    static void DeclareScriptClass();

protected:
    // The frame's refit of the bounding box to the animated body.
    void RefitBoundingBox();

private:
    struct RagdollPair {
        uint32_t bone_a = 0;
        uint32_t bone_b = 0;
    };

    // ---- Hits: the steps the three hits share (ActorHits.cpp); the effects' helper
    // The gate every hit passes: a network client's hits without violence, hidden actors and
    // actors ignoring hits stop here.
    bool HitGatePasses();
    // The actor behind the hit; a bullet also names its category as the hit's weapon text.
    BaseObject* FindAttacker(DamageInfo& hit);
    // The zone key of a hit part (a body of the actor's physics system); false when it names none.
    bool ZoneKeyOfPart(int32_t part, uint32_t& key);
    // The controller's special-hit check: groin and neck codes replace the zone key.
    void ApplySpecialHitZone(DamageInfo& hit, uint32_t& key);
    void PlayHitReaction(DamageInfo& hit, bool player_allowed);
    void SprayBloodBehind(DamageInfo& hit, float* stop);
    // Whether a player about to die of an animal's attack fights back instead.
    bool RescuedFromAnimal(DamageInfo& hit);
    // Whether a local player's own sounds play in 2D (ActorEffects.cpp).
    bool HearsOwnSoundsIn2D();
    // The footprint of a step, cut into what the step's ray (along `ray`) struck at `at`
    // (ActorSteps.cpp).
    void LayFootprint(const DecalData& print, const PhyRaycastOutput& hit, const VECTOR3& at, const VECTOR3& ray);
    // The body built again (ActorState.cpp): the skin goes on around the active item's model,
    // which is then bound to the right hand.
    void RebuildBodyHoldingItem();

    void DeclareActorProperties();
    // The template's elements that are the actor's own (ActorTemplate.cpp).
    friend class ActorTemplateReader;
    void ReadTemplateClassElement(XMLElement& element);
    void ReadRagdollFilters(XMLElement& element);
    // The player controller's input flags of the mask bits, on or off (players only).
    void SwitchPlayerInputs(uint32_t bits, bool enable);
    void DestroyOwnSounds();

    bool m_bound_to_object = false;
    bool m_ignore_hits = false;
    wsInventory* m_inventory = nullptr;
    // The link that made the inventory destroys it, even when another is installed by then (links
    // live as long as the library).
    tvk::ActorWeaponLink* m_inventory_link = nullptr;
    WeaponChangePress m_weapon_change_press;
    Camera* m_camera = nullptr;
    int32_t m_weapon_index = -1;
    int32_t m_weapon_index_ps2 = -1;
    float m_accuracy = 50.0f;
    float m_accuracy_distance = 20.0f;

protected:
    // Hurt effect state: timer, world time of the last hurt, flash, flash hold.
    float m_hurt_timer = 0.0f;
    float m_last_hurt_time = 0.0f;
    float m_hurt_flash = 0.0f;
    float m_hurt_flash_hold = -1.0f;
    float m_flash_effect = 0.0f;
    // Facial expression: phase, time, index, and the shared set.
    int32_t m_expression_phase = 0;
    float m_expression_time = 0.0f;
    int32_t m_expression_index = -1;
    FacialExpressionSet* m_expression_set = nullptr;
    // Eye blink: state and timer in milliseconds.
    uint8_t m_eye_blink_state = 1;
    int16_t m_eye_blink_timer = 0;
    SimpleListDynamic<wsItem*, 4, 0> m_binded_items;
    bool m_fp_damage_system = false;
    float m_bound_object_yaw = 0.0f;
    float m_bound_object_pitch = 0.0f;
    uint32_t m_warning_hide_tick = 0;
    bool m_all_mesh_files_loaded = false;
    bool m_resources_loaded = false;
    bool m_generate_friendly_fire = false;
    int32_t m_hit_count = 0;
    uint32_t m_mask_input = 0;
    uint32_t m_player_id = 0;
    float m_step_volumes[4] = {100.0f, 100.0f, 100.0f, 100.0f};
    float m_step_times[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_actual_step_volume = 100.0f;
    uint8_t m_next_foot = 0;
    float m_capsule_stand_height = 1.5f;
    float m_capsule_crouch_height = 0.9f;
    float m_capsule_radius = 0.35f;
    Sound* m_heart_beat_sound = nullptr;
    uint32_t m_heart_beat_sound_id = kNoSoundId;
    SoundList m_hit_sounds{false};
    SoundList m_dead_sounds{false};
    float m_time_since_hit_sound = 0.0f;
    SimpleListDynamic<RagdollPair, 4, 0> m_ragdoll_pairs;
    SimpleListDynamic<uint32_t, 4, 0> m_ragdoll_bones;
    baseString m_pending_special_camera;
    // The mixer the resource module watches (an AI actor's, from its first load on); compared,
    // never followed.
    const asActorAnimationMixer* m_observed_mixer = nullptr;

private:
    static PropertiesFactory s_apcreation_callback;
    static SimpleListDynamic<WeaponName, 4, 0> s_weapon_list;
    static SimpleListDynamic<const char*, 4, 0> s_name_list;
};
