// ItemSpawnerLink.h: what items ask of the item spawners above them (the gameplay objects install
// the answer when spawners exist; with nothing installed a spawner hears nothing).
//
// Main thread.
#pragma once

class BaseObject;
class wsItem;

namespace tvk {

class ItemSpawnerLink {
public:
    virtual ~ItemSpawnerLink() = default;

    // A loaded item names `spawner` (an object of type OT_ITEM_SPAWNER) as the spawner that made it.
    virtual void SetSpawnedItem(BaseObject* /*spawner*/, wsItem* /*item*/) {}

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
