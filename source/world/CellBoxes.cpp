/*
 * Answers which cells' boxes a query box meets, one bit per cell in 64-bit words. Build copies the
 * boxes into groups of four lanes by cell index and marks in m_held the cells it took; Search
 * compares the query with those copies, so Build has to run again once the cells or their boxes
 * change. Cells whose planes don't hold their box faces are left to the bits the caller passes in.
 */
#include "world/CellBoxes.h"

#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <xmmintrin.h>
#define TVK_CELL_BOXES_SSE 1
#endif

#include "world/Cell.h"

namespace {

// Within this magnitude a bound times 1/8, widened by one unit, stays well inside the 16-bit range
// (32,767 units of 8), so neither the cells' nor the query's quantised bounds are clamped.
constexpr float kExactRange = 262000.0f;

bool InRange(float value) { return std::fabs(value) <= kExactRange; }  // false for NaN

bool InRange(const VECTOR3& v) { return InRange(v.x) && InRange(v.y) && InRange(v.z); }

}  // namespace

namespace tvk {

void CellBoxes::Build(const SimpleListDynamic<Cell*, 4, 0>& cells)
{
    const int32_t count = cells.GetCount();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Lanes past the last cell meet nothing: every compare with NaN is false.
    m_groups.assign(size_t(count + 3) / 4, Group{{nan, nan, nan, nan}, {nan, nan, nan, nan}, {nan, nan, nan, nan},
                                                 {nan, nan, nan, nan}, {nan, nan, nan, nan}, {nan, nan, nan, nan}});
    // One bit per cell, rounded up: 70 cells give 18 groups and 2 words.
    m_held.assign(size_t(count + 63) / 64, 0);
    m_usable = true;
    m_needs_quantised = false;
    for (int32_t i = 0; i < count; ++i) {
        const Cell* cell = cells[i];
        if (!cell->PlanesHoldFaces()) {
            // The skipped cell keeps its NaN lane and a clear held bit, so Search never sets its
            // bit itself.
            m_needs_quantised = true;
            continue;
        }
        if (!InRange(cell->GetMin()) || !InRange(cell->GetMax())) m_usable = false;
        Group& group = m_groups[size_t(i / 4)];
        const int32_t lane = i % 4;
        group.min_x[lane] = cell->GetMin().x;
        group.min_y[lane] = cell->GetMin().y;
        group.min_z[lane] = cell->GetMin().z;
        group.max_x[lane] = cell->GetMax().x;
        group.max_y[lane] = cell->GetMax().y;
        group.max_z[lane] = cell->GetMax().z;
        m_held[size_t(i / 64)] |= uint64_t(1) << (i % 64);
    }
}

bool CellBoxes::Search(const VECTOR3& min, const VECTOR3& max, uint64_t* words) const
{
    // Returns before any word is written, so the caller's bits survive a refusal.
    if (!InRange(min) || !InRange(max)) return false;
    const size_t groups = m_groups.size();
#if TVK_CELL_BOXES_SSE
    const __m128 lo_x = _mm_set1_ps(min.x), lo_y = _mm_set1_ps(min.y), lo_z = _mm_set1_ps(min.z);
    const __m128 hi_x = _mm_set1_ps(max.x), hi_y = _mm_set1_ps(max.y), hi_z = _mm_set1_ps(max.z);
#endif
    for (size_t w = 0; w < m_held.size(); ++w) {
        uint64_t met = 0;
        // Sixteen groups fill a word: cell 70 is lane 2 of group 17, thus bit 6 of word 1.
        for (size_t g = 16 * w; g < groups && g < 16 * w + 16; ++g) {
            // The SSE loads are aligned, so each array in Group must stay on a 16-byte boundary.
            // Touching boxes count as meeting.
            const Group& group = m_groups[g];
#if TVK_CELL_BOXES_SSE
            // mtBoxBoxIntersect's compares, four cells at a time.
            __m128 in = _mm_and_ps(_mm_cmple_ps(lo_x, _mm_load_ps(group.max_x)), _mm_cmple_ps(_mm_load_ps(group.min_x), hi_x));
            in = _mm_and_ps(in, _mm_and_ps(_mm_cmple_ps(lo_y, _mm_load_ps(group.max_y)), _mm_cmple_ps(_mm_load_ps(group.min_y), hi_y)));
            in = _mm_and_ps(in, _mm_and_ps(_mm_cmple_ps(lo_z, _mm_load_ps(group.max_z)), _mm_cmple_ps(_mm_load_ps(group.min_z), hi_z)));
            const uint64_t lanes = uint64_t(_mm_movemask_ps(in));
#else
            uint64_t lanes = 0;
            for (int32_t k = 0; k < 4; ++k)
                lanes |= uint64_t(min.x <= group.max_x[k] && group.min_x[k] <= max.x && min.y <= group.max_y[k] &&
                                  group.min_y[k] <= max.y && min.z <= group.max_z[k] && group.min_z[k] <= max.z)
                         << k;
#endif
            met |= lanes << (4 * (g - 16 * w));
        }
        // Held cells take the fresh result, the others keep their incoming bit: words 0110, held
        // 0011 and met 0001 give 0101. Without such others the incoming words are ignored.
        words[w] = m_needs_quantised ? (words[w] & ~m_held[w]) | met : met;
    }
    return true;
}

}  // namespace tvk
