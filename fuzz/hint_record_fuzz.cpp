// Fuzz target: arbitrary bytes as a hint point's level record, which is then initialised and its
// ray-cast result cycled as the AI entities do.
#include "ai/behaviour/HintRecordSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::ObjectStatics statics;
    AIHintPoint point;
    if (tvk::test::LoadPlacedRecordFile(point, data, size) != 0) return 0;
    point.Initialize();
    point.SetRaycastNeedCheck();
    point.AdvanceTime(0.5f);
    uint8_t result = 0;
    if (point.GetRaycastResult(&result) > 0.25f && point.GetHintPointType() == AIHPT_RANGED) point.SetRaycastResult(1);
    point.Reset();
    return 0;
}
