// The script side of the game-dependent interface: the class "GameDependentIface", its death
// reason constants and the "sc" methods of the global "GameDependent".
#include <lua.hpp>

#include "core/Console.h"
#include "core/GameDependentIface.h"
#include "objects/TransformObject.h"
#include "script/ScriptBinding.h"
#include "script/luaScriptManager.h"

namespace {

// Connects Lua scripts to the game rules object. DeclareScriptClass tells the binding layer the
// class, the global's name, the methods and the constants; constructing a GameDependentIface then
// publishes that object as the global, and destroying it takes the global back. A script call
// arrives in an "sc" method, which checks its arguments through luaParams, forwards them to the
// matching method of the same object and pushes a result where there is one. The checks rely on
// params.Error not coming back, since the code after a failed check goes on to use the arguments.
constexpr const char* kGlobalName = "GameDependent";

// One name and value pair of the constant table. The value is a stored field, not computed on the
// fly, because DeclareConstant is given its address.
struct ReasonConstant {
    const char* name;
    int32_t value;
};

// The strings are the names scripts see, so their spellings, including the mix of "RDSR" and
// "RSDR", are part of the script interface: changing one breaks the scripts that use it. A new
// reason needs a row here before scripts can name it.
constexpr ReasonConstant kReasons[] = {
    {"ID_RDSR_PLAYERS_DEAD", GameDependentIface::ID_RDSR_PLAYERS_DEAD},
    {"ID_RDSR_PLAYER_KILLED_BY_TURRET", GameDependentIface::ID_RDSR_PLAYER_KILLED_BY_TURRET},
    {"ID_RDSR_PLAYER_KILLED_BY_TLB", GameDependentIface::ID_RDSR_PLAYER_KILLED_BY_TLB},
    {"ID_RDSR_FRIENDLY_FIRE_NOT_USING_TASER", GameDependentIface::ID_RDSR_FRIENDLY_FIRE_NOT_USING_TASER},
    {"ID_RSDR_ELECTRIC_FENCE", GameDependentIface::ID_RSDR_ELECTRIC_FENCE},
    {"ID_RSDR_MARINE_ONE_DESTOROYED", GameDependentIface::ID_RSDR_MARINE_ONE_DESTOROYED},
    {"ID_RSDR_MISSION_FAILED", GameDependentIface::ID_RSDR_MISSION_FAILED},
    {"ID_RSDR_KILLED_BY_SNIPER", GameDependentIface::ID_RSDR_KILLED_BY_SNIPER},
    {"ID_RSDR_FAILED_PROTECT_POTUS", GameDependentIface::ID_RSDR_FAILED_PROTECT_POTUS},
    {"ID_RSDR_BOMB_DEFUSE_TIMER_RUNS_OUT", GameDependentIface::ID_RSDR_BOMB_DEFUSE_TIMER_RUNS_OUT},
    {"ID_RSDR_ROCKET_EXPLODED", GameDependentIface::ID_RSDR_ROCKET_EXPLODED},
    {"ID_RSDR_FAILED_PROTECT_WH", GameDependentIface::ID_RSDR_FAILED_PROTECT_WH},
    {"ID_RSDR_BOMB_DEFUSE_WEAK_CHIP_CON", GameDependentIface::ID_RSDR_BOMB_DEFUSE_WEAK_CHIP_CON},
    {"ID_RSDR_BOMB_DEFUSE_LASER", GameDependentIface::ID_RSDR_BOMB_DEFUSE_LASER},
    {"ID_RSDR_THORNY_PLANTS", GameDependentIface::ID_RSDR_THORNY_PLANTS},
    {"ID_RSDR_BARICADE", GameDependentIface::ID_RSDR_BARICADE},
    {"ID_RSDR_CIVILIANS_KILLED", GameDependentIface::ID_RSDR_CIVILIANS_KILLED},
    {"ID_RSDR_PAINTBALL_HITS", GameDependentIface::ID_RSDR_PAINTBALL_HITS},
    {"ID_RSDR_NO_AMMO_LEFT", GameDependentIface::ID_RSDR_NO_AMMO_LEFT},
    {"ID_RSDR_RESERVED_COUNT", GameDependentIface::ID_RSDR_RESERVED_COUNT},
};

// Gives null when there is no script manager; the constructor and the destructor hand the result
// straight to the binding.
lua_State* ScriptState()
{
    luaScriptManager* manager = luaScriptManager::getInstance();
    return manager ? manager->getLuaState() : nullptr;
}

}  // namespace

// The quoted names are what scripts call, so they have to stay even if the C++ methods are
// renamed. An "sc" method without a line here is not declared to scripts by this class.
void GameDependentIface::DeclareScriptClass()
{
    auto declaration = ScriptBinding<GameDependentIface>::Register("GameDependentIface");
    declaration.DeclareGlobal(kGlobalName)
        .DeclareMethod("scAddDeathScreenMessage", &GameDependentIface::scAddDeathScreenMessage)
        .DeclareMethod("scResetDeathScreenMessages", &GameDependentIface::scResetDeathScreenMessages)
        .DeclareMethod("scShowDeathScreen", &GameDependentIface::scShowDeathScreen)
        .DeclareMethod("scResetDeathScreenMessagesForReasonId",
                       &GameDependentIface::scResetDeathScreenMessagesForReasonId)
        .DeclareMethod("scSetRichPresence", &GameDependentIface::scSetRichPresence)
        .DeclareMethod("scAddStat", &GameDependentIface::scAddStat)
        .DeclareMethod("scGetStat", &GameDependentIface::scGetStat)
        .DeclareMethod("scStartObjectiveTimer", &GameDependentIface::scStartObjectiveTimer)
        .DeclareMethod("scStopObjectiveTimer", &GameDependentIface::scStopObjectiveTimer)
        .DeclareMethod("scResetObjectiveTargets", &GameDependentIface::scResetObjectiveTargets)
        .DeclareMethod("scShowObjectiveEndPage", &GameDependentIface::scShowObjectiveEndPage)
        .DeclareMethod("scHasCollectibleItem", &GameDependentIface::scHasCollectibleItem)
        .DeclareMethod("scGetPickedCollectibleItemsCount", &GameDependentIface::scGetPickedCollectibleItemsCount)
        .DeclareMethod("scPickUpCollectibleItem", &GameDependentIface::scPickUpCollectibleItem)
        .DeclareMethod("scBeginExpCollect", &GameDependentIface::scBeginExpCollect)
        .DeclareMethod("scEndExpCollect", &GameDependentIface::scEndExpCollect)
        .DeclareMethod("scAttachBonus", &GameDependentIface::scAttachBonus)
        .DeclareMethod("scRemoveBonus", &GameDependentIface::scRemoveBonus)
        .DeclareMethod("scAddTargetScore", &GameDependentIface::scAddTargetScore)
        .DeclareMethod("scMultistageSetNext", &GameDependentIface::scMultistageSetNext)
        .DeclareMethod("scMultistageGetNext", &GameDependentIface::scMultistageGetNext)
        .DeclareMethod("scGetSGTypeName", &GameDependentIface::scGetSGTypeName)
        .DeclareMethod("scGetSGObjectiveName", &GameDependentIface::scGetSGObjectiveName)
        .DeclareMethod("scResetCombo", &GameDependentIface::scResetCombo)
        .DeclareMethod("scSetMaxCivilianKills", &GameDependentIface::scSetMaxCivilianKills)
        .DeclareMethod("scCivilianKill", &GameDependentIface::scCivilianKill)
        .DeclareMethod("scSetMaxPaintballHits", &GameDependentIface::scSetMaxPaintballHits)
        .DeclareMethod("scPaintballHit", &GameDependentIface::scPaintballHit)
        .DeclareMethod("scIsHotseat", &GameDependentIface::scIsHotseat);
    // The loop variable has to be a reference: the address passed on is then that of the table's
    // own field, which lasts as long as the program, and not that of a copy gone after each turn.
    for (const ReasonConstant& reason : kReasons) declaration.DeclareConstant(reason.name, &reason.value);
}

GameDependentIface::GameDependentIface()
{
    // Only the state and the object are passed; the global's name was given to the binding through
    // DeclareGlobal.
    ScriptBinding<GameDependentIface>::PublishGlobalProtected(ScriptState(), this);
}

// The destructor is here, beside the publishing, so that the global goes with the object.
GameDependentIface::~GameDependentIface()
{
    // In a destructor a virtual call reaches this class's version at most, so cleanup that a
    // derived class adds to the reset has to run in its own destructor.
    ResetDeathScreenMessages();
    // Only the global that still names this object is cleared: a successor keeps its own.
    ScriptBinding<GameDependentIface>::ClearGlobalProtected(ScriptState(), this);
}

// Takes exactly three arguments. Both integers are cast to unsigned, so a script's -1 arrives as
// 4294967295.
void GameDependentIface::scAddDeathScreenMessage(luaParams& params)
{
    if (params.GetArgCount() != 3 || !params.IsNumber(1) || !params.IsNumber(2) || !params.IsString(3))
        params.Error("GameDependentIface:scAddDeathScreenMessage: Wrong params! Expected Integer, Integer and String!");
    AddDeathScreenMessage(uint32_t(params.GetInt(1)), uint32_t(params.GetInt(2)), params.GetString(3));
}

// Only resets. When the single-player state is left, its Exit follows the same reset with
// InitDeathScreenMessages, which a script call does not do.
void GameDependentIface::scResetDeathScreenMessages(luaParams&) { ResetDeathScreenMessages(); }

void GameDependentIface::scShowDeathScreen(luaParams& params)
{
    if (!params.IsNumber(1)) params.Error("GameDependentIface:scShowDeathScreen: Wrong param! Expected integer!");
    ShowDeathScreen(uint32_t(params.GetInt(1)));
}

// The narrower form of scResetDeathScreenMessages: it passes on one reason id, normally one of the
// ID_ constants declared above.
void GameDependentIface::scResetDeathScreenMessagesForReasonId(luaParams& params)
{
    if (!params.IsNumber(1))
        params.Error("GameDependentIface:scResetDeathScreenMessagesForReasonId: Wrong param! Expected integer!");
    ResetDeathScreensForReasonId(uint32_t(params.GetInt(1)));
}

// Accepts whatever it is given and has no effect.
void GameDependentIface::scSetRichPresence(luaParams&) {}

void GameDependentIface::scAddStat(luaParams& params)
{
    if (!params.IsString(1) || !params.IsNumber(2))
        params.Error("GameDependentIface:scAddStat: Wrong params! Expected string and integer!");
    AddStat(params.GetString(1), params.GetInt(2));
}

void GameDependentIface::scGetStat(luaParams& params)
{
    if (!params.IsString(1)) params.Error("GameDependentIface:scGetStat: Wrong param! Expected string!");
    params.PushInt(GetStat(params.GetString(1)));
}

// The argument count picks the form, and missing arguments get defaults: (30) starts with no text
// and false, (30, "a") with the text and false, (30, nil, true) with no text and true. A nil in
// the middle still counts as an argument, which is how a script sets the flag without a text.
void GameDependentIface::scStartObjectiveTimer(luaParams& params)
{
    static constexpr const char* kWrongKinds =
        "GameDependentIface:scStartObjectiveTimer: Wrong params! Expected float, (string), (bool)!";
    switch (params.GetArgCount()) {
    case 1:
        if (!params.IsNumber(1))
            params.Error("GameDependentIface:scStartObjectiveTimer: Wrong param! Expected float!");
        StartObjectiveTimer(params.GetFloat(1), nullptr, false);
        return;
    case 2:
        if (!params.IsNumber(1) || !params.IsString(2)) params.Error(kWrongKinds);
        StartObjectiveTimer(params.GetFloat(1), params.GetString(2), false);
        return;
    case 3:
        // The second argument is deliberately not tested here, unlike in the two-argument form,
        // where anything but a string is an error.
        if (!params.IsNumber(1) || !params.IsBoolean(3)) params.Error(kWrongKinds);
        // Only a string second argument is a text; anything else starts the timer without one.
        StartObjectiveTimer(params.GetFloat(1), params.GetType(2) == LUA_TSTRING ? params.GetString(2) : nullptr,
                            params.GetBool(3));
        return;
    // Reached with no arguments or with more than three.
    default:
        params.Error("GameDependentIface:scStartObjectiveTimer: Wrong number of params! Expected float, (string), (bool)!");
    }
}

void GameDependentIface::scStopObjectiveTimer(luaParams& params) { params.PushFloat(StopObjectiveTimer()); }
void GameDependentIface::scResetObjectiveTargets(luaParams&) { ResetObjectiveTargets(); }
void GameDependentIface::scShowObjectiveEndPage(luaParams&) { ShowObjectiveEndScreen(); }

// A wrong kind of argument is a script error, but a number that GetIndex turns down is answered
// with false. To the script, false therefore means either "not held" or "no usable index".
void GameDependentIface::scHasCollectibleItem(luaParams& params)
{
    if (!params.IsNumber(1))
        params.Error("GameDependentIface:scHasCollectibleItem: Wrong param! Expected integer index!");
    int32_t index = 0;
    // The order matters: GetIndex fills the index, and && keeps HasCollectibleItem from being
    // asked with the placeholder 0 when it fails.
    params.PushBool(params.GetIndex(1, index) && HasCollectibleItem(index));
}

void GameDependentIface::scGetPickedCollectibleItemsCount(luaParams& params)
{
    params.PushInt(GetPickedCollectibleItemsCount());
}

void GameDependentIface::scPickUpCollectibleItem(luaParams& params)
{
    if (!params.IsNumber(1))
        params.Error("GameDependentIface:scPickUpCollectibleItem: Wrong param! Expected integer index!");
    int32_t index = 0;
    // A number that gives no index is ignored without an error, so it cannot pick up item 0 by
    // mistake.
    if (params.GetIndex(1, index)) PickUpCollectibleItem(index);
}

// Begin and end set one switch to true or false; no nesting depth is kept here.
void GameDependentIface::scBeginExpCollect(luaParams&) { ExperienceCollecting(true); }
void GameDependentIface::scEndExpCollect(luaParams&) { ExperienceCollecting(false); }

void GameDependentIface::scAttachBonus(luaParams& params)
{
    // TestObject's null result is what reports a missing or wrong object, so it is fetched before
    // the check and tested together with the string.
    TransformObject* object = params.TestObject<TransformObject>(2);
    if (!params.IsString(1) || !object)
        params.Error("GameDependentIface:scAttachBonus: Wrong params! Expected string, TransformObject!");
    AttachBonus(params.GetString(1), object);
}

void GameDependentIface::scRemoveBonus(luaParams& params)
{
    TransformObject* object = params.TestObject<TransformObject>(1);
    if (!object) params.Error("GameDependentIface:scRemoveBonus: Wrong param! Expected TransformObject!");
    RemoveBonus(object);
}

// The argument count tells whether a player id leads. (1, 10, 20, 30, pos) scores for player 1;
// (10, 20, 30, pos) shifts the numbers along and scores for player 0. With either count, arguments
// of the wrong kind skip the score without a script error; only another count raises one.
void GameDependentIface::scAddTargetScore(luaParams& params)
{
    switch (params.GetArgCount()) {
    case 5: {
        // The pointer is dereferenced only after the condition below has found it non-null.
        const VECTOR3* position = params.TestObject<VECTOR3>(5);
        if (params.IsNumber(1) && params.IsNumber(2) && params.IsNumber(3) && params.IsNumber(4) && position)
            AddTargetScore(params.GetInt(1), params.GetInt(2), params.GetInt(3), params.GetInt(4), *position, 0, 0);
        return;
    }
    case 4: {
        const VECTOR3* position = params.TestObject<VECTOR3>(4);
        if (params.IsNumber(1) && params.IsNumber(2) && params.IsNumber(3) && position)
            AddTargetScore(0, params.GetInt(1), params.GetInt(2), params.GetInt(3), *position, 0, 0);
        // Printed on each four-argument call, so scripts still using the short form show up in the
        // console.
        Console::PrintFmt("!!!GameDependent:scAddTargetScore: First parameter (player_id) missing, default 0 was used!");
        return;
    }
    default:
        params.Error("GameDependentIface:scAddTargetScore: Wrong params! Expected int, int, int and VECTOR3!");
    }
}

void GameDependentIface::scMultistageSetNext(luaParams& params)
{
    if (!params.IsString(1)) params.Error("GameDependentIface:scMultistageSetNext: Wrong params! Expected string!");
    MultistageSetNext(params.GetString(1));
}

namespace {

// Upper limit on the names one script call can receive: of 70 usable names, the first 64 are kept.
// The size is part of the array type CollectMultistageNames takes, so caller and collector cannot
// disagree about it.
constexpr int32_t kMaxMultistageNames = 64;

// The names the rules object lists (they stay its own), gathered into a plain array so that the
// list is gone before anything is pushed: a script error while pushing unwinds past no destructor.
int32_t CollectMultistageNames(GameDependentIface& rules, const char* (&out)[kMaxMultistageNames])
{
    SimpleListDynamic<char*, 4, 0> names;
    rules.MultistageGetNext(&names);
    // Counts names kept, not entries visited. Null entries take no slot: "a", null, "b" gives two
    // names, packed at the front.
    int32_t kept = 0;
    for (int32_t i = 0; i < names.GetCount() && kept < kMaxMultistageNames; ++i)
        if (names[i]) out[kept++] = names[i];
    // Frees the list's storage only after the pointers are copied out; the strings they point to
    // belong to the rules object and stay usable.
    names.Free();
    return kept;
}

}  // namespace

// Pushes each name as a string of its own, in list order, not as a table; with no names nothing is
// pushed.
void GameDependentIface::scMultistageGetNext(luaParams& params)
{
    const char* names[kMaxMultistageNames];
    const int32_t count = CollectMultistageNames(*this, names);
    for (int32_t i = 0; i < count; ++i) params.PushString(names[i]);
}

void GameDependentIface::scGetSGTypeName(luaParams& params) { params.PushString(GetSGTypeName()); }
void GameDependentIface::scGetSGObjectiveName(luaParams& params) { params.PushString(GetSGObjectiveName()); }

// Requires a real boolean, so that 0, which Lua counts as true, is not taken for a flag.
void GameDependentIface::scResetCombo(luaParams& params)
{
    if (!params.IsBoolean(1)) params.Error("GameDependentIface:scResetCombo: Wrong params! Expected bool!");
    ResetComboBetweenRounds(params.GetBool(1));
}

// The limit goes on as given: zero and negative numbers are not filtered here.
void GameDependentIface::scSetMaxCivilianKills(luaParams& params)
{
    if (!params.IsNumber(1))
        params.Error("GameDependentIface:scSetMaxCivilianKills: Wrong param! Expected integer!");
    SetMaxCivilianKills(params.GetInt(1));
}

void GameDependentIface::scCivilianKill(luaParams&) { CivilianKill(); }

void GameDependentIface::scSetMaxPaintballHits(luaParams& params)
{
    if (!params.IsNumber(1))
        params.Error("GameDependentIface:scSetMaxPaintballHits: Wrong param! Expected integer!");
    SetMaxPaintballHits(params.GetInt(1));
}

void GameDependentIface::scPaintballHit(luaParams&) { PaintballHit(); }
// Answers with the same query the single-player state uses to choose the player icon on the
// "shoot_to_start" page.
void GameDependentIface::scIsHotseat(luaParams& params) { params.PushBool(isHotseat()); }
