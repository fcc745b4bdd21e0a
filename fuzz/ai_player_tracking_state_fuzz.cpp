// Fuzz target: arbitrary bytes (an encoded saved part) as the AI's player-tracking block, then
// sampled and measured as the AI's steps would.
#include "ai/behaviour/AIPlayerTracking.h"
#include "support/SavedPart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::SavedPart part;
    if (!tvk::test::DecodeSavedPart(data, size, part)) return 0;
    AIPlayerTracking tracking;
    tracking.Initialize();
    if (!tvk::test::LoadPart(part, [&](scStream& stream) { return tracking.LoadState(stream); })) return 0;
    for (int i = 0; i < 3; ++i) tracking.AdvanceTime(0.25f);
    tracking.PlayerUpdatePathLen();
    VECTOR3 mean;
    tracking.GetAvgPlayerPos(&mean);
    tracking.GetAvgPlayerDir(&mean);
    tracking.PlayerAttackers_Dec();
    return 0;
}
