// Loads arbitrary bytes (an encoded saved part) as the AI manager's save block on the lattice, then
// saves the manager again and advances it a step.
#include "ai/behaviour/AIManagerFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::SavedPart part;
    if (!tvk::test::DecodeSavedPart(data, size, part)) return 0;
    tvk::test::AIManagerRig rig;
    if (tvk::test::LoadAIBlock(rig.ai, part)) {
        tvk::test::SaveAIBlock(rig.ai);
        rig.ai.AdvanceTime(0.1f);
    }
    return 0;
}
