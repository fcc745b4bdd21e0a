// wsInventory: its life, its queries and its frame.
#include "anim/asWeaponAnimationMixer.h"
#include "weapons/wsInventory.h"
#include "weapons/wsWeaponMovement.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "actors/Actor.h"
#include "actors/ActorController.h"
#include "controllers/ControllerActor.h"
#include "foundation/SessionManager.h"
#include "foundation/StringUtils.h"
#include "objects/ObjectTypes.h"
#include "anim/asAnimationDescriptor.h"
#include "weapons/HeldMountedWeapon.h"
#include "weapons/wsGSInventory.h"
#include "weapons/wsItem.h"
#include "weapons/wsWeapon.h"
#include "weapons/wsWeaponInputController.h"
#include "world/InternalReset.h"
#include "world/World.h"

bool wsInventory::s_weapons_level_transfer = false;
bool wsInventory::s_selection_screen = false;
bool wsInventory::s_has_pickuped_weapons_list = false;
bool wsInventory::s_use_resource_streamer = true;
bool wsInventory::s_collecting_weapons = true;

namespace {

// The weapon-input bits the inventory clears for a local player when it starts (the low twelve
// input-mask bits).
constexpr uint32_t kLowInputMaskBits = 0xFFF;

// The template file name of an item, normalised; empty without one.
std::string NormalisedName(const char* file)
{
    if (!file) return {};
    std::string name(file);
    NormalizePath(name.data());
    name.resize(strlen(name.c_str()));
    return name;
}

}  // namespace

wsInventory::wsInventory() = default;

wsInventory::~wsInventory()
{
    m_destructing = true;
    StopWatchingOwnersMixer();
    if (m_weapon_mixer) m_weapon_mixer->removeUpdateSlot(&m_resource_slot);
    // Items destroyed here must not come back to a list being torn down.
    for (int i = m_items.GetCount() - 1; i >= 0; --i) DestroyItem(m_items[i]);
    m_items.Free();
    for (int i = m_hidden_items.GetCount() - 1; i >= 0; --i) DestroyItem(m_hidden_items[i]);
    m_hidden_items.Free();
    for (int i = m_items_aside.GetCount() - 1; i >= 0; --i) DestroyItem(m_items_aside[i]);
    m_items_aside.Free();
    DestroyItem(m_close_combat_item);
    DestroyItem(m_tpc_item);
    FreeBullets();
    // A manned gun's weapon is the gun's, not an entry: it forgets this inventory and its owner,
    // which go now (the gun deletes its weapon later and would report to this inventory).
    if (wsWeapon* gun = m_mounted ? m_mounted->GetMountedWeapon() : nullptr; gun && gun->GetItemInventory() == this) {
        gun->ResetItemInventory();
        gun->SetOwner(nullptr);
    }
}

void wsInventory::ResetStatics()
{
    s_weapons_level_transfer = false;
    s_selection_screen = false;
    s_has_pickuped_weapons_list = false;
    s_use_resource_streamer = true;
    s_collecting_weapons = true;
    GetTransferState().Clear();
    GetMapState().Clear();
}

void wsInventory::DestroyItem(wsItem* item)
{
    if (!item) return;
    // The item would tell this inventory of its end; the caller empties the entry itself.
    item->ResetItemInventory();
    delete item;
}

void wsInventory::TakeOwnership(wsItem* item)
{
    if (item->GetOwnerActor() != m_owner || item->GetItemInventory() != this) item->SetOwner(m_owner);
}

// ---- Life ----------------------------------------------------------------------------------------

void wsInventory::Initialize()
{
    m_shooting_gallery = false;
    m_resources_updated = false;
    if (m_owner && m_owner->IsLocalPlayer()) wsWeaponInputController::ClearWeaponMaskInput(kLowInputMaskBits);
    // A world reset in place starts every owner empty: the actor gives its own weapon again.
    if (g_world_internal_reset) {
        for (int i = m_items.GetCount() - 1; i >= 0; --i) {
            wsItem* item = m_items[i];
            m_items[i] = nullptr;
            DestroyItem(item);
        }
        m_items.Free();
        m_active_item = nullptr;
        m_next_item = nullptr;
        m_active_index = -1;
    }
}

void wsInventory::AdvanceTime(float dt)
{
    World* world = World::GetWorld();
    if (world && world->IsPaused()) return;
    const bool player = m_owner && m_owner->IsPlayer();
    if (player && !m_owner->GetDestroyed() && m_active_item) {
        if (auto* input = dynamic_cast<wsWeaponInputController*>(m_active_item->GetInputController()))
            input->AdvanceTime(dt);
    }
    if (m_active_item) m_active_item->AdvanceTime(dt);
    AdvanceFade(dt);
    for (wsItem* hidden : m_hidden_items)
        if (hidden && hidden->GetType() == OT_FLASHLIGHT) hidden->AdvanceTime(dt);
    // The pause between whiz sounds counts down with the world's frame (the game core's bullet
    // links), once a frame whoever is the local player.
}

void wsInventory::AfterAdvanceTime()
{
    if (!m_owner || !m_owner->IsLocalPlayer()) return;
    if (m_active_item) m_active_item->AfterAdvanceTime();
    UpdateAnimationMixerPos();
    // The item placed its running emitters on the pins of the pose the mixer had before this
    // move: they follow the pose the frame draws (a shot's kick would leave the flash behind).
    if (m_active_item) m_active_item->UpdateEmitters(true);
    PlaceFirstPersonCamera();
}

// ---- Queries -------------------------------------------------------------------------------------

wsWeapon* wsInventory::AsWeapon(wsItem* item)
{
    return item && item->GetType() == OT_WEAPON ? dynamic_cast<wsWeapon*>(item) : nullptr;
}

bool wsInventory::IsSelectable(const wsItem* item) { return item && !item->GetCutsceneItem(); }

wsWeapon* wsInventory::GetActiveWeapon() const { return AsWeapon(m_active_item); }

int wsInventory::FindEntry(const char* file, bool weapons_only) const
{
    if (!file) return -1;
    const std::string wanted = NormalisedName(file);
    for (int i = 0; i < m_items.GetCount(); ++i) {
        const wsItem* item = m_items[i];
        if (!item || !item->GetItemName() || (weapons_only && item->GetType() != OT_WEAPON)) continue;
        if (strcasecmp(NormalisedName(item->GetItemName()).c_str(), wanted.c_str()) == 0) return i;
    }
    return -1;
}

int wsInventory::GetItemIndex(const char* file) const { return FindEntry(file, false); }

wsWeapon* wsInventory::GetWeaponByFile(const char* file) const
{
    const int index = FindEntry(file, true);
    return index < 0 ? nullptr : AsWeapon(m_items[index]);
}

wsItem* wsInventory::GetItem(const char* file) const
{
    const int index = GetItemIndex(file);
    return index < 0 ? nullptr : m_items[index];
}

wsItem* wsInventory::GetItemByIndex(int index) const
{
    return index >= 0 && index < m_items.GetCount() ? m_items[index] : nullptr;
}

wsItem* wsInventory::GetHiddenItemByIndex(int index) const
{
    return index >= 0 && index < m_hidden_items.GetCount() ? m_hidden_items[index] : nullptr;
}

bool wsInventory::IsInInventory(const wsItem* item) const
{
    return item && item->GetItemName() && GetItemIndex(item->GetItemName()) >= 0;
}

bool wsInventory::isWeaponItemExist(int index) const { return GetItemByIndex(index) != nullptr; }

wsItem* wsInventory::GetFlashlight() const
{
    for (wsItem* hidden : m_hidden_items)
        if (hidden && hidden->GetType() == OT_FLASHLIGHT) return hidden;
    return nullptr;
}

bool wsInventory::HoldsNoItem() const
{
    for (const wsItem* item : m_items)
        if (item) return false;
    return true;
}

bool wsInventory::InLastStand() const
{
    if (!SessionManager::IsMultiplayer() || !m_owner || !m_owner->IsPlayer()) return false;
    auto* controller = dynamic_cast<csControllerActor*>(m_owner->GetControllerActor());
    return controller && controller->IsLastStand();
}
