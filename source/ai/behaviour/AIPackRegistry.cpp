/*
 * Stores pack membership in a small ring of slots searched from a pack's home slot onwards.
 * AddMember takes whatever slot FindSlot offers, while the other calls go through FindPack, which
 * accepts a slot only if it already holds the id. Removing members can end in RemovePack, which
 * marks the slot freed and lets TidyFreedSlots restore empty ones. AdvanceTime has to run once per
 * AI step, or WasChanged loses its timing.
 */
#include "ai/behaviour/AIPackRegistry.h"

namespace {

constexpr int32_t kSlotMask = AIPackRegistry::kSlots - 1;

// The low three bits: a negative id still lands in one of the slots.
int32_t HomeSlot(int32_t packId) { return packId & kSlotMask; }

// The mask wraps the ring: after slot 7 comes (7 + 1) & 7 = 0.
int32_t NextSlot(int32_t slot) { return (slot + 1) & kSlotMask; }

// Adding 7 is one step back modulo 8 without a negative value: slot 0 gives 7, slot 3 gives 10 & 7
// = 2.
int32_t PreviousSlot(int32_t slot) { return (slot + kSlotMask) & kSlotMask; }

}  // namespace

AIPackRegistry* AIPackRegistry::s_instance = nullptr;

AIPackRegistry::AIPackRegistry()
{
    Reset();
    s_instance = this;
}

AIPackRegistry::~AIPackRegistry()
{
    if (s_instance == this) s_instance = nullptr;
}

void AIPackRegistry::Reset()
{
    for (Slot& slot : m_slots) {
        slot.count = 0;
        slot.pack_id = kEmptySlot;
    }
}

void AIPackRegistry::AdvanceTime()
{
    for (Slot& slot : m_slots)
        if (slot.change_countdown > 0) --slot.change_countdown;
}

int32_t AIPackRegistry::FindSlot(int32_t packId) const
{
    if (!IsPackId(packId)) return -1;
    const int32_t home = HomeSlot(packId);
    const int32_t home_id = m_slots[size_t(home)].pack_id;
    if (home_id == kEmptySlot || home_id == packId) return home;
    // A freed slot can be reused, but the pack may still sit further on, so the slot is only
    // remembered while the search continues. Ids 5 and 13 both start at slot 5: with 13 in slot 6
    // and 5 removed, 13 must still be found.
    int32_t first_freed = home_id == kFreedSlot ? home : -1;
    for (int32_t i = NextSlot(home); i != home; i = NextSlot(i)) {
        const int32_t id = m_slots[size_t(i)].pack_id;
        if (id == packId) return i;
        if (id == kEmptySlot) return first_freed >= 0 ? first_freed : i;
        if (id == kFreedSlot && first_freed < 0) first_freed = i;
    }
    return -1;
}

const AIPackRegistry::Slot* AIPackRegistry::FindPack(int32_t packId) const
{
    const int32_t slot = FindSlot(packId);
    return slot >= 0 && m_slots[size_t(slot)].pack_id == packId ? &m_slots[size_t(slot)] : nullptr;
}

AIPackRegistry::Slot* AIPackRegistry::FindPack(int32_t packId)
{
    return const_cast<Slot*>(static_cast<const AIPackRegistry*>(this)->FindPack(packId));
}

void AIPackRegistry::AddMember(int32_t packId, int32_t member)
{
    const int32_t found = FindSlot(packId);
    if (found < 0) return;
    Slot& slot = m_slots[size_t(found)];
    if (slot.count < kMaxMembers) slot.members[size_t(slot.count++)] = member;
    slot.pack_id = packId;
    slot.change_countdown = kChangedNow;
}

void AIPackRegistry::RemoveMember(int32_t packId, int32_t member)
{
    Slot* slot = FindPack(packId);
    const int32_t place = FindMember(packId, member);
    if (!slot || place < 0) return;
    // Closing the gap keeps the order of joining. Members behind the removed one move up a place,
    // so a place got earlier from FindMember may be stale.
    for (int32_t i = place + 1; i < slot->count; ++i) slot->members[size_t(i - 1)] = slot->members[size_t(i)];
    --slot->count;
    slot->change_countdown = kChangedNow;
    // An emptied pack gives up its slot, so WasChanged answers false for it from here on.
    if (slot->count == 0) RemovePack(packId);
}

void AIPackRegistry::RemovePack(int32_t packId)
{
    Slot* slot = FindPack(packId);
    if (!slot) return;
    slot->count = 0;
    slot->pack_id = kFreedSlot;
    TidyFreedSlots(int32_t(slot - m_slots.data()));
}

void AIPackRegistry::TidyFreedSlots(int32_t freed)
{
    const int32_t next_id = m_slots[size_t(NextSlot(freed))].pack_id;
    if (next_id == kEmptySlot) {
        // No search passes beyond an empty slot, so the freed run that ends here is not needed.
        m_slots[size_t(freed)].pack_id = kEmptySlot;
        int32_t i = PreviousSlot(freed);
        for (int32_t steps = 0; steps < kSlots - 1 && m_slots[size_t(i)].pack_id == kFreedSlot; ++steps) {
            m_slots[size_t(i)].pack_id = kEmptySlot;
            i = PreviousSlot(i);
        }
        return;
    }
    if (next_id != kFreedSlot) return;
    // With all slots freed, no empty slot is left to end a search, so the whole ring is emptied at
    // once.
    for (const Slot& slot : m_slots)
        if (slot.pack_id != kFreedSlot) return;
    for (Slot& slot : m_slots) slot.pack_id = kEmptySlot;
}

int32_t AIPackRegistry::FindMember(int32_t packId, int32_t member) const
{
    const Slot* slot = FindPack(packId);
    if (!slot) return -1;
    for (int32_t i = 0; i < slot->count; ++i)
        if (slot->members[size_t(i)] == member) return i;
    return -1;
}

int32_t AIPackRegistry::GetMemberCount(int32_t packId) const
{
    const Slot* slot = FindPack(packId);
    return slot ? slot->count : 0;
}

bool AIPackRegistry::WasChanged(int32_t packId) const
{
    const Slot* slot = FindPack(packId);
    // AddMember sets 2, the next AdvanceTime makes it 1 and the one after makes it 0, so the
    // change shows only between those two calls.
    return slot && slot->change_countdown == 1;
}
