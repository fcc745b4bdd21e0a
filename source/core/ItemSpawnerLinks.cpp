/*
 * Gives the spawners access to the title's rules and to the game state's say on item types. The
 * title is fetched on each call; without one, queries answer false or null and commands do
 * nothing.
 */
#include "core/ItemSpawnerLinks.h"

#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "core/GameStateManager.h"
#include "core/gsBaseGameState.h"
#include "files/FileObject.h"
#include "gameplay/objects/ItemSpawner.h"
#include "gameplay/objects/ItemSpawnerHost.h"

namespace tvk {
namespace {

GameDependentIface* SpawnerTitle() { return GameCore::GetGameDependendIface(); }

class SpawnerHost final : public ItemSpawnerHost {
public:
    bool HasRules() override { return SpawnerTitle() != nullptr; }
    bool OnEvent(const char* name, void* data) override { return SpawnerTitle() && SpawnerTitle()->OnEvent(name, data); }
    bool AddStat(const char* name, int32_t value) override
    {
        return SpawnerTitle() && SpawnerTitle()->AddStat(name, value);
    }
    HighlightedList* GetObjectListHighlightedInHunterSense() override
    {
        return SpawnerTitle() ? SpawnerTitle()->GetObjectListHighlightedInHunterSense() : nullptr;
    }
    void SetFakeHunterSenseObjectList(DecoyList* list) override
    {
        if (SpawnerTitle()) SpawnerTitle()->SetFakeHunterSenseObjectList(list);
    }
    // A prepared next state decides before the active one: while "LoadMap" is active with
    // "GameSPBase" prepared, "GameSPBase" is asked. The active state is the fallback unless a
    // stream is being created. With no manager or no state to ask, every type is allowed.
    bool IsItemTypeAllowed(int32_t type) override
    {
        GameStateManager* states = GameStateManager::GetInstance();
        if (!states) return true;
        gsBaseGameState* state = states->GetNextState();
        if (!state && !g_is_creating_stream) state = states->GetActiveState();
        return !state || state->IsItemTypeAllowed(type);
    }
};

SpawnerHost s_spawner_host;

}  // namespace

void InstallItemSpawnerLinks()
{
    ItemSpawnerHost::Install(&s_spawner_host);
    ItemSpawner::InstallItemLink(true);
}

// Undoes the installation in reverse, so the item link is never on without its host.
void RemoveItemSpawnerLinks()
{
    ItemSpawner::InstallItemLink(false);
    ItemSpawnerHost::Install(nullptr);
}

}  // namespace tvk
