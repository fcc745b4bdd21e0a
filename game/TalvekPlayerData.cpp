/*
 * Allocates a stats, a progress and a settings object for each player slot and passes the array to
 * PlayerData, returning early, before any allocation, without one.
 */
#include "TalvekPlayerData.h"

#include "ProgressData_Talvek.h"
#include "StatsData_Talvek.h"
#include "core/PlayerData.h"

bool InitTalvekPlayerData()
{
    PlayerData* data = PlayerData::GetInstance();
    if (!data) return false;
    PDData sets[PlayerData::MAX_PLAYERS];
    for (PDData& set : sets) {
        set.stats = new StatsData_Talvek;
        set.progress = new ProgressData_Talvek;
        set.settings = new SettingsData;
    }
    return data->Initialize(PlayerData::MAX_PLAYERS, sets);
}
