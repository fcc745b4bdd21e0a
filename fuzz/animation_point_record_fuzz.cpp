// Fuzz target: arbitrary bytes as an animation point's level record; a point that loads is then
// asked for its animation and state request, saved and loaded back as the world's save does.
#include "ai/behaviour/AIAnimationPoint.h"
#include "ai/behaviour/PointRecordFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return tvk::test::FuzzPointRecord<AIAnimationPoint>(data, size, [](AIAnimationPoint& point) {
        point.GetAnimationName();
        point.GetAnimationID();
        point.IsAnimationLoaded();
        sChangeStateStruct request;
        point.FillStateStruct(&request);
        point.GetRandomActionPos(nullptr, nullptr, true, true);
    });
}
