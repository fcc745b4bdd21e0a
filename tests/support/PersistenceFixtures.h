// PersistenceFixtures.h: stand-ins and file builders for the tests of the player's data.
//
// - RecordingRules: game rules that record the events, statistics and checks they are told of;
// - RecordingTargets: settings targets that record every value applied to them;
// - BlobStats, BlobProgress: statistics and progress sets that keep any bytes they are given;
// - RecordingView: a profile page that records what the profile manager shows on it;
// - PersistenceScope: installs the three and takes them and every static of the player data down
//   again;
// - builders of the files the fuzz targets start from (profile list, saved game with metadata).
#pragma once

#include <string>
#include <vector>

#include "core/GameDependentIface.h"
#include "core/ProfileListView.h"
#include "core/ProgressData.h"
#include "core/SettingsData.h"
#include "core/SettingsTargets.h"
#include "core/StatsData.h"

namespace tvk::test {

class RecordingRules : public GameDependentIface {
public:
    void UpdateDeathScreen(float) override {}
    void InitDeathScreenMessages() override {}
    float GetPickUpTapTime() override { return 0.0f; }

    bool OnEvent(const char* name, void* data) override;
    bool AddStat(const char* name, int value) override;
    void CheckAchievements() override { ++checks; }
    int GetGameNameID() override { return game_name_id; }
    const char* GetCheckpointFileNameSufix(int index) override;
    int GetCheckpointFileNameSufixCount() override { return int(suffixes.size()); }

    // True when the event was heard (in order, with its count).
    int count(const std::string& event) const;

    std::vector<std::string> events;
    std::vector<std::string> stats;
    int checks = 0;
    int game_name_id = -1;
    std::vector<std::string> suffixes{""};
};

class RecordingTargets : public SettingsTargets {
public:
    void SetGameDifficulty(int v) override { Add("difficulty", float(v)); }
    void SetBulletCamera(bool v) override { Add("bullet_camera", v); }
    void SetGlobalSoundVolume(float v) override { Add("sound", v); }
    void SetGlobalMusicVolume(float v) override { Add("music", v); }
    void SetGlobalVoiceVolume(float v) override { Add("voice", v); }
    void SetBrightness(int v) override { Add("brightness", float(v)); }
    void SetResolution(const char* v) override { calls.push_back(std::string("resolution ") + v); }
    void SetAntialiasQuality(int v) override { Add("antialias", float(v)); }
    void SetAnisotropyQuality(int v) override { Add("anisotropy", float(v)); }
    void SetTextureQuality(int v) override { Add("texture", float(v)); }
    void SetShadowQuality(int v) override { Add("shadow", float(v)); }
    void SetSoftParticles(int v) override { Add("soft_particles", float(v)); }
    void SetDepthOfField(int v) override { Add("depth_of_field", float(v)); }

    std::vector<std::string> calls;

private:
    void Add(const char* what, float value);
};

// Sets whose blob is any byte run (a set of a fixed length refuses others).
class BlobStats : public StatsData {
public:
    void ResetTotalStats() override { bytes.clear(); }
    int32_t GetStatsData(std::unique_ptr<uint8_t[]>& out) override;
    bool UpdateStatsData(const uint8_t* data, int32_t size) override;
    std::vector<uint8_t> bytes;
    int32_t fixed_length = -1;
};

class BlobProgress : public ProgressData {
public:
    void ResetProgressData() override { bytes.clear(); }
    int32_t GetProgressData(std::unique_ptr<uint8_t[]>& out) override;
    bool UpdateProgressData(const uint8_t* data, int32_t size) override;
    std::vector<uint8_t> bytes;
    int32_t fixed_length = -1;
};

// Creates PlayerData with one player of a BlobStats, a BlobProgress and a SettingsData.
void CreateBlobPlayer();
BlobStats& PlayerStats();
BlobProgress& PlayerProgress();
SettingsData& PlayerSettings();

class RecordingView : public ProfileListView {
public:
    bool HasProfileTable() override { return has_table; }
    void ShowButton(const char* button, bool show) override;
    void SetButtonPosition(const char* button, const char* position) override;
    void ResetTable() override { rows.clear(); }
    void PushRow(uint32_t value, const wchar16* name) override;
    void SetCurrentProfileText(const wchar16* text) override;
    void SelectRowAndUpdate(int row) override { selected = row; }
    void ShowErrorMessage(const char* text) override { messages.push_back(text); }

    bool has_table = true;
    std::vector<std::string> buttons;  // "name shown|hidden" and "name position"
    std::vector<std::string> rows;     // "number name"
    std::string current;
    int selected = -2;
    std::vector<std::string> messages;
};

// Installs the stand-ins and resets, on both ends, g_config, PlayerData, the game core's statics
// and the seams.
class PersistenceScope {
public:
    PersistenceScope();
    ~PersistenceScope();
    PersistenceScope(const PersistenceScope&) = delete;
    PersistenceScope& operator=(const PersistenceScope&) = delete;

    RecordingRules rules;
    RecordingTargets targets;
};

// "profiles.dat" as the game writes it, listing the profiles (number, name) in order.
std::vector<uint8_t> ProfileListFile(const std::vector<std::pair<int, std::string>>& profiles, int last);

// A saved game of one "MetaData" chunk and one data chunk, signed.
std::vector<uint8_t> SavedGameFile(const std::string& title, const std::string& text, int32_t save_id, uint32_t type,
                                   const std::vector<uint8_t>& data = {1, 2, 3});

}  // namespace tvk::test
