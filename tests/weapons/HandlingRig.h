// HandlingRig: a held weapon with the handling modes, its hands clips on a clip clock, and the
// owner's inventory and view stood in for: the put-away plays the "hide" clip, the one-frame poses
// and the picked items are recorded, and the inventory's switches are written down as text
// ("slot 1", "usable", "next", "previous").
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ClipClock.h"
#include "WeaponFixture.h"
#include "weapons/WeaponHandlingLink.h"
#include "weapons/WeaponPlayerHost.h"
#include "weapons/wsModeCreator.h"

namespace tvk::test {

class HandlingAnswers : public WeaponHandlingLink, public WeaponPlayerHost {
public:
    explicit HandlingAnswers(ClipClock& clock) : m_clock(clock)
    {
        WeaponHandlingLink::Install(this);
        WeaponPlayerHost::Install(this);
    }
    ~HandlingAnswers() override
    {
        WeaponHandlingLink::Install(nullptr);
        WeaponPlayerHost::Install(nullptr);
    }
    HandlingAnswers(const HandlingAnswers&) = delete;
    HandlingAnswers& operator=(const HandlingAnswers&) = delete;

    // The handling link.
    bool IsOwnerFirstPerson(wsWeapon&) override { return first_person; }
    bool IsOwnerLastStand(wsWeapon&) override { return last_stand; }
    bool CanChangeItem(wsWeapon&) override { return can_change; }
    int32_t GetActiveItemIndex(wsWeapon&) override { return active_index; }
    int32_t GetItemCount(wsWeapon&) override { return item_count; }
    void PlayOneFrameAnimation(wsWeapon&, const char* name, float) override { poses.push_back(name); }
    void Hide(wsWeapon& weapon) override { m_clock.PlayAnimation(weapon, 1, "hide", -1.0f, -1.0f); }
    void PickUpItem(wsWeapon&, wsItem& item) override { picked.push_back(&item); }

    // The inventory's side of the weapon's change.
    bool HasWeaponEntry(ControllableObject*, int32_t index) override { return index >= 0 && index < item_count; }
    void SwitchWeapon(ControllableObject*, int32_t index) override { switches.push_back("slot " + std::to_string(index)); }
    void SwitchToUsableWeapon(ControllableObject*) override { switches.push_back("usable"); }
    void SwitchToItem(ControllableObject*, bool forward) override { switches.push_back(forward ? "next" : "previous"); }
    bool IsGameplayModeActive(ControllableObject*, int32_t mode) override { return rail && mode == kGameplayRail; }
    wsItem* GetActiveItem(ControllableObject*) override { return active_item; }

    bool first_person = true;
    bool last_stand = false;
    bool can_change = true;
    int32_t active_index = 0;
    int32_t item_count = 3;
    bool rail = false;
    // What the inventory holds after a switch (none unless a test says).
    wsItem* active_item = nullptr;
    std::vector<std::string> poses;
    std::vector<wsItem*> picked;
    std::vector<std::string> switches;

private:
    ClipClock& m_clock;
};

inline const std::map<std::string, float> kHandlingClips = {
    {"aim", 0.4f}, {"default", 0.4f}, {"hide", 0.3f}, {"reload", 2.0f}, {"shot", 0.2f}};

inline constexpr const char* kHandlingModes =
    "<wsModeAim/><wsModeChangeWeapon/><wsModeObstacle/><wsModeReload/><wsModeSprint/><wsModePickUp/>"
    "<wsModeRun/><wsModeRest/>";

struct HandlingRig {
    explicit HandlingRig(int32_t input = INPUT_LOCAL_PLAYER, const std::string& modes = kHandlingModes,
                         const std::string& attributes = "rate_of_fire=\"5\" magazine_capacity=\"5\"")
        : clock(kHandlingClips), answers(clock)
    {
        wsModeCreator::RegisterDefaults();
        weapon = fixture.Make(std::string("bullet=\"") + kTestBullet + "\" max_bullets_count=\"-1\" " + attributes,
                              input, modes);
        weapon->spare = 30;
        weapon->SetRemainingBullets(0, 5);
    }
    void Frames(int count, uint32_t requests = 0)
    {
        for (int i = 0; i < count; ++i) clock.Frame(*weapon, requests);
    }
    // The reload key, and the owner's controller asking the weapon back as an actor's does.
    void StartReload()
    {
        clock.Frame(*weapon, WS_RQ_RELOAD);
        weapon->Reload(false);
        Frames(2);
    }
    template <class Mode>
    Mode* ModeOf(uint32_t type)
    {
        return dynamic_cast<Mode*>(weapon->GetMode(type));
    }

    WeaponFixture fixture;
    ClipClock clock;
    HandlingAnswers answers;
    std::unique_ptr<TestWeapon> weapon;
};

}  // namespace tvk::test
