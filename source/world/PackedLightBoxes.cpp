#include "world/PackedLightBoxes.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <emmintrin.h>

#include "objects/ClipObject.h"

namespace {

bool MeetsOnEveryAxis(const float (&box_min)[3], const float (&box_max)[3], const float (&min)[3], const float (&max)[3])
{
    // A NaN bound on either side meets nothing. Every compare is made (no early out): the answer
    // of one light cannot be guessed from the last one's.
    return (box_min[0] <= max[0]) & (min[0] <= box_max[0]) & (box_min[1] <= max[1]) & (min[1] <= box_max[1]) &
           (box_min[2] <= max[2]) & (min[2] <= box_max[2]);
}

}  // namespace

bool PackedLightBoxes::IsCurrent() const { return m_packed && m_generation == ClipObject::GetLightBoxGeneration(); }

void PackedLightBoxes::Pack(const LightList& lights)
{
    // The count before the boxes: a change while packing leaves the copy stale, not wrong.
    m_generation = ClipObject::GetLightBoxGeneration();
    m_lights.clear();
    m_boxes.clear();
    m_unbounded.clear();
    for (ClipObject* light : lights) {
        if (!light->IsInClipper()) continue;
        const size_t index = m_lights.size();
        if (index % kLightsPerWord == 0) m_unbounded.push_back(0);
        m_lights.push_back(light);
        Box& packed = m_boxes.emplace_back();
        if (const BOUNDING_VOLUME* box = light->GetBoundingVolume()) {
            packed = Box{{box->min.x, box->min.y, box->min.z}, {box->max.x, box->max.y, box->max.z}};
        } else {
            packed = Box{{std::nanf(""), std::nanf(""), std::nanf("")}, {std::nanf(""), std::nanf(""), std::nanf("")}};
            m_unbounded.back() |= uint64_t(1) << (index % kLightsPerWord);
        }
    }
    m_words = m_unbounded.size();
    FitAxes();
    FillSlabs();
    m_packed = true;
}

void PackedLightBoxes::FitAxes()
{
    for (int axis = 0; axis < 3; ++axis) {
        float low = INFINITY, high = -INFINITY;
        for (const Box& box : m_boxes)
            for (float bound : {box.min[axis], box.max[axis]})
                if (std::isfinite(bound)) {
                    low = std::min(low, bound);
                    high = std::max(high, bound);
                }
        // Without a finite extent every light shares slab 0: still right, only slower.
        const float scale = high > low ? float(kSlabs) / (high - low) : 0.0f;
        m_axes[axis] = Axis{std::isfinite(low) ? low : 0.0f, std::isfinite(scale) ? scale : 0.0f};
    }
}

void PackedLightBoxes::FillSlabs()
{
    const size_t words = size_t(3) * kSlabs * m_words;
    m_starts_by.assign(words, 0);
    m_ends_from.assign(words, 0);
    for (size_t i = 0; i < m_lights.size(); ++i) {
        const uint64_t bit = uint64_t(1) << (i % kLightsPerWord);
        if (m_unbounded[i / kLightsPerWord] & bit) continue;
        const Box& box = m_boxes[i];
        for (int axis = 0; axis < 3; ++axis) {
            const int first = m_axes[axis].Slab(box.min[axis]);
            const int last = m_axes[axis].Slab(box.max[axis]);
            uint64_t* starts = &m_starts_by[(size_t(axis) * kSlabs) * m_words + i / kLightsPerWord];
            uint64_t* ends = &m_ends_from[(size_t(axis) * kSlabs) * m_words + i / kLightsPerWord];
            for (int slab = first; slab < kSlabs; ++slab) starts[size_t(slab) * m_words] |= bit;
            for (int slab = 0; slab <= last; ++slab) ends[size_t(slab) * m_words] |= bit;
        }
    }
}

void PackedLightBoxes::Slabs(const float (&point)[3], int (&slabs)[4]) const
{
    // Axis::Slab on the three axes at once, with the same operations in the same order: the
    // maximum with zero takes NaN to zero as the compare does, the minimum then clamps.
    const __m128 origin = _mm_setr_ps(m_axes[0].origin, m_axes[1].origin, m_axes[2].origin, 0.0f);
    const __m128 scale = _mm_setr_ps(m_axes[0].scale, m_axes[1].scale, m_axes[2].scale, 0.0f);
    __m128 at = _mm_mul_ps(_mm_sub_ps(_mm_setr_ps(point[0], point[1], point[2], 0.0f), origin), scale);
    at = _mm_min_ps(_mm_max_ps(at, _mm_setzero_ps()), _mm_set1_ps(float(kSlabs - 1)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(slabs), _mm_cvttps_epi32(at));
}

void PackedLightBoxes::Collect(const BOUNDING_VOLUME* box, LightList& out) const
{
    if (!box) {
        for (ClipObject* light : m_lights) out.Add(light);
        return;
    }
    const float box_min[3] = {box->min.x, box->min.y, box->min.z};
    const float box_max[3] = {box->max.x, box->max.y, box->max.z};
    // A light can meet the box only when it starts by the box's last slab and ends at or after
    // its first.
    int first[4], last[4];
    Slabs(box_min, first);
    Slabs(box_max, last);
    const uint64_t* starts[3];
    const uint64_t* ends[3];
    for (int axis = 0; axis < 3; ++axis) {
        starts[axis] = StartsBy(axis, last[axis]);
        ends[axis] = EndsFrom(axis, first[axis]);
    }
    for (size_t word = 0; word < m_words; ++word) {
        uint64_t candidates = starts[0][word] & ends[0][word] & starts[1][word] & ends[1][word] & starts[2][word] &
                              ends[2][word];
        uint64_t hits = m_unbounded[word];
        for (; candidates != 0; candidates &= candidates - 1) {
            const int lane = std::countr_zero(candidates);
            const Box& light = m_boxes[word * kLightsPerWord + size_t(lane)];
            hits |= uint64_t(MeetsOnEveryAxis(box_min, box_max, light.min, light.max)) << lane;
        }
        for (; hits != 0; hits &= hits - 1) out.Add(m_lights[word * kLightsPerWord + size_t(std::countr_zero(hits))]);
    }
}
