/*
 * Replaces the parts around the player data with recorders and plain byte stores, and builds the
 * files that data is read from. PersistenceScope comes first in a test: it clears the global state
 * and connects its rules and targets. CreateBlobPlayer then adds a player, whose sets the Player
 * functions reach through the PlayerData singleton. A RecordingView is not installed by the scope.
 * The file builders use the real Config and SavedGame classes, so the bytes have their format.
 */
#include "support/PersistenceFixtures.h"

#include <cstring>

#include "core/Config.h"
#include "core/GameCore.h"
#include "core/PlayerData.h"
#include "core/ProfileListView.h"
#include "files/ReadWriteFile.h"
#include "files/SavedGame.h"
#include "core/SavedGameFS.h"
#include "base/ByteOrder.h"

namespace tvk::test {

bool RecordingRules::OnEvent(const char* name, void* data)
{
    // A null name is recorded as an empty string. The event still goes on to the base class, whose
    // answer is returned.
    events.push_back(name ? name : "");
    return GameDependentIface::OnEvent(name, data);
}

bool RecordingRules::AddStat(const char* name, int value)
{
    stats.push_back(std::string(name) + " " + std::to_string(value));
    return true;
}

const char* RecordingRules::GetCheckpointFileNameSufix(int index)
{
    // The pointer refers to the string in suffixes, so it holds only until that vector or string
    // changes. An index out of range gives an empty string.
    return index >= 0 && size_t(index) < suffixes.size() ? suffixes[size_t(index)].c_str() : "";
}

int RecordingRules::count(const std::string& event) const
{
    int n = 0;
    for (const std::string& e : events) n += e == event;
    return n;
}

void RecordingTargets::Add(const char* what, float value)
{
    char text[64];
    // %g drops trailing zeros and a bool arrives as 0 or 1, so tests compare with text such as
    // "sound 0.5" or "bullet_camera 1".
    std::snprintf(text, sizeof text, "%s %g", what, double(value));
    calls.push_back(text);
}

int32_t BlobStats::GetStatsData(std::unique_ptr<uint8_t[]>& out)
{
    // The extra byte keeps the buffer from having zero length for an empty blob. It is neither set
    // nor counted in the returned size.
    out = std::make_unique_for_overwrite<uint8_t[]>(bytes.size() + 1);
    if (!bytes.empty()) std::memcpy(out.get(), bytes.data(), bytes.size());
    return int32_t(bytes.size());
}

bool BlobStats::UpdateStatsData(const uint8_t* data, int32_t size)
{
    // A refusal leaves the old bytes in place. Null is refused even with size 0, and a negative
    // fixed_length accepts every length; with fixed_length 4, a size of 3 fails.
    if (!data || size < 0 || (fixed_length >= 0 && size != fixed_length)) return false;
    bytes.assign(data, data + size);
    return true;
}

int32_t BlobProgress::GetProgressData(std::unique_ptr<uint8_t[]>& out)
{
    out = std::make_unique_for_overwrite<uint8_t[]>(bytes.size() + 1);
    if (!bytes.empty()) std::memcpy(out.get(), bytes.data(), bytes.size());
    return int32_t(bytes.size());
}

bool BlobProgress::UpdateProgressData(const uint8_t* data, int32_t size)
{
    if (!data || size < 0 || (fixed_length >= 0 && size != fixed_length)) return false;
    bytes.assign(data, data + size);
    return true;
}

void CreateBlobPlayer()
{
    PlayerData::Create();
    PDData set{new BlobStats, new BlobProgress, new SettingsData};
    PlayerData::GetInstance()->Initialize(1, &set);
}

// These casts are unchecked: they hold only for a player made by CreateBlobPlayer, which must have
// run first.
BlobStats& PlayerStats() { return *static_cast<BlobStats*>(PlayerData::GetInstance()->GetStatsData(0)); }
BlobProgress& PlayerProgress() { return *static_cast<BlobProgress*>(PlayerData::GetInstance()->GetProgressData(0)); }
SettingsData& PlayerSettings() { return *PlayerData::GetInstance()->GetSettings(0); }

namespace {

std::string Narrow(const wchar16* text)
{
    std::string out;
    // Only the low byte of each character is kept, so the text is exact for ASCII alone. Null
    // gives an empty string.
    for (; text && *text; ++text) out += char(*text);
    return out;
}

}  // namespace

void RecordingView::ShowButton(const char* button, bool show)
{
    buttons.push_back(std::string(button) + (show ? " shown" : " hidden"));
}

void RecordingView::SetButtonPosition(const char* button, const char* position)
{
    buttons.push_back(std::string(button) + " " + position);
}

void RecordingView::PushRow(uint32_t value, const wchar16* name) { rows.push_back(std::to_string(value) + " " + Narrow(name)); }

void RecordingView::SetCurrentProfileText(const wchar16* text) { current = Narrow(text); }

namespace {

void ResetEverything()
{
    g_config.Initialize();
    PlayerData::ResetStatics();
    GameCore::ResetStatics();
    tvk::SetSettingsTargets(nullptr);
    tvk::SetProfileListView(nullptr);
}

}  // namespace

PersistenceScope::PersistenceScope()
{
    // The reset must come before the installation, since it sets the settings targets to null.
    ResetEverything();
    GameCore::gdiface = &rules;
    tvk::SetSettingsTargets(&targets);
}

// The body runs before the members are destroyed, so the targets are disconnected while they still
// exist.
PersistenceScope::~PersistenceScope() { ResetEverything(); }

std::vector<uint8_t> ProfileListFile(const std::vector<std::pair<int, std::string>>& profiles, int last)
{
    // The section is 2 + 16 + 16 * 32 = 530 bytes whatever the number of profiles, which must not
    // exceed 16. Unused slots have number 255 and a zeroed name.
    ByteWriter section;
    section.u8(uint8_t(profiles.size()));
    section.u8(uint8_t(last));
    for (size_t i = 0; i < 16; ++i) section.u8(i < profiles.size() ? uint8_t(profiles[i].first) : 255);
    for (size_t i = 0; i < 16; ++i) {
        char name[32] = {};
        // Copying at most 31 characters into the zeroed array keeps a terminator; longer names are
        // cut.
        if (i < profiles.size()) std::strncpy(name, profiles[i].second.c_str(), 31);
        section.bytes(name, 32);
    }
    Config config;
    config.SetSectionData("PROFILES", section.buffer().data(), int32_t(section.size()));
    const ConfigPackedData* packed = config.GetPackedData();
    return std::vector<uint8_t>(packed->data, packed->data + packed->size);
}

std::vector<uint8_t> SavedGameFile(const std::string& title, const std::string& text, int32_t save_id, uint32_t type,
                                   const std::vector<uint8_t>& data)
{
    SavedGame save;
    save.SetFileName("fixture");
    // A save that cannot be started gives an empty vector.
    if (save.InitializeForWriting() != 0) return {};
    save.CreateChunk(SavedGame::METADATA_CHUNK);
    save.WriteMetadata(title.c_str(), text.c_str(), 7, type, GameSessionID{{1, 2, 3, 4, 5, 6, 7, 8}}, save_id);
    save.CloseChunk();
    save.SaveChunk("Data", data.data(), int(data.size()));
    save.Finalize();
    uint32_t length = 0;
    // The image is read only after Finalize, and copied because save goes when the function
    // returns.
    const uint8_t* image = save.GetRWF()->getBuffer(length);
    return std::vector<uint8_t>(image, image + length);
}

}  // namespace tvk::test
