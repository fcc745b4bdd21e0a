#include "core/ItemLinks.h"

#include "weapons/wsActorWeapons.h"
#include "weapons/wsItemTemplate.h"
#include "world/WorldSeam.h"

namespace tvk {
namespace {

class ItemWorldLinks final : public WorldSeam {
public:
    void OnInitializeBegin(World&, bool) override { wsActorWeapons::ResetSpawnedItems(); }
    void OnResetBegin(World&, bool) override { wsItemTemplate::DestroyAll(); }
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
