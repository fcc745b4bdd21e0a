#include "GameDependent_Talvek.h"

#include "TalvekPlayerData.h"
#include "world/World.h"

void GameDependent_Talvek::InitPlayerData() { InitTalvekPlayerData(); }

void GameDependent_Talvek::UpdateDeathScreen(float dt)
{
    if (GetDeathScreenMessageId() != NO_DEATH_SCREEN_MESSAGE) SetDeathScreenTime(GetDeathScreenTime() + dt);
}

// The title's death-screen messages are registered here with the level scripts' texts.
void GameDependent_Talvek::InitDeathScreenMessages() {}

bool GameDependent_Talvek::IsBreatheCameraSway() { return g_world && g_world->GetPlayerActorCount() == 1; }
