// The offsets of a weapon's modes reach the first-person weapon: the blend a mode asks for is the
// inventory's weapon movement's, the aim's entry waits for it to end, and only the weapon the
// movement was started for moves it.
#include <gtest/gtest.h>

#include "ClipClock.h"
#include "controllers/WeaponTweak.h"
#include "foundation/math/Matrix.h"
#include "weapons/InventoryFixture.h"
#include "weapons/wsModeAim.h"
#include "weapons/wsWeaponMovement.h"

namespace tvk::test {
namespace {

// The aim's clips on a clock; the offset blend is the weapon's own answer.
class MovementClock : public ClipClock {
public:
    MovementClock() : ClipClock({{"aim", 0.4f}, {"default", 0.4f}}) {}
    bool InterpolatingOffset(wsWeapon& weapon) override { return WeaponsOwn().InterpolatingOffset(weapon); }
};

class OffsetBlendTest : public ::testing::Test, public InventoryFixture {
protected:
    OffsetBlendTest()
    {
        rifle = inv().AddWeapon(kHeldRifle, 5, 0, true);
        movement = inv().GetWeaponMovement();
    }
    // One frame of the weapon, then the inventory's placing of its model, which runs the blend.
    void Frame(MovementClock& clock, uint32_t requests = 0)
    {
        clock.Frame(*rifle, requests);
        MATRIX4 root;
        mtIdentity(root);
        movement->ApplyOffsetBlend(root, ClipClock::kFrame);
    }
    void Blend(float seconds)
    {
        MATRIX4 root;
        mtIdentity(root);
        movement->ApplyOffsetBlend(root, seconds);
    }

    wsWeapon* rifle = nullptr;
    wsWeaponMovement* movement = nullptr;
};

TEST_F(OffsetBlendTest, AModesOffsetsAreBlendedToByTheInventorysMovementAndTheReturnIsToTheWeaponsOwn)
{
    ASSERT_NE(rifle, nullptr);
    ASSERT_NE(movement, nullptr);
    ASSERT_EQ(movement->GetWeapon(), rifle);
    wsModeBase* aim = rifle->GetModeAim();
    ASSERT_NE(aim, nullptr);
    aim->SetPosOffset(0.0f, -0.02f, 0.05f);
    aim->SetRotOffset(0.0f, 0.1f, 0.0f);

    rifle->ChangeOffset(0.3f, WS_WM_AIM);
    EXPECT_EQ(movement->GetOffsetMode(), aim);
    EXPECT_FLOAT_EQ(movement->GetBlendRemaining(), 0.3f);
    VECTOR3 position, rotation;
    movement->GetPositionOffset(position);
    movement->GetRotationOffset(rotation);
    EXPECT_FLOAT_EQ(position.y, -0.02f);
    EXPECT_FLOAT_EQ(position.z, 0.05f);
    EXPECT_FLOAT_EQ(rotation.y, 0.1f);
    // The modes ask the weapon's own answer when nothing else is installed.
    EXPECT_TRUE(WeaponModeAnimation::Get().InterpolatingOffset(*rifle));
    Blend(0.25f);
    EXPECT_TRUE(rifle->InterpolatingOffset());
    Blend(0.1f);
    EXPECT_FALSE(rifle->InterpolatingOffset()) << "the blend has run its 0.3 s";

    // A mode the weapon tweak holds sits on its offsets.
    rifle->ChangeOffset(0.2f, WS_WM_NORMAL);
    EXPECT_EQ(movement->GetOffsetMode(), nullptr) << "back to the weapon's own offsets";
    EXPECT_TRUE(rifle->InterpolatingOffset());
    csControllerWeaponTweak::s_weapon_tweak = true;
    csControllerWeaponTweak::s_tweak_mode_ix = 0;
    EXPECT_FALSE(rifle->InterpolatingOffset());
    csControllerWeaponTweak::s_tweak_mode_ix = -1;
    EXPECT_TRUE(rifle->InterpolatingOffset()) << "the tweak without a mode held";
    csControllerWeaponTweak::ResetStatics();
}

TEST_F(OffsetBlendTest, TheAimIsEnteredWhenTheBlendToItsOffsetsEnds)
{
    struct Case {
        const char* what;
        VECTOR3 offset;
        bool blends;
    };
    // A blend to where the weapon already sits has nothing to run: the aim is up on the next frame.
    const Case cases[] = {{"the sights come to the eye", VECTOR3(0.0f, -0.02f, 0.05f), true},
                          {"the offsets are the weapon's own", VECTOR3(0.0f, 0.0f, 0.0f), false}};
    for (const Case& c : cases) {
        MovementClock clock;
        rifle->ResetWeapon(true, false, true);
        Blend(1.0f);
        auto* aim = dynamic_cast<wsModeAim*>(rifle->GetModeAim());
        ASSERT_NE(aim, nullptr);
        aim->SetPosOffset(c.offset.x, c.offset.y, c.offset.z);
        Frame(clock, WS_RQ_AIM);
        ASSERT_EQ(rifle->GetActiveMode(), aim) << c.what;
        Frame(clock);  // the entry's first step starts the blend (the clock's clips blend in 0.3 s)
        EXPECT_EQ(movement->GetOffsetMode(), aim) << c.what;
        // The weapon advances before the inventory runs the blend: a frame begun with time left
        // keeps the aim entering, the first one begun without makes it active.
        int frames = 0;
        while (aim->GetState() == wsModeBase::WS_MS_ENTERING && frames < 40) {
            const float left = movement->GetBlendRemaining();
            Frame(clock);
            ++frames;
            if (aim->GetState() == wsModeBase::WS_MS_ENTERING) {
                EXPECT_GT(left, 0.0f) << c.what << ", frame " << frames;
            } else {
                EXPECT_EQ(left, 0.0f) << c.what << ", frame " << frames;
            }
        }
        EXPECT_EQ(aim->GetState(), wsModeBase::WS_MS_ACTIVE) << c.what;
        const float entered = float(frames) * ClipClock::kFrame;
        if (c.blends) {
            EXPECT_GE(entered, clock.blend_time) << c.what;
            EXPECT_LE(entered, clock.blend_time + 2.0f * ClipClock::kFrame) << c.what;
        } else {
            EXPECT_EQ(frames, 1) << c.what;
        }
    }
}

TEST_F(OffsetBlendTest, AnotherWeaponsModesDoNotMoveTheWeaponInTheHands)
{
    wsWeapon* pistol = inv().AddWeapon(kHeldPistol, 5, 0, true);
    ASSERT_NE(pistol, nullptr);
    wsWeapon* moved = movement->GetWeapon();
    ASSERT_TRUE(moved == rifle || moved == pistol);
    wsWeapon* other = moved == rifle ? pistol : rifle;
    other->GetModeAim()->SetPosOffset(0.0f, 0.0f, 0.3f);
    other->ChangeOffset(0.3f, WS_WM_AIM);
    EXPECT_EQ(movement->GetOffsetMode(), nullptr);
    EXPECT_EQ(movement->GetBlendRemaining(), 0.0f);
    EXPECT_FALSE(other->InterpolatingOffset());
}

}  // namespace
}  // namespace tvk::test
