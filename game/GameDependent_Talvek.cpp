#include "GameDependent_Talvek.h"

#include "TalvekPlayerData.h"

void GameDependent_Talvek::InitPlayerData() { InitTalvekPlayerData(); }

void GameDependent_Talvek::UpdateDeathScreen(float dt)
{
    if (GetDeathScreenMessageId() != NO_DEATH_SCREEN_MESSAGE) SetDeathScreenTime(GetDeathScreenTime() + dt);
}

// The title's death-screen messages are registered here with the level scripts' texts.
void GameDependent_Talvek::InitDeathScreenMessages() {}
