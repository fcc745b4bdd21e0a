// BipedFixture.cpp: the two-legged test figure.
#include "support/BipedFixture.h"

#include "support/MeshFixture.h"

namespace tvk::test {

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
        mesh.bones.push_back(Bone("knee" + s, "hip" + s, VECTOR3(x, kBipedKneeY, 0.05f)));
        mesh.bones.push_back(Bone("ankle" + s, "knee" + s, VECTOR3(x, kBipedAnkleY, 0.0f)));
        mesh.bones.push_back(Bone("foot" + s, "ankle" + s, VECTOR3(x, 0.0f, 0.12f)));
    }
    mesh.dummies = {Dummy("look", "head", VECTOR3(0.0f, 1.65f, 0.3f)),
                    Dummy("pin_shot", "hand_r", VECTOR3(0.75f, 1.45f, 0.0f)),
                    Dummy("pine_pos", "pelvis", VECTOR3(0.0f, 0.0f, 0.0f))};
    return mesh;
}

std::string BipedIkXml(bool snap)
{
    std::string xml = "<ik pelvis_error_change_speed=\"0.5\">";
    for (const char* side : {"l", "r"}) {
        const std::string s = std::string("_") + side;
        xml += "<leg_analytical start_bone_name=\"hip" + s + "\" mid_bone_name=\"knee" + s +
               "\" effector_bone_name=\"ankle" + s + "\" foot_bone_name=\"foot" + s +
               "\" foot_bone_center_name=\"ankle" + s + "\" max_effector_error_change=\"0.9\"/>";
    }
    if (snap) xml += "<snap_to_ground ray_cast_bone1=\"ankle_l\" ray_cast_bone2=\"ankle_r\"/>";
    return xml + "</ik>";
}

}  // namespace tvk::test
