// asLegIKAnimableObject.cpp: the leg-IK layer's frame: rays, body offset, legs, four-legged body
// rotation, upper-body lean and the snap to the ground.
#include "anim/asLegIKAnimableObject.h"

#include <algorithm>
#include <cmath>

#include "anim/AnimActorSeam.h"
#include "anim/IKChain.h"
#include "anim/MeshContainer.h"
#include "anim/asBaseAnimableObject.h"
#include "foundation/CRC32.h"
#include "foundation/math/QuatFunctions.h"
#include "objects/CollidableObject.h"
#include "objects/DestroyableObject.h"
#include "objects/ObjectTypes.h"

namespace {

// The collision filter of the four-legged and snap rays.
constexpr uint32_t kBodyRayFilter = 0x008601C6;
// The IK weight fades at 1 a second, the body weight at 200.
constexpr float kIkFadeSpeed = 1.0f;
constexpr float kBodyFadeSpeed = 200.0f;
// The body turns by at most 30 degrees a second.
constexpr float kMaxBodyTurnSpeed = 0.5235988f;
// Divides an arcsine to turn an angle of up to a quarter turn into a fraction from 0 to 1.
constexpr float kHalfPi = 1.5707964f;
// The upper body leans back further than forward.
constexpr float kLeanBack = -1.2f;
constexpr float kLeanForward = 0.6f;

// Moves the value towards the target by at most the step and stops exactly on it: from 0 towards 1
// with step 0.3 gives 0.3, 0.6, 0.9, 1. The step must not be negative, or the value would move
// away.
float Approach(float value, float target, float step)
{
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

// Gives null for a null owner or one that is not collidable; the rays then exclude nothing.
const CollidableObject* Excluded(GeometricObject* owner) { return dynamic_cast<const CollidableObject*>(owner); }

uint32_t PinePos()
{
    static const uint32_t kPinePos = CalcStringCRC32("pine_pos");
    return kPinePos;
}

}  // namespace

asLegIKAnimableObject::asLegIKAnimableObject(asLegIKAnimableObjectType type) : m_type(type) {}

asLegIKAnimableObject::~asLegIKAnimableObject()
{
    // The layer owns its leg chains.
    for (IKLegChainStruct* leg : m_legs) delete leg;
    m_legs.Clear();
}

asAbstractAnimableObject* asLegIKAnimableObject::GetComponent(const char* name)
{
    if (tvk::IsComponentName(name, "IK")) return this;
    return asCombinedAnimableObject::GetComponent(name);
}

const CollidableObject* asLegIKAnimableObject::ExcludedOwner()
{
    // The base pointer tells whether a frame is running; the cached owner cannot, because null is
    // a valid result for it.
    return m_frame_base ? m_frame_excluded : Excluded(GetOwner());
}

asBaseAnimableObject* asLegIKAnimableObject::Base()
{
    return m_frame_base ? m_frame_base : GetBaseAnimableObject();
}

// Gives the node index of a bone, or -1 when the bone is unset, unknown or beyond the pose's node
// count. Callers must test for a negative result before using Abs or the pose arrays.
int32_t asLegIKAnimableObject::Index(uint32_t crc)
{
    asBaseAnimableObject* base = Base();
    if (!base || crc == tvk::kNone32 || !base->GetMeshContainer()) return -1;
    return m_frame_indices.Get(crc, [base](uint32_t key) {
        const int32_t index = base->GetMeshContainer()->GetIndex(key);
        return index < base->GetNodeCountOfPose() ? index : -1;
    });
}

// Needs a pose owner and an index that Index returned as 0 or more; neither is checked here.
VECTOR3 asLegIKAnimableObject::Abs(int32_t index)
{
    VECTOR3* positions = nullptr;
    Base()->GetArrays(&positions, nullptr, nullptr, nullptr, nullptr);
    return positions[index];
}

void asLegIKAnimableObject::ShiftPose(const VECTOR3& shift) { Base()->MovePose(shift); }

// Places a pair of vertical rays at the origin for bones that cannot be found, so that both ray
// slots are still set.
void asLegIKAnimableObject::SetOriginRays(int32_t first, float up, float down)
{
    const CollidableObject* excluded = ExcludedOwner();
    for (int32_t ray : {first, first + 1})
        m_rays.SetRay(ray, VECTOR3(0.0f, up, 0.0f), VECTOR3(0.0f, -down, 0.0f), kBodyRayFilter, false, excluded);
}

int32_t asLegIKAnimableObject::FirstSnapRay() const
{
    // The slots are the legs first, then two body rays for the four-legged type, then two snap
    // rays. With four legs on a four-legged body, the legs use 0 to 3, the body 4 and 5, and the
    // snap starts at 6.
    return m_legs.GetCount() + (m_type == LEG_IK_FOUR_LEGGED ? 2 : 0);
}

// Places the leg and body rays, updates them together and then reads the legs' results. The order
// matters: reading before the update would not see the rays just placed.
void asLegIKAnimableObject::Initialize(bool keepSource)
{
    if (!keepSource) asCombinedAnimableObject::Initialize(false);
    for (IKLegChainStruct* leg : m_legs) leg->Reset();
    for (int i = 0; i < m_legs.GetCount(); ++i) m_legs[i]->SetGroundRay(0.0f, m_rays, i);
    Rotate4LeggedRaycast(0.0f);
    m_rays.Update(0.0f, true);
    for (int i = 0; i < m_legs.GetCount(); ++i) m_legs[i]->ReadGroundRay(0.0f, m_rays, i);
}

void asLegIKAnimableObject::Update(float dt, VECTOR3** absPositions, QUAT** absRotations, VECTOR3** relPositions,
                                   QUAT** relRotations, uint8_t** computed, bool* valid)
{
    asCombinedAnimableObject::Update(dt, absPositions, absRotations, relPositions, relRotations, computed, valid);
    // Cleared before the early returns, so SnapOwnerToGround cannot reuse the previous frame's
    // offset.
    m_snap_offset = 0.0f;
    // The corrections run on this stored step and not on dt. It is zeroed only at the end of a
    // full pass, so the early returns leave it as it is.
    const float step = m_time_step;
    GeometricObject* owner = GetOwner();
    const auto* destroyable = dynamic_cast<const DestroyableObject*>(owner);
    // A destroyed owner, or active third-person combat, keeps the source's pose without any
    // correction.
    if ((destroyable && destroyable->GetDestroyed()) || tvk::AnimActorSeam::Get().IsThirdPersonCombatActive()) return;

    // With a step of 0.02 the IK weight changes by 0.02, so a full fade takes 50 steps, while the
    // body weight may change by 4 and arrives at once.
    m_ik_weight = Approach(m_ik_weight, m_ik_enabled ? 1.0f : 0.0f, kIkFadeSpeed * step);
    m_body_weight = Approach(m_body_weight, m_body_enabled ? 1.0f : 0.0f, kBodyFadeSpeed * step);

    asBaseAnimableObject* base = GetBaseAnimableObject();
    if (!base || !base->GetMeshContainer()) return;
    // The bone lookups below reach the pose owner directly, not down the chain, until the update
    // returns.
    // Within the frame neither the container nor the owner changes: each bone is looked up and
    // the owner's collidable form found once.
    m_frame_base = base;
    m_frame_indices.Start();
    m_frame_excluded = Excluded(owner);
    // The legs exclude the pose owner's own owner, which can differ from this layer's; the cast is
    // repeated only when it does.
    const CollidableObject* legsExcluded = base->GetOwner() == owner ? m_frame_excluded : Excluded(base->GetOwner());
    for (IKLegChainStruct* leg : m_legs) leg->StartFrame(base, legsExcluded);
    // The destructor ends the frame on whichever path the function returns, so no lookup made
    // later uses this frame's base pointer or cached indices.
    struct ClearOnReturn {
        asLegIKAnimableObject& layer;
        ~ClearOnReturn()
        {
            layer.m_frame_base = nullptr;
            layer.m_frame_indices.Stop();
            for (IKLegChainStruct* leg : layer.m_legs) leg->StopFrame();
        }
    } clearOnReturn{*this};
    // The relative parts are read below, and every edit below keeps them in step with the absolute
    // ones. When the layers below left them in step, any node left out of date is computed, the
    // relative rotations are made unit, and only the legs, which the turns below compute again from
    // their relative parts, are converted as the whole pose is otherwise.
    if (!valid || !*valid) {
        // A null flag pointer counts as out of step too, since the source then could not report
        // its state.
        base->ComputeRelFromAbs(true);
    } else {
        base->ComputeAbsFromRel(false);
        base->NormalizeRelativeRotations();
        for (IKLegChainStruct* leg : m_legs) base->ComputeRelFromAbsBelow(Index(leg->TopBone()));
    }
    // Measured before any correction moves a bone: these are the animated heights that
    // SnapToGround restores at the end.
    SnapToGroundGetYPositions(step);

    QUAT* rotations = nullptr;
    base->GetArrays(nullptr, &rotations, nullptr, nullptr, nullptr);
    for (IKLegChainStruct* leg : m_legs) {
        leg->m_weight = m_ik_weight;
        leg->MeasureFootHeight();
        const int32_t foot = Index(leg->m_foot);
        // Kept now because the turns below overwrite the rotation array in place.
        if (foot >= 0) leg->m_animated_foot_rotation = rotations[foot];
    }
    if (m_type == LEG_IK_FOUR_LEGGED) Rotate4Legged(step);
    // Follows the four-legged turn, so the snap rays start from the turned bones.
    SnapToGroundRaycast(step);

    for (int i = 0; i < m_legs.GetCount(); ++i) m_legs[i]->SetGroundRay(step, m_rays, i);
    // One update serves the legs, body and snap rays, so it must come after they have been placed
    // and before the legs read their results.
    m_rays.Update(step, false);
    for (int i = 0; i < m_legs.GetCount(); ++i) m_legs[i]->ReadGroundRay(step, m_rays, i);

    // Only downward corrections move the body: a leg that would need it higher is bent instead.
    float bodyTarget = 0.0f;
    for (IKLegChainStruct* leg : m_legs) {
        float legOffset = 0.0f, footOffset = 0.0f;
        leg->ComputeBodyOffset(step, &legOffset);
        leg->ComputeFootOffset(&footOffset);
        // Starting from 0, the lowest sum wins: legs needing -0.1, 0.05 and -0.25 give a target of
        // -0.25, and if none is negative the target stays 0.
        if (leg->m_use_for_body && legOffset + footOffset < bodyTarget) bodyTarget = legOffset + footOffset;
    }
    // The offset follows its target at a limited speed, so a step in the ground does not jerk the
    // body.
    m_body_offset = Approach(m_body_offset, bodyTarget, m_pelvis_error_change_speed * step);
    // The shift carries the feet along with the body, so it comes before the legs are solved.
    ShiftPose(VECTOR3(0.0f, m_body_weight * m_body_offset, 0.0f));

    // Each turn below recomputes the absolute parts it moved.
    for (IKLegChainStruct* leg : m_legs) {
        leg->LimitTargetDistance();
        leg->Solve(step);
        leg->RotateFoot();
    }
    base->ComputeAbsFromRel(true);
    if (m_type == LEG_IK_UPPER_BODY) RotateUpperBody(step);
    SnapToGround(step);
    // The stored time is used up; another pass before it is set again makes no timed progress.
    m_time_step = 0.0f;
}

void asLegIKAnimableObject::RotateUpperBody(float dt)
{
    // A lean follows the legs' ground: without legs there is nothing to lean by.
    if (m_legs.GetCount() == 0) return;
    const int32_t pine = Index(PinePos()), pelvis = Index(m_pelvis);
    if (pine < 0 || pelvis < 0) return;
    VECTOR3 N(0.0f, 0.0f, 0.0f);
    for (IKLegChainStruct* leg : m_legs) N = N + leg->m_smoothed_normal;
    // The mean of the legs' smoothed ground normals; its length does not matter, because only a
    // ratio is used below.
    N = N / float(m_legs.GetCount());
    QUAT* rotations = nullptr;
    asBaseAnimableObject* base = Base();
    base->GetArrays(nullptr, &rotations, nullptr, nullptr, nullptr);
    // The parts of the normal along the z and y axes of the "pine_pos" bone: the tilt in that
    // plane, with sideways slope ignored.
    const float e = mtDot(N, rotations[pine] * VECTOR3_ZAxis), m = mtDot(N, rotations[pine] * VECTOR3_YAxis);
    const float length = std::sqrt(e * e + m * m);
    // The tilt as a fraction of a quarter turn. A slope of 30 degrees gives a ratio of 0.5 and a =
    // 1/3, so the target is -0.4 for negative e and 0.2 otherwise. The zero test avoids a division
    // by zero, and the minimum keeps rounding from pushing the arcsine out of its range.
    const float a = length == 0.0f ? 0.0f : std::asin(std::min(std::fabs(e) / length, 1.0f)) / kHalfPi;
    const float target = e < 0.0f ? a * kLeanBack : a * kLeanForward;
    const float s = dt * kMaxBodyTurnSpeed;
    // Clamping around the previous angle limits the turn speed: a step of 0.1 allows about 0.052
    // radians.
    m_body_angle = std::clamp(target, m_body_angle - s, m_body_angle + s);
    base->RotateBoneOnly(pelvis, rotations[pelvis] * VECTOR3_YAxis, m_body_angle);
    base->ComputeAbsFromRel(false);
}

// Places the front and rear body rays and reads their smoothed ground points. False means the
// feature is off or a bone is missing, and the ground points then keep their old values.
// Initialize also calls it, outside a frame.
bool asLegIKAnimableObject::Rotate4LeggedRaycast(float /*dt*/)
{
    if (!m_four_legged) return false;
    const int32_t n = m_legs.GetCount();
    const int32_t front = Index(m_front_ray_bone), rear = Index(m_rear_ray_bone), centre = Index(m_rotation_centre);
    const CollidableObject* excluded = ExcludedOwner();
    if (front < 0 || rear < 0) {
        SetOriginRays(n, m_four_legged_ray_up, m_four_legged_ray_down);
        tvk::ShowAnimDataErrorOnce(m_error_shown, "IK: Zle zadane kosti na quadrupped rotate");
        return false;
    }
    const VECTOR3 F = Abs(front), R = Abs(rear);
    const float centreY = centre >= 0 ? Abs(centre).y : 0.0f;
    m_rays.SetRay(n, F + VECTOR3(0.0f, m_four_legged_ray_up, 0.0f), F - VECTOR3(0.0f, m_four_legged_ray_down, 0.0f),
                  kBodyRayFilter, false, excluded);
    m_rays.SetRay(n + 1, R + VECTOR3(0.0f, m_four_legged_ray_up, 0.0f),
                  R - VECTOR3(0.0f, m_four_legged_ray_down, 0.0f), kBodyRayFilter, false, excluded);
    // Read before this frame's update of the rays, which Update runs later.
    m_front_ground = m_rays.GetSmoothedPosition(n, VECTOR3(F.x, centreY, F.z));
    m_rear_ground = m_rays.GetSmoothedPosition(n + 1, VECTOR3(R.x, centreY, R.z));
    return true;
}

void asLegIKAnimableObject::Rotate4Legged(float dt)
{
    if (!m_four_legged) return;
    if (!Rotate4LeggedRaycast(dt)) return;
    const VECTOR3 along = m_front_ground - m_rear_ground;
    const VECTOR3 v =
        Normalize(VECTOR3(mtLength(along), along.y, 0.0f));
    // The arccosine has no sign, so the next line takes it from which end is higher: negative when
    // the rear ground is above the front. The clamp keeps rounding from producing a NaN.
    float angle = std::acos(std::clamp(v.x, -1.0f, 1.0f));
    if (m_rear_ground.y > m_front_ground.y) angle = -angle;
    angle *= m_rotation_amount_mod;
    const float s = dt * kMaxBodyTurnSpeed * m_max_angle_change_mod;
    angle = m_body_weight * std::clamp(angle, m_body_angle - s, m_body_angle + s);
    m_body_angle = angle;

    // Only the centre needs a test below; the raycast has already returned false for a missing
    // front bone.
    const int32_t centre = Index(m_rotation_centre), front = Index(m_front_ray_bone);
    if (centre < 0) {
        tvk::ShowAnimDataErrorOnce(m_error_shown, "IK: Zle zadany pelvis pre quadruppedrorate");
        return;
    }
    asBaseAnimableObject* base = Base();
    QUAT* rotations = nullptr;
    base->GetArrays(nullptr, &rotations, nullptr, nullptr, nullptr);
    const VECTOR3 axis = rotations[centre] * VECTOR3_YAxis;
    const VECTOR3 arm = Abs(centre) - Abs(front);
    // Moves the turn's pivot from the centre C to the front bone F. With arm = C - F, a front bone
    // hanging below the centre lands at C - R*arm after the turn R, and adding R*arm - arm brings
    // it back to C - arm = F.
    const VECTOR3 shift = QUAT(axis, angle) * arm - arm;
    base->RotateBone(centre, axis, angle);
    base->ComputeAbsFromRel(true);
    ShiftPose(shift);
    for (IKLegChainStruct* leg : m_legs) {
        const int32_t start = leg->m_bones.GetCount() > 0 ? Index(leg->m_bones[0]) : -1;
        if (start < 0) continue;
        // The first bone of each leg is turned back by the same angle about the same axis, so the
        // legs do not tilt with the body.
        base->RotateBone(start, axis, -angle);
        base->ComputeAbsFromRel(false);
    }
}

// Stores how high the two snap bones stand above "pine_pos" in the animated pose. If a bone is
// missing, the stored heights are left alone.
void asLegIKAnimableObject::SnapToGroundGetYPositions(float /*dt*/)
{
    const int32_t b1 = Index(m_snap_bone1), b2 = Index(m_snap_bone2), pine = Index(PinePos());
    if (b1 < 0 || b2 < 0 || pine < 0) return;
    m_snap_height1 = Abs(b1).y - Abs(pine).y;
    m_snap_height2 = Abs(b2).y - Abs(pine).y;
}

bool asLegIKAnimableObject::SnapToGroundRaycast(float /*dt*/)
{
    // Snapping is optional: without both bones set, no rays are placed and no error is shown.
    if (m_snap_bone1 == tvk::kNone32 || m_snap_bone2 == tvk::kNone32) return false;
    const int32_t first = FirstSnapRay();
    const int32_t b1 = Index(m_snap_bone1), b2 = Index(m_snap_bone2), pine = Index(PinePos());
    const CollidableObject* excluded = ExcludedOwner();
    if (b1 < 0 || b2 < 0) {
        SetOriginRays(first, m_snap_ray_up, m_snap_ray_down);
        tvk::ShowAnimDataErrorOnce(m_error_shown, "IK: Zle zadane kosti na Snap To Ground");
        return false;
    }
    // Without "pine_pos" a height of 0 stands in for its own.
    const float pineY = pine >= 0 ? Abs(pine).y : 0.0f;
    const int32_t bones[2] = {b1, b2};
    VECTOR3* vectors[2] = {&m_snap_vector1, &m_snap_vector2};
    for (int k = 0; k < 2; ++k) {
        // Each stored vector runs from the smoothed ground point to the bone, so its y is the
        // bone's present height above the ground.
        const VECTOR3 B = Abs(bones[k]);
        m_rays.SetRay(first + k, B + VECTOR3(0.0f, m_snap_ray_up, 0.0f), B - VECTOR3(0.0f, m_snap_ray_down, 0.0f),
                      kBodyRayFilter, false, excluded);
        *vectors[k] = B - m_rays.GetSmoothedPosition(first + k, VECTOR3(B.x, pineY, B.z));
    }
    return true;
}

bool asLegIKAnimableObject::SnapToGround(float /*dt*/)
{
    if (tvk::AnimActorSeam::Get().IsThirdPersonCombatActive()) return false;
    if (Index(m_snap_bone1) < 0 || Index(m_snap_bone2) < 0) return false;
    // The mean of animated height minus present height above ground. Animated heights of 0.10 and
    // 0.12 against present ones of 0.15 and 0.13 give (-0.01 - 0.05) / 2 = -0.03, so the pose is
    // lowered by 0.03. Being a mean, it can leave each bone slightly off.
    const float offset = ((m_snap_height2 - m_snap_vector2.y) + (m_snap_height1 - m_snap_vector1.y)) / 2.0f;
    m_snap_offset = offset;
    ShiftPose(VECTOR3(0.0f, offset, 0.0f));
    return true;
}

// Moves the owner itself by the offset of the last Update, for animals only. The offset is not
// cleared here, so call this at most once per Update; after a pass without a snap it is 0 and the
// position stays the same.
void asLegIKAnimableObject::SnapOwnerToGround()
{
    GeometricObject* owner = GetOwner();
    if (!owner || owner->GetType() != OT_ANIMAL) return;
    tvk::AnimActorSeam::Get().SetPosition(*owner, owner->GetPosition() + VECTOR3(0.0f, m_snap_offset, 0.0f), true);
}
