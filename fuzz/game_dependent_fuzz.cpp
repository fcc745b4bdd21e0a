// Loads arbitrary bytes as the title's block of a checkpoint ("GameDependent": the shared
// generator's state, then the actors' motion list) into a world of armed soldiers that carry the
// ids of the demo woods' player, a deer, a wolf and a soldier, so that the motion records of a
// woods save reach their actors. The checkpoint is then reported loaded (or, when the block is
// refused or not read whole, the level begun afresh), every actor steps twice with the physics
// world, taking a record it was handed, and the block is saved again.
#include <vector>

#include "GameDependent_Talvek.h"
#include "controllers/ArmedFixture.h"
#include "foundation/RndGen.h"
#include "foundation/scStream.h"
#include "support/SavedPart.h"

namespace {

// The world is made once: making it costs about a second, many times the steps of an input.
struct Woods {
    Woods()
    {
        for (const uint32_t id : {100u, 110u, 120u, 230u}) actors.push_back(fixture.AddHuman(id));
    }
    tvk::test::ArmedFixture fixture;
    tvk::test::InventoryDouble inventory;
    std::vector<Actor*> actors;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Woods* woods = new Woods;
    // Each input starts from the same place and draws: a refused block leaves the generator as it was.
    g_global_rnd.Seed(1);
    for (Actor* actor : woods->actors)
        tvk::test::ArmedFixture::Of(*actor).SetPositionAndYaw(VECTOR3(0.0f, 0.0f, 0.0f), 0.0f, true, true);
    GameDependent_Talvek rules;
    const tvk::test::SavedPart part;
    const std::vector<uint8_t> block(data, data + size);
    const bool loaded = tvk::test::LoadPart(part, block, [&](scStream& stream) { return rules.LoadState(stream); });
    rules.OnEvent(loaded ? "OnLoadCheckpoint" : "OnLevelBegin", nullptr);
    for (Actor* actor : woods->actors) woods->fixture.Advance(*actor, 2);
    tvk::test::SavePart([&](scStream& stream) { return rules.SaveState(stream); });
    return 0;
}
