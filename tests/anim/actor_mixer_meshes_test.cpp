// The actor mixer's pose blender (the pose owner handed to a blender of poses and back) and the
// meshes it binds into its container by key (with the owner's bodies made kinematic).
#include <gtest/gtest.h>

#include "anim/MeshContainer.h"
#include "anim/asActorAnimationMixer.h"
#include "anim/asBlenderAnimableObject.h"
#include "anim/asKeyframedAnimableObject.h"
#include "anim/asPinPosAnimableObject.h"
#include "anim/asProceduralAnimableObject.h"
#include "objects/CollidableObject.h"
#include "objects/ObjectTypes.h"
#include "physics/PhySystem.h"
#include "physics/PhyWorld.h"
#include "support/BipedFixture.h"
#include "support/PhysicsFixture.h"

namespace tvk::test {
namespace {

// Differs from 0, the key the body is expected under after a bind, and from 5, which the tests ask
// for as a key that no mesh carries.
constexpr uint32_t kGunKey = 77;

class ActorMeshesTest : public ::testing::Test {
protected:
    // The actor's creature chain over the biped (no set-up: tilt, procedural, keyframed).
    void BuildActor()
    {
        // Type and owner come before the container because SetMeshContainer builds the chain, as
        // the check after it shows.
        owner.SetType(OT_ACTOR);
        mixer.SetOwner(&owner);
        mixer.SetMeshContainer(fixture.Container("models/biped.msh", BipedMesh()));
        ASSERT_NE(mixer.GetAnimableObject(), nullptr);
    }
    asProceduralAnimableObject* Procedural()
    {
        // The cast is unchecked, so it relies on the component of this name being that class; the
        // chain must already be built, since it is dereferenced.
        return static_cast<asProceduralAnimableObject*>(mixer.GetAnimableObject()->GetComponent("Procedural"));
    }
    MeshFile* Gun(const char* name)
    {
        fixture.meshes.Write(name, ChainMesh(2));
        return fixture.meshes.Load(name);
    }
    int KeyCount(uint32_t key)
    {
        // The key list may be null for a container without keys, which then counts 0.
        const MeshContainer::BindList* keys = mixer.GetMeshContainer()->GetBindCrcList();
        int count = 0;
        for (int32_t i = 0; keys && i < keys->GetCount(); ++i) count += (*keys)[i] == key;
        return count;
    }

    // Members die in reverse order, so the mixer goes before the owner and the container it was
    // given.
    AnimFixture fixture;
    EventOwner owner;
    asActorAnimationMixer mixer;
};

TEST_F(ActorMeshesTest, TheBlenderTakesThePoseOwnerAndGivesItBack)
{
    asActorAnimationMixer bare;
    EXPECT_FALSE(bare.MakeBlenderAnimable(1)) << "no chain";
    EXPECT_FALSE(bare.RemoveAllBlenderAnimable());

    BuildActor();
    // Kept as a pointer so that the end of the test can tell the same object coming back from a
    // new one of the same class.
    asAbstractAnimableObject* pose = Procedural()->GetSourceAnimableObject();
    ASSERT_NE(dynamic_cast<asKeyframedAnimableObject*>(pose), nullptr);
    EXPECT_FALSE(mixer.RemoveAllBlenderAnimable()) << "no blender yet";

    ASSERT_TRUE(mixer.MakeBlenderAnimable(2));
    auto* blender = dynamic_cast<asBlenderAnimableObject*>(Procedural()->GetSourceAnimableObject());
    ASSERT_NE(blender, nullptr);
    EXPECT_TRUE(blender->GetForwardToFirstChild());
    // The old pose owner at index 0 plus the two children asked for: 1 + 2 = 3, so the new ones
    // sit at 1 and 2.
    ASSERT_EQ(blender->GetAnimableCount(), 3);
    EXPECT_EQ(blender->GetAnimable(0), pose);
    EXPECT_FLOAT_EQ(mixer.GetBlenderTargetWeight(1), 1.0f);
    EXPECT_FLOAT_EQ(mixer.GetBlenderTargetWeight(2), 0.0f);
    EXPECT_NE(dynamic_cast<asKeyframedAnimableObject*>(blender->GetAnimable(2)), nullptr);
    EXPECT_FALSE(mixer.MakeBlenderAnimable(1)) << "one blender at a time";
    // Nothing is compared here; the frame runs the chain once with the blender in it, and the one
    // after the removal runs it without.
    mixer.AdvanceTime(0.1f);

    ASSERT_TRUE(mixer.RemoveAllBlenderAnimable());
    EXPECT_EQ(Procedural()->GetSourceAnimableObject(), pose) << "the first child back in its place";
    EXPECT_EQ(mixer.GetAnimableObject()->GetComponent("Blender"), nullptr);
    mixer.AdvanceTime(0.1f);

    asActorAnimationMixer pinned;
    // Set before the container, since the chain is built when that arrives; the blender's added
    // child is then a pin-position one.
    pinned.SetPinPos(true);
    pinned.SetMeshContainer(fixture.Container("models/biped.msh", BipedMesh()));
    ASSERT_TRUE(pinned.MakeBlenderAnimable(1));
    auto* pinnedBlender = static_cast<asBlenderAnimableObject*>(pinned.GetAnimableObject()->GetComponent("Blender"));
    ASSERT_NE(pinnedBlender, nullptr);
    EXPECT_NE(dynamic_cast<asPinPosBlenderAnimableObject*>(pinnedBlender->GetAnimable(1)), nullptr);
}

TEST_F(ActorMeshesTest, BindObjectWithReplaceLeavesOneMeshPerKeyAndAnUnknownKeyReadsHidden)
{
    asActorAnimationMixer bare;
    EXPECT_FALSE(bare.BindObject(Gun("models/gun.msh"), kGunKey, false)) << "no container";

    BuildActor();
    MeshContainer* body = mixer.GetMeshContainer();
    ASSERT_TRUE(mixer.BindObject(Gun("models/gun.msh"), kGunKey, false));
    // Without replace the second mesh is added beside the first: one body and two guns make 3
    // meshes, two of them under the gun's key.
    ASSERT_TRUE(mixer.BindObject(Gun("models/gun.msh"), kGunKey, false));
    EXPECT_NE(mixer.GetMeshContainer(), body);
    EXPECT_EQ(mixer.GetMeshContainer()->GetMeshCount(), 3);
    EXPECT_EQ(KeyCount(0), 1) << "the body, keyless before, under key 0";
    EXPECT_EQ(KeyCount(kGunKey), 2);

    // With replace both guns leave and the rifle enters: 3 - 2 + 1 = 2 meshes.
    ASSERT_TRUE(mixer.BindObject(Gun("models/rifle.msh"), kGunKey, true));
    EXPECT_EQ(mixer.GetMeshContainer()->GetMeshCount(), 2);
    EXPECT_EQ(KeyCount(kGunKey), 1);
    EXPECT_EQ(mixer.GetAnimableObject()->GetBaseAnimableObject()->GetMeshContainer(), mixer.GetMeshContainer())
        << "the chain runs on the new container";
    EXPECT_FALSE(mixer.IsBindedObjectHidden(kGunKey));
    EXPECT_TRUE(mixer.IsBindedObjectHidden(5)) << "no mesh carries the key";
    mixer.AdvanceTime(0.1f);

    ASSERT_TRUE(mixer.UnbindObject(kGunKey));
    EXPECT_EQ(mixer.GetMeshContainer()->GetMeshCount(), 1);
    // A key reads hidden again once its last mesh is gone, just like a key that was never bound.
    EXPECT_TRUE(mixer.IsBindedObjectHidden(kGunKey));
    EXPECT_FALSE(mixer.UnbindObject(0)) << "the last mesh stays";
    EXPECT_EQ(mixer.GetMeshContainer()->GetMeshCount(), 1);
    mixer.AdvanceTime(0.1f);
}

// Binding makes the owner's bodies kinematic while the chain has no dynamic body (the chain
// rebuilds them from the new container); unbinding leaves them as the rebuild makes them.
TEST_F(ActorMeshesTest, BindingMakesAKeyframedOwnersBodiesKinematicAndUnbindingLeavesThem)
{
    // Declared first so that it outlives the soldier, because locals die in reverse order.
    PhysicsScope physics;
    MeshContainer* biped = fixture.Container("models/biped.msh", BipedMesh());
    ASSERT_TRUE(physics.Load(biped->GetMesh(0), {BoxBody("pelvis", 2.0f, VECTOR3(0.3f))}));
    CollidableObject soldier;
    PhySystem& system = *soldier.GetPhySystem();
    // A missing body also reads false, which is why the body count is asserted before the state is
    // read after the bind and the unbind.
    const auto kinematic = [&system] {
        const btRigidBody* body = system.GetBulletSystem().GetBody(0);
        return body && body->isKinematicObject();
    };
    mixer.SetOwner(&soldier);
    mixer.SetMeshContainer(biped);
    ASSERT_EQ(system.GetBulletSystem().GetBodyCount(), 1);
    mixer.AdvanceTime(0.1f);  // the physical layer's first frame puts the bodies into the world

    // Made dynamic directly in the physics system, so the kinematic state found after the bind can
    // come only from the bind.
    ASSERT_TRUE(system.SetMotionType(-1, PHY_MOTION_DYNAMIC));
    ASSERT_FALSE(kinematic());
    ASSERT_TRUE(mixer.BindObject(Gun("models/gun.msh"), kGunKey, false));
    ASSERT_EQ(system.GetBulletSystem().GetBodyCount(), 1);
    EXPECT_TRUE(kinematic());

    ASSERT_TRUE(mixer.UnbindObject(kGunKey));
    ASSERT_EQ(system.GetBulletSystem().GetBodyCount(), 1);
    EXPECT_FALSE(kinematic());
    // The mixer belongs to the fixture and outlives the local soldier and physics scope, so it
    // must let go of both before the test returns.
    mixer.SetMeshContainer(nullptr);
    mixer.SetOwner(nullptr);
}

// A mixer given the container it already holds, as its only owner besides its chain, keeps it
// (the rebuilt chain lets go of it first).
TEST_F(ActorMeshesTest, SettingTheHeldContainerAgainKeepsIt)
{
    MeshContainer::MeshList files;
    files.Add(Gun("models/gun.msh"));
    MeshContainer* container = MeshContainer::Create(files, nullptr);
    ASSERT_NE(container, nullptr);
    asAnimationMixer plain;
    plain.SetMeshContainer(container);
    // Drops the reference that Create handed to the test; what is counted next is held by the
    // mixer and its chain alone.
    container->RemoveReference();
    const int32_t held = container->GetReferenceCount();
    const int32_t containers = MeshContainer::GetContainerCount();
    // The argument is the held container itself, so a mixer that released everything before taking
    // the new one would free it here.
    plain.SetMeshContainer(plain.GetMeshContainer());
    EXPECT_EQ(MeshContainer::GetContainerCount(), containers);
    EXPECT_EQ(plain.GetMeshContainer(), container);
    EXPECT_EQ(container->GetReferenceCount(), held);
    EXPECT_NE(plain.GetAnimableObject(), nullptr);
}

}  // namespace
}  // namespace tvk::test
