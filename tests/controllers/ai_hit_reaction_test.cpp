// Hit reactions of the AI controller: the zone by the side of a trunk bone, the harder push, the
// rate of reactions, the recovery after a hit, and hits that get no reaction.
#include <gtest/gtest.h>

#include <string>

#include "anim/MeshContainer.h"
#include "anim/asAbstractAnimableObject.h"
#include "controllers/AIControllerFixture.h"
#include "foundation/CRC32.h"
#include "foundation/RndGen.h"
#include "objects/DamageInfo.h"

namespace tvk::test {
namespace {

class AIHitReactionTest : public ::testing::Test {
protected:
    AIHitReactionTest()
    {
        // Seeded before the actor is added, so that random choices during set-up and in the hits
        // repeat from run to run.
        g_global_rnd.Seed(17);
        soldier = fixture.AddActor(1);
        // The figure's objects as physics bodies: body i is object i.
        MeshContainer* container = soldier->GetAnimationMixer()->GetMeshContainer();
        // The map has to be allocated before it is filled. With body i mapped to object i, the
        // object index of the spine can be passed as the hit part.
        container->AllocateRBMaps(container->GetObjectCount());
        for (int32_t i = 0; i < container->GetObjectCount(); ++i) container->GetRbToObjMap()[i] = i;
        spine = -1;
        for (int32_t i = 0; i < container->GetObjectCount(); ++i)
            if (std::string(container->GetObjectName(i)) == "spine") spine = i;
        // The clock starts at 1 s because a last reaction time of 0 is what an actor without a
        // reaction reports; a reaction at time 0 could not be told from none.
        At(1.0f);
    }
    csControllerActorAI& ai() { return AIControllerFixture::Controller(*soldier); }
    void At(float seconds) { fixture.scene.world.SetTimeValue(seconds); }
    // A shot at the spine, `side` along the bone's Y axis from it.
    void Shoot(DamageInfo& hit, float side)
    {
        // A failed ASSERT leaves only this helper, not the test that called it, so the test goes
        // on with a hit that was never delivered.
        VECTOR3 bone;
        QUAT rotation;
        ASSERT_TRUE(soldier->GetAnimationMixer()->GetAnimableObject()->GetAffineParts(CalcStringCRC32("spine"), &bone,
                                                                                      &rotation));
        hit.SetHitPartIndex(spine);
        // The offset is turned by the bone's rotation, so a positive side stays on the same side
        // of the bone whatever the pose.
        hit.SetHitPosition(bone + rotation * VECTOR3(0.0f, side, 0.0f));
        hit.SetDirection(VECTOR3(0.0f, 0.0f, 1.0f));
        hit.SetImpulse(2.0f);
        ai().Hit(hit);
    }
    std::string Playing() { return fixture.PlayingCategories(*soldier); }

    AIControllerFixture fixture;
    Actor* soldier = nullptr;
    int32_t spine = -1;
};

TEST_F(AIHitReactionTest, ATrunkHitReactsWithTheArmOnItsSide)
{
    ASSERT_GE(spine, 0);
    DamageInfo left;
    Shoot(left, 0.2f);
    // Shoot gives an impulse of 2, and the reaction to a trunk hit triples it.
    EXPECT_EQ(left.GetImpulse(), 6.0f);
    // The reaction number equals the zone's value: 1 is the left arm and 0, expected for the
    // second shot, the right arm.
    EXPECT_EQ(left.GetHitReaction(), 1);
    EXPECT_NE(Playing().find("hit"), std::string::npos) << Playing();
    EXPECT_NE(Playing().find("left_arm"), std::string::npos) << Playing();
    EXPECT_GE(ai().GetRecoverAnimation(), 0);
    // One second later the limit on the rate of reactions no longer holds the second shot back.
    At(2.0f);
    DamageInfo right;
    Shoot(right, -0.2f);
    EXPECT_NE(Playing().find("right_arm"), std::string::npos) << Playing();
    EXPECT_EQ(right.GetHitReaction(), 0);
}

TEST_F(AIHitReactionTest, TwoHitsATenthOfASecondApartReactOnce)
{
    DamageInfo first;
    Shoot(first, 0.2f);
    EXPECT_EQ(ai().GetLastHitReactionTime(), 1.0f);
    At(1.1f);
    DamageInfo second;
    Shoot(second, 0.2f);
    EXPECT_EQ(ai().GetLastHitReactionTime(), 1.0f);
    EXPECT_EQ(second.GetImpulse(), 6.0f) << "the push is harder all the same";
    // 0.34 s after the reaction at 1.0 but only 0.24 s after the second hit. The hit that got no
    // reaction leaves the last reaction time alone, so the wait is measured from the first.
    At(1.34f);
    DamageInfo third;
    Shoot(third, 0.2f);
    EXPECT_FLOAT_EQ(ai().GetLastHitReactionTime(), 1.34f);
}

TEST_F(AIHitReactionTest, TheRecoveryFollowsTheHit)
{
    DamageInfo hit;
    Shoot(hit, 0.2f);
    ASSERT_NE(Playing().find("hit"), std::string::npos);
    // Runs until the recovery clip shows up, for at most 40 frames, so the test does not depend on
    // the exact length of the hit clip.
    for (int frame = 0; frame < 40 && Playing().find("recover") == std::string::npos; ++frame)
        fixture.Advance(*soldier, 1);
    EXPECT_NE(Playing().find("recover"), std::string::npos) << Playing();
    // The recovery chosen at the hit is given up once it plays; -1 means that none is waiting.
    EXPECT_EQ(ai().GetRecoverAnimation(), -1);
}

TEST_F(AIHitReactionTest, HitsWithoutAPartPositionOrDirectionGetNoReaction)
{
    const std::string before = Playing();
    // No part index is set here, while the next two hits carry an explicit -1 and an index beyond
    // the mesh's objects.
    DamageInfo partless;
    partless.SetHitPosition(VECTOR3(0.0f, 1.0f, 0.0f));
    partless.SetDirection(VECTOR3(0.0f, 0.0f, 1.0f));
    partless.SetImpulse(2.0f);
    ai().Hit(partless);
    DamageInfo none;
    none.SetHitPartIndex(-1);
    none.SetHitPosition(VECTOR3(0.0f, 1.0f, 0.0f));
    none.SetDirection(VECTOR3(0.0f, 0.0f, 1.0f));
    ai().Hit(none);
    DamageInfo outside;
    outside.SetHitPartIndex(1000);
    outside.SetHitPosition(VECTOR3(0.0f, 1.0f, 0.0f));
    outside.SetDirection(VECTOR3(0.0f, 0.0f, 1.0f));
    ai().Hit(outside);
    // Without a usable part the push is not tripled either.
    EXPECT_EQ(partless.GetImpulse(), 2.0f);
    EXPECT_EQ(Playing(), before);
    EXPECT_EQ(ai().GetLastHitReactionTime(), 0.0f);
}

}  // namespace
}  // namespace tvk::test
