// The script class "csController" and its instance "globalController".
#include "input/GlobalController.h"

#include "input/GuiHost.h"
#include "script/ScriptBinding.h"
#include "script/luaParams.h"

namespace {

// The schema numbers of the console families, read through pointers by the binding.
constexpr int32_t kClassic = csController::kClassicSchema;
// One number serves three script names: WII_ZAPPER, PS3_MOVE and XBOX_SP are all 1, so a script
// can compare any of them with getActiveSchema.
constexpr int32_t kSecond = csController::kSecondSchema;
constexpr int32_t kGun = csController::kGunSchema;

}  // namespace

// The read goes straight to the cache and needs neither an owner nor enabled events, so a script
// can poll without calling enableActionEvents.
void csController::scGetActionState(luaParams& params)
{
    if (params.GetType(1) != LUA_TSTRING) params.Error("globalConroller:getActionState: Wrong parameter! Expected String!");
    params.PushFloat(GetGlobalActionState(params.GetString(1)));
}

// The calling script becomes the owner. There is one owner at a time, so a call from a second
// script takes the events away from the first.
void csController::scEnableActionEvents(luaParams& params) { EnableActionEvents(params.GetScript()); }

// Only the action flag is cleared. The axis flag survives, so axis events resume with the next
// enableActionEvents.
void csController::scDisableActionEvents(luaParams&) { DisableActionEvents(); }

// Takes effect only while action events are on, but the two may be enabled in either order.
void csController::scEnableActionAxisEvents(luaParams&) { SetAxisEvents(true); }

void csController::scDisableActionAxisEvents(luaParams&) { SetAxisEvents(false); }

// Reports the schema of player slot 0, the same one that filters the sets in IsConsidered.
void csController::scGetActiveSchema(luaParams& params) { params.PushInt(tvk::GuiHost::Get().GetControlSchema(0)); }

void csController::DeclareScriptClass()
{
    ScriptBinding<csController>::Register<scClass>("csController")
        .DeclareGlobal("globalController")
        .DeclareMethod("getActionState", &csController::scGetActionState)
        .DeclareMethod("enableActionEvents", &csController::scEnableActionEvents)
        .DeclareMethod("disableActionEvents", &csController::scDisableActionEvents)
        .DeclareMethod("enableActionAxisEvents", &csController::scEnableActionAxisEvents)
        .DeclareMethod("disableActionAxisEvents", &csController::scDisableActionAxisEvents)
        .DeclareMethod("getActiveSchema", &csController::scGetActiveSchema)
        .DeclareConstant("WII_CLASSIC", &kClassic)
        .DeclareConstant("WII_ZAPPER", &kSecond)
        .DeclareConstant("WII_HALDROS_GUN", &kGun)
        .DeclareConstant("PS3_CLASSIC", &kClassic)
        .DeclareConstant("PS3_MOVE", &kSecond)
        .DeclareConstant("PS3_VEX_DART", &kGun)
        .DeclareConstant("XBOX_CLASSIC", &kClassic)
        .DeclareConstant("XBOX_SP", &kSecond)
        .DeclareConstant("XBOX_VEX_DART", &kGun);
}
