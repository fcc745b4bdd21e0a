// The character body: its capsule, moves by impulses, world membership and resizing, and walking
// over a floor, up a small step and into a wall.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "objects/CollidableObject.h"
#include "physics/BulletPhyWorld.h"
#include "physics/PhyCharacter.h"
#include "physics/PhyWorld.h"
#include "support/LevelFixture.h"
#include "support/PhysicsFixture.h"

namespace tvk::test {
namespace {

constexpr QUAT kNoRotation(0.0f, 0.0f, 0.0f, 1.0f);

VECTOR3 Centre(const PhyCharacter& character)
{
    const btVector3& origin = character.GetBody()->getWorldTransform().getOrigin();
    return VECTOR3(origin.x(), origin.y(), origin.z());
}

class PhyCharacterTest : public ::testing::Test {
protected:
    // A static box whose top face is at `top`, spanning x in [-20, 20] and z in [z0, z1].
    void Block(float top, float height, float z0, float z1)
    {
        const float depth = z1 - z0;
        BodySpec body = BoxBody("block", 0.0f, VECTOR3(40.0f, height, depth));
        const int mesh = int(blocks.size()) + 10;
        ASSERT_TRUE(physics.Load(PhysicsScope::Mesh(mesh), {body}));
        auto system = std::make_unique<PhySystem>();
        system->GetBulletSystem().AddData(physics.world().GetPhySystemData(PhysicsScope::Mesh(mesh)));
        system->SetTransform(0, VECTOR3(0.0f, top - height, (z0 + z1) * 0.5f), kNoRotation, 0.0f, true);
        system->AddToWorld();
        blocks.push_back(std::move(system));
    }
    // Walks towards -z for the frames.
    void Walk(PhyCharacter& character, int frames, float speed = 0.05f)
    {
        PhyCharacterMoveInput input;
        input.forwardSpeed = speed;
        PhyCharacterMoveOutput output;
        for (int i = 0; i < frames; ++i) {
            character.Move(input, output);
            physics.world().Step(1.0f / 60.0f);
        }
    }

    ObjectStatics statics;
    PhysicsScope physics;
    std::vector<std::unique_ptr<PhySystem>> blocks;
};

TEST_F(PhyCharacterTest, TheDefaultCapsuleStandsOnItsFeet)
{
    PhyCharacter character;
    EXPECT_EQ(character.GetPhyType(), PHY_OBJECT_CHARACTER);
    character.SetPosition(VECTOR3(5.0f, 5.0f, 5.0f));
    EXPECT_FLOAT_EQ(character.GetPosition().x, 0.0f) << "no effect before the body exists";
    character.AddToWorld(VECTOR3(1.0f, 2.0f, 3.0f));
    ASSERT_NE(character.GetShape(), nullptr);
    EXPECT_FLOAT_EQ(character.GetShape()->getRadius(), 0.35f);
    EXPECT_FLOAT_EQ(character.GetShape()->getHalfHeight() * 2.0f, 0.8f);
    const VECTOR3 centre = Centre(character);
    EXPECT_FLOAT_EQ(centre.x, 1.0f);
    EXPECT_FLOAT_EQ(centre.y, 2.75f);
    EXPECT_FLOAT_EQ(character.GetPosition().y, 2.0f);
    EXPECT_EQ(character.GetBody()->getUserPointer(), &character);
    EXPECT_FLOAT_EQ(character.GetBody()->getAngularFactor().length(), 0.0f) << "collisions never turn it";
}

TEST_F(PhyCharacterTest, AMoveIsAnImpulseOfThreeTimesTheMassAlongTheDirection)
{
    PhyCharacter character;
    PhyCharacterMoveInput input;
    input.forwardSpeed = 1.0f;
    PhyCharacterMoveOutput output;
    output.status = 7;
    EXPECT_FALSE(character.Move(input, output));
    EXPECT_EQ(output.status, 7) << "untouched when not in the world";

    character.AddToWorld(VECTOR3(0.0f, 10.0f, 0.0f));
    ASSERT_TRUE(character.Move(input, output));
    EXPECT_EQ(output.status, 0);
    EXPECT_NEAR(output.velocity.z, -3.0f, 1e-5f) << "300 towards -z on a body of 100";
    EXPECT_NEAR(output.velocity.x, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(output.position.y, 10.0f);

    PhyCharacter turned;
    turned.AddToWorld(VECTOR3(5.0f, 10.0f, 0.0f));
    input = PhyCharacterMoveInput{0.0f, 1.0f, float(M_PI) / 2.0f, true};
    turned.Move(input, output);
    EXPECT_NEAR(output.velocity.x, -3.0f, 1e-5f) << "a yaw of 90 degrees turns forward to +x";
    EXPECT_NEAR(output.velocity.y, 3.0f, 1e-5f) << "lift adds 300 upwards";
    input = PhyCharacterMoveInput{1.0f, 0.0f, 0.0f, false};
    PhyCharacter sideways;
    sideways.AddToWorld(VECTOR3(-5.0f, 10.0f, 0.0f));
    sideways.Move(input, output);
    EXPECT_NEAR(output.velocity.x, 3.0f, 1e-5f);
}

TEST_F(PhyCharacterTest, ItWalksOnTheFloorStepsUpAndIsStoppedByWalls)
{
    Block(0.0f, 1.0f, -40.0f, 40.0f);    // the floor
    Block(0.1f, 0.1f, -12.0f, -4.0f);    // a step 0.1 high from z = -4 on
    Block(3.0f, 3.0f, -20.0f, -18.0f);   // a wall whose face is at z = -18
    PhyCharacter character;
    character.AddToWorld(VECTOR3(0.0f, 0.0f, 0.0f));

    Walk(character, 30);
    PhyCharacterMoveOutput output;
    character.Move(PhyCharacterMoveInput{}, output);
    EXPECT_LT(output.position.z, -0.5f) << "walked";
    EXPECT_NEAR(output.position.y, 0.0f, 0.05f) << "on the floor";
    EXPECT_NEAR(output.position.x, 0.0f, 0.01f);

    Walk(character, 100);
    character.Move(PhyCharacterMoveInput{}, output);
    EXPECT_LT(output.position.z, -5.0f);
    EXPECT_GT(output.position.z, -12.0f);
    EXPECT_NEAR(output.position.y, 0.1f, 0.05f) << "stepped up";

    Walk(character, 400);
    character.Move(PhyCharacterMoveInput{}, output);
    EXPECT_GT(output.position.z, -18.0f + 0.35f - 0.05f) << "stopped by the wall";
    EXPECT_LT(output.position.z, -17.0f) << "but reached it";
}

TEST_F(PhyCharacterTest, SuspendedItIsOutOfTheSimulationUntilAddedBack)
{
    PhyCharacter character;
    character.SuspendCollision();
    EXPECT_TRUE(character.IsSuspended()) << "set even without a body";
    PhyCharacter walker;
    walker.AddToWorld(VECTOR3(0.0f, 10.0f, 0.0f));
    walker.SuspendCollision();
    EXPECT_EQ(walker.GetBody()->getBroadphaseHandle(), nullptr);
    PhyCharacterMoveOutput output;
    ASSERT_TRUE(walker.Move(PhyCharacterMoveInput{0.0f, 1.0f, 0.0f, false}, output)) << "still pushes the body";
    physics.Step(10);
    EXPECT_FLOAT_EQ(Centre(walker).y, 10.75f) << "which the simulation does not advance";

    // Resizing while suspended keeps the new body out until it is added back, once.
    walker.SetDimensions(0.5f, 2.0f, 1.0f);
    EXPECT_EQ(walker.GetBody()->getBroadphaseHandle(), nullptr);
    EXPECT_FLOAT_EQ(Centre(walker).y, 11.0f) << "the feet stay where they were";
    walker.AddToWorld(VECTOR3(0.0f, 20.0f, 0.0f));
    EXPECT_FALSE(walker.IsSuspended());
    EXPECT_NE(walker.GetBody()->getBroadphaseHandle(), nullptr);
    EXPECT_FLOAT_EQ(Centre(walker).y, 21.0f);
    EXPECT_EQ(physics.world().GetBulletWorld()->GetDynamicsWorld()->getNumCollisionObjects(), 1);
}

TEST_F(PhyCharacterTest, ABodyAddedAfreshIsNotSuspendedSoTheNextSuspendTakesItOut)
{
    // Suspended (an actor that died), out of the level and back (it respawns), then suspended
    // again: the fresh body that went into the simulation must leave it again.
    PhyCharacter respawned;
    respawned.AddToWorld(VECTOR3(0.0f, 10.0f, 0.0f));
    respawned.SuspendCollision();
    respawned.RemoveFromWorld();
    // A character suspended before it ever had a body, then added.
    PhyCharacter early;
    early.SuspendCollision();
    for (PhyCharacter* character : {&respawned, &early}) {
        character->AddToWorld(VECTOR3(0.0f, 5.0f, 0.0f));
        EXPECT_NE(character->GetBody()->getBroadphaseHandle(), nullptr);
        EXPECT_FALSE(character->IsSuspended()) << "the new body is in the simulation";
        character->SuspendCollision();
        EXPECT_TRUE(character->IsSuspended());
        EXPECT_EQ(character->GetBody()->getBroadphaseHandle(), nullptr) << "suspending takes it out";
        character->SetDimensions(0.4f, 1.8f, 1.0f);
        EXPECT_EQ(character->GetBody()->getBroadphaseHandle(), nullptr) << "and a resize keeps it out";
    }
    EXPECT_EQ(physics.world().GetBulletWorld()->GetDynamicsWorld()->getNumCollisionObjects(), 0);
}

TEST_F(PhyCharacterTest, ResizingInTheWorldKeepsTheFeetAndReplacesTheBodyAtOnce)
{
    PhyCharacter character;
    character.SetDimensions(0.4f, 1.8f, 1.0f);
    EXPECT_EQ(character.GetBody(), nullptr) << "stored for the first body";
    character.AddToWorld(VECTOR3(0.0f, 5.0f, 0.0f));
    EXPECT_FLOAT_EQ(Centre(character).y, 5.9f);
    character.SetDimensions(0.35f, 0.9f, 0.9f);
    EXPECT_FLOAT_EQ(character.GetShape()->getHalfHeight() * 2.0f, 0.2f) << "a new capsule";
    EXPECT_FLOAT_EQ(Centre(character).y, 5.45f) << "feet at 5";
    EXPECT_NE(character.GetBody()->getBroadphaseHandle(), nullptr);
    EXPECT_FLOAT_EQ(character.GetCrouchHeight(), 0.9f);

    character.SetDimensions(0.5f, 0.8f, 0.5f);  // no room for both caps
    EXPECT_FLOAT_EQ(character.GetStandHeight(), 0.9f) << "refused";
    character.SetDimensions(-1.0f, 2.0f, 0.5f);
    EXPECT_FLOAT_EQ(character.GetRadius(), 0.35f);

    // Leaving keeps the body; coming back makes a new one where asked.
    character.RemoveFromWorld();
    EXPECT_FALSE(character.IsInWorld());
    EXPECT_EQ(character.GetBody()->getBroadphaseHandle(), nullptr);
    character.AddToWorld(VECTOR3(3.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(Centre(character).x, 3.0f);
    EXPECT_NE(character.GetBody()->getBroadphaseHandle(), nullptr);
}

TEST_F(PhyCharacterTest, ItCollidesThroughItsOwnersFilter)
{
    Block(0.0f, 1.0f, -40.0f, 40.0f);
    blocks.back()->SetFilterInfo(2u << 16);  // the floor lets players through
    CollidableObject player;
    player.SetCollisionType(2);
    PhyCharacter character;
    character.SetOwner(&player);
    character.AddToWorld(VECTOR3(0.0f, 0.0f, 0.0f));
    PhyCharacter bot;
    bot.SetFilterInfo(4);
    bot.AddToWorld(VECTOR3(5.0f, 0.0f, 0.0f));
    physics.Step(60);
    EXPECT_LT(Centre(character).y, -1.0f) << "fell through";
    EXPECT_NEAR(Centre(bot).y, 0.75f, 0.05f) << "stands";
}

// A capsule standing inside the bodies of the object it carries (an actor inside its own posed
// ragdoll) stays where it is; inside another object's bodies it is pushed out.
TEST_F(PhyCharacterTest, TheBodiesOfTheObjectItCarriesNeverPushIt)
{
    Block(0.0f, 1.0f, -40.0f, 40.0f);
    CollidableObject carried, stranger;
    Block(1.2f, 1.0f, -0.2f, 0.2f);  // a slab through the first capsule's middle
    blocks.back()->SetOwner(&carried);
    PhyCharacter character;
    character.SetCarriedObject(&carried);
    character.AddToWorld(VECTOR3(0.0f, 0.0f, 0.0f));
    Block(1.2f, 1.0f, 9.8f, 10.2f);  // the same slab through the second one's
    blocks.back()->SetOwner(&stranger);
    PhyCharacter other;
    other.SetCarriedObject(&carried);
    other.AddToWorld(VECTOR3(0.0f, 0.0f, 10.0f));
    physics.Step(60);
    EXPECT_NEAR(Centre(character).z, 0.0f, 0.01f) << "carried bodies leave it in place";
    EXPECT_NEAR(Centre(character).y, 0.75f, 0.05f);
    EXPECT_GT(std::fabs(Centre(other).z - 10.0f) + std::fabs(Centre(other).y - 0.75f), 0.1f) << "pushed out";
}

}  // namespace
}  // namespace tvk::test
