// Fuzz target: arbitrary bytes (an encoded saved part) as the saved state of a placed cover, whose
// user may be the one AI-driven character the target holds; a cover that loads is then updated,
// given commands, judged against enemies and saved again.
#include "ai/behaviour/AICoverPoint.h"
#include "ai/behaviour/PointStateFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return tvk::test::FuzzPointState<AICoverStatic>(
        data, size, [](AICoverStatic& cover) { cover.setAttacks(0xFFFFu); },
        [](AICoverStatic& cover) {
            cover.Shoot();
            cover.Reload();
            cover.LookShort();
            for (int i = 0; i < 4; ++i) cover.AdvanceTime(1.0f / 30.0f);
            cover.CheckValidity(VECTOR3(0.0f, 0.0f, 10.0f));
            cover.GetRandomAttackPos(nullptr, true, true, false);
            cover.GetInfluence(cover.GetInfluence(0));
            cover.IsFinished();
        });
}
