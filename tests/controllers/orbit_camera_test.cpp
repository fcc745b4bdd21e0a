// The orbit camera: made by the object factory as type 70, parking player actors (hidden, masked,
// the orbit controller active for a local player) and releasing them, by id and on reset; a
// player controller's actor put on the camera with its killer view ended, its held weapon's input
// masked and, for a local player, its weapon's effects ended.
#include <gtest/gtest.h>

#include <memory>

#include "controllers/OrbitCamera.h"
#include "controllers/PlayerAbilityLink.h"
#include "controllers/PlayerControllerFixture.h"
#include "foundation/math/Angles.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectTypes.h"
#include "scene/Camera.h"
#include "support/DebugToolsFixture.h"

namespace {

// Checks the orbit camera from both sides of an attachment: what the attached actor sees, and
// which orbit controller counts as the active one. The first fixture puts a camera with id 30 into
// a debug world and works with plain player actors. The second places a turned camera in a player
// controller's scene and swaps in doubles for the inventory and the abilities, so that masking and
// effect resets can be read back. The active controller is static state shared between tests, so
// both fixtures clear it in their destructors.
class OrbitCameraTest : public ::testing::Test, public tvk::test::DebugToolsFixture {
protected:
    OrbitCameraTest()
    {
        orbit = new OrbitCamera();
        orbit->SetID(30);
        world->AddObjectToWorld(orbit, false);
        orbit->Initialize();
    }
    // A destructor body runs before the base classes are torn down, so the static active
    // controller is cleared while the debug world still exists.
    ~OrbitCameraTest() override { csControllerOrbitCamera::ResetStatics(); }

    OrbitCamera* orbit = nullptr;
};

TEST_F(OrbitCameraTest, TheFactoryMakesItAsType70)
{
    ObjectFactory::getInstance().registerObjects();
    // The made object belongs to this test: it enters no world, and the unique_ptr deletes it.
    std::unique_ptr<BaseObject> made(ObjectFactory::getInstance().createObject(uint32_t(OT_ORBIT_CAMERA)));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<OrbitCamera*>(made.get()), nullptr);
    EXPECT_EQ(made->GetType(), 70u);
    EXPECT_STREQ(made->getObjTypeName(), "OrbitCamera");
    // These checks turn to the fixture's camera, which has been through Initialize; the factory's
    // one has not.
    ASSERT_NE(orbit->GetOrbitController(), nullptr);
    EXPECT_EQ(orbit->GetOrbitController()->GetControlledObject(), orbit);
}

TEST_F(OrbitCameraTest, OnlyPlayersAreAttached)
{
    PlayerActor* bot = AddActor(10, INPUT_AI);
    EXPECT_FALSE(orbit->AttachActor(10)) << "an AI actor";
    EXPECT_FALSE(orbit->AttachActor(99)) << "no object";
    // 30 is the camera's own id from the fixture, so the lookup can find an object here, but one
    // that is no actor.
    EXPECT_FALSE(orbit->AttachActor(30)) << "not an actor";
    EXPECT_FALSE(bot->hidden);
    EXPECT_FALSE(orbit->LeaveActor(10)) << "not attached";
    EXPECT_EQ(orbit->GetAttachedActors().GetCount(), 0);
}

TEST_F(OrbitCameraTest, ALocalPlayerStaysMaskedUntilItLeaves)
{
    PlayerActor* player = AddActor(10, INPUT_LOCAL_PLAYER);
    ASSERT_TRUE(orbit->AttachActor(10));
    EXPECT_TRUE(player->hidden);
    EXPECT_TRUE(ControllerOf(player).GetMaskInput());
    EXPECT_TRUE(orbit->GetOrbitController()->IsActive());
    EXPECT_EQ(csControllerOrbitCamera::GetActiveController(), orbit->GetOrbitController());
    // Unmasking by hand shows that the mask is set again by the frame and is not just left over
    // from the attachment.
    ControllerOf(player).SetMaskInput(false);
    orbit->AdvanceTime(0.1f);
    EXPECT_TRUE(ControllerOf(player).GetMaskInput()) << "masked again every frame";
    EXPECT_TRUE(orbit->LeaveActor(10));
    EXPECT_FALSE(player->hidden);
    // The frame above had masked the input again, so a false here comes from leaving.
    EXPECT_FALSE(ControllerOf(player).GetMaskInput());
    EXPECT_FALSE(orbit->GetOrbitController()->IsActive());
    EXPECT_EQ(csControllerOrbitCamera::GetActiveController(), nullptr);
}

TEST_F(OrbitCameraTest, AResetReleasesEveryAttachedActor)
{
    PlayerActor* local = AddActor(10, INPUT_LOCAL_PLAYER);
    // One player of each kind, because a reset has to release both, although only the local one
    // makes the orbit controller active.
    PlayerActor* remote = AddActor(11, INPUT_REMOTE_PLAYER);
    ASSERT_TRUE(orbit->AttachActor(10));
    ASSERT_TRUE(orbit->AttachActor(11));
    EXPECT_FALSE(orbit->GetAttachedActors().GetCount() != 2);
    orbit->Reset();
    EXPECT_EQ(orbit->GetAttachedActors().GetCount(), 0);
    EXPECT_FALSE(local->hidden);
    EXPECT_FALSE(remote->hidden);
    EXPECT_FALSE(ControllerOf(local).GetMaskInput());
}

TEST_F(OrbitCameraTest, AnActorDeletedWhileAttachedIsSkipped)
{
    PlayerActor* remote = AddActor(11, INPUT_REMOTE_PLAYER);
    ASSERT_TRUE(orbit->AttachActor(11));
    // Removing with false leaves the actor for the test to delete. The camera is not told, so its
    // next frame meets an id that no longer leads to an object.
    world->RemoveObjectFromWorld(remote, false);
    delete remote;
    orbit->AdvanceTime(0.1f);
    EXPECT_TRUE(orbit->LeaveActor(11)) << "still attached by id";
}

TEST_F(OrbitCameraTest, ADestroyedActiveControllerIsNoLongerTheActiveOne)
{
    // The player must be a local one: attaching a remote player leaves the orbit controller
    // inactive, and there would be nothing to clear.
    AddActor(10, INPUT_LOCAL_PLAYER);
    ASSERT_TRUE(orbit->AttachActor(10));
    ASSERT_NE(csControllerOrbitCamera::GetActiveController(), nullptr);
    world->RemoveObjectFromWorld(orbit, false);
    // The fixture's pointer dangles from here on; its destructor touches the statics and not the
    // camera.
    delete orbit;
    EXPECT_EQ(csControllerOrbitCamera::GetActiveController(), nullptr);
}

// ---- Player controllers on the camera

// A held weapon: an object of its own whose controller is the weapon's input.
class OrbitHeldWeapon : public ControllerWeapon {
public:
    OrbitHeldWeapon()
    {
        input.Initialize(&object);
        object.SetController(&input);
    }
    // Members are destroyed in reverse order, input before object, so the object must let go of
    // its controller first or it would keep a pointer to a destroyed one.
    ~OrbitHeldWeapon() override { object.SetController(nullptr); }
    int32_t Shoot(float, bool, bool, CollidableObject*, int32_t, VECTOR3*, VECTOR3*) override { return 0; }
    bool Reload(bool) override { return false; }
    void FillMagazine() override {}
    int32_t GetRemainingBullets(int32_t) override { return 0; }
    uint32_t GetItemType() override { return 0; }
    const char* GetTextName() override { return nullptr; }
    bool GetSpecialAttachment(int32_t) override { return false; }
    // This is the way from the weapon to its input: the object returned here has the input as its
    // controller, and that is where the mask is read.
    BaseObject* GetObject() override { return &object; }

    ControllableObject object;
    csBaseController input;
};

class OrbitInventory : public tvk::ControllerInventoryLink {
public:
    // Whichever actor asks gets the same weapon, so the remote player counts as armed too.
    ControllerWeapon* GetWeapon(Actor&) override { return &weapon; }
    OrbitHeldWeapon weapon;
};

class OrbitAbilities : public tvk::PlayerAbilityLink {
public:
    void ResetWeaponEffects(Actor&) override { ++resets; }
    int resets = 0;
};

class OrbitPlayerTest : public ::testing::Test {
protected:
    // The doubles are members and already built when this body runs. They are installed before the
    // camera exists, so an attachment in a test reaches them.
    OrbitPlayerTest()
    {
        tvk::ControllerInventoryLink::Install(&inventory);
        tvk::PlayerAbilityLink::Install(&abilities);
        orbit = new OrbitCamera();
        orbit->SetID(30);
        // Pitch 0.3, yaw 1.2 and no roll at (5, 3, 7): a place and a direction that a player left
        // at its start would not match by chance.
        MATRIX4 place = MATRIX4::IdentityMatrix;
        place.SetRotation(VECTOR3(0.3f, 1.2f, 0.0f));
        place.SetTranslation(VECTOR3(5.0f, 3.0f, 7.0f));
        orbit->SetCurrentMatrix(place);
        fixture.scene.world.AddObjectToWorld(orbit, false);
        orbit->Initialize();
    }
    // The links hold pointers to members of this fixture, so they are taken out here, before those
    // members are destroyed.
    ~OrbitPlayerTest() override
    {
        tvk::PlayerAbilityLink::Install(nullptr);
        tvk::ControllerInventoryLink::Install(nullptr);
        csControllerOrbitCamera::ResetStatics();
    }

    tvk::test::PlayerControllerFixture fixture;
    OrbitInventory inventory;
    OrbitAbilities abilities;
    OrbitCamera* orbit = nullptr;
};

TEST_F(OrbitPlayerTest, ALocalPlayerLooksFromTheCameraWithItsKillerViewAndWeaponEffectsEnded)
{
    tvk::test::ScriptedPlayer& player = fixture.AddStartedPlayer();
    Actor* killer = fixture.AddActor<Actor>(7, INPUT_AI, VECTOR3(10.0f, 0.0f, 0.0f));
    player.SetKillerID(killer->GetID());
    // The killer view has to run before the attachment, or finding it ended afterwards would prove
    // nothing.
    ASSERT_TRUE(player.IsKillerPositionActive());

    ASSERT_TRUE(orbit->AttachActor(fixture.player_actor->GetID()));
    EXPECT_FALSE(player.IsKillerPositionActive());
    EXPECT_EQ(abilities.resets, 1);
    Camera* eye = player.GetControlledCamera();
    ASSERT_NE(eye, nullptr);
    EXPECT_NEAR(mtLength(eye->GetPosition() - orbit->GetPosition()), 0.0f, 1e-4f) << "the eye at the camera";
    EXPECT_NEAR(mtLength(eye->GetDirection() - orbit->GetDirection()), 0.0f, 1e-4f) << "looking its way";
    // The camera was placed without roll, so the view has to come out level.
    EXPECT_NEAR(player.GetCameraRotation().z, 0.0f, 1e-6f);

    // Every frame masks the player and the weapon it holds, whatever unmasked them.
    inventory.weapon.input.SetMaskInput(false);
    player.SetMaskInput(false);
    // Both masks were lifted just above, so this one frame has to set them both again.
    orbit->AdvanceTime(0.1f);
    EXPECT_TRUE(inventory.weapon.input.GetMaskInput());
    EXPECT_TRUE(player.GetMaskInput());
    EXPECT_TRUE(orbit->LeaveActor(fixture.player_actor->GetID()));
    EXPECT_FALSE(player.GetMaskInput());
}

TEST_F(OrbitPlayerTest, ARemotePlayerIsPutOnTheCameraButItsWeaponEffectsAreNotTheLocalOnes)
{
    Actor* remote = fixture.AddActor<Actor>(8, INPUT_REMOTE_PLAYER, VECTOR3(-4.0f, 0.0f, 2.0f));
    auto* player = dynamic_cast<csControllerActorPlayer*>(remote->GetControllerActor());
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(orbit->AttachActor(8));
    EXPECT_EQ(abilities.resets, 0);
    EXPECT_FALSE(orbit->GetOrbitController()->IsActive());
    // The body is placed one standing camera height h below the camera, which brings the eye level
    // with it: for the camera at (5, 3, 7) the position is (5, 3 - h, 7).
    const VECTOR3 below = orbit->GetPosition() - VECTOR3(0.0f, player->GetStandCameraHeight(), 0.0f);
    EXPECT_NEAR(mtLength(player->GetPosition() - below), 0.0f, 1e-4f);
    EXPECT_NEAR(player->GetYaw(), mtGetYawFromDirVector(orbit->GetDirection()), 1e-5f);
}

}  // namespace
