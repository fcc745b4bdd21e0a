// NavigationWorld.h: the world's path graphs, held for the world by this folder's seam.
//
// A full world gets its graph when it is created (in the editor a second one for the console
// stream's chunk), reads "MapSettingsAI" and the graph chunks at level load, starts the navigation
// facade on the graph in use when its objects are initialised, advances the facade with the AI
// step, writes the chunks back when the level is saved, and ends the facade and frees the graphs
// with the level. Light worlds have none. A failed graph read is logged and the level goes on
// with whatever the graph holds (empty after a malformed chunk).
//
// The spacings survive level changes until a level's chunks set them. The world's calls come from
// the thread that owns the world at the time; the accessors are for the main thread.
#pragma once

#include "world/WorldSeam.h"

class AIPathGraph;

namespace tvk {

class NavigationWorld final : public WorldSeam {
public:
    NavigationWorld();
    ~NavigationWorld() override;
    NavigationWorld(const NavigationWorld&) = delete;
    NavigationWorld& operator=(const NavigationWorld&) = delete;

    // The graph in use of the current full world, or null (`World::GetAIPathGraph`).
    static AIPathGraph* GetPathGraph();
    // The installed seam, or null.
    static NavigationWorld* Installed();

    void OnWorldCreated(World& world, bool full) override;
    void LoadMapSettings(World& world, UChunkFile* file, uint32_t version) override;
    void LoadPathGraphs(World& world, UChunkFile* file, uint32_t version) override;
    void OnObjectsInitialized(World& world) override;
    void AdvanceAI(float seconds) override;
    bool SaveMapSettings(World& world, UChunkFile* file, uint32_t version) override;
    bool SavePathGraphs(World& world, UChunkFile* file, uint32_t version) override;
    void ReleaseLevelResources(World& world) override;

    AIPathGraph* GetGraph() const { return m_graph; }
    AIPathGraph* GetConsoleGraph() const { return m_console_graph; }
    float GetSubdivision() const;
    float GetNewSubdivision() const;

private:
    bool Owns(const World& world) const { return m_world == &world; }
    // Takes the spacings back from the facade, which the editor may have changed.
    void KeepFacadeSpacings();

    const World* m_world = nullptr;
    AIPathGraph* m_graph = nullptr;
    AIPathGraph* m_console_graph = nullptr;
    float m_subdivision;
    float m_new_subdivision;
};

}  // namespace tvk
