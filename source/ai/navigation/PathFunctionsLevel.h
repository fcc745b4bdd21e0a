// PathFunctionsLevel.h: who owns the navigation facade while no AI manager does.
//
// The AI manager will own the facade and its finder and initialise them when a level's AI starts.
// Until it exists, the level's navigation seam (the world's path-graph owner) keeps them here:
// `StartLevel` at the world's objects-initialised step makes the facade and finder for the level's
// graph, lets the switchable obstacles register their walls and builds the graph's square index;
// `AdvanceFrame` runs the facade's per-frame step; `EndLevel` destroys both. Main thread.
#pragma once

class AIPathGraph;
class AIPathFunctions;

namespace tvk {

class PathFunctionsLevel {
public:
    // False when the level has no graph (or no points): the facade is then not initialised.
    static bool StartLevel(AIPathGraph* graph);
    static void AdvanceFrame(float seconds);
    static void EndLevel();
    // The facade of the running level, or null.
    static AIPathFunctions* Current();
};

}  // namespace tvk
