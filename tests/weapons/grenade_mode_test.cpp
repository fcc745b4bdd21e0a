// The grenade throw: who throws at once and who through the mode, what a request with no grenades
// does, and which side of a network session emits the grenade.
#include <gtest/gtest.h>

#include "ActionRecorder.h"
#include "ClipClock.h"
#include "weapons/InventoryFixture.h"
#include "weapons/wsModeCreator.h"
#include "weapons/wsModeGrenade.h"

namespace tvk::test {
namespace {

constexpr const char* kThrownFrag = "b\\frag.xml";

// A rifle with the grenade mode added, in a rig with clips of known length. clock is declared
// before world because world is built from it. weapon and grenade stay null when a step of the
// setup fails, so the tests assert grenade before they use either.
struct ThrowingWeapon {
    explicit ThrowingWeapon(int32_t inputType = ControllableObject::kFirstLocalPlayer)
        : fixture(inputType), clock({{"grenade", 1.0f}, {"shot", 0.5f}}), world(clock)
    {
        wsModeCreator::RegisterDefaults();
        fixture.files.write("b/frag.xml", ItemXml("bullet", "bullet_type=\"explosive\" life_time=\"3\""));
        weapon = fixture.inv().AddWeapon(kHeldRifle, 5, 0, true);
        if (weapon) grenade = dynamic_cast<wsModeGrenade*>(weapon->AddMode("wsModeGrenade"));
    }
    // The session type is static, so a test that made itself a client would leave the next one a
    // client as well.
    ~ThrowingWeapon() { SessionManager::ResetSessionType(); }
    int32_t Grenades() { return fixture.inv().GetBulletCount(kThrownFrag); }

    InventoryFixture fixture;
    ClipClock clock;
    ActionRecorder world;
    wsWeapon* weapon = nullptr;
    wsModeGrenade* grenade = nullptr;
};

TEST(GrenadeMode, APlayersThrowLowersTheWeaponPlaysTheThrowAndTakesOneGrenade)
{
    ThrowingWeapon rig;
    ASSERT_NE(rig.grenade, nullptr);
    ASSERT_TRUE(rig.fixture.inv().AddBullet(kThrownFrag, 3));
    // The frame with the request already makes the mode active, in its entering state. The second
    // frame prepares, and the third starts the clip and takes the grenade, from 3 to 2.
    rig.clock.Frame(*rig.weapon, WS_RQ_GRENADE);
    EXPECT_TRUE(rig.world.Logged("throw body"));
    EXPECT_EQ(rig.weapon->GetActiveMode(), rig.grenade);
    EXPECT_EQ(rig.grenade->GetState(), wsModeBase::WS_MS_ENTERING);
    rig.clock.Frame(*rig.weapon);
    EXPECT_EQ(rig.grenade->GetState(), wsModeGrenade::WS_MS_PREPARING);
    EXPECT_EQ(rig.Grenades(), 3) << "nothing leaves while the weapon is lowered";
    rig.clock.Frame(*rig.weapon);
    EXPECT_EQ(rig.clock.hands_log.back(), "grenade");
    EXPECT_EQ(rig.grenade->GetState(), wsModeBase::WS_MS_ACTIVE);
    EXPECT_EQ(rig.Grenades(), 2);
    EXPECT_EQ(rig.weapon->GetActiveModeType(), uint32_t(WS_WM_GRENADE));
    rig.clock.FramesUntilIdle(*rig.weapon);
    EXPECT_EQ(rig.weapon->GetActiveMode(), nullptr);
    EXPECT_EQ(rig.weapon->GetActiveModeType(), uint32_t(WS_WM_NORMAL));
    EXPECT_EQ(rig.Grenades(), 2);
    EXPECT_FALSE(rig.world.Logged("send throw grenade")) << "single play sends nothing";
}

TEST(GrenadeMode, ARequestWithoutGrenadesThrowsNothingButIsUsedUp)
{
    ThrowingWeapon rig;
    ASSERT_NE(rig.grenade, nullptr);
    // One grenade is added and taken back, so the inventory has had the type but carries none. The
    // request still returns true, which tells the caller that it has been dealt with.
    ASSERT_TRUE(rig.fixture.inv().AddBullet(kThrownFrag, 1));
    rig.fixture.inv().RemoveBullet(kThrownFrag, 1);
    EXPECT_TRUE(rig.grenade->ProcessRequests(WS_RQ_GRENADE));
    EXPECT_FALSE(rig.world.Logged("throw body"));
    EXPECT_EQ(rig.weapon->GetModeStack().GetPendingPush(), nullptr);
}

TEST(GrenadeMode, ARequestIsRefusedOutsideTheModesThatMayThrow)
{
    struct Case {
        uint32_t mode;
        bool taken;
    };
    // The rig carries no grenades: as in the test above, a request can be taken with none. What is
    // compared is whether the weapon's mode lets the request through.
    const Case cases[] = {{WS_WM_NORMAL, true},       {WS_WM_OBSTACLE, true}, {WS_WM_RELOAD, true},
                          {WS_WM_CLOSE_COMBAT, false}, {WS_WM_SPRINT, false},  {WS_WM_GRENADE, false}};
    for (const Case& c : cases) {
        ThrowingWeapon rig;
        ASSERT_NE(rig.grenade, nullptr);
        rig.weapon->SetMode(c.mode);
        EXPECT_EQ(rig.grenade->ProcessRequests(WS_RQ_GRENADE), c.taken) << c.mode;
        EXPECT_FALSE(rig.grenade->ProcessRequests(WS_RQ_FIRE)) << c.mode;
    }
}

TEST(GrenadeMode, ABotsGrenadeLeavesAtOnceWithoutTheMode)
{
    ThrowingWeapon rig(INPUT_AI);
    ASSERT_NE(rig.grenade, nullptr);
    ASSERT_TRUE(rig.fixture.inv().AddBullet(kThrownFrag, 2));
    // No frame is run here. The throw has to happen inside ProcessRequests itself and leave
    // nothing waiting to be pushed.
    EXPECT_TRUE(rig.grenade->ProcessRequests(WS_RQ_GRENADE));
    EXPECT_TRUE(rig.world.Logged("throw body"));
    EXPECT_EQ(rig.weapon->GetModeStack().GetPendingPush(), nullptr);
    EXPECT_EQ(rig.weapon->GetActiveMode(), nullptr);
}

TEST(GrenadeMode, ANetworkClientReportsTheThrowAndThePinInsteadOfEmitting)
{
    ThrowingWeapon rig;
    ASSERT_NE(rig.grenade, nullptr);
    ASSERT_TRUE(rig.fixture.inv().AddBullet(kThrownFrag, 3));
    // The bind time is the delay between the throw and the state message. 0.18 s outlasts three
    // frames and ends in the fourth, which puts a frame between 0.045 and 0.06 s.
    rig.weapon->SetGrenadeBindTime(0.18f);
    SessionManager::SetSessionType(SessionManager::SESSION_CLIENT);
    rig.clock.Frame(*rig.weapon, WS_RQ_GRENADE);
    rig.clock.Frame(*rig.weapon);
    rig.clock.Frame(*rig.weapon);
    EXPECT_EQ(rig.Grenades(), 3) << "the server emits and counts";
    EXPECT_TRUE(rig.world.Logged("send grenade thrown"));
    EXPECT_FALSE(rig.world.Logged("ai grenade"));
    EXPECT_FLOAT_EQ(rig.grenade->GetBindCountdown(), 0.18f);
    for (int i = 0; i < 3; ++i) rig.clock.Frame(*rig.weapon);
    EXPECT_FALSE(rig.world.Logged("send grenade state"));
    rig.clock.Frame(*rig.weapon);
    EXPECT_EQ(rig.world.Count("send grenade state"), 1);
    // The countdown stops at exactly zero instead of running below it, and the frames that follow
    // send no second message.
    EXPECT_EQ(rig.grenade->GetBindCountdown(), 0.0f);
    rig.clock.FramesUntilIdle(*rig.weapon);
    EXPECT_EQ(rig.world.Count("send grenade state"), 1);
}

}  // namespace
}  // namespace tvk::test
