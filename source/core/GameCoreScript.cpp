// The script class "GameCore" and its global "game".
#include "core/Console.h"
#include "core/GameCore.h"
#include "dialogue/DialogSystem.h"
#include "script/GameParams.h"
#include "script/ScriptBinding.h"
#include "world/World.h"

namespace {

// DeclareConstant is given addresses into this table, so it has static storage rather than being
// local to the registration. The pairing is by position: a platform inserted in the middle shifts
// the indices used below.
constexpr int32_t kPlatforms[] = {GameCore::GP_PC, GameCore::GP_XBOX360, GameCore::GP_PS2, GameCore::GP_PS3,
                                  GameCore::GP_WII};

}  // namespace

// Registers the names scripts see. The functions bound here take their arguments from luaParams
// and push their results back into it instead of returning them.
void GameCore::DeclareScriptClass()
{
    ScriptBinding<GameCore>::Register("GameCore")
        .DeclareGlobal("game")
        .DeclareProperty("GamePlatform", &GameCore::luaGetGamePlatform, nullptr)
        .DeclareProperty("GameParams", &GameCore::luaGetGameParams, nullptr)
        .DeclareMethod("EnableStats", &GameCore::luaEnableStats)
        .DeclareMethod("GameVersion", &GameCore::luaGameVersion)
        .DeclareMethod("GetVersionString", &GameCore::luaGetVersionString)
        .DeclareMethod("GetWorld", &GameCore::luaGetWorld)
        .DeclareMethod("GetDialogSystem", &GameCore::luaGetDialogSystem)
        .DeclareConstant("GP_PC", &kPlatforms[0])
        .DeclareConstant("GP_XBOX360", &kPlatforms[1])
        .DeclareConstant("GP_PS2", &kPlatforms[2])
        .DeclareConstant("GP_PS3", &kPlatforms[3])
        .DeclareConstant("GP_WII", &kPlatforms[4]);
}

void GameCore::luaGetGamePlatform(luaParams& params) { params.PushInt(m_game_platform); }
void GameCore::luaGetGameParams(luaParams& params) { params.Push(m_game_params); }

void GameCore::luaEnableStats(luaParams& params)
{
    // The type is tested and reported before GetBool reads the same argument.
    if (!params.IsBoolean(1)) params.Error("GameCore:EnableStats: Wrong param! Expected boolean!");
    EnableStats(params.GetBool(1));
}

void GameCore::luaGameVersion(luaParams&) { GameVersion(); }
// This system has no version text.
void GameCore::luaGetVersionString(luaParams& params) { params.PushString(""); }
// Pushes a null pointer while no world exists, so a script has to check the result.
void GameCore::luaGetWorld(luaParams& params) { params.Push(g_world); }
// m_dialog_system keeps ownership; the script gets a bare pointer that must not be used after the
// system is gone.
void GameCore::luaGetDialogSystem(luaParams& params) { params.Push(m_dialog_system.get()); }
