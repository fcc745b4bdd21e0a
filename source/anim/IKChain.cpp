// IKChain.cpp: the two-bone solver and the legs' per-frame steps.
#include "anim/IKChain.h"

#include <algorithm>
#include <cmath>

#include "anim/AnimActorSeam.h"
#include "anim/MeshContainer.h"
#include "anim/asBaseAnimableObject.h"
#include "foundation/math/DirectionTurns.h"
#include "objects/CollidableObject.h"
#include "physics/PhyRaycastBatch.h"

namespace {

// How far of a chain's reach the solver lets the target be: a straight leg has no knee direction.
constexpr float kMaxReach = 0.99f;
// Below this a length counts as zero: no direction can be taken from it.
constexpr float kIkTiny = 1e-6f;

const CollidableObject* RayExcluded(asBaseAnimableObject* object)
{
    return object ? dynamic_cast<const CollidableObject*>(object->GetOwner()) : nullptr;
}

// The turn from one direction to another, given the product of their lengths; parallel directions
// turn nothing.
QUAT TurnOrNone(const VECTOR3& from, const VECTOR3& to, float lengths)
{
    const QUAT turn = mtDirectionTurnQuat(from, to, lengths);
    if (turn.x == 0.0f && turn.y == 0.0f && turn.z == 0.0f) return QUAT(0.0f, 0.0f, 0.0f, 1.0f);
    return turn;
}

QUAT TurnOrNone(const VECTOR3& from, const VECTOR3& to)
{
    return TurnOrNone(from, to, std::sqrt(mtDot(from, from) * mtDot(to, to)));
}

}  // namespace

// ---- IKChainStruct ------------------------------------------------------------------------------

int32_t IKChainStruct::Index(uint32_t crc) const
{
    if (!m_object || crc == tvk::kNone32) return -1;
    return m_indices.Get(crc, [this](uint32_t key) {
        MeshContainer* container = m_object->GetMeshContainer();
        if (!container) return -1;
        const int32_t index = container->GetIndex(key);
        return index < m_object->GetNodeCountOfPose() ? index : -1;
    });
}

const CollidableObject* IKChainStruct::RayExcluded() const
{
    return m_excluded_known ? m_excluded : ::RayExcluded(m_object);
}

int32_t IKChainStruct::NeedIndex(uint32_t crc, const char* error)
{
    const int32_t index = Index(crc);
    if (index < 0) tvk::ShowAnimDataErrorOnce(m_error_shown, error);
    return index;
}

VECTOR3 IKChainStruct::AbsPosition(int32_t index) const
{
    VECTOR3* positions = nullptr;
    m_object->GetArrays(&positions, nullptr, nullptr, nullptr, nullptr);
    return positions[index];
}

QUAT IKChainStruct::AbsRotation(int32_t index) const
{
    QUAT* rotations = nullptr;
    m_object->GetArrays(nullptr, &rotations, nullptr, nullptr, nullptr);
    return rotations[index];
}

void IKChainStruct::Solve(float /*dt*/)
{
    if (m_analytical) SolveAnalytical();
}

void IKChainStruct::SolveAnalytical()
{
    if (m_bones.GetCount() != 2 || !m_object || !m_object->GetMeshContainer()) return;
    const int32_t start = NeedIndex(m_bones[0], "IK: Zle zadany nazov start kosti");
    if (start < 0) return;
    const int32_t middle = NeedIndex(m_bones[1], "IK: Zle zadany nazov middle kosti");
    if (middle < 0) return;
    const int32_t effector = NeedIndex(m_effector, "IK: Zle zadany nazov effector kosti");
    if (effector < 0) return;

    VECTOR3* positions = nullptr;
    m_object->GetArrays(&positions, nullptr, nullptr, nullptr, nullptr);
    const VECTOR3 S = positions[start], M = positions[middle], E = positions[effector];
    const float a = mtDistance(M, S), b = mtDistance(E, M);
    VECTOR3 T = E + (m_target - E) * m_weight;
    m_target = T;
    float d = mtDistance(T, S);
    // A target at the start bone or a bone without length gives no direction to solve along.
    if (a < kIkTiny || b < kIkTiny || d < kIkTiny) return;
    if (d > kMaxReach * (a + b)) {
        T = S + Normalize(T - S) * (kMaxReach * (a + b));
        d = mtDistance(T, S);
    }

    const VECTOR3 bendNormal = Normalize(CrossProduct(M - S, E - S));
    const QUAT toTarget = mtDirectionTurnQuat(E - S, T - S);
    const VECTOR3 n = toTarget * bendNormal;
    if (n.x == 0.0f && n.y == 1.0f && n.z == 0.0f) return;

    const float x = (a * a - b * b + d * d) / (2.0f * d);
    const float h2 = a * a - x * x;
    if (h2 <= 0.0f) return;
    // The knee's turn off the reach by theta (0..pi/2), from its cosine |x| / a and sine
    // sqrt(h2) / a through the half-angle forms, no trigonometry.
    const float halfCos = std::sqrt(0.5f * (1.0f + std::fabs(x) / a));
    const float halfSin = std::sqrt(h2) / (2.0f * halfCos * a);

    // The knee lies at the bone's length along the reach turned (a unit turn keeps its length d).
    const VECTOR3 reach = T - S;
    const float toKnee = a / d;
    const VECTOR3 kneePlus = S + (QUAT(n.x * halfSin, n.y * halfSin, n.z * halfSin, halfCos) * reach) * toKnee;
    // Only the sign of the bends' agreement counts: they need no normalising.
    const VECTOR3 presentBend = CrossProduct(S - M, E - M);
    const VECTOR3 plusBend = CrossProduct(S - kneePlus, T - kneePlus);
    // The other knee is only made when it is the one taken.
    const VECTOR3 K = mtDot(presentBend, plusBend) > 0.0f
                          ? kneePlus
                          : S + (QUAT(-n.x * halfSin, -n.y * halfSin, -n.z * halfSin, halfCos) * reach) * toKnee;

    // The knee lies a from the start and b from the target, and a turn keeps the lower bone's b.
    const QUAT turn1 = TurnOrNone(M - S, K - S, a * a);
    const VECTOR3 lower = turn1 * (E - M);
    const QUAT turn2 = TurnOrNone(lower, T - K, b * b);
    m_object->RotateBone(start, turn1);
    // The second turn reads only the middle bone's parts and its parent's; what lies below the
    // middle bone is computed once, after it.
    m_object->ComputeAbsAP(middle);
    m_object->RotateBone(middle, turn2);
    m_object->ComputeAbsFromRel(false);
}

// ---- IKLegChainStruct ---------------------------------------------------------------------------

bool IKLegChainStruct::EffectorPosition(VECTOR3& out)
{
    const int32_t effector = NeedIndex(m_effector, "IK: Zle zadany effector");
    if (effector < 0) return false;
    out = AbsPosition(effector);
    return true;
}

void IKLegChainStruct::Solve(float /*dt*/)
{
    ClampTargetHeight();
    SolveAnalytical();
}

void IKLegChainStruct::SetGroundRay(float /*dt*/, PhyRaycastBatch& batch, int ray)
{
    VECTOR3 E;
    if (!EffectorPosition(E)) return;
    batch.SetRay(ray, E + VECTOR3(0.0f, m_ray_up, 0.0f), E - VECTOR3(0.0f, m_ray_down, 0.0f), kLegRayFilter, true,
                 RayExcluded());
}

void IKLegChainStruct::ReadGroundRay(float /*dt*/, PhyRaycastBatch& batch, int ray)
{
    VECTOR3 E;
    if (!EffectorPosition(E)) return;
    m_ground_point = batch.GetSmoothedPosition(ray, E);
    m_ground_normal = batch.GetSmoothedNormal(ray);
}

void IKLegChainStruct::MeasureFootHeight()
{
    const int32_t effector = Index(m_effector), reference = Index(m_reference);
    if (effector < 0 || reference < 0) return;
    m_foot_height = AbsPosition(effector).y - AbsPosition(reference).y;
}

void IKLegChainStruct::ComputeBodyOffset(float dt, float* offset)
{
    const int32_t effector = Index(m_effector);
    if (effector < 0) return;
    const VECTOR3 E = AbsPosition(effector);
    const float turn = m_foot_max_rotation_speed * dt;
    if (mtDistance(m_smoothed_normal, m_ground_normal) > turn)
        m_smoothed_normal = Normalize(m_smoothed_normal + Normalize(m_ground_normal - m_smoothed_normal) * turn);
    const float s = m_max_effector_error_change * dt;
    const float u = std::clamp((E.y - m_ground_point.y) - m_foot_height, m_leg_offset - s, m_leg_offset + s);
    m_leg_offset = u;
    m_target = VECTOR3(E.x, E.y - u, E.z);
    if (offset) *offset = -u;
}

void IKLegChainStruct::ComputeFootOffset(float* offset)
{
    if (!m_object || m_foot == tvk::kNone32) return;
    const int32_t foot = NeedIndex(m_foot, "IK: Zle zadany nazov foot kosti");
    if (foot < 0) return;
    const int32_t centre = NeedIndex(m_foot_centre, "IK: Zle zadany nazov foot rotation center kosti");
    if (centre < 0) return;
    const float L = mtDistance(AbsPosition(centre), AbsPosition(foot));
    const VECTOR3 r = m_smoothed_normal * L - VECTOR3(0.0f, L, 0.0f);
    m_target = m_target + r;
    if (offset) *offset = r.y;
}

void IKLegChainStruct::LimitTargetDistance()
{
    const int32_t start = m_bones.GetCount() > 0 ? Index(m_bones[0]) : -1;
    if (start < 0) return;
    const VECTOR3 P = AbsPosition(start);
    const float d = mtDistance(m_target, P);
    if (d >= m_min_joint_target_distance || d < kIkTiny) return;
    m_target = P + (m_target - P) * (m_min_joint_target_distance / d);
}

void IKLegChainStruct::ClampTargetHeight()
{
    const int32_t reference = Index(m_reference);
    if (reference < 0) return;
    m_target.y = std::min(m_target.y, AbsPosition(reference).y + m_max_target_height);
}

void IKLegChainStruct::RotateFoot()
{
    if (!m_object || m_foot == tvk::kNone32) return;
    const int32_t foot = NeedIndex(m_foot, "IK: Zle zadany nazov kosti na rotovanie");
    if (foot < 0) return;
    const VECTOR3 animated = m_animated_foot_rotation * VECTOR3_ZAxis;
    const VECTOR3 present = AbsRotation(foot) * VECTOR3_ZAxis;
    // Back to the animated direction (the inverse of the turn to the present one), then up to the
    // ground's normal.
    const QUAT back = TurnOrNone(animated, present);
    m_object->RotateBone(foot, QUAT(-back.x, -back.y, -back.z, back.w));
    m_object->ComputeAbsAP(foot);
    m_object->RotateBone(foot, TurnOrNone(VECTOR3_YAxis, m_smoothed_normal));
    m_object->ComputeAbsFromRel(false);
}

void IKLegChainStruct::Reset()
{
    m_animated_foot_rotation = QUAT(0.0f, 0.0f, 0.0f, 1.0f);
    m_leg_offset = 0.0f;
    m_foot_height = 0.0f;
}

// ---- IKDoubleLegChainStruct ---------------------------------------------------------------------

IKDoubleLegChainStruct::IKDoubleLegChainStruct() : m_top(std::make_unique<IKLegChainStruct>()) {}

IKDoubleLegChainStruct::~IKDoubleLegChainStruct() = default;

void IKDoubleLegChainStruct::SetBones(uint32_t topStart, uint32_t topMiddle, uint32_t topEffector,
                                      uint32_t bottomStart, uint32_t bottomMiddle, uint32_t bottomEffector,
                                      uint32_t foot)
{
    m_top->m_bones.Clear();
    m_top->m_bones.Add(topStart);
    m_top->m_bones.Add(topMiddle);
    m_top->m_effector = topEffector;
    m_bones.Clear();
    m_bones.Add(bottomStart);
    m_bones.Add(bottomMiddle);
    m_effector = bottomEffector;
    m_foot = foot;
}

void IKDoubleLegChainStruct::SetAnimableObject(asBaseAnimableObject* object)
{
    IKLegChainStruct::SetAnimableObject(object);
    m_top->SetAnimableObject(object);
}

void IKDoubleLegChainStruct::StartFrame(const asBaseAnimableObject* base, const CollidableObject* excluded)
{
    IKLegChainStruct::StartFrame(base, excluded);
    m_top->StartFrame(base, excluded);
}

void IKDoubleLegChainStruct::StopFrame()
{
    IKLegChainStruct::StopFrame();
    m_top->StopFrame();
}

void IKDoubleLegChainStruct::Solve(float /*dt*/)
{
    if (!m_object) return;
    m_top->SolveAnalytical();
    SolveAnalytical();
}

void IKDoubleLegChainStruct::ComputeBodyOffset(float dt, float* offset)
{
    float own = 0.0f;
    IKLegChainStruct::ComputeBodyOffset(dt, &own);
    if (offset) *offset = own;
    // Both chains share the pose owner, so the top chain's bones are looked up here.
    const int32_t topEffector = Index(m_top->m_effector);
    if (topEffector >= 0) m_top->m_target = AbsPosition(topEffector) + VECTOR3(0.0f, own, 0.0f);
}

void IKDoubleLegChainStruct::LimitTargetDistance()
{
    const int32_t start = m_top->m_bones.GetCount() > 0 ? Index(m_top->m_bones[0]) : -1;
    if (start < 0) return;
    const VECTOR3 P = AbsPosition(start);
    const float d = mtDistance(m_target, P);
    if (d >= m_min_joint_target_distance || d < kIkTiny) return;
    const VECTOR3 moved = P + (m_target - P) * (m_min_joint_target_distance / d);
    m_top->m_target = m_top->m_target - (moved - m_target);
    m_target = moved;
}
