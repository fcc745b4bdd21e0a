// The script classes "Bird", "BirdPoint" and "BirdSpawner": their own members and the errors of
// their arguments.
#include <gtest/gtest.h>

extern "C" {
#include <lua.h>
}

#include "script/StaticRegistrations.h"
#include "gameplay/objects/BirdFixture.h"
#include "script/ScriptBinding.h"
#include "support/ScriptFixture.h"

namespace tvk::test {
namespace {

// Drives the bird classes through their script bindings and checks the outcome on the C++ side.
// One spawner linked to one point is handed to Lua as globals, and the snippets then change those
// same two objects in turn, so later checks rest on earlier calls. Frames pass only in
// fixture.Step, and it is there that a requested bird comes into being and can be bound to a
// global of its own.
TEST(BirdScript, TheBirdClassesAnswerTheirMembers)
{
    BirdFixture fixture;
    RunStaticRegistrations();
    ScriptRuntime runtime;
    RecordingBirdSpawner* spawner = fixture.AddSpawner(VECTOR3());
    BirdPoint* point = fixture.AddPoint(VECTOR3(0.0f, 0.0f, 30.0f));
    BirdFixture::Link(*spawner, *point);
    ScriptBinding<BirdSpawner>::Push(runtime.state(), spawner, false);
    lua_setglobal(runtime.state(), "spawner");
    ScriptBinding<BirdPoint>::Push(runtime.state(), point, false);
    lua_setglobal(runtime.state(), "point");
    // An empty answer means the snippet ran without an error and returned nothing. Assigning the
    // number 1 to AttackZone raises no error but leaves it false, while the boolean true switches
    // it on.
    const struct {
        const char* code;
        const char* answer;
    } spawner_cases[] = {
        {"spawner:Spawn('many')",
         "error: ItemSpawner.RespawnTime: Wrong param! Expected Numbers (count & spawn delay)!"},
        {"spawner:Spawn(2.9, 'soon')", ""},
        {"spawner:DisableSpawning()", ""},
        {"return point.AttackZone", "false"},
        {"point.AttackZone = 1 return point.AttackZone", "false"},
        {"point.AttackZone = true return point.AttackZone", "true"},
    };
    for (const auto& c : spawner_cases) EXPECT_EQ(runtime.Eval(c.code), c.answer) << c.code;
    EXPECT_EQ(spawner->GetRequestedCount(), 2) << "the count is truncated";
    EXPECT_EQ(spawner->GetSpawnDelay(), 0.0f) << "a delay that is no number is ignored";
    EXPECT_FALSE(spawner->IsSpawningEnabled());
    EXPECT_TRUE(point->getAttackZone());

    // The request for 2 birds made while spawning was still enabled has outlasted DisableSpawning;
    // one frame after enabling, the first of them is out.
    EXPECT_EQ(runtime.Eval("spawner:EnableSpawning()"), "");
    fixture.Step(1);
    ASSERT_EQ(spawner->GetBirdsCount(), 1);
    Bird* bird = spawner->GetLiveBirds()[0];
    EXPECT_EQ(bird->GetShootingGalleryScore(), 5) << "the spawner's score";
    ScriptBinding<Bird>::Push(runtime.state(), bird, false);
    lua_setglobal(runtime.state(), "bird");
    EXPECT_EQ(runtime.Eval("bird:SetScore(12.7)"), "");
    EXPECT_EQ(bird->GetShootingGalleryScore(), 12);
    EXPECT_EQ(runtime.Eval("bird:SetScore({})"), "error: Bird::SetScore: Wrong parameter, expected score(number)!");
    // HideAll empties the live list within the call, with no frame stepped.
    EXPECT_EQ(runtime.Eval("spawner:HideAll() return spawner.Name ~= 1"), "true");
    EXPECT_EQ(spawner->GetBirdsCount(), 0);
}

}  // namespace
}  // namespace tvk::test
