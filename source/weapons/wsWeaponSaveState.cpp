// wsWeapon: the save block (after the item's): both magazines, the automatic-fire flags, the
// capacities, the magazine-upgrade bits and the catalogue indices of the attached items.
//
// The block is read whole into a scratch record and applied only when every field was there: a
// save that ends inside the block leaves the weapon as it was rather than half loaded. The
// attachment count is checked against the bytes the stream still holds before anything is
// reserved for it, so a corrupt count cannot ask for gigabytes.
//
// A weapon that lay in the world comes back through `SpawnAfterLoadState`, whose item step reads
// the definition again: what the block restored (magazines, fire modes, capacities, upgrades) is
// kept over that reading, and the saved attachments are attached.
#include <vector>

#include "foundation/scStream.h"
#include "weapons/SaveStreamReads.h"
#include "weapons/wsWeapon.h"

namespace {

constexpr uint32_t kIndexBytes = 4;

struct WeaponSaveBlock {
    int32_t remaining[2] = {};
    bool automatic[2] = {};
    int32_t capacity[2] = {};
    bool upgraded[2] = {};
    std::vector<int32_t> attachments;
};

bool ReadBlock(scStream& stream, WeaponSaveBlock& block)
{
    for (int32_t& count : block.remaining)
        if (!tvk::savestream::ReadInt(stream, count)) return false;
    for (bool& flag : block.automatic)
        if (!stream.ReadFlag(flag)) return false;
    for (int32_t& capacity : block.capacity)
        if (!tvk::savestream::ReadInt(stream, capacity)) return false;
    for (bool& flag : block.upgraded)
        if (!stream.ReadFlag(flag)) return false;
    int32_t count = 0;
    if (!tvk::savestream::ReadCount(stream, kIndexBytes, count)) return false;
    block.attachments.resize(size_t(count));
    for (int32_t& index : block.attachments)
        if (!tvk::savestream::ReadInt(stream, index)) return false;
    return true;
}

}  // namespace

bool wsWeapon::SaveState(scStream& stream)
{
    if (!wsItem::SaveState(stream)) return false;
    for (const WeaponData& barrel : m_barrels)
        if (!stream.WriteDWord(uint32_t(barrel.remaining))) return false;
    for (const WeaponData& barrel : m_barrels) stream.WriteFlag(barrel.IsAuto());
    for (const WeaponData& barrel : m_barrels)
        if (!stream.WriteDWord(uint32_t(barrel.magazine_capacity))) return false;
    for (const WeaponData& barrel : m_barrels) stream.WriteFlag((barrel.upgrade_flags & UPGRADE_MAGAZINE_DONE) != 0);
    if (!stream.WriteDWord(uint32_t(m_attachment_indices.size()))) return false;
    for (int32_t index : m_attachment_indices)
        if (!stream.WriteDWord(uint32_t(index))) return false;
    return true;
}

bool wsWeapon::LoadState(scStream& stream)
{
    if (!wsItem::LoadState(stream)) return false;
    WeaponSaveBlock block;
    if (!ReadBlock(stream, block)) return false;
    for (int i = 0; i < 2; ++i) {
        WeaponData& barrel = m_barrels[i];
        barrel.remaining = block.remaining[i];
        SetModeFlag(barrel, MODE_AUTO, block.automatic[i]);
        barrel.magazine_capacity = block.capacity[i];
        barrel.upgrade_flags =
            block.upgraded[i] ? (barrel.upgrade_flags | UPGRADE_MAGAZINE_DONE) : (barrel.upgrade_flags & ~UPGRADE_MAGAZINE_DONE);
    }
    m_loaded_attachments = std::move(block.attachments);
    return true;
}

void wsWeapon::SpawnAfterLoadState()
{
    // The definition would put its own capacity and fire mode over the saved ones.
    struct Loaded {
        int32_t remaining, capacity;
        bool automatic, upgraded;
    } loaded[2];
    for (int i = 0; i < 2; ++i) {
        const WeaponData& barrel = m_barrels[i];
        loaded[i] = {barrel.remaining, barrel.magazine_capacity, barrel.IsAuto(),
                     (barrel.upgrade_flags & UPGRADE_MAGAZINE_DONE) != 0};
    }
    wsItem::SpawnAfterLoadState();
    for (int i = 0; i < 2; ++i) {
        WeaponData& barrel = m_barrels[i];
        barrel.remaining = loaded[i].remaining;
        barrel.magazine_capacity = loaded[i].capacity;
        SetModeFlag(barrel, MODE_AUTO, loaded[i].automatic);
        barrel.upgrade_flags = loaded[i].upgraded ? (barrel.upgrade_flags | UPGRADE_MAGAZINE_DONE)
                                                  : (barrel.upgrade_flags & ~UPGRADE_MAGAZINE_DONE);
    }
    AddBindedItems(m_loaded_attachments);
}
