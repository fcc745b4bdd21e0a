/*
 * Keeps the player's settings as blocks of bytes and moves them in three ways: as packed blocks
 * for storage, as text looked up by key name, and as values pushed into the running game.
 * VisitBlock sets the field order for both writing and reading, so the two directions cannot drift
 * apart. Setting a byte key or the resolution by name stores and applies it at once. Taking in a
 * block or loading defaults changes only the record, and the game follows when ApplySettings is
 * called. Key bindings are only stored here, for others to read by slot.
 */
#include "core/SettingsData.h"

#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "core/PlayerData.h"
#include "core/SettingsTargets.h"
#include "foundation/BuildSwitches.h"
#include "platform/InputInterface.h"

namespace {

constexpr uint8_t kDefaultDifficulty = 1;
constexpr uint8_t kDefaultSensitivity = 5;
constexpr uint8_t kDefaultBrightness = 5;
constexpr uint8_t kDefaultShadowQuality = 1;
// Full volume: 10 times kVolumeScale is 1.0.
constexpr uint8_t kDefaultVolume = 10;
constexpr const char* kDefaultProfileName = "New Profile";
constexpr const char* kDefaultResolution = "640x480x60";
// The single-precision factor from a 0-10 volume byte to a 0.0-1.0 volume.
constexpr float kVolumeScale = 0.1f;

// Default key indexes of slots 0 to 17 (the controllers read the slots by number); the other
// slots hold 0, "Nothing".
constexpr uint8_t kDefaultKeys[] = {
    31,   // 0 Forward: W
    45,   // 1 Backward: S
    44,   // 2 StrafeLeft: A
    46,   // 3 StrafeRight: D
    70,   // 4 Jump: Space
    59,   // 5 Crouch: C
    47,   // 6 Interact: F
    56,   // 7 Sprint: LeftShift
    58,   // 8 CloseFight: X
    106,  // 9 Fire: Mouse1
    33,   // 10 Reload: R
    110,  // 11 ChangeNext: MouseWheelUp
    111,  // 12 ChangePrev: MouseWheelDown
    48,   // 13 Grenade: G
    107,  // 14 Aim: Mouse2
    30,   // 15 LeanLeft: Q
    32,   // 16 LeanRight: E
    29,   // 17 Objectives: Tab
};

constexpr const char* kKeyBindingPrefix = "key_binding_";
// The prefix's length without its NUL; it must change together with the prefix.
constexpr size_t kKeyBindingPrefixLength = 12;

// Fills a field of TEXT_SIZE bytes from end to end: the text, cut if too long, then zeros. The
// copy stops one byte short, so the last byte stays the NUL set by memset. The zeroed tail matters
// because CheckSettingsChanged compares whole blocks, where leftovers of an older text would count
// as a change.
void SetText(char* field, const char* text)
{
    std::memset(field, 0, SettingsData::TEXT_SIZE);
    std::strncpy(field, text, SettingsData::TEXT_SIZE - 1);
}

// A decimal text-to-integer conversion as the settings keys use it: leading blanks, a sign and
// digits; text that is no number gives 0, and values beyond 32 bits saturate.
int32_t ParseDecimal(const char* text)
{
    if (!text) return 0;
    errno = 0;
    // strtoll itself saturates at the 64-bit limits, and the tests below narrow that to 32 bits:
    // "99999999999" gives 2147483647.
    long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int32_t(value);
}

bool IsDefault(const char* value) { return value && ::strcasecmp(value, "default") == 0; }

// Field-by-field block transfer: each block is a sequence of bytes and byte arrays, visited in
// their order by SettingsData::VisitBlock, once for writing and once for reading.
class BlockOut {
public:
    // The buffer must hold GetBlockSize bytes for the visited flag, as the writer itself checks no
    // bounds.
    explicit BlockOut(uint8_t* out) : m_out(out) {}
    template <class T>
    void field(const T& value)
    {
        // Admits only byte-aligned fields, so neither padding nor the machine's byte order can
        // enter the stored layout.
        static_assert(alignof(T) == 1);
        std::memcpy(m_out, &value, sizeof value);
        m_out += sizeof value;
    }
    // The password never leaves the record.
    template <size_t N>
    void password(const char (&)[N])
    {
        // Zeros stand in for the password so that the block keeps its full size.
        std::memset(m_out, 0, N);
        m_out += N;
    }

private:
    uint8_t* m_out;
};

// Reads without checking bounds, so UpdateSettingsData compares the size before it makes one.
class BlockIn {
public:
    explicit BlockIn(const uint8_t* in) : m_in(in) {}
    template <class T>
    void field(T& value)
    {
        static_assert(alignof(T) == 1);
        std::memcpy(&value, m_in, sizeof value);
        m_in += sizeof value;
        // Text fields taken in from a file always end in a NUL within the field.
        if constexpr (std::is_array_v<T> && std::is_same_v<std::remove_extent_t<T>, char>) value[std::extent_v<T> - 1] = '\0';
    }
    // The record keeps its own password.
    template <size_t N>
    void password(char (&)[N])
    {
        // Written blocks carry zeros in this place; copying them in would wipe the password the
        // record holds.
        m_in += N;
    }

private:
    const uint8_t* m_in;
};

// Changed answers whether the stored byte became different; True answers true even when the value
// stayed the same.
enum class Answer { Changed, True };

// The byte-valued keys: the field, its "default" (-1: none), how it is applied, what Set answers.
struct ByteKey {
    const char* name;
    // Gives a reference to the byte inside the record, so one accessor serves both reading and
    // writing.
    uint8_t& (*field)(SettingsData&);
    // With -1 the word "default" has no special meaning; it is parsed as a number and so gives 0.
    int default_value;
    // Receives the byte as stored, after any conversion from text.
    void (*apply)(tvk::SettingsTargets&, uint8_t);
    Answer answer;
};

// Adding a row makes a key readable and settable by name, but ApplySettings and
// LoadDefaultSettings do not use this table and need their own line. Volumes are scaled on the way
// out, so a stored 7 is applied as about 0.7, and the on/off keys that compare with 1 treat any
// other value as off.
const ByteKey kByteKeys[] = {
    {"difficulty", [](SettingsData& s) -> uint8_t& { return s.GetGeneralSettings().difficulty; }, kDefaultDifficulty,
     [](tvk::SettingsTargets& t, uint8_t v) { t.SetGameDifficulty(v); }, Answer::Changed},
    {"bullet_camera", [](SettingsData& s) -> uint8_t& { return s.GetGeneralSettings().bullet_camera; }, 0,
     [](tvk::SettingsTargets& t, uint8_t v) { t.SetBulletCamera(v == 1); }, Answer::Changed},
    {"snd_volume", [](SettingsData& s) -> uint8_t& { return s.GetAudioSettings().sound_volume; }, kDefaultVolume,
     [](tvk::SettingsTargets& t, uint8_t v) { t.SetGlobalSoundVolume(float(v) * kVolumeScale); }, Answer::Changed},
    {"music_volume", [](SettingsData& s) -> uint8_t& { return s.GetAudioSettings().music_volume; }, kDefaultVolume,
     [](tvk::SettingsTargets& t, uint8_t v) { t.SetGlobalMusicVolume(float(v) * kVolumeScale); }, Answer::True},
    {"voice_volume", [](SettingsData& s) -> uint8_t& { return s.GetAudioSettings().voice_volume; }, kDefaultVolume,
     [](tvk::SettingsTargets& t, uint8_t v) { t.SetGlobalVoiceVolume(float(v) * kVolumeScale); }, Answer::True},
    {"x_sensit", [](SettingsData& s) -> uint8_t& { return s.GetControlSettings().sensitivity_x; }, kDefaultSensitivity,
     [](tvk::SettingsTargets&, uint8_t v) { GameCore::SetSensitivityX(float(v)); }, Answer::Changed},
    {"y_sensit", [](SettingsData& s) -> uint8_t& { return s.GetControlSettings().sensitivity_y; }, kDefaultSensitivity,
     [](tvk::SettingsTargets&, uint8_t v) { GameCore::SetSensitivityY(float(v)); }, Answer::Changed},
    {"invert_look", [](SettingsData& s) -> uint8_t& { return s.GetControlSettings().invert_look; }, 0,
     [](tvk::SettingsTargets&, uint8_t v) { GameCore::SetInvertLook(v == 1); }, Answer::True},
    {"brightness", [](SettingsData& s) -> uint8_t& { return s.GetVideoSettings().brightness; }, kDefaultBrightness,
     [](tvk::SettingsTargets& t, uint8_t v) { t.SetBrightness(v); }, Answer::True},
    {"antialias_quality", [](SettingsData& s) -> uint8_t& { return s.GetVideoSettings().antialias_quality; }, -1,
     [](tvk::SettingsTargets& t, uint8_t v) { t.SetAntialiasQuality(v); }, Answer::True},
    {"anisotropy_quality", [](SettingsData& s) -> uint8_t& { return s.GetVideoSettings().anisotropy_quality; }, -1,
     [](tvk::SettingsTargets& t, uint8_t v) { t.SetAnisotropyQuality(v); }, Answer::True},
    {"texture_quality", [](SettingsData& s) -> uint8_t& { return s.GetVideoSettings().texture_quality; }, -1,
     [](tvk::SettingsTargets& t, uint8_t v) { t.SetTextureQuality(v); }, Answer::True},
    {"shadow_quality", [](SettingsData& s) -> uint8_t& { return s.GetVideoSettings().shadow_quality; }, -1,
     [](tvk::SettingsTargets& t, uint8_t v) { t.SetShadowQuality(v); }, Answer::True},
    {"soft_particles", [](SettingsData& s) -> uint8_t& { return s.GetVideoSettings().soft_particles; }, -1,
     [](tvk::SettingsTargets& t, uint8_t v) { t.SetSoftParticles(v); }, Answer::True},
    {"depth_of_field", [](SettingsData& s) -> uint8_t& { return s.GetVideoSettings().depth_of_field; }, -1,
     [](tvk::SettingsTargets& t, uint8_t v) { t.SetDepthOfField(v); }, Answer::True},
};

// The name must not be null; both callers test it first. Case is ignored.
const ByteKey* FindByteKey(const char* name)
{
    for (const ByteKey& key : kByteKeys)
        if (::strcasecmp(key.name, name) == 0) return &key;
    return nullptr;
}

// The slot named by a key-binding key, or -1. The slot is (c1 - 48) * 10 + (c2 - 48) of the two
// characters after the prefix, so two digits give their number; a name with fewer than two
// characters there names no slot.
int KeyBindingSlot(const char* name)
{
    if (::strncasecmp(name, kKeyBindingPrefix, kKeyBindingPrefixLength) != 0) return -1;
    // "key_binding_07" gives (48 - 48) * 10 + (55 - 48) = 7, while "key_binding_7" is one
    // character short and names no slot. Characters after the second are not looked at.
    const char* digits = name + kKeyBindingPrefixLength;
    if (digits[0] == '\0' || digits[1] == '\0') return -1;
    int slot = (int(digits[0]) - 48) * 10 + (int(digits[1]) - 48);
    // Limits the result to the array, since the two characters are never checked to be digits.
    return slot >= 0 && slot < SettingsData::KEY_BINDING_COUNT ? slot : -1;
}

// The format must take exactly one long long.
bool PrintTo(char* out, int size, const char* format, long long value)
{
    if (!out || size <= 0) return false;
    int written = std::snprintf(out, size_t(size), format, value);
    // snprintf returns the length the whole text needs, without its NUL, so a result equal to size
    // means the text was cut: "10" needs a size of 3. On that failure the buffer holds the cut
    // text.
    return written >= 0 && written < size;
}

// Copies the whole text or nothing: one that does not fit leaves the buffer untouched. A null text
// answers false, which GetSettingParameter relies on for a key without a name.
bool CopyTo(char* out, int size, const char* text)
{
    if (!out || size <= 0 || !text) return false;
    size_t length = std::strlen(text);
    if (length >= size_t(size)) return false;
    std::memcpy(out, text, length + 1);
    return true;
}

}  // namespace

void SettingsData::ControlSettings::SetDefaults()
{
    sensitivity_x = kDefaultSensitivity;
    sensitivity_y = kDefaultSensitivity;
    // Cleared first because the default table covers only slots 0 to 17; the slots after them must
    // end up at 0.
    std::memset(key_bindings, 0, sizeof key_bindings);
    std::memcpy(key_bindings, kDefaultKeys, sizeof kDefaultKeys);
    invert_look = 0;
}

void SettingsData::VideoSettings::SetDefaults()
{
    SetText(resolution, kDefaultResolution);
    antialias_quality = 0;
    anisotropy_quality = 0;
    texture_quality = 0;
    shadow_quality = kDefaultShadowQuality;
    soft_particles = 0;
    depth_of_field = 0;
    brightness = kDefaultBrightness;
}

SettingsData::SettingsData()
{
    // The reserved bytes carry no meaning; start them at zero rather than leaving them undefined.
    std::memset(m_general.profile_name, 0, sizeof m_general.profile_name);
    // Reserved bytes are written and compared with their blocks, and LoadDefaultSettings does not
    // touch them, so they need a fixed start here.
    m_general.reserved = 0;
    std::memset(m_controls.reserved, 0, sizeof m_controls.reserved);
    std::memset(m_video.reserved, 0, sizeof m_video.reserved);
    LoadDefaultSettings(FLAGS_ALL);
}

// Takes a single flag, not a combination. The answer 0 marks an unknown flag, and the callers stop
// on it.
int32_t SettingsData::GetBlockSize(uint32_t flag)
{
    switch (flag) {
    case FLAG_GENERAL: return GENERAL_SIZE;
    case FLAG_CONTROLS: return CONTROLS_SIZE;
    case FLAG_GRAPHICS: return GRAPHICS_SIZE;
    case FLAG_NETWORK: return NETWORK_SIZE;
    case FLAG_AUDIO: return AUDIO_SIZE;
    default: return 0;
    }
}

// The order of the calls is the stored layout. Swapping two fields would keep the size, so blocks
// saved earlier would still be accepted but be read into the wrong fields. The fields of each case
// must add up to the size GetBlockSize gives, since neither visitor checks it. Self is const when
// writing and mutable when reading, so one body serves both.
template <class Self, class Visitor>
bool SettingsData::VisitBlock(Self& self, uint32_t flag, Visitor& block)
{
    switch (flag) {
    case FLAG_GENERAL:
        block.field(self.m_general.difficulty);
        block.field(self.m_general.bullet_camera);
        block.field(self.m_general.reserved);
        block.field(self.m_general.profile_name);
        return true;
    case FLAG_CONTROLS:
        block.field(self.m_controls.sensitivity_x);
        block.field(self.m_controls.sensitivity_y);
        block.field(self.m_controls.key_bindings);
        block.field(self.m_controls.reserved);
        block.field(self.m_controls.invert_look);
        return true;
    case FLAG_GRAPHICS:
        block.field(self.m_video.resolution);
        block.field(self.m_video.antialias_quality);
        block.field(self.m_video.anisotropy_quality);
        block.field(self.m_video.texture_quality);
        block.field(self.m_video.shadow_quality);
        block.field(self.m_video.soft_particles);
        block.field(self.m_video.depth_of_field);
        block.field(self.m_video.reserved);
        block.field(self.m_video.brightness);
        return true;
    case FLAG_NETWORK:
        block.field(self.m_network.nick);
        block.field(self.m_network.email);
        block.password(self.m_network.password);
        return true;
    case FLAG_AUDIO:
        block.field(self.m_audio.sound_volume);
        block.field(self.m_audio.music_volume);
        block.field(self.m_audio.voice_volume);
        return true;
    default: return false;
    }
}

// The caller provides GetBlockSize(flag) bytes. A null buffer or an unknown flag answers false
// with nothing written.
bool SettingsData::WriteBlock(uint32_t flag, uint8_t* out) const
{
    if (!out) return false;
    BlockOut block(out);
    return VisitBlock(*this, flag, block);
}

int32_t SettingsData::GetSettingsData(uint32_t flag, std::unique_ptr<uint8_t[]>& out) const
{
    int32_t size = GetBlockSize(flag);
    // An unknown flag leaves the caller's pointer as it was.
    if (size == 0) return 0;
    out = std::make_unique<uint8_t[]>(size_t(size));
    WriteBlock(flag, out.get());
    return size;
}

bool SettingsData::UpdateSettingsData(uint32_t flag, const void* data, int32_t size)
{
    int32_t expected = GetBlockSize(flag);
    // Only the exact size is taken, because the reader consumes the whole block without looking at
    // its end.
    if (!data || expected == 0 || size != expected) return false;
    BlockIn block(static_cast<const uint8_t*>(data));
    return VisitBlock(*this, flag, block);
}

// Packs the record's own block and compares it byte by byte with the given one. The packed
// password is always zeros, so a changed password alone does not show up here. False also covers
// missing data, an unknown flag and a wrong size.
bool SettingsData::CheckSettingsChanged(uint32_t flag, const void* data, int32_t size, int) const
{
    int32_t expected = GetBlockSize(flag);
    if (!data || expected == 0 || size != expected) return false;
    // A block that grew beyond this size would need a larger buffer here.
    uint8_t mine[GRAPHICS_SIZE];  // the largest block
    WriteBlock(flag, mine);
    return std::memcmp(mine, data, size_t(size)) != 0;
}

// Resets the chosen blocks in the record without applying them. Reserved bytes keep their values,
// even those taken in from a block.
void SettingsData::LoadDefaultSettings(uint32_t flags)
{
    if (flags & FLAG_GENERAL) {
        m_general.difficulty = kDefaultDifficulty;
        m_general.bullet_camera = 0;
        SetText(m_general.profile_name, kDefaultProfileName);
    }
    if (flags & FLAG_CONTROLS) m_controls.SetDefaults();
    if (flags & FLAG_GRAPHICS) m_video.SetDefaults();
    if (flags & FLAG_AUDIO) {
        m_audio.sound_volume = kDefaultVolume;
        m_audio.music_volume = kDefaultVolume;
        m_audio.voice_volume = kDefaultVolume;
    }
    // Clears the nick, the email and the password together.
    if (flags & FLAG_NETWORK) std::memset(&m_network, 0, sizeof m_network);
}

int SettingsData::GetKeyBinding(int slot) const
{
    // A slot outside the range reads like an unbound one.
    return slot >= 0 && slot < KEY_BINDING_COUNT ? m_controls.key_bindings[slot] : 0;
}

bool SettingsData::GetSettingParameter(const char* name, char* out, int size) const
{
    if (!name) return false;
    // Nothing is written through this reference, so the method still leaves the record unchanged.
    SettingsData& self = const_cast<SettingsData&>(*this);  // the key table's accessors are shared with Set
    if (const ByteKey* key = FindByteKey(name)) return PrintTo(out, size, "%lld", key->field(self));
    // This and the next key have fixed answers and can only be read; SetSettingsParameter answers
    // false for them.
    if (::strcasecmp(name, "invert_look_visible") == 0) return CopyTo(out, size, "1");
    if (::strcasecmp(name, "game_style_visible") == 0) return CopyTo(out, size, "0");
    if (::strcasecmp(name, "resolution") == 0) return CopyTo(out, size, m_video.resolution);
    int slot = KeyBindingSlot(name);
    if (slot >= 0) {
        const auto names = InputInterface::GetKeyNames();
        const size_t index = m_controls.key_bindings[slot];
        // A stored byte may lie beyond the key names, for instance one taken in with a block; the
        // null then makes the answer false.
        return CopyTo(out, size, index < names.size() ? names[index].name : nullptr);
    }
    if (::strcasecmp(name, "ConfigActivePlayer") == 0)
        return PrintTo(out, size, "%lld", PlayerData::GetConfigActivePlayer());
    return false;
}

bool SettingsData::SetSettingsParameter(const char* name, const char* value, int)
{
    if (!name) return false;
    tvk::SettingsTargets& targets = tvk::GetSettingsTargets();
    if (const ByteKey* key = FindByteKey(name)) {
        // For "difficulty" the word "default" gives 1; for "antialias_quality", which has no
        // default in the table, it is parsed and gives 0.
        int32_t number = key->default_value >= 0 && IsDefault(value) ? key->default_value : ParseDecimal(value);
        uint8_t& field = key->field(*this);
        // Keeps only the low eight bits, so 300 is stored as 44.
        uint8_t stored = uint8_t(number);
        // Compared before the byte is overwritten, as the answer needs the old value.
        bool changed = field != stored;
        field = stored;
        // Applied even when the byte did not change.
        key->apply(targets, stored);
        return key->answer == Answer::True || changed;
    }
    if (::strcasecmp(name, "resolution") == 0) {
        // A text that leaves no room for the NUL is refused whole, because SetText would cut it
        // silently.
        if (!value || std::strlen(value) >= size_t(TEXT_SIZE)) return false;
        SetText(m_video.resolution, value);
        targets.SetResolution(m_video.resolution);
        return true;
    }
    int slot = KeyBindingSlot(name);
    if (slot >= 0) {
        const int32_t index = InputInterface::GetKeyIndex(value);
        // Refused before any slot is touched, so a failed call leaves the bindings as they were.
        // The upper limit is there because a slot holds one byte.
        if (index < 0 || index > UINT8_MAX) return false;
        // A key serves one slot at a time, so it is first taken from any slot that has it. With
        // the default keys, binding Space (70) to slot 5 sets slot 4 to 0. The new binding must
        // come after this loop, which would otherwise clear it too. Index 0 may stand in many
        // slots.
        for (uint8_t& bound : m_controls.key_bindings)
            if (bound == index) bound = 0;
        m_controls.key_bindings[slot] = uint8_t(index);
        return true;
    }
    if (::strcasecmp(name, "ConfigActivePlayer") == 0) {
        PlayerData::SetConfigActivePlayer(ParseDecimal(value));
        return true;
    }
    return false;
}

// Pushes the chosen blocks to the game and leaves the record alone. The network block, the key
// bindings and the resolution are not applied here; the resolution reaches its target only when
// set by name.
void SettingsData::ApplySettings(uint32_t flags) const
{
    tvk::SettingsTargets& targets = tvk::GetSettingsTargets();
    if (flags & FLAG_GENERAL) {
        // The violence setting comes from the game's interface, not from the record, and stays as
        // it is when no interface exists.
        if (GameCore::gdiface) GameCore::SetViolence(GameCore::gdiface->GameHasViolence());
        targets.SetGameDifficulty(m_general.difficulty);
        targets.SetBulletCamera(m_general.bullet_camera == 1);
    }
    // The editor keeps its own volumes, whatever the record holds.
    if ((flags & FLAG_AUDIO) && !g_is_editor_version) {
        targets.SetGlobalSoundVolume(float(m_audio.sound_volume) * kVolumeScale);
        targets.SetGlobalMusicVolume(float(m_audio.music_volume) * kVolumeScale);
        targets.SetGlobalVoiceVolume(float(m_audio.voice_volume) * kVolumeScale);
    }
    if (flags & FLAG_CONTROLS) {
        // Only a stored 1 inverts the look; any other byte counts as off, as it does when the key
        // is set by name.
        GameCore::SetInvertLook(m_controls.invert_look == 1);
        GameCore::SetSensitivityX(float(m_controls.sensitivity_x));
        GameCore::SetSensitivityY(float(m_controls.sensitivity_y));
    }
    if (flags & FLAG_GRAPHICS) {
        targets.SetBrightness(m_video.brightness);
        targets.SetAntialiasQuality(m_video.antialias_quality);
        targets.SetAnisotropyQuality(m_video.anisotropy_quality);
        targets.SetTextureQuality(m_video.texture_quality);
        targets.SetShadowQuality(m_video.shadow_quality);
        targets.SetSoftParticles(m_video.soft_particles);
        targets.SetDepthOfField(m_video.depth_of_field);
    }
}
