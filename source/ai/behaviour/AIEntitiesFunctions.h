// AIEntitiesFunctions.h: the AI's register of the placed AI objects of the current level
// (`AIEntitiesFunctions`), owned by the AI manager.
//
// At level start it files the world's local obstacles (type 3), hint points (6) and player zones
// (86), and takes the spawners the manager hands it (`AddSpawner`, which binds each to the
// manager). Each AI step it records which player zones hold the player (at most 8, in list order)
// and advances the spawners. The player-zone queries give the damage multiplier of a character and
// the alert parameters of the zone the player stands in.
//
// The hint points' views: each call of `NextRaycast` (one per line-of-sight test of the manager)
// casts at most one ray, from the player's aim point to the first hint point, round-robin, whose
// result is older than half a second and was asked for again; the point learns whether the player
// sees it.
//
// Not here yet: the cover points, the action points and everything built on them (the cover grid,
// the useful covers, the cover and action-point searches, the influence spreading); those classes
// do not exist yet. The influence stamp is kept and saved as the record lays it out.
//
// The save record: the player-zone hit count (int32), that many zone indices (int32 each), the
// influence stamp (uint16). The count and every index are outside input: a count above 8 or an
// index that names no player zone fails the load.
//
// A singleton: the constructor makes it the instance, the destructor clears that. Main thread.
#pragma once

#include <cstdint>

#include "foundation/SimpleList.h"

class AI;
class AIHintPoint;
class AILocalObstacle;
class AIPlayerZone;
class AISpawner;
class BaseActor;
class BaseObject;
class scStream;

class AIEntitiesFunctions {
public:
    static constexpr int kMaxPlayerZoneHits = 8;
    static constexpr int kSpawnerCapacity = 16;
    static constexpr float kNoMultiplier = 1.0f;

    explicit AIEntitiesFunctions(AI* owner);
    ~AIEntitiesFunctions();
    AIEntitiesFunctions(const AIEntitiesFunctions&) = delete;
    AIEntitiesFunctions& operator=(const AIEntitiesFunctions&) = delete;

    static AIEntitiesFunctions* GetInstance() { return s_instance; }

    // Forgets the spawners (which first let go of the manager's bots, about to be deleted) and
    // empties the object lists.
    void Reset();
    // Files the world's local obstacles, hint points and player zones (each player zone learns its
    // index); no player zone holds the player.
    void Initialize();
    // Registers the spawner and binds it to the manager.
    void AddSpawner(AISpawner* spawner);
    // The player zones, then every spawner's step in registration order.
    void AdvanceTime(float dt);

    int32_t GetSpawnerCount() const { return m_spawners.GetCount(); }
    AISpawner* GetSpawner(int32_t index) const;
    int32_t HintPoints_GetCount() const { return m_hint_points.GetCount(); }
    // Null outside [0, count).
    AIHintPoint* HintPoints_Get(int32_t index) const;
    int32_t GetPlayerZonesCount() const { return m_player_zones.GetCount(); }
    int32_t GetLocalObstaclesCount() const { return m_local_obstacles.GetCount(); }

    // ---- Player zones
    void PlayerZones_Update(float dt);
    int32_t PlayerZones_GetHitCount() const { return m_hit_count; }
    int32_t PlayerZones_GetHit(int i) const { return m_hits[i]; }
    // 1 for no character or one the AI does not drive; else the multiplier of the first player
    // zone linked to it (or, failing that, to its last linked spawner) that holds the player.
    float PlayerZones_GetDamageMultiplier(BaseActor* actor) const;
    // Defaults 0, 1, 0, 1; else those of the zone of highest priority that holds the player (the
    // first one wins ties).
    void PlayerZones_GetAlertParams(float* nervous_add, float* nervous_mul, float* alerted_add,
                                    float* alerted_mul) const;
    bool PlayerZones_IsInCover() const;

    uint16_t GetInfluenceStamp() const { return m_influence_stamp; }

    // ---- Hint-point rays (AIEntitiesHintRays.cpp)
    // A result this old (seconds) may be tested again, when asked for.
    static constexpr float kHintResultAge = 0.5f;
    // A call looks at this many hint points at least (round-robin, so a short list is gone round
    // more than once).
    static constexpr int32_t kHintLooks = 16;
    // Tests one hint point that wants it; nothing without one or without a local player.
    void NextRaycast();
    int32_t GetNextHint() const { return m_next_hint; }

    bool SaveState(scStream& stream);
    bool LoadState(scStream& stream);

private:
    // The recorded zone index among the object's links: its multiplier, else none.
    bool LinkedZoneMultiplier(BaseObject* object, float* multiplier) const;
    bool IsRecordedZone(int32_t index) const;

    static AIEntitiesFunctions* s_instance;

    AI* m_owner;
    SimpleListDynamic<AISpawner*, 32, 0> m_spawners;
    SimpleListDynamic<AIPlayerZone*, 4, 0> m_player_zones;
    SimpleListDynamic<AIHintPoint*, 4, 0> m_hint_points;
    SimpleListDynamic<AILocalObstacle*, 4, 0> m_local_obstacles;
    uint16_t m_influence_stamp = 1;
    int32_t m_hits[kMaxPlayerZoneHits] = {};
    int32_t m_hit_count = 0;
    // The hint point the next search starts with.
    int32_t m_next_hint = 0;
};
