// BipedFixture: the two-legged test figure of the animation layers' tests, fuzz seeds and
// benchmarks, and its mixer set-up.
//
// Bones (absolute rest positions, metres, +z forward): "pelvis" at hip height, "spine", "neck",
// "head"; each leg "hip_l/r" - "knee_l/r" (bent slightly forward) - "ankle_l/r" - "foot_l/r";
// "arm_r" - "hand_r". Dummies: "look" in front of the head, "pin_shot" at the hand's end,
// "pine_pos" at the feet under the pelvis. The XML texts are the "ik" element and the whole
// "mixer" element of the demo's biped_mixer.xml.
#pragma once

#include <string>

#include "support/AnimFixture.h"

namespace tvk::test {

MeshFileDescription BipedMesh();
inline constexpr float kBipedHipY = 0.95f;
inline constexpr float kBipedKneeY = 0.5f;
inline constexpr float kBipedAnkleY = 0.08f;

// An "ik" element with two "leg_analytical" legs (feet turned) and, when `snap`, "snap_to_ground"
// between the ankles.
std::string BipedIkXml(bool snap);

}  // namespace tvk::test
