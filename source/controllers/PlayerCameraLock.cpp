/*
 * Points the view at a locked object, either through a running camera lerp or by writing the
 * angles itself. `SetTarget` stores the object's id and may start the lerp; `AdvanceTime` then
 * asks `GetAimDirection` for a fresh direction each step. When there is no direction, the view
 * stays as it is.
 */
#include "controllers/PlayerCameraLock.h"

#include "actors/BaseActor.h"
#include "controllers/PlayerCameraHost.h"
#include "controllers/PlayerCameraLerp.h"
#include "foundation/math/Angles.h"
#include "objects/ObjectTypes.h"
#include "objects/TransformObject.h"

void csPlayerCameraLock::Initialize(tvk::PlayerCameraHost* player)
{
    m_player = player;
    m_target_id = kNoTarget;
}

BaseObject* csPlayerCameraLock::GetTarget() const
{
    return m_target_id == kNoTarget ? nullptr : BaseObject::GetObjectFromID(m_target_id);
}

void csPlayerCameraLock::SetTarget(BaseObject* object, float time)
{
    if (!m_player) return;
    // Stored before the direction is asked for, because `GetAimDirection` finds its target through
    // this id.
    m_target_id = object ? object->GetID() : kNoTarget;
    if (!object || time == 0.0f) return;
    VECTOR3 direction;
    if (!GetAimDirection(direction)) return;
    if (csPlayerCameraLerp* lerp = m_player->GetCameraLerp()) lerp->Start(direction, time, true);
}

bool csPlayerCameraLock::GetAimDirection(VECTOR3& out)
{
    BaseObject* target = GetTarget();
    if (!m_player || !target) return false;
    const VECTOR3 eye = m_player->GetEyePosition();
    VECTOR3 point;
    const uint32_t type = target->GetType();
    auto* actor = type == OT_ACTOR || type == OT_ANIMAL ? dynamic_cast<BaseActor*>(target) : nullptr;
    if (actor) {
        point = actor->GetLockAimPos();
    } else if (const auto* placed = dynamic_cast<const TransformObject*>(target)) {
        point = placed->GetPosition();
    } else {
        return false;
    }
    const VECTOR3 way = point - eye;
    // Written as a negated comparison so that a NaN distance fails too; `out` is only written on
    // success.
    if (!(mtLengthSq(way) > kMinAimDistanceSq)) return false;
    out = Normalize(way);
    return true;
}

void csPlayerCameraLock::AdvanceTime(float)
{
    VECTOR3 direction;
    if (!GetAimDirection(direction)) return;
    csPlayerCameraLerp* lerp = m_player->GetCameraLerp();
    // While the lerp runs it alone writes the view, so only its target is moved here.
    if (lerp && lerp->IsActive()) {
        lerp->SetTargetDirection(direction);
        return;
    }
    // Starts from the present angles so that the roll is kept.
    VECTOR3 rotation = m_player->GetCameraRotation();
    rotation.x = mtGetPitchFromDirVector(direction);
    rotation.y = mtGetYawFromDirVector(direction);
    m_player->SetCameraRotation(rotation);
    m_player->ApplyCameraRotation(0.0f, 0.0f);
    m_player->UpdateCamera();
}
