// ProfileSetting.h: changes one setting of the first profile a game run saved below a user root,
// as the options page saves it (through the player data's settings set).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/PlayerData.h"
#include "core/SettingsData.h"
#include "support/TestSupport.h"

namespace tvk::test {

// Sets `name` to `value` in <user>/Profiles/Profile00/settings.dat; false (with `error`) when the
// file is missing or the player data refuses the file or the value.
inline bool SetProfileSetting(const std::filesystem::path& user, const char* name, const char* value,
                              std::string& error)
{
    const std::filesystem::path file = user / "Profiles/Profile00/settings.dat";
    const std::vector<uint8_t> saved = ReadWholeFile(file);
    if (saved.empty()) return error = "no saved settings in " + file.string(), false;
    PlayerData::Create();
    PDData sets[1];
    sets[0].settings = new SettingsData;
    std::vector<uint8_t> bytes;
    const bool set = PlayerData::GetInstance()->Initialize(1, sets) &&
                     PlayerData::GetInstance()->UpdateData(0, PlayerData::FLAGS_SETTINGS, saved.data(),
                                                           int32_t(saved.size())) &&
                     PlayerData::GetInstance()->SetSettingsParameter(0, name, value) &&
                     PlayerData::GetInstance()->GetDataBuffer(0, PlayerData::FLAGS_SETTINGS, bytes) > 0;
    PlayerData::Destroy();
    if (!set) return error = std::string("the settings refused ") + name + " = " + value, false;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) return error = "cannot write " + file.string(), false;
    return true;
}

}  // namespace tvk::test
