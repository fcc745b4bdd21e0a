/*
 * Owns the path graphs of one full world and takes them through the level: creation, chunk
 * loading, the facade's start, saving and release. The calls that receive a world after its
 * creation ignore one that is not the held one. The two spacings live in the facade while it runs
 * and in the members otherwise, so they are copied back before the facade ends. Graphs have to be
 * loaded before the objects are initialised, since that step hands the graph and the loaded
 * spacings to the facade.
 */
#include "ai/navigation/NavigationWorld.h"

#include <utility>

#include "ai/navigation/PathFunctions.h"
#include "ai/navigation/PathFunctionsLevel.h"
#include "ai/navigation/PathGraph.h"
#include "ai/navigation/PathGraphChunk.h"
#include "base/Log.h"
#include "files/FileObject.h"
#include "files/UChunkFile.h"
#include "foundation/BuildSwitches.h"

namespace tvk {
namespace {

NavigationWorld* s_installed = nullptr;

void LogGraph(const char* chunk_name, const AIPathGraph& graph)
{
    int a = 0, points = 0, c = 0, boundary_bytes = 0, links = 0;
    graph.GetStatistics(a, points, c, boundary_bytes, links);
    LOG("AI pathgraph \"%s\" loaded: %d points, %d links, %zu edges", chunk_name, points, links,
        graph.GetAIGraphBoundary().size());
}

}  // namespace

NavigationWorld::NavigationWorld()
    : m_subdivision(AIPathFunctions::kDefaultSubdivision), m_new_subdivision(AIPathFunctions::kDefaultSubdivision)
{
    s_installed = this;
}

NavigationWorld::~NavigationWorld()
{
    // The facade was started on `m_graph`, so it ends before the graph is deleted.
    if (m_world) PathFunctionsLevel::EndLevel();
    delete m_graph;
    delete m_console_graph;
    // Cleared only if it still points here, so destroying an older seam does not remove a newer
    // one.
    if (s_installed == this) s_installed = nullptr;
}

NavigationWorld* NavigationWorld::Installed() { return s_installed; }

AIPathGraph* NavigationWorld::GetPathGraph() { return s_installed ? s_installed->m_graph : nullptr; }

float NavigationWorld::GetSubdivision() const
{
    const AIPathFunctions* facade = PathFunctionsLevel::Current();
    return facade ? facade->GetPathGraphSubdivision() : m_subdivision;
}

float NavigationWorld::GetNewSubdivision() const
{
    const AIPathFunctions* facade = PathFunctionsLevel::Current();
    return facade ? facade->GetNewPathGraphSubdivision() : m_new_subdivision;
}

void NavigationWorld::KeepFacadeSpacings()
{
    // With no facade the getters return the members themselves, and these assignments change
    // nothing.
    m_subdivision = GetSubdivision();
    m_new_subdivision = GetNewSubdivision();
}

void NavigationWorld::OnWorldCreated(World& world, bool full)
{
    // A light world leaves the held graphs and the running facade as they are.
    if (!full) return;
    // A new full world replaces the old one's graphs (the old world is gone by then).
    KeepFacadeSpacings();
    PathFunctionsLevel::EndLevel();
    // Nulled as well as deleted because a new console graph is made only in the editor; `m_graph`
    // is always replaced just below.
    delete std::exchange(m_console_graph, nullptr);
    delete m_graph;
    m_graph = new AIPathGraph();
    if (g_is_editor_version) m_console_graph = new AIPathGraph();
    // From here `Owns` accepts this world. A held world implies a non-null `m_graph`, which saving
    // relies on when it dereferences the graph.
    m_world = &world;
}

void NavigationWorld::LoadMapSettings(World& world, UChunkFile* file, uint32_t)
{
    if (!Owns(world) || !file) return;
    LoadMapSettingsAI(*file, m_new_subdivision);
}

void NavigationWorld::LoadPathGraphs(World& world, UChunkFile* file, uint32_t)
{
    if (!Owns(world) || !file) return;
    struct Target {
        AIPathGraph* graph;
        const char* chunk;
    };
    // The second target stays null outside the editor, and the loop skips it.
    Target targets[2] = {{m_graph, kPathGraphChunkName}, {nullptr, nullptr}};
    if (g_is_editor_version) {
        targets[1] = {m_console_graph, kPathGraphConsoleChunkName};
    } else if (g_is_creating_stream && g_saving_platform == PLATFORM_PS2) {
        // When a PS2 stream is being created outside the editor, the graph in use is read from the
        // console chunk instead.
        targets[0].chunk = kPathGraphConsoleChunkName;
    }
    for (const Target& target : targets) {
        if (!target.graph) continue;
        // Read into a local, so neither a failed read nor the console graph's chunk can change the
        // spacing in use.
        float subdivision = m_subdivision;
        if (LoadPathGraphChunk(*file, *target.graph, subdivision, target.chunk) != 0) {
            LOG("Problem with loading AI pathgraph, need to recreate pathgraph.");
            // A failure affects only this target; the other graph is still tried.
            continue;
        }
        // The spacing in use is the one the graph in use was built with.
        if (target.graph == m_graph) m_subdivision = subdivision;
        LogGraph(target.chunk, *target.graph);
    }
}

void NavigationWorld::OnObjectsInitialized(World& world)
{
    if (!Owns(world)) return;
    // Taken before `StartLevel` so that values held by a facade already running are not lost; the
    // members are then handed to the facade in use.
    KeepFacadeSpacings();
    PathFunctionsLevel::StartLevel(m_graph);
    if (AIPathFunctions* facade = PathFunctionsLevel::Current()) {
        facade->SetPathGraphSubdivision(m_subdivision);
        facade->SetNewPathGraphSubdivision(m_new_subdivision);
    }
}

void NavigationWorld::AdvanceAI(float seconds) { PathFunctionsLevel::AdvanceFrame(seconds); }

bool NavigationWorld::SaveMapSettings(World& world, UChunkFile* file, uint32_t)
{
    // Having nothing to save counts as success, so a foreign world or a missing file does not fail
    // the save.
    if (!Owns(world) || !file) return true;
    return SaveMapSettingsAI(*file, GetNewSubdivision());
}

bool NavigationWorld::SavePathGraphs(World& world, UChunkFile* file, uint32_t)
{
    if (!Owns(world) || !file) return true;
    LOG("# Saving AI pathgraph...");
    // Outside the editor there is no second graph: both chunks hold the graph in use.
    const AIPathGraph& console = m_console_graph ? *m_console_graph : *m_graph;
    const float subdivision = GetSubdivision();
    // The console chunk is written only if the first one succeeded, and both carry the same
    // spacing.
    return SavePathGraphChunk(*file, *m_graph, subdivision, kPathGraphChunkName) == 0 &&
           SavePathGraphChunk(*file, console, subdivision, kPathGraphConsoleChunkName) == 0;
}

// The order matters: the spacings are read while the facade still exists, and the facade ends
// before its graph is freed. Clearing `m_world` makes a repeated call do nothing.
void NavigationWorld::ReleaseLevelResources(World& world)
{
    if (!Owns(world)) return;
    KeepFacadeSpacings();
    PathFunctionsLevel::EndLevel();
    delete std::exchange(m_graph, nullptr);
    delete std::exchange(m_console_graph, nullptr);
    m_world = nullptr;
}

}  // namespace tvk
