// AIPackRegistry.h: which bots belong to which pack (`AIPackRegistry`), a member object of the AI
// manager that the pack behaviour asks for its members, a member's place and membership changes.
//
// Eight slots found by open addressing: a pack's home slot is the low three bits of its id, and a
// search walks on through the following slots (wrapping after the last). A slot is empty (id -1),
// freed (id -2: a search walks past it) or holds a pack of up to 32 members in order of joining.
// Removing a pack frees its slot and turns trailing freed slots back into empty ones, so searches
// stay short.
//
// A change of membership sets the slot's countdown to 2; each AI step lowers it, so `WasChanged`
// answers true during the step after the change only.
//
// The slot sentinels -1 and -2 are not pack ids: they are refused everywhere (nothing is added,
// nothing is found).
//
// One instance at a time: the constructor makes it the instance (`GetInstance`), the destructor
// clears that. Main thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class AIPackRegistry {
public:
    static constexpr int32_t kSlots = 8;
    static constexpr int32_t kMaxMembers = 32;
    static constexpr int32_t kEmptySlot = -1;
    static constexpr int32_t kFreedSlot = -2;
    static constexpr uint8_t kChangedNow = 2;

    struct Slot {
        std::array<int32_t, kMaxMembers> members{};
        int32_t count = 0;
        int32_t pack_id = kEmptySlot;
        uint8_t change_countdown = 0;
    };

    AIPackRegistry();
    ~AIPackRegistry();
    AIPackRegistry(const AIPackRegistry&) = delete;
    AIPackRegistry& operator=(const AIPackRegistry&) = delete;

    static AIPackRegistry* GetInstance() { return s_instance; }

    // Every slot empty.
    void Reset();
    // Once per AI step: the change countdowns run down.
    void AdvanceTime();

    // The pack's slot, or the slot a new pack would take; -1 when there is none.
    int32_t FindSlot(int32_t packId) const;
    void AddMember(int32_t packId, int32_t member);
    void RemoveMember(int32_t packId, int32_t member);
    void RemovePack(int32_t packId);
    // The member's 0-based place in the pack; -1 when absent.
    int32_t FindMember(int32_t packId, int32_t member) const;
    int32_t GetMemberCount(int32_t packId) const;
    // The membership changed during the previous step.
    bool WasChanged(int32_t packId) const;

    const Slot& GetSlot(int32_t slot) const { return m_slots[size_t(slot)]; }

private:
    static AIPackRegistry* s_instance;

    static bool IsPackId(int32_t packId) { return packId != kEmptySlot && packId != kFreedSlot; }
    // The slot holding the pack, or null.
    const Slot* FindPack(int32_t packId) const;
    Slot* FindPack(int32_t packId);
    // After a slot was freed: empties it and the freed run before it when the next slot is empty.
    void TidyFreedSlots(int32_t freed);

    std::array<Slot, kSlots> m_slots{};
};
