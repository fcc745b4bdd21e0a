// Fuzz target: arbitrary bytes as a placed cover's level record; a cover that loads gets its
// bounds, is judged against enemies around it, saved and loaded back as the world's save does.
#include "ai/behaviour/AICoverPoint.h"
#include "ai/behaviour/PointRecordFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return tvk::test::FuzzPointRecord<AICoverStatic>(data, size, [](AICoverStatic& cover) {
        cover.LoadPhase2();
        for (float x : {-30.0f, 0.0f, 7.0f})
            for (float z : {-30.0f, 0.0f, 5.0f, 40.0f}) cover.CheckValidity(VECTOR3(x, 0.0f, z));
        cover.GetRandomAttackPos(nullptr, false, true, true);
    });
}
