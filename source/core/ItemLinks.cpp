#include "core/ItemLinks.h"

#include "actors/Actor.h"
#include "weapons/wsActorWeapons.h"
#include "weapons/wsGSInventory.h"
#include "weapons/wsInventory.h"
#include "weapons/wsItemTemplate.h"
#include "world/World.h"
#include "world/WorldSeam.h"

namespace tvk {
namespace {

class ItemWorldLinks final : public WorldSeam {
public:
    void OnInitializeBegin(World&, bool) override { wsActorWeapons::ResetSpawnedItems(); }
    void OnResetBegin(World&, bool) override
    {
        wsItemTemplate::DestroyAll();
        wsInventory::GetMapState().Clear();
    }
    // A level part ends: the local player's inventory is what the next part starts with.
    void EndLocalPlayerControl(bool store_inventory) override
    {
        World* world = World::GetWorld();
        auto* player = world ? dynamic_cast<Actor*>(world->GetLocalPlayer()) : nullptr;
        if (store_inventory && player && player->GetInventory()) player->GetInventory()->StoreTransferState(true);
    }
};

ItemWorldLinks s_item_world_links;

}  // namespace

void InstallItemLinks() { WorldSeam::Install(&s_item_world_links); }

void RemoveItemLinks()
{
    WorldSeam::Uninstall(&s_item_world_links);
    wsItemTemplate::DestroyAll();
    wsActorWeapons::ResetSpawnedItems();
}

}  // namespace tvk
