// BaseActor.h: the common base of the living level objects (human actors and animals).
//
// On top of a controllable object it keeps what both kinds share: the editor properties a level
// designer sets on every actor (template, skin, team, classes, perception ranges, difficulty), the
// controller and animation mixer that drive it, its AI bot's index, teams and hostility, the lists
// of known templates and skins, its resources loaded through a load module (actors starting in one
// frame share a load group), the dead-body budget, special (scripted) animations, its block of the
// save state and the script class "BaseActor". The class is abstract: its template root path
// belongs to the subclass.
//
// Control kind (the input type of the controllable object): 0 none (editor or debug), 1 remote
// player, 2 AI, 3 to 6 the local players.
//
// The third-person-combat data sets collected from the templates belong to one list
// (`s_third_person_combat_data`): they are made by the gameplay modes' factory (TPCDataHooks) and
// deleted only by `ResetTPCData` (the world's reset and destruction) or when the factory changes.
//
// The body of the class is spread over files with one job each: BaseActor.cpp (core, properties,
// teams, talk), BaseActorTemplateNames.cpp, BaseActorNames.cpp, BaseActorResources.cpp (and the
// frame's advance), BaseActorDeadBodies.cpp (and the death fade), BaseActorSpecialAnimations.cpp,
// BaseActorState.cpp, BaseActorTPC.cpp, BaseActorScript.cpp, BaseActorFootsteps.cpp and
// BaseActorInnerZones.cpp.
//
// Main thread. The static lists and counters are not guarded.
#pragma once

#include <cstdint>

#include "files/ResourceLoadModule.h"
#include "foundation/SimpleList.h"
#include "foundation/math/Vector.h"
#include "objects/ControllableObject.h"
#include "physics/PhyCharacter.h"

class AIBot;
class ActorController;
class ActorSkin;
class ActorProperties;
class BaseTrigger;
class Sound;
class XMLElement;
class asActorAnimationMixer;
class gpTPCData;
struct AnimationEventData;
struct DamageZonesParams;

// The AI type of an actor ("ActorAIType").
enum ActorAIType : uint32_t {
    ACTOR_AI_TYPE_DEFAULT = 0,
};

// One entry of an actor's step table: per step-event name, the ray length and audible distance.
struct StepTypeParams {
    float ray_length = 0.0f;
    float audible_distance = 0.0f;
    uint32_t name_crc = 0xFFFFFFFFu;  // an entry without a name
};

namespace tvk {

// What the gameplay modes give the actors to make, name and delete third-person-combat data sets.
// Installed from above; without them no set is ever made.
struct TPCDataHooks {
    // A new set from a template's "TPC_..." element; null when the element makes none.
    gpTPCData* (*create)(XMLElement* element) = nullptr;
    void (*destroy)(gpTPCData* set) = nullptr;
    const char* (*name)(const gpTPCData* set) = nullptr;
    bool (*enabled)(const gpTPCData* set) = nullptr;
    // The set's weapon grip type (-1: any grip).
    int32_t (*grip_type)(const gpTPCData* set) = nullptr;
    // Loads (true) or unloads the set's animations.
    void (*load_animations)(gpTPCData* set, bool load) = nullptr;
    // The actor's save state keeps which sets of its template are loaded: the CRC of the template
    // a set belongs to, its "load" flag (loaded with the template) and whether its animations are in.
    uint32_t (*template_crc)(const gpTPCData* set) = nullptr;
    bool (*load_flag)(const gpTPCData* set) = nullptr;
    bool (*loaded)(const gpTPCData* set) = nullptr;
    // Sets the set's enabled flag.
    void (*set_enabled)(gpTPCData* set, bool enabled) = nullptr;
    // Whether an animal's auto set is marked for the VLCH modes ("vlch_single" or "vlch_multi").
    bool (*vlch)(const gpTPCData* set) = nullptr;
    // Gives a new set the CRC of the template that declared it.
    void (*set_template_crc)(gpTPCData* set, uint32_t crc) = nullptr;
};

// Teams, by index.
enum ActorTeam : uint32_t {
    TEAM_PLAYER_FORCE = 0,
    TEAM_ENEMY_FORCE = 1,
    TEAM_NEUTRAL = 2,
    TEAM_PLAYER_FORCE_DUEL = 3,
    TEAM_ENEMY_FORCE_DUEL = 4,
    TEAM_NEUTRAL_ENEMY = 5,
    TEAM_ENEMY_FORCE_2 = 6,
    TEAM_UNKNOWN = 7,
};

}  // namespace tvk

// Whether actors of the two teams fight each other (the AI, weapons and aiming).
bool AreTeamsHostile(uint32_t a, uint32_t b);
// Whether a hit of one team's actor hurts the other's (NeutralEnemy hurts and is hurt by anyone).
bool AreTeamsHostileForDamage(uint32_t a, uint32_t b);

class BaseActor : public ControllableObject {
public:
    // Death fade timeouts from this value on do not run down.
    static constexpr float kEndlessDeathFade = 998.0f;
    // The death fade darkens the picture over this many last seconds.
    static constexpr float kDeathFadeSeconds = 3.0f;
    // The length of "_template.xml".
    static constexpr uint32_t kTemplateSuffixLength = 13;
    // The template path buffer of `setXMLTemplate`; longer paths are refused.
    static constexpr uint32_t kTemplatePathBuffer = 260;

    BaseActor();
    ~BaseActor() override;

    // ---- BaseObject and its chain
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using ControllableObject::SaveState;
    void AdvanceTime(float seconds) override;
    void AfterAdvanceTime() override;
    void GetParameterValues(const char* parameter, SimpleListDynamic<const char*, 4, 0>& out) override;
    void Initialize() override {}
    void Reset() override {}
    asAbstractAnimableObject* GetAnimableObject() override { return nullptr; }
    void InitializeRunTime() override { ControllableObject::InitializeRunTime(); }
    void Hide() override {}
    bool IsHidden() override { return m_hidden; }
    bool HasInnerDamageZones() override;
    bool AcceptTrigger(BaseTrigger* trigger) override;

    // ---- Operations of actors, in slot order
    virtual void Respawn(VECTOR3* /*position*/, float* /*direction*/) {}
    virtual void Show(bool /*show*/) {}
    virtual void HideAndDrop() { Hide(); }
    virtual void Unfreeze() {}
    // The actor properties' inner-zone list; null without actor properties.
    virtual const SimpleListDynamic<uint32_t, 4, 0>* GetInnerDamageZonesList();
    virtual float GetHealth() { return 100.0f; }
    virtual float GetBaseHealth() { return 100.0f; }
    virtual void Step(bool /*landing*/) {}
    virtual void StepEvent(bool landing, AnimationEventData* event);
    virtual const char* GetTemplateRootPath() = 0;
    // The actor properties' parameters of the zone; null without actor properties.
    virtual const DamageZonesParams* GetDamageZoneParams(uint32_t zone);
    virtual void SetDismemberFlag() {}
    virtual bool GetDismemberFlag() { return false; }
    virtual uint32_t getStickyBone1Crc();
    virtual uint32_t getStickyBone2Crc();

    // ---- What the actor services give (Actor overrides them); 0xFFFFFFFF: no sound
    virtual uint32_t PlayActorSound(Sound* /*sound*/) { return 0xFFFFFFFFu; }
    virtual uint32_t PlaySoundHit() { return 0xFFFFFFFFu; }

    // ---- Controller, mixer, properties, bot
    ActorController* GetControllerActor() const { return m_controller_actor; }
    // Takes ownership of the controller (the previous one is deleted) and sets the object's
    // controller pointer to its base controller.
    void SetControllerActor(ActorController* controller);
    asActorAnimationMixer* GetAnimationMixer() const { return m_mixer; }
    // Takes ownership of the mixer (the previous one is deleted).
    void SetAnimationMixer(asActorAnimationMixer* mixer);
    ActorProperties* GetActorProperties() const { return m_actor_properties; }
    // Takes ownership of the properties (the previous ones are deleted).
    void SetActorProperties(ActorProperties* properties);
    AIBot* GetBot() const;
    int32_t GetAIBotIndex() const { return m_ai_bot_index; }
    void SetAIBotIndex(int32_t index) { m_ai_bot_index = index; }
    int32_t GetAIXMLTemplate() const { return m_ai_template_index; }
    void SetAIXMLTemplate(int32_t index) { m_ai_template_index = index; }
    PhyCharacter& GetPhyCharacter() { return m_phy_character; }
    ResourceLoadModule& GetResourceModule() { return m_resource_module; }

    // ---- Editor properties and their accessors
    uint32_t GetTeamID() const { return m_team; }
    void SetTeamID(uint32_t team) { m_team = team; }
    uint32_t GetActorClass() const { return m_actor_class; }
    void SetActorClass(uint32_t value) { m_actor_class = value; }
    uint32_t GetSoldierClass() const { return m_soldier_class; }
    void SetSoldierClass(uint32_t value) { m_soldier_class = value; }
    ActorAIType GetActorAIType() const { return ActorAIType(m_ai_type); }
    ActorAIType getActorAIType() const { return GetActorAIType(); }
    void setActorAIType(uint32_t type) { m_ai_type = type; }
    int32_t GetDifficulty() const { return m_difficulty; }
    void SetDifficulty(int32_t difficulty) { m_difficulty = difficulty; }
    float GetFieldOfView() const { return m_field_of_view; }
    // Keeps the cosine in step.
    void SetFieldOfView(float degrees);
    float GetCosFieldOfView() const { return m_cos_field_of_view; }
    float GetVisibilityRange() const { return m_visibility_range; }
    void SetVisibilityRange(float range) { m_visibility_range = range; }
    float GetNoiseVolumeLevel() const { return m_noise_volume_level; }
    void SetNoiseVolumeLevel(float level) { m_noise_volume_level = level; }
    float GetActRange() const { return m_act_range; }
    void SetActRange(float range) { m_act_range = range; }
    float GetSpeedCoefficient() const { return m_speed_coefficient; }
    void SetSpeedCoefficient(float value) { m_speed_coefficient = value; }
    bool GetInvincible() const { return m_invincible; }
    void SetInvincible(bool on) { m_invincible = on; }
    bool GetHidden() const { return m_hidden; }
    void SetHidden(bool hidden) { m_hidden = hidden; }
    bool ForFirstSpawn() const { return m_only_first_spawn; }
    void SetForFirstSpawn(bool on) { m_only_first_spawn = on; }
    bool GetLoadResources() const { return m_load_resources; }
    void SetLoadResources(bool on) { m_load_resources = on; }
    bool IsCollisionEnabled() const { return m_collision_enabled; }
    void SetCollision(bool on) { m_collision_enabled = on; }
    // Dead-body maximum count, minimum visible time and hide distance.
    void SetDeadBodyParams(int32_t max_count, float min_visible_time, float hide_distance);
    int32_t GetDeadBodyMaxCount() const { return m_dead_body_max_count; }
    float GetDeadBodyMinVisibleTime() const { return m_dead_body_min_visible_time; }
    void SetDeadBodyMinVisibleTime(float seconds) { m_dead_body_min_visible_time = seconds; }
    float GetDeadBodyHideDistance() const { return m_dead_body_hide_distance; }
    void SetDeadBodyHideDistance(float distance) { m_dead_body_hide_distance = distance; }
    float GetDeadBodyTimer() const { return m_dead_body_timer; }
    void SetDeadBodyTimer(float seconds) { m_dead_body_timer = seconds; }
    float GetDeathFadeTimeout() const { return m_death_fade_timeout; }
    void SetDeathFadeTimeout(float seconds) { m_death_fade_timeout = seconds; }
    float GetSecondDeathCountdown() const { return m_second_death_countdown; }
    void SetSecondDeathCountdown(float seconds) { m_second_death_countdown = seconds; }
    float GetDieTimer() const { return m_die_timer; }
    void SetDieTimer(float seconds) { m_die_timer = seconds; }

    // ---- Template and skin names
    // Builds the template path from the root path and the name (see BaseActor.cpp); an empty
    // name, or one with a separator or "..", leaves the path as it is.
    void setXMLTemplate(const baseString& name);
    // The name the path was built from; empty without a path.
    baseString getXMLTemplate() const;
    const char* GetTemplateName() const { return m_template_path; }
    uint32_t GetTemplateNameCRC() const;
    void setActorSkin(const baseString& name);
    baseString getActorSkin() const;
    const char* GetActorSkinName() const { return m_skin_name; }
    // The shared skin of the skin file (folder "skins" under the root path); null without a skin
    // name or when the skin cannot be read.
    ActorSkin* GetActorSkin();
    // The rack and age names that choose a skin's "Rack" accessory and "Age" materials (animals);
    // null for none.
    virtual const char* GetSkinRack() const { return nullptr; }
    virtual const char* GetSkinAge() const { return nullptr; }
    void SetAnimDesc(const char* name);
    const char* GetAnimDesc() const { return m_anim_desc; }
    void SetMeshFile(const char* name);
    const char* GetMeshFile() const { return m_mesh_file; }

    // ---- Who drives it
    bool IsPlayer() const;
    bool IsLocalPlayer() const;
    bool IsRemotePlayer() const;
    bool IsAI() const;
    bool IsEnemyToActor(const BaseActor& other) const { return AreTeamsHostile(m_team, other.m_team); }
    bool IsDead() const { return GetDestroyed(); }

    // ---- Placement and collision
    // The controller's aim point, else the actor's position.
    VECTOR3 GetLockAimPos();
    void DisableCollision();
    void EnableCollision();

    // ---- Resources
    // The state of the actor's own load (its load module), not of the resources it waits for.
    bool isEmpty() const { return m_resource_module.isEmpty(); }
    bool isLoading() const { return m_resource_module.isLoading(); }
    bool isUnloading() const { return m_resource_module.isUnloading(); }
    bool isError() const { return m_resource_module.isError(); }
    bool LoadResources();
    bool UnloadResources();
    // The load group of the actors that start loading in this frame (made on first use).
    static uint32_t GetLoadGroup();
    // The next actor to load starts a new load group.
    static void ResetLoadGroup();

    // ---- Death and dead bodies
    void UpdateDeathEffects(float seconds);
    void AddDeadBody();
    void RemoveDeadBody();
    bool CanSafeHide();

    // ---- Special animations
    bool LoadSpecial(const char* name);
    float PlaySpecial(const char* name);
    float PlaySpecialEx(const char* name, bool a, bool b, float speed, float value);
    bool SaveSpecialAnimState(scStream& stream);
    bool LoadSpecialAnimState(scStream& stream);
    void PlaySpecialAnimGameState();
    bool IsSpecialAnimPending() const { return m_saved_special.pending; }

    // ---- Talk (the dialogue system, through the game host)
    void Talk(const char* name, uint32_t id);
    bool IsTalking();
    void StopTalking();

    // ---- Footsteps (BaseActorFootsteps.cpp)
    void SetStepMaterialOverride(const char* name);
    void CancelStepMaterialOverride();
    const char* GetStepMaterialOverride() const { return m_step_material_override; }

    // ---- Inner damage zones (BaseActorInnerZones.cpp)
    const SimpleListDynamic<uint32_t, 4, 0>& GetVisibleInnerDamageZones() const { return m_visible_inner_zones; }
    bool HasInnerDamageZonesVisible() const { return m_inner_zones_visible; }
    // Showing and hiding the organs of an inner-zone kind (kAllInnerZones: every kind, or with
    // `adrenalin_only` the kinds of the adrenalin list); nothing without inner zones or a body.
    static constexpr uint32_t kAllInnerZones = 0xFFFFFFFFu;
    void ShowInnerDamageZones(uint32_t type, bool adrenalin_only);
    void HideInnerDamageZones(uint32_t type, bool adrenalin_only);
    // The adrenalin list: a kind added is shown at once while the player's gameplay is active,
    // otherwise by the next showing of every adrenalin kind; a kind removed is hidden likewise.
    void ShowAdrenalinDamageZone(uint32_t type);
    void HideAdrenalinDamageZone(uint32_t type);
    const SimpleListDynamic<uint32_t, 4, 0>& GetAdrenalinZones() const { return m_adrenalin_zones; }
    // The glow of every x-ray material of the actor's body.
    void SetInnerZonesIntensity(float intensity);
    void SetAdrenalinZonesIntensity(float intensity) { SetInnerZonesIntensity(intensity); }
    // The inner zone a shot from the point along the direction strikes on this actor: an organ, a
    // hot spot only while its kind is shown; null otherwise (and for a direction of no length).
    const DamageZonesParams* RaycastInnerDamageZones(const VECTOR3& position, const VECTOR3& direction);

    // ---- Teams and soldier classes by name
    static uint32_t GetTeamByName(const char* name);
    static uint32_t GetSoldierClassByName(const char* name);

    // ---- Template and skin name lists
    static void LoadBaseActorNames();
    static void DestroyBaseActorNames();
    static const SimpleListDynamic<const char*, 4, 0>& GetActorSkinList() { return s_skin_actor_list; }
    static const SimpleListDynamic<const char*, 4, 0>& GetAnimalSkinList() { return s_skin_animal_list; }
    static const SimpleListDynamic<const char*, 4, 0>& GetActorTemplateList() { return s_xml_template_actor_list; }
    static const SimpleListDynamic<const char*, 4, 0>& GetAnimalTemplateList() { return s_xml_template_animal_list; }

    // ---- Third-person-combat data
    static void SetTPCDataHooks(const tvk::TPCDataHooks& hooks);
    // A new set from the element, kept in the list; null (logged once) without the modes' factory.
    static gpTPCData* CreateTPCData(XMLElement* element);
    // A new set from the element that no list holds yet (its maker lists it); null as above.
    static gpTPCData* MakeTPCData(XMLElement* element);
    // Deletes a set that left its list.
    static void DestroyTPCData(gpTPCData* set);
    // A set of the template of that CRC ("name" and "file_name" required, the file loadable) made
    // and appended to the list, unless a set of the name (ignoring case) stands there for the same
    // grip, or either of them is for any grip; null when none was made.
    static gpTPCData* ReadTPCSet(XMLElement& element, SimpleListDynamic<gpTPCData*, 4, 0>& list, uint32_t template_crc);
    // The first enabled set of that name (ignoring case); null otherwise.
    static gpTPCData* GetTPCData(const char* name);
    static const SimpleListDynamic<gpTPCData*, 4, 0>& GetTPCData() { return s_third_person_combat_data; }
    // A set's name (null without the hook), grip type (-1 without the hook), and its animations
    // loaded or unloaded (nothing without the hook).
    static const char* GetTPCName(const gpTPCData* set);
    static int32_t GetTPCGripType(const gpTPCData* set);
    static void LoadTPCAnimations(gpTPCData* set, bool load);
    // The template CRC (0 without the hook), load flag and loaded state (false without them).
    static uint32_t GetTPCTemplateCRC(const gpTPCData* set);
    static bool GetTPCLoadFlag(const gpTPCData* set);
    static bool IsTPCLoaded(const gpTPCData* set);
    // Whether the set is enabled (false without the hook) and marked for the VLCH modes (false
    // without the hook).
    static bool IsTPCEnabled(const gpTPCData* set);
    static bool IsTPCVlch(const gpTPCData* set);
    // Sets the set's enabled flag (nothing without the hook).
    static void EnableTPC(gpTPCData* set, bool enabled);
    // Deletes every set and frees the list.
    static void ResetTPCData();
    static void CollectTPC(bool on) { s_collectiong_tpc_data = on; }
    static bool GetCollectTPC() { return s_collectiong_tpc_data; }

    // ---- Per-frame statistics
    static void ResetActorStats();
    static int GetKeyframedActors() { return s_keyframed_actors; }
    static int GetDynamicActors() { return s_dynamic_actors; }
    static int GetBlendedActors() { return s_blended_actors; }
    static int GetAllActiveActors() { return s_keyframed_actors + s_dynamic_actors + s_blended_actors; }
    static void ResetStep() { s_was_step_in_this_frame = false; }
    static bool WasStepInThisFrame() { return s_was_step_in_this_frame; }
    static const SimpleListDynamic<BaseActor*, 4, 0>& GetVisibleDeadBodies() { return s_visible_dead_bodies_list; }
    // Frees the list of visible dead bodies (the actors' temporary lists).
    static void FreeVisibleDeadBodies() { s_visible_dead_bodies_list.Free(); }
    // Every class-wide list and counter back to its first value (tests; no actor alive).
    static void ResetStatics();

    // Declares the script class "BaseActor" (the engine's registration table runs it).
    static void DeclareScriptClass();

protected:
    // The actors' sets, for the template readers that add to them.
    static SimpleListDynamic<gpTPCData*, 4, 0>& ScriptTPCData() { return s_third_person_combat_data; }
    void CheckTriggers() override;
    // Inner damage zones: the one walk behind showing and hiding.
    void SetInnerDamageZonesVisible(bool show, uint32_t type, bool adrenalin_only);

    // The special animation read back from a save, replayed on the next advance.
    struct SavedSpecialAnim {
        bool pending = false;
        bool controller_flag = false;
        int32_t index = -1;
        bool instance_flag = false;
        float time = 0.0f;
        float speed = 1.0f;
        float end_value = 0.0f;
    };

    static bool s_was_step_in_this_frame;

private:
    void DeclareProperties();
    // The modes' hooks and the missing-factory report back to none (ResetStatics).
    static void ResetTPCHooks();
    // Distance from the world's local player; false without one.
    bool DistanceToPlayer(float& distance);
    // The inner zone of the nearest drawn organ block the segment crosses; null when none.
    const DamageZonesParams* NearestDrawnInnerZone(const VECTOR3& start, const VECTOR3& segment);

    asActorAnimationMixer* m_mixer = nullptr;
    char* m_skin_name = nullptr;
    bool m_invincible = false;
    bool m_hidden = true;
    uint32_t m_actor_class = 0;
    uint32_t m_soldier_class = 0;
    uint32_t m_team = 0;
    uint32_t m_ai_type = 0;
    int32_t m_difficulty = 4;
    float m_visibility_range = 200.0f;
    float m_noise_volume_level = 20.0f;
    float m_field_of_view = 120.0f;
    float m_cos_field_of_view = -0.5f;
    float m_act_range = 500.0f;
    float m_speed_coefficient = 1.0f;
    int32_t m_ai_bot_index = -1;
    bool m_only_first_spawn = false;
    bool m_collision_enabled = true;
    int32_t m_ai_template_index = -1;

protected:
    // Set by the subclasses.
    float m_death_fade_timeout = 0.0f;
    float m_second_death_countdown = 0.0f;
    float m_die_timer = -1.0f;

private:
    char* m_template_path = nullptr;

protected:
    SimpleListDynamic<uint32_t, 4, 0> m_adrenalin_zones;
    SimpleListDynamic<uint32_t, 4, 0> m_visible_inner_zones;

private:
    bool m_load_resources = true;
    char* m_anim_desc = nullptr;
    char* m_mesh_file = nullptr;
    ResourceLoadModule m_resource_module;
    ActorProperties* m_actor_properties = nullptr;

protected:
    char* m_step_material_override = nullptr;
    SimpleListDynamic<StepTypeParams, 4, 0> m_step_table;
    bool m_inner_zones_visible = false;
    SavedSpecialAnim m_saved_special;

private:
    PhyCharacter m_phy_character;

protected:
    // Set by the subclasses.
    float m_dead_body_timer = -1.0f;
    int32_t m_dead_body_max_count = 0;
    float m_dead_body_min_visible_time = 0.0f;
    float m_dead_body_hide_distance = 0.0f;

private:
    // The controller as actors know it (the object's controller pointer is its base controller).
    ActorController* m_controller_actor = nullptr;

    static int s_keyframed_actors;
    static int s_dynamic_actors;
    static int s_blended_actors;
    static SimpleListDynamic<gpTPCData*, 4, 0> s_third_person_combat_data;
    static bool s_collectiong_tpc_data;
    static uint32_t s_loadGroup;
    static SimpleListDynamic<BaseActor*, 4, 0> s_visible_dead_bodies_list;
    static SimpleListDynamic<const char*, 4, 0> s_skin_actor_list;
    static SimpleListDynamic<const char*, 4, 0> s_skin_animal_list;
    static SimpleListDynamic<const char*, 4, 0> s_xml_template_actor_list;
    static SimpleListDynamic<const char*, 4, 0> s_xml_template_animal_list;
};
