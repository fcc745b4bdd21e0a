// wsAnimatedCamera.h: the eyes of a first-person clip that carries the camera (a hit, a strike, a
// throw, a defence): how the hands' "pin_cam" turns and moves the player's view.
#pragma once

#include "foundation/math/Matrix4.h"
#include "foundation/math/Quaternion.h"

// The camera matrix for a view whose hands' mixer stands at `root` and whose "pin_cam" node is at
// `pin_position` turned by `pin_rotation` (both in the world, as the hands' animable object gives
// them). The pin's turn is taken relative to the hands' root, so that it turns the view in the
// view's own frame whichever way the player faces. `pinned_eyes` puts the eyes at the pin; else
// they stay where `view` has them.
MATRIX4 wsAnimatedCameraMatrix(const MATRIX4& root, const VECTOR3& pin_position, const QUAT& pin_rotation,
                               const MATRIX4& view, bool pinned_eyes);
