// Loads arbitrary bytes (an encoded saved part) as the save block of a player controller, then
// advances the player a frame.
#include "controllers/PlayerSaveSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::SavedPart part;
    if (!tvk::test::DecodeSavedPart(data, size, part)) return 0;
    tvk::test::PlayerControllerFixture fixture;
    csControllerActorPlayer& player = fixture.AddPlayer();
    if (tvk::test::LoadPart(part, [&](scStream& stream) { return player.LoadState(stream); })) fixture.Step(1);
    return 0;
}
