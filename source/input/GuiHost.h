// GuiHost.h: what the GUI and the input controllers need of the game core and the game flow above
// them, as one interface the game core installs.
//
// The GUI's event commands address the game core ("$CORE."), the game rules ("$GAME."), the game
// states ("$STATE.") and the player's options ("$OPTIONS."); buttons ask the game for conditions;
// the GUI tells the core when its first page exists; the controllers send game-state events and
// read the input interface and the active control schemas. All of that lives in the game core,
// which sits above the GUI, so it is reached through this interface.
//
// With nothing installed every call does nothing and answers its neutral value (no attribute is
// known, no state or player data exists, schema 0, no input), so the GUI and the controllers run
// on their own in tests. `Install(nullptr)` removes the host; the installer keeps it alive.
// Main thread, except `SetGuiInitialized`, which the GUI calls from the post-initialisation task.
#pragma once

#include "base/Types.h"
#include "foundation/math/Vector.h"

class InputInterface;

namespace tvk {

class GuiHost {
public:
    // Value buffers of the GUI's commands hold this many characters with the terminator.
    static constexpr int kValueSize = 256;

    virtual ~GuiHost() = default;

    // "$CORE.": the game core's attribute words; `out` holds kValueSize characters.
    virtual bool SetCoreAttribute(const char*, const char*) { return false; }
    virtual bool GetCoreAttribute(const char*, char*) { return false; }
    // "$GAME.": the game rules' attribute words.
    virtual bool SetGameAttribute(const char*, const char*) { return false; }
    virtual bool GetGameAttribute(const char*, char*) { return false; }
    // "$STATE.": a parameter of the named game state, or of the top state when `state` is null;
    // false when there is no such state or it refuses.
    virtual bool SetStateParameter(const char* /*state*/, const char* /*name*/, const char* /*value*/) { return false; }
    virtual bool GetStateParameter(const char* /*state*/, const char* /*name*/, char* /*out*/, int /*limit*/)
    {
        return false;
    }
    // "$OPTIONS.": a setting of a player (-1: the player whose settings the menus edit); false
    // without player data.
    virtual bool SetPlayerSetting(int32_t /*player*/, const char* /*name*/, const char* /*value*/) { return false; }
    virtual bool GetPlayerSetting(int32_t /*player*/, const char* /*name*/, char* /*out*/, int /*limit*/)
    {
        return false;
    }
    virtual bool HasPlayerData() { return false; }
    // The profile's key for a key-binding slot (the controls page's choices); -1 when none.
    virtual int32_t GetPlayerKeyBinding(int32_t /*player*/, int32_t /*slot*/) { return -1; }

    // Whether the named condition holds; the game may set the id of a message text (the caller
    // sets it to -1 first).
    virtual bool GetConditionState(const char*, int32_t*) { return false; }
    // A game-state event ("GUI_GameMenu", "GUI_SkipCutscene").
    virtual void SendStateEvent(const char*, void*) {}
    // The first page ("legal_screen") exists: the post-initialisation loop may start drawing.
    virtual void SetGuiInitialized() {}

    // The game core's input interface; null before the window exists.
    virtual InputInterface* GetInputInterface() { return nullptr; }
    // The active control schema of a player slot (0..3), single-player and multiplayer.
    virtual int32_t GetControlSchema(int32_t /*slot*/) { return 0; }
    virtual int32_t GetControlSchemaMP(int32_t /*slot*/) { return 0; }
    // The game rules' answer whether this is a shooting gallery.
    virtual bool IsShootingGallery() { return false; }
    // The world's local player actors.
    virtual int32_t GetPlayerActorCount() { return 0; }
    // True while stream capture runs (the boot video waits for its end).
    virtual bool IsStreamCapture() { return false; }
    // The player's look settings: invert the vertical look, the horizontal sensitivity, and
    // whether aim assistance may help the crosshair onto enemies.
    virtual bool IsInvertLook() { return false; }
    virtual float GetSensitivityX() { return 1.0f; }
    virtual bool IsAutoAimEnabled() { return true; }
    // The screen's dead zone of pointer-style aiming, per axis, and whether the title sways the
    // aim with the player's breathing.
    virtual VECTOR2 GetGunScreenDeadZoneSize() { return VECTOR2(0.9f, 0.9f); }
    virtual bool IsBreatheCameraSway() { return false; }
    // The game rules' index of the level played; -1 when none.
    virtual int32_t GetCurrentLevelIndex() { return -1; }
    // The current game state's answer to a named question about the record it is given
    // ("NoTeamDamage"); false without a state or an answer.
    virtual bool GetCurrentStateData(const char* /*name*/, void* /*data*/) { return false; }

    static void Install(GuiHost* host) { s_installed = host; }
    // The installed host, or one that answers the neutral values.
    static GuiHost& Get()
    {
        static GuiHost neutral;
        return s_installed ? *s_installed : neutral;
    }
    static GuiHost* Installed() { return s_installed; }

private:
    inline static GuiHost* s_installed = nullptr;
};

}  // namespace tvk
