/*
 * Keeps recorded navigation queries, asks them again and compares the answers. `Record` stores
 * each query beside the generator state it started from; `Replay` restores that state, calls the
 * graph or finder function matching the query's kind and fills an answer that `SameAnswer` can
 * check. Queries should be replayed in recorded order, because the weight changes among them act
 * on the graph that later searches use.
 */
#include "ai/navigation/NavigationRecorder.h"

#include "ai/navigation/PathFunctions.h"
#include "ai/navigation/PathGraph.h"

namespace tvk {

void NavigationRecording::Record(NavQuery&& query, const RndGenMersenne* rnd)
{
    if (rnd) {
        // The index is taken before the push, so it names the state about to be added: with two
        // states held, the query gets 2. A query without a state keeps its own index and adds
        // nothing.
        query.rnd_state = int32_t(rnd_states.size());
        rnd_states.push_back(*rnd);
    }
    queries.push_back(std::move(query));
}

void NavigationRecording::Clear()
{
    // Both lists go together, since the queries hold indexes into the states.
    queries.clear();
    rnd_states.clear();
}

void TakeSearchAnswer(const AIPathResult& path, int32_t value, NavAnswer& out)
{
    // A search returns 0 for success, so zero counts as a hit here.
    out.hit = value == 0;
    out.value = value;
    out.code = path.result;
    // A failure leaves the result's straight-line mark as the caller had it.
    out.direct = value == 0 ? path.direct : 0;
    // Copied because the caller reuses `path` as scratch for the next search.
    out.nodes.assign(path.nodes.begin(), path.nodes.end());
}

void Replay(const NavQuery& q, const std::vector<RndGenMersenne>& rnd_states, AIPathGraph& graph,
            AIPathFinder& finder, AIPathResult& path, NavAnswer& out)
{
    // Overwrites the shared generator and does not put the old state back afterwards. An index of
    // -1 or past the end leaves the generator alone.
    if (q.rnd_state >= 0 && size_t(q.rnd_state) < rnd_states.size()) g_global_rnd = rnd_states[size_t(q.rnd_state)];
    // `out` may hold an earlier answer, so every field returns to its default; kinds that do not
    // write a field, such as the weight changes, then leave it there.
    out.hit = false;
    out.value = -1;
    out.t = 0.0f;
    out.code = 0;
    out.direct = 0;
    out.nodes.clear();
    switch (q.kind) {
    case NavQueryKind::FindPoint:
        out.hit = graph.FindPoint(q.a, out.value);
        break;
    case NavQueryKind::FindPointSafe:
        out.hit = graph.FindPointSafe(q.a, out.value, q.radius);
        break;
    case NavQueryKind::FindPointSafeVertical:
        out.hit = graph.FindPointSafeVertical(q.a, out.value, q.radius, q.drop);
        break;
    case NavQueryKind::LineTest:
        out.hit = graph.FullLineTest2D(q.a, q.b);
        break;
    case NavQueryKind::LineTestRadius:
        out.hit = graph.FullLineTest2Dr(q.a, q.b, q.radius, q.has_ignore1 ? &q.ignore1 : nullptr,
                                        q.has_ignore2 ? &q.ignore2 : nullptr);
        break;
    case NavQueryKind::RayCast:
        out.hit = graph.FullRayCast2D(q.a, q.b, q.wants_t ? &out.t : nullptr);
        break;
    case NavQueryKind::RayCastBots:
        out.hit = AIPathFunctions::RaycastGraphAndBots(&graph, q.a, q.b, q.bots.data(), int32_t(q.bots.size()),
                                                       AIPathFunctions::BotFilter(), out.t);
        break;
    case NavQueryKind::FindPathPoints:
        // `path` is passed by reference, so `TakeSearchAnswer` reads it only after `FindPath` has
        // filled it, whatever the order of the arguments.
        TakeSearchAnswer(path, finder.FindPath(q.start, q.goal, 0.0f, q.stamp, path, 1), out);
        break;
    case NavQueryKind::FindPath:
        TakeSearchAnswer(path, finder.FindPath(q.a, q.b, 0.0f, q.stamp, path, q.radius, 1), out);
        break;
    case NavQueryKind::SetPointsUpdate:
        graph.SetPointsUpdate(q.stamp);
        break;
    case NavQueryKind::SetPointsWeight:
        graph.SetPointsWeight(q.stamp, q.weight, q.a, q.radius);
        break;
    case NavQueryKind::AddPointsWeightDec:
        graph.AddPointsWeightDec(q.stamp, q.weight, q.edge_weight, q.a, q.radius);
        break;
    }
    // As recorded: a look-up that missed found no point, whatever it left in the index.
    if (!out.hit) out.value = -1;
}

bool SameAnswer(const NavAnswer& a, const NavAnswer& b)
{
    // Floats are compared exactly, with no tolerance, so a NaN distance never matches, even
    // itself. The node counts are compared first, which keeps the loop's index valid in both
    // lists.
    if (a.hit != b.hit || a.value != b.value || a.t != b.t || a.code != b.code || a.direct != b.direct ||
        a.nodes.size() != b.nodes.size())
        return false;
    for (size_t i = 0; i < a.nodes.size(); ++i) {
        const AIPathNode& x = a.nodes[i];
        const AIPathNode& y = b.nodes[i];
        if (x.index != y.index || x.obj_connection != y.obj_connection || x.position.x != y.position.x ||
            x.position.y != y.position.y || x.position.z != y.position.z)
            return false;
    }
    return true;
}

}  // namespace tvk
