// PlayerData.h: the owner of the persistent data of up to four local players.
//
// For each player one statistics set (StatsData), one progress set (ProgressData) and one
// settings record (SettingsData). The statistics and progress sets are the game's classes, handed
// over at start-up with `Initialize`; the slots own all three from then on. PlayerData forwards
// statistic, progress and settings calls to the right player's objects, packs any selection of a
// player's data sets into one blob (a packed Config) for the profile files and takes such a blob
// back, and keeps the settings in step with the committed copy `g_config` for the options menus.
//
// Data-set flags (one 32-bit mask; section names in a blob):
//   1 progress "Progress" | 2 level statistics (reset only) | 4 statistics "Stats"
//   8 general "General" | 16 controls "Controls" | 32 graphics "Graphics" | 64 network "Network"
//   128 audio "Audio" | 248 all settings | 255 everything
//
// A bad player index or a missing set gives false, 0, -1 or null; nothing is reported. A blob that
// does not unpack leaves every set untouched. Main thread only, except that a profile's
// background load or save runs the same calls on its task while the caller keeps still.
#pragma once

#include <memory>
#include <vector>

#include "core/ProgressData.h"
#include "core/SettingsData.h"
#include "core/StatsData.h"
#include "base/Types.h"

class Config;
class scStream;

// One player's sets as the game hands them to Initialize.
struct PDData {
    StatsData* stats = nullptr;
    ProgressData* progress = nullptr;
    SettingsData* settings = nullptr;
};

class PlayerData {
public:
    static constexpr uint32_t MAX_PLAYERS = 4;

    static constexpr uint32_t FLAG_PROGRESS = 1;
    static constexpr uint32_t FLAG_LEVEL_STATS = 2;
    static constexpr uint32_t FLAG_STATS = 4;
    static constexpr uint32_t FLAGS_SETTINGS = SettingsData::FLAGS_ALL;
    static constexpr uint32_t FLAGS_ALL = 255;

    static constexpr const char* SECTION_STATS = "Stats";
    static constexpr const char* SECTION_PROGRESS = "Progress";

    // The singleton. A second Create keeps the existing one (and says so in the log).
    static void Create();
    static void Destroy();
    static PlayerData* GetInstance() { return s_player_data_instance; }

    PlayerData() = default;
    ~PlayerData() { Deinitialize(); }
    PlayerData(const PlayerData&) = delete;
    PlayerData& operator=(const PlayerData&) = delete;

    // False for a count above 4 (the previous sets stay); otherwise releases what the slots hold
    // and takes ownership of the given sets.
    bool Initialize(uint32_t count, const PDData* sets);
    // Deletes every set and clears the slots.
    void Deinitialize();
    uint32_t GetPlayerCount() const { return m_player_count; }

    StatsData* GetStatsData(int player) const;
    ProgressData* GetProgressData(int player) const;
    SettingsData* GetSettings(int player) const;
    bool HasSettingsInitialized(int player) const { return GetSettings(player) != nullptr; }

    bool SetLevelStat(int player, StatName stat, int32_t value, const void* extra = nullptr);
    // Also asks the achievements for a check in the next frame and reports shots and hits to the
    // game rules ("total_shots", "total_hits").
    bool AddLevelStat(int player, StatName stat, int32_t value, const void* extra = nullptr);
    int32_t GetLevelStat(int player, StatName stat, const void* extra = nullptr, void* out = nullptr);
    bool SetTotalStat(int player, StatName stat, int32_t value, const void* extra = nullptr);
    // Also asks the achievements for a check in the next frame.
    bool AddTotalStat(int player, StatName stat, int32_t value, const void* extra = nullptr);
    int32_t GetTotalStat(int player, StatName stat, const void* extra = nullptr, void* out = nullptr);

    bool SetProgressParameter(int player, const char* name, bool value, void* context = nullptr);
    bool SetProgressParameter(int player, const char* name, uint8_t value, void* context = nullptr);
    bool SetProgressParameter(int player, const char* name, uint16_t value, void* context = nullptr);
    bool SetProgressParameter(int player, const char* name, uint32_t value, void* context = nullptr);
    bool SetProgressParameter(int player, const char* name, int32_t value, void* context = nullptr);
    bool SetProgressParameter(int player, const char* name, float value, void* context = nullptr);
    bool SetProgressParameterP(int player, const char* name, const UserDataValue& value, void* context = nullptr);
    // True only when the set answers with the overload's type; then `out` holds the value.
    bool GetProgressParameter(int player, const char* name, bool& out, void* index = nullptr, void* list = nullptr);
    bool GetProgressParameter(int player, const char* name, uint8_t& out, void* index = nullptr, void* list = nullptr);
    bool GetProgressParameter(int player, const char* name, uint16_t& out, void* index = nullptr, void* list = nullptr);
    bool GetProgressParameter(int player, const char* name, uint32_t& out, void* index = nullptr, void* list = nullptr);
    bool GetProgressParameter(int player, const char* name, int32_t& out, void* index = nullptr, void* list = nullptr);
    bool GetProgressParameter(int player, const char* name, float& out, void* index = nullptr, void* list = nullptr);
    bool GetProgressParameterP(int player, const char* name, UserDataValue& out, void* index = nullptr,
                               void* list = nullptr);

    // The key index of a slot (0 to 47); -1 for a bad player or missing settings.
    int GetKeyBinding(int player, int slot) const;
    bool GetSettingsParameter(int player, const char* name, char* out, int size) const;
    bool SetSettingsParameter(int player, const char* name, const char* value);
    void ApplySettings(int player, uint32_t flags) const;

    // "OnLevelBegin" (exactly) first resets every player's level statistics; then every player's
    // statistics set gets the event. The OR of their answers.
    bool OnEvent(const char* event, void* argument);
    void ShowPlayerStats();
    void ResetSPStats();

    // A new blob of the selected data sets of a player (one section per selected set the player
    // has); its size, 0 for a player index of 4 or more.
    int32_t GetDataBuffer(int player, uint32_t flags, std::unique_ptr<uint8_t[]>& out) const;
    // The same into a vector the caller reuses from one blob to the next.
    int32_t GetDataBuffer(int player, uint32_t flags, std::vector<uint8_t>& out) const;
    // Takes in the selected sections of a blob. False when the blob does not unpack, or when a
    // selected set that the player has finds its section missing, refused or of the wrong length;
    // the sections that fit are taken in all the same. `refused`, when given, receives the flags of
    // the selected sets whose section was present but refused (all selected flags when the blob
    // does not unpack): the marks of a damaged file, where a missing section is not.
    bool UpdateData(int player, uint32_t flags, const void* blob, int32_t size, uint32_t* refused = nullptr);
    // Resets the selected sets of player 0 to 3; whether anything was reset.
    bool ResetToDefaultData(int player, uint32_t flags);

    // The committed copy g_config: commit, restore, compare.
    void UpdateConfigData(int player, uint32_t flags) const;
    void RestoreFromConfigData(int player, uint32_t flags);
    bool CheckSettingsChanged(int player, uint32_t flags) const;
    bool GetSettingsChanged() const;
    void SetSettingsChanged(bool changed) { m_settings_changed = changed; }

    // Asks the active profile to load the selected sets now; true when it reports 1.
    bool LoadDataFromProfile(int player, uint32_t flags);

    // Checkpoints: the player count as one byte, then each player's statistics. Loading takes
    // the statistics of the stored players below the current count.
    bool SaveState(scStream& stream);
    bool LoadState(scStream& stream);

    static void SetShowPlayerStats(bool show) { s_show_debug_player_stats = show; }
    static bool GetShowPlayerStats() { return s_show_debug_player_stats; }
    static void SetConfigActivePlayer(int player) { s_config_active_player = player; }
    static int GetConfigActivePlayer() { return s_config_active_player; }

    // Destroys the singleton and puts the statics back to their start values (tests).
    static void ResetStatics();

    static PlayerData* s_player_data_instance;
    static bool s_show_debug_player_stats;
    static int s_config_active_player;

private:
    struct Slot {
        StatsData* stats = nullptr;
        ProgressData* progress = nullptr;
        SettingsData* settings = nullptr;
    };

    const Slot* GetSlot(int player) const;
    // Fills a Config with one section per selected data set the player has.
    void FillConfig(int player, uint32_t flags, Config& config) const;
    bool SetProgress(int player, const char* name, const UserDataValue& value, void* context);
    bool GetProgress(int player, const char* name, uint8_t type, UserDataValue& out, void* index, void* list);
    template <class T>
    bool GetTypedProgress(int player, const char* name, T& out, void* index, void* list);

    uint8_t m_player_count = 0;
    Slot m_slots[MAX_PLAYERS];
    bool m_settings_changed = false;
};
