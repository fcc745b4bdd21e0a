#include "weapons/wsAnimatedCamera.h"

#include "foundation/math/QuatFunctions.h"

MATRIX4 wsAnimatedCameraMatrix(const MATRIX4& root, const VECTOR3& pin_position, const QUAT& pin_rotation,
                               const MATRIX4& view, bool pinned_eyes)
{
    QUAT root_rotation, view_rotation, local, oriented;
    mtMatrixToQuat(root, root_rotation);
    mtMatrixToQuat(view, view_rotation);
    const QUAT root_inverse(-root_rotation.x, -root_rotation.y, -root_rotation.z, root_rotation.w);
    // The world pin is its turn in the hands' frame followed by the root's: undoing the root last
    // leaves that turn, which then applies before the view's. (Undone first, the turn would act
    // about world axes: a nod of the clip became a roll for a player facing east.)
    mtQuatMultiply(local, pin_rotation, root_inverse);
    mtQuatMultiply(oriented, local, view_rotation);
    MATRIX4 placed;
    mtMatrixFromAffineParts(placed, pinned_eyes ? pin_position : view.GetTranslation(), oriented);
    return placed;
}
