// AnimActorSeam.cpp: the seam's neutral answers.
#include "anim/AnimActorSeam.h"

#include <cmath>

#include "base/Log.h"
#include "objects/GeometricObject.h"

namespace tvk {

void AnimActorSeam::ShowDataError(const char* text) { LOG("ERROR!: %s", text ? text : ""); }

void AnimActorSeam::GetAimFrame(GeometricObject& owner, VECTOR3& position, float& yaw)
{
    if (Get().GetControllerFrame(owner, position, yaw)) return;
    const MATRIX4& m = owner.GetCurrentMatrix();
    position = m.GetTranslation();
    // The angle of the z row in the xz plane: a forward of (0, 0, 1) gives 0 and (1, 0, 0) gives
    // pi/2.
    yaw = std::atan2(m.m[2][0], m.m[2][2]);
}

void ShowAnimDataErrorOnce(bool& shown, const char* text)
{
    if (shown) return;
    // Set ahead of the call, so a report that leads back here with the same flag ends at once.
    shown = true;
    AnimActorSeam::Get().ShowDataError(text);
}

}  // namespace tvk
