// PhyRaycastBatch.h: a set of rays refreshed together at a fixed rate, whose users read hit points
// and normals blended between the last two refreshes (the leg IK's ground rays, the actor
// controller's phantom rays).
//
// A refresh casts every ray, with its own filter and excluded owner, through one
// PhyWorld::WorldRayCastBatch and keeps whether it hit, the nearest hit point and the normal there
// (no physics world: no hit). The getters blend the last two refreshes; a ray that hit in neither
// answers its user's fallback and the up vector.
//
// Ray indices are checked: an index outside 0..count-1 reads as no hit (the fallback, the up
// vector) and sets nothing. Main thread, from the owners' per-frame updates.
#pragma once

#include <memory>

#include "base/Types.h"
#include "foundation/math/Vector.h"
#include "physics/PhyRaycast.h"

struct PhyRaycastBatchRay {
    VECTOR3 start{0.0f, 0.0f, 0.0f};
    VECTOR3 end{0.0f, 0.0f, 0.0f};
    VECTOR3 previousNormal{0.0f, 0.1f, 0.0f};
    VECTOR3 previousPoint{0.0f, 0.0f, 0.0f};
    bool previousHit = false;
    VECTOR3 normal{0.0f, 0.1f, 0.0f};
    VECTOR3 point{0.0f, 0.0f, 0.0f};
    bool hit = false;
};

class PhyRaycastBatch {
public:
    static constexpr int kDefaultDivisor = 3;

    PhyRaycastBatch();
    ~PhyRaycastBatch();
    PhyRaycastBatch(const PhyRaycastBatch&) = delete;
    PhyRaycastBatch& operator=(const PhyRaycastBatch&) = delete;

    // n fresh rays (queries with empty exclusion lists, freshly constructed results); a negative n
    // makes none.
    void SetCount(int n);
    // n refreshes per second (at least one); the next Update refreshes.
    void SetFrequency(int n);
    void SetRay(int i, const VECTOR3& start, const VECTOR3& end, uint32_t filter, bool force_simplified,
                const CollidableObject* excluded);
    // Counts down by dt and refreshes every ray when the period has run out or `force` is set.
    void Update(float dt, bool force);

    int GetCount() const { return m_count; }
    bool HasHit(int i) const;
    VECTOR3 GetHitPosition(int i) const;
    VECTOR3 GetSmoothedPosition(int i, const VECTOR3& fallback) const;
    VECTOR3 GetSmoothedNormal(int i) const;
    float GetTimer() const { return m_timer; }

    // The query and the last refresh's result of ray i (null outside the rays).
    PhyRaycastInput* GetInput(int i) const { return Valid(i) ? m_inputs[i] : nullptr; }
    PhyRaycastOutput* GetOutput(int i) const { return Valid(i) ? m_outputs[i] : nullptr; }

private:
    bool Valid(int i) const { return i >= 0 && i < m_count; }
    // 0 right after a refresh, 1 when the next one is due.
    float BlendFactor() const;
    // Ray i's previous and current values (a point or a normal) blended, the fallback standing in
    // for a refresh without a hit.
    VECTOR3 Smoothed(int i, const VECTOR3 PhyRaycastBatchRay::* previous, const VECTOR3 PhyRaycastBatchRay::* current,
                     const VECTOR3& fallback) const;
    void Free();

    std::unique_ptr<PhyRaycastBatchRay[]> m_rays;
    std::unique_ptr<PhyRaycastInput*[]> m_inputs;
    std::unique_ptr<PhyRaycastOutput*[]> m_outputs;
    int m_divisor = kDefaultDivisor;
    int m_count = 0;
    float m_timer = 0.0f;
    float m_period = 1.0f / kDefaultDivisor;
};
