// The editor properties of shooting targets, in their registration order, and the script class
// "Target". Handler and mark indices are 0-based; left out, they mean handler 0 and mark 0.
#include "gameplay/objects/Target.h"

#include "foundation/math/Color.h"
#include "gameplay/objects/TargetPartHandler.h"
#include "gameplay/objects/TargetPartMark.h"
#include "gameplay/objects/TargetState.h"
#include "objects/OrrimProperty.h"
#include "script/ScriptBinding.h"

namespace target_script {

// Declared ahead to break a cycle: the registry below needs this function's address when it is
// constructed, and the function's body needs the registry.
void ReleaseProperty(OrrimBaseProperty* property);

tvk::OrrimPropertyRegistry s_registry{&ReleaseProperty};

void ReleaseProperty(OrrimBaseProperty* property) { s_registry.Remove(property); }

// The cast goes through BaseObject because a void pointer must return to the type it was made
// from; the second cast then adjusts the address if the base is not at the start of Target.
// Nothing is checked at run time, so the object must be a Target.
Target& AsTarget(void* object) { return *static_cast<Target*>(static_cast<BaseObject*>(object)); }

// Turns a getter and setter pair of Target into two plain functions of the void-pointer form that
// Declare is given. The member pointers are template arguments, so each pair gets functions of its
// own and no state has to be stored.
template <class T, T (Target::*Get)() const, void (Target::*Set)(const T&)>
struct Value {
    static void Write(void* object, const T* value) { (AsTarget(object).*Set)(*value); }
    static T Read(void* object) { return (AsTarget(object).*Get)(); }
};

// ---- Index arguments (no C++ object with a destructor lives across an Error)

TargetPartHandler* HandlerAt(Target& self, int32_t index)
{
    // With two handlers, 0 and 1 give a handler while 2 and -1 give null. Null is returned instead
    // of raising an error so that each caller can supply its own message.
    const auto& handlers = self.GetHandlers();
    return index >= 0 && size_t(index) < handlers.size() ? handlers[size_t(index)] : nullptr;
}

// Handler h of an optional first number argument; raises `error` when out of range.
TargetPartHandler& Handler(Target& self, luaParams& params, const char* error)
{
    // The dereference after the check relies on Error not returning. A first argument that is not
    // a number selects handler 0 and raises nothing.
    TargetPartHandler* handler = HandlerAt(self, params.IsNumber(1) ? params.GetInt(1) : 0);
    if (!handler) params.Error(error);
    return *handler;
}

// Null covers a bad handler index and a bad mark index alike. The handler is tested first because
// its mark list is read in the same condition.
TargetPartMark* MarkAt(Target& self, int32_t h, int32_t m)
{
    TargetPartHandler* handler = HandlerAt(self, h);
    if (!handler || m < 0 || size_t(m) >= handler->GetMarks().size()) return nullptr;
    return handler->GetMarks()[size_t(m)];
}

// The mark of two leading numbers, else mark 0 of handler 0; raises `error` when out of range.
TargetPartMark& MarkOfGetter(Target& self, luaParams& params, const char* error)
{
    // Both numbers are needed: with a lone number the indices are ignored and mark 0 of handler 0
    // is read. The flag setters are stricter and raise an error for that form.
    const bool indexed = params.IsNumber(1) && params.IsNumber(2);
    TargetPartMark* mark = MarkAt(self, indexed ? params.GetInt(1) : 0, indexed ? params.GetInt(2) : 0);
    if (!mark) params.Error(error);
    return *mark;
}

// A flag setter's forms (h, m, bool) and (bool).
void SetMarkFlag(Target& self, luaParams& params, const char* wrong, const char* bound, void (TargetPartMark::*set)(bool))
{
    // The variable value is the argument position of the boolean, not the flag itself. The call
    // (true) keeps 0, 0 and position 1; the call (1, 2, true) gives handler 1, mark 2 and position
    // 3.
    int32_t h = 0, m = 0, value = 1;
    if (params.IsNumber(1)) {
        if (!params.IsNumber(2) || !params.IsBoolean(3)) params.Error(wrong);
        h = params.GetInt(1);
        m = params.GetInt(2);
        value = 3;
    } else if (!params.IsBoolean(1)) {
        params.Error(wrong);
    }
    // Looked up only after the argument types have passed, so a wrong type and an index out of
    // range raise different messages, and no mark changes in either case.
    TargetPartMark* mark = MarkAt(self, h, m);
    if (!mark) params.Error(bound);
    (mark->*set)(params.GetBool(value));
}

// ---- Methods

void TargetReset(Target& self, luaParams&) { self.TargetsReset(); }
void ResetBreak(Target& self, luaParams&) { self.ResetBreakableTarget(); }
void IsActive(Target& self, luaParams& params) { params.PushBool(self.IsActive()); }
void Show(Target& self, luaParams&) { self.Show(); }
void Hide(Target& self, luaParams&) { self.Hide(); }

void GetState(Target& self, luaParams& params)
{
    if (!params.IsString(1)) params.Error("getState: Wrong parameter, expected string!");
    params.Push(self.FindState(params.GetString(1)));
}

void GetActiveState(Target& self, luaParams& params)
{
    params.Push(Handler(self, params, "getState: handler index out of bound!").GetCurrentState());
}

// Serves both the script method and the setter of the ActiveState property. A property write
// brings the state as argument 1, so it takes the form without an index and acts on handler 0.
void SetActiveState(Target& self, luaParams& params)
{
    const bool indexed = params.IsNumber(1);
    TargetPartHandler* handler = HandlerAt(self, indexed ? params.GetInt(1) : 0);
    if (!handler) params.Error("setState: handler index out of bound!");
    // The state follows the optional handler index: argument 2 in (1, state), argument 1 in
    // (state).
    const int32_t arg = indexed ? 2 : 1;
    if (!params.IsUserData(arg)) params.Error("setState: Wrong parameter, expected UserData!");
    TargetState* state = params.TestObject<TargetState>(arg);
    // A handler never holds a state its target does not own: another target may delete it.
    if (!self.OwnsState(state)) params.Error("setState: the state is not one of this target's!");
    handler->SetState(state, nullptr);
}

void GetElapsedTime(Target& self, luaParams& params)
{
    params.PushFloat(Handler(self, params, "getElapsedTime: handler index out of bound!").GetElapsed());
}

void GetTargetHealth(Target& self, luaParams& params)
{
    TargetPartHandler& handler = Handler(self, params, "getElapsedTime: handler index out of bound!");
    int32_t sum = 0;
    for (TargetPartMark* mark : handler.GetMarks()) sum += mark->GetHealth();
    // The result is the mean over the handler's marks in whole numbers, with the fraction dropped:
    // healths 100, 50 and 25 sum to 175 and give 58. A handler without marks gives 0, which also
    // avoids a division by zero.
    const int32_t count = int32_t(handler.GetMarks().size());
    params.PushInt(count ? sum / count : 0);
}

void GetTimeBonus(Target& self, luaParams& params)
{
    params.PushBool(MarkOfGetter(self, params, "getTimeBonus: handler or mark index out of bound!").GetTimeBonus());
}

void SetTimeBonus(Target& self, luaParams& params)
{
    SetMarkFlag(self, params, "setTimeBonus: wrong params! (int,int,bool) or (bool) excepted!",
                "setTimeBonus: handler or mark index out of bound!", &TargetPartMark::SetTimeBonus);
}

void GetDistanceBonus(Target& self, luaParams& params)
{
    params.PushBool(
        MarkOfGetter(self, params, "getDistanceBonus: handler or mark index out of bound!").GetDistanceBonus());
}

void SetDistanceBonus(Target& self, luaParams& params)
{
    SetMarkFlag(self, params, "setDistanceBonus: wrong params! (int,int,bool) or (bool) excepted!",
                "setDistanceBonus: handler or mark index out of bound!", &TargetPartMark::SetDistanceBonus);
}

void GetColorScheme(Target& self, luaParams& params)
{
    // The text is taken and pushed within one expression, so the pointer stays valid even if the
    // profile name comes back as a temporary.
    params.PushString(
        MarkOfGetter(self, params, "getColorScheme: handler or mark index out of bound!").GetColorProfile().c_str());
}

void SetColorScheme(Target& self, luaParams& params)
{
    // Same two forms as SetMarkFlag with a string in place of the boolean; name is the argument
    // position of that string, 1 or 3.
    int32_t h = 0, m = 0, name = 1;
    if (params.IsNumber(1)) {
        if (!params.IsNumber(2) || !params.IsString(3))
            params.Error("setColorScheme: wrong params! (int,int,string) or (string) excepted!");
        h = params.GetInt(1);
        m = params.GetInt(2);
        name = 3;
    } else if (!params.IsString(1)) {
        params.Error("setColorScheme: wrong params! (int,int,string) or (string) excepted!");
    }
    TargetPartMark* mark = MarkAt(self, h, m);
    if (!mark) params.Error("setColorScheme: handler or mark index out of bound!");
    // The baseString is built only here, after the last possible Error in this function, so no
    // error raised above can skip its destructor.
    mark->SetColorProfile(baseString(params.GetString(name)));
}

void SetTimerColor(Target& self, luaParams& params)
{
    // A value that is not user data and user data of another type both end as null, so one check
    // covers them before the dereference.
    const COLOR* color = params.IsUserData(1) ? params.TestObject<COLOR>(1) : nullptr;
    if (!color) params.Error("SetTimerColor: Wrong parameter, expected COLOR!");
    self.SetTimerColor(*color);
}

void SetAutoAim(Target& self, luaParams& params)
{
    if (!params.IsBoolean(1)) params.Error("SetAutoAim: Wrong parameter, expected boolean!");
    // Read once, then applied to every mark of every handler; unlike the bonus setters this one
    // has no form with indices. A target without handlers is left unchanged.
    const bool on = params.GetBool(1);
    for (TargetPartHandler* handler : self.GetHandlers())
        for (TargetPartMark* mark : handler->GetMarks()) mark->SetAutoAimed(on);
}

// The property ActiveState is handler 0's.
void GetActiveStateProperty(Target& self, luaParams& params)
{
    // Uses the fixed index 0 instead of calling Handler, which would take a number in argument 1
    // as a handler index.
    TargetPartHandler* handler = HandlerAt(self, 0);
    if (!handler) params.Error("getState: handler index out of bound!");
    params.Push(handler->GetCurrentState());
}

}  // namespace target_script

void Target::DeclareProperties()
{
    namespace p = target_script;
    // The table is shared by the four declarations below, and each one passes its writer before
    // its reader. The Value aliases tie each property to the Target accessors, so an edit runs the
    // setter instead of writing a field directly.
    OrrimPropertyTable& table = GetPropertyTable();
    using AutoActivate = p::Value<bool, &Target::getAutoActive, &Target::setAutoActive>;
    using HandlerFile = p::Value<baseString, &Target::getHandlerXmlFilePath, &Target::setHandlerXmlFilePath>;
    using MarkFile = p::Value<baseString, &Target::getTargetXmlFilePath, &Target::setTargetXmlFilePath>;
    using Trail = p::Value<baseString, &Target::getBrokenTrailParticle, &Target::setBrokenTrailParticle>;
    p::s_registry.Declare<bool>(table, "AutoActivate", ORRIM_PROPERTY_BOOL, &AutoActivate::Write, &AutoActivate::Read);
    p::s_registry.Declare<baseString>(table, "Handler XML", ORRIM_PROPERTY_STRING, &HandlerFile::Write,
                                      &HandlerFile::Read);
    p::s_registry.Declare<baseString>(table, "Target XML", ORRIM_PROPERTY_STRING, &MarkFile::Write, &MarkFile::Read);
    p::s_registry.Declare<baseString>(table, "BrokenTrailParticle", ORRIM_PROPERTY_STRING, &Trail::Write, &Trail::Read);
}

// Members the class does not define are looked up in "DestroyableObject".
void Target::DeclareScriptClass()
{
    namespace s = target_script;
    // The strings are the names scripts use, so renaming one breaks the scripts that call it.
    // Handlers other than 0 are reached through the GetActiveState and SetActiveState methods,
    // since the ActiveState property carries no index.
    ScriptBinding<Target>::Register<DestroyableObject>("Target")
        .DeclareMethod("TargetReset", &s::TargetReset)
        .DeclareMethod("ResetBreak", &s::ResetBreak)
        .DeclareMethod("GetState", &s::GetState)
        .DeclareMethod("IsActive", &s::IsActive)
        .DeclareMethod("GetActiveState", &s::GetActiveState)
        .DeclareMethod("SetActiveState", &s::SetActiveState)
        .DeclareMethod("GetElapsedTime", &s::GetElapsedTime)
        .DeclareMethod("GetTargetHealth", &s::GetTargetHealth)
        .DeclareMethod("GetTimeBonus", &s::GetTimeBonus)
        .DeclareMethod("SetTimeBonus", &s::SetTimeBonus)
        .DeclareMethod("GetDistanceBonus", &s::GetDistanceBonus)
        .DeclareMethod("SetDistanceBonus", &s::SetDistanceBonus)
        .DeclareMethod("GetColorScheme", &s::GetColorScheme)
        .DeclareMethod("SetColorScheme", &s::SetColorScheme)
        .DeclareMethod("SetTimerColor", &s::SetTimerColor)
        .DeclareMethod("SetAutoAim", &s::SetAutoAim)
        .DeclareMethod("Show", &s::Show)
        .DeclareMethod("Hide", &s::Hide)
        .DeclareProperty("ActiveState", &s::GetActiveStateProperty, &s::SetActiveState);
}
