/*
 * Refreshes a set of rays at a fixed rate and smooths what they hit between refreshes. SetCount
 * makes the rays and SetRay fills them; Update then counts a timer down, casts all of them
 * together and shifts each ray's last result into its previous one. The getters never cast: they
 * read those two results and take the blend from the same timer. Calling SetCount again throws
 * away every ray's segment, filter and history.
 */
#include "physics/PhyRaycastBatch.h"

#include <algorithm>

#include "physics/PhyWorld.h"

namespace {

const VECTOR3 kUp(0.0f, 1.0f, 0.0f);

VECTOR3 Blend(const VECTOR3& from, const VECTOR3& to, float t) { return from * (1.0f - t) + to * t; }

}  // namespace

PhyRaycastBatch::PhyRaycastBatch() = default;

PhyRaycastBatch::~PhyRaycastBatch() { Free(); }

void PhyRaycastBatch::Free()
{
    // The batch cast takes arrays of raw pointers, so the elements are deleted by hand before
    // their arrays go.
    for (int i = 0; i < m_count; ++i) {
        delete m_inputs[i];
        delete m_outputs[i];
    }
    m_rays.reset();
    m_inputs.reset();
    m_outputs.reset();
    m_count = 0;
}

void PhyRaycastBatch::SetCount(int n)
{
    Free();
    if (n <= 0) return;
    m_rays = std::make_unique<PhyRaycastBatchRay[]>(size_t(n));
    m_inputs = std::make_unique<PhyRaycastInput*[]>(size_t(n));
    m_outputs = std::make_unique<PhyRaycastOutput*[]>(size_t(n));
    for (int i = 0; i < n; ++i) {
        m_inputs[i] = new PhyRaycastInput();
        m_outputs[i] = new PhyRaycastOutput();
    }
    // Raised last, because Valid and Free take every slot below m_count as filled.
    m_count = n;
}

void PhyRaycastBatch::SetFrequency(int n)
{
    m_divisor = std::max(n, 1);
    // A zero timer makes the next Update refresh; until then BlendFactor is 1.
    m_timer = 0.0f;
    m_period = 1.0f / float(m_divisor);
}

void PhyRaycastBatch::SetRay(int i, const VECTOR3& start, const VECTOR3& end, uint32_t filter, bool force_simplified,
                             const CollidableObject* excluded)
{
    if (!Valid(i)) return;
    // The segment waits here until the next refresh copies it into the query.
    m_rays[i].start = start;
    m_rays[i].end = end;
    m_inputs[i]->SetFilter(filter, force_simplified, excluded);
}

void PhyRaycastBatch::Update(float dt, bool force)
{
    if (m_count == 0) return;
    if (m_timer > -1.0f) m_timer -= dt;
    if (m_timer > 0.0f && !force) return;
    // A cast writes only what it found: each result starts fresh, so no refresh reads a field
    // that an earlier refresh left behind.
    for (int i = 0; i < m_count; ++i) {
        m_inputs[i]->SetRay(m_rays[i].start, m_rays[i].end);
        *m_outputs[i] = PhyRaycastOutput();
    }
    if (PhyWorld* world = PhyWorld::GetExisting()) world->WorldRayCastBatch(m_inputs.get(), m_outputs.get(), m_count);
    for (int i = 0; i < m_count; ++i) {
        PhyRaycastBatchRay& ray = m_rays[i];
        const PhyRaycastOutput& result = *m_outputs[i];
        ray.previousHit = ray.hit;
        ray.previousPoint = ray.point;
        ray.previousNormal = ray.normal;
        if (result.hit) {
            ray.hit = true;
            ray.point = result.GetHitPosition(*m_inputs[i]);
            ray.normal = result.normal;
            // A forced refresh makes both results equal, so the smoothed value jumps to the new
            // hit instead of sliding there.
            if (force) {
                ray.previousHit = true;
                ray.previousPoint = ray.point;
                ray.previousNormal = ray.normal;
            }
        } else {
            // The last hit's point and normal stay stored; Smoothed goes by the flags and uses the
            // fallback instead.
            ray.hit = false;
            if (force) ray.previousHit = false;
        }
    }
    m_timer = 1.0f / float(m_divisor);
}

// At 3 refreshes per second the period is 0.333: 0.1 s after a refresh the timer is 0.233 and the
// factor 0.3.
float PhyRaycastBatch::BlendFactor() const { return std::clamp((m_period - m_timer) / m_period, 0.0f, 1.0f); }

bool PhyRaycastBatch::HasHit(int i) const { return Valid(i) && m_rays[i].hit; }

VECTOR3 PhyRaycastBatch::GetHitPosition(int i) const { return Valid(i) ? m_rays[i].point : VECTOR3(0.0f); }

VECTOR3 PhyRaycastBatch::Smoothed(int i, const VECTOR3 PhyRaycastBatchRay::* previous,
                                  const VECTOR3 PhyRaycastBatchRay::* current, const VECTOR3& fallback) const
{
    if (!Valid(i)) return fallback;
    const PhyRaycastBatchRay& ray = m_rays[i];
    if (!ray.hit && !ray.previousHit) return fallback;
    // A ray that hit at height 2 and now misses, with a fallback at height 0, reads 1 halfway
    // through the period.
    const VECTOR3& from = ray.previousHit ? ray.*previous : fallback;
    const VECTOR3& to = ray.hit ? ray.*current : fallback;
    return Blend(from, to, BlendFactor());
}

VECTOR3 PhyRaycastBatch::GetSmoothedPosition(int i, const VECTOR3& fallback) const
{
    return Smoothed(i, &PhyRaycastBatchRay::previousPoint, &PhyRaycastBatchRay::point, fallback);
}

VECTOR3 PhyRaycastBatch::GetSmoothedNormal(int i) const
{
    return Smoothed(i, &PhyRaycastBatchRay::previousNormal, &PhyRaycastBatchRay::normal, kUp);
}
