// The demo soldier's pose through its ragdoll bodies and back: the physical layer places an
// actor's bodies turned so that each body's x axis points at its one child (the soldier's leg and
// neck shapes lie along x), and the pose read back from the bodies undoes that turn, so the bones
// come back as they went, whichever road put them into the bodies.
#include <gtest/gtest.h>

#include <btBulletDynamicsCommon.h>

#include <cstring>
#include <string>
#include <vector>

#include "anim/MeshContainer.h"
#include "anim/asAnimationMixer.h"
#include "anim/asBaseAnimableObject.h"
#include "anim/asPhysicalAnimableObject.h"
#include "foundation/math/QuatFunctions.h"
#include "objects/CollidableObject.h"
#include "objects/ObjectTypes.h"
#include "physics/PhySystem.h"
#include "support/AnimFixture.h"
#include "support/MathExpect.h"
#include "support/PhysicsFixture.h"
#include "world/World.h"

namespace tvk::test {
namespace {

constexpr float kFrame = 1.0f / 30.0f;
// Rotations come back through the physics library's floats and a quaternion product or two.
constexpr float kRoundTrip = 1e-4f;

// A bone's placement as the renderer takes it.
struct BonePlacement {
    std::string name;
    MATRIX4 matrix;
};

class RagdollPoseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        soldier.SetType(OT_ACTOR);
        container = fixture.DemoMesh("Models/actors/soldier", "Models/actors/soldier.msh");
        mixer.SetOwner(&soldier);
        mixer.SetMeshContainer(container);
        ASSERT_TRUE(mixer.MakePhysical());
        layer = static_cast<asPhysicalAnimableObject*>(mixer.GetAnimableObject()->GetComponent("Physical"));
        ASSERT_NE(layer, nullptr);
        ASSERT_GT(layer->GetBodyCount(), 0);
        ASSERT_EQ(soldier.GetPhySystem()->GetBulletSystem().GetBodyCount(), layer->GetBodyCount());
        // Turned and moved, so that no bone's axes are the world's (the left arm's child lies
        // straight against its x axis, which only then asks for care).
        MATRIX4 root;
        mtMatrixFromAffineParts(root, VECTOR3(2.0f, 0.0f, -3.0f), Turn(VECTOR3(0.0f, 1.0f, 0.0f), 30.0f));
        mixer.SetRootMatrix(root);
    }
    void TearDown() override
    {
        mixer.SetMeshContainer(nullptr);
        mixer.SetOwner(nullptr);
    }

    // The absolute placement of every node that has a body, from the pose owner's arrays.
    std::vector<BonePlacement> BodyBones()
    {
        VECTOR3* positions = nullptr;
        QUAT* rotations = nullptr;
        mixer.GetAnimableObject()->GetBaseAnimableObject()->GetArrays(&positions, &rotations, nullptr, nullptr,
                                                                      nullptr);
        std::vector<BonePlacement> bones;
        if (!positions || !rotations) return bones;
        for (int32_t node = 0; node < container->GetObjectCount(); ++node) {
            if (container->GetObjToRbMap()[node] < 0) continue;
            QUAT rotation = rotations[node];
            rotation.Normalize();
            BonePlacement bone{container->GetObjectName(node), MATRIX4()};
            mtMatrixFromAffineParts(bone.matrix, positions[node], rotation);
            bones.push_back(bone);
        }
        return bones;
    }
    // The node of the bone of that name (the file's lookup ignores case, and the soldier's "head"
    // and "neck" share their names but for case with zone meshes).
    int32_t BoneNode(const char* name)
    {
        for (int32_t node = 0; node < container->GetObjectCount(); ++node)
            if (container->GetObjToRbMap()[node] >= 0 && std::strcmp(container->GetObjectName(node), name) == 0)
                return node;
        ADD_FAILURE() << "no bone " << name;
        return 0;
    }
    // The world x axis of the bone's body.
    VECTOR3 BodyXAxis(const char* name)
    {
        VECTOR3 position;
        QUAT rotation(0.0f, 0.0f, 0.0f, 1.0f);
        const int32_t body = container->GetObjToRbMap()[BoneNode(name)];
        EXPECT_TRUE(soldier.GetPhySystem()->GetTransform(body, position, rotation)) << name;
        return rotation * VECTOR3(1.0f, 0.0f, 0.0f);
    }
    VECTOR3 BonePosition(const char* name)
    {
        VECTOR3* positions = nullptr;
        mixer.GetAnimableObject()->GetBaseAnimableObject()->GetArrays(&positions, nullptr, nullptr, nullptr, nullptr);
        return positions ? positions[BoneNode(name)] : VECTOR3(0.0f, 0.0f, 0.0f);
    }

    PhysicsScope physics;  // the bodies are read with the mesh file only while a physics world exists
    World world{true};
    AnimFixture fixture;
    CollidableObject soldier;
    asAnimationMixer mixer;
    MeshContainer* container = nullptr;
    asPhysicalAnimableObject* layer = nullptr;
};

TEST_F(RagdollPoseTest, APoseWrittenToTheBodiesReadsBackAsTheSameBones)
{
    // The roads from the pose into the bodies: the keyframed frames of a living actor (the world
    // steps in between, as in a game frame), and the reseat a ragdoll's first update may do.
    for (const bool reseat : {false, true}) {
        SCOPED_TRACE(reseat ? "reseated bodies" : "keyframed bodies");
        layer->SetAllDynamic(false);
        mixer.AdvanceTime(kFrame);  // the first frame puts the bodies into the world
        mixer.AdvanceTime(kFrame);
        const std::vector<BonePlacement> animated = BodyBones();
        ASSERT_EQ(int32_t(animated.size()), layer->GetBodyCount());
        if (reseat) {
            layer->SetReseatBodies(true);
            layer->SetAllDynamic(true);
            mixer.AdvanceTime(kFrame);  // places the bodies, reads nothing back yet
        } else {
            physics.Step(1);  // the bodies are kinematic: they stay where the pose put them
            layer->SetAllDynamic(true);
        }
        ASSERT_FALSE(layer->GetReseatBodies());

        // The turn is still there on the way in: the thigh's and the neck's bodies point at their child.
        for (const auto& [bone, child] : {std::pair{"hip_l", "knee_l"}, {"knee_r", "ankle_r"}, {"neck", "head"}}) {
            const VECTOR3 toward = Normalize(BonePosition(child) - BonePosition(bone));
            ExpectNear(BodyXAxis(bone), toward, kRoundTrip);
        }

        mixer.AdvanceTime(kFrame);  // a ragdoll frame: every bone from its body
        const std::vector<BonePlacement> ragdoll = BodyBones();
        ASSERT_EQ(ragdoll.size(), animated.size());
        for (size_t i = 0; i < animated.size(); ++i) {
            SCOPED_TRACE(animated[i].name);
            ExpectNear(ragdoll[i].matrix, animated[i].matrix, kRoundTrip);
        }
    }
}

}  // namespace
}  // namespace tvk::test
