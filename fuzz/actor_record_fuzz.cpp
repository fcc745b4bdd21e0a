// Reads arbitrary bytes as a level file whose first "Object" chunk is an actor's level record,
// then places the actor in a world, settles its weapon and initialises and advances it.
#include "actors/ActorRecordSeeds.h"
#include "actors/ActorTestWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::ActorTestWorld fixture;
    auto* actor = static_cast<Actor*>(Actor::createNew());
    if (tvk::test::LoadPlacedRecordFile(*actor, data, size) != 0) {
        delete actor;
        return 0;
    }
    fixture.world.AddObjectToWorld(actor, true);
    actor->LoadPhase2();
    actor->Initialize();
    actor->AdvanceTime(0.1f);
    actor->AfterAdvanceTime();
    return 0;
}
