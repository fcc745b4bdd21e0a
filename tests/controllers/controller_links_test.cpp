// The controller's links and template element: the game core's factory and the animation layers'
// questions answered by an owner's controller, and the "phantom_ray" bone pairs.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "anim/AnimActorSeam.h"
#include "anim/AnimEventSeam.h"
#include "controllers/AIControllerFixture.h"
#include "controllers/ControllerActorPlayer.h"
#include "controllers/ControllerFixture.h"
#include "controllers/PlayerControllerFixture.h"
#include "controllers/PlayerGameplayModes.h"
#include "core/ActorLinks.h"
#include "objects/ActorSeam.h"
#include "core/ControllerLinks.h"
#include "script/ScriptBinding.h"
#include "support/ScriptCases.h"
#include "files/XMLClass.h"
#include "foundation/CRC32.h"

namespace tvk::test {
namespace {

// The seam installed before the controllers' links: says every owner is a player.
class EarlierSeam : public AnimActorSeam {
public:
    bool IsPlayer(GeometricObject&) override { return true; }
    bool GetControllerFrame(GeometricObject&, VECTOR3& position, float& yaw) override
    {
        position = VECTOR3(9.0f, 9.0f, 9.0f);
        yaw = 9.0f;
        return true;
    }
};

TEST(ControllerLinks, TheOwnersControllerAnswersAndEverythingElseGoesOnToTheSeamBefore)
{
    ControllerFixture fixture;
    SteppingActor* actor = fixture.AddActor(1, INPUT_AI, VECTOR3(1.0f, 0.0f, 2.0f));
    WalkingController& controller = fixture.ControllerOf(*actor);
    controller.SetYaw(0.75f, false);
    EarlierSeam earlier;
    AnimActorSeam::Install(&earlier);
    InstallControllerLinks();
    ASSERT_NE(ActorController::GetFactory(), nullptr);
    for (int32_t kind : {int32_t(INPUT_REMOTE_PLAYER), ControllableObject::kFirstLocalPlayer,
                         ControllableObject::kLastLocalPlayer}) {
        std::unique_ptr<ActorController> player(ActorController::Create(*actor, kind));
        EXPECT_NE(dynamic_cast<csControllerActorPlayer*>(player.get()), nullptr) << "kind " << kind;
    }
    std::unique_ptr<ActorController> beyond(ActorController::Create(*actor, ControllableObject::kLastLocalPlayer + 1));
    EXPECT_EQ(beyond, nullptr);

    AnimActorSeam& seam = AnimActorSeam::Get();
    VECTOR3 position;
    float yaw = 0.0f;
    ASSERT_TRUE(seam.GetControllerFrame(*actor, position, yaw));
    EXPECT_EQ(position.x, controller.GetPosition().x);
    EXPECT_EQ(position.z, controller.GetPosition().z);
    EXPECT_FLOAT_EQ(yaw, 0.75f);
    EXPECT_TRUE(seam.IsPlayer(*actor)) << "passed on";
    EXPECT_FALSE(seam.GetFlagForMixer());
    seam.SetPinPosCollision(*actor, false);
    EXPECT_FALSE(controller.GetPinPosCollision());
    EXPECT_FALSE(seam.MixerCanComputePinPosOnly(*actor)) << "not in pin-position mode";
    ASSERT_TRUE(seam.SetPosition(*actor, VECTOR3(5.0f, 0.0f, -3.0f), false));
    EXPECT_EQ(controller.GetPosition().x, 5.0f);
    EXPECT_EQ(actor->GetPosition().z, -3.0f);

    // An object without an actor controller is the seam's before.
    GeometricObject other;
    ASSERT_TRUE(seam.GetControllerFrame(other, position, yaw));
    EXPECT_EQ(yaw, 9.0f);

    RemoveControllerLinks();
    EXPECT_EQ(AnimActorSeam::Installed(), &earlier);
    EXPECT_EQ(ActorController::GetFactory(), nullptr);
    AnimActorSeam::Install(nullptr);
    ActorController::SetFactory(nullptr);
}

// Third-person combat as the gameplay modes report it.
class CombatModes : public PlayerGameplayModes {
public:
    void Initialize(BaseActor&) override {}
    void Reset() override {}
    void AdvanceTime(float) override {}
    bool IsActive() override { return *combat; }
    bool IsThirdPersonCombatActive() override { return *combat; }
    bool IsRailActive() override { return false; }
    const bool* combat = nullptr;
};

// A player's eye height reaches the animation layers through the seam; others' is the seam before's.
// The layers stand still while the world's first player is in third-person combat: without modes
// (the gameplay-mode folder is not there yet) it never is.
TEST(ControllerLinks, APlayersStandCameraHeightAndCombatModeAreItsControllers)
{
    PlayerControllerFixture fixture;
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = fixture.AddPlayer();
    fixture.scene.world.AddPlayer(fixture.player_actor);
    ParseControllerElement(player, "<controller><camera stand_height=\"1.6\"/></controller>");
    InstallControllerLinks();
    AnimActorSeam& seam = AnimActorSeam::Get();
    EXPECT_FLOAT_EQ(seam.GetStandCameraHeight(*fixture.player_actor), 1.6f);
    GeometricObject other;
    EXPECT_FLOAT_EQ(seam.GetStandCameraHeight(other), 0.0f);
    EXPECT_FALSE(seam.IsThirdPersonCombatActive());
    EXPECT_EQ(player.GetGP(), nullptr);
    EXPECT_FALSE(player.GetGPActive());

    bool combat = false;
    auto modes = std::make_unique<CombatModes>();
    modes->combat = &combat;
    player.SetGP(std::move(modes));
    EXPECT_FALSE(seam.IsThirdPersonCombatActive());
    combat = true;
    EXPECT_TRUE(seam.IsThirdPersonCombatActive());
    player.SetGP(nullptr);
    RemoveControllerLinks();
}

// The actors' and the controllers' links of the game core, installed for one test.
class GameCoreLinks {
public:
    GameCoreLinks()
    {
        InstallActorLinks();
        InstallControllerLinks();
    }
    ~GameCoreLinks()
    {
        RemoveControllerLinks();
        RemoveActorLinks();
    }
    GameCoreLinks(const GameCoreLinks&) = delete;
    GameCoreLinks& operator=(const GameCoreLinks&) = delete;
};

// Damage zones push a player through the actors' seam; only the player controller answers.
TEST(ControllerLinks, APushThroughTheActorsSeamMovesThePlayerAndNoOneElse)
{
    PlayerControllerFixture fixture;
    ASSERT_TRUE(fixture.ready);
    ScriptedPlayer& player = fixture.AddPlayer();
    GameCoreLinks links;
    ActorSeam* actors = ActorSeam::Installed();
    ASSERT_NE(actors, nullptr);
    EXPECT_FALSE(actors->IsBulletCamera(fixture.player_actor));
    actors->StartPushMove(fixture.player_actor, VECTOR3(1.0f, 0.0f, 0.0f), 0.3f);
    EXPECT_TRUE(player.IsPushMove());
    Actor bystander;
    actors->StartPushMove(&bystander, VECTOR3(1.0f, 0.0f, 0.0f), 0.3f);
    EXPECT_FALSE(actors->IsBulletCamera(&bystander));
}

TEST(ControllerLinks, AnActorsControllerReachesScriptsAsTheObjectOfItsOwnScriptClass)
{
    AIControllerFixture fixture;
    Actor* soldier = fixture.AddActor(1);
    ScriptTestState state;
    GameCoreLinks links;
    ScriptBinding<Actor>::Push(state.L(), soldier, false);
    lua_setglobal(state.L(), "soldier");
    const ScriptCase cases[] = {
        {"return soldier.ControllerActor ~= nil", true, "true"},
        // A method of "csControllerActor", one of "csControllerActorAI" on the same object.
        {"return soldier.ControllerActor:scIsCrouched()", true, "false"},
        {"soldier.ControllerActor:scSetMovementSpeedBot(1, 0, 0, 2.5)", true, ""},
    };
    ExpectScriptCases(state, cases);
    EXPECT_FLOAT_EQ(AIControllerFixture::Controller(*soldier).GetMovementSpeed(MT_WALK, 0, 0), 2.5f);

    // A script that kept the controller sees its actor's deletion: the controller went with it.
    ASSERT_TRUE(state.Run("kept = soldier.ControllerActor").ok);
    fixture.scene.world.RemoveObjectFromWorld(soldier, true);
    soldier->Destructor();
    delete soldier;
    const ScriptCase after[] = {
        {"return kept:scIsCrouched()", false, "csControllerActorAI: Attempt to use a deleted object."},
        {"kept:scSetMovementSpeedBot(1, 0, 0, 2.5)", false, "csControllerActorAI: Attempt to use a deleted object."},
    };
    ExpectScriptCases(state, after);
}

TEST(ControllerLinks, AClipsCameraSyncEventReachesTheAIControllerOfItsActor)
{
    AIControllerFixture fixture;
    Actor* soldier = fixture.AddActor(1);
    csControllerActorAI& controller = AIControllerFixture::Controller(*soldier);
    GameCoreLinks links;
    AnimEventSeam& events = AnimEventSeam::Get();
    events.SwitchCameraSync(*soldier, true, 7.0f);
    EXPECT_TRUE(controller.IsCameraSyncEnabled());
    EXPECT_FLOAT_EQ(controller.GetCameraSyncSpeed(), 7.0f);
    events.SwitchCameraSync(*soldier, false, 7.0f);
    EXPECT_FALSE(controller.IsCameraSyncEnabled());
    // An owner without a controller goes on to the seam before, which does nothing.
    GeometricObject other;
    events.SwitchCameraSync(other, true, 3.0f);
    EXPECT_FLOAT_EQ(controller.GetCameraSyncSpeed(), 7.0f);
}

TEST(ControllerTemplate, PhantomRaysNameBonePairsAndIncompletePairsArePassedOver)
{
    ControllerFixture fixture;
    SteppingActor* actor = fixture.AddActor(1);
    WalkingController& controller = fixture.ControllerOf(*actor);
    XMLClass document;
    const std::string text =
        "<?xml version=\"1.0\"?><controller>"
        "<phantom_ray start=\"arm_l\" end=\"hand_tip\"/>"
        "<phantom_ray start=\"arm_r\"/>"
        "<phantom_ray end=\"head\"/>"
        "<phantom_ray start=\"\" end=\"head\"/>"
        "<phantom_rays start=\"spine\" end=\"head\"/>"
        "<phantom_ray start=\"spine\" end=\"head\"/>"
        "</controller>";
    ASSERT_EQ(document.Read(text.c_str(), 0), 0u);
    controller.ParseXMLElement(&document);
    ASSERT_EQ(controller.GetPhantomRays().size(), 2u);
    EXPECT_EQ(controller.GetPhantomRays()[0].startBone, CalcStringCRC32("arm_l"));
    EXPECT_EQ(controller.GetPhantomRays()[0].endBone, CalcStringCRC32("hand_tip"));
    EXPECT_EQ(controller.GetPhantomRays()[1].startBone, CalcStringCRC32("spine"));
    // Rays that hit nothing (the actor's own capsule is passed over) push nothing: the walk goes on.
    ASSERT_TRUE(controller.Move(MT_WALK, MDT_FORWARD, 255));
    fixture.Advance(*actor, 30);
    EXPECT_GT(controller.GetPosition().z, 0.5f);
}

TEST(ControllerTemplate, APhantomRayThatHitsPushesTheActorAwayFromWhatItHit)
{
    // The ray from the left arm to the right hand's tip (x -0.25 to 0.85; the fixture's clips hold
    // the figure's root at the origin, so at 0.56 m); with a thin plate across it at x = 0.7, out
    // of the capsule's reach, the standing actor is pushed along the plate's face (-x) until its
    // hand is clear of it.
    for (bool plate_there : {false, true}) {
        SCOPED_TRACE(plate_there ? "with the plate" : "without");
        ControllerFixture fixture;
        ASSERT_TRUE(fixture.physics.Load(PhysicsScope::Mesh(91), {BoxBody("plate", 0.0f, VECTOR3(0.04f, 0.3f, 2.0f))}));
        PhySystem plate;
        plate.GetBulletSystem().AddData(fixture.physics.world().GetPhySystemData(PhysicsScope::Mesh(91)));
        plate.SetTransform(0, VECTOR3(0.7f, 0.4f, 0.0f), QUAT(0.0f, 0.0f, 0.0f, 1.0f), 0.0f, true);
        if (plate_there) plate.AddToWorld();
        SteppingActor* actor = fixture.AddActor(1);
        WalkingController& controller = fixture.ControllerOf(*actor);
        ParseControllerElement(controller, "<controller><phantom_ray start=\"arm_l\" end=\"hand_tip\"/></controller>");
        const VECTOR3 start = controller.GetPosition();
        fixture.Advance(*actor, 30);
        const VECTOR3 moved = controller.GetPosition() - start;
        if (plate_there) {
            EXPECT_LT(moved.x, -0.1f);
            EXPECT_GT(moved.x, -0.5f) << "no further than the hand needs (0.5 a second at the most)";
        } else {
            EXPECT_NEAR(moved.x, 0.0f, 1e-3f);
        }
        EXPECT_NEAR(moved.z, 0.0f, 1e-3f);
        plate.RemoveFromWorld();
    }
}

}  // namespace
}  // namespace tvk::test
