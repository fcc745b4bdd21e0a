// wsItem: the save block (after the ControllableObject state).
//
// The block is read whole into a scratch record and applied only when every field was there: a
// save that ends inside the block leaves the item as it was (the original applied the fields read
// so far, so a cut save left an item half loaded).
#include "foundation/scStream.h"
#include "objects/ObjectTypes.h"
#include "weapons/ItemSpawnerLink.h"
#include "weapons/wsItem.h"

namespace {

// Stands for "no spawner" in the stream, so loading can skip the lookup for it.
constexpr uint32_t kNoObject = 0xFFFFFFFFu;

// The six flags of the block, in their stream order.
constexpr uint32_t kSavedFlags[wsItem::kSaveBlockFlags] = {
    wsItem::FLAG_FP_ITEM, wsItem::FLAG_GROUND_SOUND_PLAYED, wsItem::FLAG_FALL_ENABLED,
    wsItem::FLAG_FALLING, wsItem::FLAG_AUTOROTATE,          wsItem::FLAG_PHYSICAL,
};

struct ItemSaveBlock {
    MATRIX4 matrix;
    uint32_t item_crc = 0;
    float life_time = 0.0f;
    float reserved = 0.0f;
    VECTOR3 velocity{0.0f, 0.0f, 0.0f};
    VECTOR3 ground_normal{0.0f, 1.0f, 0.0f};
    bool flags[wsItem::kSaveBlockFlags] = {};
    uint32_t glow_type = 0;
    // Spawners are stored by object id, as pointers mean nothing in a later session.
    uint32_t spawner_id = kNoObject;
    uint32_t custom_spawner_id = kNoObject;
};

bool WriteVector(scStream& stream, const VECTOR3& v)
{
    return stream.WriteFloat(v.x) && stream.WriteFloat(v.y) && stream.WriteFloat(v.z);
}

bool ReadVector(scStream& stream, VECTOR3& v)
{
    return stream.ReadFloat(v.x) && stream.ReadFloat(v.y) && stream.ReadFloat(v.z);
}

// The conditions are evaluated left to right and stop at the first failure, so their order is the
// stream's layout. It has to match SaveState field by field; change both together.
bool ReadBlock(scStream& stream, ItemSaveBlock& block)
{
    if (!block.matrix.LoadState(stream) || !stream.ReadDWord(block.item_crc) || !stream.ReadFloat(block.life_time) ||
        !stream.ReadFloat(block.reserved) || !ReadVector(stream, block.velocity) ||
        !ReadVector(stream, block.ground_normal))
        return false;
    for (bool& flag : block.flags)
        if (!stream.ReadFlag(flag)) return false;
    return stream.ReadDWord(block.glow_type) && stream.ReadDWord(block.spawner_id) &&
           stream.ReadDWord(block.custom_spawner_id);
}

uint32_t IdOf(const BaseObject* object) { return object ? object->GetID() : kNoObject; }

}  // namespace

bool wsItem::SaveState(scStream& stream)
{
    if (!ControllableObject::SaveState(stream)) return false;
    if (!GetCurrentMatrix().SaveState(stream) || !stream.WriteDWord(m_item_crc) || !stream.WriteFloat(m_life_time) ||
        !stream.WriteFloat(m_reserved) || !WriteVector(stream, m_velocity) || !WriteVector(stream, m_ground_normal))
        return false;
    for (uint32_t flag : kSavedFlags) stream.WriteFlag(HasItemFlag(flag));
    // The getters return null for a spawner that has died, so its id is not written and kNoObject
    // goes out instead.
    return stream.WriteDWord(m_hs_glow_type) && stream.WriteDWord(IdOf(GetItemSpawner())) &&
           stream.WriteDWord(IdOf(GetCustomSpawner()));
}

bool wsItem::LoadState(scStream& stream)
{
    if (!ControllableObject::LoadState(stream)) return false;
    ItemSaveBlock block;
    // No item field has been assigned up to here; only the base class state has been loaded.
    if (!ReadBlock(stream, block)) return false;

    WriteCurrentMatrixInPlace(block.matrix);
    m_item_crc = block.item_crc;
    m_life_time = block.life_time;
    m_reserved = block.reserved;
    m_velocity = block.velocity;
    m_ground_normal = block.ground_normal;
    // Stream position i belongs to kSavedFlags[i], so reordering that table changes what existing
    // saves mean.
    for (int i = 0; i < kSaveBlockFlags; ++i) SetItemFlag(kSavedFlags[i], block.flags[i]);
    m_hs_glow_type = block.glow_type;
    // The old link is dropped first, so an id that finds nothing, or finds an object of another
    // type, leaves the item without a spawner.
    HoldSpawner(m_item_spawner, m_item_spawner_handle, nullptr);
    if (block.spawner_id != kNoObject) {
        BaseObject* spawner = BaseObject::GetObjectFromID(block.spawner_id);
        if (spawner && spawner->GetType() == OT_ITEM_SPAWNER) {
            HoldSpawner(m_item_spawner, m_item_spawner_handle, spawner);
            // The link runs both ways: the spawner must also learn which item is its own after a
            // load.
            tvk::ItemSpawnerLink::Get().SetSpawnedItem(spawner, this);
        }
    }
    // A custom spawner may be of any type, an animal for example, so there is no type test;
    // HoldSpawner accepts null and clears the pair.
    HoldSpawner(m_custom_spawner, m_custom_spawner_handle,
                block.custom_spawner_id != kNoObject ? BaseObject::GetObjectFromID(block.custom_spawner_id) : nullptr);
    // This flag is not part of the block and is set after every successful load.
    SetItemFlag(FLAG_FIRST_UPDATE, true);
    return true;
}
