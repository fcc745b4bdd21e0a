// Loads arbitrary bytes (an encoded saved part) as the saved record of an actor, into a soldier and
// into a local player, then advances each actor that took it.
#include "actors/ActorSaveSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::SavedPart part;
    if (!tvk::test::DecodeSavedPart(data, size, part)) return 0;
    for (int32_t kind : {INPUT_AI, INPUT_LOCAL_PLAYER}) {
        tvk::test::ActorTestWorld fixture;
        tvk::test::ProbedActor* actor = tvk::test::AddLoadingActor(fixture, kind);
        if (tvk::test::LoadPart(part, [&](scStream& stream) { return actor->LoadState(stream); }))
            actor->AdvanceTime(0.1f);
    }
    return 0;
}
