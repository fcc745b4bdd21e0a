// The pack registry: open addressing over eight slots, freed slots and their clean-up, members and
// their places, the change signal, and ids that are not pack ids.
#include <gtest/gtest.h>

#include "ai/behaviour/AIPackRegistry.h"

namespace {

// This reads the raw slot, which may hold one of the two sentinels in place of a pack id.
int32_t SlotId(const AIPackRegistry& packs, int32_t slot) { return packs.GetSlot(slot).pack_id; }

TEST(AIPackRegistryTest, TheInstanceLivesWithTheObject)
{
    {
        AIPackRegistry packs;
        EXPECT_EQ(AIPackRegistry::GetInstance(), &packs);
        for (int32_t i = 0; i < AIPackRegistry::kSlots; ++i) EXPECT_EQ(SlotId(packs, i), AIPackRegistry::kEmptySlot);
    }
    EXPECT_EQ(AIPackRegistry::GetInstance(), nullptr);
}

TEST(AIPackRegistryTest, PacksSharingAHomeSlotMoveOnAndStayFoundPastAFreedSlot)
{
    AIPackRegistry packs;
    // The home slot is the id's low three bits, so 1, 9 and 17 all start at slot 1 and settle in
    // 1, 2 and 3.
    packs.AddMember(1, 10);
    packs.AddMember(9, 20);
    EXPECT_EQ(packs.FindSlot(1), 1);
    EXPECT_EQ(packs.FindSlot(9), 2);
    packs.AddMember(17, 30);
    EXPECT_EQ(packs.FindSlot(17), 3);

    packs.RemovePack(1);
    // If slot 1 became empty here, a search for 9 would stop at it and miss slot 2. The freed mark
    // tells the search to go on.
    EXPECT_EQ(SlotId(packs, 1), AIPackRegistry::kFreedSlot) << "slot 2 is taken: the slot stays freed";
    EXPECT_EQ(packs.GetMemberCount(1), 0);
    EXPECT_EQ(packs.FindSlot(9), 2);
    EXPECT_EQ(packs.FindMember(9, 20), 0);
    EXPECT_EQ(packs.FindSlot(17), 3);
    // The search for 25 remembers freed slot 1, passes 2 and 3 in case the pack is further on, and
    // ends at empty slot 4. FindSlot therefore also returns a slot for a pack that is not there.
    EXPECT_EQ(packs.FindSlot(25), 1) << "a new pack takes the first freed slot of its search";
    packs.AddMember(25, 40);
    EXPECT_EQ(SlotId(packs, 1), 25);
    EXPECT_EQ(packs.FindSlot(9), 2);
}

TEST(AIPackRegistryTest, RemovingAPackBeforeAnEmptySlotEmptiesTheFreedRun)
{
    AIPackRegistry packs;
    packs.AddMember(1, 10);
    packs.AddMember(9, 20);
    packs.AddMember(17, 30);
    packs.RemovePack(1);
    packs.RemovePack(9);
    EXPECT_EQ(SlotId(packs, 1), AIPackRegistry::kFreedSlot);
    EXPECT_EQ(SlotId(packs, 2), AIPackRegistry::kFreedSlot);
    // Slot 4 after it is empty, so no search needs to pass slot 3 any more. It becomes empty, and
    // by the same reasoning so do the freed slots 2 and 1 before it.
    packs.RemovePack(17);
    for (int32_t slot : {1, 2, 3}) EXPECT_EQ(SlotId(packs, slot), AIPackRegistry::kEmptySlot) << slot;
}

TEST(AIPackRegistryTest, ARunOfFreedSlotsWrapsRoundTheTable)
{
    AIPackRegistry packs;
    // Slots 7, 0 and 1 hold packs whose home is 7.
    for (int32_t id : {7, 15, 23}) packs.AddMember(id, id);
    EXPECT_EQ(packs.FindSlot(23), 1);
    packs.RemovePack(7);
    packs.RemovePack(15);
    // Pack 23 sits in slot 1 with empty slot 2 after it. The clean-up walks back through slot 0
    // and has to step from there to slot 7.
    packs.RemovePack(23);
    for (int32_t slot : {7, 0, 1}) EXPECT_EQ(SlotId(packs, slot), AIPackRegistry::kEmptySlot) << slot;
}

TEST(AIPackRegistryTest, WhenEveryPackIsGoneEveryFreedSlotEmpties)
{
    AIPackRegistry packs;
    // Ids 0 to 7 each land in their own home slot and fill the table.
    for (int32_t id = 0; id < AIPackRegistry::kSlots; ++id) packs.AddMember(id, id);
    EXPECT_EQ(packs.FindSlot(8), -1) << "a full table has no slot for a new pack";
    for (int32_t id = 0; id < AIPackRegistry::kSlots - 1; ++id) packs.RemovePack(id);
    EXPECT_EQ(SlotId(packs, 0), AIPackRegistry::kFreedSlot);
    // The slot after 7 is slot 0, which is freed and not empty, so the rule about an empty
    // neighbour does not apply. The slots empty because no pack is left.
    packs.RemovePack(7);
    for (int32_t slot = 0; slot < AIPackRegistry::kSlots; ++slot)
        EXPECT_EQ(SlotId(packs, slot), AIPackRegistry::kEmptySlot) << slot;
}

TEST(AIPackRegistryTest, MembersKeepTheirOrderAndTheThirtyThirdIsIgnored)
{
    AIPackRegistry packs;
    // This adds members 100 to 132, which is 33 of them. Member 131 takes the last place, 31, and
    // 132 is dropped.
    for (int32_t member = 0; member < AIPackRegistry::kMaxMembers + 1; ++member) packs.AddMember(4, 100 + member);
    EXPECT_EQ(packs.GetMemberCount(4), 32);
    EXPECT_EQ(packs.FindMember(4, 131), 31);
    EXPECT_EQ(packs.FindMember(4, 132), -1);
    packs.RemoveMember(4, 101);
    EXPECT_EQ(packs.GetMemberCount(4), 31);
    EXPECT_EQ(packs.FindMember(4, 100), 0);
    EXPECT_EQ(packs.FindMember(4, 102), 1) << "later members move down one place";
    EXPECT_EQ(packs.FindMember(4, 101), -1);
    packs.RemoveMember(4, 999);
    EXPECT_EQ(packs.GetMemberCount(4), 31);
    EXPECT_EQ(packs.FindMember(5, 100), -1) << "no such pack";
}

TEST(AIPackRegistryTest, TheLastMemberTakesThePackWithIt)
{
    AIPackRegistry packs;
    packs.AddMember(3, 7);
    // The step makes the change from AddMember visible, so the check after the removal starts from
    // a pack that did show one.
    packs.AdvanceTime();
    EXPECT_TRUE(packs.WasChanged(3));
    packs.RemoveMember(3, 7);
    EXPECT_EQ(packs.GetMemberCount(3), 0);
    // The pack is gone, and 3 is the slot a new pack with this id would take. GetMemberCount is
    // what tells whether the pack exists.
    EXPECT_EQ(packs.FindSlot(3), 3);
    EXPECT_EQ(SlotId(packs, 3), AIPackRegistry::kEmptySlot);
    packs.AdvanceTime();
    EXPECT_FALSE(packs.WasChanged(3));
}

TEST(AIPackRegistryTest, AChangeShowsDuringTheNextStepOnly)
{
    AIPackRegistry packs;
    packs.AddMember(2, 1);
    struct Step {
        bool change_before;
        bool changed;
    } const steps[] = {{false, true}, {false, false}, {true, true}, {false, false}};
    // A change is held back until the next AdvanceTime, so whoever asks during a step gets the
    // same answer throughout it.
    EXPECT_FALSE(packs.WasChanged(2)) << "not during the step of the change";
    for (const Step& step : steps) {
        // The change comes before the step in its row, so the third row shows it at once and the
        // fourth shows it gone.
        if (step.change_before) packs.AddMember(2, 5);
        packs.AdvanceTime();
        EXPECT_EQ(packs.WasChanged(2), step.changed);
    }
}

TEST(AIPackRegistryTest, NegativeIdsUseTheLowThreeBitsAndTheSentinelsAreNoPacks)
{
    AIPackRegistry packs;
    packs.AddMember(-3, 11);
    // In two's complement -3 ends in the bits 101, which is 5, while the % operator would give -3.
    // -11 ends in 101 too, so it moves on to slot 6.
    EXPECT_EQ(packs.FindSlot(-3), 5);
    EXPECT_EQ(packs.GetMemberCount(-3), 1);
    EXPECT_EQ(packs.FindMember(-3, 11), 0);
    packs.AddMember(-11, 12);
    EXPECT_EQ(packs.FindSlot(-11), 6);
    packs.RemovePack(-3);
    // Pack -11 is still found past slot 5, which pack -3 has just left.
    EXPECT_EQ(packs.GetMemberCount(-11), 1);

    // A sentinel used as an id would compare equal to the marker in an unused slot, so it has to
    // be turned away before the search.
    for (int32_t sentinel : {AIPackRegistry::kEmptySlot, AIPackRegistry::kFreedSlot}) {
        packs.AddMember(sentinel, 1);
        EXPECT_EQ(packs.FindSlot(sentinel), -1) << sentinel;
        EXPECT_EQ(packs.GetMemberCount(sentinel), 0) << sentinel;
        EXPECT_EQ(packs.FindMember(sentinel, 1), -1) << sentinel;
    }
    // Only pack -11 in slot 6 holds a member: the sentinels claimed nothing.
    for (int32_t slot = 0; slot < AIPackRegistry::kSlots; ++slot)
        EXPECT_EQ(packs.GetSlot(slot).count, slot == 6 ? 1 : 0) << slot;
    // Reset drops the remaining pack without any RemovePack call.
    packs.Reset();
    EXPECT_EQ(packs.GetMemberCount(-11), 0);
}

}  // namespace
