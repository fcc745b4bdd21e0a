/*
 * Ties the lifetime of item data to the world's and passes pick-up events on to the title and the
 * achievements. One static object receives the world's callbacks, the other answers the pick-up
 * code. The title and the achievements are looked up on each call, so either may appear or go
 * while the links are installed.
 */
#include "core/ItemLinks.h"

#include "actors/Actor.h"
#include "core/Achievements.h"
#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "weapons/ItemPickupHost.h"
#include "weapons/wsActorWeapons.h"
#include "weapons/wsGSInventory.h"
#include "weapons/wsInventory.h"
#include "weapons/wsItemTemplate.h"
#include "weapons/wsWeapon.h"
#include "world/World.h"
#include "world/WorldSeam.h"

namespace tvk {
namespace {

class ItemWorldLinks final : public WorldSeam {
public:
    void OnInitializeBegin(World&, bool) override { wsActorWeapons::ResetSpawnedItems(); }
    // The local player's weapon draws its scope picture over the scene.
    void AfterRenderScene(World&) override { wsWeapon::Render(); }
    // Clears what belongs to the map being left. The transfer state is not touched, because it
    // carries the inventory into the next part.
    void OnResetBegin(World&, bool) override
    {
        wsItemTemplate::DestroyAll();
        wsInventory::GetMapState().Clear();
    }
    // A level part ends: the local player's inventory is what the next part starts with.
    void EndLocalPlayerControl(bool store_inventory) override
    {
        World* world = World::GetWorld();
        // The world may be gone or its local player may not be an `Actor`; both leave `player`
        // null and nothing is stored.
        auto* player = world ? dynamic_cast<Actor*>(world->GetLocalPlayer()) : nullptr;
        if (store_inventory && player && player->GetInventory()) player->GetInventory()->StoreTransferState(true);
    }
};

ItemWorldLinks s_item_world_links;

// The title's pick-up rules; the HUD's use message and game log answer "none" until the HUD shows
// them.
class ItemPickupRules final : public ItemPickupHost {
public:
    bool HasRules() override { return Title() != nullptr; }
    // Without a title the pick type is 0.
    uint32_t GetItemPickType(wsItem* item) override { return Title() ? Title()->GetItemPickType(item) : 0; }
    void AddTargetScore(int32_t player, int32_t score, uint32_t pick_type, const VECTOR3& position) override
    {
        if (Title()) Title()->AddTargetScore(player, score, int(pick_type), 0, position, 0, 0);
    }
    void SetAttribute(const char* name, const char* value) override
    {
        if (Title()) Title()->SetAttribute(name, value);
    }
    bool HasAchievements() override { return GameCore::GetAchievements() != nullptr; }
    void CompleteAchievement(int32_t id) override
    {
        if (Achievements* achievements = GameCore::GetAchievements()) achievements->CompleteAchievement(id);
    }

private:
    static GameDependentIface* Title() { return GameCore::GetGameDependendIface(); }
};

ItemPickupRules s_item_pickup_rules;

}  // namespace

void InstallItemLinks()
{
    WorldSeam::Install(&s_item_world_links);
    ItemPickupHost::Install(&s_item_pickup_rules);
}

// The world seam is removed by address, as other links, such as the input links, install world
// seams too. The deletions repeat what a world reset and the next initialisation would do, since
// neither may follow any more.
void RemoveItemLinks()
{
    WorldSeam::Uninstall(&s_item_world_links);
    ItemPickupHost::Install(nullptr);
    wsItemTemplate::DestroyAll();
    wsActorWeapons::ResetSpawnedItems();
}

}  // namespace tvk
