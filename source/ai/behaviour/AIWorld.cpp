/*
 * Owns the AI manager and path graphs of the current full world and passes the world's events on
 * to them. `OnWorldCreated` builds them, the load calls fill the graphs and spacings, the
 * initialise, reset and advance calls drive the manager, and `EndLevel` drops everything. The two
 * path-graph spacings live in the manager's path functions while it exists and in members of this
 * class otherwise, which carries them from one level to the next. Noise calls go to the noise
 * system only if one already exists.
 */
#include "ai/behaviour/AIWorld.h"

#include "ai/behaviour/AI.h"
#include "ai/behaviour/NoiseSystem.h"
#include "ai/navigation/PathFunctions.h"
#include "ai/navigation/PathGraph.h"
#include "ai/navigation/PathGraphChunk.h"
#include "base/Log.h"
#include "files/FileObject.h"
#include "files/UChunkFile.h"
#include "foundation/BuildSwitches.h"
#include "foundation/scStream.h"

namespace tvk {
namespace {

// The instance constructed last; the static accessors answer from it, with null when there is
// none.
AIWorld* s_installed = nullptr;

void LogGraph(const char* chunk_name, const AIPathGraph& graph)
{
    int a = 0, points = 0, c = 0, boundary_bytes = 0, links = 0;
    graph.GetStatistics(a, points, c, boundary_bytes, links);
    LOG("AI pathgraph \"%s\" loaded: %d points, %d links, %zu edges", chunk_name, points, links,
        graph.GetAIGraphBoundary().size());
}

}  // namespace

AIWorld::AIWorld()
    : m_subdivision(AIPathFunctions::kDefaultSubdivision), m_new_subdivision(AIPathFunctions::kDefaultSubdivision)
{
    s_installed = this;
}

AIWorld::~AIWorld()
{
    EndLevel();
    // The test matters when a newer instance has taken the place: destroying the older one must
    // not uninstall it.
    if (s_installed == this) s_installed = nullptr;
}

AIWorld* AIWorld::Installed() { return s_installed; }

AIPathGraph* AIWorld::GetPathGraph() { return s_installed ? s_installed->GetGraph() : nullptr; }

// The manager's value wins while there is one; the member is only the copy kept between levels.
float AIWorld::GetSubdivision() const
{
    return m_ai ? m_ai->GetPathFunctions().GetPathGraphSubdivision() : m_subdivision;
}

float AIWorld::GetNewSubdivision() const
{
    return m_ai ? m_ai->GetPathFunctions().GetNewPathGraphSubdivision() : m_new_subdivision;
}

void AIWorld::KeepFacadeSpacings()
{
    m_subdivision = GetSubdivision();
    m_new_subdivision = GetNewSubdivision();
}

void AIWorld::EndLevel()
{
    // Must come before the manager is dropped: afterwards the getters would return the old members
    // and a spacing loaded during the level would be lost.
    KeepFacadeSpacings();
    // The manager goes before the graph, because it was built with a raw pointer to it.
    m_ai.reset();
    m_graph.reset();
    m_console_graph.reset();
    m_world = nullptr;
}

void AIWorld::OnWorldCreated(World& world, bool full)
{
    // A world that is not full leaves the current AI and graphs in place.
    if (!full) return;
    // A new full world replaces the old one's AI and graphs (the old world is gone by then).
    EndLevel();
    m_graph = std::make_unique<AIPathGraph>();
    if (g_is_editor_version) m_console_graph = std::make_unique<AIPathGraph>();
    m_ai = std::make_unique<AI>(m_graph.get());
    // Hands the spacings kept by `EndLevel` to the new manager, so they hold until a map's chunks
    // replace them.
    m_ai->GetPathFunctions().SetPathGraphSubdivision(m_subdivision);
    m_ai->GetPathFunctions().SetNewPathGraphSubdivision(m_new_subdivision);
    // Set together with `m_ai` and cleared together with it in `EndLevel`; methods that pass the
    // `Owns` test use `m_ai` without a null test of their own.
    m_world = &world;
}

void AIWorld::LoadMapSettings(World& world, UChunkFile* file, uint32_t)
{
    if (!Owns(world) || !file) return;
    // Goes in with the current spacing, so if the load leaves it untouched the same value is set
    // again.
    float next = GetNewSubdivision();
    LoadMapSettingsAI(*file, next);
    m_ai->GetPathFunctions().SetNewPathGraphSubdivision(next);
}

void AIWorld::LoadPathGraphs(World& world, UChunkFile* file, uint32_t)
{
    if (!Owns(world) || !file) return;
    struct Target {
        AIPathGraph* graph;
        const char* chunk;
    };
    Target targets[2] = {{m_graph.get(), kPathGraphChunkName}, {nullptr, nullptr}};
    // The editor reads each graph from its own chunk. A stream build for PS2 reads the graph in
    // use from the console chunk instead. Otherwise the second target stays null and the loop
    // skips it.
    if (g_is_editor_version) {
        targets[1] = {m_console_graph.get(), kPathGraphConsoleChunkName};
    } else if (g_is_creating_stream && g_saving_platform == PLATFORM_PS2) {
        targets[0].chunk = kPathGraphConsoleChunkName;
    }
    for (const Target& target : targets) {
        if (!target.graph) continue;
        float subdivision = GetSubdivision();
        // The spacing is read into a local, so a failed load leaves the one in use unchanged, and
        // the other target still gets its turn.
        if (LoadPathGraphChunk(*file, *target.graph, subdivision, target.chunk) != 0) {
            LOG("Problem with loading AI pathgraph, need to recreate pathgraph.");
            continue;
        }
        // The spacing in use is the one the graph in use was built with.
        if (target.graph == m_graph.get()) m_ai->GetPathFunctions().SetPathGraphSubdivision(subdivision);
        LogGraph(target.chunk, *target.graph);
    }
}

void AIWorld::OnInitializeBegin(World& world, bool)
{
    if (!Owns(world)) return;
    if (NoiseSystem* noises = NoiseSystem::GetExisting()) noises->Initialize();
}

void AIWorld::OnObjectsInitialized(World& world)
{
    if (Owns(world)) m_ai->Initialize();
}

void AIWorld::OnObjectsPostInitialized(World& world, bool, bool)
{
    if (Owns(world)) m_ai->AfterInitialize();
}

void AIWorld::OnResetBegin(World& world, bool)
{
    if (Owns(world)) m_ai->Reset();
}

void AIWorld::OnResetEnd(World& world, bool)
{
    if (!Owns(world)) return;
    if (NoiseSystem* noises = NoiseSystem::GetExisting()) noises->Reset();
}

// The world hands the step to every seam; only the current full world has an AI to advance.
void AIWorld::AdvanceAI(float seconds)
{
    if (m_ai) m_ai->AdvanceTime(seconds);
}

// The noises age with the full world's step (a light world has no AI to hear them).
void AIWorld::AdvanceNoise(float seconds)
{
    if (!m_ai) return;
    if (NoiseSystem* noises = NoiseSystem::GetExisting()) noises->AdvanceTime(seconds);
}

// Needs no manager, only a noise system. The signed team is converted to unsigned, so -1 is passed
// as 4294967295.
void AIWorld::RaiseNoise(float duration, const VECTOR3& position, float volume, float range, float far_range,
                         int32_t team, BaseObject* source)
{
    if (NoiseSystem* noises = NoiseSystem::GetExisting())
        noises->scNoise(duration, position, volume, range, far_range, uint32_t(team), source);
}

void AIWorld::RaiseDescribedNoise(const VECTOR3& position, uint32_t team, const NoiseDescriptor* noise,
                                  BaseObject* source)
{
    if (NoiseSystem* noises = NoiseSystem::GetExisting()) noises->scNoise(position, team, noise, source);
}

bool AIWorld::SaveMapSettings(World& world, UChunkFile* file, uint32_t)
{
    // True, because having nothing to save does not count as a failure.
    if (!Owns(world) || !file) return true;
    return SaveMapSettingsAI(*file, GetNewSubdivision());
}

bool AIWorld::SavePathGraphs(World& world, UChunkFile* file, uint32_t)
{
    if (!Owns(world) || !file) return true;
    LOG("# Saving AI pathgraph...");
    // Outside the editor there is no second graph: both chunks hold the graph in use.
    const AIPathGraph& console = m_console_graph ? *m_console_graph : *m_graph;
    // Both chunks are written with the spacing in use, the console graph's too. If the first chunk
    // fails, the second is not attempted.
    const float subdivision = GetSubdivision();
    return SavePathGraphChunk(*file, *m_graph, subdivision, kPathGraphChunkName) == 0 &&
           SavePathGraphChunk(*file, console, subdivision, kPathGraphConsoleChunkName) == 0;
}

bool AIWorld::SaveChunkState(WorldStateChunk chunk, scStream& stream)
{
    // Reports success without writing for other chunks and when there is no manager; otherwise the
    // result is that of `SaveState`.
    return chunk != WorldStateChunk::AI || !m_ai || m_ai->SaveState(stream);
}

// Without a manager the chunk must be empty, as a save without one leaves it.
bool AIWorld::LoadChunkState(WorldStateChunk chunk, scStream& stream)
{
    if (chunk != WorldStateChunk::AI) return true;
    return m_ai ? m_ai->LoadState(stream) : stream.GetMaxReadDataSize() == 0;
}

void AIWorld::ReleaseLevelResources(World& world)
{
    if (Owns(world)) EndLevel();
}

}  // namespace tvk
