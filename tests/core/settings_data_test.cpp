/*
 * Checks the 782-byte settings record: its layout, its defaults, the blocks copied in and out of
 * it, and the named keys that change it. A flag picks a block, and Block and Get turn the output
 * of the accessors into values that are easy to compare. Setting a named key stores the value and
 * also passes it on, either to the recording targets of PersistenceScope or to statics of GameCore
 * and PlayerData. ApplySettings sends whole blocks the same way. Those statics are shared by the
 * whole process, unlike the SettingsData objects, which are made afresh in each test.
 */
#include "core/SettingsData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/GameCore.h"
#include "core/PlayerData.h"
#include "foundation/BuildSwitches.h"
#include "support/PersistenceFixtures.h"

namespace {

using tvk::test::PersistenceScope;

// GetSettingsData allocates the block and returns its size. If it allocates nothing, the result is
// an empty vector, and the size is not used.
std::vector<uint8_t> Block(const SettingsData& settings, uint32_t flag)
{
    std::unique_ptr<uint8_t[]> out;
    int32_t size = settings.GetSettingsData(flag, out);
    return out ? std::vector<uint8_t>(out.get(), out.get() + size) : std::vector<uint8_t>();
}

// The marker "(false)" keeps a refused key apart from an empty value. The 300 bytes leave room for
// the longest resolution, 255 characters and a terminator.
std::string Get(const SettingsData& settings, const char* key)
{
    char out[300] = {};
    return settings.GetSettingParameter(key, out, sizeof out) ? out : "(false)";
}

// Every field at its byte position in the 782-byte record: set through the record, found in the
// block at (record offset - block start).
TEST(SettingsData, FieldsSitAtTheirRecordOffsets)
{
    // Holds where the block begins in the record, so that a field can be named by its record
    // offset. The setters capture nothing, which lets them convert to plain function pointers.
    struct Case {
        uint32_t flag;
        int block_start;
        int record_offset;
        void (*set)(SettingsData&);
        uint8_t expected;
    };
    // The rows name first and last elements of arrays as well as single bytes, so a change in an
    // array's length shows up. For example, anisotropy_quality is record byte 577 and so byte 577
    // - 320 = 257 of its block.
    const Case cases[] = {
        {8, 0, 0, [](SettingsData& s) { s.GetGeneralSettings().difficulty = 0xA1; }, 0xA1},
        {8, 0, 1, [](SettingsData& s) { s.GetGeneralSettings().bullet_camera = 0xA2; }, 0xA2},
        {8, 0, 3, [](SettingsData& s) { s.GetGeneralSettings().profile_name[0] = 'Z'; }, 'Z'},
        {8, 0, 258, [](SettingsData& s) { s.GetGeneralSettings().profile_name[255] = 'Y'; }, 'Y'},
        {16, 259, 259, [](SettingsData& s) { s.GetControlSettings().sensitivity_x = 0xB1; }, 0xB1},
        {16, 259, 260, [](SettingsData& s) { s.GetControlSettings().sensitivity_y = 0xB2; }, 0xB2},
        {16, 259, 261, [](SettingsData& s) { s.GetControlSettings().key_bindings[0] = 0xB3; }, 0xB3},
        {16, 259, 308, [](SettingsData& s) { s.GetControlSettings().key_bindings[47] = 0xB4; }, 0xB4},
        {16, 259, 319, [](SettingsData& s) { s.GetControlSettings().invert_look = 0xB5; }, 0xB5},
        {32, 320, 320, [](SettingsData& s) { s.GetVideoSettings().resolution[0] = 'Q'; }, 'Q'},
        {32, 320, 576, [](SettingsData& s) { s.GetVideoSettings().antialias_quality = 0xC1; }, 0xC1},
        {32, 320, 577, [](SettingsData& s) { s.GetVideoSettings().anisotropy_quality = 0xC2; }, 0xC2},
        {32, 320, 578, [](SettingsData& s) { s.GetVideoSettings().texture_quality = 0xC3; }, 0xC3},
        {32, 320, 579, [](SettingsData& s) { s.GetVideoSettings().shadow_quality = 0xC4; }, 0xC4},
        {32, 320, 580, [](SettingsData& s) { s.GetVideoSettings().soft_particles = 0xC5; }, 0xC5},
        {32, 320, 581, [](SettingsData& s) { s.GetVideoSettings().depth_of_field = 0xC6; }, 0xC6},
        {32, 320, 586, [](SettingsData& s) { s.GetVideoSettings().brightness = 0xC7; }, 0xC7},
        {64, 587, 587, [](SettingsData& s) { s.GetNetworkSettings().nick[0] = 'n'; }, 'n'},
        {64, 587, 651, [](SettingsData& s) { s.GetNetworkSettings().email[0] = 'e'; }, 'e'},
        {128, 779, 779, [](SettingsData& s) { s.GetAudioSettings().sound_volume = 0xD1; }, 0xD1},
        {128, 779, 780, [](SettingsData& s) { s.GetAudioSettings().music_volume = 0xD2; }, 0xD2},
        {128, 779, 781, [](SettingsData& s) { s.GetAudioSettings().voice_volume = 0xD3; }, 0xD3},
    };
    for (const Case& c : cases) {
        // A new object for each row keeps a value set by an earlier row from hiding a wrong
        // offset.
        SettingsData settings;
        c.set(settings);
        std::vector<uint8_t> block = Block(settings, c.flag);
        // Stops the test before the index below could run past a block that is too short.
        ASSERT_EQ(int(block.size()), SettingsData::GetBlockSize(c.flag));
        EXPECT_EQ(block[size_t(c.record_offset - c.block_start)], c.expected) << "record byte " << c.record_offset;
    }
    struct Size {
        uint32_t flag;
        int32_t size;
    };
    // The five block sizes add up to 782, so the blocks fill the record without gaps. A flag
    // without a block (4) and two flags together (24 = 8 + 16) both give 0.
    for (Size s : {Size{8, 259}, Size{16, 61}, Size{32, 267}, Size{64, 192}, Size{128, 3}, Size{4, 0}, Size{24, 0}})
        EXPECT_EQ(SettingsData::GetBlockSize(s.flag), s.size) << s.flag;
}

TEST(SettingsData, DefaultsOfEveryBlock)
{
    SettingsData s;
    EXPECT_EQ(s.GetGeneralSettings().difficulty, 1);
    EXPECT_EQ(s.GetGeneralSettings().bullet_camera, 0);
    EXPECT_STREQ(s.GetGeneralSettings().profile_name, "New Profile");
    EXPECT_EQ(s.GetControlSettings().sensitivity_x, 5);
    EXPECT_EQ(s.GetControlSettings().sensitivity_y, 5);
    EXPECT_EQ(s.GetControlSettings().invert_look, 0);
    // Slots 0 to 17 have a default key; the other 30 hold 0, which means no key.
    const int keys[18] = {31, 45, 44, 46, 70, 59, 47, 56, 58, 106, 33, 110, 111, 48, 107, 30, 32, 29};
    for (int slot = 0; slot < 48; ++slot) EXPECT_EQ(s.GetKeyBinding(slot), slot < 18 ? keys[slot] : 0) << slot;
    EXPECT_STREQ(s.GetVideoSettings().resolution, "640x480x60");
    EXPECT_EQ(s.GetVideoSettings().shadow_quality, 1);
    EXPECT_EQ(s.GetVideoSettings().brightness, 5);
    EXPECT_EQ(s.GetVideoSettings().texture_quality, 0);
    EXPECT_EQ(s.GetAudioSettings().sound_volume, 10);
    EXPECT_EQ(s.GetAudioSettings().voice_volume, 10);
    EXPECT_EQ(Block(s, 64), std::vector<uint8_t>(192, 0));

    s.GetAudioSettings().music_volume = 2;
    s.GetControlSettings().key_bindings[20] = 9;
    s.GetNetworkSettings().nick[0] = 'x';
    // Unlike GetBlockSize, this call takes several flags at once and leaves the blocks that are
    // not named as they are.
    s.LoadDefaultSettings(128 | 16);
    EXPECT_EQ(s.GetAudioSettings().music_volume, 10);
    EXPECT_EQ(s.GetKeyBinding(20), 0);
    EXPECT_EQ(s.GetNetworkSettings().nick[0], 'x') << "network not selected";
    s.LoadDefaultSettings(64);
    EXPECT_EQ(s.GetNetworkSettings().nick[0], 0);
}

TEST(SettingsData, ThePasswordNeverLeavesTheRecord)
{
    SettingsData s;
    std::strcpy(s.GetNetworkSettings().nick, "nick");
    std::strcpy(s.GetNetworkSettings().password, "secret");
    std::vector<uint8_t> block = Block(s, 64);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block.data())), "nick");
    // The password is the last 64 bytes of the 192-byte network block, after 64 each for nick and
    // email. It goes out as zeros.
    EXPECT_EQ(std::vector<uint8_t>(block.begin() + 128, block.end()), std::vector<uint8_t>(64, 0));

    SettingsData other;
    std::strcpy(other.GetNetworkSettings().password, "mine");
    // Changes one letter of the nick and fills in a password. The update has to take the first and
    // drop the second, so the receiver keeps its own password.
    block[0] = 'N';
    std::memcpy(block.data() + 128, "forged", 6);
    ASSERT_TRUE(other.UpdateSettingsData(64, block.data(), int32_t(block.size())));
    EXPECT_STREQ(other.GetNetworkSettings().nick, "Nick");
    EXPECT_STREQ(other.GetNetworkSettings().password, "mine");

    std::vector<uint8_t> same = Block(other, 64);
    // The block has zeros where the record has "mine", yet it counts as unchanged: the comparison
    // is with the block as it is given out. Other bytes in the password's place therefore count as
    // a change.
    EXPECT_FALSE(other.CheckSettingsChanged(64, same.data(), int32_t(same.size()), 0));
    std::memcpy(same.data() + 128, "different", 9);
    EXPECT_TRUE(other.CheckSettingsChanged(64, same.data(), int32_t(same.size()), 0));
}

TEST(SettingsData, BlocksTakenInAreCheckedAndTextsTerminated)
{
    SettingsData s;
    // Fills the block with letters so that the profile name arrives without a terminator.
    std::vector<uint8_t> general(259, 'A');
    EXPECT_FALSE(s.UpdateSettingsData(8, nullptr, 259));
    EXPECT_FALSE(s.UpdateSettingsData(8, general.data(), 258));
    EXPECT_FALSE(s.UpdateSettingsData(4, general.data(), 259));
    EXPECT_FALSE(s.CheckSettingsChanged(8, general.data(), 258, 0));
    ASSERT_TRUE(s.UpdateSettingsData(8, general.data(), 259));
    // The last of the 256 bytes is replaced by a terminator, which leaves 255 letters.
    EXPECT_EQ(std::strlen(s.GetGeneralSettings().profile_name), 255u);
    std::vector<uint8_t> graphics(267, 'B');
    ASSERT_TRUE(s.UpdateSettingsData(32, graphics.data(), 267));
    EXPECT_EQ(std::strlen(s.GetVideoSettings().resolution), 255u);
    EXPECT_EQ(Get(s, "resolution").size(), 255u);
}

TEST(SettingsData, NamedKeysStoreApplyAndAnswer)
{
    PersistenceScope scope;
    SettingsData s;
    // The rows run in order on one SettingsData, so each starts from what the rows before it
    // stored; moving a row can change its expected answer.
    struct Case {
        const char* key;
        const char* value;
        bool answer;
        const char* reads_back;
        const char* applied;  // the last call recorded by the targets, or null
    };
    // A number keeps its low byte (258 - 256 = 2), text that is no number gives 0, and "default"
    // in either case restores the default. Volumes reach the targets as tenths, so 3 becomes 0.3.
    // The answer is not a plain sign of change: difficulty 2 set twice answers false but is still
    // applied, while music_volume and texture_quality answer true at the value they already have.
    const Case cases[] = {
        {"difficulty", "2", true, "2", "difficulty 2"},
        {"DIFFICULTY", "2", false, "2", "difficulty 2"},
        {"difficulty", "default", true, "1", "difficulty 1"},
        {"difficulty", "rubbish", true, "0", "difficulty 0"},
        {"difficulty", "258", true, "2", "difficulty 2"},
        {"bullet_camera", "1", true, "1", "bullet_camera 1"},
        {"snd_volume", "3", true, "3", "sound 0.3"},
        {"snd_volume", "DEFAULT", true, "10", "sound 1"},
        {"music_volume", "10", true, "10", "music 1"},
        {"voice_volume", "4", true, "4", "voice 0.4"},
        {"brightness", "7", true, "7", "brightness 7"},
        {"texture_quality", "default", true, "0", "texture 0"},
        {"shadow_quality", "2", true, "2", "shadow 2"},
        {"depth_of_field", "1", true, "1", "depth_of_field 1"},
        {"resolution", "800x600x75", true, "800x600x75", "resolution 800x600x75"},
        {"no_such_key", "1", false, "(false)", nullptr},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so that the call compared below belongs to this key and an unknown
        // key can be shown to make no call.
        scope.targets.calls.clear();
        EXPECT_EQ(s.SetSettingsParameter(c.key, c.value, 0), c.answer) << c.key << "=" << c.value;
        EXPECT_EQ(Get(s, c.key), c.reads_back) << c.key << "=" << c.value;
        if (c.applied) {
            ASSERT_FALSE(scope.targets.calls.empty()) << c.key;
            EXPECT_EQ(scope.targets.calls.back(), c.applied);
        } else {
            EXPECT_TRUE(scope.targets.calls.empty()) << c.key;
        }
    }
    // 256 characters leave no room for the terminator. The text is refused, not cut short, and the
    // old resolution stays.
    EXPECT_FALSE(s.SetSettingsParameter("resolution", std::string(256, '1').c_str(), 0));
    EXPECT_EQ(Get(s, "resolution"), "800x600x75");

    // The game core's input statics.
    EXPECT_TRUE(s.SetSettingsParameter("x_sensit", "7", 0));
    // The sensitivities answer false when the value is already set.
    EXPECT_FALSE(s.SetSettingsParameter("x_sensit", "7", 0));
    EXPECT_FALSE(s.SetSettingsParameter("y_sensit", "default", 0)) << "already at its default";
    EXPECT_TRUE(s.SetSettingsParameter("invert_look", "1", 0));
    EXPECT_FLOAT_EQ(GameCore::GetSensitivityX(), 7.0f);
    EXPECT_FLOAT_EQ(GameCore::GetSensitivityY(), 5.0f);
    EXPECT_TRUE(GameCore::GetInvertLook());

    // Read-only and player keys.
    EXPECT_EQ(Get(s, "invert_look_visible"), "1");
    EXPECT_EQ(Get(s, "game_style_visible"), "0");
    EXPECT_FALSE(s.SetSettingsParameter("game_style_visible", "1", 0));
    // This key goes to PlayerData's static, not into the settings record.
    EXPECT_TRUE(s.SetSettingsParameter("ConfigActivePlayer", "2", 0));
    EXPECT_EQ(PlayerData::GetConfigActivePlayer(), 2);
    EXPECT_EQ(Get(s, "configactiveplayer"), "2");
    char tiny[2];
    // A buffer too small for the text gives false, not a shortened text.
    EXPECT_FALSE(s.GetSettingParameter("resolution", tiny, sizeof tiny));
}

TEST(SettingsData, KeyBindingKeysBindEachKeyOnce)
{
    PersistenceScope scope;
    SettingsData s;
    EXPECT_EQ(Get(s, "key_binding_04"), "Space");
    // Slot 4 holds key 70, Space, by default. Binding it to slot 3 empties slot 4, so a key is
    // never in two slots after a successful bind. Key names are matched without regard to case.
    EXPECT_TRUE(s.SetSettingsParameter("key_binding_03", "space", 0));
    EXPECT_EQ(s.GetKeyBinding(3), 70);
    EXPECT_EQ(s.GetKeyBinding(4), 0);
    EXPECT_EQ(Get(s, "KEY_BINDING_03"), "Space");
    EXPECT_EQ(Get(s, "key_binding_04"), "Nothing");
    // 47 is the highest slot. Tab is key 29, the default of slot 17, which loses it.
    EXPECT_TRUE(s.SetSettingsParameter("key_binding_47", "Tab", 0));
    EXPECT_EQ(s.GetKeyBinding(47), 29);
    EXPECT_EQ(s.GetKeyBinding(17), 0);

    // Taken after the successful binds, so the comparison at the end shows that the refused ones
    // changed no slot.
    std::vector<uint8_t> before = Block(s, 16);
    // The slot has to be two digits from 00 to 47: one digit, none, a sign or letters are refused
    // for setting and for reading.
    for (const char* bad : {"key_binding_48", "key_binding_4", "key_binding_", "key_binding_-1", "key_binding_ab"}) {
        EXPECT_FALSE(s.SetSettingsParameter(bad, "W", 0)) << bad;
        EXPECT_EQ(Get(s, bad), "(false)") << bad;
    }
    EXPECT_FALSE(s.SetSettingsParameter("key_binding_05", "NoSuchKey", 0));
    EXPECT_EQ(Block(s, 16), before);
}

TEST(SettingsData, ApplyingSettingsDrivesEveryTargetInOrder)
{
    PersistenceScope scope;
    SettingsData s;
    s.GetControlSettings().invert_look = 1;
    s.GetControlSettings().sensitivity_x = 3;
    s.GetAudioSettings().voice_volume = 5;
    // Starts from true so that the false seen afterwards must come from ApplySettings.
    GameCore::SetViolence(true);
    s.ApplySettings(SettingsData::FLAGS_ALL);
    EXPECT_FALSE(GameCore::GetViolence()) << "the rules' answer";
    EXPECT_TRUE(GameCore::GetInvertLook());
    EXPECT_FLOAT_EQ(GameCore::GetSensitivityX(), 3.0f);
    // The whole list is compared, so order and number of calls count: general, then audio, then
    // video. The control settings are missing here because they go to GameCore's statics, checked
    // above.
    const std::vector<std::string> expected = {
        "difficulty 1", "bullet_camera 0", "sound 1",    "music 1",          "voice 0.5",
        "brightness 5", "antialias 0",     "anisotropy 0", "texture 0",      "shadow 1",
        "soft_particles 0", "depth_of_field 0",
    };
    EXPECT_EQ(scope.targets.calls, expected);

    scope.targets.calls.clear();
    // This switch is global, so it is reset straight after the call and does not carry over into
    // later tests.
    g_is_editor_version = true;
    s.ApplySettings(SettingsData::FLAG_AUDIO);
    tvk::ResetBuildSwitches();
    EXPECT_TRUE(scope.targets.calls.empty()) << "the editor keeps its own volumes";
}

}  // namespace
