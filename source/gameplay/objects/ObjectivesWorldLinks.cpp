/*
 * Ties the objectives manager to world events through one static seam object, which holds no state
 * and looks the manager up on each call. World start and level release empty the list, while
 * saving and loading pass the stream to the manager for its own chunk. Removal undoes the
 * installation in reverse order.
 */
#include "gameplay/objects/ObjectivesWorldLinks.h"

#include "gameplay/objects/GameObjectivesManager.h"
#include "gameplay/objects/ObjectivesHud.h"
#include "world/WorldSeam.h"

namespace tvk {
namespace {

class ObjectivesLevel final : public WorldSeam {
public:
    void OnInitializeBegin(World&, bool) override { RemoveAll(); }
    void ReleaseLevelResources(World&) override { RemoveAll(); }
    bool SaveChunkState(WorldStateChunk chunk, scStream& stream) override
    {
        GameObjectivesManager* manager = GameObjectivesManager::Existing();
        // Another chunk, or a missing manager, answers true with the stream untouched, so only the
        // manager's own failure is reported.
        return chunk != WorldStateChunk::GameObjectives || !manager || manager->SaveState(stream);
    }
    bool LoadChunkState(WorldStateChunk chunk, scStream& stream) override
    {
        GameObjectivesManager* manager = GameObjectivesManager::Existing();
        return chunk != WorldStateChunk::GameObjectives || !manager || manager->LoadState(stream);
    }

private:
    static void RemoveAll()
    {
        if (GameObjectivesManager* manager = GameObjectivesManager::Existing()) manager->RemoveAllObjectives();
    }
};

ObjectivesLevel s_objectives_level;

}  // namespace

void InstallObjectivesLinks()
{
    WorldSeam::Install(&s_objectives_level);
    InstallObjectivesHudObserver();
}

void RemoveObjectivesLinks()
{
    RemoveObjectivesHudObserver();
    WorldSeam::Uninstall(&s_objectives_level);
}

}  // namespace tvk
