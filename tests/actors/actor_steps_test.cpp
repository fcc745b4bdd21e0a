// An actor's footstep from the controller's step timing on the demo dirt: a remote player's step
// plays at the foot, heard at full volume up to 3 units and not beyond 20, and nothing is made
// farther than 20 units from the local player; the feet take turns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/Actor.h"
#include "actors/FootstepsFixture.h"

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

}  // namespace
}  // namespace tvk::test
