// Loads arbitrary bytes (an encoded saved part) as the saved record of a base actor with its
// special animation, then replays that animation and advances the actor.
#include "actors/ActorStateSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::SavedPart part;
    if (!tvk::test::DecodeSavedPart(data, size, part)) return 0;
    tvk::test::ActorTestWorld fixture;
    tvk::test::TestActor* actor = fixture.AddActor(1);
    tvk::test::GiveSeedController(*actor);
    if (tvk::test::LoadActorRecord(part, *actor)) {
        actor->PlaySpecialAnimGameState();
        actor->AdvanceTime(0.1f);
    }
    return 0;
}
