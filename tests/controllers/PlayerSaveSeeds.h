// PlayerSaveSeeds: saved blocks of the player controller for the save tests and the seeds of the
// fuzz target (fuzz/corpus/player_state/, each an encoded SavedPart): a player standing with every
// ability on, and one looking up and aside with the quick turn and the horizontal look switched off.
#pragma once

#include <vector>

#include "controllers/PlayerControllerFixture.h"
#include "support/SavedPart.h"
#include "support/TestSupport.h"

namespace tvk::test {

inline SavedPart SavePlayerBlock(csControllerActorPlayer& player)
{
    return SavePart([&](scStream& stream) { return player.SaveState(stream); });
}

inline std::vector<NamedInput> PlayerSaveSeeds()
{
    std::vector<NamedInput> seeds;
    {
        PlayerControllerFixture fixture;
        ScriptedPlayer& player = fixture.AddPlayer(VECTOR3(1.0f, 0.0f, 2.0f));
        fixture.Step(2);
        seeds.push_back({"standing.bin", EncodeSavedPart(SavePlayerBlock(player))});
    }
    {
        PlayerControllerFixture fixture;
        ScriptedPlayer& player = fixture.AddPlayer(VECTOR3(-2.0f, 0.0f, 3.0f));
        fixture.Step(2);
        player.SetCameraRotation(VECTOR3(0.3f, 1.25f, 0.0f));
        player.DisableTurn180();
        player.DisableLookX();
        seeds.push_back({"abilities_off.bin", EncodeSavedPart(SavePlayerBlock(player))});
    }
    return seeds;
}

}  // namespace tvk::test
