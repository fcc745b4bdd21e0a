// The script class "AIBot": what level scripts may ask of a single bot.
//
// Scripts get bots from their characters and never own them. An argument of the wrong kind raises
// the method's message and leaves the bot as it was; orders a bot cannot carry out are reported on
// the developer console instead.
#include <cstdarg>
#include <cstdio>

#include "ai/behaviour/AIBot.h"
#include "ai/behaviour/AIPointBase.h"
#include "ai/behaviour/AISpawner.h"
#include "ai/navigation/Zone.h"
#include "actors/BaseActor.h"
#include "objects/BaseObject.h"
#include "objects/TransformObject.h"
#include "script/ScriptBinding.h"
#include "world/WorldSeam.h"

namespace {

// The colour of the console's complaints about bots.
constexpr const char* kComplaintColour = "#800";
// The mood type whose module takes script debug commands.
constexpr uint8_t kDebugMoodType = 12;
// Mood behaviour requests: the attack movement changed; start the module again.
constexpr uint32_t kHLRestart = AIHLP_RESET;

// Prints a complaint on the developer console (the formats come from the tables below).
void Complain(const char* format, ...)
{
    // A message longer than 511 characters is cut there and still terminated, since vsnprintf
    // never writes past the given size. That matters because SetXMLParameter passes on script
    // strings of any length.
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // The line lives on this function's stack, so the pointer handed over is good only until
    // Complain returns.
    tvk::GameFlowSeam::Get().ConsolePrint(line);
}

// A bot without an actor is reported with ID 0, so a complaint can be printed in that case too.
uint32_t ActorId(const AIBot& bot) { return bot.GetActor() ? bot.GetActor()->GetID() : 0u; }

// An object argument: a user-data value of the class, else the method's message; a user-data
// value of another class raises the binding's own type error.
template <class T>
T* ObjectArg(luaParams& params, int32_t n, const char* message)
{
    if (!params.IsUserData(n)) params.Error(message);
    return params.GetObject<T>(n);
}

bool BoolArg(luaParams& params, int32_t n, const char* message)
{
    // Stricter than StopFlag: a missing argument is not taken as true here, and anything but a
    // boolean raises the message.
    if (!params.IsBoolean(n)) params.Error(message);
    return params.GetBool(n);
}

// A stop flag that defaults to true: only a boolean false turns it off.
bool StopFlag(luaParams& params) { return !params.IsBoolean(1) || params.GetBool(1); }

namespace bot_bound {

// Nil is not user data, so it raises the message too: a script cannot clear the primary target by
// passing nil.
void SetPrimaryTarget(AIBot& self, luaParams& params)
{
    self.SetPrimaryTarget(
        ObjectArg<BaseObject>(params, 1, "AIBot.SetPrimaryTarget: Wrong parameter 1! Expected BaseObject!"));
}
void GetPrimaryTarget(AIBot& self, luaParams& params)
{
    // Without a target the script still gets one result, nil, which it can test in a plain
    // condition.
    if (BaseObject* target = self.GetPrimaryTarget()) params.Push(target);
    else params.PushNil();
}
// Enable(), Enable(nil) and Enable(1) all pass true through StopFlag; Enable(false) alone passes
// false.
void Enable(AIBot& self, luaParams& params) { self.Enable(StopFlag(params)); }
void Disable(AIBot& self, luaParams& params) { self.Disable(StopFlag(params)); }
void IsEnabled(AIBot& self, luaParams& params) { params.PushBool(self.IsEnabled()); }
// Both arguments are read into locals before the order is given, so a wrong second argument does
// not leave the bot already moving. When both are wrong, the message is about parameter 1.
void CommandMove(AIBot& self, luaParams& params)
{
    TransformObject* point =
        ObjectArg<TransformObject>(params, 1, "AIBot.CommandMove: Wrong parameter 1! Expected TransformObject!");
    const bool stay = BoolArg(params, 2, "AIBot.CommandMove: Wrong parameter 2! Expected boolean!");
    self.CommandMove(point, stay);
}
void CommandTurn(AIBot& self, luaParams& params)
{
    TransformObject* object =
        ObjectArg<TransformObject>(params, 1, "AIBot.CommandTurn: Wrong parameter 1! Expected TransformObject!");
    // Checked before the call for the same reason as in CommandMove: the turn is ordered only once
    // the object and the number have both passed.
    if (!params.IsNumber(2)) params.Error("AIBot.CommandTurn: Wrong parameter 2! Expected number!");
    self.CommandTurn(object, params.GetFloat(2));
}
void SetShootCount(AIBot& self, luaParams& params)
{
    // Any number passes this test, also one with a fraction, although the message asks for an
    // integer; GetInt then supplies the integer that the bot receives.
    if (!params.IsNumber(1)) params.Error("AIBot.SetShootCount: Wrong parameter 1! Expected integer!");
    self.SetShootCount(params.GetInt(1));
}
void SetShootWaitTime(AIBot& self, luaParams& params)
{
    if (!params.IsNumber(1)) params.Error("AIBot.SetShootWaitTime: Wrong parameter 1! Expected float!");
    self.SetShootWaitTime(params.GetFloat(1));
}
// Orders without arguments leave the parameters unnamed but must still take them, because the
// functions in the method table share one signature. Extra arguments from a script are simply not
// looked at.
void Alert(AIBot& self, luaParams&) { self.Alert(); }
void IsAlert(AIBot& self, luaParams& params) { params.PushBool(self.IsAlert()); }
void LockAlert(AIBot& self, luaParams&) { self.LockAlert(); }
void UnlockAlert(AIBot& self, luaParams&) { self.UnlockAlert(); }
// The zone must be a real object: nil raises the message, so this call cannot be used to leave a
// bot without a zone.
void SwitchZone(AIBot& self, luaParams& params)
{
    self.SwitchZone(ObjectArg<AIZone>(params, 1, "AIBot.SwitchZone: Wrong parameter 1! Expected AIZone!"));
}
void SwitchZoneNow(AIBot& self, luaParams& params)
{
    self.SwitchZoneNow(ObjectArg<AIZone>(params, 1, "AIBot.SwitchZoneNow: Wrong parameter 1! Expected AIZone!"));
}
void SwitchToHardScript(AIBot& self, luaParams& params)
{
    // The flag has no default, unlike the one of Enable and Disable: SwitchToHardScript() without
    // an argument raises the message.
    self.SwitchToHardScript(BoolArg(params, 1, "AIBot.SwitchToHardScript: Wrong parameter 1! Expected boolean!"));
}
void IsFreeAI(AIBot& self, luaParams& params) { params.PushBool(self.IsFreeAI()); }
void HStop(AIBot& self, luaParams&) { self.HStop(); }
void HWalkTo(AIBot& self, luaParams& params)
{
    self.HWalkTo(ObjectArg<TransformObject>(params, 1, "AIBot.HWalkTo: Wrong parameter 1! Expected TransformObject!"));
}
void HRunTo(AIBot& self, luaParams& params)
{
    self.HRunTo(ObjectArg<TransformObject>(params, 1, "AIBot.HRunTo: Wrong parameter 1! Expected TransformObject!"));
}
void HAimTo(AIBot& self, luaParams& params)
{
    self.HAimTo(ObjectArg<TransformObject>(params, 1, "AIBot.HAimTo: Wrong parameter 1! Expected TransformObject!"));
}
void HFireTo(AIBot& self, luaParams& params)
{
    self.HFireTo(ObjectArg<TransformObject>(params, 1, "AIBot.HFireTo: Wrong parameter 1! Expected TransformObject!"));
}
void HReload(AIBot& self, luaParams&) { self.HReload(); }
// The bot fills the magazine only under hard script, and only when its controller has an active
// weapon whose object is of type OT_WEAPON. Otherwise nothing happens and the script is not told.
void HFakeReload(AIBot& self, luaParams&) { self.HFakeReload(); }
void SwitchToFreeAI(AIBot& self, luaParams&) { self.SwitchToFreeAI(); }
void Freeze(AIBot& self, luaParams&) { self.Freeze(); }
void Unfreeze(AIBot& self, luaParams&) { self.Unfreeze(); }
void UseWalk(AIBot& self, luaParams&) { self.UseWalk(); }
void UseRun(AIBot& self, luaParams&) { self.UseRun(); }
void UseDefaultMovementAndStage(AIBot& self, luaParams&) { self.UseDefaultMovementAndStage(); }
void UsePlayerCollisions(AIBot& self, luaParams& params)
{
    // The same default as StopFlag: no argument, or one that is not a boolean, turns the
    // collisions on, and only false turns them off.
    self.UsePlayerCollisions(!params.IsBoolean(1) || params.GetBool(1));
}
void HasTarget(AIBot& self, luaParams& params) { params.PushBool(self.HasTarget()); }
void Kill(AIBot& self, luaParams&) { self.Kill(); }
// The runs to points the AI entities choose: only "no object or no free point" (1) is reported.
void Escape(AIBot& self, luaParams& params)
{
    TransformObject* danger =
        ObjectArg<TransformObject>(params, 1, "AIBot.Escape: Wrong parameter 1! Expected TransformObject!");
    // The order is carried out inside the condition, so it runs once whatever the result. The
    // result does not go back to the script: a failed search shows on the console only.
    if (self.Escape(danger) == 1)
        Complain("%sAIBot.Escape (ID=%u): cannot find any free escape actionpoint!", kComplaintColour, ActorId(self));
}
void NearestEscape(AIBot& self, luaParams& params)
{
    TransformObject* danger =
        ObjectArg<TransformObject>(params, 1, "AIBot:NearestEscape: Wrong parameter 1! Expected TransformObject!");
    // Handled like Escape: result 1 is printed with the bot's ID, any other result passes in
    // silence, and the script receives nothing.
    if (self.NearestEscape(danger) == 1)
        Complain("%sAIBot:NearestEscape (ID=%u): cannot find any free escape actionpoint!", kComplaintColour,
                 ActorId(self));
}
void MoveToAttackingPoint(AIBot& self, luaParams& params)
{
    TransformObject* target =
        ObjectArg<TransformObject>(params, 1, "AIBot.MoveToAttackingPoint: Wrong parameter 1! Expected TransformObject!");
    // The target has already passed ObjectArg here, so a wrong argument raises an error, while a
    // search without a free point is only a console line and the script goes on.
    if (self.MoveToAttackingPoint(target) == 1)
        Complain("%sAIBot.MoveToAttackingPoint (ID=%u): cannot find any free attacking actionpoint!", kComplaintColour,
                 ActorId(self));
}
void Hide(AIBot& self, luaParams& params)
{
    // A boolean counts only when GetArgCount is exactly 1. Hide(false) passes false, while
    // Hide("no"), or false followed by a second argument, passes true.
    self.Hide(params.GetArgCount() == 1 && params.IsBoolean(1) ? params.GetBool(1) : true);
}
void GetAlert(AIBot& self, luaParams& params) { params.PushFloat(self.GetAlert()); }
void SetAlert(AIBot& self, luaParams& params)
{
    // A wrong type is a console complaint here and not a script error, so the calling script
    // carries on. The return is needed to keep the old alert value.
    if (!params.IsNumber(1)) {
        Complain("%sAIBot:SetAlert (ID=%u): alert value 0..127 expected!", kComplaintColour, ActorId(self));
        return;
    }
    // A non-number that Lua still calls a number (0/0) counts as 0.
    const double value = params.GetNumber(1);
    // The limits are applied to the double before it is narrowed, so a huge value such as 1e300
    // never reaches the float conversion. An input of -5 gives 0, 64.5 stays as it is, and
    // anything above kAlertFull becomes kAlertFull. The first test is written as a negation
    // because every comparison with a non-number is false, which sends it to 0.
    self.SetAlert(!(value > 0.0) ? 0.0f : value > AIBot::kAlertFull ? AIBot::kAlertFull : float(value));
}
void GetActionPoint(AIBot& self, luaParams& params)
{
    // Gives the bot's point whether or not anyone has reached it; GetActionPointInPosition adds
    // that condition.
    if (AIPointBase* point = self.GetBaseActionPoint()) params.Push(point);
    else params.PushNil();
}
// The point only while someone stands in it.
void GetActionPointInPosition(AIBot& self, luaParams& params)
{
    AIPointBase* point = self.GetBaseActionPoint();
    // The null test has to come first, as GetBot is called on the point. The bot found there is
    // not compared with self, so any occupant is enough.
    if (point && point->GetBot()) params.Push(point);
    else params.PushNil();
}
void GetSpawner(AIBot& self, luaParams& params)
{
    // A bot without a spawner gives nil, so scripts must test the result before they use it.
    if (AISpawner* spawner = self.GetSpawner()) params.Push(spawner);
    else params.PushNil();
}
void EnableTPC(AIBot& self, luaParams&) { self.EnableTPC(); }
void DisableTPC(AIBot& self, luaParams&) { self.DisableTPC(); }
void UseAITPC(AIBot& self, luaParams&) { self.UseAITPC(); }
void GetCanActivateTPC(AIBot& self, luaParams& params) { params.PushBool(self.GetCanActivateTPC()); }
// Sends the restart whatever the mood type is; CommandDebug sends the same request but only to one
// type of module.
void ResetHLModule(AIBot& self, luaParams&) { self.SendHLBehaviourParam(kHLRestart); }

// The message of each result code of a parameter change: whether it names the value too.
struct ParameterComplaint {
    // The result of AIBot::SetXMLParameter that this row answers. Code 0 is success and has no
    // row; 7 has none either, so it would print nothing.
    int32_t code;
    // Takes the colour, the actor ID as an unsigned number and the parameter name, in that order,
    // then the value where with_value is set.
    const char* format;
    // Must agree with the format: if it were false for a format that ends in "%s = %s", vsnprintf
    // would read an argument that was never passed.
    bool with_value;
};
constexpr ParameterComplaint kParameterComplaints[] = {
    {1, "%sAIBot:SetXMLParameter (ID=%u): internal error! %s = %s", true},
    {2, "%sAIBot:SetXMLParameter (ID=%u): wrong name format: %s", false},
    {3, "%sAIBot:SetXMLParameter (ID=%u): unknown behaviour: %s", false},
    {4, "%sAIBot:SetXMLParameter (ID=%u): unknown variable: %s", false},
    {5, "%sAIBot:SetXMLParameter (ID=%u): section is not defined in XML: %s", false},
    {6, "%sAIBot:SetXMLParameter (ID=%u): cannot change from script: %s", false},
    {8, "%sAIBot:SetXMLParameter (ID=%u): cannot set(float): %s = %s", true},
    {9, "%sAIBot:SetXMLParameter (ID=%u): cannot set(int): %s = %s", true},
    {10, "%sAIBot:SetXMLParameter (ID=%u): cannot set(true,false): %s = %s", true},
    {11, "%sAIBot:SetXMLParameter (ID=%u): cannot set(true,false,unknown): %s = %s", true},
};

// Changes one AI parameter, with both name and value given as text, and returns to the script
// whether it worked. Type errors in the arguments raise a message; a refused change is explained
// on the console and returns false.
void SetXMLParameter(AIBot& self, luaParams& params)
{
    if (!params.IsString(1)) params.Error("AIBot:SetXMLParameter: Wrong parameter 1, expected string!");
    if (!params.IsString(2)) params.Error("AIBot:SetXMLParameter: Wrong parameter 2, expected string!");
    const char* name = params.GetString(1);
    const char* value = params.GetString(2);
    // The bot forwards this to the parameter template selected by its actor's template index, or
    // by -1 without an actor. The change is made in that template and not in a field of the bot.
    const int32_t code = self.SetXMLParameter(name, value);
    // The codes in the table are all different, so at most one row prints. For code 0 the loop
    // runs through without a match.
    for (const ParameterComplaint& c : kParameterComplaints) {
        if (c.code != code) continue;
        if (c.with_value) Complain(c.format, kComplaintColour, ActorId(self), name, value);
        else Complain(c.format, kComplaintColour, ActorId(self), name);
    }
    // Pushed for every code, so a result without a row in the table still reaches the script as
    // false.
    params.PushBool(code == 0);
}
void CommandDebug(AIBot& self, luaParams&)
{
    // The module is tested before its type is asked for. A bot with no mood module, or with one of
    // another type, ignores the command without a complaint.
    if (self.GetHLBehaviour() && self.GetHLBehaviourType() == kDebugMoodType) self.SendHLBehaviourParam(kHLRestart);
}
void EnableTPCAllowedOnlyInAttack(AIBot& self, luaParams&) { self.EnableTPCAllowedOnlyInAttack(); }
void DisableTPCAllowedOnlyInAttack(AIBot& self, luaParams&) { self.DisableTPCAllowedOnlyInAttack(); }

}  // namespace bot_bound

}  // namespace

// Makes the functions above reachable from Lua. They have internal linkage, so this table is the
// only way to them: a new one does nothing until it is declared here.
void AIBot::DeclareScriptClass()
{
    namespace b = bot_bound;
    // The strings are the names level scripts call, so renaming one breaks the scripts that use
    // it, while the C++ function behind it can be renamed freely. Each call chains on the result
    // of the one before.
    ScriptBinding<AIBot>::Register("AIBot")
        .DeclareMethod("SetPrimaryTarget", &b::SetPrimaryTarget)
        .DeclareMethod("GetPrimaryTarget", &b::GetPrimaryTarget)
        .DeclareMethod("Enable", &b::Enable)
        .DeclareMethod("Disable", &b::Disable)
        .DeclareMethod("IsEnabled", &b::IsEnabled)
        .DeclareMethod("CommandMove", &b::CommandMove)
        .DeclareMethod("CommandTurn", &b::CommandTurn)
        .DeclareMethod("SetShootCount", &b::SetShootCount)
        .DeclareMethod("SetShootWaitTime", &b::SetShootWaitTime)
        .DeclareMethod("Alert", &b::Alert)
        .DeclareMethod("IsAlert", &b::IsAlert)
        .DeclareMethod("LockAlert", &b::LockAlert)
        .DeclareMethod("UnlockAlert", &b::UnlockAlert)
        .DeclareMethod("SwitchZone", &b::SwitchZone)
        .DeclareMethod("SwitchZoneNow", &b::SwitchZoneNow)
        .DeclareMethod("SwitchToHardScript", &b::SwitchToHardScript)
        .DeclareMethod("IsFreeAI", &b::IsFreeAI)
        .DeclareMethod("HStop", &b::HStop)
        .DeclareMethod("HWalkTo", &b::HWalkTo)
        .DeclareMethod("HRunTo", &b::HRunTo)
        .DeclareMethod("HAimTo", &b::HAimTo)
        .DeclareMethod("HFireTo", &b::HFireTo)
        .DeclareMethod("HReload", &b::HReload)
        .DeclareMethod("HFakeReload", &b::HFakeReload)
        .DeclareMethod("SwitchToFreeAI", &b::SwitchToFreeAI)
        .DeclareMethod("Freeze", &b::Freeze)
        .DeclareMethod("Unfreeze", &b::Unfreeze)
        .DeclareMethod("UseWalk", &b::UseWalk)
        .DeclareMethod("UseRun", &b::UseRun)
        .DeclareMethod("UseDefaultMovementAndStage", &b::UseDefaultMovementAndStage)
        .DeclareMethod("UsePlayerCollisions", &b::UsePlayerCollisions)
        .DeclareMethod("HasTarget", &b::HasTarget)
        .DeclareMethod("Kill", &b::Kill)
        .DeclareMethod("Escape", &b::Escape)
        .DeclareMethod("NearestEscape", &b::NearestEscape)
        .DeclareMethod("MoveToAttackingPoint", &b::MoveToAttackingPoint)
        .DeclareMethod("Hide", &b::Hide)
        .DeclareMethod("GetAlert", &b::GetAlert)
        .DeclareMethod("SetAlert", &b::SetAlert)
        .DeclareMethod("GetActionPoint", &b::GetActionPoint)
        .DeclareMethod("GetActionPointInPosition", &b::GetActionPointInPosition)
        .DeclareMethod("GetSpawner", &b::GetSpawner)
        .DeclareMethod("EnableTPC", &b::EnableTPC)
        .DeclareMethod("DisableTPC", &b::DisableTPC)
        .DeclareMethod("UseAITPC", &b::UseAITPC)
        .DeclareMethod("GetCanActivateTPC", &b::GetCanActivateTPC)
        .DeclareMethod("ResetHLModule", &b::ResetHLModule)
        .DeclareMethod("SetXMLParameter", &b::SetXMLParameter)
        .DeclareMethod("CommandDebug", &b::CommandDebug)
        .DeclareMethod("EnableTPCAllowedOnlyInAttack", &b::EnableTPCAllowedOnlyInAttack)
        .DeclareMethod("DisableTPCAllowedOnlyInAttack", &b::DisableTPCAllowedOnlyInAttack);
}
