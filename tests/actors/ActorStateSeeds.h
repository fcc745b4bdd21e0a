// ActorStateSeeds: saved records of the test actor (the base actor's block and its special
// animation) for the save-state tests and the seeds of the fuzz target (fuzz/corpus/base_actor_state/,
// each an encoded SavedPart).
#pragma once

#include <memory>
#include <vector>

#include "actors/ActorTestWorld.h"
#include "support/SavedPart.h"
#include "support/TestSupport.h"

namespace tvk::test {

inline constexpr int32_t kSeedSpecialIndex = 0x10002;
inline constexpr const char* kSeedSpecialName = "anims\\wave.ani";

// A controller that knows the seeds' special animation, given to the actor.
inline RecordingController* GiveSeedController(TestActor& actor)
{
    auto* controller = new RecordingController();
    controller->specials[kSeedSpecialName] = {kSeedSpecialIndex, 3.0f};
    actor.SetControllerActor(controller);
    return controller;
}

// The actor's whole record (its state and its special animation).
inline SavedPart SaveActorRecord(TestActor& actor)
{
    return SavePart([&](scStream& stream) { return actor.SaveState(stream); });
}

inline bool LoadActorRecord(const SavedPart& part, TestActor& actor)
{
    return LoadPart(part, [&](scStream& stream) { return actor.LoadState(stream); });
}

inline std::vector<NamedInput> BaseActorStateSeeds()
{
    std::vector<NamedInput> seeds;
    struct Seed {
        const char* name;
        bool playing;
        bool instance_flag;
        bool load_resources;
    } kinds[] = {{"plain.bin", false, false, false}, {"special.bin", true, false, true}, {"special_instance.bin", true, true, true}};
    for (const Seed& kind : kinds) {
        ActorTestWorld fixture;
        TestActor* actor = fixture.AddActor(1);
        RecordingController* controller = GiveSeedController(*actor);
        actor->SetLoadResources(kind.load_resources);
        if (kind.playing) {
            ActorController::SpecialAnimState state;
            state.index = kSeedSpecialIndex;
            state.instance_flag = kind.instance_flag;
            state.time = 0.5f;
            state.speed = 1.5f;
            state.end_value = 0.25f;
            controller->playing = std::make_unique<ActorController::SpecialAnimState>(state);
            controller->special_flag = true;
        }
        seeds.push_back({kind.name, EncodeSavedPart(SaveActorRecord(*actor))});
    }
    return seeds;
}

}  // namespace tvk::test
