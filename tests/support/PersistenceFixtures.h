// PersistenceFixtures.h: stand-ins and file builders for the tests of the player's data.
//
// - RecordingRules: game rules that record the events, statistics and checks they are told of;
// - RecordingTargets: settings targets that record every value applied to them;
// - TestKeyNames: a key-name table with the names the tests bind;
// - PersistenceScope: installs the three and takes them and every static of the player data down
//   again;
// - builders of the files the fuzz targets start from (profile list, saved game with metadata).
#pragma once

#include <string>
#include <vector>

#include "core/GameDependentIface.h"
#include "core/SettingsTargets.h"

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

class TestKeyNames : public KeyNameTable {
public:
    int GetKeyIndex(const char* name) const override;
    const char* GetKeyName(int index) const override;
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
    TestKeyNames keys;
};

// "profiles.dat" as the game writes it, listing the profiles (number, name) in order.
std::vector<uint8_t> ProfileListFile(const std::vector<std::pair<int, std::string>>& profiles, int last);

// A saved game of one "MetaData" chunk and one data chunk, signed.
std::vector<uint8_t> SavedGameFile(const std::string& title, const std::string& text, int32_t save_id, uint32_t type,
                                   const std::vector<uint8_t>& data = {1, 2, 3});

}  // namespace tvk::test
