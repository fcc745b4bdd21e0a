// Attachments made from the catalogue: an attachment by item file and pin, the whole set from a
// list of the weapon's catalogue equipment indices and back, and placing the attached items on
// their pins each frame.
#include <string>

#include "anim/asAbstractAnimableObject.h"
#include "anim/asAnimationMixer.h"
#include "foundation/CRC32.h"
#include "foundation/math/Matrix.h"
#include "foundation/math/QuatFunctions.h"
#include "weapons/wsItemTemplate.h"
#include "weapons/wsItemsList.h"
#include "weapons/wsWeapon.h"
#include "world/World.h"

namespace {

// The weapon's catalogue equipment, each entry followed by those that come with it.
bool FlattenedEquipment(const wsItemInfo* info, SimpleListDynamic<wsEquipmentInfo*, 4, 0>& out)
{
    // A missing catalogue entry is a failure, while an entry without equipment succeeds with an
    // empty list. Attachment indices are positions in this flattened list.
    if (!info) return false;
    info->GetFlattenedEquipment(out);
    return true;
}

}  // namespace

wsItem* wsWeapon::AddItem(const char* /*path*/, const char* /*pin*/, const VECTOR3& /*offset*/) { return nullptr; }

// The same file on the same pin is returned as it is, not created twice; on another pin it is a
// separate attachment. Paths are compared by the CRC of their normalised form. Null comes back
// when no path is given or no item can be made.
wsItem* wsWeapon::AddItemFnc(const char* path, const char* pin, const VECTOR3& offset)
{
    if (!path) return nullptr;
    const uint32_t pathCrc = AttachmentPathCrc(path);
    // A null and an empty pin both give 0, as in AttachItem; otherwise an attachment without a pin
    // would not be found again.
    const uint32_t pinCrc = pin && *pin ? CalcStringCRC32(pin) : 0;
    for (const wsBindedItem& attached : m_attachments)
        if (attached.path_crc == pathCrc && attached.pin_crc == pinCrc) return attached.item;
    wsItemTemplate* itemTemplate = wsItemTemplate::CreateTemplate(path);
    wsItem* item = itemTemplate ? itemTemplate->CreateItem(this, false) : nullptr;
    if (!item) return nullptr;
    if (asAnimationMixer* own = item->wsItem::GetAnimationMixer()) {
        if (item->IsAnimatedItem()) {
            // An animated attachment replays the weapon's clips, so it takes the weapon's descriptor.
            SPtrReference<asAnimationDescriptor> descriptor = GetAnimationDescriptor();
            if (!descriptor.isNull()) own->SetAnimationDescriptor(descriptor);
        }
    }
    // From here the weapon's record owns the item, and RemoveBindedItems deletes it. Attaching a
    // hand grip, launcher or scope also deletes the one held before, so pointers to the old item
    // must not be kept.
    AttachItem(item, path, pin, offset);
    item->Activate();
    return item;
}

// Replaces the whole set. The catalogue is consulted before anything is removed, so a weapon it
// does not know keeps its attachments and gets false. Indices out of range and entries without an
// item file are skipped.
bool wsWeapon::AddBindedItems(const std::vector<int32_t>& indices)
{
    SimpleListDynamic<wsEquipmentInfo*, 4, 0> equipment;
    if (!g_items_list || !FlattenedEquipment(g_items_list->FindItemInfo(GetItemCRC()), equipment)) return false;
    RemoveBindedItems();
    for (int32_t index : indices) {
        if (index < 0 || index >= equipment.GetCount()) continue;
        const wsEquipmentInfo* entry = equipment[index];
        if (!entry || !entry->item || !entry->item->GetFileName()) continue;
        AddItemFnc(entry->item->GetFileName(), entry->name.get(), entry->offset);
    }
    equipment.Free();
    // What a save writes is the set now attached.
    m_attachment_indices.clear();
    // The indices are read back from the attachments, not copied, so entries that were skipped
    // drop out: with five entries, {2, 9} is stored as {2} if entry 2 could be attached.
    CollectBindedItems(m_attachment_indices);
    return true;
}

// Appends to indices without clearing it. An attachment matches an entry when both the item's CRC
// and the pin name agree, and the first match is taken. One that matches no entry is left out, and
// the call still returns true.
bool wsWeapon::CollectBindedItems(std::vector<int32_t>& indices)
{
    SimpleListDynamic<wsEquipmentInfo*, 4, 0> equipment;
    if (!g_items_list || !FlattenedEquipment(g_items_list->FindItemInfo(GetItemCRC()), equipment)) return false;
    for (const wsBindedItem& attached : m_attachments) {
        wsItemTemplate* itemTemplate = attached.item ? attached.item->GetItemTemplate() : nullptr;
        const wsItemInfo* info = itemTemplate ? g_items_list->FindItemInfo(itemTemplate->GetName()) : nullptr;
        if (!info) continue;
        for (int32_t i = 0; i < equipment.GetCount(); ++i) {
            const wsEquipmentInfo* entry = equipment[i];
            const char* name = entry && entry->name ? entry->name.get() : "";
            if (entry && entry->item && entry->item->GetCRC() == info->GetCRC() && attached.pin == name) {
                indices.push_back(i);
                break;
            }
        }
    }
    equipment.Free();
    return true;
}

// Reads the pins from the model's current pose, so it has to run after the weapon's own animation
// has advanced.
void wsWeapon::PlaceBindedItems()
{
    asAbstractAnimableObject* animable = GetAnimableObject();
    if (!animable || m_attachments.empty()) return;
    World* world = World::GetWorld();
    const float step = world ? world->GetTimeDelta() : 0.0f;
    MATRIX4 rootMatrix;
    if (!animable->GetRootMatrix(rootMatrix)) mtIdentity(rootMatrix);
    for (wsBindedItem& attached : m_attachments) {
        asAnimationMixer* own = attached.item ? attached.item->wsItem::GetAnimationMixer() : nullptr;
        if (!own) continue;
        MATRIX4 pin = rootMatrix;
        VECTOR3 position;
        QUAT rotation;
        // Without a pin, or with one the model lacks, the item is placed from the weapon's root
        // matrix.
        if (attached.pin_crc != 0 && animable->GetAffineParts(attached.pin_crc, &position, &rotation))
            mtMatrixFromAffineParts(pin, position, rotation);
        // The offset is taken in the pin's frame.
        MATRIX4 offset, placed;
        mtIdentity(offset);
        offset.SetTranslation(attached.offset);
        mtMultiplyRT(offset, pin, placed);
        own->SetRootMatrix(placed);
        // The attachment's mixer is advanced only after its root is set. Without a world the step
        // is 0 and the item is still placed.
        own->AdvanceTime(step);
        own->AfterAdvanceTime();
    }
}

// The base class goes first, so particles, emitters and attachments work from the advanced pose. A
// pending shot emits its particles once, as the flag is cleared right after. Without an owner none
// of this runs.
void wsWeapon::AfterAdvanceTime()
{
    wsItem::AfterAdvanceTime();
    if (!GetOwner()) return;
    for (bool barrel1 : {false, true}) {
        WeaponData& barrel = GetBarrel(barrel1);
        if (!barrel.shot_particles_pending) continue;
        EmitShootParticles(barrel1, false);
        barrel.shot_particles_pending = false;
    }
    UpdateEmitters(false);
    PlaceBindedItems();
}
