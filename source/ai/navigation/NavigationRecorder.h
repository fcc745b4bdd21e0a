// NavigationRecorder.h: a watch on the navigation queries the AI makes (`tvk::NavigationRecorder`).
//
// The AI's frame benchmark replays the very queries a frame of bots made, in a plain loop on the
// same graph, to see what the AI's bookkeeping costs beyond navigation. While a recorder is
// installed, the graph's public position queries, line tests and ray cast, the facade's ray against
// the graph and the bots, the finder's two plain searches and the weight changes of the points hand
// each call, with its answer, to the recorder;
// with none installed a query pays one test of a pointer. Only the outermost call is recorded: the
// queries a search or a position query makes on the way are part of its answer.
//
// A query that may draw from the shared generator keeps the generator's state from before it, so
// that a replay draws the same numbers. `Replay` answers a recorded query again on a graph and a
// finder (a weight change is made again); `SameAnswer` compares two answers. Main thread, one
// recorder at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ai/navigation/PathFinder.h"
#include "foundation/RndGen.h"
#include "foundation/math/Vector.h"

class AIPathGraph;

namespace tvk {

enum class NavQueryKind : uint8_t {
    FindPoint,
    FindPointSafe,
    FindPointSafeVertical,
    LineTest,
    LineTestRadius,
    RayCast,
    RayCastBots,
    FindPathPoints,
    FindPath,
    SetPointsUpdate,
    SetPointsWeight,
    AddPointsWeightDec,
};

// What a query answered.
struct NavAnswer {
    bool hit = false;     // the boolean answer (found, blocked, hit)
    int32_t value = -1;   // the point index found, or a search's return value
    float t = 0.0f;       // a ray's distance
    int32_t code = 0;     // a search's result code
    uint8_t direct = 0;
    std::vector<AIPathNode> nodes;
};

struct NavQuery {
    NavQueryKind kind = NavQueryKind::FindPoint;
    VECTOR3 a{0.0f, 0.0f, 0.0f};  // the position, a line's or a path's start, a ray's origin, a weight's centre
    VECTOR3 b{0.0f, 0.0f, 0.0f};  // a line's or a path's end, a ray's direction
    VECTOR3 ignore1{0.0f, 0.0f, 0.0f};
    VECTOR3 ignore2{0.0f, 0.0f, 0.0f};
    bool has_ignore1 = false;
    bool has_ignore2 = false;
    bool wants_t = false;         // the ray asked for its distance
    float radius = 0.0f;          // a line's or a weight's radius, a snap or probe offset
    float drop = 0.0f;
    int32_t start = -1;
    int32_t goal = -1;
    uint8_t stamp = 0;
    uint8_t weight = 0;           // a weight, or the centre weight of a decreasing one
    uint8_t edge_weight = 0;
    int32_t rnd_state = -1;       // the generator's state before the query (an index of the recorder's)
    std::vector<VECTOR3> bots;    // a bot-aware ray's bots, where they stood
    NavAnswer answer;
};

class NavigationRecorder {
public:
    virtual ~NavigationRecorder() = default;
    // The query with its answer; the generator's state, for a query that may draw, is in `rnd`.
    virtual void Record(NavQuery&& query, const RndGenMersenne* rnd) = 0;

    static NavigationRecorder* Current() { return s_current; }
    // Null stops recording.
    static void Install(NavigationRecorder* recorder)
    {
        s_current = recorder;
        s_depth = 0;
    }

    // One recorded call: the outermost of the calls open at once is the one to record.
    class Call {
    public:
        Call() { ++s_depth; }
        ~Call() { --s_depth; }
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;
        bool Outermost() const { return s_depth == 1; }
    };

private:
    static inline NavigationRecorder* s_current = nullptr;
    static inline int s_depth = 0;
};

// The recorded queries of a run, in order, with the generator states they started from.
class NavigationRecording : public NavigationRecorder {
public:
    void Record(NavQuery&& query, const RndGenMersenne* rnd) override;
    void Clear();

    std::vector<NavQuery> queries;
    std::vector<RndGenMersenne> rnd_states;
};

// Makes the query again on the graph and the finder (the finder searches that graph) and puts its
// answer in `out`; the shared generator is first set to the state the query started from. `path`
// is the searches' scratch (kept between calls, as a caller's result is).
void Replay(const NavQuery& query, const std::vector<RndGenMersenne>& rnd_states, AIPathGraph& graph,
            AIPathFinder& finder, AIPathResult& path, NavAnswer& out);
bool SameAnswer(const NavAnswer& a, const NavAnswer& b);
// The answer of a search that returned `value` with the result `path`.
void TakeSearchAnswer(const AIPathResult& path, int32_t value, NavAnswer& out);

// How a query records itself: `body` answers it (its result is returned); while a recorder is
// installed and this is the outermost query, `describe(query, result)` then writes the query and its
// answer for the recorder. `draws`: the query may draw from the shared generator.
template <class Body, class Describe>
inline auto Recorded(bool draws, Body&& body, Describe&& describe) -> decltype(body())
{
    NavigationRecorder* recorder = NavigationRecorder::Current();
    if (!recorder) [[likely]]
        return body();
    const NavigationRecorder::Call call;
    std::optional<RndGenMersenne> before;
    if (draws && call.Outermost()) before = g_global_rnd;
    auto result = body();
    if (call.Outermost()) {
        NavQuery query;
        describe(query, result);
        recorder->Record(std::move(query), before ? &*before : nullptr);
    }
    return result;
}

}  // namespace tvk
