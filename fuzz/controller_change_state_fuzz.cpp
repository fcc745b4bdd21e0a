// Takes arbitrary bytes (up to the first NUL) as the text of a script's state request: the names
// are applied to a state, and the request goes to the controller of a standing soldier, which then
// advances a frame.
#include <string>

#include "controllers/ArmedFixture.h"
#include "controllers/ChangeStateTextSeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    uint8_t state[AAS_COUNT] = {0, 255, 0, 0, 0, 255, 255};
    csControllerActor::ApplyStateNames(text.c_str(), state);
    tvk::test::ArmedFixture fixture;
    Actor* actor = fixture.AddHuman(1);
    csControllerActor& controller = tvk::test::ArmedFixture::Of(*actor);
    controller.scChangeState(text.c_str(), false);
    tvk::test::ArmedFixture::Frame(*actor);
    return 0;
}
