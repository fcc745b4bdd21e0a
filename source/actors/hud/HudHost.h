// HudHost.h: what the HUD's crosshair, compass and marker modules ask of the folders above the
// actors (the player controller and its gameplay modes, the weapons and their catalogue, the
// objectives, the multiplayer players and the title's per-player hooks).
//
// With nothing installed every question answers "none": no crosshair may show (there is no active
// weapon), no rail mode runs, no catalogue style, no objective, no aimed actor, no player name, no
// animal name id, the player colours of the game parameters and no flash. The installer keeps the
// host alive; `Install(nullptr)` removes it. Main thread.
#pragma once

#include "base/Types.h"

class BaseObject;
class GuiArea;

namespace tvk {

class HudHost {
public:
    static constexpr int32_t kMaxObjectiveTargets = 6;

    virtual ~HudHost() = default;

    // ---- The player's crosshair
    // The actor has an active weapon whose hidden-cursor answer (with or without its mode) is no,
    // a player controller neither in an animated camera nor balancing, and no third-person combat.
    virtual bool IsCrosshairAllowed(BaseObject* /*actor*/, bool /*withMode*/) { return false; }
    // A rail mode (for one or for several players) is active on the actor's controller.
    virtual bool IsRailModeActive(BaseObject* /*actor*/) { return false; }
    // Runs the rail modes' crosshair step with the four shoot rings (entries may be null).
    virtual void AdvanceRailCrosshair(BaseObject* /*actor*/, float /*dt*/, GuiArea* const* /*rings*/) {}
    // The crosshair and blur styles the catalogue entry of the actor's active weapon names; false
    // when it names no crosshair style. The names live in the catalogue.
    virtual bool GetCrosshairStyles(BaseObject* /*actor*/, const char*& /*crosshair*/, const char*& /*blur*/)
    {
        return false;
    }
    // The actor's active weapon is in the defence mode (no objective markers then).
    virtual bool IsDefenseModeActive(BaseObject* /*actor*/) { return false; }
    // The object under the actor's aim; null when none.
    virtual BaseObject* GetAimedObject(BaseObject* /*actor*/) { return nullptr; }

    // ---- The title's per-player hooks (only asked when the title has its interface)
    virtual uint32_t GetPlayerColor(int32_t /*player*/, uint32_t fallback) { return fallback; }
    virtual bool IsCrosshairFlashing(int32_t /*player*/) { return false; }

    // ---- Multiplayer: the actor's player name; null when it has none
    virtual const char* GetPlayerName(BaseObject* /*actor*/) { return nullptr; }

    // ---- Objectives
    // The target object of the primary objective; null without one.
    virtual BaseObject* GetPrimaryObjectiveTarget() { return nullptr; }
    // The active objectives' targets and set sub-targets in the manager's order, at most `max`;
    // the count written.
    virtual int32_t GetActiveObjectiveTargets(BaseObject** /*out*/, int32_t /*max*/) { return 0; }

    // ---- Animals: the animal's name id (which boss icon it gets); -1 when unknown
    virtual int32_t GetAnimalNameID(BaseObject* /*animal*/) { return -1; }
    // The multiplayer game is played over the internet (the score tables show the gamer card).
    virtual bool IsGameScopeInternet() { return false; }

    static void Install(HudHost* host) { s_installed = host; }
    static HudHost& Get()
    {
        static HudHost neutral;
        return s_installed ? *s_installed : neutral;
    }

private:
    inline static HudHost* s_installed = nullptr;
};

}  // namespace tvk
