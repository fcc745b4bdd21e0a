// RechargeStationLink.h: what a recharge station asks of the pick-up and the HUD when an actor
// takes from it (the common item pick-up and the item spawners' and custom spawners' callbacks
// belong to the pick-up's own code; the use-info line to the actor's HUD). The game core installs
// the answers; with nothing installed nothing is shown, no spawner hears of the take and the
// common pick-up does nothing, so a used-up station stays in the world.
//
// Main thread.
#pragma once

#include "base/Types.h"

class Actor;
class BaseObject;
class wsItem;

namespace tvk {

class RechargeStationLink {
public:
    virtual ~RechargeStationLink() = default;

    // A local player's HUD use-info shows the text, its progress hidden.
    virtual void ShowUseInfoText(Actor* /*actor*/, int32_t /*text_id*/) {}
    // ItemSpawner::PickUpItemCb: `taken` false tells the spawner to keep its item.
    virtual void SpawnerPickUpItemCb(BaseObject* /*spawner*/, bool /*taken*/) {}
    // The custom spawner hears that the actor took the item.
    virtual void CustomSpawnerPickupItem(wsItem* /*item*/, Actor* /*actor*/) {}
    // The common pick-up of every item (its spawner callback, experience, custom-spawner notice,
    // "OnPickupItem", the item out of the world into the actor's hidden items) and the pick-up
    // emitters.
    virtual void CommonPickUp(wsItem* /*item*/, Actor* /*actor*/) {}

    static void Install(RechargeStationLink* link) { s_installed = link; }
    static RechargeStationLink& Get()
    {
        static RechargeStationLink neutral;
        return s_installed ? *s_installed : neutral;
    }

private:
    inline static RechargeStationLink* s_installed = nullptr;
};

}  // namespace tvk
