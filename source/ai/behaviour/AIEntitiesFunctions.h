// AIEntitiesFunctions.h: the AI's register of the placed AI objects of the current level
// (`AIEntitiesFunctions`), owned by the AI manager.
//
// At level start it files the world's local obstacles (type 3), action points (5), hint points
// (6), covers (77) and player zones (86), and takes the spawners the manager hands it
// (`AddSpawner`, which binds each to the manager). Each cover and player zone learns its index in
// its list. Each AI step it records which player zones hold the player (at most 8, in list order)
// and advances the spawners. The player-zone queries give the damage multiplier of a character and
// the alert parameters of the zone the player stands in.
//
// Covers (AIEntitiesCovers.cpp): an 8 m grid over the covers' positions, built at level start,
// serves every cover search; a query visits the cells of a square round a position, rows of z
// outermost, each cell's covers in list order ("grid order"). Each cover keeps up to four useful
// covers: the nearest others that protect against fire from it. The searches answer cover indices
// (-1 for none); without covers there is no grid and every search finds nothing. A cover 2 m or
// closer to the player is never offered to a bot.
//
// Action points (AIEntitiesActionPoints.cpp): the free, unlocked, enabled points of a usage, the
// best to attack from and the best to escape to. An escape point is one a path reaches; the points
// are tried best first but interleaved five apart, and each unreachable one is reported on the
// console.
//
// Influence (AIEntitiesInfluence.cpp): each update stamps the covers round the bots and the player
// with a value, positive near bots hostile to the player; the stamp wraps from 65535 to 1, clearing
// every cover's stamp.
//
// The hint points' views: each call of `NextRaycast` (one per line-of-sight test of the manager)
// casts at most one ray, from the player's aim point to the first hint point, round-robin, whose
// result is older than half a second and was asked for again; the point learns whether the player
// sees it.
//
// The save record: the player-zone hit count (int32), that many zone indices (int32 each), the
// influence stamp (uint16). The count and every index are outside input: a count above 8 or an
// index that names no player zone fails the load.
//
// A singleton: the constructor makes it the instance, the destructor clears that. Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/SimpleList.h"
#include "foundation/math/Vector.h"

class AI;
class AIActionPoint;
class AIBot;
class AICoverStatic;
class AIHintPoint;
class AILocalObstacle;
class AIPlayerZone;
class AISpawner;
class AIZone;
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
    // Files the world's local obstacles, action points, hint points, covers and player zones (each
    // cover and player zone learns its index), builds the cover grid and the useful covers; no
    // player zone holds the player.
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
    int32_t GetActionPointsCount() const { return m_action_points.GetCount(); }
    int32_t GetCoversCount() const { return m_covers.GetCount(); }
    // Null outside [0, count).
    AICoverStatic* GetCover(int32_t index) const;

    // ---- Covers (AIEntitiesCovers.cpp)
    static constexpr float kGridCell = 8.0f;
    // No cover this near the player (squared metres) is offered to a bot.
    static constexpr float kPlayerClearanceSq = 4.0f;
    // Each penalty second of a cover costs as much as this many squared metres of way.
    static constexpr float kPenaltyCost = 20.0f;
    using CoverList = SimpleListDynamic<int, 4, 0>;
    void CreateEntitiesIndex();
    void DestroyEntitiesIndex();
    int32_t GetGridWidth() const { return m_grid_width; }
    int32_t GetGridDepth() const { return m_grid_depth; }
    const VECTOR3& GetGridOrigin() const { return m_grid_origin; }
    // Every cover's (up to) four nearest covers that protect against fire from it.
    void PrecalculateCovers();
    // The cheapest cover for the bot within sqrt(maxDistSq) of it that protects against `from`:
    // usable, free or locked by the bot alone, in the zone (when given), not bad for the bot, no
    // living enemy bot within its range; the cost is the squared (path, where one is known)
    // distance plus the penalty. -1 when none costs at most maxDistSq; the cost goes to `outCost`.
    int32_t CoverFindBest(int32_t bot, const VECTOR3& from, const AIZone* zone, float maxDistSq, float* outCost);
    // The first useful cover of the threat cover that takes the bot nearer the threat than its
    // current cover and lies within sqrt(maxDistSq) of it; -1 when none. Its squared distance from
    // the current cover goes to `outDistSq`.
    int32_t CoverFindBetter(int32_t bot, int32_t current, int32_t threat, const AIZone* zone, float maxDistSq,
                            float* outDistSq);
    // Appends the usable covers within the radius (three-dimensional) in grid order; with a bot (an
    // index from 0) not its last used cover; with skipLocked only unlocked ones.
    void CoverFindInRadius(int32_t bot, const VECTOR3& centre, float radius, CoverList* out, bool skipLocked);
    // The first cover in grid order within the radius, whatever its state; -1 when none.
    int32_t CoverFindAnyNearest(const VECTOR3& position, float radius);
    // Appends every cover within the radius, whatever its state, in grid order.
    void CoversWithin(const VECTOR3& centre, float radius, CoverList* out) const;
    // Each listed cover locked or unlocked with the key; indices outside the covers are skipped.
    void PointsLock(int32_t who, const CoverList& covers);
    void PointsUnlock(int32_t who, const CoverList& covers);

    // ---- Action points (AIEntitiesActionPoints.cpp)
    // Lowest 10 x (squared distance to the target) + (squared distance to from); null for none.
    AIActionPoint* GetBestAttackingActionPoint(const VECTOR3& from, const VECTOR3& target, const AIZone* zone,
                                               int32_t usage);
    // The reachable point best placed away from the threat: direction counts most, or with
    // `nearest` nearness. `facing` is where the bot goes when the threat stands on it.
    AIActionPoint* GetBestEscapeActionPoint(const VECTOR3& from, const VECTOR3& threat, const AIZone* zone,
                                            int32_t usage, bool nearest, const VECTOR3& facing);

    // ---- Influence (AIEntitiesInfluence.cpp)
    static constexpr int32_t kMaxInfluenceBots = 32;
    static constexpr float kInfluenceRadius = 10.0f;
    static constexpr float kInfluenceScale = 64.0f;
    void UpdateInfluenceMap();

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
    void SetInfluenceStamp(uint16_t stamp) { m_influence_stamp = stamp; }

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
    // The cells of the square of half-size `half` round the position, clamped to the grid: x from
    // x0 to x1, z from z0 to z1. False without a grid.
    bool GridSquare(const VECTOR3& position, float half, int32_t* x0, int32_t* x1, int32_t* z0, int32_t* z1) const;
    // Calls f(cover index) for each cover of the square, in grid order; f answers false to stop.
    template <class F>
    void ForEachCoverNear(const VECTOR3& position, float half, F&& f) const;
    // The common filter of the cover searches: enabled, usable by free bots, clear of the player
    // and (for a bot) not its last used cover.
    bool IsUsableCover(int32_t index, const AIBot* bot) const;
    // The action points of the usage that a bot may take now, in the zone when given.
    void ActionPointCandidates(const AIZone* zone, int32_t usage, std::vector<AIActionPoint*>* out) const;

    static AIEntitiesFunctions* s_instance;

    AI* m_owner;
    SimpleListDynamic<AISpawner*, 32, 0> m_spawners;
    SimpleListDynamic<AICoverStatic*, 4, 0> m_covers;
    SimpleListDynamic<AIPlayerZone*, 4, 0> m_player_zones;
    SimpleListDynamic<AIActionPoint*, 4, 0> m_action_points;
    SimpleListDynamic<AIHintPoint*, 4, 0> m_hint_points;
    SimpleListDynamic<AILocalObstacle*, 4, 0> m_local_obstacles;
    // Width x depth cells, row by row along z; an empty cell holds no cover.
    std::vector<std::vector<int32_t>> m_grid;
    VECTOR3 m_grid_origin{0.0f, 0.0f, 0.0f};
    int32_t m_grid_width = 0;
    int32_t m_grid_depth = 0;
    uint16_t m_influence_stamp = 1;
    int32_t m_hits[kMaxPlayerZoneHits] = {};
    int32_t m_hit_count = 0;
    // The hint point the next search starts with.
    int32_t m_next_hint = 0;
};
