#include "world/PackedLightBoxes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cmath>

#include "objects/ClipObject.h"

bool PackedLightBoxes::IsCurrent() const { return m_packed && m_generation == ClipObject::GetLightBoxGeneration(); }

void PackedLightBoxes::Pack(const LightList& lights)
{
    // The count before the boxes: a change while packing leaves the copy stale, not wrong.
    m_generation = ClipObject::GetLightBoxGeneration();
    m_lights.clear();
    m_groups.clear();
    for (ClipObject* light : lights) {
        if (!light->IsInClipper()) continue;
        const size_t lane = m_lights.size() % 4;
        if (lane == 0) {
            Group& fresh = m_groups.emplace_back();
            for (float* bound : {fresh.min_x, fresh.min_y, fresh.min_z, fresh.max_x, fresh.max_y, fresh.max_z})
                std::fill(bound, bound + 4, std::nanf(""));
        }
        m_lights.push_back(light);
        Group& group = m_groups.back();
        if (const BOUNDING_VOLUME* box = light->GetBoundingVolume()) {
            group.min_x[lane] = box->min.x;
            group.min_y[lane] = box->min.y;
            group.min_z[lane] = box->min.z;
            group.max_x[lane] = box->max.x;
            group.max_y[lane] = box->max.y;
            group.max_z[lane] = box->max.z;
        } else {
            group.unbounded |= 1u << lane;
        }
    }
    m_packed = true;
}

void PackedLightBoxes::Collect(const BOUNDING_VOLUME* box, LightList& out)
{
    if (!box) {
        for (ClipObject* light : m_lights) out.Add(light);
        return;
    }
    // The compares of the boxes' overlap test, four lights at a time; a NaN bound meets nothing.
#if defined(__SSE2__)
    const __m128 ax = _mm_set1_ps(box->min.x), ay = _mm_set1_ps(box->min.y), az = _mm_set1_ps(box->min.z);
    const __m128 bx = _mm_set1_ps(box->max.x), by = _mm_set1_ps(box->max.y), bz = _mm_set1_ps(box->max.z);
#endif
    // Sixteen groups fill a 64-bit mask before any light is added, so the few hits cost a branch
    // each rather than every group one.
    constexpr size_t kGroupsPerMask = 16;
    for (size_t start = 0; start < m_groups.size(); start += kGroupsPerMask) {
        const size_t end = std::min(m_groups.size(), start + kGroupsPerMask);
        uint64_t hits = 0;
        for (size_t g = start; g < end; ++g) {
            const Group& group = m_groups[g];
#if defined(__SSE2__)
            __m128 meet = _mm_and_ps(_mm_cmple_ps(ax, _mm_loadu_ps(group.max_x)), _mm_cmple_ps(_mm_loadu_ps(group.min_x), bx));
            meet = _mm_and_ps(meet, _mm_and_ps(_mm_cmple_ps(ay, _mm_loadu_ps(group.max_y)),
                                               _mm_cmple_ps(_mm_loadu_ps(group.min_y), by)));
            meet = _mm_and_ps(meet, _mm_and_ps(_mm_cmple_ps(az, _mm_loadu_ps(group.max_z)),
                                               _mm_cmple_ps(_mm_loadu_ps(group.min_z), bz)));
            uint32_t lanes = uint32_t(_mm_movemask_ps(meet)) | group.unbounded;
#else
            uint32_t lanes = group.unbounded;
            for (uint32_t lane = 0; lane < 4; ++lane)
                lanes |= uint32_t(box->min.x <= group.max_x[lane] && group.min_x[lane] <= box->max.x &&
                                  box->min.y <= group.max_y[lane] && group.min_y[lane] <= box->max.y &&
                                  box->min.z <= group.max_z[lane] && group.min_z[lane] <= box->max.z)
                         << lane;
#endif
            hits |= uint64_t(lanes) << ((g - start) * 4);
        }
        for (; hits != 0; hits &= hits - 1) out.Add(m_lights[start * 4 + size_t(std::countr_zero(hits))]);
    }
}
