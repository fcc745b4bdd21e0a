// The script class "AI": what level scripts may ask of the AI as a whole, through the global "ai".
//
// An argument of the wrong kind raises the method's message before anything changes. Methods
// without arguments ignore any that are given.
#include "actors/BaseActor.h"
#include "ai/behaviour/AI.h"
#include "ai/behaviour/AIBot.h"
#include "script/ScriptBinding.h"
#include "script/luaScriptManager.h"

namespace {

lua_State* AIScriptState()
{
    // Null while no script manager exists; PublishScriptGlobal and ClearScriptGlobal hand the
    // result on to the binding as it is.
    luaScriptManager* scripts = luaScriptManager::getInstance();
    return scripts ? scripts->getLuaState() : nullptr;
}

// The sound types as script constants; the binding reads them through their addresses.
struct AIScriptConstant {
    const char* name;
    int32_t value;
};
// The table needs static storage: DeclareScriptClass gives the binding the address of each value,
// not a copy, so a table local to a function would leave those addresses dangling.
constexpr AIScriptConstant kAIScriptConstants[] = {
    {"AIST_RANDOM", AIST_RANDOM},
    {"AIST_ATTACK", AIST_ATTACK},
    {"AIST_MOVE", AIST_MOVE},
    {"AIST_ATTACK_DIRECT", AIST_ATTACK_DIRECT},
    {"AIST_ATTACK_COVER", AIST_ATTACK_COVER},
    {"AIST_ATTACK_BLIND", AIST_ATTACK_BLIND},
    {"AIST_ENEMY_SPOTED_FAR", AIST_ENEMY_SPOTED_FAR},
    {"AIST_ENEMY_SPOTED_NEAR", AIST_ENEMY_SPOTED_NEAR},
    {"AIST_SOUND_NO_POS", AIST_SOUND_NO_POS},
    {"AIST_SOUND_POS", AIST_SOUND_POS},
    {"AIST_LOOSE_VISUAL", AIST_LOOSE_VISUAL},
    {"AIST_PLAYER_DEAD", AIST_PLAYER_DEAD},
    {"AIST_PLAYER_HIT", AIST_PLAYER_HIT},
    {"AIST_INJURY", AIST_INJURY},
    {"AIST_ATTACK_CLOSE_COMBAT", AIST_ATTACK_CLOSE_COMBAT},
    {"AIST_HIT_CHEST", AIST_HIT_CHEST},
    {"AIST_HIT_SPINE", AIST_HIT_SPINE},
    {"AIST_HIT_L_HAND", AIST_HIT_L_HAND},
    {"AIST_HIT_R_HAND", AIST_HIT_R_HAND},
    {"AIST_HIT_L_LEG", AIST_HIT_L_LEG},
    {"AIST_HIT_R_LEG", AIST_HIT_R_LEG},
    {"AIST_GROUP_UNIT_DEAD", AIST_GROUP_UNIT_DEAD},
    {"AIST_ENEMY_SPOTED_AGAIN", AIST_ENEMY_SPOTED_AGAIN},
    {"AIST_PATROL", AIST_PATROL},
    {"AIST_HIT", AIST_HIT},
    {"AIST_GRENADE", AIST_GRENADE},
    {"AIST_CHAIN_COVER_ME", AIST_CHAIN_COVER_ME},
    {"AIST_DEAD", AIST_DEAD},
};

// An argument check: the message is raised unless the test holds.
void AIScriptExpect(const luaParams& params, bool holds, const char* message)
{
    // The methods below read an argument straight after its check without testing it again, so
    // they count on Error leaving the method when the test fails.
    if (!holds) params.Error(message);
}

// The messages of the string parameters 2..5, by parameter number.
constexpr const char* kLoadSoundStringErrors[] = {
    nullptr,
    nullptr,
    "AI.LoadSound: Wrong parameter 2, expected string!",
    "AI.LoadSound: Wrong parameter 3, expected string!",
    "AI.LoadSound: Wrong parameter 4, expected string!",
};
constexpr const char* kChainStringErrors[] = {
    nullptr,
    nullptr,
    "AI.Load3DSoundChain: Wrong parameter 2, expected string!",
    "AI.Load3DSoundChain: Wrong parameter 3, expected string!",
    "AI.Load3DSoundChain: Wrong parameter 4, expected string!",
    "AI.Load3DSoundChain: Wrong parameter 5, expected string!",
};

// Parameters 2..last are strings, each with its message.
template <size_t N>
void AIScriptExpectStrings(const luaParams& params, const char* const (&messages)[N])
{
    // N comes from the length of the table, so the table decides how many parameters are tested:
    // five entries cover parameters 2 to 4, six cover 2 to 5. Starting at 2 skips the two null
    // entries, which only make the index equal the parameter number.
    for (int32_t n = 2; n < int32_t(N); ++n) AIScriptExpect(params, params.IsString(n), messages[n]);
}

namespace ai_bound {

void Load3DSound(AI& self, luaParams& params)
{
    // Parameters are tested in ascending order, so a call with several wrong arguments gets the
    // message of the lowest-numbered one.
    AIScriptExpect(params, params.IsNumber(1), "AI.Load3DSound: Wrong parameter 1, expected int!");
    AIScriptExpectStrings(params, kLoadSoundStringErrors);
    self.GetVoices().Load3DSound(params.GetInt(1), params.GetString(2), params.GetString(3), params.GetString(4));
}
void Load3DSoundChain(AI& self, luaParams& params)
{
    // The number is tested apart from the strings because the shared string check begins at
    // parameter 2.
    AIScriptExpect(params, params.IsNumber(1), "AI.Load3DSoundChain: Wrong parameter 1, expected int!");
    AIScriptExpectStrings(params, kChainStringErrors);
    self.GetVoices().Load3DSoundChain(params.GetInt(1), params.GetString(2), params.GetString(3), params.GetString(4),
                                      params.GetString(5));
}
// Bound methods return void; a result reaches the script by being pushed on params.
void GetAliveBotsCount(AI& self, luaParams& params) { params.PushInt(self.GetAliveBotsCount()); }
void GetVisibleBotsCount(AI& self, luaParams& params) { params.PushInt(self.GetVisibleBotsCount()); }
void AddGrenade(AI& self, luaParams& params)
{
    AIScriptExpect(params, params.IsUserData(1), "AI.AddGrenade: Wrong parameter 1! Expected TransformObject!");
    // GetObject runs only once the argument is known to be userdata. Parameter 2 is tested after
    // it, but still before the grenade is handed to the manager.
    TransformObject* grenade = params.GetObject<TransformObject>(1);
    AIScriptExpect(params, params.IsNumber(2), "AI.AddGrenade: Wrong parameter 2, expected float!");
    self.AddGrenade(grenade, params.GetFloat(2));
}
void SetMinTimeBetweenSounds(AI& self, luaParams& params)
{
    // IsNumber is the test for int and float parameters alike. The kind named in the message only
    // tells the script writer how the number will be read, here by GetInt for parameter 1 and
    // GetFloat for parameter 4.
    AIScriptExpect(params, params.IsNumber(1), "AI.SetMinTimeBetweenSounds: Wrong parameter 1, expected int!");
    AIScriptExpect(params, params.IsString(2), "AI.SetMinTimeBetweenSounds: Wrong parameter 2, expected string!");
    AIScriptExpect(params, params.IsString(3), "AI.SetMinTimeBetweenSounds: Wrong parameter 3, expected string!");
    AIScriptExpect(params, params.IsNumber(4), "AI.SetMinTimeBetweenSounds: Wrong parameter 4, expected float!");
    self.GetVoices().SetMinTimeBetweenSounds(params.GetInt(1), params.GetString(2), params.GetString(3),
                                             params.GetFloat(4));
}
void GetNearestActorToPos(AI& self, luaParams& params)
{
    AIScriptExpect(params, params.IsUserData(1),
                   "AI.GetNearestActorToPos: Wrong parameter 1! Expected TransformObject!");
    TransformObject* object = params.GetObject<TransformObject>(1);
    AIScriptExpect(params, params.IsNumber(2), "AI.GetNearestActorToPos: Wrong parameter 2, expected float!");
    AIScriptExpect(params, params.IsNumber(3), "AI.GetNearestActorToPos: Wrong parameter 3, expected DWORD!");
    // Parameter 3 is read as a signed integer and then cast to unsigned, so a script can pass -1
    // to set all 32 bits (0xFFFFFFFF). When no actor is found the script gets nil, which it has to
    // test for before using the result.
    if (BaseActor* actor = self.GetNearestActorToPos(object, params.GetFloat(2), uint32_t(params.GetInt(3))))
        params.Push(actor);
    else
        params.PushNil();
}
void EnableVoices(AI& self, luaParams&) { self.GetVoices().EnableVoices(); }
void DisableVoices(AI& self, luaParams&) { self.GetVoices().DisableVoices(); }
// The attack, attack-move and defense permissions are held by the player tracking. The binding
// keeps no copy, so each Is...Allowed query answers with what the tracking reports at the moment
// of the call, whoever changed it last.
void AllowAttack(AI& self, luaParams&) { self.GetPlayerTracking().AllowAttack(); }
void DenyAttack(AI& self, luaParams&) { self.GetPlayerTracking().DenyAttack(); }
void IsAttackAllowed(AI& self, luaParams& params) { params.PushBool(self.GetPlayerTracking().IsAttackAllowed()); }
void AllowAttackMove(AI& self, luaParams&) { self.GetPlayerTracking().AllowAttackMove(); }
void DenyAttackMove(AI& self, luaParams&) { self.GetPlayerTracking().DenyAttackMove(); }
void IsAttackMoveAllowed(AI& self, luaParams& params)
{
    params.PushBool(self.GetPlayerTracking().IsAttackMoveAllowed());
}
void AllowDefenseMode(AI& self, luaParams&) { self.GetPlayerTracking().AllowDefenseMode(); }
void DenyDefenseMode(AI& self, luaParams&) { self.GetPlayerTracking().DenyDefenseMode(); }
void IsDefenseModeAllowed(AI& self, luaParams& params)
{
    params.PushBool(self.GetPlayerTracking().IsDefenseModeAllowed());
}
void KillAllBots(AI& self, luaParams&) { self.KillAllBots(); }
// The order of these calls matters. Hiding and freezing both pass over a bot that is dead, hidden
// or already frozen, so HideAllBots after FreezeAllBots leaves the frozen bots as they are; they
// must be thawed first. UnfreezeAllBots acts on frozen bots only and does not bring hidden ones
// back.
void HideAllBots(AI& self, luaParams&) { self.HideAllBots(); }
void FreezeAllBots(AI& self, luaParams&) { self.FreezeAllBots(); }
void UnfreezeAllBots(AI& self, luaParams&) { self.UnfreezeAllBots(); }
void SetAlertFlag(AI& self, luaParams&) { self.GetAlert().Alert_SetFlag(); }
void ClearAlertFlag(AI& self, luaParams&) { self.GetAlert().Alert_ClearFlag(); }
// Both script methods lead to the one AI::EnableTPC and differ only in the flag they pass.
void EnableTPC(AI& self, luaParams&) { self.EnableTPC(true); }
void DisableTPC(AI& self, luaParams&) { self.EnableTPC(false); }
// This is the same GetBotCount that the save block's guard compares on loading.
void GetBotsCount(AI& self, luaParams& params) { params.PushInt(self.GetBotCount()); }
void GetBot(AI& self, luaParams& params)
{
    // Only an argument that is not a number raises an error. A number that leads to no bot is an
    // ordinary case and gives nil.
    AIScriptExpect(params, params.IsNumber(1), "AI.GetBot: Wrong parameter 1, expected integer!");
    int32_t index = -1;
    // The index is used only if GetIndex accepts the number; the starting -1 is never looked up.
    const AIBot* bot = params.GetIndex(1, index) ? self.GetBot(index) : nullptr;
    // The script receives the bot's actor, not the AIBot itself. Nil therefore covers three cases:
    // an index that was not accepted, no bot at that index, and a bot without an actor.
    if (BaseActor* actor = bot ? bot->GetActor() : nullptr) params.Push(actor);
    else params.PushNil();
}
// Kept so that the levels' debugging calls run; it has nothing to show.
void DebugScript(AI&, luaParams&) {}

}  // namespace ai_bound

}  // namespace

// Declares the class, the name of its global, its constants and its methods. No AI object is used
// here; the object comes in later, when PublishScriptGlobal passes itself to the binding.
void AI::DeclareScriptClass()
{
    namespace b = ai_bound;
    auto declaration = ScriptBinding<AI>::Register("AI");
    declaration.DeclareGlobal("ai");
    // The loop variable must stay a reference. Taken by value, it would give the binding the
    // address of a copy that ends with each pass of the loop.
    for (const AIScriptConstant& constant : kAIScriptConstants) declaration.DeclareConstant(constant.name, &constant.value);
    // The string is the name that scripts call, and the pointer is the function that answers it. A
    // new method needs both its function in ai_bound and an entry here, and renaming a string
    // breaks the level scripts that use it.
    declaration.DeclareMethod("Load3DSound", &b::Load3DSound)
        .DeclareMethod("Load3DSoundChain", &b::Load3DSoundChain)
        .DeclareMethod("GetAliveBotsCount", &b::GetAliveBotsCount)
        .DeclareMethod("GetVisibleBotsCount", &b::GetVisibleBotsCount)
        .DeclareMethod("AddGrenade", &b::AddGrenade)
        .DeclareMethod("SetMinTimeBetweenSounds", &b::SetMinTimeBetweenSounds)
        .DeclareMethod("GetNearestActorToPos", &b::GetNearestActorToPos)
        .DeclareMethod("EnableVoices", &b::EnableVoices)
        .DeclareMethod("DisableVoices", &b::DisableVoices)
        .DeclareMethod("AllowAttack", &b::AllowAttack)
        .DeclareMethod("DenyAttack", &b::DenyAttack)
        .DeclareMethod("IsAttackAllowed", &b::IsAttackAllowed)
        .DeclareMethod("AllowAttackMove", &b::AllowAttackMove)
        .DeclareMethod("DenyAttackMove", &b::DenyAttackMove)
        .DeclareMethod("IsAttackMoveAllowed", &b::IsAttackMoveAllowed)
        .DeclareMethod("AllowDefenseMode", &b::AllowDefenseMode)
        .DeclareMethod("DenyDefenseMode", &b::DenyDefenseMode)
        .DeclareMethod("IsDefenseModeAllowed", &b::IsDefenseModeAllowed)
        .DeclareMethod("KillAllBots", &b::KillAllBots)
        .DeclareMethod("HideAllBots", &b::HideAllBots)
        .DeclareMethod("FreezeAllBots", &b::FreezeAllBots)
        .DeclareMethod("UnfreezeAllBots", &b::UnfreezeAllBots)
        .DeclareMethod("SetAlertFlag", &b::SetAlertFlag)
        .DeclareMethod("ClearAlertFlag", &b::ClearAlertFlag)
        .DeclareMethod("EnableTPC", &b::EnableTPC)
        .DeclareMethod("DisableTPC", &b::DisableTPC)
        .DeclareMethod("GetBotsCount", &b::GetBotsCount)
        .DeclareMethod("GetBot", &b::GetBot)
        .DeclareMethod("DebugScript", &b::DebugScript);
}

// Hands this very object to the binding as the one behind the global.
void AI::PublishScriptGlobal() { ScriptBinding<AI>::PublishGlobalProtected(AIScriptState(), this); }

// The counterpart of PublishScriptGlobal, called with the same state and the same object.
void AI::ClearScriptGlobal() { ScriptBinding<AI>::ClearGlobalProtected(AIScriptState(), this); }
