// The small members of the actor controllers, one row each: the movement names by type (and
// nothing outside the table), the cover stages 10 to 25, the size's width, the player's camera
// rotation held while the camera turns to the killer, the one bonus flag behind the instant kill
// and the instant reload, and the flags a player controller switches.
#include <gtest/gtest.h>

#include "controllers/ActorAnimStates.h"
#include "controllers/ControllerActor.h"
#include "controllers/ControllerActorPlayer.h"
#include "support/MemberRows.h"

namespace {

// The actor controller's members are reached through a player controller (the base is abstract).
struct Controllers {
    // The reference below binds to this member while the struct is being built, so player has to
    // stay declared before it. A copied Controllers would still have its reference pointing at the
    // player of the original.
    csControllerActorPlayer player;
    csControllerActor& actor = player;
};

TEST(ControllerMembers, MovementNamesByType)
{
    // Types 3 to 12 take their number from the type less 3, so 3 gives movement_0 and 12 gives
    // movement_9. Outside the table the name is an empty string, not null: EXPECT_STREQ treats a
    // null pointer and an empty string as different.
    struct Case {
        int32_t type;
        const char* name;
    } cases[] = {{MT_STAND, "stand"}, {MT_WALK, "walk"},         {MT_RUN, "run"},  {3, "movement_0"},
                 {12, "movement_9"},  {MT_COUNT, ""} /* past */, {-1, ""}};
    // The type is streamed into the failure text because the loop shares one source line among all
    // the rows.
    for (const Case& c : cases) EXPECT_STREQ(csActorAnimStates::GetMovementName(c.type), c.name) << c.type;
}

TEST(ControllerMembers, ActorController)
{
    tvk::test::RunMemberRows<Controllers>({
        {"IsInCover: stages 10 to 25",
         [](Controllers& c) {
             // 9 is the last stage before cover, and 10 and 25 are the two ends of the range, so a
             // bound moved by one shows up here. An ASSERT that fails in here leaves just this
             // lambda, not the whole test.
             for (const int32_t stage : {9, 10, 25}) {
                 ASSERT_TRUE(c.actor.SetAnimState(AAS_STAGE, uint8_t(stage)));
                 EXPECT_EQ(c.actor.IsInCover(), stage >= 10) << stage;
             }
             // The first value past the table is refused by the setter's return value, so a caller
             // has to look at it.
             EXPECT_FALSE(c.actor.SetAnimState(AAS_STAGE, 26)) << "no stage past the table";
         }},
        {"GetWeaponType",
         [](Controllers& c) {
             ASSERT_TRUE(c.actor.SetAnimState(AAS_WEAPON_TYPE, WT_RPG));
             EXPECT_EQ(c.actor.GetWeaponType(), WT_RPG);
         }},
        {"SetActualSize, GetWidth: its x",
         [](Controllers& c) {
             // The three components differ, so a width taken from y or z would fail, and the exact
             // comparison asks for x unscaled.
             c.actor.SetActualSize(VECTOR3(0.7f, 1.8f, 0.4f));
             EXPECT_EQ(c.actor.GetWidth(), 0.7f);
         }},
        {"GetPinPosCollision",
         [](Controllers& c) {
             c.actor.SetPinPosCollision(false);
             EXPECT_FALSE(c.actor.GetPinPosCollision());
         }},
        {"IsCollisionEnabled",
         [](Controllers& c) {
             c.actor.EnableCollision(false);
             EXPECT_FALSE(c.actor.IsCollisionEnabled());
         }},
        {"MixerFlag", [](Controllers&) { EXPECT_FALSE(csControllerActor::MixerFlag()); }},
        {"SetPhysicalCharacterImpulseEnabled",
         [](Controllers& c) {
             c.actor.SetPhysicalCharacterImpulseEnabled(false);
             EXPECT_FALSE(c.actor.GetPhysicalCharacterImpulseEnabled());
         }},
    });
}

TEST(ControllerMembers, PlayerController)
{
    tvk::test::RunMemberRows<Controllers>({
        {"SetCameraRotation, GetCameraRotation",
         [](Controllers& c) {
             c.player.SetCameraRotation(VECTOR3(0.25f, 1.5f, 0.0f));
             EXPECT_EQ(c.player.GetCameraRotation().x, 0.25f);
             EXPECT_EQ(c.player.GetCameraRotation().y, 1.5f);
         }},
        {"SetCameraRotation does nothing while the killer camera runs; StopKillerPosition ends it",
         [](Controllers& c) {
             // The row runs 0.5, then a refused 2.0, then an accepted 2.0. The first value has to
             // differ from the second, or the hold could not be told from a rotation that was
             // written.
             c.player.SetCameraRotation(VECTOR3(0.0f, 0.5f, 0.0f));
             // Setting the killer's id is enough to start the hold; nothing else is called before
             // the next rotation is dropped.
             c.player.SetKillerID(9);
             c.player.SetCameraRotation(VECTOR3(0.0f, 2.0f, 0.0f));
             EXPECT_EQ(c.player.GetCameraRotation().y, 0.5f);
             c.player.StopKillerPosition();
             EXPECT_FALSE(c.player.IsKillerPositionActive());
             c.player.SetCameraRotation(VECTOR3(0.0f, 2.0f, 0.0f));
             EXPECT_EQ(c.player.GetCameraRotation().y, 2.0f);
         }},
        {"ThirdPersonView",
         [](Controllers& c) {
             c.player.SetThirdPersonView(true);
             EXPECT_TRUE(c.player.IsThirdPersonView());
         }},
        {"EnableTranslation, Enable/DisableRotation",
         [](Controllers& c) {
             // Rotation is switched off first, so that the later check sees EnableRotation make a
             // change whatever the starting value is.
             c.player.DisableRotation();
             EXPECT_FALSE(c.player.IsRotationEnabled());
             c.player.EnableRotation();
             EXPECT_TRUE(c.player.IsRotationEnabled());
             c.player.EnableTranslation();
             EXPECT_TRUE(c.player.IsTranslationEnabled());
         }},
        {"StopPickupItem, CanPickupItem",
         [](Controllers& c) {
             c.player.StopPickupItem();
             EXPECT_FALSE(c.player.CanPickupItem());
         }},
        {"AnimatedCamera",
         [](Controllers& c) {
             c.player.SetAnimatedCamera(true);
             EXPECT_TRUE(c.player.IsAnimatedCamera());
         }},
        {"the camera components",
         [](Controllers& c) {
             // The row only reads: the four components have to be there without any call that sets
             // them up.
             EXPECT_NE(c.player.GetCameraLerp(), nullptr);
             EXPECT_NE(c.player.GetCameraLock(), nullptr);
             EXPECT_NE(c.player.GetCameraScreenAim(), nullptr);
             EXPECT_NE(c.player.GetCameraSway(), nullptr);
         }},
        {"BonusInstantKill and BonusInstantReload: one flag",
         [](Controllers& c) {
             // Each row pairs a setter with the value to pass. The order makes each step flip the
             // flag (on, off, on, off) and has each setter turn it both on and off, so a setter
             // that kept a flag of its own would leave the other getter behind.
             struct Switch {
                 void (csControllerActorPlayer::*set)(bool);
                 bool on;
             } switches[] = {{&csControllerActorPlayer::BonusInstantKill, true},
                             {&csControllerActorPlayer::BonusInstantReload, false},
                             {&csControllerActorPlayer::BonusInstantReload, true},
                             {&csControllerActorPlayer::BonusInstantKill, false}};
             for (const Switch& s : switches) {
                 (c.player.*s.set)(s.on);
                 // Both getters are read after each call. After BonusInstantReload(false) in the
                 // second step, for example, the instant kill that the first step switched on must
                 // read false as well.
                 EXPECT_EQ(c.player.IsBonusInstantKill(), s.on);
                 EXPECT_EQ(c.player.IsBonusInstantReload(), s.on);
             }
         }},
    });
}

}  // namespace
