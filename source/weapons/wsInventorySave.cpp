// wsInventory: its block of the owner's save state.
//
// A player's block carries both stored records (the transfer state and a fresh map state), the
// held gun, a cut-scene next item, the gun's aim, the world items (written as none) and the
// hidden-weapon flag; any other owner's only its active item and the hidden-weapon flag.
//
// The block is read whole before anything is applied: the two records into scratch copies, the
// world items into objects of this load only, so a load that fails part-way changes neither the
// program-wide records nor the inventory, and leaves no half-made item behind.
#include <memory>
#include <vector>

#include "actors/Actor.h"
#include "objects/ObjectTypes.h"
#include "weapons/HeldMountedWeapon.h"
#include "weapons/SaveStreamReads.h"
#include "weapons/wsActorWeapons.h"
#include "weapons/wsGSInventory.h"
#include "weapons/wsInventory.h"
#include "weapons/wsItem.h"
#include "weapons/wsWeapon.h"

namespace {

// A world item's entry is at least its object type.
constexpr uint32_t kMinWorldItemBytes = 4;

struct PlayerBlock {
    wsGSInventory transfer;
    wsGSInventory map;
    uint32_t mounted_id = wsInventory::kNoObjectId;
    uint32_t next_item_crc = wsInventory::kNoCrc;
    bool restore_aim = false;
    std::vector<std::unique_ptr<wsItem>> world_items;
    bool hidden = false;
};

// Only items and weapons may come back as world items; anything else a save names is refused.
std::unique_ptr<wsItem> LoadSavedWorldItem(scStream& stream)
{
    int32_t type = 0;
    if (!tvk::savestream::ReadInt(stream, type) || (type != int32_t(OT_ITEM) && type != int32_t(OT_WEAPON))) return nullptr;
    BaseObject* object = BaseObject::CreateObjectFromType(uint32_t(type));
    std::unique_ptr<wsItem> item(dynamic_cast<wsItem*>(object));
    if (!item) {
        delete object;
        return nullptr;
    }
    item->Initialize();
    if (!item->LoadState(stream)) return nullptr;
    return item;
}

bool ReadPlayerBlock(scStream& stream, PlayerBlock& block)
{
    int32_t world_items = 0;
    if (!block.transfer.Load(&stream) || !block.map.Load(&stream) || !stream.ReadDWord(block.mounted_id) ||
        !stream.ReadDWord(block.next_item_crc) || !stream.ReadFlag(block.restore_aim) ||
        !tvk::savestream::ReadCount(stream, kMinWorldItemBytes, world_items))
        return false;
    for (int32_t i = 0; i < world_items; ++i) {
        std::unique_ptr<wsItem> item = LoadSavedWorldItem(stream);
        if (!item) return false;
        block.world_items.push_back(std::move(item));
    }
    return stream.ReadFlag(block.hidden);
}

}  // namespace

bool wsInventory::SaveState(scStream& stream)
{
    if (!scClass::SaveState(stream)) return false;
    if (!m_owner) return true;
    if (!m_owner->IsPlayer()) {
        const uint32_t crc = m_active_item ? m_active_item->GetItemCRC() : kNoCrc;
        if (!stream.WriteDWord(crc)) return false;
        stream.WriteFlag(m_weapon_hidden);
        return true;
    }
    StoreState(&GetMapState());
    if (!GetTransferState().Save(&stream) || !GetMapState().Save(&stream)) return false;
    const uint32_t mounted = m_mounted ? m_mounted->GetMountedObjectID() : kNoObjectId;
    const uint32_t next = m_next_item && m_next_item->GetCutsceneItem() ? m_next_item->GetItemCRC() : kNoCrc;
    if (!stream.WriteDWord(mounted) || !stream.WriteDWord(next)) return false;
    const wsWeapon* active = GetActiveWeapon();
    stream.WriteFlag(m_mounted && active && active->IsAiming());
    // World items are never written; a reader still takes those a save lists.
    if (!tvk::savestream::WriteInt(stream, 0)) return false;
    stream.WriteFlag(m_weapon_hidden);
    return true;
}

bool wsInventory::LoadState(scStream& stream)
{
    if (!scClass::LoadState(stream)) return false;
    if (!m_owner) return true;
    if (!m_owner->IsPlayer()) {
        uint32_t crc = kNoCrc;
        bool hidden = false;
        if (!stream.ReadDWord(crc) || !stream.ReadFlag(hidden)) return false;
        m_bot_weapon_crc = kNoCrc;
        if (!m_active_item && crc != kNoCrc) m_bot_weapon_crc = crc;
        m_weapon_hidden = hidden;
        return true;
    }
    PlayerBlock block;
    if (!ReadPlayerBlock(stream, block)) return false;
    GetTransferState() = std::move(block.transfer);
    GetMapState() = std::move(block.map);
    m_saved_mounted_id = block.mounted_id;
    m_saved_next_item_crc = block.next_item_crc;
    m_restore_aim = block.restore_aim;
    wsActorWeapons::ResetSpawnedItems();
    for (std::unique_ptr<wsItem>& item : block.world_items) wsActorWeapons::GetSpawnedItemsList().Add(item.release());
    m_weapon_hidden = block.hidden;
    return true;
}
