/*
 * Answers the GUI's questions by passing each to whichever object holds the answer: the game core,
 * the rules object, a game state, the player data or the world. Nothing is cached, so every call
 * looks its target up again and sees an object that was created or removed in between. Where a
 * target can be absent, the call answers false, null, 0 or -1, or does nothing.
 */
#include "core/GuiLinks.h"

#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "core/GameStateManager.h"
#include "core/PlayerData.h"
#include "core/gsBaseGameState.h"
#include "world/World.h"

namespace tvk {

namespace {

// A null name means the active state, which is itself null on an empty stack. A name that is not
// registered gives null and does not fall back to the active state.
gsBaseGameState* StateOf(const char* name)
{
    GameStateManager* gsm = GameStateManager::GetInstance();
    if (!gsm) return nullptr;
    return name ? gsm->GetState(name) : gsm->GetActiveState();
}

// A player of the settings: the one the menus edit for -1.
int PlayerOf(int32_t player) { return player < 0 ? PlayerData::GetConfigActivePlayer() : player; }

}  // namespace

bool GuiLinks::SetCoreAttribute(const char* name, const char* value)
{
    // False covers both a missing core and an attribute the core did not accept.
    return g_game_core && g_game_core->SetAttribute(name, value);
}

bool GuiLinks::GetCoreAttribute(const char* name, char* out) { return g_game_core && g_game_core->GetAttribute(name, out); }

bool GuiLinks::SetGameAttribute(const char* name, const char* value)
{
    return GameCore::gdiface && GameCore::gdiface->SetAttribute(name, value);
}

bool GuiLinks::GetGameAttribute(const char* name, char* out)
{
    return GameCore::gdiface && GameCore::gdiface->GetAttribute(name, out);
}

bool GuiLinks::SetStateParameter(const char* state, const char* name, const char* value)
{
    gsBaseGameState* target = StateOf(state);
    // The state need not be active: any registered state can be reached by its name, also one that
    // is not on the stack.
    return target && target->SetParameter(name, value);
}

bool GuiLinks::GetStateParameter(const char* state, const char* name, char* out, int limit)
{
    gsBaseGameState* target = StateOf(state);
    return target && target->GetParameter(name, out, limit);
}

bool GuiLinks::SetPlayerSetting(int32_t player, const char* name, const char* value)
{
    PlayerData* players = PlayerData::GetInstance();
    // `PlayerOf` runs only once the player data is known to exist. Any negative number selects the
    // configured player, so -1 and -2 act alike, while 2 is passed on as 2 without a range check
    // here.
    return players && players->SetSettingsParameter(PlayerOf(player), name, value);
}

bool GuiLinks::GetPlayerSetting(int32_t player, const char* name, char* out, int limit)
{
    PlayerData* players = PlayerData::GetInstance();
    return players && players->GetSettingsParameter(PlayerOf(player), name, out, limit);
}

bool GuiLinks::HasPlayerData() { return PlayerData::GetInstance() != nullptr; }

int32_t GuiLinks::GetPlayerKeyBinding(int32_t player, int32_t slot)
{
    PlayerData* players = PlayerData::GetInstance();
    // Without player data the answer is -1, whatever the slot.
    return players ? players->GetKeyBinding(PlayerOf(player), slot) : -1;
}

bool GuiLinks::GetConditionState(const char* name, int32_t* text_id)
{
    // The id starts at -1 and is copied out even when the condition does not hold or there is no
    // core, so the caller's variable is never left unset. A null `text_id` is allowed for callers
    // that only want the condition.
    int id = -1;
    const bool holds = g_game_core && g_game_core->GetGUIConditionState(name, &id);
    if (text_id) *text_id = id;
    return holds;
}

void GuiLinks::SendStateEvent(const char* name, void* data)
{
    // The event goes to the top state only; suspended states below it do not get it.
    if (GameStateManager* gsm = GameStateManager::GetInstance()) gsm->SendEvent(name, data);
}

bool GuiLinks::GetCurrentStateData(const char* name, void* data)
{
    GameStateManager* gsm = GameStateManager::GetInstance();
    return gsm && gsm->GetCurrenStateData(name, data);
}

void GuiLinks::SetGuiInitialized()
{
    if (g_game_core) g_game_core->SetGuiInitialized();
}

InputInterface* GuiLinks::GetInputInterface() { return g_game_core ? g_game_core->GetInputInterface() : nullptr; }

// The schemas, like the look and aiming settings below, are static in `GameCore`, so they are read
// without testing for an instance.
int32_t GuiLinks::GetControlSchema(int32_t slot) { return GameCore::GetControllerActiveSchema(slot); }

int32_t GuiLinks::GetControlSchemaMP(int32_t slot) { return GameCore::GetControllerActiveSchemaMP(slot); }

bool GuiLinks::IsShootingGallery() { return GameCore::gdiface && GameCore::gdiface->isShootingGallery(); }

bool GuiLinks::IsInvertLook() { return GameCore::s_invert_look; }

float GuiLinks::GetSensitivityX() { return GameCore::s_sensitivity_x; }

VECTOR2 GuiLinks::GetGunScreenDeadZoneSize() { return GameCore::GetGunScreenDeadZoneSize(); }

bool GuiLinks::IsBreatheCameraSway() { return GameCore::gdiface && GameCore::gdiface->IsBreatheCameraSway(); }

bool GuiLinks::IsAutoAimEnabled() { return GameCore::s_autoaim_enabled; }

// -1 marks the lack of a rules object, since 0 could be taken for a level index.
int32_t GuiLinks::GetCurrentLevelIndex() { return GameCore::gdiface ? GameCore::gdiface->GetCurrentLevelIndex() : -1; }

int32_t GuiLinks::GetPlayerActorCount()
{
    World* world = World::GetWorld();
    return world ? world->GetPlayerActorCount() : 0;
}

bool GuiLinks::IsStreamCapture() { return g_game_core && g_game_core->IsStreamCapture(); }

}  // namespace tvk
