// wsGSInventory: the stored record's stream.
#include "objects/ObjectTypes.h"
#include "weapons/SaveStreamReads.h"
#include "weapons/wsGSInventory.h"
#include "weapons/wsItemsList.h"

namespace {

// The smallest stream form of a stored item (type, catalogue id, cut-scene byte) and of a stored
// bullet (a one-byte string index and its count).
constexpr uint32_t kMinItemBytes = 4 + 4 + 1;
constexpr uint32_t kMinBulletBytes = 1 + 4;
constexpr uint32_t kIdBytes = 4;

// The field order must match LoadStoredItem exactly. Non-weapons end after the first 9 bytes; a
// weapon adds two ints, three flag bytes, an id count and the ids, so one with two bound ids takes
// 9 + 8 + 3 + 4 + 8 = 32 bytes.
bool SaveStoredItem(scStream& stream, const wsGSItem& item)
{
    if (!tvk::savestream::WriteInt(stream, item.object_type) || !stream.WriteDWord(item.catalogue_id) ||
        !stream.WriteByte(item.cutscene ? 1 : 0))
        return false;
    if (item.object_type != int32_t(OT_WEAPON)) return true;
    if (!tvk::savestream::WriteInt(stream, item.remaining[0]) || !tvk::savestream::WriteInt(stream, item.remaining[1]) ||
        !stream.WriteByte(item.auto_mode[0] ? 1 : 0) || !stream.WriteByte(item.auto_mode[1] ? 1 : 0) ||
        !stream.WriteByte(item.magazine_upgraded ? 1 : 0) || !tvk::savestream::WriteInt(stream, int32_t(item.bound_ids.size())))
        return false;
    for (int32_t id : item.bound_ids)
        if (!tvk::savestream::WriteInt(stream, id)) return false;
    return true;
}

// Any non-zero byte counts as true. The value is left as it was when the read fails.
bool ReadStoredBool(scStream& stream, bool& value)
{
    uint8_t byte = 0;
    if (!stream.ReadByte(byte)) return false;
    value = byte != 0;
    return true;
}

bool LoadStoredItem(scStream& stream, wsGSItem& item)
{
    if (!tvk::savestream::ReadInt(stream, item.object_type) || !stream.ReadDWord(item.catalogue_id) || !ReadStoredBool(stream, item.cutscene))
        return false;
    if (item.object_type != int32_t(OT_WEAPON)) return true;
    int32_t count = 0;
    if (!tvk::savestream::ReadInt(stream, item.remaining[0]) || !tvk::savestream::ReadInt(stream, item.remaining[1]) ||
        !ReadStoredBool(stream, item.auto_mode[0]) || !ReadStoredBool(stream, item.auto_mode[1]) ||
        !ReadStoredBool(stream, item.magazine_upgraded) || !tvk::savestream::ReadCount(stream, kIdBytes, count))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t id = 0;
        if (!tvk::savestream::ReadInt(stream, id)) return false;
        // An id of -1 is read but not kept, so the stream stays in step while 5, -1, 7 loads as 5,
        // 7.
        if (id != -1) item.bound_ids.push_back(id);
    }
    return true;
}

// An inventory's entries are one per catalogue slot followed by the items no slot took, so a
// selection can name an entry up to the slot count past the stored items.
bool SelectionNamesAnEntry(int32_t selected, size_t items)
{
    if (selected == wsGSInventory::kNoSelection) return true;
    // Without a catalogue the slot count is 0 and only the stored items count. The sum is made in
    // 64 bits so it cannot overflow. With 3 items and 5 slots, selections 0 to 7 pass and 8 is
    // refused.
    const int64_t slots = g_items_list ? g_items_list->GetSlotsCount() : 0;
    return selected >= 0 && int64_t(selected) < int64_t(items) + slots;
}

}  // namespace

void wsGSInventory::Clear()
{
    m_items.clear();
    m_bullets.clear();
    m_selected = kNoSelection;
}

// Writes the item count and items, the bullet count and bullets, then the selection, the order
// Load expects. A failure part-way returns false with the earlier fields already written.
bool wsGSInventory::Save(scStream* stream) const
{
    if (!stream || !tvk::savestream::WriteInt(*stream, int32_t(m_items.size()))) return false;
    for (const wsGSItem& item : m_items)
        if (!SaveStoredItem(*stream, item)) return false;
    if (!tvk::savestream::WriteInt(*stream, int32_t(m_bullets.size()))) return false;
    for (const wsGSBullet& bullet : m_bullets) {
        // The packed word refuses indices above 0xFFFF.
        if (!stream->WritePackedWord(stream->AddString(bullet.name.c_str(), true)) ||
            !tvk::savestream::WriteInt(*stream, bullet.count))
            return false;
    }
    return tvk::savestream::WriteInt(*stream, m_selected);
}

// Everything is read into a scratch record that replaces this one only at the end, so a failed
// load leaves the old contents whole. The stream position is not put back.
bool wsGSInventory::Load(scStream* stream)
{
    if (!stream) return false;
    wsGSInventory read;
    int32_t count = 0;
    if (!tvk::savestream::ReadCount(*stream, kMinItemBytes, count)) return false;
    read.m_items.resize(size_t(count));
    for (wsGSItem& item : read.m_items)
        if (!LoadStoredItem(*stream, item)) return false;
    if (!tvk::savestream::ReadCount(*stream, kMinBulletBytes, count)) return false;
    read.m_bullets.resize(size_t(count));
    for (wsGSBullet& bullet : read.m_bullets) {
        uint16_t index = 0;
        if (!stream->ReadPackedWord(index)) return false;
        // Bullet names are stored as indices into the stream's string table; an index that yields
        // no string fails the whole load.
        const char* name = stream->GetString(index);
        if (!name || !tvk::savestream::ReadInt(*stream, bullet.count)) return false;
        bullet.name = name;
    }
    // The selection comes last because its range depends on how many items were just read.
    if (!tvk::savestream::ReadInt(*stream, read.m_selected) || !SelectionNamesAnEntry(read.m_selected, read.m_items.size())) return false;
    *this = std::move(read);
    return true;
}
