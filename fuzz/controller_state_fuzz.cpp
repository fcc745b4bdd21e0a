// Loads arbitrary bytes (an encoded saved part) as the save block of an actor controller, into an
// armed soldier, then advances the actor's controller and mixer a frame.
#include "controllers/ControllerSaveSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::SavedPart part;
    if (!tvk::test::DecodeSavedPart(data, size, part)) return 0;
    tvk::test::ArmedFixture fixture;
    tvk::test::InventoryDouble inventory;
    Actor* actor = fixture.AddHuman(1);
    csControllerActor& controller = tvk::test::ArmedFixture::Of(*actor);
    if (tvk::test::LoadPart(part, [&](scStream& stream) { return controller.LoadState(stream); })) {
        actor->GetAnimationMixer()->AdvanceTime(1.0f / 30.0f);
        controller.AdvanceTime(1.0f / 30.0f);
        controller.AfterAdvanceTime();
    }
    return 0;
}
