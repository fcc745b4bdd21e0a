// An actor's footstep from the controller's step timing on the demo dirt: a remote player's step
// plays at the foot, heard at full volume up to 3 units and not beyond 20, and nothing is made
// farther than 20 units from the local player; the feet take turns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/Actor.h"
#include "actors/FootstepsFixture.h"
#include "foundation/math/MathConstants.h"
#include "materials/DecalInterface.h"

namespace tvk::test {
namespace {

// The actor stands a little above the ground: its step's ray starts above the surface.
const VECTOR3 kStepperAt(1.0f, 0.1f, 2.0f);

class ActorStepsTest : public FootstepsTest {
protected:
    Actor* AddStepper(int32_t kind)
    {
        auto* actor = new Actor();
        actor->SetID(next_id++);
        actor->setInputType(kind);
        actor->SetCurrentMatrix(TranslationMatrix(kStepperAt));
        scene.world.AddObjectToWorld(actor, true);
        actor->SetHidden(false);
        return actor;
    }
    // A sound still playing does not start again: the test lets each step's sound go.
    void Silence(const std::vector<SoundObject3d*>& started)
    {
        for (SoundObject3d* sound : started) sounds.controller().StopSound(sound->GetId());
        sounds.Frame();
        NewSounds();
    }
    WalkingActor* AddListener(float distance)
    {
        WalkingActor* player = AddWalker(kFirstLocalPlayerKind, kStepperAt + VECTOR3(distance, 0.0f, 0.0f));
        scene.world.AddPlayer(player);
        return player;
    }
};

TEST_F(ActorStepsTest, ARemotePlayersStepIsHeardFromThreeToTwentyUnitsAndMadeOnlyNearThePlayer)
{
    ASSERT_FALSE(dirt.isNull());
    struct Case {
        const char* what;
        float player_distance;
        bool made;
    };
    const Case cases[] = {
        {"the player close by", 2.0f, true},
        {"the player 19 units away", 19.0f, true},
        {"the player 21 units away", 21.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Actor* remote = AddStepper(INPUT_REMOTE_PLAYER);
        remote->SetActualStepVolume(70.0f);
        WalkingActor* player = AddListener(c.player_distance);
        NewSounds();
        noise.heard.clear();
        remote->Step(false);
        const std::vector<SoundObject3d*> started = NewSounds();
        ASSERT_EQ(started.size(), c.made ? 1u : 0u);
        EXPECT_EQ(noise.heard.size(), c.made ? 1u : 0u) << "the AI hears a player's steps";
        if (c.made) {
            EXPECT_FLOAT_EQ(started[0]->GetDistanceMin(), 3.0f);
            EXPECT_FLOAT_EQ(started[0]->GetDistanceMax(), 20.0f);
            EXPECT_FLOAT_EQ(started[0]->GetVolume(), 70.0f);
            EXPECT_NEAR(started[0]->GetPosition().x, kStepperAt.x + 0.32f, 1e-4f) << "the right foot's end point";
        }
        Silence(started);
        scene.world.RemovePlayer(player);
        scene.world.RemoveLocalPlayer(player);
        remote->SetHidden(true);
    }
}

TEST_F(ActorStepsTest, TheFeetTakeTurns)
{
    Actor* remote = AddStepper(INPUT_REMOTE_PLAYER);
    std::vector<float> sides;
    for (int i = 0; i < 3; ++i) {
        NewSounds();
        remote->Step(false);
        const std::vector<SoundObject3d*> started = NewSounds();
        ASSERT_EQ(started.size(), 1u);
        sides.push_back(started[0]->GetPosition().x - kStepperAt.x);
        Silence(started);
    }
    EXPECT_NEAR(sides[0], 0.32f, 1e-4f);
    EXPECT_NEAR(sides[1], -0.32f, 1e-4f);
    EXPECT_NEAR(sides[2], 0.32f, 1e-4f);
}

// A ground whose set names a print for each foot: every step cuts the foot's print into the ground
// at the ray's hit, lying along the actor's facing, of the print's size, for ten seconds.
TEST_F(ActorStepsTest, EachStepLeavesItsFootsPrintAlongTheActorsFacing)
{
    ASSERT_FALSE(prints_material.isNull());
    DecalInterface::Reset();

    Actor* remote = AddStepper(INPUT_REMOTE_PLAYER);
    // Facing along +x: its right is -z.
    MATRIX4 facing = MATRIX4::IdentityMatrix;
    facing.SetRotationY(kPi * 0.5f);
    facing.SetTranslation(kStepperAt);
    remote->SetCurrentMatrix(facing);
    remote->SetStepMaterialOverride("materials\\test\\prints.mtl");
    struct Expected {
        const char* material;
        float size;
    };
    const Expected feet[] = {{"print_right", 0.3f}, {"print_left", 0.2f}, {"print_right", 0.3f}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        NewSounds();
        remote->Step(false);
        Silence(NewSounds());
        ASSERT_EQ(DecalInterface::GetDecalCount(), i + 1);
        const DecalStruct* print = DecalInterface::GetDecalAt(i);
        ASSERT_NE(print, nullptr);
        ASSERT_FALSE(print->material.isNull());
        EXPECT_NE(std::string(print->material->GetFileName()).find(feet[i].material), std::string::npos);
        EXPECT_NEAR(print->centre.y, 0.0f, 1e-4f) << "on the ground's top";
        EXPECT_NEAR(print->centre.x, kStepperAt.x, 1e-4f);
        // The ray runs down and out from beside the centre: it meets the ground halfway.
        EXPECT_NEAR(print->centre.z, kStepperAt.z + (i % 2 == 0 ? -0.24f : 0.24f), 1e-4f) << "under the foot";
        EXPECT_NEAR(print->depth.y, feet[i].size, 1e-5f) << "across the ground";
        EXPECT_NEAR(print->second_axis.x, feet[i].size, 1e-5f) << "along the facing";
        EXPECT_NEAR(print->first_axis.z, -feet[i].size, 1e-5f) << "across the facing";
        EXPECT_EQ(print->lifetime, 10.0f);
    }
    DecalInterface::Reset();
}

}  // namespace
}  // namespace tvk::test
