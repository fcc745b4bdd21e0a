// wsInventory: the script class "wsInventory", reached through an actor's "Inventory" property.
//
// Every member checks its arguments first and raises its own fixed text when they do not fit;
// what the inventory then does (or refuses) raises nothing. A string argument is a string or a
// number, a number argument a number or a numeric string, a boolean only a boolean.
//
// Errors unwind with longjmp (luaParams::Error): nothing here holds an object with a destructor
// while it can raise.
#include "actors/Actor.h"
#include "objects/BaseObject.h"
#include "script/ScriptBinding.h"
#include "weapons/HeldMountedWeapon.h"
#include "weapons/wsInventory.h"
#include "weapons/wsItem.h"
#include "weapons/wsWeapon.h"
#include "world/World.h"

namespace inventory_script {
namespace {

// Both ends of the range are included and arguments count from 1, so AllStrings(p, 1, 2) tests the
// first two. Callers test the argument count first, since extra arguments past the range go
// unnoticed here.
bool AllStrings(const luaParams& p, int32_t from, int32_t to)
{
    for (int32_t n = from; n <= to; ++n)
        if (!p.IsString(n)) return false;
    return true;
}

// The same inclusive walk for numbers. AddWeapon calls it with 2 and 3 because its first argument
// is a file name.
bool AllNumbers(const luaParams& p, int32_t from, int32_t to)
{
    for (int32_t n = from; n <= to; ++n)
        if (!p.IsNumber(n)) return false;
    return true;
}

// Error does not return, so in this and the other members the lines after a failed check run only
// with arguments that passed it.
void CreateNewItem(wsInventory& self, luaParams& p)
{
    if (p.GetArgCount() != 2 || !AllStrings(p, 1, 2))
        p.Error("wsInventory:CreateNewItem(string FileName, string TypeName) Wrong parameters!");
    // Nothing else would ever own the item: it lives in the world like the level's own objects,
    // and without a world there is nowhere for it to be.
    wsItem* item = self.CreateNewItem(p.GetString(1), p.GetString(2), true);
    World* world = World::GetWorld();
    if (item && world) {
        world->AddObjectToWorld(item, false);
    } else if (item) {
        // With no world the item is taken out of its inventory state and destroyed here. The
        // pointer is then cleared so that the Push below hands the script a null item and never
        // the deleted one.
        item->ResetItemInventory();
        delete item;
        item = nullptr;
    }
    p.Push<wsItem>(item);
}

// Three arguments are enough: the fourth is checked and read only when the count is 4, and
// otherwise the weapon is added at once. The script gets a boolean, true when AddWeaponEx returned
// a weapon, and not the weapon itself.
void AddWeapon(wsInventory& self, luaParams& p)
{
    const int32_t count = p.GetArgCount();
    if ((count != 3 && count != 4) || !p.IsString(1) || !AllNumbers(p, 2, 3) || (count == 4 && !p.IsBoolean(4)))
        p.Error("wsInventory:AddWeapon(string FileName, int ammo_cnt, int ammo_cnt2, bool add_fp_immediately = true) "
                "Wrong parameters!");
    const bool at_once = count == 4 ? p.GetBool(4) : true;
    p.PushBool(self.AddWeaponEx(p.GetString(1), p.GetInt(2), p.GetInt(3), at_once,
                                wsInventory::kAddWeaponDefaultFlags) != nullptr);
}

// The file name is first resolved to one of the inventory's weapons and the result goes straight
// to RemoveItem. Nothing is pushed, so a script cannot tell from the call whether a weapon was
// removed.
void RemoveWeapon(wsInventory& self, luaParams& p)
{
    if (!p.IsString(1)) p.Error("wsInventory:RemoveWeapon(string FileName) Wrong parameter!");
    self.RemoveItem(self.GetWeaponByFile(p.GetString(1)));
}

void SetHandsVectorOffset(wsInventory& self, luaParams& p)
{
    if (p.GetArgCount() != 3 || !AllNumbers(p, 1, 3))
        p.Error("wsInventory:SetHandsVectorOffset(Number f_offset_x, Number f_offset_y, Number f_offset_z) "
                "Wrong parameters!");
    self.SetHandsVectorOffset(p.GetFloat(1), p.GetFloat(2), p.GetFloat(3));
}

// The name stays registered, but every call raises this text whatever its arguments, and the
// inventory is not touched.
void AddMagazine(wsInventory&, luaParams& p) { p.Error("wsInventory:AddMagazine(...) you really want to use these? "); }

void AddBullet(wsInventory& self, luaParams& p)
{
    if (p.GetArgCount() != 2 || !p.IsString(1) || !p.IsNumber(2))
        p.Error("wsInventory:AddBullet(string name, Number count) Wrong parameters!");
    p.PushBool(self.AddBullet(p.GetString(1), p.GetInt(2), false));
}

void GetBulletCount(wsInventory& self, luaParams& p)
{
    if (p.GetArgCount() != 1 || !p.IsString(1)) p.Error("wsInventory:GetBulletCount(string name) Wrong parameters!");
    p.PushInt(self.GetBulletCount(p.GetString(1)));
}

void AddFlashlight(wsInventory& self, luaParams& p)
{
    if (p.GetArgCount() != 1 || !p.IsString(1)) p.Error("wsInventory:AddFlashlight(string file_name) Wrong parameters!");
    p.PushBool(self.AddFlashlight(p.GetString(1)));
}

// Replies with the item the inventory returns for the two strings, where AddFlashlight replies
// with a plain boolean.
void SetCloseCombatItem(wsInventory& self, luaParams& p)
{
    if (p.GetArgCount() != 2 || !AllStrings(p, 1, 2))
        p.Error("wsItem wsInventory:SetCloseCombatItem(string file_name, Number type_name) Wrong parameters!");
    p.Push<wsItem>(self.SetCloseCombatItem(p.GetString(1), p.GetString(2)));
}

void GetCloseCombatItem(wsInventory& self, luaParams& p) { p.Push<wsItem>(self.GetCloseCombatItem()); }

// "setCloseCombatItemMesh" and the property "CloseCombatItemMesh": visible unless told otherwise.
void SetCloseCombatItemVisible(wsInventory& self, luaParams& p)
{
    // Zero or one argument is accepted. No argument means visible, while a single argument must be
    // a real boolean: passing 0 raises the error and does not hide the item.
    const int32_t count = p.GetArgCount();
    if (count > 1 || (count == 1 && !p.IsBoolean(1)))
        p.Error("wsInventory:setCloseCombatItemMesh(bool visible = true) Wrong parameters!");
    self.SetCloseCombatItemVisible(count == 1 ? p.GetBool(1) : true);
}

// Takes a gun object and an optional force flag that counts as false when absent. A false result
// is a refusal and not an error: without force, for instance, the inventory turns the request down
// while the local player's active weapon is neither in a steady mode nor aiming.
void ActivateMountedWeapon(wsInventory& self, luaParams& p)
{
    const int32_t count = p.GetArgCount();
    if ((count != 1 && count != 2) || !p.IsUserData(1) || (count == 2 && !p.IsBoolean(2)))
        p.Error("wsInventory:ActivateMountedWeapon(MountedWeapon mounted_weapon, bool force = false) Wrong parameters!");
    // The binding raises its own type error for anything that is not a level object.
    auto* mounted = dynamic_cast<tvk::HeldMountedWeapon*>(p.GetObject<BaseObject>(1));
    // The cast goes across from the level object to its held-gun side and gives null for a level
    // object that is no such gun. That case has passed the userdata check above, so it needs its
    // own error here.
    if (!mounted)
        p.Error("wsInventory:ActivateMountedWeapon(MountedWeapon mounted_weapon, bool force = false) Wrong parameters!");
    p.PushBool(self.ActivateMountedWeapon(mounted, count == 2 && p.GetBool(2)));
}

// Replies with nothing. For a local player on the gun the inventory only starts the change mode,
// so the gun may still be the active item when the script continues.
void DeactivateMountedWeapon(wsInventory& self, luaParams&) { self.DeactivateMountedWeapon(); }
void StartShootingGallery(wsInventory& self, luaParams&) { self.StartShootingGallery(); }
void StopShootingGallery(wsInventory& self, luaParams&) { self.StopShootingGallery(); }

// The argument is checked before the weapon is looked up, so a wrong type raises even when no
// weapon is active. With a correct argument and no active weapon the call does nothing.
void SetActualWeaponQuickReload(wsInventory& self, luaParams& p)
{
    if (!p.IsBoolean(1)) p.Error("wsInventory:SetActualWeaponQuickReload: wrong param, expected bool!");
    if (wsWeapon* weapon = self.GetActiveWeapon()) weapon->SetQuickReload(p.GetBool(1));
}

// Takes no arguments and does not check for extra ones; the boolean pushed is the inventory's own
// answer.
void UpgradeMagazineBy50Percent(wsInventory& self, luaParams& p)
{
    p.PushBool(self.upgradeActualWeaponMagazineBy50Percent());
}

void SetHandsMesh(wsInventory& self, luaParams& p)
{
    if (p.GetArgCount() != 1 || !p.IsString(1)) p.Error("wsInventory:setHandsMesh(string path) Wrong parameters!");
    self.SetHandsMesh(p.GetString(1));
}

void SetHandsAnimationDescriptor(wsInventory& self, luaParams& p)
{
    if (p.GetArgCount() != 1 || !p.IsString(1))
        p.Error("wsInventory:setHandsAnimationDescriptor(string path) Wrong parameters!");
    self.SetHandsAnimationDescriptor(p.GetString(1));
}

}  // namespace
}  // namespace inventory_script

// Binds the script names to the handlers above. The strings are what scripts call, and some differ
// from the C++ names, such as "setCloseCombatItemMesh" for SetCloseCombatItemVisible, so renaming
// a handler is harmless while changing a string breaks scripts. The properties pass nullptr in the
// first handler place and their setter in the second. CloseCombatItemMesh shares its handler with
// the method of similar name, so assigning to it follows the same boolean check.
void wsInventory::DeclareScriptClass()
{
    namespace s = inventory_script;
    ScriptBinding<wsInventory>::Register("wsInventory")
        .DeclareMethod("CreateNewItem", &s::CreateNewItem)
        .DeclareMethod("AddWeapon", &s::AddWeapon)
        .DeclareMethod("RemoveWeapon", &s::RemoveWeapon)
        .DeclareMethod("SetHandsVectorOffset", &s::SetHandsVectorOffset)
        .DeclareMethod("AddMagazine", &s::AddMagazine)
        .DeclareMethod("AddBullet", &s::AddBullet)
        .DeclareMethod("GetBulletCount", &s::GetBulletCount)
        .DeclareMethod("AddFlashlight", &s::AddFlashlight)
        .DeclareMethod("SetCloseCombatItem", &s::SetCloseCombatItem)
        .DeclareMethod("GetCloseCombatItem", &s::GetCloseCombatItem)
        .DeclareMethod("setCloseCombatItemMesh", &s::SetCloseCombatItemVisible)
        .DeclareMethod("ActivateMountedWeapon", &s::ActivateMountedWeapon)
        .DeclareMethod("DeactivateMountedWeapon", &s::DeactivateMountedWeapon)
        .DeclareMethod("StartShootingGallery", &s::StartShootingGallery)
        .DeclareMethod("StopShootingGallery", &s::StopShootingGallery)
        .DeclareMethod("SetActualWeaponQuickReload", &s::SetActualWeaponQuickReload)
        .DeclareMethod("upgradeActualWeaponMagazineCapacityBy50Percent", &s::UpgradeMagazineBy50Percent)
        .DeclareProperty("HandsMesh", nullptr, &s::SetHandsMesh)
        .DeclareProperty("HandsAnimationDescriptor", nullptr, &s::SetHandsAnimationDescriptor)
        .DeclareProperty("CloseCombatItemMesh", nullptr, &s::SetCloseCombatItemVisible);
}

void wsInventory::PushScriptObject(luaParams& params, wsInventory* inventory, Actor* owner)
{
    // The inventory lives as long as its actor: a script's reference dies with the actor.
    if (!inventory || !owner) {
        // Either pointer being null gives the script nil. The owner is needed as much as the
        // inventory, because the reference pushed below is guarded by the actor.
        params.PushNil();
        return;
    }
    params.Push<wsInventory>(inventory, false, ScriptBinding<Actor>::GuardOf(owner));
}
