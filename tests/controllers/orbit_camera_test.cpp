// The orbit camera: made by the object factory as type 70, parking player actors (hidden, masked,
// the orbit controller active for a local player) and releasing them, by id and on reset.
#include <gtest/gtest.h>

#include <memory>

#include "controllers/OrbitCamera.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectTypes.h"
#include "support/DebugToolsFixture.h"

namespace {

class OrbitCameraTest : public ::testing::Test, public tvk::test::DebugToolsFixture {
protected:
    OrbitCameraTest()
    {
        orbit = new OrbitCamera();
        orbit->SetID(30);
        world->AddObjectToWorld(orbit, false);
        orbit->Initialize();
    }
    ~OrbitCameraTest() override { csControllerOrbitCamera::ResetStatics(); }

    OrbitCamera* orbit = nullptr;
};

TEST_F(OrbitCameraTest, TheFactoryMakesItAsType70)
{
    ObjectFactory::getInstance().registerObjects();
    std::unique_ptr<BaseObject> made(ObjectFactory::getInstance().createObject(uint32_t(OT_ORBIT_CAMERA)));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<OrbitCamera*>(made.get()), nullptr);
    EXPECT_EQ(made->GetType(), 70u);
    EXPECT_STREQ(made->getObjTypeName(), "OrbitCamera");
    ASSERT_NE(orbit->GetOrbitController(), nullptr);
    EXPECT_EQ(orbit->GetOrbitController()->GetControlledObject(), orbit);
}

TEST_F(OrbitCameraTest, OnlyPlayersAreAttached)
{
    PlayerActor* bot = AddActor(10, INPUT_AI);
    EXPECT_FALSE(orbit->AttachActor(10)) << "an AI actor";
    EXPECT_FALSE(orbit->AttachActor(99)) << "no object";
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
    ControllerOf(player).SetMaskInput(false);
    orbit->AdvanceTime(0.1f);
    EXPECT_TRUE(ControllerOf(player).GetMaskInput()) << "masked again every frame";
    EXPECT_TRUE(orbit->LeaveActor(10));
    EXPECT_FALSE(player->hidden);
    EXPECT_FALSE(ControllerOf(player).GetMaskInput());
    EXPECT_FALSE(orbit->GetOrbitController()->IsActive());
    EXPECT_EQ(csControllerOrbitCamera::GetActiveController(), nullptr);
}

TEST_F(OrbitCameraTest, AResetReleasesEveryAttachedActor)
{
    PlayerActor* local = AddActor(10, INPUT_LOCAL_PLAYER);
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
    world->RemoveObjectFromWorld(remote, false);
    delete remote;
    orbit->AdvanceTime(0.1f);
    EXPECT_TRUE(orbit->LeaveActor(11)) << "still attached by id";
}

TEST_F(OrbitCameraTest, ADestroyedActiveControllerIsNoLongerTheActiveOne)
{
    AddActor(10, INPUT_LOCAL_PLAYER);
    ASSERT_TRUE(orbit->AttachActor(10));
    ASSERT_NE(csControllerOrbitCamera::GetActiveController(), nullptr);
    world->RemoveObjectFromWorld(orbit, false);
    delete orbit;
    EXPECT_EQ(csControllerOrbitCamera::GetActiveController(), nullptr);
}

}  // namespace
