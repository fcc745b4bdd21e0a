// BipedFixture: the two-legged test figure of the animation layers' tests, fuzz seeds and
// benchmarks, and its mixer set-up.
//
// Bones (absolute rest positions, metres, +z forward): "pelvis" at hip height, "spine", "neck",
// "head"; each leg "hip_l/r" - "knee_l/r" (bent slightly forward) - "ankle_l/r" - "foot_l/r";
// "arm_r" - "hand_r". Dummies: "look" in front of the head, "pin_shot" at the hand's end,
// "pine_pos" at the feet under the pelvis. `BipedRig` is a layer under test over the figure's
// rest pose. The XML texts are the "ik" element and the whole
// "mixer" element of the demo's biped_mixer.xml.
#pragma once

#include <string>
#include <vector>

#include "anim/MeshContainer.h"
#include "anim/asKeyframedAnimableObject.h"
#include "support/AnimFixture.h"

namespace tvk::test {

MeshFileDescription BipedMesh();
inline constexpr float kBipedHipY = 0.95f;
inline constexpr float kBipedKneeY = 0.5f;
inline constexpr float kBipedAnkleY = 0.08f;

// An "ik" element with two "leg_analytical" legs (feet turned) and, when `snap`, "snap_to_ground"
// between the ankles.
std::string BipedIkXml(bool snap);
// A whole "mixer" element for the biped: aiming and look-at bones, head bones, "ik", "look_at_ex",
// "random_hit" and "tilt_in_turns".
std::string BipedMixerXml();
// A one-second walk of the legs (31 frames): the hips swing 20 degrees either way, the knees bend
// on the swing. Any skeleton with the biped's leg bones walks it.
ClipDescription BipedWalkClip();
// The seeds of the mixer fuzz target (the XML text of a "mixer" element; fuzz/corpus/anim_mixer/).
std::vector<NamedInput> MixerFuzzSeeds();

// A layer over a keyframed pose owner of the biped (the layer owns the pose).
template <class Layer>
struct BipedRig {
    BipedRig()
    {
        biped = fixture.Container("models/biped.msh", BipedMesh());
        pose = new asKeyframedAnimableObject;
        pose->SetMeshContainer(biped);
        layer.SetSourceAnimableObject(pose);
    }

    AnimFixture fixture;
    MeshContainer* biped = nullptr;
    asKeyframedAnimableObject* pose = nullptr;
    Layer layer;
};

}  // namespace tvk::test
