// wsRechargeStation.h: an item an actor takes to refill ammunition (by bullet category) and
// grenades (by bullet name), made from item files whose root is "ammunition_box".
//
// A take adds to the inventory's matching records; a station that added no ammunition refuses
// and stays (a local player is told why). A counted take uses the station up and goes through the
// common pick-up once; an add-to-full ("refill") take leaves it in the world for the next actor,
// and its spawner is told to keep it. Each effect of a take (spawner callback, experience,
// custom-spawner notice, "OnPickupItem") runs once.
//
// Save block (after the item's): int32 N, N × {name string index, count, maximum} as int32 each,
// the same for grenade entries; each ammunition entry's add-to-full flag goes to the stream's flag
// table, so a checkpoint keeps a refill entry a refill entry.
//
// Main thread.
#pragma once

#include <string>
#include <vector>

#include "weapons/wsItem.h"
#include "weapons/wsItemTemplate.h"

class wsBulletAmmoInfo;
class wsInventory;

class wsRechargeStation : public wsItem {
public:
    // The HUD text of a station with nothing to give.
    static constexpr int32_t kNothingToRechargeText = 171004;
    static constexpr int32_t kHardDifficulty = 2;
    static constexpr float kHardAmountScale = 0.75f;

    struct AmmoCategoryEntry {
        std::string name;  // bullet category (ammunition) or bullet file (grenades); empty = none
        int32_t count = -1;
        int32_t max_count = 0;
        bool add_to_full = false;  // ammunition entries only
        bool operator==(const AmmoCategoryEntry&) const = default;
    };

    wsRechargeStation();
    ~wsRechargeStation() override = default;

    const char* getObjTypeName() override { return "wsRechargeStation"; }
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    using wsItem::SaveState;
    void AdvanceTime(float seconds) override;
    void SwitchToItem(const VECTOR3& position, const QUAT& rotation, const VECTOR3& velocity, Actor* actor) override;
    void Initialize() override;
    void ParseXMLElement(XMLElement* root) override;

    // Appends an entry (add-to-full off); nothing for a null name or a count below 1.
    void AddAmmoPerCategory(const char* category, int32_t count, int32_t max_count);
    void AddGrenade(const char* name, int32_t count, int32_t max_count);
    const std::vector<AmmoCategoryEntry>& GetAmmoEntries() const { return m_ammo; }
    const std::vector<AmmoCategoryEntry>& GetGrenadeEntries() const { return m_grenades; }

    // The actor takes from the station: true when ammunition was added.
    bool PickUpItem(Actor* actor) override;

    // The station's own part of the save block; a load that fails appends nothing.
    bool SaveEntries(scStream& stream) const;
    bool LoadEntries(scStream& stream);

    static void DeclareScriptClass();

private:
    struct Take {
        bool added = false;
        bool refill = false;
        const wsBulletAmmoInfo* full = nullptr;  // the last record already at its type's cap
    };
    void RechargeAmmunition(wsInventory& inventory, Take& take) const;
    void RechargeGrenades(wsInventory& inventory) const;
    void FinishTake(Actor* actor, bool refill);

    std::vector<AmmoCategoryEntry> m_ammo;
    std::vector<AmmoCategoryEntry> m_grenades;
};

class wsRechargeStationTemplate : public wsItemTemplate {
public:
    ItemType GetItemType() override { return ITEM_TYPE_RECHARGE_STATION; }
    wsItem* CreateItemInternal() override { return new wsRechargeStation(); }
    static wsItemTemplate* CreateInstance() { return new wsRechargeStationTemplate(); }
};
