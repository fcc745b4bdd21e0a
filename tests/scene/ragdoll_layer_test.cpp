// The physical layer over a mesh object's bodies: a hit spreads over the body tree (the tree the
// skeleton gives, the bodies being joined by nothing else), halved per link; while it is a ragdoll
// the animation below it stands still, and it runs on once the layer is keyframed again; the
// inside-geometry check casts a ray per link and leaf and stops once a check finds no hit.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "anim/MeshContainer.h"
#include "anim/asAnimationInstance.h"
#include "anim/asPhysicalAnimableObject.h"
#include "physics/PhySystem.h"
#include "scene/Mesh.h"
#include "support/AnimFixture.h"
#include "support/LevelFixture.h"
#include "support/MeshFixture.h"
#include "support/PhysicsFixture.h"

namespace tvk::test {
namespace {

// Drives a physical animable object over a four-bone chain whose bodies belong to the owning
// mesh's physics system. The tests switch the layer between dynamic and keyframed, advance it by
// hand, and read the outcome from body velocities, the clip's time position and the state of the
// ray check. Body indices run from the root down the chain, and the expected values throughout
// rest on that order.
constexpr int kRagdollLinks = 4;
constexpr float kLinkMass = 2.0f;

// A chain of four bones (bone0 the root), each with a box body of the same mass.
MeshFileDescription RagdollChainFile()
{
    MeshFileDescription chain = ChainMesh(kRagdollLinks);
    // Bodies are added root first, so body b sits on bone b and its parent is body b - 1. The
    // tests index bodies by that rule.
    for (int i = 0; i < kRagdollLinks; ++i)
        chain.bodies.push_back(BoxBody("bone" + std::to_string(i), kLinkMass, VECTOR3(0.05f)));
    return chain;
}

// Members are destroyed in reverse order, so the layer goes first, while the owner that created it
// and the loaded meshes are still there. The physics scope is declared first and so outlives them
// all.
class RagdollLayerTest : public ::testing::Test {
protected:
    RagdollLayerTest()
    {
        anim.meshes.Write("models/chain.msh", RagdollChainFile());
        // The layer comes back as a plain pointer and is held here from then on. It may be null,
        // which is why each test asserts it before use.
        layer.reset(owner.CreateAnimableObjectFromMeshFile(anim.meshes.Load("models/chain.msh")));
    }
    btRigidBody* Body(int b) { return owner.GetPhySystem()->GetBulletSystem().GetBody(b); }

    PhysicsScope physics;
    ObjectStatics statics;
    AnimFixture anim;
    Mesh owner;
    std::unique_ptr<asPhysicalAnimableObject> layer;
};

TEST_F(RagdollLayerTest, AHitReachesEveryBodyHalvedPerLinkFromTheHitOne)
{
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->GetBodyCount(), kRagdollLinks);
    ASSERT_TRUE(owner.GetPhySystem()->SetMotionType(-1, PHY_MOTION_DYNAMIC));
    layer->SetAllDynamic(true);
    // The hit index and the share each body should get. With body 1 hit by an impulse of 8, body 0
    // gets 4, body 1 gets 8, body 2 gets 4 and body 3 gets 2, so the spread runs towards the root
    // as well as towards the leaf. The last two cases use indices just past each end of the range,
    // and no body may move.
    struct Case {
        int hit;
        std::vector<float> shares;  // of the impulse, per body
    };
    const float impulse = 8.0f;
    for (const Case& c : {Case{1, {0.5f, 1.0f, 0.5f, 0.25f}}, Case{0, {1.0f, 0.5f, 0.25f, 0.125f}},
                          Case{3, {0.125f, 0.25f, 0.5f, 1.0f}}, Case{kRagdollLinks, {0, 0, 0, 0}}, Case{-1, {0, 0, 0, 0}}}) {
        // Velocities add up from one impulse to the next, so each case starts from rest.
        for (int b = 0; b < kRagdollLinks; ++b) Body(b)->setLinearVelocity(btVector3(0, 0, 0));
        VECTOR3 point(0.0f, 0.0f, 0.0f);
        // The centre of mass is asked for only with a valid index; the out-of-range cases keep the
        // origin as their point.
        if (c.hit >= 0 && c.hit < kRagdollLinks) point = owner.GetPhySystem()->GetCenterOfMass(c.hit);
        layer->ApplyPointImpulse(VECTOR3(impulse, 0.0f, 0.0f), point, c.hit);
        // Velocity times mass gives back the impulse a body received: a share of 4 on a mass of 2
        // shows as a velocity of 2.
        for (int b = 0; b < kRagdollLinks; ++b)
            EXPECT_NEAR(Body(b)->getLinearVelocity().x() * kLinkMass, impulse * c.shares[size_t(b)], 1e-4f)
                << "hit on body " << c.hit << ", body " << b;
    }
}

TEST_F(RagdollLayerTest, TheBodyTreeFollowsTheSkeleton)
{
    ASSERT_NE(layer, nullptr);
    MeshContainer* container = layer->GetMeshContainer();
    ASSERT_NE(container->GetRbParentMap(), nullptr);
    // In a chain the parents are -1, 0, 1, 2 and the children 1, 2, 3, -1, where -1 stands for no
    // parent at the root and no child at the leaf.
    for (int b = 0; b < kRagdollLinks; ++b) {
        EXPECT_EQ(container->GetRbParentMap()[b], b - 1) << b;
        EXPECT_EQ(container->GetRbChildIdx(b), b + 1 < kRagdollLinks ? b + 1 : -1) << b;
    }
}

TEST_F(RagdollLayerTest, ARagdollLeavesTheAnimationBelowItStillUntilKeyframedAgain)
{
    ASSERT_NE(layer, nullptr);
    ClipDescription clip;
    clip.frame_count = 31;
    clip.nodes = {KeyedNode("bone1", {0, 30}, {VECTOR3(0, 0.1f, 0), VECTOR3(0, 0.2f, 0)},
                            {QUAT(0, 0, 0, 1), QUAT(0, 0, 0, 1)})};
    anim.WriteClip("anims/chain_stretch.ani", clip);
    layer->InsertNewAnimation(
        new asAnimationInstance(anim.managers.clips->load("anims/chain_stretch.ani", 1, false), true));
    asAnimationInstance* playing = layer->GetAnimation(0);
    ASSERT_NE(playing, nullptr);
    layer->SetReseatBodies(false);
    layer->SetAllDynamic(true);
    layer->AdvanceTime(0.25f);
    EXPECT_FLOAT_EQ(playing->GetTimePos(), 0.0f) << "the ragdoll does not advance its source";
    layer->SetAllDynamic(false);
    layer->AdvanceTime(0.25f);
    // Two steps of 0.25 have passed, yet the position is 0.25 and not 0.5: the time spent as a
    // ragdoll is not made up afterwards.
    EXPECT_NEAR(playing->GetTimePos(), 0.25f, 1e-5f) << "keyframed, the clip runs on";
}

TEST_F(RagdollLayerTest, TheInsideGeometryCheckCastsARayPerLinkAndLeafAndStopsWithoutHits)
{
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(owner.GetPhySystem()->SetMotionType(-1, PHY_MOTION_DYNAMIC));
    layer->SetAllDynamic(true);
    layer->SetReseatBodies(false);
    // An update without a request comes first, to show that the rays counted later come from the
    // request and not from being dynamic.
    layer->AdvanceTime(0.05f);
    EXPECT_EQ(layer->GetRayCount(), 0) << "no check until one is asked for";
    layer->RequestSwitchCheck();
    layer->AdvanceTime(0.05f);
    // Three links and the leaf.
    EXPECT_EQ(layer->GetRayCount(), kRagdollLinks);
    EXPECT_FALSE(layer->IsRayCheckPending()) << "nothing but the owner's own bodies, so the periodic check stops at once";
    for (int b = 0; b < kRagdollLinks; ++b) EXPECT_FALSE(layer->IsBodyBlocked(b)) << b;
    // No new request is made here, so an unchanged count shows that the update neither adds rays
    // nor drops the existing ones.
    layer->AdvanceTime(0.05f);
    EXPECT_EQ(layer->GetRayCount(), kRagdollLinks) << "the rays are kept for the next check";
}

TEST_F(RagdollLayerTest, ALinkThroughGeometryIsPushedOutAndBlockedUntilAChecksFindsNoHit)
{
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(owner.GetPhySystem()->SetMotionType(-1, PHY_MOTION_DYNAMIC));
    layer->SetAllDynamic(true);
    layer->SetReseatBodies(false);
    // The bodies stood up as a column, 0.1 apart, and a thin plate across the link from the root to
    // its child.
    for (int b = 0; b < kRagdollLinks; ++b)
        owner.GetPhySystem()->SetTransform(b, VECTOR3(0.0f, 0.1f * float(b), 0.0f), QUAT(0.0f, 0.0f, 0.0f, 1.0f), 0.0f,
                                           true);
    layer->AdvanceTime(0.05f);
    // The plate has a mass of zero, which makes it a static body in Bullet. It lives in a physics
    // system of its own, so it does not count among the owner's bodies, which the check passes
    // over.
    ASSERT_TRUE(physics.Load(PhysicsScope::Mesh(7), {BoxBody("plate", 0.0f, VECTOR3(2.0f, 0.02f, 2.0f))}));
    PhySystem plate;
    plate.GetBulletSystem().AddData(physics.world().GetPhySystemData(PhysicsScope::Mesh(7)));
    // At height 0.04 the plate lies between the root at 0 and its child at 0.1. The links higher
    // up start at 0.1 or above and stay clear of it.
    plate.SetTransform(0, VECTOR3(0.0f, 0.04f, 0.0f), QUAT(0.0f, 0.0f, 0.0f, 1.0f), 0.0f, true);
    plate.AddToWorld();
    // Any earlier motion is cleared so that the velocities read below come from the checking
    // update alone.
    for (int b = 0; b < kRagdollLinks; ++b) Body(b)->setLinearVelocity(btVector3(0, 0, 0));

    layer->RequestSwitchCheck();
    layer->AdvanceTime(0.05f);
    EXPECT_TRUE(layer->IsRayCheckPending()) << "a link lies across the plate: checked again next update";
    for (int b = 0; b < kRagdollLinks; ++b) EXPECT_TRUE(layer->IsBodyBlocked(b)) << "the root and all below: " << b;
    EXPECT_LT(Body(0)->getLinearVelocity().y(), 0.0f) << "pushed along the plate's face towards the ray's start";
    EXPECT_FLOAT_EQ(Body(1)->getLinearVelocity().y(), 0.0f) << "only the body whose ray hit is pushed";

    // The request is not repeated: a check that found a hit keeps itself pending for the next
    // update.
    layer->AdvanceTime(0.05f);
    EXPECT_TRUE(layer->IsRayCheckPending()) << "still across it";
    // Taking the plate out of the world is the only change before the last update, so the end of
    // the check and the unblocking both follow from the missing hit.
    plate.RemoveFromWorld();
    layer->AdvanceTime(0.05f);
    EXPECT_FALSE(layer->IsRayCheckPending()) << "the plate has gone: the check stops";
    for (int b = 0; b < kRagdollLinks; ++b) EXPECT_FALSE(layer->IsBodyBlocked(b)) << b;
}

}  // namespace
}  // namespace tvk::test
