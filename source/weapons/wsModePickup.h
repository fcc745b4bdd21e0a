// wsModePickup.h: the weapon put away while its owner picks an item up (`wsModePickup`,
// WS_WM_PICKUP).
//
// The weapon names the item (`SetPickupItem`) and pushes the mode. Entering puts the weapon away
// and brings the view to 60 degrees; once the put-away clip is over the owner takes
// the item and the mode pops, which brings the weapon back. Without an item the weapon is only put
// away and taken out again. The item is not owned: it lies in the world until it is taken, and one
// that goes meanwhile (a spawner's respawn, the level's end) is not taken. Main thread.
#pragma once

#include "script/ScriptHandle.h"
#include "weapons/WeaponRequests.h"
#include "weapons/wsModeBase.h"

class wsItem;

class wsModePickup : public wsModeBase {
public:
    static constexpr float kFovSeconds = 0.2f;
    // The level statistic of pick-ups.
    static constexpr int32_t kPickupStat = 8;
    // The weapon's 2-D sound slot of a put-away.
    static constexpr int kPutAwaySound = 3;

    wsModePickup() : wsModeBase(WS_WM_PICKUP) {}

    bool Enter() override;
    bool Leave() override;
    void AdvanceTime(float dt) override;
    const char* GetModeName() override { return "wsModePickUp"; }

    void SetPickupItem(wsItem* item);
    // The item while it lives; null without one.
    wsItem* GetPickupItem() const;

private:
    wsItem* m_item = nullptr;
    tvk::ScriptHandle m_item_handle;
};
