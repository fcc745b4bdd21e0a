// The script class "csControllerActorAI" (parent "csControllerActor"): bot speeds and the close fight
// for level scripts.
//
// Bound functions raise script errors through luaParams::Error, which unwinds with longjmp: they
// hold no object with a destructor while they can raise. An int is a Lua number within 32 bits, a
// float a Lua number, a bool a Lua boolean.
#include <cstdio>

#include "controllers/ControllerActorAI.h"
#include "script/ScriptBinding.h"

namespace {
namespace controller_ai_script {

using Self = csControllerActorAI;

struct Arguments {
    luaParams& params;
    const char* method;

    void Count(int32_t count, const char* types)
    {
        if (params.GetArgCount() == count) return;
        char text[160];
        std::snprintf(text, sizeof(text), "%s: Wrong number of parameters, expected %d parameters (%s)!", method,
                      count, types);
        params.Error(text);
    }
    void Wrong(int32_t n, const char* type)
    {
        char text[160];
        std::snprintf(text, sizeof(text), "%s: Wrong %d. parameter, expected %s!", method, n, type);
        params.Error(text);
    }
    int32_t Int(int32_t n)
    {
        const double value = params.GetType(n) == LUA_TNUMBER ? params.GetNumber(n) : 0.0;
        if (params.GetType(n) != LUA_TNUMBER || !(value >= -2147483648.0 && value < 2147483648.0)) Wrong(n, "int");
        return int32_t(value);
    }
    float Float(int32_t n)
    {
        if (params.GetType(n) != LUA_TNUMBER) Wrong(n, "float");
        return params.GetFloat(n);
    }
    bool Bool(int32_t n)
    {
        if (!params.IsBoolean(n)) Wrong(n, "bool");
        return params.GetBool(n);
    }
};

void SetMovementSpeedBot(Self& self, luaParams& params)
{
    Arguments a{params, "scSetMovementSpeedBot"};
    a.Count(4, "int, int, int, float");
    const int32_t type = a.Int(1), direction = a.Int(2), stage = a.Int(3);
    self.scSetMovementSpeedBot(type, direction, stage, a.Float(4));
}

void StartCloseFight(Self& self, luaParams& params)
{
    Arguments a{params, "scStartCloseFight"};
    a.Count(3, "int, int, bool");
    const int32_t action = a.Int(1), weapon = a.Int(2);
    params.PushBool(self.scStartCloseFight(action, weapon, a.Bool(3)));
}

void DoCloseFightRun(Self& self, luaParams& params)
{
    Arguments a{params, "scDoCloseFightRun"};
    a.Count(2, "int, bool");
    const int32_t weapon = a.Int(1);
    params.PushBool(self.scDoCloseFightRun(weapon, a.Bool(2)));
}

}  // namespace controller_ai_script
}  // namespace

void csControllerActorAI::DeclareScriptClass()
{
    namespace s = controller_ai_script;
    ScriptBinding<csControllerActorAI>::Register<csControllerActor>("csControllerActorAI")
        .DeclareMethod("scSetMovementSpeedBot", &s::SetMovementSpeedBot)
        .DeclareMethod("scStartCloseFight", &s::StartCloseFight)
        .DeclareMethod("scDoCloseFightRun", &s::DoCloseFightRun);
}
