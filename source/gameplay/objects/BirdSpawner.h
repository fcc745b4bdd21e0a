// BirdSpawner.h: the level object that puts birds into play (`BirdSpawner`, object type 93, script
// class "BirdSpawner"). It reads the bird definition named by "Source" (BirdDefinition.h), starts
// birds at its own position when its scripts ask for them (at most one a frame and one a spawn
// delay), hands each the definition and one of the bird points it is linked to, keeps the birds
// that leave play in a pool for reuse, plays their start-fly, calm and death sounds, tells its
// scripts of spawns ("OnBirdSpawn"), kills ("OnBirdDestroy"), path ends ("OnBirdFlyEnd") and the
// player's approach ("OnPlayerInside"), and writes its living birds into the save state.
//
// On a network client the spawner does nothing by itself: birds come from the server.
//
// Files: BirdSpawner.cpp (life cycle, definition, spawning, sounds), BirdSpawnerState.cpp (the save
// block), BirdSpawnerScript.cpp (editor properties and the script class). Main thread.
#pragma once

#include <cstdint>

#include "anim/asAnimationDescriptor.h"
#include "files/SPtrReference.h"
#include "foundation/SimpleList.h"
#include "foundation/baseString.h"
#include "gameplay/objects/BirdDefinition.h"
#include "objects/ClipObject.h"
#include "sound/Sound.h"

class Bird;
class BirdPoint;
class ResourceOwner;
class XMLElement;
class scStream;

class BirdSpawner : public ClipObject {
public:
    // Every bird sound: 3D at the bird, heard from 15 to 100 units, at full volume.
    static constexpr float kSoundNear = 15.0f;
    static constexpr float kSoundFar = 100.0f;
    static constexpr float kSoundVolume = 100.0f;
    // The bird sounds' lifetime level and category.
    static constexpr uint32_t kSoundLevel = 2;
    static constexpr uint32_t kSoundCategory = 8;
    // A request of fewer birds never counts as all killed.
    static constexpr int32_t kLeastCountedRequest = 3;

    BirdSpawner();
    ~BirdSpawner() override;
    BirdSpawner(const BirdSpawner&) = delete;
    BirdSpawner& operator=(const BirdSpawner&) = delete;

    static BaseObject* createNew();

    // ---- BaseObject and its chain
    // The transform object's block, the spawning values and the living birds (BirdSpawnerState.cpp).
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using ClipObject::SaveState;
    using ClipObject::LoadState;
    const char* getObjTypeName() override { return "BirdSpawner"; }
    void AdvanceTime(float dt) override;
    void Initialize() override;
    void Reset() override;
    virtual void ResourceUpdated(ResourceOwner*) {}

    // ---- The definition
    // Reads the definition file named by "Source" from the template cache; false (logged) when
    // there is none or it is refused, and the birds then get the default definition.
    bool LoadBirdDefinition();
    // Reads a "bird" element (any other is ignored, false); loads the mesh, clips and sounds ahead.
    bool ParseXMLTemplateElement(const XMLElement& element);
    const BirdSpawnData& GetBirdSpawnData() const { return m_definition.spawn; }
    const DamageSphereTypeList& GetDamageSphereTypes() const { return m_definition.sphere_types; }
    float GetAttackDistance() const { return m_definition.attack_distance; }
    uint32_t GetBirdNameID() const { return m_definition.name_id; }
    int32_t GetExperience() const { return m_definition.experience; }

    // ---- Birds
    void Spawn(int32_t count);
    void Spawn(int32_t count, float delay);
    // Takes the bird out of play into the pool ("OnBirdFlyEnd" unless it was killed).
    void RemoveBird(Bird* bird, bool killed);
    void HideAll();
    void ScareAllBirds();
    void OnBirdKill(Bird* bird);
    bool IsAllBirdsKilled() const;
    int32_t GetBirdsCount() const { return m_live.GetCount(); }
    const SimpleListDynamic<Bird*, 4, 0>& GetLiveBirds() const { return m_live; }
    const SimpleListDynamic<Bird*, 4, 0>& GetPooledBirds() const { return m_pool; }
    // The linked bird points (any direction, enabled or not, in link order), gathered once.
    const SimpleListDynamic<BirdPoint*, 4, 0>& GetStartBirdPoints();
    void RefreshPointsList();
    void InitBirdAfterLoad() {}

    // ---- Sounds
    void PlaySoundStartFly(const VECTOR3& position);
    void PlaySoundCalm(const VECTOR3& position);
    void PlaySoundDead(const VECTOR3& position);

    // ---- Counters
    float GetPendingCount() const { return m_pending; }
    float GetSpawnDelay() const { return m_spawn_delay; }
    float GetSpawnTimer() const { return m_spawn_timer; }
    int32_t GetRequestedCount() const { return m_requested; }
    int32_t GetKilledCount() const { return m_killed; }
    bool IsSpawningEnabled() const { return m_spawning_enabled; }
    void EnableSpawning(bool on) { m_spawning_enabled = on; }
    float GetStartFlySoundTimer() const { return m_start_fly_sound_timer; }

    // ---- Properties
    baseString GetSource() const { return m_source; }
    void SetSource(const baseString& source) { m_source = source; }
    bool GetShouldTriggerPlayer() const { return m_trigger_player; }
    void SetShouldTriggerPlayer(const bool& on) { m_trigger_player = on; }
    float GetTriggerPlayerDistance() const { return m_trigger_radius; }
    void SetTriggerPlayerDistance(const float& radius) { m_trigger_radius = radius; }
    int32_t GetShootingGalleryScore() const { return m_score; }
    void SetShootingGalleryScore(const int32_t& score) { m_score = score; }
    bool GetAlwaysVisible() const { return m_always_visible; }
    void SetAlwaysVisible(const bool& on) { m_always_visible = on; }
    int32_t GetIdleAnimNumber() const { return m_idle_anim_number; }
    void SetIdleAnimNumber(const int32_t& number) { m_idle_anim_number = number; }
    int32_t GetFlyUpAnimNumber() const { return m_fly_up_anim_number; }
    void SetFlyUpAnimNumber(const int32_t& number) { m_fly_up_anim_number = number; }
    bool GetStartInIdle() const { return m_start_in_idle; }
    void SetStartInIdle(const bool& on) { m_start_in_idle = on; }
    bool GetRotateInFlyUp() const { return m_rotate_in_fly_up; }
    void SetRotateInFlyUp(const bool& on) { m_rotate_in_fly_up = on; }

    // Declares the script class "BirdSpawner" (the engine's registration table runs it).
    static void DeclareScriptClass();

private:
    void DeclareSpawnerProperties();
    void SpawnOne();
    // A new bird of this spawner in the world, initialised.
    Bird* CreateBird();
    void ListAlwaysVisible(Bird* bird);
    void UnlistAlwaysVisible(Bird* bird);
    // Out of play: out of the per-frame updates, hidden, into the pool.
    void PutAway(Bird* bird);
    void PlayRandom(SoundList& list, const VECTOR3& position, bool start_fly);
    void ReleaseSounds();

    bool m_start_in_idle = false;
    bool m_rotate_in_fly_up = false;
    int32_t m_idle_anim_number = 1;
    int32_t m_fly_up_anim_number = 1;
    bool m_spawning_enabled = true;
    bool m_trigger_player = false;
    bool m_always_visible = false;
    float m_trigger_radius = 5.0f;
    int32_t m_score = 5;
    float m_pending = 0.0f;
    float m_spawn_delay = 0.0f;
    float m_spawn_timer = 0.0f;
    baseString m_source;
    SoundList m_start_fly_sounds{true};
    SoundList m_calm_sounds{true};
    SoundList m_dead_sounds{true};
    float m_start_fly_sound_timer = -1.0f;
    BirdDefinition m_definition;
    // The birds' descriptor, kept loaded while the spawner lives.
    SPtrReference<asAnimationDescriptor> m_descriptor;
    SimpleListDynamic<Bird*, 4, 0> m_live;
    SimpleListDynamic<Bird*, 4, 0> m_pool;
    SimpleListDynamic<BirdPoint*, 4, 0> m_start_points;
    int32_t m_killed = 0;
    int32_t m_requested = -1;
};
