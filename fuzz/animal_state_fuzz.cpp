// Loads arbitrary bytes (an encoded saved part) as the saved block of an animal that knows the
// seeds' item, then advances the animal that took it.
#include "actors/AnimalSaveSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvk::test::SavedPart part;
    if (!tvk::test::DecodeSavedPart(data, size, part)) return 0;
    tvk::test::AnimalHostDouble host;
    host.known_items[tvk::test::kSeedItem] = 1;
    tvk::test::ActorTestWorld fixture;
    tvk::test::ProbedAnimal* animal = tvk::test::AddSeedAnimal(fixture, 1, host);
    if (tvk::test::LoadPart(part, [&](scStream& stream) { return animal->LoadState(stream); })) animal->AdvanceTime(0.1f);
    Animal::ResetAnimalStatics();
    return 0;
}
