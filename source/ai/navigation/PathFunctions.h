// PathFunctions.h: the AI's navigation facade (`AIPathFunctions`), the one object through which
// behaviours, bot functions and the AI manager reach the path graph and the path finder.
//
// It adds what neither has alone: the weight stamp that makes other bots' spots expensive for
// the next searches, line and ray tests that also take the bots into account, a random point in a
// view cone, a one-frame signal that the graph has changed (a switchable obstacle switched on),
// and the editor's object points of local obstacles. A singleton: the constructor makes it the
// instance, the destructor clears that. The graph is borrowed, the finder owned.
//
// Bot-aware tests see the bots through `tvk::NavigationBots`; with none installed there are no
// bots. Degenerate input (a zero direction, a zero segment, a point at the cone's apex) never
// divides by zero: it makes no contact. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ai/navigation/PathFinder.h"
#include "foundation/math/Vector.h"

class AIPathGraph;
class AIGraphZoneArea;
struct AIPathBuildInput;
class UChunkFile;
namespace tvk {
class NavigationBots;
}

class AIPathFunctions {
public:
    // The weight that makes a point cost 127.5 m more, and the reach of a bot's weight.
    static constexpr uint8_t kBotWeight = 255;
    static constexpr float kBotWeightRadius = 0.5f;
    // A bot is a circle of this radius to the line tests.
    static constexpr float kBotRadius = 0.5f;
    static constexpr float kDefaultSubdivision = 0.2f;
    // The collision filter of the ground-finding ray.
    static constexpr uint32_t kGroundRayFilter = 0x00A60004;

    AIPathFunctions();
    ~AIPathFunctions();
    AIPathFunctions(const AIPathFunctions&) = delete;
    AIPathFunctions& operator=(const AIPathFunctions&) = delete;

    static AIPathFunctions* GetInstance() { return s_this; }

    AIPathGraph* GetPathGraph() const { return m_graph; }
    void SetPathGraph(AIPathGraph* graph) { m_graph = graph; }
    AIPathFinder* GetPathFinder() const { return m_finder.get(); }
    void SetPathFinder(std::unique_ptr<AIPathFinder> finder) { m_finder = std::move(finder); }
    float GetPathGraphSubdivision() const { return m_subdivision; }
    void SetPathGraphSubdivision(float subdivision) { m_subdivision = subdivision; }
    float GetNewPathGraphSubdivision() const { return m_new_subdivision; }
    void SetNewPathGraphSubdivision(float subdivision) { m_new_subdivision = subdivision; }
    uint8_t GetPathGraphUpdate() const { return m_stamp; }
    tvk::NavigationBots* GetBots() const { return m_bots; }
    void SetBots(tvk::NavigationBots* bots) { m_bots = bots; }

    // Prepares a level: empties the graph's walls, lets every switchable obstacle register its
    // own, resets the stamp and the signal. False for a level without a graph.
    bool Initialize();
    void AdvanceTime(float);
    void Reset() {}
    void SetDynamicChange() { m_change_countdown = 2; }
    bool IsDynamicChange() const { return m_change_countdown == 1; }
    void ClearPathgraphWeights();
    void UpdatePathgraphWeights(int);

    int FindPath(const VECTOR3& from, const VECTOR3& to, float unused, AIPathResult& result, float snap, uint8_t);
    int FindPath(int start, int goal, float unused, AIPathResult& result, uint8_t);
    int FindPathInZone(const VECTOR3& from, const VECTOR3& to, float unused, const AIGraphZoneArea* zone,
                       AIPathResult& result, float snap, uint8_t);
    int FindPathAvoidZones(const VECTOR3& from, const VECTOR3& to, float unused, AIPathResult& result, float snap,
                           uint8_t, const TArray<SAIAvoidZone>* zones);

    // True when a considered bot stands in the way from `from` to `to`.
    bool LineTest2DBots(const VECTOR3& from, const VECTOR3& to, int skip_bot, bool walking_bots) const;
    bool FullLineTest2DBots(const VECTOR3& from, const VECTOR3& to, int skip_bot, bool* blocked_by_bot,
                            bool walking_bots) const;
    bool FullLineTest2DrBots(const VECTOR3& from, const VECTOR3& to, float radius, int skip_bot, bool* blocked_by_bot,
                             bool walking_bots, const VECTOR3* ignore1, const VECTOR3* ignore2) const;
    // `t` (lengths of dir): the nearest boundary or bot hit in front of the origin, 1000 for none.
    bool FullRaycast2DBots(const VECTOR3& origin, const VECTOR3& dir, int skip_bot, float& t, bool walking_bots) const;
    // Which bots count, asked only of a bot the ray meets (null: all of them).
    struct BotFilter {
        bool (*counts)(const void* context, int32_t bot) = nullptr;
        const void* context = nullptr;
    };
    // The ray of FullRaycast2DBots against the graph (none when null) and the bots at `bots`.
    static bool RaycastGraphAndBots(const AIPathGraph* graph, const VECTOR3& origin, const VECTOR3& dir,
                                    const VECTOR3* bots, int32_t count, BotFilter filter, float& t);
    bool FindPointInCone(const VECTOR3& apex, const VECTOR3& dir, float angle, float min_distance, float max_distance,
                         VECTOR3& out) const;
    // The ground height within 1 m of `position`, or its own height without ground there.
    float VerticalRaycastCheck(const VECTOR3& position) const;
    // The graph chunk of the graph in use ("AIPathGraph" or "AIPathGraphPS2") with the spacing it was
    // built with: 0, or -1 on failure (a malformed chunk leaves the graph empty, a missing one
    // untouched). The pass-through value of the level writer has no effect.
    int SavePathGraph(UChunkFile& file, int pass_through, const char* chunk_name) const;
    int LoadPathGraph(UChunkFile& file, int pass_through, const char* chunk_name);

    // The editor's rebuild: the graph anew from what the caller gathered of the level (meshes,
    // path-collision volumes, seeds, the ground cast), at the new spacing, then the object points
    // of the action points and local obstacles. The graph's result (-1 for a spacing below 0.1);
    // the object points are tried whatever it is.
    int RecreatePathgraph(AIPathBuildInput input, bool clear_messages);
    // The editor's object points of every action point whose "Pathgraph connection" is set
    // (`tvk::PathGraphConnected`), each joined by a marked link to every such point it links to.
    void AddActionPointConnections();
    // The editor's object points of every local obstacle's crossing lines, joined both ways.
    void AddLocalObstacleConnections();

    // Forgets the instance pointer without destroying it. For tests.
    static void ResetInstance() { s_this = nullptr; }

    // While one lives, the bots keep the places they had when it began to this object's line tests
    // and ray casts: a fan of rays cast from one place within one step, between which no bot moves,
    // reads the bots' places once instead of once a ray. Holds nest; the last one to end lets go.
    class BotPositionsHold {
    public:
        explicit BotPositionsHold(const AIPathFunctions* functions);
        ~BotPositionsHold();
        BotPositionsHold(const BotPositionsHold&) = delete;
        BotPositionsHold& operator=(const BotPositionsHold&) = delete;

    private:
        const AIPathFunctions* m_functions;
    };

private:
    bool IsConsidered(int bot, int skip_bot, bool walking_bots) const;
    // The bots' positions now, in the scratch below; answers the bot count.
    int32_t TakeBotPositions() const;

    AIPathGraph* m_graph = nullptr;
    std::unique_ptr<AIPathFinder> m_finder;
    float m_subdivision = kDefaultSubdivision;
    float m_new_subdivision = kDefaultSubdivision;
    uint8_t m_stamp = 255;
    uint8_t m_change_countdown = 0;
    tvk::NavigationBots* m_bots = nullptr;
    mutable std::vector<VECTOR3> m_bot_positions;
    // The holds alive, and the bot count of the places they keep (-1 until the first are taken).
    mutable int32_t m_holds = 0;
    mutable int32_t m_held_count = -1;

    static AIPathFunctions* s_this;
};
