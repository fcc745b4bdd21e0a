// A level played frame by frame: actors walk through a once-only box trigger, an exclusive radial
// trigger with a class mask and a damage zone whose second dose destroys the first of them, and
// the events the objects' Lua scripts see are compared, in order, with the expected list. Then a
// point hit reaches a script's "OnHitEx" handler.
#include <gtest/gtest.h>

#include <string>

#include "objects/BoxTrigger.h"
#include "objects/DamageZone.h"
#include "objects/RadialTrigger.h"
#include "script/ScriptBinding.h"
#include "script/luaScriptManager.h"
#include "support/HitFixtures.h"
#include "support/LevelFixture.h"
#include "support/ScriptFixture.h"
#include "world/World.h"

namespace tvk::test {
namespace {

// Every handler writes "<owner> <event> <sender>" into the shared list Log.
constexpr char kTriggerScript[] =
    "function Event:OnEnter(sender) Note('OnEnter', sender) end\n"
    "function Event:OnInArea(sender) Note('OnInArea', sender) end\n"
    "function Event:OnLeave(sender) Note('OnLeave', sender) end\n"
    "function Event:OnGiveDamage(sender) Note('OnGiveDamage', sender) end\n";
constexpr char kActorScript[] =
    "hits = 0\n"
    "function Event:OnDamage(sender)\n"
    "  Note('OnDamage', sender)\n"
    "  hits = hits + 1\n"
    "  if hits == 2 then Walker:this():Destruct(sender) end\n"
    "end\n"
    "function Event:OnDestroy(sender) Note('OnDestroy', sender) end\n"
    "function Event:OnHitEx(source, damage) table.insert(Log, 'OnHitEx ' .. source.Name .. ' ' .. damage) end\n";
constexpr char kShared[] =
    "Log = {}\n"
    "function Note(event, sender) table.insert(Log, BaseObject:this().Name .. ' ' .. event .. ' ' .. sender.Name) end\n";

class TriggerScenarioTest : public ::testing::Test {
protected:
    TriggerScenarioTest()
    {
        world.SetTimeSpeed(4.0f);  // 0.25 s per frame
        runtime.files().Add("scripts/trigger.lua", kTriggerScript);
        runtime.files().Add("scripts/actor.lua", kActorScript);
        runtime.Eval(kShared);
    }

    template <class T>
    T* Place(T* object, uint32_t id, const char* name, float x, const char* script)
    {
        object->SetID(id);
        object->SetName(name);
        object->SetPosition(VECTOR3(x, 0.0f, 0.0f));
        world.AddObjectToWorld(object, false);
        object->loadScript(script, true);
        return object;
    }
    Walker* Actor(uint32_t id, const char* name, float x, int actor_class)
    {
        Walker* walker = Place(new Walker(), id, name, x, "scripts/actor.lua");
        walker->actor_class = actor_class;
        actors.actors.insert(walker);
        walker->Initialize();
        return walker;
    }
    std::string Log() { return runtime.Eval("return table.concat(Log, '; ')"); }

    static bool DeclareWalker()
    {
        ScriptBinding<Walker>::Register<ControllableObject>("Walker");
        return true;
    }

    ObjectStatics statics;
    bool declared = DeclareWalker();
    ScriptRuntime runtime;
    World world{true};
    TriggerClipper clipper;
    RecordingActors actors;
};

TEST_F(TriggerScenarioTest, TheScriptsSeeTheLevelsEventsInOrder)
{
    auto* gate = Place(new BoxTrigger(), 10, "gate", 0.0f, "scripts/trigger.lua");
    gate->SetTriggerOnce(true);
    gate->SetClassMask(0xFFFFFFFFu);  // actors of any class (the default 0 takes none)
    auto* ring = Place(new RadialTrigger(), 11, "ring", 5.0f, "scripts/trigger.lua");
    ring->SetRange(1.5f);
    ring->SetExclusive(true);
    ring->SetClassMask(1u << 3);
    auto* fire = Place(new DamageZone(), 12, "fire", 10.0f, "scripts/trigger.lua");
    fire->SetMinDamage(30.0f);
    fire->SetMaxDamage(30.0f);
    fire->SetTimeInterval(0.5f);
    fire->SetKickDistance(0.0f);
    fire->SetClassMask(1u << 3);
    clipper.triggers = {gate, ring, fire};

    Walker* walker = Actor(1, "walker", -3.0f, 3);
    Walker* twin = Actor(2, "twin", 0.0f, 3);
    Actor(3, "stray", 5.0f, 5);  // in the ring all along, but of a class it ignores
    for (BaseTrigger* trigger : {static_cast<BaseTrigger*>(gate), static_cast<BaseTrigger*>(ring),
                                 static_cast<BaseTrigger*>(fire)})
        trigger->Initialize();

    // Where the walker and the twin stand in each frame.
    struct Frame {
        float walker, twin;
    };
    static const Frame kFrames[] = {
        {-3, 0},  {0, 0},  {0, -5}, {3, -5}, {5, -5},  {5, -5},  {5, 5},
        {5, 5},   {8, 5},  {10, 20}, {10, 20}, {10, 20}, {10, 20},
    };
    for (const Frame& f : kFrames) {
        walker->MoveTo(VECTOR3(f.walker, 0.0f, 0.0f));
        twin->MoveTo(VECTOR3(f.twin, 0.0f, 0.0f));
        world.AdvanceTime();
    }
    EXPECT_EQ(Log(),
              "gate OnEnter twin; "
              // the walker's enter is swallowed by the once-only gate
              "gate OnInArea twin; "
              "gate OnInArea walker; gate OnLeave twin; "
              // the walker's leave is swallowed too
              "ring OnEnter walker; "
              "ring OnInArea walker; "
              "ring OnInArea walker; "  // the twin's enter is dropped: two inside
              // two inside: every stay is dropped
              "ring OnInArea twin; "    // the walker's leave is dropped, the twin stays alone
              "fire OnEnter walker; ring OnLeave twin; "
              "walker OnDamage fire; fire OnGiveDamage walker; "
              // the countdown runs
              "walker OnDamage fire; walker OnDestroy fire; fire OnLeave walker; fire OnGiveDamage walker; "
              // the check goes on after the destruction: standing in the zone, the object enters again
              "fire OnEnter walker");
    EXPECT_TRUE(walker->GetDestroyed());
    EXPECT_EQ(ring->GetInsideCount(), 0u);
    EXPECT_EQ(fire->GetInsideCount(), 1u);
    EXPECT_FALSE(gate->IsAccepted());
}

TEST_F(TriggerScenarioTest, APointHitCallsTheScriptsOnHitExWithSourceAndDamage)
{
    Walker* target = Actor(1, "target", 0.0f, 0);
    Walker* shooter = Actor(2, "shooter", 0.0f, 0);
    DamageInfo hit;
    hit.SetSource(shooter);
    hit.SetDamage(12.0f);
    target->PointHit(hit, nullptr);
    EXPECT_EQ(Log(), "OnHitEx shooter 12; target OnDamage shooter");
}

}  // namespace
}  // namespace tvk::test
