// ItemPickupHost.h: what a pick-up asks of the title's rules and of the player's HUD above the
// weapons (the game core installs the answer over its game-dependent interface and the HUD).
//
// With nothing installed there are no title rules and no pick-up messages: every item is taken by
// the hold rule (pick type 0) after 0.5 s, no score, diary or achievement is reported, and no HUD
// shows the use message or the game log. `Install(nullptr)` removes the host; the installer keeps
// it alive. Main thread.
#pragma once

#include "base/Types.h"
#include "foundation/math/Vector.h"

class Actor;
class ControllableObject;
class wsItem;

namespace tvk {

class ItemPickupHost {
public:
    static constexpr float kDefaultHoldTime = 0.5f;

    virtual ~ItemPickupHost() = default;

    // ---- The title's rules (asked only when `HasRules`)
    virtual bool HasRules() { return false; }
    virtual uint32_t GetItemPickType(wsItem* /*item*/) { return 0; }
    virtual float GetPickUpHoldTime() { return kDefaultHoldTime; }
    // The score of an item taken by a shot.
    virtual void AddTargetScore(int32_t /*player*/, int32_t /*score*/, uint32_t /*pick_type*/,
                                const VECTOR3& /*position*/)
    {
    }
    // The game-dependent interface's attribute ("HunterDiaryPlay" with a message index).
    virtual void SetAttribute(const char* /*name*/, const char* /*value*/) {}
    // Whether the interaction keys pull the item (of pick type 2) from afar.
    virtual bool IsRangedPickup(wsItem* /*item*/) { return false; }

    // ---- Achievements
    virtual bool HasAchievements() { return false; }
    virtual void CompleteAchievement(int32_t /*id*/) {}

    // ---- The picker's HUD: the use message and its progress, and the local player's game log
    // Whether the actor has a HUD with a use message at all (without one the hold rule runs
    // without the message).
    virtual bool HasUseInfo(Actor* /*actor*/) { return false; }
    virtual bool IsUseInfoVisible(Actor* /*actor*/) { return false; }
    virtual void UseInfoSetTextID2(Actor* /*actor*/, uint32_t /*text*/, uint32_t /*argument*/) {}
    virtual void UseInfoSetProgress(Actor* /*actor*/, bool /*show*/, float /*value*/) {}
    virtual void GameLogSetTextID2(ControllableObject* /*player*/, uint32_t /*text*/, uint32_t /*argument*/) {}

    static void Install(ItemPickupHost* host) { s_installed = host; }
    static ItemPickupHost& Get()
    {
        static ItemPickupHost neutral;
        return s_installed ? *s_installed : neutral;
    }

private:
    inline static ItemPickupHost* s_installed = nullptr;
};

}  // namespace tvk
