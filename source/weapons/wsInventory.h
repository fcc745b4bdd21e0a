// wsInventory.h: what one actor carries: its items and weapons in the catalogue's slots, the
// carried-but-never-selected items (the flashlight), the active item and the item a running
// weapon change switches to.
//
// Slots: the catalogue (`g_items_list`) lists weapon slots; the item list gets one empty entry
// per slot with the first item, and items that find no slot are appended behind them, so the
// list can be longer than the slot count. An entry may be empty (null). The inventory owns the
// items in its lists: removing one destroys it, and an item that is destroyed elsewhere tells the
// inventory through `OnItemDestroy`.
//
// Switching: a weapon change runs through the active weapon's change mode, which plays the
// put-away; `wsWeapon::ChangeWeapon` then calls `SwitchWeapon`, `SwitchToUsableWeapon` or
// `SwitchToItem`, which make the new item active and tell the owner's controller its grip.
// Cut-scene items (the "no_weapon" item, cut-scene weapons) are held but never switched to.
//
// Ammunition: one record per bullet type (`wsBulletAmmoInfo`, owned), weapons' magazines take
// from it and give back to it; grenades are the records whose bullet is a thrown explosive,
// listed again (not owned) with one of them selected, and at most five of each are carried.
//
// Hands: a local player's first-person hands mesh, animation descriptor and offset come from the
// "inventory" element of its template. Beside the slots the inventory owns a close-combat item
// and a third-person-combat item, and may hold a mounted gun its owner mans.
//
// Stored and saved states: the two program-wide stored records (the transfer state carried to the
// next level part, the map state written with the save state) and the inventory's block of its
// owner's save state (wsInventoryStored.cpp, wsInventorySave.cpp). While a map loads, weapons
// and a local player's bullets go to the weapons collector and reach the inventory through the
// weapon streaming (wsInventoryStoredStreaming.cpp).
//
// First-person view (wsInventoryView.cpp): a local player's weapon mixer plays the hands (when the
// template names them) and the active item's first-person mesh together; each frame it is placed
// before the world's camera with the weapon movement's offsets, and drawn only while the owner's
// own camera is the world's current one.
//
// Main thread.
#pragma once

#include <map>
#include <memory>

#include "base/Types.h"
#include "files/ResourceOwner.h"
#include "files/SPtrReference.h"
#include "files/Slot.h"
#include "foundation/SimpleList.h"
#include "foundation/scClass.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Vector.h"

class Actor;
class MeshFile;
class RenderableObject;
class XMLElement;
class luaParams;
class asAnimationDescriptor;
class wsBulletAmmoInfo;
class wsBulletTemplate;
class wsItem;
class wsWeapon;
class wsGSInventory;
class wsWeaponMovement;
class asWeaponAnimationMixer;
class asAnimationMixer;
class asActorAnimationMixer;
struct wsLoadItemInfo;
class scStream;

namespace tvk {
class HeldMountedWeapon;
}

class wsInventory : public scClass {
public:
    static constexpr uint32_t kNoCrc = 0xFFFFFFFFu;
    // The cut-scene weapon that hides the player's weapon.
    static constexpr const char* kNoWeaponFile = "models/weapons/no_weapon/no_weapon.xml";
    // A file name containing this marks the empty-hands item (held, never selected).
    static constexpr const char* kNoWeaponMarker = "no_weapon";
    // Flags of `AddWeaponEx`: both bits mark a weapon the map's weapon streaming may collect.
    static constexpr uint32_t kAddWeaponDefaultFlags = 15;
    static constexpr uint32_t kAddWeaponStreamBits = 4 | 2;
    // Ammunition of a cut-scene weapon (unlimited for what a cut-scene fires).
    static constexpr int32_t kCutsceneWeaponBullets = 1000000;

    wsInventory();
    ~wsInventory() override;
    wsInventory(const wsInventory&) = delete;
    wsInventory& operator=(const wsInventory&) = delete;

    // ---- Life
    void SetOwner(Actor* owner) { m_owner = owner; }
    Actor* GetActorOwner() const { return m_owner; }
    void Initialize();
    void AdvanceTime(float dt);
    void AfterAdvanceTime();

    // ---- First-person view (wsInventoryView.cpp)
    // The weapon mixer and movement of a local player (null before its first item is built).
    asAnimationMixer* GetWeaponMixer() const;
    // Set when a mixer this inventory watches (its weapon mixer, or the body of a non-local owner
    // holding one of its items) finished loading or unloading; cleared by Initialize.
    bool GetResourcesUpdated() const { return m_resources_updated; }
    wsWeaponMovement* GetWeaponMovement() const { return m_weapon_movement.get(); }
    // Places the weapon mixer before the world's camera and advances it by the world's step.
    void UpdateAnimationMixerPos();
    // The owner rides a carrier that moved: the weapon mixer is placed before the camera again
    // and posed there at once, without advancing in time (nothing without one or its body).
    void FollowCarrier();
    // The first-person objects, while the owner's own camera is the world's current one.
    void GetFirstPersonRenderables(SimpleListDynamic<RenderableObject*, 4, 0>* out);
    // Builds the first-person animation of the item that became active: a local player's weapon
    // mixer, its aim poses and bolts (and, with `init_movement`, a new weapon movement); every
    // owner's item goes into its body's right hand. `extra_mesh` joins the hands (a strike's item).
    void ConstructAnimation(wsItem* item, bool init_movement = true, MeshFile* extra_mesh = nullptr);
    // The first-person objects drawn with the near-field depth bias (or not), and their field of
    // view (radians); both stay for objects made later.
    void EnableZBias(bool on);
    void SetRenderableObjectsFov(float fov);
    bool IsZBiasEnabled() const { return m_z_bias; }
    // The mixer's root frame taken into the frame of the active item's pin point (identity until
    // an item with a "pin_point" is built).
    const MATRIX4& GetPinMatrix() const { return m_pin_matrix; }

    // ---- Queries
    const SimpleListDynamic<wsItem*, 4, 0>& GetItemList() const { return m_items; }
    const SimpleListDynamic<wsItem*, 4, 0>& GetHiddenItemList() const { return m_hidden_items; }
    int GetCount() const { return m_items.GetCount(); }
    int GetActiveItemIndex() const { return m_active_index; }
    wsItem* GetActiveItem() const { return m_active_item; }
    void SetActiveItem(wsItem* item) { m_active_item = item; }
    // The active item when it is a weapon; null otherwise.
    wsWeapon* GetActiveWeapon() const;
    wsItem* GetNextItem() const { return m_next_item; }
    // The first occupied entry whose item's template file is `file` (compared without case after
    // normalising); -1 when none.
    int GetItemIndex(const char* file) const;
    wsItem* GetItem(const char* file) const;
    // The first entry's weapon whose template file is `file` (as `GetItemIndex` compares); null
    // when no entry holds one.
    wsWeapon* GetWeaponByFile(const char* file) const;
    wsItem* GetItemByIndex(int index) const;
    wsItem* GetHiddenItemByIndex(int index) const;
    // Whether an item of the same template file occupies an entry.
    bool IsInInventory(const wsItem* item) const;
    bool isWeaponItemExist(int index) const;
    wsItem* GetFlashlight() const;
    uint32_t GetBotWeaponCrc() const { return m_bot_weapon_crc; }
    bool IsWeaponHidden() const { return m_weapon_hidden; }
    bool GetRenderWeapon() const { return m_render_weapon; }
    void SetRenderWeapon(bool on) { m_render_weapon = on; }
    void StartShootingGallery() { m_shooting_gallery = true; }
    void StopShootingGallery() { m_shooting_gallery = false; }
    bool IsWeaponShootingGallery() const { return m_shooting_gallery; }

    // ---- Adding (wsInventoryItems.cpp)
    wsWeapon* AddWeapon(const char* file, int32_t ammo, int32_t ammo2, bool add_fp_immediately)
    {
        return AddWeaponEx(file, ammo, ammo2, add_fp_immediately, kAddWeaponDefaultFlags);
    }
    wsWeapon* AddWeaponEx(const char* file, int32_t ammo, int32_t ammo2, bool add_fp_immediately, uint32_t flags);
    wsItem* AddNewItem(const char* file, const char* type_name, int32_t ammo, int32_t ammo2, bool add_fp_immediately);
    void addToInventory(const char* file, const char* type_name);
    // A world item picked up in first person; true when it did not go into a slot.
    bool AddToSlotExistingItem(wsItem* item);
    // An item handed over whole (a network client's copy of the server's); true when it was held.
    bool AddExistingItem(wsItem* item, bool construct);
    wsWeapon* AddCutsceneWeapon(const char* file);
    void AddHiddenItem(wsItem* item);
    bool AddFlashlight(const char* file);
    // Only creates the item for this owner; the caller decides where it goes.
    wsItem* CreateNewItem(const char* file, const char* type_name, bool flag);

    // ---- Ammunition and grenades (wsInventoryAmmo.cpp)
    static constexpr int32_t kMaxGrenades = 5;
    using BulletList = SimpleListDynamic<wsBulletAmmoInfo*, 4, 0>;
    // Bullets of the template file `name` (-1 counts as 1; other negative counts add nothing);
    // the count is cut to the type's maximum unless `ignore_limit`. False for an empty name, a
    // negative count or a template that does not load.
    bool AddBullet(const char* name, int32_t count, bool ignore_limit = false);
    // Takes up to `count` bullets (never from an unlimited type); the name is compared as given,
    // without case.
    void RemoveBullet(const char* name, int32_t count);
    int32_t GetBulletCount(const char* name) const;
    wsBulletAmmoInfo* GetBulletsInfo(const char* name) const;
    wsBulletAmmoInfo* GetBulletsInfo(uint32_t crc) const;
    void RemoveBulletTemplate(const char* name);
    const BulletList& GetBulletInfoList() const { return m_bullets; }
    const BulletList& GetGrenadeList() const { return m_grenades; }
    // The next (or previous) grenade type, round the list; the first when none is selected.
    void SwitchGrenade(bool forward);
    // Selects the record of that name; null or an unknown name clears the selection.
    void SetGrenadeBulletInfo(const char* name);
    wsBulletAmmoInfo* GetGrenadeBulletInfo() const { return m_grenade; }
    const char* GetGrenadeBulletName() const;
    wsBulletTemplate* GetGrenadeBulletTemplate() const;

    // ---- Removing (wsInventoryItems.cpp)
    void RemoveItem(wsItem* item);
    void RemoveHiddenItem(wsItem* item);
    // Forgets every entry without destroying the items.
    void RemoveAllItems();
    // Destroys every item of both lists.
    void EmptyInventory();
    // An item of this inventory is being destroyed or changes owner.
    void OnItemDestroy(wsItem* item);
    // The items are taken out of the list and kept aside (active item cleared) while weapon
    // loading fills the list; `RestoreItemsAside` appends them behind what was added since.
    void SetItemsAside();
    void RestoreItemsAside();

    // ---- Switching (wsInventorySwitch.cpp)
    wsItem* SwitchToItem(bool forward);
    wsItem* SwitchToUsableWeapon();
    wsItem* SwitchWeapon(int index, bool keep_animation);
    void SelectItem(int index, bool construct);
    bool CanChangeItem() const;
    void SwapItems(int a, int b);
    void ShowWeapon();
    void HideWeapon();
    void ChangeCutsceneWeapon(const char* file);
    void ResetActiveWeapon();
    void Reset();
    bool IsLocked() const;
    // Upgrades of the active weapon's magazine by `rounds` (by half its capacity): true when the
    // upgrade was made. Without an active weapon the first answers true (nothing to refuse) and
    // the second false. The HUD's game-log line about it comes with the HUD.
    bool upgradeActualWeaponMagazine(int32_t rounds);
    bool upgradeActualWeaponMagazineBy50Percent();
    // The owner's grip follows the new weapon (players only).
    void OnWeaponChange(wsWeapon* old_weapon, wsWeapon* new_weapon);

    // ---- Hands and side items (wsInventoryHands.cpp)
    // The actor template's "inventory" element: hands offset, hands mesh and descriptor, the
    // close-combat item.
    void ParseXMLElement(const XMLElement* element);
    // Local players only; the descriptor only once the hands mesh is set.
    void SetHandsMesh(const char* path);
    void SetHandsAnimationDescriptor(const char* path);
    MeshFile* GetHandsMesh() const { return m_hands_mesh; }
    const SPtrReference<asAnimationDescriptor>& GetHandsAnimationDescriptor() const { return m_hands_anim_desc; }
    void SetHandsVectorOffset(float x, float y, float z);
    const VECTOR3& GetHandsVectorOffset() const { return m_hands_vector_offset; }
    // Replaces the close-combat item (null when none could be made: a local player without
    // hands, a file without template or mesh).
    wsItem* SetCloseCombatItem(const char* file, const char* type_name);
    wsItem* GetCloseCombatItem() const { return m_close_combat_item; }
    void SetCloseCombatItemMesh(const char* path);
    MeshFile* GetCloseCombatItemMesh() const { return m_close_combat_item_mesh; }
    void SetCloseCombatItemVisible(bool on) { m_close_combat_item_visible = on; }
    bool IsCloseCombatItemVisible() const { return m_close_combat_item_visible; }
    // The third-person-combat item is made once.
    void SetTPCItem(const char* file, const char* type_name);
    wsItem* GetTPCItem() const { return m_tpc_item; }
    void SetTPCItemVisibility(bool on) { m_tpc_item_visible = on; }
    bool IsTPCItemVisible() const { return m_tpc_item_visible; }

    // ---- Mounted guns (wsInventoryMounted.cpp)
    // The owner mans the gun: false without a gun or its weapon, or (unless forced) while the
    // active weapon is busy with something other than standing or aiming, or cannot change.
    bool ActivateMountedWeapon(tvk::HeldMountedWeapon* mounted, bool force);
    void DeactivateMountedWeapon();
    // A loaded save's held gun is manned again (forced): nothing when none was held or its object
    // is no mounted gun.
    void RestoreMountedWeapon();
    tvk::HeldMountedWeapon* GetMountedWeapon() const { return m_mounted; }
    void SetMountedWeaponInRange(bool on) { m_mounted_in_range = on; }
    bool IsMountedWeaponInRange() const { return m_mounted_in_range; }
    // Damage to the owner goes to the held gun.
    void DoDestruct(float damage);
    // The fade the change to and from a gun runs (remaining seconds; 0 when none runs).
    float GetFadeRemaining() const { return m_fade.remaining; }

    // ---- Script class "wsInventory" (wsInventoryScript.cpp)
    static void DeclareScriptClass();
    // Pushes the owner's inventory as a "wsInventory" object that dies with the owner (nil for
    // none).
    static void PushScriptObject(luaParams& params, wsInventory* inventory, Actor* owner);

    // ---- Class statics (the game rules set them)
    static bool& WeaponsLevelTransfer() { return s_weapons_level_transfer; }
    static bool& SelectionScreen() { return s_selection_screen; }
    static bool& HasPickupedWeaponsList() { return s_has_pickuped_weapons_list; }
    static bool& UseResourceStreamer() { return s_use_resource_streamer; }
    static bool& CollectingWeapons() { return s_collecting_weapons; }
    static void ResetStatics();

    // ---- Stored state (wsInventoryStored.cpp)
    // The program-wide records (emptied by ResetStatics).
    static wsGSInventory& GetTransferState();
    static wsGSInventory& GetMapState();
    // Replace one record with a copy of `state`; the other record keeps what it holds.
    static void SetTransferState(const wsGSInventory& state);
    static void SetMapState(const wsGSInventory& state);
    // Fills the record from what is held (cut-scene items are left out while the level transfer
    // is on).
    void StoreState(wsGSInventory* record) const;
    void StoreTransferState(bool /*unused*/) const;
    // The record a stored inventory is filled from: the map state when valid, else the transfer
    // state.
    static const wsGSInventory& GetStateToLoad();
    // The level transfer is on and the transfer or the map state is valid.
    static bool fpWeaponsWillBeTransfered();
    // Whether a level's predefined weapons are accepted: not when the transfer brings a valid
    // state, not after the selection screen.
    static bool fpAcceptPredefinedWeapons();

    // ---- Weapon streaming of a map load (wsInventoryStoredStreaming.cpp; the map-loading task)
    // Collects what the selection or the carried-over inventory brings, reads the templates in
    // the stream's order and fills the inventories from the collector.
    static void doLoadItems();
    // Makes the templates in the order's key order inside the "WeaponStream" stream; false
    // (nothing made) when the stream is missing or has no packages.
    static bool LoadItems(std::map<uint32_t, wsLoadItemInfo>& order);
    // The template of one entry; kept for callers outside the map load (none in the engine).
    static void LoadItem(const wsLoadItemInfo* info);

    // ---- Save state (wsInventorySave.cpp): a player's block holds both stored records; any other
    // owner's only its active item. A load that fails changes nothing.
    bool SaveState(scStream& stream) override;
    bool LoadState(scStream& stream) override;
    static constexpr uint32_t kNoObjectId = 0xFFFFFFFFu;
    uint32_t GetSavedMountedWeaponId() const { return m_saved_mounted_id; }
    uint32_t GetSavedNextItemCrc() const { return m_saved_next_item_crc; }
    void SetSavedNextItemCrc(uint32_t crc) { m_saved_next_item_crc = crc; }
    bool GetRestoreAim() const { return m_restore_aim; }

private:
    // The item made from the file's template for this owner (flag passed to the template); null
    // when the template or item cannot be made.
    wsItem* CreateItemFor(const char* file, bool flag) const;
    // A weapon the map's weapon streaming collects goes to the collector instead of being made
    // (true: nothing is made now).
    bool CollectsWeapon(const char* normal, int32_t ammo, int32_t ammo2, uint32_t flags);
    // Step 4 of placing a new item: its slot, or -1 to append it.
    int ChooseSlot(const wsItem* item) const;
    // The empty entry accepting the type, searched once round the list from `start`; -1 if none.
    int FindFreeSlotFrom(int start, int type) const;
    void FillSlotsIfEmpty();
    // The ammunition a newly added weapon brings (its first magazine taken from it).
    void AddWeaponAmmunition(wsWeapon* weapon, int32_t ammo, int32_t ammo2);
    bool HoldsNoItem() const;
    // Makes the entry at `index` active and builds its animation.
    void Activate(int index, wsItem* item);
    // The active item's weapon, the weapon of `item`, or null.
    static wsWeapon* AsWeapon(wsItem* item);
    static bool IsSelectable(const wsItem* item);
    // Makes the entry that holds the active item the index when the two disagree.
    void RepairActiveIndex();
    // Puts the item's model into the owner's right hand (replacing what was there).
    void BindToOwnersHand(wsItem* item);
    // A local player's weapon mixer and movement, made once.
    void MakeWeaponMixer();
    void resourceUpdated(ResourceOwner::UpdateType type, ResourceOwner* owner);
    // Watches the owner's body mixer (one at a time), and lets go of it.
    void WatchOwnersMixer();
    void StopWatchingOwnersMixer();
    // The hands' own pose, ("hands", "default"), while no item's clips play.
    void PlayHandsDefault();
    // Whether the owner's controller runs the third-person combat (no first-person build then).
    bool InThirdPersonCombat() const;
    // The first-person objects the weapon mixer draws, whatever their look.
    void CollectFirstPersonObjects(SimpleListDynamic<RenderableObject*, 4, 0>& out) const;
    // The depth bias and field of view last set, on one of them.
    void ApplyFirstPersonLook(RenderableObject& object) const;
    // The end of the frame for a local player's view: the owner's camera follows the breath and
    // run of the movement clips, or the weapon clip's camera pin while a clip carries the view
    // (a hit, a throw, a strike, the defence, an animated camera).
    void PlaceFirstPersonCamera();
    bool TakesAnimatedCamera(wsWeapon& weapon, bool animated_camera) const;
    // Places the weapon mixer before the world's camera, its movement and clips advanced by `dt`.
    void PlaceWeaponMixer(float dt);
    bool IsLocalPlayerOwner() const;
    // The first occupied entry (of a weapon only, if asked) of that template file; -1 if none.
    int FindEntry(const char* file, bool weapons_only) const;
    // A close-combat or third-person-combat item for this owner; null when none may be made.
    wsItem* MakeSideItem(const char* file);
    void HoldGun(tvk::HeldMountedWeapon* mounted, wsWeapon* weapon);
    void StopOwnerTranslation();
    // After a switch: the held gun takes the view when its weapon became active, and is let go
    // when its weapon was left.
    void OnSwitchedAround(wsItem* left);
    void StartFade(float duration, float from, float to);
    void AdvanceFade(float dt);
    // The record of the normalised name; null when none.
    wsBulletAmmoInfo* FindBullets(const char* normalised) const;
    void FreeBullets();
    bool InLastStand() const;
    void TakeOwnership(wsItem* item);
    void DestroyItem(wsItem* item);

    Actor* m_owner = nullptr;
    SimpleListDynamic<wsItem*, 4, 0> m_items;         // owned entries; null = empty
    SimpleListDynamic<wsItem*, 4, 0> m_hidden_items;  // owned
    SimpleListDynamic<wsItem*, 4, 0> m_items_aside;   // owned while weapon loading runs
    BulletList m_bullets;                              // owned
    BulletList m_grenades;                             // the grenade records of m_bullets
    wsBulletAmmoInfo* m_grenade = nullptr;             // the selected grenade; null = none
    MeshFile* m_hands_mesh = nullptr;
    SPtrReference<asAnimationDescriptor> m_hands_anim_desc;
    VECTOR3 m_hands_vector_offset{0.0f, 0.0f, 0.0f};
    wsItem* m_close_combat_item = nullptr;  // owned
    MeshFile* m_close_combat_item_mesh = nullptr;
    bool m_close_combat_item_visible = false;
    wsItem* m_tpc_item = nullptr;  // owned
    bool m_tpc_item_visible = false;
    tvk::HeldMountedWeapon* m_mounted = nullptr;  // the gun the owner mans; null = none
    bool m_mounted_in_range = false;
    struct Fade {
        float remaining = 0.0f;
        float from = 0.0f;
        float to = 0.0f;
        float duration = 0.0f;
    } m_fade;
    int m_active_index = -1;
    wsItem* m_active_item = nullptr;
    wsItem* m_next_item = nullptr;
    uint32_t m_bot_weapon_crc = kNoCrc;
    bool m_weapon_hidden = false;
    bool m_render_weapon = true;
    bool m_shooting_gallery = false;
    bool m_destructing = false;
    uint32_t m_saved_mounted_id = kNoObjectId;  // the held gun of a loaded save
    uint32_t m_saved_next_item_crc = kNoCrc;    // a loaded save's cut-scene next item
    bool m_restore_aim = false;                 // the loaded save's gun was aimed

    std::unique_ptr<asWeaponAnimationMixer> m_weapon_mixer;  // a local player's; null until needed
    Slot<wsInventory, ResourceOwner::UpdateType, ResourceOwner*> m_resource_slot{this, &wsInventory::resourceUpdated};
    asActorAnimationMixer* m_watched_body = nullptr;  // the owner's mixer the slot is listed on
    bool m_resources_updated = false;
    std::unique_ptr<wsWeaponMovement> m_weapon_movement;
    VECTOR3 m_pin_default{0.0f, 0.0f, 0.0f};  // the pin point's place in the mixer's root frame
    MATRIX4 m_pin_matrix = MATRIX4::IdentityMatrix;
    bool m_z_bias = false;                    // the first-person objects' depth bias
    float m_fp_fov = 0.0f;                    // their field of view; 0 = the scene's

    static bool s_weapons_level_transfer;
    static bool s_selection_screen;
    static bool s_has_pickuped_weapons_list;
    static bool s_use_resource_streamer;
    static bool s_collecting_weapons;
};
