// Profile.h: local player accounts: the signed-in profile and the manager of all of them.
//
// A profile is a named local account whose settings, statistics, progress and checkpoints are
// kept apart from the others'. `ProfileManager` is the platform-neutral manager (one instance,
// owned by the game core); it owns one `Profile` that stands for the signed-in account. Signing
// in resets player 0's settings to their defaults and loads everything the profile has into
// PlayerData; the profile's load and save operations move the packed data blobs between PlayerData
// and the profile's storage, at once or on a background task. The PC classes (core/pc) keep the
// profiles in folders of the user root.
//
// Results follow the engine's conventions: 1 done, 2 started in the background, -1 failed.
#pragma once

#include <memory>
#include <string>

#include "foundation/Singleton.h"
#include "base/Types.h"
#include "foundation/scClass.h"

class Profile : public scClass {
public:
    static constexpr uint32_t NO_PROFILE = 0xFFFFFFFFu;

    Profile() = default;
    ~Profile() override = default;

    // A new profile object of the same platform.
    virtual Profile* CreateNew() { return new Profile; }
    virtual int Initialize() { return 1; }
    virtual void AdvanceTime(float) {}
    // Signs the profile in: "OnProfileSignInBegin", the number taken, player 0's settings reset
    // to defaults and everything loaded from the profile at once; -1 (and no end event) when the
    // load fails, otherwise "OnProfileSignInEnd" and 1.
    virtual int SignIn(uint32_t number);
    // Empties g_config, resets player 0's data, restores and applies the settings, tells the game
    // rules "OnProfileSignOut" and the game states that the configuration changed.
    virtual void SignOut();
    virtual uint32_t GetID() const { return m_id; }
    virtual void SetID(uint32_t id) { m_id = id; }
    // The base has no storage: both answer 1 without doing anything.
    virtual int SaveData(uint32_t flags, bool async);
    virtual int LoadData(uint32_t flags, bool async);
    // Background transfers of the settings (248) or the statistics (6).
    virtual int LoadSettings();
    virtual int SaveSettings();
    virtual int LoadStats();
    virtual int SaveStats();
    // SaveStats, then SaveSettings; the first failure is the answer.
    virtual int SaveStatsAndSettings();
    // Hooks of platforms with guest accounts, sign-in changes and storage devices; the PC has
    // none of them.
    virtual bool IsGuest() const { return false; }
    virtual bool IsSignedInToLive() const { return false; }
    virtual bool IsSignedIn() const { return false; }
    virtual bool HasSignInChanged() const { return false; }
    virtual bool WaitingStart() const { return false; }
    virtual bool ShowDeviceSelector() { return false; }
    virtual bool IsStorageConfirmed() const { return false; }
    virtual int LoadDefaultSettings() { return 0; }
    virtual int ReadSettings() { return 0; }
    virtual int WriteSettings() { return 0; }
    virtual bool IsCheckpointSaved() const { return false; }

    void SetName(const char* name) { m_name = name ? name : ""; }
    const char* GetName() const { return m_name.c_str(); }
    void SetIsFirstSave(bool first) { m_first_save = first; }
    bool GetIsFirstSave() const { return m_first_save; }

    static void SetGettingHostname(bool on) { s_getting_hostname = on; }
    static bool GetGettingHostname() { return s_getting_hostname; }
    static bool s_getting_hostname;

private:
    uint32_t m_id = NO_PROFILE;
    std::string m_name;
    bool m_first_save = false;
};

class ProfileManager : public Singleton<ProfileManager> {
public:
    ProfileManager() = default;
    virtual ~ProfileManager() = default;

    virtual bool SetParameter(const char*, const char*) { return false; }
    virtual bool GetParameter(const char*, char*) { return false; }
    virtual void AdvanceTime(float dt);
    // The base only records the sign-in.
    virtual int SignInProfile(uint32_t number, bool);
    virtual int SignInProfile(const char* name, bool);
    virtual void SignOutProfile() { m_signed_in = false; }
    virtual int Initialize() { return 1; }
    virtual Profile* GetProfile() const { return m_profile.get(); }
    // The signed-in profile's number, -1 without a profile.
    virtual int GetActiveUser() const;
    // The signed-in profile's name, null without a profile.
    virtual const char* GetActiveUserName() const;
    virtual int StorageDevice() { return -1; }
    virtual int GetStorageDeviceID() const { return -1; }
    virtual bool DeviceSelectorCanceled() const { return false; }
    virtual bool IsStorageRemoved() const { return false; }
    virtual bool CanLoadSave() const { return true; }
    virtual bool CheckStorageDevice() { return true; }
    // The title page ("Startup") was entered; nothing for the PC's profiles.
    virtual void OnEnteredStartup() {}
    // True exactly for "OnLoadCheckpoint", "OnLevelBegin" and "OnNewGame" (any case), and only
    // with a profile.
    virtual bool OnEvent(const char* event, void* argument);
    virtual int getSignedProfilesCount() const { return 2; }
    virtual int CreateNewProfile(const char*) { return -1; }
    virtual int DeleteProfile(uint32_t) { return -1; }
    virtual int DeleteProfile(const char*) { return -1; }
    virtual int ProfileExists(const char*) { return -1; }
    virtual int ProfileExists(uint32_t) { return -1; }
    virtual int UpdateProfileList() { return -1; }
    virtual int GetPCProfileID(int) const { return -1; }
    // A platform file handle of a file in the profile's storage (invalid in the base).
    virtual void* CreateProfileFile(const char*, bool);
    virtual const char* GetProfileDirectory() { return ""; }
    virtual int GetProfileCount() const { return 0; }

    void SetGameMode(uint32_t mode) { m_game_mode = mode; }
    uint32_t GetGameMode() const { return m_game_mode; }
    bool HasSignedProfile() const { return m_signed_in; }

protected:
    std::unique_ptr<Profile> m_profile;
    uint32_t m_game_mode = 0;
    bool m_signed_in = false;
};
