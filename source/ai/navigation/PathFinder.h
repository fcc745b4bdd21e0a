// PathFinder.h: how a bot gets from here to there on the path graph (`AIPathFinder`).
//
// A uniform-cost search without a heuristic, run backwards from the goal point to the start over
// the graph's one-way links, so that each reached point's search parent is its next step toward
// the goal. The open list is a fixed ring of kOpenListSize entries allocated once; a search that
// needs more stops with "Path: Low stack overflow". Costs may carry per-point weights (valid for
// one weight stamp) and a factor of 100 for links leaving an AI zone or entering avoid zones.
//
// Positions are snapped to graph points first; where the graph does not cover the start, a
// straight two-node path stands in. Every failure sets the result code and answers -1.
// The finder writes nothing of the graph but the points' search scratch. Main thread; one
// search at a time per graph.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/SimpleList.h"
#include "foundation/TArray.h"
#include "foundation/math/Vector.h"

class AIPathGraph;
class AIGraphZoneArea;

enum AIPathFinderResult : int32_t {
    AIPFR_OK = 0,
    AIPFR_TARGET_NOT_REACHABLE = 1,
    AIPFR_PATH_BLOCKED = 2,
    AIPFR_SOURCE_OUT_OF_PATH = 3,
    AIPFR_TARGET_OUT_OF_PATH = 4,
    AIPFR_HIGH_STACK_OVERFLOW = 5,
    AIPFR_LOW_STACK_OVERFLOW = 6,
};

// One step of a path: a graph point (-1 for a position off the graph), where to go, and whether
// the step to the next node uses this point's object-connection link (an obstacle to cross).
struct AIPathNode {
    int32_t index = -1;
    VECTOR3 position{0.0f, 0.0f, 0.0f};
    bool obj_connection = false;
};

struct AIPathResult {
    // 1 for a straight line that no search produced.
    uint8_t direct = 0;
    int32_t result = AIPFR_OK;
    SimpleListDynamic<AIPathNode, 4, 0> nodes;
};

// An area the AI manager wants paths to keep out of: a sphere, or the part of one inside a cone.
struct SAIAvoidZone {
    enum EType : int32_t { TYPE_OFF = 0, TYPE_SPHERE = 1, TYPE_CONE = 2 };

    VECTOR3 centre{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    VECTOR3 direction{0.0f, 0.0f, 1.0f};
    float cos_limit = 0.0f;
    EType type = TYPE_OFF;

    // Any type other than off and sphere acts as a cone.
    bool Contains(const VECTOR3& position) const;
};

class AIPathFinder {
public:
    static constexpr int32_t kOpenListSize = 2048;

    explicit AIPathFinder(AIPathGraph* graph);
    virtual ~AIPathFinder();
    AIPathFinder(const AIPathFinder&) = delete;
    AIPathFinder& operator=(const AIPathFinder&) = delete;

    void Init() { m_search_id = 0; }
    AIPathGraph* GetGraph() const { return m_graph; }

    // The float and the last byte of these calls have no effect (callers pass 0.25 or 0.5 and 1);
    // `stamp` is the facade's weight stamp, 0 switching weights off; `snap` is the offset of the
    // retries that put a position on the graph (callers pass 0.75).
    int FindPath(int start, int goal, float, uint8_t stamp, AIPathResult& result, uint8_t);
    int FindPath(const VECTOR3& from, const VECTOR3& to, float, uint8_t stamp, AIPathResult& result, float snap,
                 uint8_t);
    int FindPathInZone(const VECTOR3& from, const VECTOR3& to, float, const AIGraphZoneArea* zone, uint8_t stamp,
                       AIPathResult& result, float snap, uint8_t);
    int FindPathAvoidZones(const VECTOR3& from, const VECTOR3& to, float, uint8_t stamp, AIPathResult& result,
                           float snap, uint8_t, const TArray<SAIAvoidZone>* zones);
    // The path length the level data stores between the points of two positions, or -1.
    float GetPathDistance(const VECTOR3& from, const VECTOR3& to, float, bool, uint8_t);
    bool DummyPath(const VECTOR3& from, const VECTOR3& to, AIPathResult& result);
    static const char* TranslateResult(int32_t result);

    // ---- The open list (a ring; the cheapest entry sits just below top)
    void LQ_Reset();
    bool LQ_AddItem(int32_t point, float cost);
    bool LQ_RemoveTop(int32_t& point, float& cost);
    int32_t LQ_Count() const { return (m_top - m_bottom + kOpenListSize) % kOpenListSize; }
    uint8_t GetSearchId() const { return m_search_id; }

private:
    struct OpenEntry {
        int32_t point;
        float cost;
    };
    // The cost factor of the links leaving a point; 1 everywhere unless a zone rule says so.
    using AreaFactor = float (*)(const void* context, const VECTOR3& position);

    static int32_t Wrap(int32_t slot) { return (slot + kOpenListSize) % kOpenListSize; }
    OpenEntry& Slot(int32_t slot) { return m_open[size_t(Wrap(slot))]; }
    void NextSearchId();
    bool IsTaken(int32_t point) const
    {
        return size_t(point) < m_taken.size() && m_taken[size_t(point)] == m_round;
    }
    void MarkTaken(int32_t point);
    // The search loop from goal back to start. `factor` null: the plain cost rule of `FindPath`.
    int Search(int start, int goal, uint8_t stamp, AIPathResult& result, AreaFactor factor, const void* context);
    void AppendSearchedSteps(int start, int goal, AIPathResult& result) const;
    // Both ends on graph points: the nodes of a search between them (or of the one shared point).
    int SearchedPath(const VECTOR3& from, const VECTOR3& to, int start, int goal, uint8_t stamp, AIPathResult& result,
                     AreaFactor factor, const void* context);
    int FindPathWithArea(const VECTOR3& from, const VECTOR3& to, uint8_t stamp, AIPathResult& result, float snap,
                         AreaFactor factor, const void* context);
    static int Fail(AIPathResult& result, int32_t code);

    AIPathGraph* m_graph;
    std::unique_ptr<OpenEntry[]> m_open;
    int32_t m_bottom = kOpenListSize / 2;
    int32_t m_top = kOpenListSize / 2;
    uint8_t m_search_id = 0;
    // A point's entries after its cheapest one are dropped when they reach the top: the round of
    // the open list in which each point was taken (a new round at every reset).
    std::vector<uint32_t> m_taken;
    uint32_t m_round = 0;
};
