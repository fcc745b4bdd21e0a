// ActorInventorySeam.h: what actor weapon loading asks of an actor's inventory. The game core
// installs the inventory's answers (core/InventoryLinks.h).
//
// With nothing installed no actor has an inventory: the selection loaders answer false, bots
// carry no weapon and nothing is added.
//
// Main thread (or the map-loading task while the main thread only draws the loading page).
#pragma once

#include "base/Types.h"

class Actor;
class wsItem;

namespace tvk {

class ActorInventorySeam {
public:
    static constexpr uint32_t kNoCrc = 0xFFFFFFFFu;

    virtual ~ActorInventorySeam() = default;

    // Whether the actor has an inventory.
    virtual bool HasInventory(Actor*) { return false; }
    // wsInventory::AddWeaponEx: the weapon made from the file with its two bullet counts; null
    // when none was made.
    virtual wsItem* AddWeaponEx(Actor*, const char* /*file*/, int32_t /*bullets*/, int32_t /*bullets2*/, bool /*flag*/,
                                int32_t /*extra*/)
    {
        return nullptr;
    }
    // wsInventory::AddBullet: ammunition (or grenades) of the bullet file; false when refused.
    virtual bool AddBullet(Actor*, const char* /*file*/, int32_t /*count*/, bool /*flag*/) { return false; }
    virtual void EmptyInventory(Actor*) {}
    // The CRC of the weapon a bot is given; kNoCrc for none.
    virtual uint32_t GetBotWeaponCrc(Actor*) { return kNoCrc; }
    // The inventory's items are taken out of its item list and kept aside, its active item
    // cleared; `RestoreItemsAside` appends them again after the items added since.
    virtual void SetItemsAside(Actor*) {}
    virtual void RestoreItemsAside(Actor*) {}
    // wsInventory::s_use_resource_streamer: inventories stream their weapons' resources.
    virtual bool UsesResourceStreamer() { return false; }
    // wsInventory::s_selection_screen: the weapon selection screen ran before this level.
    virtual bool SelectionScreenRan() { return false; }
    // The actor's inventory stores what it holds as the state carried to the next level.
    virtual void StoreTransferState(Actor*) {}

    static void Install(ActorInventorySeam* seam) { s_installed = seam; }
    static ActorInventorySeam& Get()
    {
        static ActorInventorySeam neutral;
        return s_installed ? *s_installed : neutral;
    }

private:
    inline static ActorInventorySeam* s_installed = nullptr;
};

}  // namespace tvk
