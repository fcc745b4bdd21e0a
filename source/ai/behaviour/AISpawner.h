// AISpawner.h: the placed object that brings hidden AI characters into play (`AISpawner`, object
// type 4, script class "AISpawner").
//
// The level designer links hidden actors and animals (and at most one zone that matters, the
// first) to it. When the AI starts, the spawner takes the bots of the linked characters that the
// AI drives and hides them; then, while active, it shows them one at a time (a spawn), keeps at
// most "Alive bots count" of them alive, waits a random respawn delay between spawns and stops
// after "Total bots count". In the first wave with "Instant first spawn" it spawns one bot per AI
// frame until an attempt fails. Its script events tell when it starts ("OnActivate"), stops
// ("OnDeactivate", "OnSpawnFinished"), spawns ("OnSpawn") and is cleared ("OnDestroy", once).
//
// The AI advances it (`AdvanceTimeFromAI`); the object model's own update does nothing. The team
// is that of the first bot's character: a spawner without bots keeps -1 and never spawns.
//
// Files: AISpawner.cpp (life cycle, update, spawning, group commands), AISpawnerSave.cpp (the save
// record), AISpawnerScript.cpp (properties and the script class). Main thread.
#pragma once

#include <cstdint>

#include "ai/navigation/AIScriptable.h"
#include "foundation/SimpleList.h"
#include "foundation/math/Vector.h"

class AIBot;
class AIZone;
class scStream;

class AISpawner : public AIScriptable {
public:
    using BotList = SimpleListDynamic<AIBot*, 8, 0>;

    static constexpr int32_t kNoTeam = -1;
    static constexpr int32_t kDefaultCount = 999;
    static constexpr int32_t kNoPlatformCount = -1;
    // "Alert lock" values.
    static constexpr int32_t kAlertLockSet = 1;
    static constexpr int32_t kAlertLockClear = 2;
    static constexpr float kFullAlert = 127.0f;
    // The check of dead bots runs every 0.5 to 1 second.
    static constexpr float kCheckMin = 0.5f;
    static constexpr float kCheckMax = 1.0f;
    // A spawned bot takes this short first step (three of them on a spawn point).
    static constexpr float kSpawnStep = 0.01f;
    // The action a bot's first step leaves when it starts on a spawn point.
    static constexpr uint8_t kActionOnSpawnPoint = 33;
    // The script mood behaviour every spawned bot is bound to.
    static constexpr uint8_t kScriptMood = 127;
    static constexpr float kResetDamage = 10000.0f;
    static constexpr float kKillDamage = 100000.0f;
    static constexpr int kKillBlows = 100;
    static constexpr int kMaxPlayers = 32;
    // First-wave-only characters win over any other candidate by this much.
    static constexpr float kFirstSpawnBonus = 1000000.0f;
    // Players closer than this (squared distance 4) cannot judge whether a bot is out of view.
    static constexpr float kMinViewDistanceSq = 4.0f;
    static constexpr float kViewWidening = 1.1f;

    AISpawner();
    ~AISpawner() override;

    static BaseObject* createNew();

    // ---- BaseObject and its chain
    // The base record, then the spawner's (see AISpawnerSave.cpp). False when a part fails.
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using TransformObject::SaveState;
    const char* getObjTypeName() override { return "AISpawner"; }
    void Activate() override;
    void Deactivate() override;
    // The AI advances spawners itself (`AdvanceTimeFromAI`).
    void AdvanceTime(float) override {}
    void Reset() override;
    void InitializeFromAI(tvk::NavigationBots* ai) override;
    int32_t GetNextAttachedBot(int32_t* position, uint32_t team) override;
    virtual void DeactivateAndStop();

    // ---- Bots and spawning
    void AddBot(AIBot* bot);
    // Forgets the bots (the manager is about to delete them); they keep nothing of the spawner.
    void ReleaseBots();
    bool SpawnBot();
    void AdvanceTimeFromAI(float dt);
    // Bots alive and visible, or frozen.
    int32_t GetAliveCount() const;
    int32_t GetLeftCount() const;
    int32_t GetTotalCount() const { return GetTotalBotsCountPlatform(); }
    int32_t GetTotalBotsCountPlatform() const;
    int32_t GetAliveBotsCountPlatform() const;
    bool IsActive() const { return m_active; }
    bool IsDestroyed() const { return m_destroyed; }
    const BotList& GetBots() const { return m_bots; }
    int32_t GetTeamID() const { return m_team; }
    int32_t GetSpawnedCount() const { return m_spawned; }
    void ResetSpawnedBotsCounter() { m_spawned = 0; }
    void SetTotalBotsCount(int32_t count);
    void SetAliveBotsCount(int32_t count);
    void SetRespawnTime(float min, float max);
    void SetNotVisibleCheck(bool on) { m_not_visible_check = on; }
    bool IsAlert() const { return m_spawner_alert > 0; }
    bool IsClear() const;
    bool IsFirstWave() const { return m_first_wave; }
    bool IsFrozen() const { return m_frozen; }
    AIZone* GetSpawnZone() const { return m_spawn_zone; }
    float GetSpawnTimer() const { return m_spawn_timer; }
    float GetCheckTimer() const { return m_check_timer; }

    // ---- Group commands
    void ResetSpawner();
    void Kill();
    void Hide(bool drop);
    void Freeze();
    void Unfreeze();
    void Alert();
    // The number clamped to 0..127, for every bot alive, visible and not frozen.
    void SetAlert(float alert);
    void UseRun();
    void UseWalk();
    void SwitchZone(AIZone* zone);
    void SwitchZoneNow(AIZone* zone);
    void SwitchZoneForAlive(AIZone* zone);
    void SwitchZoneForAliveNow(AIZone* zone);
    // "Alert lock" 1 (lock) or 2 (unlock), and every bot's lock with it.
    void LockAlert(bool lock);

    // ---- Properties
    bool getActive() const { return m_active; }
    void setActive(const bool& on) { m_active = on; }
    bool getNotVisibleCheck() const { return m_not_visible_check; }
    void setNotVisibleCheck(const bool& on) { m_not_visible_check = on; }
    float getMinRespawnTime() const { return m_min_respawn; }
    void setMinRespawnTime(const float& t) { m_min_respawn = t; }
    float getMaxRespawnTime() const { return m_max_respawn; }
    void setMaxRespawnTime(const float& t) { m_max_respawn = t; }
    bool getInstantFirstSpawn() const { return m_instant_first_spawn; }
    void setInstantFirstSpawn(const bool& on) { m_instant_first_spawn = on; }
    int32_t getAliveBotsCount() const { return m_alive_count; }
    void setAliveBotsCount(const int32_t& n) { m_alive_count = n; }
    int32_t getTotalBotsCount() const { return m_total_count; }
    void setTotalBotsCount(const int32_t& n) { m_total_count = n; }
    int32_t getAliveBotsCountPS2() const { return m_alive_count_ps2; }
    void setAliveBotsCountPS2(const int32_t& n) { m_alive_count_ps2 = n; }
    int32_t getTotalBotsCountPS2() const { return m_total_count_ps2; }
    void setTotalBotsCountPS2(const int32_t& n) { m_total_count_ps2 = n; }
    int32_t getAliveBotsCountWII() const { return m_alive_count_wii; }
    void setAliveBotsCountWII(const int32_t& n) { m_alive_count_wii = n; }
    int32_t getTotalBotsCountWII() const { return m_total_count_wii; }
    void setTotalBotsCountWII(const int32_t& n) { m_total_count_wii = n; }
    bool getSpawnAlerted() const { return m_spawn_alerted; }
    void setSpawnAlerted(const bool& on) { m_spawn_alerted = on; }
    int32_t getAlertLock() const { return m_alert_lock; }
    int32_t getLockAlert() const { return m_alert_lock; }
    void setAlertLock(const int32_t& lock) { m_alert_lock = lock; }
    bool getSpawnRandomOrder() const { return m_random_order; }
    void setSpawnRandomOrder(const bool& on) { m_random_order = on; }

    // Declares the script class "AISpawner" (the engine's registration table runs it).
    static void DeclareScriptClass();

private:
    void DeclareSpawnerProperties();
    // The bot list's candidate for the next spawn; null when there is none.
    AIBot* ChooseBot();
    void Spawn(AIBot* bot);
    // The periodic check: dead bots are hidden; true when every bot is gone.
    bool CheckBots();
    static bool IsAliveOrFrozen(const AIBot* bot);
    static bool IsAliveAndVisible(const AIBot* bot);

    // Properties, in the property table's order.
    bool m_active = true;
    bool m_not_visible_check = false;
    float m_min_respawn = 1.0f;
    float m_max_respawn = 1.0f;
    bool m_instant_first_spawn = true;
    int32_t m_alive_count = kDefaultCount;
    int32_t m_total_count = kDefaultCount;
    int32_t m_alive_count_ps2 = kNoPlatformCount;
    int32_t m_total_count_ps2 = kNoPlatformCount;
    int32_t m_alive_count_wii = kNoPlatformCount;
    int32_t m_total_count_wii = kNoPlatformCount;
    bool m_spawn_alerted = false;
    int32_t m_alert_lock = 0;
    bool m_random_order = true;

    // Run-time state.
    BotList m_bots;
    float m_spawn_timer = 0.0f;
    float m_check_timer = 0.0f;
    int32_t m_spawned = 0;
    bool m_first_wave = true;
    bool m_destroyed = false;
    uint8_t m_spawner_alert = 0;
    bool m_frozen = false;
    int32_t m_team = kNoTeam;
    AIZone* m_spawn_zone = nullptr;
};
