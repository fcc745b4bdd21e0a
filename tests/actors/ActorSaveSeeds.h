// ActorSaveSeeds: saved records of the actor's save-state block (after the base actor's) for the
// save-state tests and the seeds of the fuzz target (fuzz/corpus/actor_state/, each an encoded
// SavedPart): a standing soldier, a dead one, and a crouching player with its camera and a special
// camera playing.
#pragma once

#include <vector>

#include "actors/ActorServiceDoubles.h"
#include "support/SavedPart.h"
#include "support/TestSupport.h"

namespace tvk::test {

inline constexpr const char* kSeedCameraAnimation = "anims\\seed_cam.ani";

struct ActorSaveSeed {
    NamedInput input;
    int32_t kind;  // the control kind of the actor that saved it
};

// The actor the fuzz target and the tests load a record into: of the kind, with a controller
// double that crouches and keeps its capsule in.
inline ProbedActor* AddLoadingActor(ActorTestWorld& fixture, int32_t kind)
{
    ProbedActor* actor = AddProbedActor(fixture, 1, kind);
    PlayerControllerDouble* controller = GiveControllerDouble(*actor);
    controller->movement = 3;
    controller->second_movement = 0;
    return actor;
}

inline std::vector<ActorSaveSeed> ActorSaveBlockSeeds()
{
    std::vector<ActorSaveSeed> seeds;
    struct Kind {
        const char* name;
        int32_t kind;
        bool dead;
    } kinds[] = {{"soldier.bin", INPUT_AI, false}, {"dead_soldier.bin", INPUT_AI, true}, {"player.bin", INPUT_LOCAL_PLAYER, false}};
    for (const Kind& kind : kinds) {
        WeaponLinkDouble weapons;
        weapons.hands_animation = kSeedCameraAnimation;
        ActorTestWorld fixture;
        ProbedActor* actor = AddProbedActor(fixture, 1, kind.kind);
        PlayerControllerDouble* controller = GiveControllerDouble(*actor);
        controller->capsule_in = true;
        controller->special_camera = true;
        actor->SetHidden(false);
        actor->SetDestroyed(kind.dead);
        actor->m_hurt_timer = 0.5f;
        actor->SetTeamID(1);
        const SavedPart part = SavePart([&](scStream& stream) { return actor->SaveState(stream); });
        seeds.push_back({{kind.name, EncodeSavedPart(part)}, kind.kind});
    }
    return seeds;
}

}  // namespace tvk::test
