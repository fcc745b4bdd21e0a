// ControllerSaveSeeds: saved blocks of the actor controller for the save tests and the seeds of the
// fuzz target (fuzz/corpus/controller_state/, each an encoded SavedPart): a standing soldier, a
// crouched one walking backwards, and one aiming and looking ahead.
#pragma once

#include <vector>

#include "controllers/ArmedFixture.h"
#include "support/SavedPart.h"
#include "support/TestSupport.h"

namespace tvk::test {

// The saved block of a controller (the script object's step and the block).
inline SavedPart SaveControllerBlock(csControllerActor& controller)
{
    return SavePart([&](scStream& stream) { return controller.SaveState(stream); });
}

inline std::vector<NamedInput> ControllerSaveSeeds()
{
    std::vector<NamedInput> seeds;
    {
        ArmedFixture fixture;
        WalkingController& c = ArmedFixture::Of(*fixture.AddHuman(1));
        c.SetPositionAndYaw(VECTOR3(1.0f, 0.0f, 2.0f), 0.5f, true, true);
        seeds.push_back({"standing.bin", EncodeSavedPart(SaveControllerBlock(c))});
    }
    {
        ArmedFixture fixture;
        WalkingController& c = ArmedFixture::Of(*fixture.AddHuman(1));
        c.ChangeStage(ST_CROUCH);
        c.Move(MT_WALK, MDT_BACKWARD, 255);
        seeds.push_back({"crouch_walk.bin", EncodeSavedPart(SaveControllerBlock(c))});
    }
    {
        ArmedFixture fixture;
        InventoryDouble inventory;
        WalkingController& c = ArmedFixture::Of(*fixture.AddHuman(1));
        c.StartAim(AT_AIM);
        const VECTOR3 ahead(0.5f, 1.0f, 8.0f);
        c.AimTo(&ahead, nullptr);
        c.LookAt(ahead);
        seeds.push_back({"aiming.bin", EncodeSavedPart(SaveControllerBlock(c))});
    }
    return seeds;
}

}  // namespace tvk::test
