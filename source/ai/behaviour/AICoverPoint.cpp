// Covers: the base's bookkeeping and event answers; the placed cover's bounds, validity against an
// enemy, line-of-fire test and choice of attack position.
#include "ai/behaviour/AICoverPoint.h"

#include <cmath>
#include <new>

#include "ai/navigation/AIActionPointStages.h"
#include "foundation/RndGen.h"
#include "foundation/math/Transform.h"
#include "objects/ControllableObject.h"
#include "objects/ObjectTypes.h"
#include "physics/PhyRaycast.h"
#include "physics/PhyWorld.h"
#include "world/World.h"

namespace {

constexpr float kCoverDegToRad = 3.14159265358979f / 180.0f;
// A facing counts when within 25 degrees (cos 25 plus a small margin).
const float kCoverFacingCos = std::cos(0.4363323f) + 0.017f;
// Clears the top bit of a random draw, so the value taken modulo the candidate count is never
// negative.
constexpr uint32_t kCoverDrawMask = 0x7FFFFFFFu;

// The horizontal part of v, normalised; (0, 0, 0) when it has none.
VECTOR3 CoverFlatUnit(const VECTOR3& v)
{
    const float length_sq = v.x * v.x + v.z * v.z;
    // Written as a negated comparison so that a NaN length also gives the zero vector instead of
    // spreading through the division.
    if (!(length_sq > 0.0f)) return VECTOR3(0.0f, 0.0f, 0.0f);
    const float inverse = 1.0f / std::sqrt(length_sq);
    return VECTOR3(v.x * inverse, 0.0f, v.z * inverse);
}

}  // namespace

// ---- AICoverBase

AICoverBase::AICoverBase() { DeclareCoverBaseProperties(); }

AICoverBase::~AICoverBase() = default;

void AICoverBase::AdvanceTime(float dt)
{
    AIPointBase::AdvanceTime(dt);
    m_penalty_time -= dt;
    // The clamp must land on exactly zero, because CanUnregisterFromAdvanceTime compares the
    // penalty with 0.0f for equality.
    if (m_penalty_time < 0.0f) m_penalty_time = 0.0f;
}

EAIPointEventHandling AICoverBase::GetEventHandling(uint8_t kind)
{
    if (kind == AIPEK_ENEMY_ARC_CLOSE) return EAIPointEventHandling(m_enemy_arc_close_handling);
    if (kind == AIPEK_ENEMY_FAR) return EAIPointEventHandling(m_enemy_far_handling);
    return AIPointBase::GetEventHandling(kind);
}

void AICoverBase::SetInfluence(int8_t value, uint16_t stamp)
{
    m_influence = value;
    m_influence_stamp = stamp;
}

// Values add up only within one stamp; the first call with a new stamp replaces what an older one
// left. The sum is formed in 32 bits before limiting, so 100 plus 50 becomes 127 instead of
// wrapping to a negative int8_t.
void AICoverBase::AddInfluence(int8_t value, uint16_t stamp)
{
    if (stamp != m_influence_stamp) {
        SetInfluence(value, stamp);
        return;
    }
    int32_t sum = int32_t(m_influence) + value;
    if (sum > kInfluenceLimit) sum = kInfluenceLimit;
    if (sum < -kInfluenceLimit) sum = -kInfluenceLimit;
    m_influence = int8_t(sum);
}

void AICoverBase::SetUsefulCoverIndex(int32_t slot, int32_t cover, float distanceSq)
{
    if (slot < 0 || slot >= kUsefulCovers) return;
    m_useful_covers[slot] = cover;
    m_useful_cover_distances[slot] = distanceSq;
}

int32_t AICoverBase::GetUsefulCoverIndex(int32_t slot) const
{
    return slot >= 0 && slot < kUsefulCovers ? m_useful_covers[slot] : -1;
}

// A slot never filled also reads 0, so an index of -1 is what marks a slot as empty, not the
// distance.
float AICoverBase::GetUsefulCoverDistance(int32_t slot) const
{
    return slot >= 0 && slot < kUsefulCovers ? m_useful_cover_distances[slot] : 0.0f;
}

void AICoverBase::FillCallbackAttacksPos(const char**& names, int32_t& count)
{
    // Static storage keeps the returned pointer usable after the call; each call refills the same
    // array.
    static const char* s_names[AIActionPointStages::kPositionsPerKind];
    count = AIActionPointStages::GetAttackPosCount();
    for (int32_t i = 0; i < count; ++i) s_names[i] = AIActionPointStages::GetAttackPosDisplayName(i);
    names = s_names;
}

// ---- AICoverStatic: placement

AICoverStatic::AICoverStatic()
{
    SetType(OT_AI_COVER_STATIC);
    DeclareCoverStaticProperties();
}

AICoverStatic::~AICoverStatic() = default;

BaseObject* AICoverStatic::createNew() { return new (std::nothrow) AICoverStatic(); }

void AICoverStatic::Initialize()
{
    AICoverBase::Initialize();
    m_sub_animation = false;
}

void AICoverStatic::SetBaseMatrix(const MATRIX4& matrix)
{
    // The bounds are cached from the matrix, so each route that changes it must refresh them
    // afterwards, or CheckValidity would test the old arc.
    AICoverBase::SetBaseMatrix(matrix);
    UpdateBounds();
}

void AICoverStatic::SetCurrentMatrix(const MATRIX4& matrix)
{
    AICoverBase::SetCurrentMatrix(matrix);
    UpdateBounds();
}

int AICoverStatic::LoadPhase2()
{
    AICoverBase::LoadPhase2();
    UpdateBounds();
    return 0;
}

void AICoverStatic::SetAngle1(const float& degrees)
{
    m_bounds[0].angle = degrees;
    UpdateBounds();
}

void AICoverStatic::SetAngle2(const float& degrees)
{
    m_bounds[1].angle = degrees;
    UpdateBounds();
}

// Each edge starts at a corner 0.6 to its side and 0.2 behind the point, and runs along the facing
// turned by its own angle. A positive angle turns +z towards +x: facing (0, 1) with 30 degrees
// gives (0.5, 0.866). If the facing has no horizontal part, both directions are zero and the arc
// test rejects nothing.
void AICoverStatic::UpdateBounds()
{
    const MATRIX4& matrix = GetCurrentMatrix();
    const float side[2] = {-kBoundHalfWidth, kBoundHalfWidth};
    const VECTOR3 facing = CoverFlatUnit(GetDirection());
    for (int32_t i = 0; i < 2; ++i) {
        VECTOR3 corner;
        mtTransform(matrix, VECTOR3(side[i], 0.0f, kBoundBack), corner);
        AICoverBound& bound = m_bounds[i];
        bound.pos_x = corner.x;
        bound.pos_z = corner.z;
        // A turn about the vertical axis by the bound's angle, in the yaw sense of the engine.
        const float a = bound.angle * kCoverDegToRad;
        const float c = std::cos(a);
        const float s = std::sin(a);
        bound.dir_x = facing.x * c + facing.z * s;
        bound.dir_z = facing.z * c - facing.x * s;
    }
}

// ---- AICoverStatic: validity and line of fire

VECTOR3 AICoverStatic::HeadPoint() const
{
    VECTOR3 head = GetBaseMatrix().GetTranslation();
    // Only the height depends on the stage; the point stays above the cover's base position, not
    // its current one.
    head.y += m_stage == kCrouchStage ? kCrouchedHead : kStandingHead;
    return head;
}

VECTOR3 AICoverStatic::LineOfFirePoint(const AIAttackPosInfo& info) const
{
    VECTOR3 offset;
    mtTransform3(GetBaseMatrix(), info.line_of_fire_offset, offset);
    return offset + GetBaseMatrix().GetTranslation();
}

VECTOR3 AICoverStatic::PlacementPosition(const AIAttackPosInfo& info) const
{
    VECTOR3 offset;
    mtTransform3(GetBaseMatrix(), info.placement_offset, offset);
    // Dropping the vertical offset keeps the enter position at the cover's own height.
    offset.y = 0.0f;
    return GetBaseMatrix().GetTranslation() + offset;
}

// Tests run from cheap to costly: range, arc between the bounds, then facing. Distances stay
// squared, so with ranges 4 and 20 an enemy 3 away (9 < 16) is too close and one 21 away (441 >
// 400) too far. An early return leaves the facing and shooting masks of the previous call in
// place.
eAIPointValidity AICoverStatic::CheckValidity(const VECTOR3& enemy)
{
    const VECTOR3 p = GetPosition();
    const float dx = enemy.x - p.x;
    const float dz = enemy.z - p.z;
    const float d_sq = dx * dx + dz * dz;
    if (d_sq < m_range_inner * m_range_inner) return eAIPointValidity(AICV_TOO_CLOSE);
    if (d_sq > m_range_outer * m_range_outer) return eAIPointValidity(AICV_TOO_FAR);
    for (int32_t i = 0; i < 2; ++i) {
        const AICoverBound& b = m_bounds[i];
        // The sign of this 2D cross product tells the side of the edge; an enemy exactly on it
        // passes. For a right edge from (0.6, -0.2) along (0.5, 0.866), an enemy at (3, 5) gives
        // about -0.52 and is inside, while (5, 5) gives about 1.21 and is outside.
        const float c = b.dir_z * (enemy.x - b.pos_x) - b.dir_x * (enemy.z - b.pos_z);
        if ((i == 0 && c < 0.0f) || (i == 1 && c > 0.0f)) return eAIPointValidity(AICV_OUTSIDE_ARC);
    }
    const VECTOR3 f = CoverFlatUnit(GetBaseMatrix().GetZVector());
    auto faces = [&](const VECTOR3& from) {
        const VECTOR3 v = CoverFlatUnit(enemy - from);
        return v.x * f.x + v.z * f.z;
    };
    // Stages below the pack stages are judged by one test from the head and leave both masks
    // untouched. The threshold of about 0.923 corresponds to roughly 22.6 degrees.
    if (m_stage < kFirstPackStage)
        return eAIPointValidity(faces(HeadPoint()) >= kCoverFacingCos ? AICV_VALID : AICV_OUTSIDE_ARC);
    m_facing_positions = 0;
    for (int32_t pos = kFirstAttackPos; pos <= kLastAttackPos; ++pos) {
        if (!HasAttackPos(m_attacks, pos)) continue;
        const AIAttackPosInfo* info = AIActionPointStages::GetAttackPosInfo(m_stage, pos);
        if (info && faces(LineOfFirePoint(*info)) > kCoverFacingCos) m_facing_positions |= AttackBit(pos);
    }
    // Until RaycastShootingPositions narrows the mask, each facing position counts as able to
    // shoot.
    m_shooting_positions = m_facing_positions;
    return eAIPointValidity(m_facing_positions ? AICV_VALID : AICV_OUTSIDE_ARC);
}

namespace {

// A ray from `from` to `to` with the mask, past the players; true when it hits something.
bool CoverRayHits(const VECTOR3& from, const VECTOR3& to, uint32_t mask)
{
    PhyWorld* physics = PhyWorld::GetExisting();
    // Without a physics world nothing can block the line, so it counts as clear.
    if (!physics) return false;
    PhyRaycastInput input(from, to, mask, false, nullptr);
    if (World* world = World::GetWorld())
        for (ControllableObject* player : world->GetPlayerList())
            if (player) input.AddExcludedObject(player);
    PhyRaycastOutput output;
    physics->WorldRayCast(input, output);
    return output.hit;
}

}  // namespace

// Rebuilds the shooting mask from the facing mask, so CheckValidity has to run first for the same
// enemy. Rays go from the target to each position's line-of-fire point, and a single clear one
// means the target is not hidden.
bool AICoverStatic::RaycastShootingPositions(uint32_t mask, const VECTOR3& target)
{
    bool hidden = true;
    m_shooting_positions = 0;
    for (int32_t pos = kFirstAttackPos; pos <= kLastAttackPos; ++pos) {
        if (!HasAttackPos(m_attacks, pos) || !HasAttackPos(m_facing_positions, pos)) continue;
        // Positions that borrow another's ray are left for the second pass, since their source may
        // have a higher index and not be tested yet.
        if (AIActionPointStages::GetAttackPosReuseRaycast(pos) != -1) continue;
        const AIAttackPosInfo* info = AIActionPointStages::GetAttackPosInfo(m_stage, pos);
        if (!info || CoverRayHits(target, LineOfFirePoint(*info), mask)) continue;
        m_shooting_positions |= AttackBit(pos);
        hidden = false;
    }
    // Copies the result of the source position. The hidden flag needs no update here, because a
    // source bit can only be set if some ray was already clear.
    for (int32_t pos = kFirstAttackPos; pos <= kLastAttackPos; ++pos) {
        const int32_t reuse = AIActionPointStages::GetAttackPosReuseRaycast(pos);
        if (HasAttackPos(m_attacks, pos) && reuse >= kFirstAttackPos && reuse <= kLastAttackPos &&
            HasAttackPos(m_shooting_positions, reuse))
            m_shooting_positions |= AttackBit(pos);
    }
    if (m_stage >= kFirstPackStage) return hidden;
    // A plain cover also needs its head out of sight: a clear ray to the head gives false even
    // when no attack position can shoot.
    return CoverRayHits(target, HeadPoint(), mask) ? hidden : false;
}

int32_t AICoverStatic::GetRandomAttackPos(sChangeStateStruct* state, bool usePositionStage, bool force,
                                          bool keepCurrent)
{
    // Besides answering early, this keeps the modulo below from dividing by zero, as each set bit
    // yields a candidate.
    if (m_shooting_positions == 0) return kNoActionPos;
    sChangeStateStruct from;
    if (m_controller) m_controller->GetActualState(from);
    AddChangeState(&from, state);
    // Done after the merge, so movement and turn are cleared whether they came from the controller
    // or from the caller's state.
    if (!keepCurrent) from.moveDirection = from.turn = kNoActionPos;

    int32_t candidates[kLastAttackPos - kFirstAttackPos + 1];
    int32_t count = 0;
    for (int32_t pos = kFirstAttackPos; pos <= kLastAttackPos; ++pos)
        if (HasAttackPos(m_shooting_positions, pos)) candidates[count++] = pos;

    // Without a controller, or for a position without a stage, nothing fits. The target state
    // names either the position's own stage with no position, or the cover's stage with the
    // position, never both.
    auto fits = [&](int32_t pos) {
        const int32_t stage = AIActionPointStages::GetAttackPosStage(pos);
        if (stage == -1 || stage == kNoActionPos || !m_controller) return false;
        const sChangeStateStruct to{0, kNoActionPos, kNoActionPos, usePositionStage ? stage : m_stage, AT_AIM,
                                    kNoActionPos, usePositionStage ? kNoActionPos : pos};
        return m_controller->GetTransitionAnimationIndexEx(from, to) != -1;
    };
    // The random candidate gets the first chance; if it has no transition, the scan takes the
    // lowest one that has.
    int32_t tried = candidates[(g_global_rnd.Rand() & kCoverDrawMask) % uint32_t(count)];
    if (fits(tried)) return tried;
    for (int32_t i = 0; i < count; ++i) {
        tried = candidates[i];
        if (fits(tried)) return tried;
    }
    // After a failed scan, tried holds the highest candidate, not the random one: with 16, 19 and
    // 22 and none fitting, force returns 22, otherwise the result is 255.
    return force ? tried : kNoActionPos;
}
