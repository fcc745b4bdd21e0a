// wsInventory: the weapon streaming of a map load. The weapons the level's actors asked for (and
// those a stored inventory carries over) were collected while the objects loaded; their
// templates are now made in the order of the "WeaponStream" stream, then the weapons go into the
// inventories.
//
// Runs on the map-loading task while the main thread only draws the loading page: the collector,
// its load order and the statics it reads belong to that task during the load.
#include <strings.h>

#include "actors/Actor.h"
#include "base/Log.h"
#include "files/FileObject.h"
#include "files/ResourceJobs.h"
#include "files/ResourceLoader.h"
#include "files/ResourceStream.h"
#include "files/StreamManager.h"
#include "foundation/CRC32.h"
#include "weapons/WeaponGameHost.h"
#include "weapons/wsActorWeapons.h"
#include "weapons/wsBulletTemplate.h"
#include "weapons/wsGSInventory.h"
#include "weapons/wsInventory.h"
#include "weapons/wsItem.h"
#include "weapons/wsItemTemplate.h"
#include "weapons/wsItemsList.h"
#include "weapons/wsWeaponsCollector.h"
#include "world/InternalReset.h"
#include "world/World.h"

namespace {

// Collects the local player's weapons into the weapons collector, builds a template for each
// collected file and then has the collector fill the inventories. doLoadItems drives it: the
// selection screen's choices, or else the title weapons and stored items, join what the collector
// already holds, and LoadItems walks the collector's map once. All additions must therefore come
// before LoadItems, and addWeaponsToInventory after it. The file objects' game mode is switched
// off for the work and put back at the end.
constexpr const char* kTitleGrenade = "models/weapons/grenade_frag_d/grenade_frag_d.xml";
constexpr const char* kTitlePistol = "models/weapons/pis_colt1911/colt1911.xml";
constexpr const char* kTitlePistolScene = "Maps\\Survival01\\Survival01.scn";
constexpr int32_t kTitlePistolAmmo = 1000;
constexpr int32_t kTitleVariant = 1;

// The ammunition a weapon chosen on the selection screen comes with, by catalogue type.
int32_t SelectionAmmo(wsItemType type)
{
    // A type without a case of its own gets 100 rounds, so a new catalogue type works without an
    // entry here.
    switch (int32_t(type)) {
    case 1: return 800;    // shotgun
    case 5: return 1000;   // rifle
    case 8: return 3000;   // military
    default: return 100;
    }
}

// Gives null without a world or when the local player is not an Actor; the Collect functions pass
// that null on to the collector as the owner.
Actor* WorldPlayer()
{
    World* world = World::GetWorld();
    return world ? dynamic_cast<Actor*>(world->GetLocalPlayer()) : nullptr;
}

void CompleteLoaderJobs()
{
    if (ResourceLoader* loader = ResourceLoader::getInstance()) {
        loader->completeDestroyJobs();
        loader->proccessLoadGroupJobs(0);
    }
}

// Decides between bullet and item templates. Creation and the later release of first-person
// resources both rely on this test, so they must keep using the same one.
bool IsBulletEntry(const wsLoadItemInfo& info) { return info.catalogue_type == wsWeaponsCollector::kGrenadeType; }

void AddTitleWeapons(wsWeaponsCollector& collector, Actor* player)
{
    if (tvk::WeaponGameHost::Get().GetGameNameID() != kTitleVariant) return;
    collector.addWeapon(kTitleGrenade, 0, 0, player, nullptr);
    const World* world = World::GetWorld();
    // The comparison ignores case but not the kind of slash, so the scene name must use
    // backslashes to match.
    if (world && strcasecmp(world->GetSceneFileName(), kTitlePistolScene) == 0)
        collector.addWeapon(kTitlePistol, kTitlePistolAmmo, 0, player, nullptr);
}

// Choices carry no stored state, so their ammunition comes from the type alone: a rifle (type 5)
// enters with 1000 rounds and 0 as the second count.
void CollectSelection(wsWeaponsCollector& collector, Actor* player)
{
    if (!g_sp_actor_weapons) return;
    for (const wsActorItemInfo* choice : g_sp_actor_weapons->GetSelectedWeaponsList()) {
        const wsItemInfo* item = choice ? choice->item : nullptr;
        if (item && item->GetFileName())
            collector.addWeapon(item->GetFileName(), SelectionAmmo(item->GetType()), 0, player, nullptr);
    }
}

void CollectStoredItems(wsWeaponsCollector& collector, Actor* player)
{
    for (const wsGSItem& stored : wsInventory::GetStateToLoad().Items()) {
        // Items the catalogue no longer lists stay behind.
        const wsItemInfo* info = g_items_list ? g_items_list->FindItemInfo(stored.catalogue_id) : nullptr;
        // The address of the stored entry goes along with its two remaining counts, so the stored
        // list should not change before the weapons are in the inventories.
        if (info && info->GetFileName())
            collector.addWeapon(info->GetFileName(), stored.remaining[0], stored.remaining[1], player, &stored);
    }
}

}  // namespace

void wsInventory::LoadItem(const wsLoadItemInfo* info)
{
    if (!info) return;
    if (IsBulletEntry(*info)) wsBulletTemplate::CreateTemplate(info->file.c_str());
    else wsItemTemplate::CreateTemplate(info->file.c_str());
}

// Returns false, with the game mode untouched, when the weapon stream is missing or not valid;
// doLoadItems carries on in either case.
bool wsInventory::LoadItems(std::map<uint32_t, wsLoadItemInfo>& order)
{
    StreamManager* streams = StreamManager::getInstance();
    Stream* stream = streams ? streams->get(StreamManager::WEAPON_STREAM_ID) : nullptr;
    if (!stream || !stream->isValid()) return false;
    const bool game_mode = FileObject::GetGameMode();
    FileObject::SetGameMode(false);
    streams->PrepareStream(StreamManager::WEAPON_STREAM_ID);
    // The map iterates by ascending key, which is what puts the templates in load order.
    for (auto& [key, info] : order) {
        // The entry under kNoKey has no place in that order and gets no template here.
        if (key == wsWeaponsCollector::kNoKey) continue;
        LOG("WEAPON STREAM %s START", info.file.c_str());
        // The package is looked up by the CRC of the file path and must be active before the
        // template is created.
        stream->setActivePackage(CalcStringCRC32(info.file.c_str()));
        if (IsBulletEntry(info)) {
            wsBulletTemplate::CreateTemplate(info.file.c_str());
        } else if (wsItemTemplate* item_template = wsItemTemplate::CreateTemplate(info.file.c_str())) {
            wsItem* prototype = item_template->GetPrototype();
            // Group 0 is the group CompleteLoaderJobs processes, so these loads are dealt with
            // before the next file's package becomes active.
            if (prototype && (info.flags & wsLoadItemInfo::kLoadFPResources)) prototype->LoadFPResources(0);
        }
        CompleteLoaderJobs();
        LOG("WEAPON STREAM %s END", info.file.c_str());
    }
    FileObject::SetGameMode(game_mode);
    return true;
}

// During an internal reset the collecting and streaming are skipped, but the release of prototype
// resources and the loader jobs at the end still run.
void wsInventory::doLoadItems()
{
    const bool game_mode = FileObject::GetGameMode();
    if (!g_world_internal_reset) FileObject::SetGameMode(false);
    wsWeaponsCollector* collector = wsWeaponsCollector::instance();
    if (s_use_resource_streamer && !g_world_internal_reset && collector) {
        s_collecting_weapons = false;
        Actor* player = WorldPlayer();
        // The selection replaces the title weapons and the stored items; it is not added to them.
        if (s_selection_screen) {
            CollectSelection(*collector, player);
        } else {
            AddTitleWeapons(*collector, player);
            if (fpWeaponsWillBeTransfered()) CollectStoredItems(*collector, player);
        }
        LoadItems(collector->getLoadItemInfoMap());
        LOG("weapon streaming: %zu collected items go into the inventories on %s",
            collector->getLoadItemInfoMap().size(), tvk::LoaderThreadName());
        collector->addWeaponsToInventory();
        wsInventory* inventory = player ? player->GetInventory() : nullptr;
        if (inventory && inventory->IsWeaponHidden()) player->HideWeapon();
        // Stored bullets depend only on the transfer, so they are also added after a selection
        // screen, where the stored items are not.
        if (inventory && fpWeaponsWillBeTransfered())
            for (const wsGSBullet& bullets : wsInventory::GetStateToLoad().Bullets())
                inventory->AddBullet(bullets.name.c_str(), bullets.count, false);
    }
    // The items that entered inventories hold their own first-person resources; the prototypes
    // let theirs go.
    if (collector) {
        // Uses the same two tests as LoadItems, so only prototypes marked for first-person loading
        // are asked to release. An entry without a template or prototype is passed over.
        for (const auto& [key, info] : collector->getLoadItemInfoMap()) {
            if (IsBulletEntry(info) || !(info.flags & wsLoadItemInfo::kLoadFPResources)) continue;
            wsItemTemplate* item_template = wsItemTemplate::Get(info.file.c_str());
            if (wsItem* prototype = item_template ? item_template->GetPrototype() : nullptr) prototype->ReleaseFPResources();
        }
    }
    // Runs after the releases and before the game mode returns to its saved value.
    CompleteLoaderJobs();
    FileObject::SetGameMode(game_mode);
}
