// The script class "ActorHud". Scripts get a HUD from its properties ("GetHud") and cannot make
// one. A wrong argument raises the member's own error text (a Lua error, which unwinds with
// longjmp: nothing with a destructor is held across the checks) and leaves the HUD as it was.
//
// Members whose module the HUD does not have check their arguments like the others and then do
// what the HUD does without the module's elements: nothing (the use information answers that it
// is not visible).
#include <cmath>

#include "actors/BaseActor.h"
#include "actors/hud/ActorHud.h"
#include "gui/GuiPage.h"
#include "gui/GuiText.h"
#include "script/ScriptBinding.h"

namespace {

using Self = ActorHud;

// Error does not return, so GetString below runs only once argument 1 has passed the string test.
// The caller hands in the whole error text, because scripts see the name of the member they called
// in it.
const char* StringArg(luaParams& params, const char* error)
{
    if (!params.IsString(1)) params.Error(error);
    return params.GetString(1);
}

// A script number as a 32-bit whole number; false for a number that is not one or does not fit
// (those are wrong parameters, not wrapped values).
bool ReadInt(const luaParams& params, int32_t n, int32_t& out)
{
    // The type test comes first, so a missing or wrong argument never gets as far as the
    // conversion.
    if (!params.IsNumber(n)) return false;
    // The fraction is cut towards zero before the range test: 3.9 gives 3, -3.9 gives -3, and
    // 2147483647.5 still fits because it becomes 2147483647.
    const double value = std::trunc(params.GetNumber(n));
    // The test is written as a negated "inside the range" so that NaN, for which both comparisons
    // are false, is refused too. Converting such a value, or one outside the range, to int32_t
    // would be undefined behaviour.
    if (!(value >= -2147483648.0 && value <= 2147483647.0)) return false;
    // The result is written only on success, so a caller's starting value survives a refused
    // argument.
    out = int32_t(value);
    return true;
}

// ReadInt for arguments that must be there: a refusal becomes the caller's error and does not
// return, so the 0 set here is never handed back for a bad argument.
int32_t IntArg(luaParams& params, int32_t n, const char* error)
{
    int32_t value = 0;
    if (!ReadInt(params, n, value)) params.Error(error);
    return value;
}

// The fade flag of the area calls: on with the name alone.
bool FadeArg(const luaParams& params) { return params.GetArgCount() < 2 || params.GetBool(2); }

// Checks the shape of the arguments first and looks for the area afterwards, so a wrong type is
// reported as such even when the area name is wrong as well. The text is written only when both
// stages have passed.
void SetTextArgs(Self& self, luaParams& params)
{
    static const char* const kWrong = "SetText: Wrong parameter, expected (string, string) or (string, number)!";
    if (params.GetArgCount() != 2 || !params.IsString(1)) params.Error(kWrong);
    int32_t id = 0;
    // The number test decides how argument 2 is used: whatever passes it is a text id, and only
    // the rest has to pass the string test.
    const bool by_id = params.IsNumber(2);
    if (by_id && !ReadInt(params, 2, id)) params.Error(kWrong);
    if (!by_id && !params.IsString(2)) params.Error(kWrong);
    // Three cases end in the same null and the same error: a HUD without a page, a name the page
    // does not know, and an area that is not a GuiText.
    GuiPage* page = self.GetPage();
    auto* text = page ? dynamic_cast<GuiText*>(page->GetArea(params.GetString(1), false)) : nullptr;
    if (!text) params.Error("SetText: Wrong text area name, area not found in HUD!");
    // The id keeps its bits when it becomes unsigned, so -1 arrives as 4294967295.
    if (by_id) text->SetTextID(uint32_t(id));
    else text->SetTextASCII(params.GetString(2), false);
}

// The area is optional. Leaving it out and passing nil mean the same, and both reach RunEvent as a
// null area name; any other second argument has to be a string.
void RunEventArgs(Self& self, luaParams& params)
{
    const char* name = StringArg(params, "RunEvent: Wrong parameter, expected string (and string)!");
    // The count is tested before the type, so the type of argument 2 is asked for only when there
    // is one.
    const bool has_area = params.GetArgCount() >= 2 && params.GetType(2) != LUA_TNIL;
    if (has_area && !params.IsString(2)) params.Error("RunEvent: Wrong parameter, expected string (and string)!");
    self.RunEvent(name, has_area ? params.GetString(2) : nullptr);
}

// Unlike ShowArea and HideArea, this call has no default for its flags: exactly three arguments
// are needed, and both flags must be real booleans.
void SetAreaHighliteArgs(Self& self, luaParams& params)
{
    if (params.GetArgCount() != 3 || !params.IsString(1) || !params.IsBoolean(2) || !params.IsBoolean(3))
        params.Error("SetAreaHighlite: Wrong parameter, expected string, bool, bool!");
    self.SetAreaHighlite(params.GetString(1), params.GetBool(2), params.GetBool(3));
}

// One script name serves two HUD calls, chosen by the type of argument 1: a number goes out as a
// text id, a string as plain text.
void NotificationSetText(Self& self, luaParams& params)
{
    int32_t id = 0;
    if (params.IsNumber(1)) {
        // A number that does not fit 32 bits raises the error here and is not tried as a string,
        // although both failures use the same words.
        if (!ReadInt(params, 1, id))
            params.Error("Notification_SetText: Wrong parameter, expected number (text id) or string!");
        self.Notification_SetTextID(uint32_t(id));
    } else if (!params.IsString(1)) {
        params.Error("Notification_SetText: Wrong parameter, expected number (text id) or string!");
    } else {
        self.Notification_SetTextASCII(params.GetString(1), false);
    }
}

// The count is checked before the types, so a call with one argument gets the count message and
// not the one about argument 2. Both ids are read before the HUD is touched, so a bad second id
// changes nothing.
void UseInfoSetTextID2(Self& self, luaParams& params)
{
    if (params.GetArgCount() != 2)
        params.Error("UseInfo_SetTextID2: Wrong number of parameters, expected 2 parameters (int, int)!");
    const int32_t first = IntArg(params, 1, "UseInfo_SetTextID2: Wrong 1. parameter, expected int!");
    const int32_t second = IntArg(params, 2, "UseInfo_SetTextID2: Wrong 2. parameter, expected int!");
    self.UseInfo_SetTextID2(uint32_t(first), uint32_t(second));
}

// The progress value is optional, but when two arguments are given the second must be a number;
// nil is not accepted as leaving it out.
void UseInfoSetProgress(Self& self, luaParams& params)
{
    const int32_t count = params.GetArgCount();
    if (count != 1 && count != 2)
        params.Error("UseInfo_SetProgress: Wrong number of parameters, expected 1 or 2 parameters (bool, (float))!");
    if (!params.IsBoolean(1)) params.Error("UseInfo_SetProgress: Wrong 1. parameter, expected bool!");
    if (count == 2 && !params.IsNumber(2)) params.Error("UseInfo_SetProgress: Wrong 2. parameter, expected float!");
    // With the value left out, -1 is passed in its place.
    self.UseInfo_SetProgress(params.GetBool(1), count == 2 ? params.GetFloat(2) : -1.0f);
}

void MinigameCounterShowArgs(Self& self, luaParams& params)
{
    static const char* const kWrong =
        "MinigameCounterShow: Wrong number of parameters, expected bool or (bool, int) or (bool, int int)!";
    const int32_t count = params.GetArgCount();
    if (count < 1 || count > 3 || !params.IsBoolean(1)) params.Error(kWrong);
    // Both counts start at -1 and stay there when the script does not give them: (true) passes -1
    // and -1, (true, 3) passes 3 and -1, (true, 3, 8) passes 3 and 8.
    int32_t shown = -1, total = -1;
    if (params.IsNumber(2) && !ReadInt(params, 2, shown)) params.Error(kWrong);
    // The third argument is looked at only when the second is a number, so a total is never passed
    // on without a shown count.
    if (params.IsNumber(2) && params.IsNumber(3) && !ReadInt(params, 3, total)) params.Error(kWrong);
    self.MinigameCounterShow(params.GetBool(1), shown, total);
}

void GameLog2SetTextID(Self& self, luaParams& params)
{
    static const char* const kWrong = "GameLog2_SetTextID: Wrong parameters, expected int or (int, int)!";
    const int32_t count = params.GetArgCount();
    if (count != 1 && count != 2) params.Error(kWrong);
    // The count check above limits the loop to two rounds, which is what keeps its writes inside
    // this array.
    int32_t ids[2] = {};
    // Script arguments count from 1 and the array from 0. All ids are read before either call
    // below, so a bad second id leaves the log unchanged.
    for (int32_t n = 1; n <= count; ++n) ids[n - 1] = IntArg(params, n, kWrong);
    if (count == 2) self.GameLog2_SetTextID2(uint32_t(ids[0]), uint32_t(ids[1]));
    else self.GameLog2_SetTextID(uint32_t(ids[0]));
}

// A member that checks one argument and has no module to act on.
template <bool (luaParams::*Test)(int32_t) const>
void CheckOnly(luaParams& params, const char* error)
{
    // The test is a template argument, so one body serves the number, string and userdata checks.
    // It returns only if argument 1 passed, and callers may then read that argument directly.
    if (!(params.*Test)(1)) params.Error(error);
}

}  // namespace

// Binds the script names to the HUD. Short members are written in place and those with several
// argument forms use the functions above; the names and error texts are what scripts see, so
// changing one changes the script interface.
void ActorHud::DeclareScriptClass()
{
    ScriptBinding<ActorHud>::Register("ActorHud")
        .DeclareMethod("ShowModule",
                       [](Self& self, luaParams& params) {
                           self.ShowModule(StringArg(params, "ShowModule: Wrong parameter, expected string!"));
                       })
        .DeclareMethod("HideModule",
                       [](Self& self, luaParams& params) {
                           self.HideModule(StringArg(params, "HideModule: Wrong parameter, expected string!"));
                       })
        .DeclareMethod("ShowArea",
                       [](Self& self, luaParams& params) {
                           self.ShowArea(StringArg(params, "ShowArea: Wrong parameter, expected string!"),
                                         FadeArg(params));
                       })
        .DeclareMethod("HideArea",
                       [](Self& self, luaParams& params) {
                           self.HideArea(StringArg(params, "HideArea: Wrong parameter, expected string!"),
                                         FadeArg(params));
                       })
        .DeclareMethod("RunEvent", &RunEventArgs)
        .DeclareMethod("SetText", &SetTextArgs)
        .DeclareMethod("SetAreaHighlite", &SetAreaHighliteArgs)
        .DeclareMethod("IsModuleVisible",
                       [](Self& self, luaParams& params) {
                           params.PushBool(self.IsModuleVisible(
                               StringArg(params, "IsModuleVisible: Wrong parameter, expected string!")));
                       })
        .DeclareMethod("CompassBar_SetRotation",
                       [](Self& self, luaParams& params) {
                           // The check has to stand before the read: it leaves the function on a
                           // wrong type, so GetFloat is reached only with a number.
                           CheckOnly<&luaParams::IsNumber>(params,
                                                           "CompassBar_SetRotation: Wrong parameter, expected float!");
                           self.CompassBar_SetRotation(params.GetFloat(1));
                       })
        .DeclareMethod("Notification_SetText", &NotificationSetText)
        .DeclareMethod("UseInfo_SetInteractionIcon",
                       [](Self& self, luaParams& params) {
                           CheckOnly<&luaParams::IsString>(
                               params, "UseInfo_SetInteractionIcon: Wrong parameter, expected string!");
                           self.UseInfo_SetInteractionIcon(params.GetString(1));
                       })
        .DeclareMethod("UseInfo_SetTextASCII",
                       [](Self& self, luaParams& params) {
                           CheckOnly<&luaParams::IsString>(params,
                                                           "UseInfo_SetTextASCII: Wrong parameter, expected string!");
                           self.UseInfo_SetTextASCII(params.GetString(1), false);
                       })
        .DeclareMethod("UseInfo_SetTextUNICODE", [](Self&, luaParams&) {})
        .DeclareMethod("UseInfo_SetTextID",
                       [](Self& self, luaParams& params) {
                           self.UseInfo_SetTextID(
                               uint32_t(IntArg(params, 1, "UseInfo_SetTextID: Wrong parameter, expected int!")));
                       })
        .DeclareMethod("UseInfo_SetTextID2", &UseInfoSetTextID2)
        .DeclareMethod("UseInfo_SetProgress", &UseInfoSetProgress)
        .DeclareMethod("UseInfo_IsVisible", [](Self& self, luaParams& params) { params.PushBool(self.UseInfo_IsVisible()); })
        .DeclareMethod("ShowBossHealth",
                       [](Self& self, luaParams& params) {
                           // Only a value that is not userdata raises the error. Which kind of
                           // object it is gets decided by TestObject, whose null result is ignored
                           // without an error.
                           CheckOnly<&luaParams::IsUserData>(params,
                                                             "ShowBossHealth: Wrong parameter, expected BaseActor!");
                           // Another kind of object, or one already gone, is no actor: nothing happens.
                           if (BaseActor* actor = params.TestObject<BaseActor>(1)) self.ShowBossHealth(actor);
                       })
        .DeclareMethod("HideBossHealth", [](Self& self, luaParams&) { self.HideBossHealth(); })
        .DeclareMethod("MinigameCounterShow", &MinigameCounterShowArgs)
        .DeclareMethod("BatteryProgressStart",
                       [](Self& self, luaParams& params) {
                           CheckOnly<&luaParams::IsNumber>(params,
                                                           "BatteryProgressStart: Wrong parameter, expected float!");
                           // The range of the time is not tested here. BatteryProgress_AdvanceTime
                           // hides the display once no time remains and leaves the bars empty for
                           // a total that is not finite.
                           self.BatteryProgressStart(params.GetFloat(1));
                       })
        .DeclareMethod("BatteryProgressStop", [](Self& self, luaParams&) { self.BatteryProgressStop(); })
        .DeclareMethod("GameLog2_SetText",
                       [](Self& self, luaParams& params) {
                           CheckOnly<&luaParams::IsString>(params, "GameLog2_SetText: Wrong parameter, expected string!");
                           self.GameLog2_SetTextASCII(params.GetString(1), false);
                       })
        .DeclareMethod("GameLog2_SetTextID", &GameLog2SetTextID);
}
