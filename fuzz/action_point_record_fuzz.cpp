// Fuzz target: arbitrary bytes as an action point's level record; a point that loads is then
// asked for its animation and event answers, saved and loaded back as the world's save does.
#include "ai/behaviour/AIActionPoint.h"
#include "ai/behaviour/PointRecordFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return tvk::test::FuzzPointRecord<AIActionPoint>(data, size, [](AIActionPoint& point) {
        point.GetAnimationName();
        point.IsAnimationLoaded();
        point.GetAnimXMLFileName();
        for (uint8_t kind = 0; kind < 64; ++kind) point.GetEventHandling(kind);
        point.GetRandomActionPos(nullptr, nullptr, true, true);
    });
}
