// Animal tilt: the tilt clip the mode and the value's sign pick, blended by |value| over the
// source's pose, a root in its own frame; the animation seam's neutral aim frame.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "anim/AnimActorSeam.h"
#include "anim/MeshContainer.h"
#include "anim/asAnimalTiltAnimableObject.h"
#include "anim/asAnimationInstance.h"
#include "anim/asKeyframedAnimableObject.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/QuatInterpolation.h"
#include "objects/GeometricObject.h"
#include "support/BipedFixture.h"

namespace tvk::test {
namespace {

// Checks the tilt layer by its visible results: which clip it picks, which clips advance, and the
// spine and pelvis pose left after UpdateAO. The fixture registers four clips under key 4 and
// selects that set; tests then write m_mode and m_tilt directly, call UpdateAO and read the pose
// back. Expected rotations are rebuilt from the biped's rest pose and the same lean that was
// written into the clip. The last test covers the aim frame separately, first with no seam
// installed and then with one that supplies its own frame.
const QUAT kTiltIdentity(0.0f, 0.0f, 0.0f, 1.0f);

class AnimalTiltTest : public ::testing::Test, protected BipedRig<asAnimalTiltAnimableObject> {
protected:
    AnimalTiltTest()
    {
        auto* set = new AnimalTiltAnimations;
        set->key = 4;
        // Slot order matters: slots 0 and 1 belong to mode 1, slots 2 and 3 to mode 2, with the
        // even slot of each pair for positive values.
        for (int slot = 0; slot < 4; ++slot) set->slots[slot] = Clip(slot);
        layer.AddTiltAnimations(set);
        layer.SelectTiltAnimations(4);
    }
    // Slot k leans the spine by 10 (k + 1) degrees about z and holds the pelvis at (0, 0.8, 0).
    asAnimationInstance* Clip(int slot)
    {
        ClipDescription clip;
        clip.frame_count = 31;
        const QUAT lean = SlotLean(slot);
        // Both keys hold the same transform, so the sampled pose does not depend on clip time. A
        // test can advance the clips and still expect the exact lean of the slot.
        clip.nodes = {KeyedNode("spine", {0, 30}, {VECTOR3(0, 0.3f, 0), VECTOR3(0, 0.3f, 0)}, {lean, lean}),
                      KeyedNode("pelvis", {0, 30}, {VECTOR3(0, 0.8f, 0), VECTOR3(0, 0.8f, 0)},
                                {kTiltIdentity, kTiltIdentity})};
        const std::string name = "anims/tilt" + std::to_string(slot) + ".ani";
        fixture.WriteClip(name, clip);
        auto* instance = new asAnimationInstance(fixture.managers.clips->load(name.c_str(), 1, false), true);
        instance->SetWeight(1.0f);
        return instance;
    }
    // Slots 0 to 3 give 10, 20, 30 and 40 degrees, so picking the wrong clip shows up as a
    // different rotation.
    static QUAT SlotLean(int slot) { return Turn(VECTOR3(0, 0, 1), 10.0f * float(slot + 1)); }
    QUAT SpineRotation()
    {
        QUAT* rotations = nullptr;
        pose->GetArrays(nullptr, nullptr, nullptr, &rotations, nullptr);
        return rotations[biped->GetIndex("spine")];
    }
    QUAT RestSpine()
    {
        VECTOR3 p;
        QUAT q;
        biped->GetRelPositionAndRotation(biped->GetIndex("spine"), p, q);
        return q;
    }
    static void ExpectSameRotation(const QUAT& a, const QUAT& b)
    {
        // A quaternion and its negation describe the same rotation, so the absolute dot product is
        // compared with 1 instead of comparing components.
        EXPECT_NEAR(std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w), 1.0f, 1e-5f);
    }

};

TEST_F(AnimalTiltTest, ModeAndSignPickTheClipAndTheValueWeighsIt)
{
    struct Case {
        int mode;
        float value;
        int slot;  // -1: no clip chosen
        bool applied;
    };
    // Mode 2 at -0.3 picks slot 3 and goes 30% of the way from rest to its 40 degree lean. Zero
    // falls on the negative side, slot 1. Both 0 and 0.04 still choose a clip but leave the spine
    // at rest, while mode 0 chooses none.
    const Case cases[] = {
        {2, -0.3f, 3, true}, {2, 0.6f, 2, true}, {1, 0.5f, 0, true}, {1, 0.0f, 1, false},
        {1, 0.04f, 0, false}, {0, 0.8f, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " value " << c.value);
        AnimalTiltAnimations* set = layer.GetCurrentSet();
        // Rewinding all four clips lets the check below read any time above zero as an advance
        // made by this case alone.
        for (asAnimationInstance* instance : set->slots) instance->SetTimePos(0.0f);
        layer.m_mode = c.mode;
        layer.m_tilt = c.value;
        layer.UpdateAO(0.1f);
        EXPECT_EQ(layer.GetCurrentInstance(), c.slot < 0 ? nullptr : set->slots[c.slot]);
        QUAT expected = RestSpine();
        // The blend starts from rest in every case, although the layer and pose are reused, so a
        // lean carried over from the previous case would fail here.
        if (c.applied) mtSlerp(expected, RestSpine(), SlotLean(c.slot), std::fabs(c.value));
        ExpectSameRotation(SpineRotation(), expected);
        // The pair of the mode advances whether or not it leans; other clips stand.
        for (int slot = 0; slot < 4; ++slot) {
            // Integer division maps slots 0 and 1 to pair 0 and slots 2 and 3 to pair 1; mode 0
            // matches neither.
            const bool advances = c.mode != 0 && slot / 2 == c.mode - 1;
            EXPECT_EQ(set->slots[slot]->GetTimePos() > 0.0f, advances) << "slot " << slot;
        }
    }
}

TEST_F(AnimalTiltTest, ARootLeansInItsOwnFrameAndKeepsItsPlaceInTheWorld)
{
    MATRIX4 root;
    // The offset and the quarter turn separate the two frames: blending in world space would pull
    // x from 5 halfway to 0, giving 2.5.
    mtMatrixFromAffineParts(root, VECTOR3(5, 0, 0), Turn(VECTOR3(0, 1, 0), 90));
    pose->SetRootMatrix(root);
    layer.m_mode = 1;
    layer.m_tilt = 0.5f;
    layer.UpdateAO(0.0f);
    VECTOR3* positions = nullptr;
    pose->GetArrays(nullptr, nullptr, &positions, nullptr, nullptr);
    const VECTOR3 pelvis = positions[biped->GetIndex("pelvis")];
    // Rest (0, 1, 0) half-way to the clip's (0, 0.8, 0) in the root's frame, then placed by the root.
    EXPECT_NEAR(pelvis.x, 5.0f, 1e-4f);
    EXPECT_NEAR(pelvis.y, 0.9f, 1e-4f);
    EXPECT_NEAR(pelvis.z, 0.0f, 1e-4f);
}

TEST_F(AnimalTiltTest, SelectingAnUnknownKeyLeavesNoSetAndNothingMoves)
{
    // Only key 4 was registered, so this also drops the set the fixture had selected. The mode and
    // value below would otherwise lean the spine strongly.
    layer.SelectTiltAnimations(9);
    EXPECT_EQ(layer.GetCurrentSet(), nullptr);
    layer.m_mode = 2;
    layer.m_tilt = 0.9f;
    layer.UpdateAO(0.1f);
    ExpectSameRotation(SpineRotation(), RestSpine());
    EXPECT_EQ(layer.GetComponent("animaltilt"), &layer);
}

class AimFrameSeam : public AnimActorSeam {
public:
    bool GetControllerFrame(GeometricObject&, VECTOR3& position, float& yaw) override
    {
        position = VECTOR3(1, 2, 3);
        yaw = 0.25f;
        return true;
    }
};

TEST(AnimActorSeamTest, WithoutAControllerTheAimFrameIsTheOwnersPlaceAndYaw)
{
    GeometricObject owner;
    MATRIX4 m;
    mtMatrixFromAffineParts(m, VECTOR3(4, 0, -2), Turn(VECTOR3(0, 1, 0), 30));
    owner.SetCurrentMatrix(m);
    VECTOR3 position;
    float yaw = 0.0f;
    AnimActorSeam::GetAimFrame(owner, position, yaw);
    EXPECT_NEAR(position.x, 4.0f, 1e-6f);
    EXPECT_NEAR(position.z, -2.0f, 1e-6f);
    // The yaw's sign is checked against the matrix's third row, and the next line checks only its
    // size, 30 degrees or about 0.524 radians.
    EXPECT_NEAR(std::atan2(m.m[2][0], m.m[2][2]), yaw, 1e-6f);
    EXPECT_NEAR(std::fabs(yaw), 30.0f * 3.14159265f / 180.0f, 1e-5f);
    EXPECT_FALSE(AnimActorSeam::Get().IsPlayer(owner));
    EXPECT_FALSE(AnimActorSeam::Get().IsThirdPersonCombatActive());

    AimFrameSeam seam;
    AnimActorSeam::Install(&seam);
    AnimActorSeam::GetAimFrame(owner, position, yaw);
    // The seam is a local object, so it is uninstalled before it goes out of scope; position and
    // yaw keep the values it wrote.
    AnimActorSeam::Install(nullptr);
    EXPECT_EQ(position.y, 2.0f);
    EXPECT_EQ(yaw, 0.25f);
}

}  // namespace
}  // namespace tvk::test
