// Fuzz target: arbitrary bytes as an action point's level record; a point that loads is then
// asked for its animation and event answers, saved and loaded back as the world's save does.
#include "ai/behaviour/PointRecordSeeds.h"
#include "support/SavedPart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::ObjectStatics statics;
    AIActionPoint point;
    if (tvk::test::LoadPlacedRecordFile(point, data, size) != 0) return 0;
    point.Initialize();
    point.GetAnimationName();
    point.IsAnimationLoaded();
    point.GetAnimXMLFileName();
    for (uint8_t kind = 0; kind < 64; ++kind) point.GetEventHandling(kind);
    point.GetRandomActionPos(nullptr, nullptr, true, true);
    bool saved = false;
    const tvk::test::SavedPart part =
        tvk::test::SavePart([&](scStream& stream) { return point.SaveState(stream); }, &saved);
    AIActionPoint back;
    if (saved) tvk::test::LoadPart(part, [&](scStream& stream) { return back.LoadState(stream); });
    return 0;
}
