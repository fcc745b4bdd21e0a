// Fuzz target: arbitrary bytes as the saved states of a shot trigger, a spline and a track object
// (SavedPart.h's encoding), loaded in that order; what loaded then advances a frame and saves again.
#include "foundation/scStream.h"
#include "support/LevelFixture.h"
#include "support/PathStates.h"
#include "support/SavedPart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::SavedPart part;
    if (!tvk::test::DecodeSavedPart(data, size, part)) return 0;
    tvk::test::ObjectStatics statics;
    TrackObject::ResetStatics();
    {
        tvk::test::PathStateObjects objects;
        if (tvk::test::LoadPart(part, [&](scStream& stream) { return objects.Load(stream); })) {
            objects.intro.AdvanceTime(1.0f / 30.0f);
            objects.tour.AdvanceTime(1.0f / 30.0f);
            (void)tvk::test::SavePart([&](scStream& stream) { return objects.Save(stream); });
        }
        objects.intro.Deactivate();
    }
    TrackObject::ResetStatics();
    return 0;
}
