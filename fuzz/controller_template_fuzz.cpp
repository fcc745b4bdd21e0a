// Fuzz target: arbitrary bytes as an XML document whose "controller" elements (the root itself, or
// within the sections below it, as an actor template holds them) go to the AI controller of a
// soldier, which then walks a few frames: key-binding sets are looked up, phantom rays cast, bot
// speeds and the close fight's values taken.
#include <string_view>

#include "controllers/AIControllerFixture.h"
#include "controllers/ControllerSections.h"
#include "files/XMLClass.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XMLClass document;
    if (document.Read(std::string_view(reinterpret_cast<const char*>(data), size), 0) != 0) return 0;
    tvk::test::AIControllerFixture fixture;
    Actor* actor = fixture.AddActor(1);
    csControllerActorAI& controller = tvk::test::AIControllerFixture::Controller(*actor);
    tvk::test::ParseControllerSections(controller, document);
    controller.Move(MT_WALK, MDT_FORWARD, 255);
    fixture.Advance(*actor, 3);
    return 0;
}
