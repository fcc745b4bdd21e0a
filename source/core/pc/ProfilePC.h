// ProfilePC.h: the signed-in profile on the PC, with its data files.
//
// The profile's data live in its folder (see ProfileManagerPC) as packed Config blobs of player 0:
//   "settings.dat"  the settings sections ("Network", "Audio", "Graphics", "Controls", "General")
//   "stats.dat"     the "Stats" section
//   "game.dat"      the "Progress" section
// Loading and saving run at once, or on a SaveLoadProfileDataTask while the main thread goes on
// (one task at a time; the caller keeps the player data still until AdvanceTime has reaped it).
//
// Every file is written whole to a temporary file renamed over the old one, and a save answers 1
// only when every selected file was written: a failure at any step keeps the old file and answers
// -1. Loading is forgiving: a missing or empty file is skipped and the defaults stay; a file that
// does not unpack, or whose sections the sets refuse, or a folder standing in its place, is kept
// aside as "<name>.damaged" and its data sets are reported through GetDamagedData. A load without
// the profile's folder (no profile signed in, or a file standing where a folder belongs) reads
// nothing and answers -1.
#pragma once

#include <memory>

#include "core/Profile.h"
#include "foundation/Task.h"

class ProfilePC;

class SaveLoadProfileDataTask : public Task {
public:
    static constexpr int MODE_LOAD = 0;
    static constexpr int MODE_SAVE = 1;

    SaveLoadProfileDataTask(ProfilePC* profile, int mode, uint32_t flags)
        : m_mode(mode), m_profile(profile), m_flags(flags)
    {
    }
    ~SaveLoadProfileDataTask() override;
    uint32_t TaskBody() override;
    int GetResult() const { return m_result; }
    int GetMode() const { return m_mode; }

private:
    int m_result = 0;
    int m_mode;
    ProfilePC* m_profile;
    uint32_t m_flags;
};

class ProfilePC : public Profile {
public:
    static constexpr const char* SETTINGS_FILE = "settings.dat";
    static constexpr const char* STATS_FILE = "stats.dat";
    static constexpr const char* PROGRESS_FILE = "game.dat";
    static constexpr int32_t TASK_STACK = 32 * 1024;
    // Larger data files are not read (they are treated as damaged).
    static constexpr uint32_t MAX_DATA_FILE = 64u << 20;

    ProfilePC() = default;
    ~ProfilePC() override;

    Profile* CreateNew() override { return new ProfilePC; }
    // Number -1, then the settings loaded.
    int Initialize() override;
    // Reaps a finished task.
    void AdvanceTime(float dt) override;
    // The base sign-in, then the achievements enumerate.
    int SignIn(uint32_t number) override;
    int SaveData(uint32_t flags, bool async) override;
    int LoadData(uint32_t flags, bool async) override;
    // At once: all settings (loading answers 1 even without a file; saving -1 when the file
    // cannot be written).
    int LoadSettings() override;
    int SaveSettings() override;
    // At once: the statistics (flag 4).
    int LoadStats() override;
    int SaveStats() override;

    bool IsTaskRunning() const { return m_task != nullptr; }
    // Waits for a running task and reaps it.
    void FinishTask();
    // The result of the last background load or save that AdvanceTime reaped (0 before any).
    int GetLastTaskResult() const { return m_last_task_result; }
    // The data-set flags whose file was found damaged (and kept aside) by the last load.
    uint32_t GetDamagedData() const { return m_damaged; }

private:
    int StartTask(int mode, uint32_t flags);
    bool LoadFile(const char* file, uint32_t flags);
    bool SaveFile(const char* file, uint32_t flags);

    std::unique_ptr<SaveLoadProfileDataTask> m_task;
    int m_last_task_result = 0;
    uint32_t m_damaged = 0;
};
