// The weapon's attached items: the five slots by attachment type, placing a new attachment and
// replacing the one it supersedes.
#include <cstdint>
#include <cstring>

#include "base/Log.h"
#include "foundation/CRC32.h"
#include "foundation/StringUtils.h"
#include "weapons/wsBulletTemplate.h"
#include "weapons/wsWeapon.h"

namespace {

// Paths are normalised in a buffer of this size (longer paths are cut, as every item path is).
constexpr size_t kAttachmentPathBuffer = 260;

// Types whose second item replaces the first (hand grip, launcher, scope); plain attachments and
// suppressors accumulate.
bool ReplacesSameType(int32_t slot) { return slot != 0 && slot != 3; }

}  // namespace

uint32_t wsWeapon::AttachmentPathCrc(const char* path)
{
    char buffer[kAttachmentPathBuffer] = {};
    std::strncpy(buffer, path ? path : "", kAttachmentPathBuffer - 1);
    NormalizePath(buffer);
    return CalcStringCRC32(buffer);
}

int32_t wsWeapon::AttachmentSlotOf(int32_t type)
{
    if (type >= 0 && type < kAttachmentSlotCount) return type;
    // The type comes from item data any caller can set: never index past the five slots.
    LOG("weapon: attachment type %d is none of the five; attached as a plain attachment", int(type));
    return 0;
}

int32_t wsWeapon::GetAttachmentSlot(int32_t slot) const
{
    return slot >= 0 && slot < kAttachmentSlotCount ? m_attachment_slots[slot] : -1;
}

wsBindedItem* wsWeapon::GetSpecialAttachmentItem(uint32_t slot)
{
    const int32_t index = slot < uint32_t(kAttachmentSlotCount) ? m_attachment_slots[slot] : -1;
    if (index < 0 || index >= int32_t(m_attachments.size())) return nullptr;
    return &m_attachments[size_t(index)];
}

VECTOR3* wsWeapon::GetItemOffset(int32_t index)
{
    if (index < 0 || index >= int32_t(m_attachments.size())) return nullptr;
    return &m_attachments[size_t(index)].offset;
}

wsBindedItem* wsWeapon::AttachItem(wsItem* item, const char* path, const char* pin, const VECTOR3& offset)
{
    if (!item) return nullptr;
    wsBindedItem record;
    record.item = item;
    record.pin = pin ? pin : "";
    record.offset = offset;
    record.path_crc = path ? AttachmentPathCrc(path) : 0;
    record.pin_crc = record.pin.empty() ? 0 : CalcStringCRC32(record.pin.c_str());
    const int32_t slot = AttachmentSlotOf(int32_t(item->GetAttachmentType()));
    const int32_t held = m_attachment_slots[slot];
    if (held >= 0 && held < int32_t(m_attachments.size()) && ReplacesSameType(slot)) {
        wsBindedItem& replaced = m_attachments[size_t(held)];
        delete replaced.item;
        replaced = record;
        if (slot == kLauncherSlot) TakeLauncherDefaults();
        return &replaced;
    }
    m_attachments.push_back(record);
    m_attachment_slots[slot] = int32_t(m_attachments.size()) - 1;
    if (slot == kLauncherSlot) TakeLauncherDefaults();
    return &m_attachments.back();
}

void wsWeapon::TakeLauncherDefaults()
{
    // The launcher's gun takes the launcher's recoil where its definition names none.
    WeaponData& launcher = m_barrels[1];
    for (auto [field, fallback] : {std::pair{&launcher.aim_shake_ratio, 0.5f}, {&launcher.handgrip_shake_ratio, 0.7f},
                                   {&launcher.aim_up_ratio, 0.3f}, {&launcher.handgrip_up_ratio, 0.7f},
                                   {&launcher.aim_move_ratio, 0.3f}, {&launcher.handgrip_move_ratio, 0.8f}})
        if (*field == -1.0f) *field = fallback;
    // Its grenades are carried up to the weapon's "max_bullets_count_2" unless their own file
    // names a count.
    if (!launcher.bullet_name.empty())
        if (wsBulletTemplate* grenade = wsBulletTemplate::Get(launcher.bullet_name.c_str()))
            if (grenade->GetMaxCount() == 0) grenade->SetMaxCount(launcher.max_bullets_count);
}

void wsWeapon::RemoveBindedItems()
{
    for (wsBindedItem& attached : m_attachments) delete attached.item;
    m_attachments.clear();
    for (int32_t& slot : m_attachment_slots) slot = -1;
}
