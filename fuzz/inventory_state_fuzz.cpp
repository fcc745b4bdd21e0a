// Fuzz target: arbitrary bytes (an encoded saved part) as a stored inventory record, as the save
// block of a player's and of a bot's inventory, and as a recharge station's entries. What loads
// saves again.
#include <vector>

#include "actors/Actor.h"
#include "foundation/scStream.h"
#include "objects/ControllableObject.h"
#include "support/LevelFixture.h"
#include "support/SavedPart.h"
#include "weapons/wsGSInventory.h"
#include "weapons/wsInventory.h"
#include "weapons/wsRechargeStation.h"

namespace {

void Require(bool condition)
{
    if (!condition) __builtin_trap();
}

// A load that succeeded must write again into a stream with room for what it read.
template <typename Save>
void SavesAgain(size_t size, Save save)
{
    std::vector<uint8_t> buffer(size * 4 + 4096);
    scStream stream;
    stream.Initialize(buffer.data(), int(buffer.size()), 0);
    Require(save(stream));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::SavedPart part;
    if (!tvk::test::DecodeSavedPart(data, size, part)) return 0;
    tvk::test::ObjectStatics statics;

    wsGSInventory record;
    if (tvk::test::LoadPart(part, [&](scStream& stream) { return record.Load(&stream); }))
        SavesAgain(size, [&](scStream& stream) { return record.Save(&stream); });

    for (int32_t input : {int32_t(INPUT_LOCAL_PLAYER), int32_t(INPUT_AI)}) {
        Actor owner;
        owner.setInputType(input);
        wsInventory inventory;
        inventory.SetOwner(&owner);
        if (tvk::test::LoadPart(part, [&](scStream& stream) { return inventory.LoadState(stream); }))
            SavesAgain(size, [&](scStream& stream) { return inventory.SaveState(stream); });
    }
    wsInventory::ResetStatics();

    wsRechargeStation station;
    if (tvk::test::LoadPart(part, [&](scStream& stream) { return station.LoadEntries(stream); }))
        SavesAgain(size, [&](scStream& stream) { return station.SaveEntries(stream); });
    return 0;
}
