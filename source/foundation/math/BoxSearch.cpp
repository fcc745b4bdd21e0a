#include "foundation/math/BoxSearch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#if defined(__SSE2__) && UINTPTR_MAX == UINT64_MAX
#include <emmintrin.h>
#define TVK_BOX_SEARCH_SSE2 1
#endif

namespace {

// One stored unit is 8 world units.
constexpr float kUnitsPerWorld = 0.125f;
// A box query is widened by one unit on each side.
constexpr float kQuerySlack = 1.0f;
// Quantised values are clamped into this range before the conversion to an integer (which would
// otherwise be undefined for huge values); it reaches past both ends of the 16-bit range.
constexpr float kClampLimit = 65536.0f;
constexpr int32_t kInt16Min = -32768;
constexpr int32_t kInt16Max = 32767;

// The query as a closed range per axis: a box passes when min <= hi and max >= lo on every axis.
struct QueryRange {
    int32_t lo[3], hi[3];
    bool valid = true;  // false: no box can pass (NaN, or a range wholly beyond 16 bits)
};

float ClampForConversion(float q) { return std::clamp(q, -kClampLimit, kClampLimit); }

// Rounds to the nearest integer, ties to even, in the current rounding mode (as nearbyint does);
// the SSE2 conversion does it in one instruction, where nearbyint is a library call that every box
// search made six times.
int32_t RoundToInt(float q)
{
#ifdef TVK_BOX_SEARCH_SSE2
    return _mm_cvtss_si32(_mm_set_ss(q));
#else
    return int32_t(std::nearbyint(q));
#endif
}

#ifdef TVK_BOX_SEARCH_SSE2
static_assert(offsetof(MULTI_BBOX_STRUCT, minY) == 8 && offsetof(MULTI_BBOX_STRUCT, minZ) == 16 &&
              offsetof(MULTI_BBOX_STRUCT, maxX) == 24 && offsetof(MULTI_BBOX_STRUCT, maxY) == 32 &&
              offsetof(MULTI_BBOX_STRUCT, maxZ) == 40 && offsetof(MULTI_BBOX_STRUCT, value) == 48);

// The plain search's comparisons, a group's four boxes at once in 16-bit lanes (every search of
// the clipper runs over all its cells, once or twice per object filed): a box fails when a
// minimum lies above the query's top or a maximum below its bottom on any axis.
void SearchGroups(const MULTI_BBOX_STRUCT* groups, int count, uintptr_t* out, int16_t loX, int16_t hiX, int16_t loY,
                  int16_t hiY, int16_t loZ, int16_t hiZ)
{
    const __m128i hi_xy = _mm_set_epi16(hiY, hiY, hiY, hiY, hiX, hiX, hiX, hiX);
    const __m128i lo_xy = _mm_set_epi16(loY, loY, loY, loY, loX, loX, loX, loX);
    const __m128i hi_z = _mm_set1_epi16(hiZ);
    const __m128i lo_z = _mm_set1_epi16(loZ);
    for (int g = 0; g < count; ++g) {
        const char* bounds = reinterpret_cast<const char*>(&groups[g]);
        const __m128i min_xy = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bounds));       // minX | minY
        const __m128i min_z_max_x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bounds + 16));  // minZ | maxX
        const __m128i max_yz = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bounds + 32));  // maxY | maxZ
        const __m128i max_xy = _mm_unpacklo_epi64(_mm_srli_si128(min_z_max_x, 8), max_yz);
        const __m128i fail_xy = _mm_or_si128(_mm_cmpgt_epi16(min_xy, hi_xy), _mm_cmpgt_epi16(lo_xy, max_xy));
        // minZ's failures in the low half, maxZ's in the high half.
        const __m128i fail_z = _mm_unpacklo_epi64(_mm_cmpgt_epi16(min_z_max_x, hi_z),
                                                  _mm_srli_si128(_mm_cmpgt_epi16(lo_z, max_yz), 8));
        const __m128i halves = _mm_or_si128(fail_xy, fail_z);
        const __m128i fail = _mm_or_si128(halves, _mm_srli_si128(halves, 8));  // box k in lane k
        const __m128i fail32 = _mm_unpacklo_epi16(fail, fail);
        const __m128i* values = reinterpret_cast<const __m128i*>(bounds + 48);
        __m128i* slot = reinterpret_cast<__m128i*>(out + 4 * size_t(g));
        _mm_storeu_si128(slot, _mm_andnot_si128(_mm_unpacklo_epi32(fail32, fail32), _mm_loadu_si128(values)));
        _mm_storeu_si128(slot + 1, _mm_andnot_si128(_mm_unpackhi_epi32(fail32, fail32), _mm_loadu_si128(values + 1)));
    }
}
#endif

// Writes every output slot: value where the box passes, 0 where it does not.
void Search(const QueryRange& q, const MULTI_BBOX_STRUCT* groups, int count, uintptr_t* out)
{
    for (int c = 0; c < 3; ++c)
        if (!q.valid || q.lo[c] > kInt16Max || q.hi[c] < kInt16Min) {
            std::fill(out, out + 4 * size_t(std::max(count, 0)), uintptr_t(0));
            return;
        }
    // Within the 16-bit range the comparisons are exact after clamping the open ends.
    const int16_t loX = int16_t(std::max(q.lo[0], kInt16Min)), hiX = int16_t(std::min(q.hi[0], kInt16Max));
    const int16_t loY = int16_t(std::max(q.lo[1], kInt16Min)), hiY = int16_t(std::min(q.hi[1], kInt16Max));
    const int16_t loZ = int16_t(std::max(q.lo[2], kInt16Min)), hiZ = int16_t(std::min(q.hi[2], kInt16Max));
#ifdef TVK_BOX_SEARCH_SSE2
    SearchGroups(groups, count, out, loX, hiX, loY, hiY, loZ, hiZ);
#else
    for (int g = 0; g < count; ++g) {
        const MULTI_BBOX_STRUCT& b = groups[g];
        uintptr_t* slot = out + 4 * size_t(g);
        for (int k = 0; k < 4; ++k) {
            bool pass = (b.minX[k] <= hiX) & (b.maxX[k] >= loX) & (b.minY[k] <= hiY) & (b.maxY[k] >= loY) &
                        (b.minZ[k] <= hiZ) & (b.maxZ[k] >= loZ);
            slot[k] = b.value[k] & (uintptr_t(0) - uintptr_t(pass));
        }
    }
#endif
}

}  // namespace

void mtFastPointBoxObjectSearch(const VECTOR3& p, const MULTI_BBOX_STRUCT* groups, int count, uintptr_t* out)
{
    QueryRange q;
    for (int c = 0; c < 3; ++c) {
        float scaled = p[c] * kUnitsPerWorld;
        if (std::isnan(scaled)) q.valid = false;
        else q.lo[c] = q.hi[c] = int32_t(ClampForConversion(scaled));
    }
    Search(q, groups, count, out);
}

void mtFastBoxBoxObjectSearch(const VECTOR3& min, const VECTOR3& max, const MULTI_BBOX_STRUCT* groups, int count,
                              uintptr_t* out)
{
    QueryRange q;
    for (int c = 0; c < 3; ++c) {
        float lo = min[c] * kUnitsPerWorld - kQuerySlack;
        float hi = max[c] * kUnitsPerWorld + kQuerySlack;
        if (std::isnan(lo) || std::isnan(hi)) q.valid = false;
        else {
            q.lo[c] = RoundToInt(ClampForConversion(lo));
            q.hi[c] = RoundToInt(ClampForConversion(hi));
        }
    }
    Search(q, groups, count, out);
}
