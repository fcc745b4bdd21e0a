// AIWorld.h: the level's AI as the world sees it (`tvk::AIWorld`, a world seam): its path graphs
// and its AI manager.
//
// A full world gets its graph and its manager (which points the navigation facade at the graph)
// when it is created, in the editor a second graph for the console stream's chunk too. The level
// load reads "MapSettingsAI" and the graph chunks; the manager initialises after the world's
// objects and drops its skip frame after their post-initialisation, advances with the world's AI
// step, resets with the world and writes and reads the checkpoint's "AI" chunk. The level's save
// writes the settings and both graph chunks back. The manager and the graphs go with the level.
// Light worlds have none. A failed graph read is logged and the level goes on with whatever the
// graph holds (empty after a malformed chunk).
//
// The spacings survive level changes until a level's chunks set them. The world's calls come from
// the thread that owns the world at the time; the accessors are for the main thread.
#pragma once

#include <memory>

#include "world/WorldSeam.h"

class AI;
class AIPathGraph;

namespace tvk {

class AIWorld final : public WorldSeam {
public:
    AIWorld();
    ~AIWorld() override;
    AIWorld(const AIWorld&) = delete;
    AIWorld& operator=(const AIWorld&) = delete;

    // The graph in use of the current full world, or null (`World::GetAIPathGraph`).
    static AIPathGraph* GetPathGraph();
    // The installed seam, or null.
    static AIWorld* Installed();

    void OnWorldCreated(World& world, bool full) override;
    void LoadMapSettings(World& world, UChunkFile* file, uint32_t version) override;
    void LoadPathGraphs(World& world, UChunkFile* file, uint32_t version) override;
    // The noise system starts clean (no noises, no listeners) before the manager registers its own.
    void OnInitializeBegin(World& world, bool internal_reset) override;
    void OnObjectsInitialized(World& world) override;
    void OnObjectsPostInitialized(World& world, bool internal_reset, bool with_file) override;
    void OnResetBegin(World& world, bool internal) override;
    void OnResetEnd(World& world, bool internal) override;
    void AdvanceAI(float seconds) override;
    void AdvanceNoise(float seconds) override;
    void RaiseNoise(float duration, const VECTOR3& position, float volume, float range, float far_range, int32_t team,
                    BaseObject* source) override;
    void RaiseDescribedNoise(const VECTOR3& position, uint32_t team, const NoiseDescriptor* noise,
                             BaseObject* source) override;
    bool SaveMapSettings(World& world, UChunkFile* file, uint32_t version) override;
    bool SavePathGraphs(World& world, UChunkFile* file, uint32_t version) override;
    bool SaveChunkState(WorldStateChunk chunk, scStream& stream) override;
    bool LoadChunkState(WorldStateChunk chunk, scStream& stream) override;
    void ReleaseLevelResources(World& world) override;

    AI* GetAI() const { return m_ai.get(); }
    AIPathGraph* GetGraph() const { return m_graph.get(); }
    AIPathGraph* GetConsoleGraph() const { return m_console_graph.get(); }
    float GetSubdivision() const;
    float GetNewSubdivision() const;

private:
    bool Owns(const World& world) const { return m_world == &world; }
    // Takes the spacings back from the facade, which the editor may have changed.
    void KeepFacadeSpacings();
    // The manager and the graphs go.
    void EndLevel();

    const World* m_world = nullptr;
    // The manager borrows the graph in use, so it goes first.
    std::unique_ptr<AIPathGraph> m_graph;
    std::unique_ptr<AIPathGraph> m_console_graph;
    std::unique_ptr<AI> m_ai;
    float m_subdivision;
    float m_new_subdivision;
};

}  // namespace tvk
