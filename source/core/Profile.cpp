/*
 * Signs one local account in and out, and gives the manager that holds it its base behaviour. Both
 * operations work on player 0 through PlayerData and tell the game rules by event. The load and
 * save helpers all end in the virtual LoadData and SaveData, so overriding those two redirects
 * them.
 */
#include "core/Profile.h"

#include <strings.h>

#include "core/Config.h"
#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "core/GameStateManager.h"
#include "core/PlayerData.h"
#include "core/ProfileListView.h"
#include "files/pc/FileIO.h"

bool Profile::s_getting_hostname = false;

namespace tvk {

namespace {

ProfileListView* g_profile_list_view = nullptr;

}  // namespace

// The pointer is borrowed: nothing here deletes it, so pass null before the view dies.
void SetProfileListView(ProfileListView* view) { g_profile_list_view = view; }
ProfileListView* GetProfileListView() { return g_profile_list_view; }

}  // namespace tvk

namespace {

// 2 | 4 = 6; progress (1) is not included, so LoadStats and SaveStats don't request it.
constexpr uint32_t kStatsBackground = PlayerData::FLAG_LEVEL_STATS | PlayerData::FLAG_STATS;

void TellRulesOfProfile(const char* event)
{
    if (GameCore::gdiface) GameCore::gdiface->OnEvent(event, nullptr);
}

}  // namespace

int Profile::SignIn(uint32_t number)
{
    TellRulesOfProfile("OnProfileSignInBegin");
    // Set before the load, and kept even when the load fails.
    SetID(number);
    if (PlayerData* data = PlayerData::GetInstance()) {
        data->ResetToDefaultData(0, PlayerData::FLAGS_SETTINGS);
        if (!data->LoadDataFromProfile(0, PlayerData::FLAGS_ALL)) return -1;
    }
    TellRulesOfProfile("OnProfileSignInEnd");
    return 1;
}

void Profile::SignOut()
{
    // Must precede the restore below, which would otherwise bring the old account's settings back
    // from g_config.
    g_config.Initialize();
    if (PlayerData* data = PlayerData::GetInstance()) {
        data->ResetToDefaultData(0, PlayerData::FLAGS_ALL);
        data->RestoreFromConfigData(0, PlayerData::FLAGS_ALL);
        data->ApplySettings(0, PlayerData::FLAGS_SETTINGS);
    }
    TellRulesOfProfile("OnProfileSignOut");
    if (GameStateManager* states = GameStateManager::GetInstance()) states->OnConfigChanged();
}

int Profile::SaveData(uint32_t, bool) { return 1; }

int Profile::LoadData(uint32_t, bool) { return 1; }

int Profile::LoadSettings() { return LoadData(PlayerData::FLAGS_SETTINGS, true); }

int Profile::SaveSettings() { return SaveData(PlayerData::FLAGS_SETTINGS, true); }

int Profile::LoadStats() { return LoadData(kStatsBackground, true); }

int Profile::SaveStats() { return SaveData(kStatsBackground, true); }

int Profile::SaveStatsAndSettings()
{
    int stats = SaveStats();
    int settings = SaveSettings();
    // Both saves have run by now: -1 and 1 give -1, while 2 and 1 give 1.
    return stats < 0 ? stats : settings;
}

void ProfileManager::AdvanceTime(float dt)
{
    if (m_profile) m_profile->AdvanceTime(dt);
}

int ProfileManager::SignInProfile(uint32_t, bool)
{
    // Independent of m_profile, so HasSignedProfile can be true while GetActiveUser answers -1.
    m_signed_in = true;
    return 1;
}

int ProfileManager::SignInProfile(const char*, bool)
{
    m_signed_in = true;
    return 1;
}

// An ID still at NO_PROFILE (0xFFFFFFFF) also converts to -1.
int ProfileManager::GetActiveUser() const { return m_profile ? int(m_profile->GetID()) : -1; }

const char* ProfileManager::GetActiveUserName() const { return m_profile ? m_profile->GetName() : nullptr; }

bool ProfileManager::OnEvent(const char* event, void*)
{
    if (!m_profile || !event) return false;
    return ::strcasecmp(event, "OnLoadCheckpoint") == 0 || ::strcasecmp(event, "OnLevelBegin") == 0 ||
           ::strcasecmp(event, "OnNewGame") == 0;
}

void* ProfileManager::CreateProfileFile(const char*, bool) { return INVALID_FILE_HANDLE; }
