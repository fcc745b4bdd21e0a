// Loads arbitrary bytes as the saved block of a hunter-sense point (the first byte names the
// class, the rest is an encoded saved part), then advances the point with the player on it and
// saves it again.
#include "gameplay/objects/HunterSenseFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    tvk::test::SavedPart part;
    if (!tvk::test::DecodeSavedPart(data + 1, size - 1, part)) return 0;
    tvk::test::HunterSenseWorld w;
    std::unique_ptr<BaseObject> point = tvk::test::MakeHunterSensePoint(data[0]);
    if (!point) return 0;
    if (tvk::test::LoadPart(part, [&](scStream& stream) { return point->LoadState(stream); })) {
        point->Activate();
        point->AdvanceTime(0.1f);
        point->Deactivate();
        tvk::test::SavePart([&](scStream& stream) { return point->SaveState(stream); });
    }
    CoverScoring::ResetStatics();
    HSCheckPoint::ResetStatics();
    return 0;
}
