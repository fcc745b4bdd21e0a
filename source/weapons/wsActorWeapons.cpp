// wsActorWeapons: the default choice, the collecting and loading of the chosen items, the bots'
// and spawned items' weapons, and the join message's inventory block.
#include "weapons/wsActorWeapons.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "actors/Actor.h"
#include "base/Log.h"
#include "files/FileObject.h"
#include "foundation/SessionManager.h"
#include "foundation/StringUtils.h"
#include "objects/ObjectTypes.h"
#include "weapons/ActorInventorySeam.h"
#include "weapons/wsBulletTemplate.h"
#include "weapons/wsGSInventory.h"
#include "weapons/wsInventory.h"
#include "weapons/wsItem.h"
#include "weapons/wsItemTemplate.h"
#include "weapons/wsItemsList.h"
#include "world/InternalReset.h"
#include "world/World.h"

// Fills an actor's inventory from its choice of weapons and grenades, and lists files that still
// need loading. LoadSelectedItems drives it: in single player a collecting pass first puts missing
// files in s_load_list, and if none turn up the inventory stays as it is; otherwise, and in
// multiplayer, a loading pass runs the same functions to create the items. LoadItem recurses from
// a weapon to its attachments, guided by m_collecting, m_current_selection and m_inventory_owner,
// which the passes must set beforehand. The wsItemsList functions at the end decide between a
// stored state and the choice.
SimpleListDynamic<wsItem*, 4, 0> wsActorWeapons::s_spawned_items_list;
SimpleListDynamic<wsLoadItem*, 4, 0> wsActorWeapons::s_load_list;

namespace {

tvk::ActorInventorySeam& Inventory() { return tvk::ActorInventorySeam::Get(); }

// Remote and local players both count as players, with both ends of the local range included.
// LoadAllBotsWeapons treats an actor with any other input as a bot.
bool IsPlayerInput(int32_t input)
{
    return input == INPUT_REMOTE_PLAYER ||
           (input >= ControllableObject::kFirstLocalPlayer && input <= ControllableObject::kLastLocalPlayer);
}

// The first available item of the slot's first type; null when the slot lists no type.
wsItemInfo* FirstItemOfSlot(const wsSlotInfo* slot)
{
    if (!g_items_list || !slot || slot->types.IsEmpty()) return nullptr;
    // Only the first type is looked up: a slot listing two types gets nothing when the first has
    // no available item, even if the second has one.
    return g_items_list->FindFirstItem(slot->types[0]);
}

}  // namespace

wsActorWeapons::~wsActorWeapons() { DeleteChoices(); }

void wsActorWeapons::DeleteChoices() { m_selected_weapons.DeleteAll(); }

// ---- The choice ----------------------------------------------------------------------------------

void wsActorWeapons::Initialize()
{
    if (!g_items_list) return;
    // Frees the previous choices, so a second call rebuilds the list instead of appending to it.
    DeleteChoices();
    for (int i = 0; i < g_items_list->GetSlotsCount(); ++i) {
        wsSlotInfo* slot = g_items_list->GetSlot(i);
        auto* choice = new wsActorItemInfo();
        choice->slot = slot;
        if (!slot->types.IsEmpty()) {
            choice->item = FirstItemOfSlot(slot);
        } else if (i < g_items_list->GetItemsCount()) {
            // A slot without types takes the catalogue item at its own index: slot 2 gets item 2.
            choice->item = g_items_list->GetItem(i);
        } else {
            // A skipped slot leaves no gap, so later choices move down. With 3 items, an untyped
            // slot 3 is dropped and a typed slot 4 lands at position 3 of the list; use
            // choice->slot to get back to the catalogue slot.
            delete choice;
            continue;
        }
        m_selected_weapons.Add(choice);
    }
    m_selected_grenades.Clear();
    if (wsItemInfo* grenade = g_items_list->FindFirstItem(WS_ITEM_GRENADE)) {
        // Added twice on purpose: each entry is one AddBullet call when loading, so single player
        // asks for 2 x 5 = 10 grenades and multiplayer for 2 x 2 = 4.
        m_selected_grenades.Add(grenade);
        m_selected_grenades.Add(grenade);
    }
    m_initialized = true;
}

void wsActorWeapons::LogSelection() const
{
    for (int i = 0; i < m_selected_weapons.GetCount(); ++i) {
        const wsItemInfo* item = m_selected_weapons[i]->item;
        LOG("Default weapon selection: slot %d \"%s\"", i, item ? item->GetFileName() : "(none)");
    }
    for (const wsItemInfo* grenade : m_selected_grenades)
        LOG("Default weapon selection: grenade \"%s\"", grenade->GetFileName());
}

// The index is a position in the list of choices, which can differ from the catalogue's slot index
// when Initialize skipped a slot.
wsActorItemInfo* wsActorWeapons::GetSelectedWeapon(int slot) const
{
    return slot >= 0 && slot < m_selected_weapons.GetCount() ? m_selected_weapons[slot] : nullptr;
}

bool wsActorWeapons::SetSelectedWeapon(int slot, wsActorItemInfo* choice)
{
    if (slot < 0 || slot >= m_selected_weapons.GetCount()) return false;
    // Setting the choice already held must not delete it. On a false return nothing is taken over
    // and the caller still owns the choice.
    if (m_selected_weapons[slot] != choice) delete m_selected_weapons[slot];
    m_selected_weapons[slot] = choice;
    return true;
}

void wsActorWeapons::CheckWeapons(bool /*unused*/)
{
    // The replacement can be null, when the slot lists no type or nothing of its first type is
    // available; LoadSelectedItemsFnc then passes over that choice.
    for (wsActorItemInfo* choice : m_selected_weapons)
        if (choice->item && !choice->item->IsAvailable()) choice->item = FirstItemOfSlot(choice->slot);
}

// ---- The load list -------------------------------------------------------------------------------

bool wsActorWeapons::AddLoadItem(const char* path, wsItemType type)
{
    if (!path) return false;
    std::string normal(path);
    NormalizePath(normal.data());
    // NormalizePath works on the buffer in place and may shorten the text, so the string's length
    // is set again from the terminator before size() is used for the copy below.
    normal.resize(strlen(normal.c_str()));
    // During an internal reset the check for loaded files is skipped, so a file is listed even if
    // its template exists. That keeps the list from being empty in LoadSelectedItems, which would
    // otherwise return before its loading pass.
    if (!g_world_internal_reset) {
        // The type only selects which template store is asked: bullets for grenades, items for
        // everything else. This is why callers can pass WS_ITEM_ASSAULT for any weapon and
        // WS_ITEM_SCOPE for any attachment.
        const bool loaded = type == WS_ITEM_GRENADE ? wsBulletTemplate::Get(normal.c_str()) != nullptr
                                                    : wsItemTemplate::Get(normal.c_str()) != nullptr;
        if (loaded) return false;
    }
    // Paths are compared without regard to case, so one file spelled two ways is listed once.
    for (const wsLoadItem* listed : s_load_list)
        if (strcasecmp(listed->path.get(), normal.c_str()) == 0) return false;
    auto* entry = new wsLoadItem();
    entry->path.reset(new char[normal.size() + 1]);
    strcpy(entry->path.get(), normal.c_str());
    entry->type = type;
    s_load_list.Add(entry);
    return true;
}

// ---- One item ------------------------------------------------------------------------------------

void wsActorWeapons::LoadItem(wsItemInfo* item, wsItem* weapon, wsEquipmentInfo* equipment)
{
    // Names under four characters count as no file: "abc" is ignored, "abcd" goes on.
    if (!item || !item->GetFileName() || strlen(item->GetFileName()) < kMinFileNameLength) return;
    const char* file = item->GetFileName();
    const wsItemType type = item->GetType();

    if (IsWeaponItemType(type)) {
        if (m_collecting) {
            AddLoadItem(file, WS_ITEM_ASSAULT);
        } else {
            // The weapon parameter is replaced by the new weapon, and the attachments below
            // receive that one. While collecting it stays as passed in, since nothing is created.
            weapon = Inventory().AddWeaponEx(m_inventory_owner, file, kChosenWeaponBullets, kChosenWeaponBullets, true, 0);
            if (!weapon) {
                LOG("Weapon load failed: \"%s\"", file);
                return;
            }
            if (item->GetTextId() != wsItemInfo::kNoTextId) weapon->SetTextID(item->GetTextId());
        }
        if (m_current_selection) {
            wsActorItemInfo* choice = m_current_selection;
            // The flags belong to one load only. The same choice goes through here in the
            // collecting pass and again in the loading pass, and flags left from the first would
            // suppress the default equipment in the second.
            for (bool& attached : choice->attached) attached = false;
            // Chosen equipment goes before the defaults, because a kind it marks as attached is
            // then closed to them: with a chosen scope listed, the weapon's default scope is
            // skipped.
            for (wsEquipmentInfo* chosen : choice->equipment)
                if (chosen && chosen->item) LoadItem(chosen->item, weapon, chosen);
            for (wsEquipmentInfo* entry : item->GetEquipment()) {
                if (!entry->is_default || !entry->item) continue;
                const int32_t kind = entry->item->GetType();
                // The range test guards the array index. An entry of a kind outside the range
                // still reaches LoadItem, and LoadAttachment turns it away.
                if (kind >= 0 && kind < WS_ITEM_TYPE_COUNT && choice->attached[kind]) continue;
                LoadItem(entry->item, weapon, entry);
            }
        } else if (m_collecting) {
            // Without a choice, as in CollectMapItems, no attachment is preferred, so the item's
            // whole flattened equipment is listed, not just the defaults.
            SimpleListDynamic<wsEquipmentInfo*, 4, 0> flat;
            item->GetFlattenedEquipment(flat);
            for (wsEquipmentInfo* entry : flat)
                if (entry->item && entry->item->GetFileName()) AddLoadItem(entry->item->GetFileName(), WS_ITEM_SCOPE);
        }
        return;
    }
    if (type == WS_ITEM_GRENADE) {
        if (m_collecting) {
            AddLoadItem(file, WS_ITEM_GRENADE);
            return;
        }
        const int32_t count = SessionManager::IsMultiplayer() ? kGrenadesMultiplayer : kGrenadesSinglePlayer;
        if (!Inventory().AddBullet(m_inventory_owner, file, count, false)) LOG("Grenade load failed: \"%s\"", file);
        return;
    }
    LoadAttachment(item, weapon, equipment);
}

void wsActorWeapons::LoadAttachment(wsItemInfo* item, wsItem* weapon, wsEquipmentInfo* equipment)
{
    wsActorItemInfo* choice = m_current_selection;
    // An attachment needs its equipment entry and a current choice to record its kind in. A null
    // weapon is accepted only while collecting, when there is nothing to attach to.
    if (!equipment || !choice || (!weapon && !m_collecting) || !equipment->item) return;
    const int32_t kind = item->GetType();
    if (kind < 0 || kind >= WS_ITEM_TYPE_COUNT) return;
    // Only a default gives way to a kind already attached; an explicitly chosen entry is handled
    // regardless.
    if (equipment->is_default && choice->attached[kind]) return;
    if (m_collecting) {
        AddLoadItem(equipment->item->GetFileName(), WS_ITEM_SCOPE);
    } else {
        // Weapons attach nothing yet (their attachments come later), so an attachment is never
        // made in loading mode.
        LOG("Equipment load failed: \"%s\"", equipment->item->GetFileName());
        return;
    }
    // Marked before the further equipment is visited, so a default of the same kind further down
    // is refused.
    choice->attached[kind] = true;
    for (wsEquipmentInfo* further : equipment->further)
        if (further->item) LoadItem(further->item, weapon, further);
}

// ---- The passes ----------------------------------------------------------------------------------

void wsActorWeapons::LoadSelectedItemsFnc()
{
    for (wsActorItemInfo* choice : m_selected_weapons) {
        if (!choice->item || !IsWeaponItemType(choice->item->GetType())) continue;
        // Set only around the one call: LoadItem reads it to find the attachments of this weapon.
        // The grenades below, and any later caller, must not see a leftover choice.
        m_current_selection = choice;
        LoadItem(choice->item, nullptr, nullptr);
        m_current_selection = nullptr;
    }
    for (wsItemInfo* grenade : m_selected_grenades) LoadItem(grenade, nullptr, nullptr);
}

// Adds to whatever the load list already holds, as it does not free the list first. The collecting
// mode is put back at the end, but the current selection is left null.
void wsActorWeapons::CollectMapItems()
{
    if (!g_items_list) return;
    const bool collecting = m_collecting;
    m_collecting = true;
    m_current_selection = nullptr;
    for (wsItemInfo* item : g_items_list->GetItemsList()) {
        // Relies on the order of wsItemType: types after WS_ITEM_GRENADE are left out here, and
        // attachments come in through their weapon's flattened equipment.
        if (item->GetType() > WS_ITEM_GRENADE) continue;
        // Both flags must be set to exclude an item; one alone still lists it.
        if (item->IsMapUnavailable() && item->IsMapUnavailable2()) continue;
        LoadItem(item, nullptr, nullptr);
    }
    m_collecting = collecting;
}

// Follows its parameter and not m_collecting, so the caller has to keep the two in step. The
// weapons go to each bot's own inventory, not to m_inventory_owner.
void wsActorWeapons::LoadAllBotsWeapons(bool collecting)
{
    const bool streaming = Inventory().UsesResourceStreamer();
    for (BaseObject* object = BaseObject::GetFirstObject(); object; object = BaseObject::GetNextObject()) {
        auto* actor = object->GetType() == OT_ACTOR ? dynamic_cast<Actor*>(object) : nullptr;
        if (!actor || IsPlayerInput(actor->GetInputType()) || !Inventory().HasInventory(actor)) continue;
        const uint32_t crc = Inventory().GetBotWeaponCrc(actor);
        if (crc == tvk::ActorInventorySeam::kNoCrc) continue;
        // The catalogue is consulted only while resources are streamed. Otherwise info stays null:
        // collecting lists nothing for the bot, and loading can only use a template that is
        // already in memory.
        wsItemInfo* info = streaming && g_items_list ? g_items_list->FindItemInfo(crc) : nullptr;
        if (info) {
            if (collecting) AddLoadItem(info->GetFileName(), WS_ITEM_ASSAULT);
            else Inventory().AddWeaponEx(actor, info->GetFileName(), kBotWeaponBullets, kBotWeaponBullets, true, 0);
        } else if (!collecting) {
            if (wsItemTemplate* loaded = wsItemTemplate::Get(crc))
                Inventory().AddWeaponEx(actor, loaded->GetName(), kBotWeaponBullets, kBotWeaponBullets, true, 0);
        }
    }
}

void wsActorWeapons::LoadSpawnedWeapons(bool collecting)
{
    const bool streaming = Inventory().UsesResourceStreamer();
    // The equipment a spawned weapon carries indexes its catalogue item's flattened equipment,
    // which the catalogue leaves empty, so only the item's own file is listed. The items of a
    // saved game go back into the world once their files are there.
    for (wsItem* item : s_spawned_items_list) {
        if (!item) continue;
        wsItemInfo* info = g_items_list ? g_items_list->FindItemInfo(item->GetItemCRC()) : nullptr;
        if (collecting && streaming && g_items_list) {
            if (info) AddLoadItem(info->GetFileName(), IsWeaponItemType(info->GetType()) ? WS_ITEM_ASSAULT : WS_ITEM_SCOPE);
            continue;
        }
        // The template is created before the item spawns. An item the catalogue does not know is
        // spawned without this step.
        if (!(collecting && streaming) && info) wsItemTemplate::CreateTemplate(info->GetFileName());
        item->SpawnAfterLoadState();
    }
}

void wsActorWeapons::LoadEntitiesWeapons(bool collecting)
{
    LoadAllBotsWeapons(collecting);
    LoadSpawnedWeapons(collecting);
}

// True means the load ran, or that nothing was missing; a weapon or grenade that failed is only
// logged. False means there was no actor or no inventory, and nothing was changed.
bool wsActorWeapons::LoadSelectedItems(Actor* actor, bool check)
{
    if (!actor || !Inventory().HasInventory(actor)) return false;
    m_inventory_owner = actor;
    CheckWeapons(check);
    wsItemsList::s_load_map_weapons = true;
    wsItemsList::s_def_loading = true;
    FreeLoadList();
    const bool multiplayer = SessionManager::IsMultiplayer();
    // Shared by both exits, so the flags, the load list and the owner are reset whichever way the
    // load ends.
    auto finish = [this] {
        FreeLoadList();
        wsItemsList::s_load_map_weapons = false;
        wsItemsList::s_def_loading = false;
        m_collecting = false;
        m_inventory_owner = nullptr;
        return true;
    };
    if (multiplayer) {
        // Multiplayer starts from an empty inventory and skips the collecting pass, so it always
        // goes on to load.
        Inventory().EmptyInventory(actor);
    } else {
        m_collecting = true;
        LoadEntitiesWeapons(true);
        LoadSelectedItemsFnc();
        // Everything is loaded already: the inventory keeps what it holds.
        if (s_load_list.IsEmpty()) return finish();
        // Paired with RestoreItemsAside after the loading pass; a new exit between the two would
        // leave the items set aside.
        Inventory().SetItemsAside(actor);
    }
    // From here the same functions create items instead of listing files.
    m_collecting = false;
    FileObject::SetGameMode(false);
    LoadEntitiesWeapons(false);
    LoadSelectedItemsFnc();
    if (!multiplayer) Inventory().RestoreItemsAside(actor);
    return finish();
}

// ---- The join message ----------------------------------------------------------------------------

void wsActorWeapons::PackInventoryNetData(wsInventoryNetData& data) const
{
    // The whole block goes to peers: every byte is written (the original set only the first word
    // and sent the rest as the message's memory held it).
    memset(data.bytes, 0, sizeof(data.bytes));
}

void wsActorWeapons::UnpackInventoryNetData(const wsInventoryNetData& /*data*/)
{
    // The block's bytes are not read: the receiver drops its chosen grenades and keeps its
    // weapons. Without a catalogue nothing changes.
    if (g_items_list) m_selected_grenades.Clear();
}

// ---- The catalogue's entry points ------------------------------------------------------------------

bool wsItemsList::LoadAllMapItems(const char* /*map_name*/) { return g_items_list != nullptr; }

bool wsItemsList::LoadSelectedItems(Actor* actor)
{
    if (!g_items_list || !actor || !actor->GetActorProperties()) return false;
    // In multiplayer each actor's properties own its choice; properties keep none yet.
    if (SessionManager::IsMultiplayer() || !g_sp_actor_weapons) return false;
    return g_sp_actor_weapons->LoadSelectedItems(actor, false);
}

bool wsItemsList::LoadWeapons(bool keep_map_state)
{
    if (SessionManager::IsMultiplayer()) return false;
    World* world = World::GetWorld();
    auto* player = world ? dynamic_cast<Actor*>(world->GetLocalPlayer()) : nullptr;
    if (!player || !player->GetActorProperties()) return false;
    // Weapons not carried over from the last level leave its state behind (and the checkpoint's,
    // unless the caller keeps it).
    if (!wsInventory::WeaponsLevelTransfer()) {
        // Must come before the HasUsableStoredState test below, so that a state left from the last
        // level is not loaded. With keep_map_state set, the map state survives and can still be
        // used.
        wsInventory::GetTransferState().Clear();
        if (!keep_map_state) wsInventory::GetMapState().Clear();
    }
    if (!g_sp_actor_weapons) return false;
    if (wsActorWeapons::HasUsableStoredState()) return g_sp_actor_weapons->LoadInventory(player);
    // Nothing stored: the choice is loaded when the selection screen ran.
    if (!g_items_list || !tvk::ActorInventorySeam::Get().SelectionScreenRan()) return false;
    const bool loaded = g_sp_actor_weapons->LoadSelectedItems(player, false);
    // Runs after the load, so that it records the inventory the load produced, and does so even
    // when the load returned false.
    tvk::ActorInventorySeam::Get().StoreTransferState(player);
    return loaded;
}
