// Reads arbitrary bytes as a level file whose first "Object" chunk is an animal's level record,
// then places the animal in a world and initialises, advances and saves it.
#include "actors/ActorTestWorld.h"
#include "actors/AnimalRecordSeeds.h"
#include "foundation/scStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::ActorTestWorld fixture;
    auto* animal = static_cast<Animal*>(Animal::createNew());
    if (tvk::test::LoadPlacedRecordFile(*animal, data, size) != 0) {
        delete animal;
        Animal::ResetAnimalStatics();
        return 0;
    }
    fixture.world.AddObjectToWorld(animal, true);
    animal->LoadPhase2();
    animal->Initialize();
    animal->AdvanceTime(0.1f);
    animal->AfterAdvanceTime();
    uint8_t buffer[4096];
    scStream stream;
    stream.Initialize(buffer, int(sizeof buffer), 0);
    animal->SaveState(stream);
    Animal::ResetAnimalStatics();
    return 0;
}
