// TalvekPlayerData.h: the title's per-player data sets, as its rules object hands them over.
//
// For each of the four player slots a StatsData_Talvek, a ProgressData_Talvek and an engine
// SettingsData, given to PlayerData::Initialize with the count 4; PlayerData owns them from then
// on. The rules object's InitPlayerData hook calls this.
#pragma once

// False when there is no PlayerData to hand them to.
bool InitTalvekPlayerData();
