/*
 * Puts copies of a template's prototype item at a placed spot and replaces them after they are
 * taken. Initialize fetches the template and registers the spawner for AdvanceTime, which counts
 * the time without an item and calls SpawnItem; the copy later reports back through PickUpItemCb.
 * These steps share the held item, the respawn timer and the flag byte, where a final pickup or
 * disabled spawning stops the timed path. The world can delete the item while it is held, so the
 * code asks GetSpawnedItem instead of using the raw pointer.
 */
#include "gameplay/objects/ItemSpawner.h"

#include <new>

#include "base/Log.h"
#include "foundation/SessionManager.h"
#include "foundation/math/QuatFunctions.h"
#include "gameplay/objects/ItemSpawnerHost.h"
#include "objects/ObjectTypes.h"
#include "script/luaScript.h"
#include "weapons/wsItem.h"
#include "weapons/wsItemTemplate.h"
#include "world/World.h"

namespace item_spawner {

// The first two names go to the spawner's own OnEvent, and kPickupEvent is also the function
// looked up in kScriptTable; the two Rules names go to ItemSpawnerHost.
constexpr const char* kSpawnEvent = "OnItemSpawnerSpawn";
constexpr const char* kPickupEvent = "OnPickupItem";
constexpr const char* kInitRulesEvent = "OnItemSpawnerInit";
constexpr const char* kPickupRulesEvent = "OnItemSpawnerPickuped";
constexpr const char* kExperienceStat = "experience";
constexpr const char* kScriptTable = "SItemSpawner";

}  // namespace item_spawner

ItemSpawner::ItemSpawner()
{
    SetType(OT_ITEM_SPAWNER);
    DeclareSpawnerProperties();
}

// The spawned item stays in the world, which owns it.
ItemSpawner::~ItemSpawner() = default;

BaseObject* ItemSpawner::createNew() { return new (std::nothrow) ItemSpawner(); }

// ---- The spawned item ----------------------------------------------------------------------------

void ItemSpawner::HoldItem(wsItem* item)
{
    // Pointer and handle change together, and only here; a pointer paired with another item's
    // handle would make the liveness test in GetSpawnedItem meaningless.
    m_spawned_item = item;
    m_spawned_item_handle = item ? item->GetScriptHandle() : tvk::ScriptHandle{};
}

wsItem* ItemSpawner::GetSpawnedItem() const
{
    return m_spawned_item && tvk::ScriptHandleRegistry::IsAlive(m_spawned_item_handle) ? m_spawned_item : nullptr;
}

void ItemSpawner::SetSpawnedItem(wsItem* item)
{
    HoldItem(item);
    if (item) m_flags &= ~FLAG_RESTORE_PENDING;
}

void ItemSpawner::DiscardSpawnedItem()
{
    if (wsItem* item = GetSpawnedItem()) item->discard(true);
    HoldItem(nullptr);
}

// ---- Spawning ------------------------------------------------------------------------------------

bool ItemSpawner::SpawnItem()
{
    wsItem* prototype = m_template ? m_template->GetPrototype() : nullptr;
    if (!prototype) return false;
    QUAT rotation;
    mtMatrixToQuat(GetCurrentMatrix(), rotation);
    wsItem* item = prototype->CreateCopyItem(GetPosition(), rotation, VECTOR3(0.0f, 0.0f, 0.0f), nullptr, true);
    if (!item) return false;
    // Held before the settings and the event, so a handler of kSpawnEvent already finds the item
    // through GetSpawnedItem.
    HoldItem(item);
    item->SetPickUpItemCb(this);
    item->setFall(getDynamic());
    item->setAutorotate(getAutorotate());
    item->setHSGlowType(m_hs_glow_type);
    item->setForcePickup(getForcePickup());
    item->setScale(m_size_scale);
    if (m_pickup == kPickTypeShot) item->SetAimTo(true);
    Trace("spawned its item");
    OnEvent(item_spawner::kSpawnEvent, item);
    return true;
}

void ItemSpawner::Trace(const char* what) const
{
    const World* world = World::GetWorld();
    LOG("item spawner '%s': %s at frame %u, %.3f s (pickup %u, experience %d, respawn time %.2f)", GetName(), what,
        world ? world->GetFrameCount() : 0u, world ? world->GetTimeValue() : 0.0f, m_pickup, m_experience,
        m_respawn_time);
}

bool ItemSpawner::Respawn(bool force)
{
    if (!force && GetSpawnedItem()) return false;
    SpawnItem();
    return true;
}

void ItemSpawner::AdvanceTime(float dt)
{
    if (!IsSpawningEnabled() || SessionManager::IsClient()) return;
    // An owed restore does not wait for the timer, but a final pickup still rules it out.
    if (IsRestorePending() && !GetSpawnedItem() && !IsPickuped()) {
        SpawnItem();
        m_flags &= ~FLAG_RESTORE_PENDING;
    }
    // The test is strict. With a respawn time of 5, Initialize sets the timer to 5, the first step
    // fails 5 > 5 and adds dt, and the second step spawns and sets the timer to 0.
    if (m_respawn_time >= 0.0f && m_respawn_timer > m_respawn_time && !IsPickuped()) {
        if (GetSpawnedItem()) return;
        SpawnItem();
        m_respawn_timer = 0.0f;
    }
    if (!GetSpawnedItem()) m_respawn_timer += dt;
}

// ---- Pickups -------------------------------------------------------------------------------------

void ItemSpawner::CallScriptPickup()
{
    luaScript* script = GetScript();
    if (!script) return;
    int not_found = 1;
    luaParams& params = script->callLuaFunc(item_spawner::kPickupEvent, not_found, item_spawner::kScriptTable);
    if (not_found == 0) {
        params.PushCall<ItemSpawner>(this);
        script->doCall(0);
    }
    // Runs whether or not the function was found, to end what callLuaFunc began.
    script->finalizeCall();
}

void ItemSpawner::PickUpItemCb(bool item_gone)
{
    Trace(item_gone ? "its item was taken" : "its item was used and stays");
    // The script and the event come before the item is forgotten, so both can still ask for it.
    CallScriptPickup();
    OnEvent(item_spawner::kPickupEvent, this);
    if (item_gone) HoldItem(nullptr);
    tvk::ItemSpawnerHost& host = tvk::ItemSpawnerHost::Get();
    if (host.HasRules()) {
        if (m_experience != 0) host.AddStat(item_spawner::kExperienceStat, m_experience);
        if (m_template) host.OnEvent(item_spawner::kPickupRulesEvent, this);
    }
    // Read after the script ran: a pickup function that sets RespawnTime to 5 keeps a one-item
    // spawner going.
    if (m_respawn_time <= 0.0f) {
        SetPickuped();
        if (!SessionManager::IsMultiplayer()) DisableSpawning();
    }
}

void ItemSpawner::ScriptSetRespawnTime(float seconds)
{
    m_respawn_time = seconds;
    if (seconds < 0.0f || !IsPickuped()) return;
    // An item that was used but stayed would otherwise block the next spawn.
    HoldItem(nullptr);
    m_respawn_timer = seconds;
    m_flags = uint8_t((m_flags & ~FLAG_PICKUPED) | FLAG_SPAWNING);
}

void ItemSpawner::ResetSpawner()
{
    DiscardSpawnedItem();
    // A timer equal to the respawn time counts the wait as served, so the next item comes within
    // two steps.
    m_respawn_timer = m_respawn_time;
    m_flags = uint8_t((m_flags & ~FLAG_PICKUPED) | FLAG_SPAWNING);
}

// ---- Life cycle ----------------------------------------------------------------------------------

void ItemSpawner::InitTemplate() { m_template = wsItemTemplate::CreateTemplate(m_source.c_str()); }

void ItemSpawner::Initialize()
{
    ClipObject::Initialize();
    InitTemplate();
    tvk::ItemSpawnerHost& host = tvk::ItemSpawnerHost::Get();
    if (m_template) {
        m_item_type = m_template->GetItemType();
        // Without a template the spawner is not registered here, so this call starts no timed
        // spawns.
        if (World* world = World::GetWorld()) world->RegisterObjectToAdvanceTime(this);
        host.OnEvent(item_spawner::kInitRulesEvent, this);
    }
    if (!host.IsItemTypeAllowed(m_item_type)) DisableSpawning();
    m_respawn_timer = m_respawn_time;
    // Drops any owed restore, so LoadState has to run after this for its flag to count.
    m_flags &= ~FLAG_RESTORE_PENDING;
}

void ItemSpawner::Reset()
{
    ClipObject::Reset();
    m_respawn_timer = m_respawn_time;
    // The world resets its own objects: the item is forgotten, not discarded.
    m_template = nullptr;
    HoldItem(nullptr);
    m_flags = uint8_t((m_flags & ~FLAG_PICKUPED) | FLAG_SPAWNING);
}

void ItemSpawner::BindedObjectMatrixChangedCb(MATRIX4& matrix)
{
    ClipObject::BindedObjectMatrixChangedCb(matrix);
    if (wsItem* item = GetSpawnedItem()) {
        item->SetCurrentMatrix(matrix);
        item->UpdateMatrix(true, 0.0f);
    }
}
