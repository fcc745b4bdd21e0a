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

// The stance tests at the feet: a crouched capsule (0.9) and a standing one (1.5) against what
// hangs over the body; the floor it stands on and a wall it touches never count.
TEST_F(PhyCharacterTest, TheStanceTestsAskWhetherTheCrouchAndStandCapsulesFitOverTheFeet)
{
    struct Case {
        const char* name;
        float bottom;  // of a slab 0.3 thick over the body; 0: none
        bool crouch_fits;
        bool stand_fits;
    };
    const Case cases[] = {
        {"open floor", 0.0f, true, true},
        {"a beam at 1.2", 1.2f, true, false},
        {"a slab at 0.6", 0.6f, false, false},
        {"a roof at 1.7", 1.7f, true, true},
    };
    Block(0.0f, 1.0f, -40.0f, 40.0f);
    float z = 0.0f;
    for (const Case& c : cases) {
        if (c.bottom > 0.0f) Block(c.bottom + 0.3f, 0.3f, z - 1.0f, z + 1.0f);
        PhyCharacter character;
        character.AddToWorld(VECTOR3(0.0f, 0.0f, z));
        EXPECT_EQ(character.CrouchCapsuleFitsAtFeet(), c.crouch_fits) << c.name;
        EXPECT_EQ(character.StandCapsuleFits(), c.stand_fits) << c.name;
        z += 5.0f;
    }
    Block(3.0f, 3.0f, -30.0f, -29.0f);  // a wall whose face is at z = -29
    PhyCharacter beside;
    beside.AddToWorld(VECTOR3(0.0f, 0.0f, -29.0f + 0.36f));  // 0.01 off the wall
    EXPECT_TRUE(beside.CrouchCapsuleFitsAtFeet()) << "a wall beside the body is no obstacle";
    EXPECT_TRUE(beside.StandCapsuleFits());
    PhyCharacter outside;
    EXPECT_TRUE(outside.CrouchCapsuleFitsAtFeet()) << "nothing is in the way of a body out of the world";
    EXPECT_TRUE(outside.StandCapsuleFits());
}

// The body itself, and the bodies of what it carries, are no obstacle to its own stance.
TEST_F(PhyCharacterTest, TheStanceTestsLeaveOutTheBodyAndWhatItCarries)
{
    Block(0.0f, 1.0f, -40.0f, 40.0f);
    CollidableObject carried;
    Block(1.4f, 0.2f, -1.0f, 1.0f);  // a slab at head height
    blocks.back()->SetOwner(&carried);
    PhyCharacter character;
    character.SetCarriedObject(&carried);
    character.AddToWorld(VECTOR3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(character.StandCapsuleFits());
    character.SetCarriedObject(nullptr);
    EXPECT_FALSE(character.StandCapsuleFits()) << "the same slab blocks once it is not carried";
}

// A crouched body is the crouch height tall with its feet where they were, and stands again to
// the stand height; crouched, it passes under a beam that stops a standing body.
TEST_F(PhyCharacterTest, ACrouchedBodyIsTheCrouchHeightTallOverTheSameFeet)
{
    Block(0.0f, 1.0f, -40.0f, 40.0f);
    Block(1.5f, 0.3f, -6.0f, -4.0f);  // a beam from 1.2 to 1.5 across the way
    PhyCharacter standing, crouched;
    standing.AddToWorld(VECTOR3(-3.0f, 0.0f, 0.0f));
    crouched.AddToWorld(VECTOR3(3.0f, 0.0f, 0.0f));
    physics.Step(10);
    crouched.SetCrouched(true);
    EXPECT_TRUE(crouched.IsCrouched());
    EXPECT_FLOAT_EQ(crouched.GetShape()->getHalfHeight() * 2.0f + 2.0f * crouched.GetRadius(), 0.9f);
    EXPECT_NEAR(Centre(crouched).y, 0.45f, 0.02f) << "the feet stay on the floor";
    Walk(standing, 150);
    Walk(crouched, 150);
    EXPECT_GT(Centre(standing).z, -4.0f + 0.3f) << "the beam stops the standing body";
    EXPECT_LT(Centre(crouched).z, -6.0f) << "the crouched body passes under it";
    crouched.SetCrouched(false);
    EXPECT_FLOAT_EQ(crouched.GetBodyHeight(), 1.5f);
    EXPECT_NEAR(Centre(crouched).y, 0.75f, 0.05f);
    crouched.SetDimensions(0.5f, 2.0f, 0.6f);
    crouched.SetCrouched(true);
    EXPECT_FLOAT_EQ(crouched.GetBodyHeight(), 1.0f) << "never below its two caps";
}

}  // namespace
}  // namespace tvk::test
