// The game core's settings: the statics' defaults, the rules of the controller schemas and of the
// light-gun calibration per controller, the load counters, and which controller's connection
// counts.
#include <gtest/gtest.h>

#include "core/GameCore.h"
#include "core/GameDependentIface.h"
#include "core/pc/GameCorePC.h"
#include "core/Profile.h"
#include "support/FileRoots.h"

namespace {

// The settings are statics shared by the whole test program, so they are reset before each test
// and again after it. No test depends on what ran earlier, and none leaves its values behind.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { GameCore::ResetStatics(); }
    void TearDown() override { GameCore::ResetStatics(); }
};

TEST_F(SettingsTest, DefaultsAfterAReset)
{
    // Four values are moved off their defaults first. Without that, the checks below could pass on
    // statics that the reset never wrote.
    GameCore::SetViolence(true);
    GameCore::SetSensitivityX(3.0f);
    GameCore::SetControllerActiveSchemaMP(5, 1);
    GameCore::s_network_cable_connected = false;
    GameCore::ResetStatics();
    EXPECT_TRUE(GameCore::GetShowStats());
    EXPECT_FALSE(GameCore::GetExtendedStats());
    EXPECT_TRUE(GameCore::IsGameScopeInternet());
    EXPECT_TRUE(GameCore::GetVibrations());
    EXPECT_TRUE(GameCore::GetEnabledAutoAim());
    EXPECT_TRUE(GameCore::GetLockAimEnabled());
    EXPECT_FALSE(GameCore::GetViolence());
    EXPECT_FALSE(GameCore::GetInvitationActive());
    EXPECT_FALSE(GameCore::GetInvertLook());
    EXPECT_EQ(GameCore::GetSensitivityX(), 1.0f);
    EXPECT_EQ(GameCore::GetSensitivityY(), 1.0f);
    EXPECT_EQ(GameCore::GetSensitivityGun(), 1.0f);
    EXPECT_EQ(GameCore::GetSensorBarPosition(), 0);
    EXPECT_EQ(GameCore::GetControllerActiveSchemaMP(1), 0);
    EXPECT_TRUE(GameCore::s_network_cable_connected);
    EXPECT_TRUE(GameCore::s_online_service_connected);
    EXPECT_TRUE(GameCore::s_profile_storage_device_ready);
    EXPECT_EQ(GameCore::GetGunScreenDeadZoneSize().x, 0.9f);
    EXPECT_EQ(GameCore::GetGameDependendIface(), nullptr);
    EXPECT_EQ(GameCore::GetDWTitleID(), 0u);
    for (int i = 0; i < GameCore::CONTROLLER_COUNT; ++i) {
        // After a reset slot i maps to controller i, and every controller counts as connected.
        EXPECT_EQ(GameCore::s_con_active[i], i);
        EXPECT_TRUE(GameCore::s_active_controller_connected[i]);
        VECTOR3 lu, rb;
        VECTOR2 dist;
        GameCore::GetGunCalibrationValues(lu, rb, dist, i);
        EXPECT_TRUE(lu.x == 0 && lu.y == 0 && lu.z == 0);
        EXPECT_TRUE(rb.x == 2 && rb.y == 2 && rb.z == 0);
        EXPECT_TRUE(dist.x == 1 && dist.y == 1);
    }
}

TEST_F(SettingsTest, ControllerSchemasAndTheGunCalibration)
{
    // Schemas 0 and 1 switch the controller's calibration off, while 2 leaves it on. A negative
    // schema is stored as 0 but does not act like an explicit 0: -1 gives schema 0 with
    // calibration still 1, whereas 0 gives schema 0 with calibration 0.
    struct Case {
        int32_t schema;
        int32_t expected_schema;
        int32_t expected_calibration;
    };
    // Controller 0's calibration is on before each call.
    const Case cases[] = {{-1, 0, 1}, {2, 2, 1}, {1, 1, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.schema);
        // The reset and the switch-on are repeated for each case, because an earlier case may have
        // turned the calibration off.
        GameCore::ResetStatics();
        GameCore::SetUseGunCalibration(0, 1);
        GameCore::SetControllerActiveSchema(c.schema, 0);
        EXPECT_EQ(GameCore::GetControllerActiveSchema(0), c.expected_schema);
        EXPECT_EQ(GameCore::GetUseGunCalibration(0), c.expected_calibration);
    }
    // The multiplayer schema is kept per controller too, and a negative value again becomes 0.
    GameCore::SetControllerActiveSchemaMP(-3, 2);
    EXPECT_EQ(GameCore::GetControllerActiveSchemaMP(2), 0);
    GameCore::SetControllerActiveSchemaMP(3, 2);
    EXPECT_EQ(GameCore::GetControllerActiveSchemaMP(2), 3);

    // Index 7 stores nothing and reads controller 0.
    GameCore::SetGunCalibrationValues(VECTOR3(5, 5, 5), VECTOR3(6, 6, 6), VECTOR2(7, 7), 7);
    // The valid write follows the ignored one, so reading through index 7 must give controller 0's
    // 1, 2, 3 and not the 5s.
    GameCore::SetGunCalibrationValues(VECTOR3(1, 2, 3), VECTOR3(4, 5, 6), VECTOR2(8, 9), 0);
    VECTOR3 lu, rb;
    VECTOR2 dist;
    GameCore::GetGunCalibrationValues(lu, rb, dist, 7);
    EXPECT_TRUE(lu.x == 1 && lu.y == 2 && lu.z == 3);
    EXPECT_TRUE(rb.x == 4 && rb.y == 5 && rb.z == 6);
    EXPECT_TRUE(dist.x == 8 && dist.y == 9);
    // The other controllers still hold their reset values, so neither write spilled over to them.
    for (int i = 1; i < GameCore::CONTROLLER_COUNT; ++i) {
        GameCore::GetGunCalibrationValues(lu, rb, dist, i);
        EXPECT_TRUE(lu.x == 0 && rb.x == 2 && dist.x == 1) << i;
    }
}

// The test changes gallery and players while the core is alive, and the core's answer must follow.
// Both are needed for a hot-seat gallery: gallery true and more than one player.
class HotSeatRules : public GameDependentIface {
public:
    void UpdateDeathScreen(float) override {}
    void InitDeathScreenMessages() override {}
    float GetPickUpTapTime() override { return 0.5f; }
    bool isShootingGallery() override { return gallery; }
    int GetHotseatPlayerCount() override { return players; }
    bool gallery = false;
    int players = 1;
};

// A profile manager whose active user is user 1.
class FixedUser : public ProfileManager {
public:
    int GetActiveUser() const override { return 1; }
};

// A PC core whose profile manager is given by the test.
class ProfilesCore : public GameCorePC {
public:
    // The core takes ownership and deletes the manager, so the pointer must come from new.
    void UseProfiles(ProfileManager* profiles) { m_profile_manager = profiles; }
};

TEST_F(SettingsTest, LoadCountersAndTheConnectedController)
{
    tvk::test::FileRoots roots;
    HotSeatRules rules;
    GameCore::gdiface = &rules;
    ProfilesCore* core = new ProfilesCore();

    // Setting replaces the counter and updating adds to it: 10 + 5 = 15. Indexes 8 and -1 are out
    // of range, so their writes are dropped and reading them gives 0.
    core->SetLoadCounter(3, 10);
    core->UpdateLoadCounter(3, 5);
    core->UpdateLoadCounter(8, 5);
    core->SetLoadCounter(-1, 5);
    EXPECT_EQ(core->GetLoadCounter(3), 15);
    EXPECT_EQ(core->GetLoadCounter(8), 0);
    EXPECT_EQ(core->GetLoadCounter(-1), 0);
    // A measurement adds the memory used, which this platform reports as none.
    core->SetLoadCounterState(3, 0);
    // The two calls, 0 and then 1, make up one measurement. With nothing added, counter 3 stays at
    // 15.
    core->SetLoadCounterState(3, 1);
    EXPECT_EQ(core->GetLoadCounter(3), 15);
    core->ResetLoadCounters();
    EXPECT_EQ(core->GetLoadCounter(3), 0);

    // Without a profile manager controller 0 counts; a hot-seat gallery always uses controller 0.
    core->SetControllerConnected(0, false);
    EXPECT_FALSE(core->GetActiveControllerConnected());
    core->SetControllerConnected(0, true);
    // Controller 1 is unplugged while 0 is plugged in, so a true result shows that controller 1 is
    // not the one consulted.
    core->SetControllerConnected(1, false);
    EXPECT_TRUE(core->GetActiveControllerConnected());
    rules.gallery = true;
    rules.players = 2;
    EXPECT_TRUE(core->GetActiveControllerConnected());
    core->SetControllerConnected(0, false);
    EXPECT_FALSE(core->GetActiveControllerConnected());
    // Controller indexes outside 0..3 are ignored.
    core->SetControllerConnected(9, false);
    EXPECT_TRUE(core->GetControllerConnected(2));

    // With a signed-in user, that user's controller counts, except in a hot-seat gallery.
    core->UseProfiles(new FixedUser());  // deleted by the core
    // The two controllers get opposite states, so the answer tells which of them was asked. The
    // rules still say gallery with two players at this point.
    core->SetControllerConnected(0, true);
    core->SetControllerConnected(1, false);
    EXPECT_TRUE(core->GetActiveControllerConnected()) << "the hot-seat gallery uses controller 0";
    // One player ends the hot seat even though gallery stays true, so the answer moves from
    // controller 0 to controller 1.
    rules.players = 1;
    EXPECT_FALSE(core->GetActiveControllerConnected()) << "user 1's controller is unplugged";
    core->SetControllerConnected(1, true);
    EXPECT_TRUE(core->GetActiveControllerConnected());

    core->EnableStats(false);
    EXPECT_EQ(core->GetFlags() & GameCore::STATS_ENABLED, 0);
    core->SetCheatsEnabled(false);
    EXPECT_FALSE(core->GetCheatsEnabled());
    core->QuitGameSignal();
    EXPECT_TRUE(core->IsQuitting());
    delete core;
    // Cleared only after the core is deleted, so the core has its rules to the end, and before the
    // local rules object goes out of scope, so no dangling pointer stays in the static.
    GameCore::gdiface = nullptr;
}

}  // namespace
