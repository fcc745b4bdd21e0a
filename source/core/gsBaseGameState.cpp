/*
 * Connects game states to Lua and passes the work that states share on to the sound and render
 * seams, which are looked up afresh on each call.
 */
#include "core/gsBaseGameState.h"

#include <lua.hpp>

#include "core/CoreSeams.h"
#include "script/ScriptBinding.h"

namespace {

// The clearing render's colour: opaque black.
constexpr uint32_t kClearColor = 0xFF000000u;

}  // namespace

void gsBaseGameState::DeclareScriptClass()
{
    ScriptBinding<gsBaseGameState>::Register("gsBaseGameState")
        .DeclareProperty("Name", &gsBaseGameState::luaGetName, nullptr)
        .DeclareProperty("Suspended", &gsBaseGameState::luaGetSuspended, nullptr)
        .DeclareMethod("SetParameter", &gsBaseGameState::luaSetParameter);
}

void gsBaseGameState::luaGetName(luaParams& params) { params.PushString(GetName()); }
void gsBaseGameState::luaGetSuspended(luaParams& params) { params.PushBool(m_suspended); }

void gsBaseGameState::luaSetParameter(luaParams& params)
{
    // The type test is strict: a Lua number such as 5 is LUA_TNUMBER and is refused, so scripts
    // pass "5".
    if (params.GetArgCount() != 2 || params.GetType(1) != LUA_TSTRING || params.GetType(2) != LUA_TSTRING)
        params.Error("gsBaseGameState:SetParameter: Wrong params! Expected string and string!");
    // Virtual, so the concrete state's override receives the pair; its answer is dropped, and a
    // script does not learn that a name was unknown.
    SetParameter(params.GetString(1), params.GetString(2));
}

void gsBaseGameState::AdvanceSound(float dt)
{
    if (tvk::SoundControlSeam* sound = tvk::SoundControlSeam::Installed()) sound->AdvanceTime(dt);
}

void gsBaseGameState::ClearRender()
{
    // With no render seam installed, the call does nothing.
    if (tvk::RenderSeam* render = tvk::RenderSeam::Installed()) render->Clear(kClearColor);
}
