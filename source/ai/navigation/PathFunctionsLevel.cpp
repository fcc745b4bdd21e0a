/*
 * Keeps a single navigation facade in a function-local static, which StartLevel replaces,
 * AdvanceFrame steps if present and EndLevel destroys.
 */
#include "ai/navigation/PathFunctionsLevel.h"

#include <memory>

#include "ai/navigation/PathFinder.h"
#include "ai/navigation/PathFunctions.h"
#include "ai/navigation/PathGraph.h"

namespace {

std::unique_ptr<AIPathFunctions>& LevelFacade()
{
    static std::unique_ptr<AIPathFunctions> facade;
    return facade;
}

}  // namespace

namespace tvk {

bool PathFunctionsLevel::StartLevel(AIPathGraph* graph)
{
    std::unique_ptr<AIPathFunctions>& facade = LevelFacade();
    // The old facade goes first, even when the new level has no graph, so Current then answers
    // null.
    facade.reset();
    if (!graph) return false;
    facade = std::make_unique<AIPathFunctions>();
    facade->SetPathGraph(graph);
    facade->SetPathFinder(std::make_unique<AIPathFinder>(graph));
    // On this failure the facade stays in place, so Current is not null although StartLevel
    // answered false.
    if (!facade->Initialize()) return false;
    // After the obstacles: their walls are entered in the squares too.
    graph->CreateSquareIndexation();
    return true;
}

void PathFunctionsLevel::AdvanceFrame(float seconds)
{
    if (AIPathFunctions* facade = LevelFacade().get()) facade->AdvanceTime(seconds);
}

void PathFunctionsLevel::EndLevel() { LevelFacade().reset(); }

AIPathFunctions* PathFunctionsLevel::Current() { return LevelFacade().get(); }

}  // namespace tvk
