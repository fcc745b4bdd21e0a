// WeaponSelectionState.h: the weapon selection state "WeaponSelection" (`gsWeaponSelection`).
//
// Shows the weapon pages ("weapon_sel_1") before a single-player level: the GUI's page commands
// talk to it through text parameters, the game rules fill the pages ("PrepareWeaponPage"), and
// "WeaponChosen" with an item's name id gives that catalogue item to the first weapon slot of the
// single-player choice and starts the level through "LoadMap" into "GameSPBase". A checkpoint
// whose weapon-screen flag is set comes here instead of straight to map loading.
//
// "WeaponChosen" takes only a whole decimal number in the 32-bit range; anything else answers
// true and stays. A multiplayer session never leaves from here: its own states start its map.
// The weapon list of a multiplayer player is not kept here (multiplayer players have none yet).
// Parameter names compare without case. Main thread.
#pragma once

#include "core/gsBaseGameState.h"

class wsActorWeapons;

class gsWeaponSelection : public gsBaseGameState {
public:
    static constexpr const char* kFirstPage = "weapon_sel_1";

    gsWeaponSelection() { SetName("WeaponSelection"); }
    ~gsWeaponSelection() override;

    // Loads the weapon catalogue (once for the game).
    void Initialize() override;
    void Enter(gsBaseGameState* previous) override;
    void Exit(gsBaseGameState* next) override;
    void AdvanceTime(float dt) override;
    bool SetParameter(const char* name, const char* value) override;

    wsActorWeapons* GetWeapons() const { return m_weapons; }
    bool IsBusy() const { return m_busy; }

private:
    // The choice the pages edit: checked again when it was made before, made otherwise.
    void PrepareWeapons();
    void StartLevel();

    wsActorWeapons* m_weapons = nullptr;
    bool m_busy = false;
};
