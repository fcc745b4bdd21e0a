// Fuzz target: arbitrary bytes as an XML document whose "controller" elements (the root itself, or
// within the sections below it, as the player template holds them) go to the controller of a
// local player, which then runs a few frames with its movement keys held: the camera, sprint,
// hunter-sense and detection values it took are used by the frame and the step noise.
#include <string_view>

#include "controllers/ControllerSections.h"
#include "controllers/PlayerControllerFixture.h"
#include "files/XMLClass.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XMLClass document;
    if (document.Read(std::string_view(reinterpret_cast<const char*>(data), size), 0) != 0) return 0;
    tvk::test::PlayerControllerFixture fixture;
    tvk::test::ScriptedPlayer& player = fixture.AddPlayer();
    tvk::test::ParseControllerSections(player, document);
    player.held = {"Forward", "Sprint", "LeanLeft"};
    player.pressed = {"Crouch"};
    fixture.Step(3);
    player.GetDetectionParameterForCurrentStage();
    player.MakeStepNoise();
    return 0;
}
