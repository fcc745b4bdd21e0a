/*
 * Answers what weapons, weapon input, actor loading, controllers and player abilities ask about an
 * actor's inventory. Each of the five interfaces has one static object here, and
 * `InstallInventoryLinks` hands out their addresses. A call that concerns one actor fetches that
 * actor's inventory afresh and forwards to it, so no object here keeps an inventory pointer that
 * could go stale when an actor loses or replaces its own. An actor without an inventory is an
 * ordinary case: queries then give a neutral answer and commands do nothing.
 */
#include "core/InventoryLinks.h"

#include "actors/Actor.h"
#include "controllers/ControllerWeapon.h"
#include "controllers/PlayerAbilityLink.h"
#include "objects/ObjectTypes.h"
#include "weapons/ActorInventorySeam.h"
#include "weapons/WeaponInputSeam.h"
#include "weapons/WeaponPlayerHost.h"
#include "weapons/wsInventory.h"
#include "weapons/wsItem.h"
#include "weapons/wsModeDefense.h"
#include "weapons/wsWeapon.h"
#include "weapons/wsWeaponInputController.h"

namespace tvk {

// The type tag is tested before the cast, so a null object or one of another type never reaches
// `dynamic_cast`. Null can therefore also mean an actor that has no inventory at present, and
// callers must test the result every time.
wsInventory* InventoryOf(BaseObject* object)
{
    auto* actor = object && object->GetType() == OT_ACTOR ? dynamic_cast<Actor*>(object) : nullptr;
    return actor ? actor->GetInventory() : nullptr;
}

namespace {

// The weapon's questions of its owner's inventory; the player controller's and HUD's questions of
// the same host keep their answers of "none".
class HeldWeaponInventory final : public WeaponPlayerHost {
public:
    bool HasInventory(ControllableObject* owner) override { return InventoryOf(owner) != nullptr; }
    // Null stands both for an owner without an inventory and for whatever null the inventory
    // itself returns; `HasInventory` tells the two apart.
    wsItem* GetActiveItem(ControllableObject* owner) override
    {
        wsInventory* inventory = InventoryOf(owner);
        return inventory ? inventory->GetActiveItem() : nullptr;
    }
    void SwitchGrenade(ControllableObject* owner, bool next) override
    {
        if (wsInventory* inventory = InventoryOf(owner)) inventory->SwitchGrenade(next);
    }
    bool HasWeaponEntry(ControllableObject* owner, int32_t index) override
    {
        wsInventory* inventory = InventoryOf(owner);
        return inventory && inventory->isWeaponItemExist(index);
    }
    // The second argument is true here but false in `PlayerAbilities::SwitchWeapon`, so the two
    // routes to the same inventory method are not interchangeable.
    void SwitchWeapon(ControllableObject* owner, int32_t index) override
    {
        if (wsInventory* inventory = InventoryOf(owner)) inventory->SwitchWeapon(index, true);
    }
    void SwitchToUsableWeapon(ControllableObject* owner) override
    {
        if (wsInventory* inventory = InventoryOf(owner)) inventory->SwitchToUsableWeapon();
    }
    void SwitchToItem(ControllableObject* owner, bool forward) override
    {
        if (wsInventory* inventory = InventoryOf(owner)) inventory->SwitchToItem(forward);
    }
    void SetRenderableObjectsFov(ControllableObject* owner, float fov) override
    {
        if (wsInventory* inventory = InventoryOf(owner)) inventory->SetRenderableObjectsFov(fov);
    }
    void EnableZBias(ControllableObject* owner, bool on) override
    {
        if (wsInventory* inventory = InventoryOf(owner)) inventory->EnableZBias(on);
    }
    asAnimationMixer* GetWeaponMixer(ControllableObject* owner) override
    {
        wsInventory* inventory = InventoryOf(owner);
        return inventory ? inventory->GetWeaponMixer() : nullptr;
    }
    bool IsShootingGallery(ControllableObject* owner) override
    {
        wsInventory* inventory = InventoryOf(owner);
        return inventory && inventory->IsWeaponShootingGallery();
    }
};

// Receives the actor by reference, so only its inventory needs a null test; `InventoryOf` with its
// type check is not needed.
class WeaponInputInventory final : public WeaponInputSeam {
public:
    int32_t GetActiveItemIndex(Actor& actor) override
    {
        // Index 0 is a real slot, so a missing inventory has to be reported as `kNoActiveItem` and
        // not as 0.
        return actor.GetInventory() ? actor.GetInventory()->GetActiveItemIndex() : kNoActiveItem;
    }
    bool HasWeaponInSlot(Actor& actor, int32_t slot) override
    {
        wsInventory* inventory = actor.GetInventory();
        wsItem* item = inventory ? inventory->GetItemByIndex(slot) : nullptr;
        // A filled slot is not enough, since slots may hold items that are not weapons. An empty
        // slot, a non-weapon and a missing inventory all answer false.
        return item && item->GetType() == OT_WEAPON;
    }
};

// Takes actors by pointer, so each method that uses one tests the actor as well as its inventory.
// Loading code may thus pass null and get the same answer as for an actor without an inventory.
class LoadingInventory final : public ActorInventorySeam {
public:
    bool HasInventory(Actor* actor) override { return actor && actor->GetInventory(); }
    wsItem* AddWeaponEx(Actor* actor, const char* file, int32_t bullets, int32_t bullets2, bool flag,
                        int32_t extra) override
    {
        wsInventory* inventory = actor ? actor->GetInventory() : nullptr;
        // `extra` changes from signed to unsigned on the way: -1 arrives in the inventory as
        // 4294967295. A null result means that no item came back, whether the actor, its inventory
        // or the weapon was lacking.
        return inventory ? inventory->AddWeaponEx(file, bullets, bullets2, flag, uint32_t(extra)) : nullptr;
    }
    bool AddBullet(Actor* actor, const char* file, int32_t count, bool flag) override
    {
        wsInventory* inventory = actor ? actor->GetInventory() : nullptr;
        return inventory && inventory->AddBullet(file, count, flag);
    }
    void EmptyInventory(Actor* actor) override
    {
        if (wsInventory* inventory = actor ? actor->GetInventory() : nullptr) inventory->EmptyInventory();
    }
    uint32_t GetBotWeaponCrc(Actor* actor) override
    {
        wsInventory* inventory = actor ? actor->GetInventory() : nullptr;
        // `kNoCrc` marks the absence of an inventory, so callers should compare with that
        // constant.
        return inventory ? inventory->GetBotWeaponCrc() : kNoCrc;
    }
    void SetItemsAside(Actor* actor) override
    {
        if (wsInventory* inventory = actor ? actor->GetInventory() : nullptr) inventory->SetItemsAside();
    }
    void RestoreItemsAside(Actor* actor) override
    {
        if (wsInventory* inventory = actor ? actor->GetInventory() : nullptr) inventory->RestoreItemsAside();
    }
    // This question and the next go to static functions of `wsInventory`, so they can be answered
    // before any actor or inventory exists.
    bool UsesResourceStreamer() override { return wsInventory::UseResourceStreamer(); }
    bool SelectionScreenRan() override { return wsInventory::SelectionScreen(); }
    void StoreTransferState(Actor* actor) override
    {
        // Passes false, whereas the end of a level part (`ItemWorldLinks::EndLocalPlayerControl`)
        // passes true to the same method.
        if (wsInventory* inventory = actor ? actor->GetInventory() : nullptr) inventory->StoreTransferState(false);
    }
};

class ControllerInventory final : public ControllerInventoryLink {
public:
    ControllerWeapon* GetWeapon(Actor& actor) override
    {
        // The active weapon is handed out as its `ControllerWeapon` base. That conversion needs
        // the full definition of `wsWeapon`, so its include must stay.
        return actor.GetInventory() ? actor.GetInventory()->GetActiveWeapon() : nullptr;
    }
    MeshFile* GetCloseCombatMesh(Actor& actor) override
    {
        return actor.GetInventory() ? actor.GetInventory()->GetCloseCombatItemMesh() : nullptr;
    }
    void StopShootingGallery(Actor& actor) override
    {
        if (wsInventory* inventory = actor.GetInventory()) inventory->StopShootingGallery();
    }
};

// What the player's abilities ask of the weapons that they can answer yet: the input mask, a
// switch of weapon, the active weapon's defence and the end of the held weapon's effects. The
// flashlight, the hands' mixer and the HUD's use progress answer none.
class PlayerAbilities final : public PlayerAbilityLink {
public:
    uint32_t GetWeaponMaskInput() override { return wsWeaponInputController::GetWeaponMaskInput(); }
    void SwitchWeapon(Actor& actor, int32_t slot) override
    {
        if (wsInventory* inventory = actor.GetInventory()) inventory->SwitchWeapon(slot, false);
    }
    // A weapon without the defence mode (or no weapon at all) lets the attack through unanswered.
    void StartDefense(Actor& actor, BaseActor* attacker, const VECTOR3& point, int32_t value, bool flag) override
    {
        wsWeapon* weapon = actor.GetInventory() ? actor.GetInventory()->GetActiveWeapon() : nullptr;
        // `dynamic_cast` turns a null mode into null, so one test below covers no weapon, no
        // defence mode and a mode of another class.
        auto* defense = weapon ? dynamic_cast<wsModeDefense*>(weapon->GetMode(WS_WM_DEFENSE)) : nullptr;
        if (defense) defense->StartDefense(attacker, point, value, flag);
    }
    // The actor goes unused because the reset is a static function of `wsWeapon`, not a call on
    // this actor's weapon.
    void ResetWeaponEffects(Actor&) override { wsWeapon::ResetWeaponEffects(); }
};

// These objects have static storage because the interfaces refer to them by address from
// installation to removal; a shorter-lived object would leave them dangling.
HeldWeaponInventory s_held_weapon_inventory;
PlayerAbilities s_player_abilities;
WeaponInputInventory s_weapon_input_inventory;
LoadingInventory s_loading_inventory;
ControllerInventory s_controller_inventory;

}  // namespace

// Only addresses are handed over and no inventory is touched, so this can run before any actor
// exists.
void InstallInventoryLinks()
{
    WeaponPlayerHost::Install(&s_held_weapon_inventory);
    WeaponInputSeam::Install(&s_weapon_input_inventory);
    ActorInventorySeam::Install(&s_loading_inventory);
    ControllerInventoryLink::Install(&s_controller_inventory);
    PlayerAbilityLink::Install(&s_player_abilities);
}

// `Get` yields the implementation in use, and its address is compared with our own object before
// clearing. If another implementation has since taken a place, it stays installed; clearing
// without the test would remove it too.
void RemoveInventoryLinks()
{
    if (&WeaponPlayerHost::Get() == &s_held_weapon_inventory) WeaponPlayerHost::Install(nullptr);
    if (&WeaponInputSeam::Get() == &s_weapon_input_inventory) WeaponInputSeam::Install(nullptr);
    if (&ActorInventorySeam::Get() == &s_loading_inventory) ActorInventorySeam::Install(nullptr);
    if (&ControllerInventoryLink::Get() == &s_controller_inventory) ControllerInventoryLink::Install(nullptr);
    if (&PlayerAbilityLink::Get() == &s_player_abilities) PlayerAbilityLink::Install(nullptr);
}

}  // namespace tvk
