/*
 * Keeps a slot of statistics, progress and settings for each player and routes calls to the right
 * set by player number; lookups beyond the current count find nothing. The sets leave as packed
 * blobs built in a local Config and come back through UpdateData, while settings blocks also
 * travel to and from the shared g_config. Added statistics request an achievement check, and sets
 * updated from a blob are reported to the game rules. Create makes the one instance, and
 * Initialize must fill the slots before the per-player calls have anything to work on.
 */
#include "core/PlayerData.h"

#include <cstring>

#include "core/Achievements.h"
#include "core/Config.h"
#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "core/Profile.h"
#include "base/Log.h"
#include "foundation/scStream.h"

// Owned here: Create allocates it, and Destroy deletes it and clears the pointer, so Create can
// run again.
PlayerData* PlayerData::s_player_data_instance = nullptr;
bool PlayerData::s_show_debug_player_stats = false;
// The player whose settings GetSettingsChanged compares with the stored configuration.
int PlayerData::s_config_active_player = 0;

namespace {

// Pairs a settings flag with the name of its configuration section. Packing, updating, restoring
// and comparing all loop over the same table, so a block added there is picked up by each of them.
struct SettingsSection {
    uint32_t flag;
    const char* name;
};

// The settings blocks in the order a blob is filled (packing then writes them in reverse).
constexpr SettingsSection kSettingsSections[] = {
    {SettingsData::FLAG_GENERAL, "General"},   {SettingsData::FLAG_CONTROLS, "Controls"},
    {SettingsData::FLAG_GRAPHICS, "Graphics"}, {SettingsData::FLAG_AUDIO, "Audio"},
    {SettingsData::FLAG_NETWORK, "Network"},
};

constexpr const char* kLevelBegin = "OnLevelBegin";
constexpr const char* kStatsUpdated = "OnUpdateStatsData";
constexpr const char* kProgressUpdated = "OnUpdateProgressData";

// The game rules' check runs in the next frame, once however many statistics changed.
void RequestAchievementCheck()
{
    if (Achievements* achievements = GameCore::GetAchievements()) achievements->CheckAchievement(false);
}

// The game rules are optional, and without them the event is simply dropped.
void TellGameRules(const char* event)
{
    if (GameCore::gdiface) GameCore::gdiface->OnEvent(event, nullptr);
}

// Copies one settings block of a record into a Config section.
void StoreBlock(Config& config, const SettingsData& settings, const SettingsSection& section)
{
    // One buffer serves every section, so its size must stay that of the largest block. If another
    // block outgrows the graphics one, this size has to change, or WriteBlock would run past the
    // end.
    uint8_t block[SettingsData::GRAPHICS_SIZE];  // the largest block
    settings.WriteBlock(section.flag, block);
    config.SetSectionData(section.name, block, SettingsData::GetBlockSize(section.flag));
}

}  // namespace

void PlayerData::Create()
{
    // A second call keeps the existing instance and its data.
    if (s_player_data_instance) {
        LOG("PlayerData already created!");
        return;
    }
    s_player_data_instance = new PlayerData;
}

void PlayerData::Destroy()
{
    delete s_player_data_instance;
    s_player_data_instance = nullptr;
}

void PlayerData::ResetStatics()
{
    Destroy();
    s_show_debug_player_stats = false;
    s_config_active_player = 0;
}

bool PlayerData::Initialize(uint32_t count, const PDData* sets)
{
    // Checked before anything is released, so a refused call leaves the current sets in place and
    // the caller still owns the ones it passed. A count of 0 is valid, even with null sets, and
    // just empties the slots.
    if (count > MAX_PLAYERS || (count > 0 && !sets)) return false;
    // The old sets are deleted before the new ones are stored, so the new array must not contain
    // pointers that this object already holds.
    Deinitialize();
    m_player_count = uint8_t(count);
    // From here on the slots own these sets, and Deinitialize deletes them.
    for (uint32_t i = 0; i < count; ++i) m_slots[i] = {sets[i].stats, sets[i].progress, sets[i].settings};
    return true;
}

void PlayerData::Deinitialize()
{
    // Goes over every slot, not just the counted ones; deleting null is harmless. Clearing the
    // slot afterwards keeps a second call from deleting the same sets again.
    for (Slot& slot : m_slots) {
        delete slot.stats;
        delete slot.progress;
        delete slot.settings;
        slot = {};
    }
    m_player_count = 0;
}

// The range check behind the per-player lookups. With two players, 0 and 1 give a slot, while -1
// and 2 give null. A slot that exists may still lack one or more of its sets, so callers test
// those separately.
const PlayerData::Slot* PlayerData::GetSlot(int player) const
{
    return player >= 0 && player < int(m_player_count) ? &m_slots[player] : nullptr;
}

StatsData* PlayerData::GetStatsData(int player) const
{
    const Slot* slot = GetSlot(player);
    return slot ? slot->stats : nullptr;
}

ProgressData* PlayerData::GetProgressData(int player) const
{
    const Slot* slot = GetSlot(player);
    return slot ? slot->progress : nullptr;
}

SettingsData* PlayerData::GetSettings(int player) const
{
    const Slot* slot = GetSlot(player);
    return slot ? slot->settings : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Statistics

bool PlayerData::SetLevelStat(int player, StatName stat, int32_t value, const void* extra)
{
    StatsData* stats = GetStatsData(player);
    return stats && stats->SetLevelStat(stat, value, extra);
}

bool PlayerData::AddLevelStat(int player, StatName stat, int32_t value, const void* extra)
{
    StatsData* stats = GetStatsData(player);
    if (!stats) return false;
    bool added = stats->AddLevelStat(stat, value, extra);
    // With game rules present, shots and hits are also passed on as running totals: adding 3 to
    // STAT_SHOTS calls AddStat("total_shots", 3). This and the achievement check happen whatever
    // the set answered; the return value reports only the set's answer.
    if (GameDependentIface* rules = GameCore::gdiface) {
        RequestAchievementCheck();
        if (stat == STAT_SHOTS) rules->AddStat("total_shots", value);
        if (stat == STAT_HITS) rules->AddStat("total_hits", value);
    }
    return added;
}

int32_t PlayerData::GetLevelStat(int player, StatName stat, const void* extra, void* out)
{
    StatsData* stats = GetStatsData(player);
    return stats ? stats->GetLevelStat(stat, extra, out) : 0;
}

bool PlayerData::SetTotalStat(int player, StatName stat, int32_t value, const void* extra)
{
    StatsData* stats = GetStatsData(player);
    return stats && stats->SetTotalStat(stat, value, extra);
}

bool PlayerData::AddTotalStat(int player, StatName stat, int32_t value, const void* extra)
{
    StatsData* stats = GetStatsData(player);
    if (!stats) return false;
    bool added = stats->AddTotalStat(stat, value, extra);
    // Adding to a total asks for the check, whereas SetTotalStat does not.
    RequestAchievementCheck();
    return added;
}

int32_t PlayerData::GetTotalStat(int player, StatName stat, const void* extra, void* out)
{
    StatsData* stats = GetStatsData(player);
    return stats ? stats->GetTotalStat(stat, extra, out) : 0;
}

// ---------------------------------------------------------------------------------------------
// Progress

bool PlayerData::SetProgress(int player, const char* name, const UserDataValue& value, void* context)
{
    ProgressData* progress = GetProgressData(player);
    return progress && progress->SetProgressParameter(name, value, context);
}

// Each typed overload differs only in the type code it attaches to the value. The C++ type of the
// argument therefore decides what is sent, so cast a literal when the parameter has a particular
// width.
bool PlayerData::SetProgressParameter(int player, const char* name, bool value, void* context)
{
    return SetProgress(player, name, UserDataValue(UserDataValue::TYPE_BOOL, value), context);
}
bool PlayerData::SetProgressParameter(int player, const char* name, uint8_t value, void* context)
{
    return SetProgress(player, name, UserDataValue(UserDataValue::TYPE_UCHAR, value), context);
}
bool PlayerData::SetProgressParameter(int player, const char* name, uint16_t value, void* context)
{
    return SetProgress(player, name, UserDataValue(UserDataValue::TYPE_USHORT, value), context);
}
bool PlayerData::SetProgressParameter(int player, const char* name, uint32_t value, void* context)
{
    return SetProgress(player, name, UserDataValue(UserDataValue::TYPE_ULONG, value), context);
}
bool PlayerData::SetProgressParameter(int player, const char* name, int32_t value, void* context)
{
    return SetProgress(player, name, UserDataValue(UserDataValue::TYPE_INT, value), context);
}
bool PlayerData::SetProgressParameter(int player, const char* name, float value, void* context)
{
    return SetProgress(player, name, UserDataValue(UserDataValue::TYPE_FLOAT, value), context);
}
// For callers that have already built a value: its own type code is passed on unchanged.
bool PlayerData::SetProgressParameterP(int player, const char* name, const UserDataValue& value, void* context)
{
    return SetProgress(player, name, value, context);
}

bool PlayerData::GetProgress(int player, const char* name, uint8_t type, UserDataValue& out, void* index, void* list)
{
    ProgressData* progress = GetProgressData(player);
    if (!progress) return false;
    UserDataValue answer;
    // Types must match exactly, without conversion: an answer of type TYPE_UCHAR is refused when
    // TYPE_INT is asked for, even if the number would fit. The local answer keeps the caller's
    // value untouched on failure.
    if (!progress->GetProgressParameter(name, answer, index, list) || answer.GetType() != type) return false;
    out = answer;
    return true;
}

namespace {

// The type code of each typed overload and how its value is read.
template <class T>
struct ProgressType;
// The general template is only declared, so using a type without a specialisation fails at compile
// time instead of reading a value wrongly.
template <>
struct ProgressType<bool> {
    static constexpr uint8_t code = UserDataValue::TYPE_BOOL;
    static bool Get(const UserDataValue& v) { return v.AsBool(); }
};
template <>
struct ProgressType<uint8_t> {
    static constexpr uint8_t code = UserDataValue::TYPE_UCHAR;
    static uint8_t Get(const UserDataValue& v) { return v.AsUChar(); }
};
template <>
struct ProgressType<uint16_t> {
    static constexpr uint8_t code = UserDataValue::TYPE_USHORT;
    static uint16_t Get(const UserDataValue& v) { return v.AsUShort(); }
};
template <>
struct ProgressType<uint32_t> {
    static constexpr uint8_t code = UserDataValue::TYPE_ULONG;
    static uint32_t Get(const UserDataValue& v) { return v.AsULong(); }
};
template <>
struct ProgressType<int32_t> {
    static constexpr uint8_t code = UserDataValue::TYPE_INT;
    static int32_t Get(const UserDataValue& v) { return v.AsInt(); }
};
template <>
struct ProgressType<float> {
    static constexpr uint8_t code = UserDataValue::TYPE_FLOAT;
    static float Get(const UserDataValue& v) { return v.AsFloat(); }
};

}  // namespace

// Takes the type code from the caller's variable, so the value is read only after GetProgress has
// confirmed that it holds that type.
template <class T>
bool PlayerData::GetTypedProgress(int player, const char* name, T& out, void* index, void* list)
{
    UserDataValue v;
    if (!GetProgress(player, name, ProgressType<T>::code, v, index, list)) return false;
    out = ProgressType<T>::Get(v);
    return true;
}

bool PlayerData::GetProgressParameter(int player, const char* name, bool& out, void* index, void* list)
{
    return GetTypedProgress(player, name, out, index, list);
}
bool PlayerData::GetProgressParameter(int player, const char* name, uint8_t& out, void* index, void* list)
{
    return GetTypedProgress(player, name, out, index, list);
}
bool PlayerData::GetProgressParameter(int player, const char* name, uint16_t& out, void* index, void* list)
{
    return GetTypedProgress(player, name, out, index, list);
}
bool PlayerData::GetProgressParameter(int player, const char* name, uint32_t& out, void* index, void* list)
{
    return GetTypedProgress(player, name, out, index, list);
}
bool PlayerData::GetProgressParameter(int player, const char* name, int32_t& out, void* index, void* list)
{
    return GetTypedProgress(player, name, out, index, list);
}
bool PlayerData::GetProgressParameter(int player, const char* name, float& out, void* index, void* list)
{
    return GetTypedProgress(player, name, out, index, list);
}
bool PlayerData::GetProgressParameterP(int player, const char* name, UserDataValue& out, void* index, void* list)
{
    ProgressData* progress = GetProgressData(player);
    if (!progress) return false;
    // Unlike the typed overloads, this one clears the caller's value before the lookup and accepts
    // any type. After a failure the old value is gone.
    out = UserDataValue();
    return progress->GetProgressParameter(name, out, index, list);
}

// ---------------------------------------------------------------------------------------------
// Settings

int PlayerData::GetKeyBinding(int player, int slot) const
{
    const SettingsData* settings = GetSettings(player);
    // The answer is -1 when the player has no settings.
    return settings ? settings->GetKeyBinding(slot) : -1;
}

bool PlayerData::GetSettingsParameter(int player, const char* name, char* out, int size) const
{
    const SettingsData* settings = GetSettings(player);
    return settings && settings->GetSettingParameter(name, out, size);
}

bool PlayerData::SetSettingsParameter(int player, const char* name, const char* value)
{
    SettingsData* settings = GetSettings(player);
    return settings && settings->SetSettingsParameter(name, value, player);
}

void PlayerData::ApplySettings(int player, uint32_t flags) const
{
    if (const SettingsData* settings = GetSettings(player)) settings->ApplySettings(flags);
}

// ---------------------------------------------------------------------------------------------
// Events

bool PlayerData::OnEvent(const char* event, void* argument)
{
    // All players' level statistics are cleared in a pass of their own, before any set receives
    // the event, so that no set handles the level's start while another still holds the last
    // level's numbers. The null test guards strcmp.
    if (event && std::strcmp(event, kLevelBegin) == 0)
        for (uint32_t i = 0; i < m_player_count; ++i)
            if (m_slots[i].stats) m_slots[i].stats->ResetLevelStats();
    bool handled = false;
    // The call stands left of the "or" on purpose: with the operands swapped, the first player to
    // handle the event would keep the later ones from receiving it.
    for (uint32_t i = 0; i < m_player_count; ++i)
        if (m_slots[i].stats) handled = m_slots[i].stats->OnEvent(event, argument) || handled;
    return handled;
}

void PlayerData::ShowPlayerStats()
{
    if (!s_show_debug_player_stats) return;
    // Debug output covers the first player only.
    if (StatsData* stats = GetStatsData(0)) stats->ShowPlayerStats();
}

void PlayerData::ResetSPStats()
{
    if (StatsData* stats = GetStatsData(0)) stats->ResetSPStats();
}

// ---------------------------------------------------------------------------------------------
// Blobs

void PlayerData::FillConfig(int player, uint32_t flags, Config& config) const
{
    // Puts the chosen blocks of one player into the given store. Sets that the slot lacks are left
    // out without an error.
    const Slot* slot = GetSlot(player);
    if (!slot) return;
    // The sets' blocks are handed to the store as they are, and packed straight into the blob.
    if (slot->stats && (flags & FLAG_STATS)) {
        std::unique_ptr<uint8_t[]> bytes;
        int32_t size = slot->stats->GetStatsData(bytes);
        // A negative size from the set becomes 0, so the store is never given a negative length.
        config.AdoptSectionData(SECTION_STATS, std::move(bytes), size > 0 ? size : 0);
    }
    if (slot->progress && (flags & FLAG_PROGRESS)) {
        std::unique_ptr<uint8_t[]> bytes;
        int32_t size = slot->progress->GetProgressData(bytes);
        config.AdoptSectionData(SECTION_PROGRESS, std::move(bytes), size > 0 ? size : 0);
    }
    if (slot->settings)
        for (const SettingsSection& section : kSettingsSections)
            if (flags & section.flag) StoreBlock(config, *slot->settings, section);
}

int32_t PlayerData::GetDataBuffer(int player, uint32_t flags, std::unique_ptr<uint8_t[]>& out) const
{
    // Emptied first, so a failed call cannot leave an earlier blob in the caller's hands.
    out.reset();
    // This tests the fixed limit, not the current count. A number below the limit but without a
    // slot goes on, and an empty store is packed.
    if (player < 0 || player >= int(MAX_PLAYERS)) return 0;
    Config config;
    FillConfig(player, flags, config);
    int32_t size = config.PackInto(out);
    return size > 0 ? size : 0;
}

int32_t PlayerData::GetDataBuffer(int player, uint32_t flags, std::vector<uint8_t>& out) const
{
    out.clear();
    if (player < 0 || player >= int(MAX_PLAYERS)) return 0;
    Config config;
    FillConfig(player, flags, config);
    // Same path as the overload above, but packed into a vector that the caller can reuse.
    int32_t size = config.PackInto(out);
    return size > 0 ? size : 0;
}

bool PlayerData::UpdateData(int player, uint32_t flags, const void* blob, int32_t size, uint32_t* refused)
{
    uint32_t refusedFlags = 0;
    if (refused) *refused = 0;
    // The sections are taken in where they lie in the blob, once the whole blob has been read.
    if (!tvk::ForEachPackedRecord(blob, size, [](const tvk::PackedRecord&) {})) {
        if (refused) *refused = flags;
        return false;
    }
    const Slot* slot = GetSlot(player);
    // A player without a slot has nothing to update, which counts as success with no flag refused.
    if (!slot) return true;
    bool ok = true;
    // One selected set: missing section or refusal fails the update; a refusal is also marked.
    auto take = [&](uint32_t flag, const char* name, auto&& update) {
        tvk::PackedRecord section;
        if (!tvk::FindPackedSection(blob, size, name, section)) {
            ok = false;
            return;
        }
        if (!update(&section)) {
            ok = false;
            refusedFlags |= flag;
        }
    };
    if (slot->stats && (flags & FLAG_STATS)) {
        // The rules hear of it whether or not the set took the section in.
        take(FLAG_STATS, SECTION_STATS, [&](const tvk::PackedRecord* s) {
            bool taken = slot->stats->UpdateStatsData(s->data, s->length);
            TellGameRules(kStatsUpdated);
            return taken;
        });
    }
    if (slot->progress && (flags & FLAG_PROGRESS)) {
        take(FLAG_PROGRESS, SECTION_PROGRESS, [&](const tvk::PackedRecord* s) {
            bool taken = slot->progress->UpdateProgressData(s->data, s->length);
            // Here the rules hear only of data that was accepted, unlike the statistics above.
            if (taken) TellGameRules(kProgressUpdated);
            return taken;
        });
    }
    if (slot->settings) {
        for (const SettingsSection& settings : kSettingsSections) {
            if (!(flags & settings.flag)) continue;
            take(settings.flag, settings.name, [&](const tvk::PackedRecord* s) {
                return slot->settings->UpdateSettingsData(settings.flag, s->data, s->length);
            });
        }
    }
    if (refused) *refused = refusedFlags;
    return ok;
}

bool PlayerData::ResetToDefaultData(int player, uint32_t flags)
{
    if (player < 0 || player >= int(MAX_PLAYERS)) return false;
    const Slot* slot = GetSlot(player);
    if (!slot) return false;
    // Turns true when at least one requested set exists and was reset, so a true result does not
    // mean that every flag was served.
    bool reset = false;
    if ((flags & FLAG_PROGRESS) && slot->progress) {
        slot->progress->ResetProgressData();
        reset = true;
    }
    if ((flags & FLAG_LEVEL_STATS) && slot->stats) {
        slot->stats->ResetLevelStats();
        reset = true;
    }
    // Totals and level statistics have separate flags: FLAG_STATS clears the totals, and the level
    // numbers need FLAG_LEVEL_STATS.
    if ((flags & FLAG_STATS) && slot->stats) {
        slot->stats->ResetTotalStats();
        reset = true;
    }
    if ((flags & FLAGS_SETTINGS) && slot->settings) {
        // Makes GetSettingsChanged answer true even if the defaults happen to equal what g_config
        // holds.
        m_settings_changed = true;
        slot->settings->LoadDefaultSettings(flags);
        reset = true;
    }
    return reset;
}

// Writes the player's settings into the shared configuration; RestoreFromConfigData is the way
// back.
void PlayerData::UpdateConfigData(int player, uint32_t flags) const
{
    const SettingsData* settings = GetSettings(player);
    if (!settings) return;
    for (const SettingsSection& section : kSettingsSections)
        if (flags & section.flag) StoreBlock(g_config, *settings, section);
}

void PlayerData::RestoreFromConfigData(int player, uint32_t flags)
{
    SettingsData* settings = GetSettings(player);
    if (!settings) return;
    for (const SettingsSection& s : kSettingsSections) {
        if (!(flags & s.flag)) continue;
        const ConfigItem* section = g_config.FindSection(s.name);
        // A section absent from the configuration leaves that block of the settings as it was.
        if (section) settings->UpdateSettingsData(s.flag, section->data.get(), section->length);
    }
}

bool PlayerData::CheckSettingsChanged(int player, uint32_t flags) const
{
    const SettingsData* settings = GetSettings(player);
    if (!settings) return false;
    for (const SettingsSection& s : kSettingsSections) {
        if (!(flags & s.flag)) continue;
        const ConfigItem* section = g_config.FindSection(s.name);
        // The first differing block settles the answer. A section that the configuration lacks
        // does not count as a change.
        if (section && settings->CheckSettingsChanged(s.flag, section->data.get(), section->length, player)) return true;
    }
    return false;
}

bool PlayerData::GetSettingsChanged() const
{
    return CheckSettingsChanged(s_config_active_player, FLAGS_SETTINGS) || m_settings_changed;
}

// The player number is ignored: the data comes from whichever profile the manager currently
// returns. Only a result of exactly 1 counts as success.
bool PlayerData::LoadDataFromProfile(int, uint32_t flags)
{
    ProfileManager* manager = ProfileManager::getInstance();
    Profile* profile = manager ? manager->GetProfile() : nullptr;
    return profile && profile->LoadData(flags, false) == 1;
}

// ---------------------------------------------------------------------------------------------
// Save state

bool PlayerData::SaveState(scStream& stream)
{
    // The stream holds the player count in one byte, then the statistics in slot order. A slot
    // without statistics writes nothing and leaves no marker, so loading needs the same slots
    // filled as saving had.
    if (!stream.WriteByte(m_player_count)) return false;
    for (uint32_t i = 0; i < m_player_count; ++i)
        if (m_slots[i].stats && !m_slots[i].stats->SaveState(stream)) return false;
    return true;
}

bool PlayerData::LoadState(scStream& stream)
{
    uint8_t stored = 0;
    if (!stream.ReadByte(stored)) return false;
    // A different number of players is logged but does not fail the load.
    if (stored > m_player_count) LOG("Less players are signed in than played the game!");
    if (stored < m_player_count) LOG("More players are signed in than played the game!");
    // Players beyond the current count have no set to read their statistics with; a title whose
    // statistics write save state keeps its player count fixed (every slot is always created).
    uint32_t count = stored < m_player_count ? stored : m_player_count;
    // With 4 players stored and 2 present, two sets are read and the remaining data is left unread
    // in the stream. A set that fails to load stops the loop, and the players before it keep what
    // they have loaded.
    for (uint32_t i = 0; i < count; ++i)
        if (m_slots[i].stats && !m_slots[i].stats->LoadState(stream)) return false;
    return true;
}
