// SettingsData.h: one local player's settings record and its named keys.
//
// The record is 782 bytes in five blocks whose bytes are exactly the payloads of the five
// settings sections of a profile's "settings.dat" and of the committed copy `g_config`:
//
//   block     section     bytes     size
//   general   "General"   0-258     259   difficulty, bullet camera, reserved, profile name[256]
//   controls  "Controls"  259-319   61    sensitivities x/y, 48 key slots, reserved[10], invert look
//   graphics  "Graphics"  320-586   267   resolution text[256], antialias, anisotropy, texture,
//                                         shadow, soft particles, depth of field, reserved[4],
//                                         brightness
//   network   "Network"   587-778   192   online nick[64], e-mail[64], password[64]
//   audio     "Audio"     779-781   3     sound, music, voice volume (0 to 10)
//
// Every field is a byte or a byte array, so the in-memory blocks have no padding (checked below);
// blocks still leave and enter the record field by field. The password never leaves the record:
// a network block handed out has its last 64 bytes zeroed, and a network block taken in keeps the
// record's current password. Text fields hold at most 255 characters and a NUL.
//
// Named keys (compared without case) read and write single fields as decimal text for menus, the
// console and scripts; setting one applies it at once (see SettingsTargets.h). Key-binding keys
// are "key_binding_" and two digits, and their values are key names.
#pragma once

#include <cstddef>
#include <memory>

#include "base/Types.h"

// The network block; the online login reads its three texts.
struct ConfigSettingsNetwork {
    char nick[64];
    char email[64];
    char password[64];  // held in memory only
};

class SettingsData {
public:
    // Data-set flags of the five blocks (the player data-set mask).
    static constexpr uint32_t FLAG_GENERAL = 8;
    static constexpr uint32_t FLAG_CONTROLS = 16;
    static constexpr uint32_t FLAG_GRAPHICS = 32;
    static constexpr uint32_t FLAG_NETWORK = 64;
    static constexpr uint32_t FLAG_AUDIO = 128;
    static constexpr uint32_t FLAGS_ALL = 248;

    static constexpr int32_t GENERAL_SIZE = 259;
    static constexpr int32_t CONTROLS_SIZE = 61;
    static constexpr int32_t GRAPHICS_SIZE = 267;
    static constexpr int32_t NETWORK_SIZE = 192;
    static constexpr int32_t AUDIO_SIZE = 3;
    static constexpr int32_t RECORD_SIZE = 782;

    static constexpr int KEY_BINDING_COUNT = 48;
    static constexpr int TEXT_SIZE = 256;

    struct GeneralSettings {
        uint8_t difficulty;
        uint8_t bullet_camera;
        uint8_t reserved;
        char profile_name[TEXT_SIZE];
    };
    struct ControlSettings {
        uint8_t sensitivity_x;
        uint8_t sensitivity_y;
        uint8_t key_bindings[KEY_BINDING_COUNT];
        uint8_t reserved[10];
        uint8_t invert_look;

        void SetDefaults();
    };
    struct VideoSettings {
        char resolution[TEXT_SIZE];
        uint8_t antialias_quality;
        uint8_t anisotropy_quality;
        uint8_t texture_quality;
        uint8_t shadow_quality;
        uint8_t soft_particles;
        uint8_t depth_of_field;
        uint8_t reserved[4];
        uint8_t brightness;

        void SetDefaults();
    };
    struct AudioSettings {
        uint8_t sound_volume;
        uint8_t music_volume;
        uint8_t voice_volume;
    };

    SettingsData();

    ConfigSettingsNetwork& GetNetworkSettings() { return m_network; }
    const ConfigSettingsNetwork& GetNetworkSettings() const { return m_network; }
    GeneralSettings& GetGeneralSettings() { return m_general; }
    ControlSettings& GetControlSettings() { return m_controls; }
    VideoSettings& GetVideoSettings() { return m_video; }
    AudioSettings& GetAudioSettings() { return m_audio; }

    // The size of one block (by its flag); 0 for any other flag.
    static int32_t GetBlockSize(uint32_t flag);
    // One block as a new copy (the network block with its password zeroed); its size, 0 (and no
    // copy) for any other flag.
    int32_t GetSettingsData(uint32_t flag, std::unique_ptr<uint8_t[]>& out) const;
    // The block written into `out`, which holds GetBlockSize(flag) bytes; false for another flag.
    bool WriteBlock(uint32_t flag, uint8_t* out) const;
    // Takes in one block; false for a null pointer, another flag or a size that is not the
    // block's. The network block keeps the current password.
    bool UpdateSettingsData(uint32_t flag, const void* data, int32_t size);
    // True when the given block differs from the record's (network compared without password);
    // false for a wrong size or another flag.
    bool CheckSettingsChanged(uint32_t flag, const void* data, int32_t size, int player) const;
    // Resets the selected blocks to their defaults.
    void LoadDefaultSettings(uint32_t flags);

    // The key index of a slot (0 to 47); 0 outside.
    int GetKeyBinding(int slot) const;

    // Named keys: the stored value as decimal text (or the key name, or the resolution text);
    // false for an unknown name or when the text does not fit `size`.
    bool GetSettingParameter(const char* name, char* out, int size) const;
    // Stores and applies; the answer is the key's (see the table in SettingsData.cpp).
    bool SetSettingsParameter(const char* name, const char* value, int player);

    // Applies the selected blocks: general (8), audio (128), controls (16), graphics (32).
    void ApplySettings(uint32_t flags) const;

private:
    // Visits the block's fields in their order: `field` for each, `password` for the password.
    template <class Self, class Visitor>
    static bool VisitBlock(Self& self, uint32_t flag, Visitor& visitor);

    GeneralSettings m_general;
    ControlSettings m_controls;
    VideoSettings m_video;
    ConfigSettingsNetwork m_network;
    AudioSettings m_audio;
};

static_assert(sizeof(SettingsData::GeneralSettings) == SettingsData::GENERAL_SIZE);
static_assert(sizeof(SettingsData::ControlSettings) == SettingsData::CONTROLS_SIZE);
static_assert(sizeof(SettingsData::VideoSettings) == SettingsData::GRAPHICS_SIZE);
static_assert(sizeof(ConfigSettingsNetwork) == SettingsData::NETWORK_SIZE);
static_assert(sizeof(SettingsData::AudioSettings) == SettingsData::AUDIO_SIZE);
static_assert(sizeof(SettingsData) == SettingsData::RECORD_SIZE);
