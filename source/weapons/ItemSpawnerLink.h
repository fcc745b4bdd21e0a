// ItemSpawnerLink.h: what items ask of the item spawners above them (the gameplay objects install
// the answer when spawners exist; with nothing installed a spawner hears nothing, is never locked,
// lets its items be taken by the hold rule and gives no experience).
//
// An item holds its spawner and custom spawner with their liveness handles and asks these only of
// live ones.
//
// Main thread.
#pragma once

#include "base/Types.h"

class BaseObject;
class wsItem;

namespace tvk {

class ItemSpawnerLink {
public:
    virtual ~ItemSpawnerLink() = default;

    // A loaded item names `spawner` (an object of type OT_ITEM_SPAWNER) as the spawner that made it.
    virtual void SetSpawnedItem(BaseObject* /*spawner*/, wsItem* /*item*/) {}
    // The spawner's item was taken (`release`: the spawner forgets it and may spawn again).
    virtual void PickUpItemCb(BaseObject* /*spawner*/, bool /*release*/) {}
    virtual bool IsLockedOrFake(BaseObject* /*spawner*/) { return false; }
    // The spawner's "Pickup" property: how its items are taken.
    virtual uint32_t GetItemPickType(BaseObject* /*spawner*/) { return 0; }
    // The spawner's "Experience" property.
    virtual int32_t GetExperience(BaseObject* /*spawner*/) { return 0; }
    // An animal (OT_ANIMAL) that spawned an item takes it back.
    virtual void AnimalPickUpItem(BaseObject* /*animal*/, wsItem* /*item*/) {}

    static void Install(ItemSpawnerLink* link) { s_installed = link; }
    static ItemSpawnerLink& Get()
    {
        static ItemSpawnerLink neutral;
        return s_installed ? *s_installed : neutral;
    }

private:
    inline static ItemSpawnerLink* s_installed = nullptr;
};

}  // namespace tvk
