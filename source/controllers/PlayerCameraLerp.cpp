/*
 * Turns the view by blending two rotations according to the time left. `Start` captures both ends
 * and sets the clock, `SetTargetDirection` may replace the far end in mid-turn, and `AdvanceTime`
 * writes the blended angles back through the host. The angles become quaternions for the blend and
 * angles again for the host.
 */
#include "controllers/PlayerCameraLerp.h"

#include <algorithm>
#include <cmath>

#include "controllers/PlayerCameraHost.h"
#include "controllers/PlayerCameraScreenAim.h"
#include "foundation/math/Basis.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/QuatFunctions.h"
#include "foundation/math/QuatInterpolation.h"

QUAT csPlayerCameraLerp::RotationOfAngles(const VECTOR3& angles)
{
    MATRIX4 matrix;
    matrix.SetRotation(angles);
    QUAT rotation;
    mtMatrixToQuat(matrix, rotation);
    return rotation;
}

VECTOR3 csPlayerCameraLerp::AnglesOfRotation(const QUAT& rotation)
{
    MATRIX4 matrix;
    mtQuatToMatrix(rotation, matrix);
    VECTOR3 angles;
    matrix.GetRotation(angles);
    return angles;
}

bool csPlayerCameraLerp::RotationFacing(const VECTOR3& direction, QUAT& out)
{
    const float length_sq = mtLengthSq(direction);
    // Rejects zero, NaN and a square that overflows to infinity; `out` is then left untouched.
    if (!std::isfinite(length_sq) || !(length_sq > 0.0f)) return false;
    VECTOR3 forward, right, up;
    BuildOrthonormalBasis(direction, forward, right, up);
    mtMatrixToQuat(MATRIX4(right, up, forward, VECTOR3(0.0f, 0.0f, 0.0f)), out);
    return true;
}

void csPlayerCameraLerp::Initialize(tvk::PlayerCameraHost* player)
{
    Reset();
    m_player = player;
}

void csPlayerCameraLerp::Reset()
{
    m_time_left = m_duration = 0.0f;
    m_fade_offset = false;
}

void csPlayerCameraLerp::Start(const VECTOR3& direction, float time, bool fade_offset)
{
    m_time_left = m_duration = time;
    if (time == 0.0f || !m_player) return;
    m_start = RotationOfAngles(m_player->GetCameraRotation());
    // Set first, so a direction that `RotationFacing` rejects leaves the view standing instead of
    // turning it to an earlier turn's target.
    m_target = m_start;
    SetTargetDirection(direction);
    m_fade_offset = fade_offset;
    const csPlayerCameraScreenAim* aim = m_player->GetCameraScreenAim();
    m_saved_offset = aim ? aim->GetCameraAimRotOffset() : VECTOR3(0.0f, 0.0f, 0.0f);
}

void csPlayerCameraLerp::SetTargetDirection(const VECTOR3& direction)
{
    QUAT facing;
    if (RotationFacing(direction, facing)) m_target = facing;
}

void csPlayerCameraLerp::AdvanceTime(float dt)
{
    if (!IsActive()) return;
    m_time_left = std::max(0.0f, m_time_left - dt);
    // `Start` sets both times together, so an active turn has a duration above 0 to divide by.
    const float d = m_time_left / m_duration;
    // Halfway, d = 0.5 gives w = 1 - 0.125 * 2.5 = 0.6875.
    const float w = 1.0f - d * d * d * (4.0f - 3.0f * d);
    QUAT blended;
    mtSlerp(blended, m_start, m_target, w);
    m_player->SetCameraRotation(AnglesOfRotation(blended));
    // Scaled from the saved offset, not the present one, so the steps do not compound.
    if (m_fade_offset)
        if (csPlayerCameraScreenAim* aim = m_player->GetCameraScreenAim()) aim->SetCameraAimRotOffset(m_saved_offset * (1.0f - w));
    m_player->ApplyCameraRotation(0.0f, 0.0f);
    m_player->UpdateCamera();
}
