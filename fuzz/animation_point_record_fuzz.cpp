// Fuzz target: arbitrary bytes as an animation point's level record; a point that loads is then
// asked for its animation and state request, saved and loaded back as the world's save does.
#include "ai/behaviour/AnimationPointSeeds.h"
#include "support/SavedPart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::ObjectStatics statics;
    AIAnimationPoint point;
    if (tvk::test::LoadPlacedRecordFile(point, data, size) != 0) return 0;
    point.Initialize();
    point.GetAnimationName();
    point.GetAnimationID();
    point.IsAnimationLoaded();
    sChangeStateStruct request;
    point.FillStateStruct(&request);
    point.GetRandomActionPos(nullptr, nullptr, true, true);
    bool saved = false;
    const tvk::test::SavedPart part =
        tvk::test::SavePart([&](scStream& stream) { return point.SaveState(stream); }, &saved);
    AIAnimationPoint back;
    if (saved) tvk::test::LoadPart(part, [&](scStream& stream) { return back.LoadState(stream); });
    return 0;
}
