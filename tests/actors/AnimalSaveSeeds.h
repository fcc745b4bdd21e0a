// AnimalSaveSeeds: saved records of the animal's save-state block for the tests and the seeds of
// the fuzz target (fuzz/corpus/animal_state/, each an encoded SavedPart): a standing deer, a dead
// one, and a hidden one whose dropped item was not picked up.
#pragma once

#include <vector>

#include "actors/ActorTestWorld.h"
#include "actors/AnimalDoubles.h"
#include "foundation/scStream.h"
#include "support/SavedPart.h"
#include "support/TestSupport.h"

namespace tvk::test {

inline constexpr const char* kSeedItem = "Skull";

// A visible AI animal in the world (which owns it), knowing the seeds' item template when the
// host does.
inline ProbedAnimal* AddSeedAnimal(ActorTestWorld& fixture, uint32_t id, AnimalHostDouble& host)
{
    auto* animal = new ProbedAnimal();
    animal->SetID(id);
    animal->setInputType(INPUT_AI);
    animal->SetTeamID(TEAM_NEUTRAL_ENEMY);
    fixture.world.AddObjectToWorld(animal, true);
    animal->SetHidden(false);
    if (void* item = host.CreateItemTemplate(kSeedItem)) animal->SetItemTemplate(item);
    return animal;
}

inline std::vector<NamedInput> AnimalSaveBlockSeeds()
{
    std::vector<NamedInput> seeds;
    struct Kind {
        const char* name;
        bool dead;
        bool dropped;
    } kinds[] = {{"deer.bin", false, false}, {"dead_deer.bin", true, false}, {"dropped_item.bin", true, true}};
    for (const Kind& kind : kinds) {
        AnimalHostDouble host;
        host.known_items[kSeedItem] = 1;
        ActorTestWorld fixture;
        ProbedAnimal* animal = AddSeedAnimal(fixture, 1, host);
        animal->SetInvincible(!kind.dead);
        if (kind.dead) animal->SetDestroyed(true);
        if (kind.dropped) animal->HideAndDrop();
        bool ok = false;
        const SavedPart part = SavePart([&](scStream& stream) { return animal->SaveState(stream); }, &ok);
        if (ok) seeds.push_back({kind.name, EncodeSavedPart(part)});
    }
    return seeds;
}

}  // namespace tvk::test
