// Animal.h: the level object of every hunted or hunting animal (object type 18, "Animal").
//
// On top of `BaseActor` it keeps what an animal needs: its health and kill scores, damage zones
// read from a definition file, the damage spheres its bites and charges open for a moment, the
// push spheres that keep the player out of its body, death and random sounds, the item it drops
// when killed, and the statistics of the hits it took that scripts gather. Its controller (made
// by control kind through the controllers' factory) and animation mixer drive it.
//
// One file per job: Animal.cpp (construction, destruction, initialisation, reset, the frame),
// AnimalTemplate.cpp (the template's elements), AnimalState.cpp (showing and hiding, resources,
// respawn, dropping the item, save state), AnimalHits.cpp (hits, damage and death),
// AnimalSpheres.cpp (damage and push spheres), AnimalStats.cpp (hit statistics, health
// modifiers, scores) and AnimalScript.cpp (script class "Animal").
//
// What an animal asks of the layers above it (the item it drops, the title's score, trophy and
// hunter-sense hooks) goes through `tvk::AnimalHost` (AnimalHost.h).
//
// Main thread. The class statics are not guarded.
#pragma once

#include <cstdint>

#include "actors/BaseActor.h"
#include "actors/DamageSpheres.h"
#include "foundation/SimpleList.h"
#include "foundation/baseString.h"
#include "foundation/math/Vector.h"
#include "sound/Sound.h"

class DamageInfo;
class DamageZones;
class RenderableObject;
class XMLElement;
class scStream;
struct AnimationEventData;

// What a kill is worth, by where it struck.
enum AnimalScoreType : int32_t {
    ANIMAL_SCORE_DEFAULT = 0,
    ANIMAL_SCORE_HEAD = 1,
    ANIMAL_SCORE_HEART = 2,
    ANIMAL_SCORE_COUNT = 3,
};

// The kinds of animal ("type" of the template's properties).
enum AnimalType : int32_t {
    ANIMAL_BIG_GAME = 0,
    ANIMAL_SMALL_GAME = 1,
    ANIMAL_PREDATOR = 2,
    ANIMAL_SNAKE = 3,
    ANIMAL_RAPTOR = 4,
    ANIMAL_DINOSAUR = 5,
    ANIMAL_TRILOBITE = 6,
    ANIMAL_SCORPION = 7,
};

// A sound the animal plays at random while doing something ("random_sounds").
struct AnimalSound {
    enum Action : int32_t { STANDING = 0, MOVING = 1, BEFORE_ATTACK = 2, PLAYER_CLOSE = 3 };
    char* path = nullptr;  // owned
    Sound* sound = nullptr;
    int32_t action = STANDING;
};

// A zone that dies on its own ("KillableDamageZone").
struct KillableDamageZone {
    float health = 0.0f;
    float current_health = 0.0f;
    uint32_t name_crc = 0;
};

// A sphere about a bone that pushes the player away ("actor_push_sphere").
struct ActorPushSphere {
    uint32_t bone_crc = 0xFFFFFFFFu;
    float radius = 0.0f;
};

// One gathered hit.
struct HitData {
    uint32_t weapon = 0xFFFFFFFFu;
    uint32_t zone = 0xFFFFFFFFu;
    float distance = -1.0f;
    bool scoped = false;
    int32_t bullet = -1;
};

// A per-template change of health at respawn: health × multiplier + addend.
struct AnimalHealthModif {
    uint32_t template_crc = 0xFFFFFFFFu;
    float multiplier = 1.0f;
    float addend = 0.0f;
};

class Animal : public BaseActor {
public:
    static constexpr const char* kRootPath = "models\\animals\\";
    static constexpr int32_t kMaxHitRecords = 40;
    // Below this height an animal has fallen out of the world.
    static constexpr float kFallOutHeight = -100.0f;
    // Die sounds' 3D distances and volume.
    static constexpr float kDieSoundNear = 20.0f;
    static constexpr float kDieSoundFar = 200.0f;
    static constexpr float kDieSoundVolume = 100.0f;
    // A scoped kill from at least this far counts as a long shot.
    static constexpr float kLongShotDistance = 45.72f;
    // The collision class of a living animal with a controller, and of a ragdoll.
    static constexpr uint32_t kCollisionClassAnimal = 4;
    static constexpr uint32_t kCollisionClassRagdoll = 128;

    Animal();
    ~Animal() override;
    Animal(const Animal&) = delete;
    Animal& operator=(const Animal&) = delete;

    // A new animal for the object factory; null when the allocation failed.
    static BaseObject* createNew();

    // ---- BaseObject chain and BaseActor (Animal.cpp)
    const char* getObjTypeName() override { return "Animal"; }
    const char* GetTemplateRootPath() override { return kRootPath; }
    void Initialize() override;
    void Reset() override;
    void AdvanceTime(float seconds) override;
    void AfterAdvanceTime() override;
    void InitializeRunTime() override { BaseActor::InitializeRunTime(); }
    void AddToWorld() override;
    void RemoveFromWorld() override;
    asAbstractAnimableObject* GetAnimableObject() override;
    void GetParameterValues(const char* parameter, SimpleListDynamic<const char*, 4, 0>& out) override;
    VECTOR3 GetCenterPosition() override;
    void GetRenderableObjects(SimpleListDynamic<RenderableObject*, 4, 0>* out, bool mark) override;
    const SimpleListDynamic<uint32_t, 4, 0>* GetInnerDamageZonesList() override;
    const DamageZonesParams* GetDamageZoneParams(uint32_t zone) override;
    float GetHealth() override { return m_health; }
    float GetBaseHealth() override { return m_base_health; }
    uint32_t getStickyBone1Crc() override { return m_sticky_bone_1; }
    uint32_t getStickyBone2Crc() override { return m_sticky_bone_2; }
    const char* GetSkinRack() const override { return m_rack; }
    const char* GetSkinAge() const override { return m_age; }
    // The reduced update of a network client: the controller and the replica.
    virtual void NetAdvanceTime(float seconds);
    // Drops the item at the position (nothing without an item template, or when the game refuses).
    virtual void SpawnItems(const VECTOR3& position, const QUAT& rotation);
    virtual void SetHealth(float health) { m_health = health; }

    // ---- Template (AnimalTemplate.cpp)
    // An element of the template (the parse driver hands every one that is not conditional).
    void ParseXMLTemplateElement(XMLElement* element);
    // Reads the template the animal names (nothing without one).
    void ParseXMLTemplate();

    // ---- Showing and hiding, resources, respawn, save state (AnimalState.cpp)
    void Hide() override;
    void Show(bool reset_controller) override;
    void ShowInternal();
    void Unfreeze() override;
    void HideAndDrop() override;
    void Respawn(VECTOR3* position, float* yaw) override;
    bool executeLoadResources() override;
    bool executeUnloadResources() override;
    void ResourceLoaded(ResourceOwner* owner) override;
    void updateAfterLoad();
    void AddToPhysicalWorld();
    void RemoveFromPhysicalWorld();
    bool IsInPhysicalWorld() const { return m_in_physical_world; }
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using BaseActor::SaveState;

    // ---- Hits, damage and death (AnimalHits.cpp)
    void PointHit(DamageInfo& hit, float* stop) override;
    void VolumetricHit(DamageInfo& hit) override;
    void CloseFightHit(DamageInfo& hit) override;
    void DoDamage(DamageInfo& hit) override;
    void DoDestruct(DamageInfo& hit) override;
    void ApplyVolumetricPhysicsImpulse(DamageInfo& hit) override;
    // easy × (1 − difficulty ÷ 8) + hard × difficulty ÷ 8.
    float ModifyDamageByDifficulty(float easy, float hard) const;
    void RandomHitRotation();

    // ---- Damage and push spheres (AnimalSpheres.cpp)
    // An animation event opens damage spheres (one, or one per sphere type of the event's name).
    void AddDamageSphere(const AnimationEventData* event);
    void ClearDamageSpheres() { m_damage_spheres.Clear(); }
    const SimpleListDynamic<DamageSphere, 4, 0>& GetDamageSpheres() const { return m_damage_spheres; }
    const SimpleListDynamic<DamageSphereType, 4, 0>& GetDamageSphereTypes() const { return m_damage_sphere_types; }
    const SimpleListDynamic<ActorPushSphere, 4, 0>& GetPushSpheres() const { return m_push_spheres; }
    // One frame of the spheres (the frame runs them for a living animal).
    void CheckDamageSpheres(float seconds);
    void CheckActorPushSpheres(float seconds);

    // ---- Ragdoll filters
    bool IsCollisionEnabledForRagdollBones(uint32_t crc_a, uint32_t crc_b) const;
    bool IsCollisionEnabledForRagdollBone(uint32_t crc) const;
    void SetCollisionToRagdoll();

    // ---- Hit statistics (AnimalStats.cpp)
    void StartGatherHits();
    int32_t GetWeaponHitsCount(const char* weapon) const;
    int32_t GetHitsToZoneCount(const char* zone) const;
    int32_t GetScopedHitsCount() const;
    float GetMinHitDist() const;
    float GetMaxHitDist() const;
    const HitData* GetHitsData() const { return m_hit_records; }
    int32_t GetHitsDataCount() const { return m_hit_record_count; }
    int32_t GetHitsTakenCount() const { return m_hits_taken; }
    int32_t GetBulletHitsCount() const { return m_bullet_hits; }
    int32_t GetShotOnCount() const { return m_shot_on_count; }
    bool GetWasShotOn() const { return m_shot_on_count > 0; }
    void SetWasShotOn() { ++m_shot_on_count; }
    bool GetHasHitPlayer() const { return m_has_hit_player; }
    void SetHasHitPlayer(bool on) { m_has_hit_player = on; }

    // ---- Health, scores, modifiers (AnimalStats.cpp)
    // Sets base health and health.
    void SetBaseHealth(float health);
    float GetSGHealthMin() const { return m_sg_health_min; }
    float GetSGHealthMax() const { return m_sg_health_max; }
    void SetSGHealthMinMax(float minimum, float maximum);
    float GetScore(AnimalScoreType type) const;
    void SetScore(AnimalScoreType type, float score);
    // Replaces the entry of the template CRC, or appends one.
    static void SetHealthModifiers(uint32_t template_crc, float multiplier, float addend);
    static void ResetHealtsModifs();
    static const SimpleListDynamic<AnimalHealthModif, 4, 0>& GetHealthModifiers() { return s_health_modifiers; }

    // ---- Third-person-combat data
    static const SimpleListDynamic<gpTPCData*, 4, 0>& GetTPCAutoData() { return s_third_person_combat_auto_data; }
    const SimpleListDynamic<gpTPCData*, 4, 0>& GetTPCDeathData() const { return m_tpc_death_data; }
    // An eligible auto set of this animal's template drawn at random; null when none is eligible.
    gpTPCData* GetTPCRandomAutoData();
    void TPCLoadAnimations(const char* name);
    void TPCUnloadAnimations(const char* name);
    void TPCEnable(const char* name, bool enabled);
    static void LoadCollectedTPC();
    // Deletes the sets of both lists (the actors' and the animals' auto sets).
    static void ResetTPCData();

    // ---- Accessors
    int32_t GetAnimalNameID() const { return m_name_id; }
    int32_t GetAnimalType() const { return m_animal_type; }
    DamageZones* GetDamageZones() const { return m_damage_zones; }
    // The damage zones of the definition file's section from the zone cache; false when none.
    bool LoadDamageZones(const char* def_file, const char* section);
    const SimpleListDynamic<KillableDamageZone, 4, 0>& GetKillableZones() const { return m_killable_zones; }
    float GetMass() const { return m_mass; }
    float GetCapsuleHeight() const { return m_capsule_height; }
    float GetCapsuleRadius() const { return m_capsule_radius; }
    bool GetRagdollVsActorCollisionEnabled() const { return m_ragdoll_vs_actor; }
    bool GetDeadRagdollVsActorCollisionEnabled() const { return m_dead_ragdoll_vs_actor; }
    bool GetThisVsPlayerCollisionEnabled() const { return m_this_vs_actor; }
    bool GetStopRagdollsOnDeath() const { return m_stop_ragdolls_on_death; }
    bool GetGUIAlert() const { return m_gui_alert; }
    bool GetCloseFightIsLow() const { return m_close_fight_is_low; }
    float GetShootingRange() const { return m_shooting_range; }
    void SetShootingRange(float range) { m_shooting_range = range; }
    float GetSnapRadius() const { return m_snap_radius; }
    float GetDamageSphereCoefficient() const { return m_damage_sphere_coefficient; }
    void SetDamageSphereCoefficient(float value) { m_damage_sphere_coefficient = value; }
    float GetAdrenalinPulse() const { return m_adrenalin_pulse; }
    float GetAutoTpcProbability() const { return m_auto_tpc_probability; }
    void SetAutoTpcProbability(float value) { m_auto_tpc_probability = value; }
    int32_t GetLastHitDamageZoneType() const { return m_last_hit_zone_type; }
    float GetCreateTime() const { return m_create_time; }
    void SetCreateTime(float time) { m_create_time = time; }
    const SimpleListDynamic<AnimalSound, 4, 0>& GetSounds() const { return m_random_sounds; }
    const SimpleListDynamic<char*, 4, 0>& GetDieSoundPaths() const { return m_die_sound_paths; }
    float GetRandomHitTimeIn() const { return m_random_hit_time_in; }
    float GetRandomHitTimeOut() const { return m_random_hit_time_out; }
    float GetRandomHitAngle() const { return m_random_hit_angle; }
    // The dropped item's template as the weapons folder made it (opaque here).
    void* GetItemTemplate() const { return m_item_template; }
    // Sets the item template the way a template's first "item_spawner" does (tests, seeds).
    void SetItemTemplate(void* item_template) { m_item_template = item_template; }
    int32_t GetItemType() const { return m_item_type; }
    int32_t GetItemScore() const { return m_item_score; }
    bool GetItemAutorotate() const { return m_item_autorotate; }
    bool GetItemForcePickup() const { return m_item_force_pickup; }
    bool GetItemsSpawned() const { return m_items_spawned; }
    bool GetItemPickedUp() const { return m_item_picked_up; }
    const VECTOR3& GetItemPosition() const { return m_item_position; }
    // The dropped item was picked up (the item's custom spawner tells it).
    void PickUpItem() { m_item_picked_up = true; }
    bool IsFemale();

    // ---- Editor properties
    void setRack(const baseString& value);
    baseString getRack() const;
    void setAge(const baseString& value);
    baseString getAge() const;

    // ---- Damage-sphere debug drawing
    static bool GetDamageSphereDebugEnabled() { return s_damage_sphere_debug_enabled; }
    static void SetDamageSphereDebugEnabled(bool on) { s_damage_sphere_debug_enabled = on; }

    // Every class-wide list back to its first value (tests; no animal alive).
    static void ResetAnimalStatics();

    // Declares the script class "Animal" (the engine's registration table runs it).
    static void DeclareScriptClass();

private:
    struct RagdollPair {
        uint32_t bone_a = 0;
        uint32_t bone_b = 0;
    };

    void DeclareAnimalProperties();
    // Template pieces (AnimalTemplate.cpp).
    void ReadProperties(XMLElement& element);
    void ReadPropertiesChild(XMLElement& child);
    void ReadItemSpawner(XMLElement& element);
    void ReadRagdollFilters(XMLElement& element);
    // Hits (AnimalHits.cpp).
    bool HitGatePasses();
    void RecordHit(DamageInfo& hit, BaseObject* shooter, BaseObject* bullet, uint32_t zone);
    void ScoreKill(DamageInfo& hit);
    // Hidden with the dead flag raised for the call (the body goes with the hiding).
    void HideAsDead();
    void RunAdrenalinPulse(float seconds);
    // Loads the set's animations now, or while the map loads collects them for `LoadCollectedTPC`.
    static void CollectOrLoadTPC(gpTPCData* set);
    void FreeSounds();
    void RefitBoundingBox();

    float m_base_health = 100.0f;
    float m_health = 100.0f;
    float m_sg_health_min = -1.0f;
    float m_sg_health_max = -1.0f;
    int32_t m_name_id = -1;
    int32_t m_animal_type = ANIMAL_BIG_GAME;
    DamageZones* m_damage_zones = nullptr;
    SimpleListDynamic<KillableDamageZone, 4, 0> m_killable_zones;
    float m_mass = 0.95f;
    float m_capsule_height = -1.0f;
    float m_capsule_radius = -1.0f;
    float m_random_hit_time_in = 0.02f;
    float m_random_hit_time_out = 1.0f;
    float m_random_hit_angle = 0.27f;
    bool m_ragdoll_vs_actor = false;
    bool m_dead_ragdoll_vs_actor = false;
    bool m_this_vs_actor = true;
    bool m_in_physical_world = false;
    bool m_stop_ragdolls_on_death = false;
    bool m_gui_alert = true;
    char* m_age = nullptr;
    char* m_rack = nullptr;
    bool m_has_hit_player = false;
    bool m_close_fight_is_low = false;
    float m_scores[ANIMAL_SCORE_COUNT] = {10.0f, 50.0f, 100.0f};
    float m_shooting_range = 10.0f;
    float m_snap_radius = 1.0f;
    float m_damage_sphere_coefficient = 1.0f;
    float m_adrenalin_pulse = 0.0f;
    SimpleListDynamic<gpTPCData*, 4, 0> m_tpc_death_data;
    float m_auto_tpc_probability = 0.3f;
    bool m_resources_loaded = false;
    SimpleListDynamic<RagdollPair, 4, 0> m_ragdoll_pairs;
    SimpleListDynamic<uint32_t, 4, 0> m_ragdoll_ignored;
    uint8_t m_hits_taken = 0;
    uint8_t m_bullet_hits = 0;
    uint8_t m_shot_on_count = 0;
    int32_t m_last_bullet_id = -1;
    HitData* m_hit_records = nullptr;
    uint8_t m_hit_record_count = 0;
    int32_t m_last_hit_zone_type = 0;
    void* m_item_template = nullptr;
    int32_t m_item_type = 0;
    int32_t m_item_score = 0;
    bool m_item_autorotate = false;
    bool m_item_force_pickup = true;
    bool m_items_spawned = false;
    bool m_item_picked_up = false;
    VECTOR3 m_item_position{0.0f, 0.0f, 0.0f};
    SimpleListDynamic<DamageSphere, 4, 0> m_damage_spheres;
    SimpleListDynamic<DamageSphereType, 4, 0> m_damage_sphere_types;
    SimpleListDynamic<ActorPushSphere, 4, 0> m_push_spheres;
    SoundList m_die_sounds{false};
    SimpleListDynamic<char*, 4, 0> m_die_sound_paths;
    SimpleListDynamic<AnimalSound, 4, 0> m_random_sounds;
    float m_create_time = -1.0f;
    uint32_t m_sticky_bone_1 = 0;
    uint32_t m_sticky_bone_2 = 1;

    static SimpleListDynamic<gpTPCData*, 4, 0> s_third_person_combat_auto_data;
    static SimpleListDynamic<AnimalHealthModif, 4, 0> s_health_modifiers;
    static bool s_damage_sphere_debug_enabled;
};
