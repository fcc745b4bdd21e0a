// Fuzz target: arbitrary bytes as a placed cover's level record; a cover that loads gets its
// bounds, is judged against enemies around it, saved and loaded back as the world's save does.
#include "ai/behaviour/PointRecordSeeds.h"
#include "support/SavedPart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::ObjectStatics statics;
    AICoverStatic cover;
    if (tvk::test::LoadPlacedRecordFile(cover, data, size) != 0) return 0;
    cover.Initialize();
    cover.LoadPhase2();
    for (float x : {-30.0f, 0.0f, 7.0f})
        for (float z : {-30.0f, 0.0f, 5.0f, 40.0f}) cover.CheckValidity(VECTOR3(x, 0.0f, z));
    cover.GetRandomAttackPos(nullptr, false, true, true);
    bool saved = false;
    const tvk::test::SavedPart part =
        tvk::test::SavePart([&](scStream& stream) { return cover.SaveState(stream); }, &saved);
    AICoverStatic back;
    if (saved) tvk::test::LoadPart(part, [&](scStream& stream) { return back.LoadState(stream); });
    return 0;
}
