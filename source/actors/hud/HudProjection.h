// HudProjection.h: where the HUD points at an object in the world (the centre of its bounding box
// for a clip object, else its position) and how that point lands on the screen. Main thread.
#pragma once

#include <cmath>

#include "foundation/math/Transform.h"
#include "foundation/math/Vector.h"
#include "objects/ClipObject.h"
#include "objects/ObjectTypes.h"
#include "objects/TransformObject.h"

namespace tvk::hud {

// The screen is a little narrower than the projection: points this far from the centre sit on
// the HUD's edge.
inline constexpr float kScreenScale = 1.1904762f;

// The object's bounding box; null when it has none (not a clip object, or the empty box a clip
// object has before anything sized it).
inline const BOUNDING_VOLUME* BoxOf(BaseObject* object)
{
    auto* clip = object ? static_cast<ClipObject*>(object->DynamicCast(OT_CLIP_OBJECT)) : nullptr;
    const BOUNDING_VOLUME* box = clip ? clip->GetBoundingVolume() : nullptr;
    if (!box || (box->min.x == box->max.x && box->min.y == box->max.y && box->min.z == box->max.z)) return nullptr;
    return box;
}

inline VECTOR3 TargetPoint(TransformObject* object)
{
    if (const BOUNDING_VOLUME* box = BoxOf(object)) return box->GetPivot();
    return object ? object->GetPosition() : VECTOR3(0.0f, 0.0f, 0.0f);
}

// The point through the view-projection as x and y of the projection (-1..1 on screen), divided by
// |w| so that a point behind the camera keeps its side; `w` comes back too, kept at least this far
// from 0 (a point in the camera's plane has no projection of its own).
inline constexpr float kMinProjectionW = 0.001f;
inline VECTOR2 ProjectPoint(const MATRIX4& viewProj, const VECTOR3& point, float& w)
{
    VECTOR3 projected;
    w = 0.0f;
    mtTransform4(viewProj, point, projected, w);
    if (std::fabs(w) < kMinProjectionW) w = w < 0.0f ? -kMinProjectionW : kMinProjectionW;
    return VECTOR2(projected.x / std::fabs(w), projected.y / std::fabs(w));
}

}  // namespace tvk::hud
