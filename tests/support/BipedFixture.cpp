// BipedFixture.cpp: the two-legged test figure.
#include "support/BipedFixture.h"

#include "support/MeshFixture.h"
#include "support/TestSupport.h"

namespace tvk::test {

// Positions are absolute, not relative to the parent. Parents are listed before their children,
// six body bones first and then four for each leg, 14 in all. The mixer and clip texts below refer
// to these bones by name, so a rename must be made there too.
MeshFileDescription BipedMesh()
{
    MeshFileDescription mesh;
    mesh.bones = {Bone("pelvis", "", VECTOR3(0.0f, 1.0f, 0.0f)),
                  Bone("spine", "pelvis", VECTOR3(0.0f, 1.3f, 0.0f)),
                  Bone("neck", "spine", VECTOR3(0.0f, 1.55f, 0.0f)),
                  Bone("head", "neck", VECTOR3(0.0f, 1.65f, 0.0f)),
                  Bone("arm_r", "spine", VECTOR3(0.25f, 1.45f, 0.0f)),
                  Bone("hand_r", "arm_r", VECTOR3(0.55f, 1.45f, 0.0f))};
    for (const char* side : {"l", "r"}) {
        const float x = side[0] == 'l' ? -0.1f : 0.1f;
        const std::string s = std::string("_") + side;
        mesh.bones.push_back(Bone("hip" + s, "pelvis", VECTOR3(x, kBipedHipY, 0.0f)));
        // The knee sits 0.05 forward of the line from hip to ankle, so the rest pose already shows
        // which way the leg bends.
        mesh.bones.push_back(Bone("knee" + s, "hip" + s, VECTOR3(x, kBipedKneeY, 0.05f)));
        mesh.bones.push_back(Bone("ankle" + s, "knee" + s, VECTOR3(x, kBipedAnkleY, 0.0f)));
        mesh.bones.push_back(Bone("foot" + s, "ankle" + s, VECTOR3(x, 0.0f, 0.12f)));
    }
    mesh.dummies = {Dummy("look", "head", VECTOR3(0.0f, 1.65f, 0.3f)),
                    Dummy("pin_shot", "hand_r", VECTOR3(0.75f, 1.45f, 0.0f)),
                    Dummy("pine_pos", "pelvis", VECTOR3(0.0f, 0.0f, 0.0f))};
    return mesh;
}

// Keys are relative to the parent bone, unlike the mesh: the hip is 0.95 - 1.0 = -0.05 below the
// pelvis and the knee 0.5 - 0.95 = -0.45 below the hip. These numbers are written out, so a change
// to the kBiped heights or the pelvis must be repeated here.
ClipDescription BipedWalkClip()
{
    const VECTOR3 side(1.0f, 0.0f, 0.0f);
    ClipDescription clip;
    clip.frame_count = 31;
    // The hips turn in opposite phase, and each knee bends while its own hip goes from -20 to 20
    // degrees: the left around frame 8, the right around frame 23. Frames 0 and 30 hold equal
    // keys, so the walk can repeat without a jump.
    clip.nodes = {
        KeyedNode("hip_l", {0, 15, 30}, {VECTOR3(-0.1f, -0.05f, 0), VECTOR3(-0.1f, -0.05f, 0), VECTOR3(-0.1f, -0.05f, 0)},
                  {Turn(side, -20), Turn(side, 20), Turn(side, -20)}),
        KeyedNode("hip_r", {0, 15, 30}, {VECTOR3(0.1f, -0.05f, 0), VECTOR3(0.1f, -0.05f, 0), VECTOR3(0.1f, -0.05f, 0)},
                  {Turn(side, 20), Turn(side, -20), Turn(side, 20)}),
        KeyedNode("knee_l", {0, 8, 15, 30}, std::vector<VECTOR3>(4, VECTOR3(0, -0.45f, 0.05f)),
                  {Turn(side, 0), Turn(side, 30), Turn(side, 0), Turn(side, 0)}),
        KeyedNode("knee_r", {0, 15, 23, 30}, std::vector<VECTOR3>(4, VECTOR3(0, -0.45f, 0.05f)),
                  {Turn(side, 0), Turn(side, 0), Turn(side, 30), Turn(side, 0)}),
    };
    return clip;
}

std::string BipedIkXml(bool snap)
{
    std::string xml = "<ik pelvis_error_change_speed=\"0.5\">";
    for (const char* side : {"l", "r"}) {
        const std::string s = std::string("_") + side;
        // The ankle serves both as the effector and as the foot's centre bone; only the foot bone
        // is separate.
        xml += "<leg_analytical start_bone_name=\"hip" + s + "\" mid_bone_name=\"knee" + s +
               "\" effector_bone_name=\"ankle" + s + "\" foot_bone_name=\"foot" + s +
               "\" foot_bone_center_name=\"ankle" + s + "\" max_effector_error_change=\"0.9\"/>";
    }
    if (snap) xml += "<snap_to_ground ray_cast_bone1=\"ankle_l\" ray_cast_bone2=\"ankle_r\"/>";
    return xml + "</ik>";
}

// Embeds the "ik" element with ground snapping on. Every bone and dummy named here exists in
// BipedMesh.
std::string BipedMixerXml()
{
    return "<?xml?><mixer pinpos=\"false\"><aiming_bone name=\"spine\"/><aiming_bone name=\"arm_r\"/>"
           "<look_at_bone name=\"neck\"/><head_bone name=\"head\"/><head_look_bone name=\"look\"/>" +
           BipedIkXml(true) +
           "<look_at_ex><bone_setup head_bone_name=\"head\" head_look_bone_name=\"look\" "
           "neck_bone_1_name=\"neck\"/><look_at_params max_xz_angle=\"40\" min_target_distance=\"0.3\"/>"
           "</look_at_ex><random_hit><ignore_bone name=\"head\"/></random_hit>"
           "<tilt_in_turns enabled=\"true\"/></mixer>";
}

std::vector<NamedInput> MixerFuzzSeeds()
{
    auto bytes = [](const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); };
    // The second seed puts the four-legged elements on biped bone names, with the lower chain
    // starting at the upper chain's knee, and gives a rotation amount of "x", which is no number.
    // The third names bones the biped lacks and leaves out the second ray-cast bone.
    return {
        {"biped_mixer.xml", bytes(BipedMixerXml())},
        {"four_legged.xml",
         bytes("<?xml?><mixer hybrid_animable=\"true\"><ik><quadrupped_rotate front_ray_cast_bone_name=\"ankle_l\" "
               "rear_ray_cast_bone_name=\"ankle_r\" rotation_center_bone_name=\"pelvis\" rotation_amount_mod=\"x\"/>"
               "<leg_analytical_double top_start_bone_name=\"hip_l\" top_mid_bone_name=\"knee_l\" "
               "top_effector_bone_name=\"ankle_l\" bottom_start_bone_name=\"knee_l\" "
               "bottom_mid_bone_name=\"ankle_l\" bottom_effector_bone_name=\"foot_l\"/></ik></mixer>")},
        {"missing_bones.xml",
         bytes("<?xml?><mixer><ik><leg_analytical start_bone_name=\"a\" mid_bone_name=\"b\" "
               "effector_bone_name=\"c\" foot_bone_name=\"d\"/><snap_to_ground ray_cast_bone1=\"e\"/></ik>"
               "<look_at_ex><bone_setup head_bone_name=\"z\"/></look_at_ex></mixer>")},
    };
}

}  // namespace tvk::test
