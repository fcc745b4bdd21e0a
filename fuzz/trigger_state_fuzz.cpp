// Loads arbitrary bytes as the saved state of a controllable object inside a box trigger, a radial
// trigger and a damage zone (the frame of HitFixtures.h), then lets the object check its triggers.
#include "support/HitFixtures.h"
#include "support/LevelFixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::ObjectStatics statics;
    tvk::test::TriggerScene scene;
    if (scene.Load(data, size)) scene.walker->AdvanceTime(0.1f);
    return 0;
}
