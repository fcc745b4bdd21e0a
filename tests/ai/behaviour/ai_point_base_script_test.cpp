// The script class "AIPointBase" in a real Lua state: its switches, and the user's character that
// "GetActor" returns (nothing for a free point).
#include <gtest/gtest.h>

#include "actors/Actor.h"
#include "ai/behaviour/PointFixtures.h"
#include "script/ScriptBinding.h"
#include "support/LevelFixture.h"
#include "support/ScriptCases.h"

namespace tvk::test {
namespace {

TEST(AIPointBaseScript, ScriptsSwitchThePointAndAskForItsUser)
{
    ObjectStatics statics;
    TestPoint point;
    point.SetPosition(VECTOR3(1.0f, 2.0f, 3.0f));
    ScriptTestState state;
    ScriptBinding<AIPointBase>::Push(state.L(), &point, false);
    lua_setglobal(state.L(), "point");
    static const ScriptCase kCases[] = {
        {"return point:IsEnabled()", true, "true"},
        {"point:Disable() return point:IsEnabled()", true, "false"},
        {"point:Enable() return point:IsEnabled()", true, "true"},
        {"return select('#', point:GetActor())", true, "0"},
        {"return point.Position.z", true, "3"},
    };
    ExpectScriptCases(state, kCases);

    BotHost host;
    Actor actor;
    actor.SetID(77);
    host.Add().SetActorPtr(&actor);
    point.SetUser(host.bots[0].get());
    static const ScriptCase kUsed[] = {
        {"return tostring(point:GetActor()), point:GetActor().ID", true, "Actor, 77"},
        {"return select('#', point:GetActor())", true, "1"},
    };
    ExpectScriptCases(state, kUsed);
}

}  // namespace
}  // namespace tvk::test
