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
// minimum lies above the query's top or a maximum below its bottom on any axis. Box k's answer is
// in lane k: all ones when it fails.
struct Bounds16 {
    __m128i hi_xy, lo_xy, hi_z, lo_z;
};

Bounds16 MakeBounds(int16_t loX, int16_t hiX, int16_t loY, int16_t hiY, int16_t loZ, int16_t hiZ)
{
    return {_mm_set_epi16(hiY, hiY, hiY, hiY, hiX, hiX, hiX, hiX), _mm_set_epi16(loY, loY, loY, loY, loX, loX, loX, loX),
            _mm_set1_epi16(hiZ), _mm_set1_epi16(loZ)};
}

__m128i GroupFails(const char* bounds, const Bounds16& q)
{
    const __m128i min_xy = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bounds));           // minX | minY
    const __m128i min_z_max_x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bounds + 16));  // minZ | maxX
    const __m128i max_yz = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bounds + 32));       // maxY | maxZ
    const __m128i max_xy = _mm_unpacklo_epi64(_mm_srli_si128(min_z_max_x, 8), max_yz);
    const __m128i fail_xy = _mm_or_si128(_mm_cmpgt_epi16(min_xy, q.hi_xy), _mm_cmpgt_epi16(q.lo_xy, max_xy));
    // minZ's failures in the low half, maxZ's in the high half.
    const __m128i fail_z = _mm_unpacklo_epi64(_mm_cmpgt_epi16(min_z_max_x, q.hi_z), _mm_srli_si128(_mm_cmpgt_epi16(q.lo_z, max_yz), 8));
    const __m128i halves = _mm_or_si128(fail_xy, fail_z);
    return _mm_or_si128(halves, _mm_srli_si128(halves, 8));
}

void SearchGroups(const MULTI_BBOX_STRUCT* groups, int count, uintptr_t* out, const Bounds16& q)
{
    for (int g = 0; g < count; ++g) {
        const char* bounds = reinterpret_cast<const char*>(&groups[g]);
        const __m128i fail = GroupFails(bounds, q);
        const __m128i fail32 = _mm_unpacklo_epi16(fail, fail);
        const __m128i* values = reinterpret_cast<const __m128i*>(bounds + 48);
        __m128i* slot = reinterpret_cast<__m128i*>(out + 4 * size_t(g));
        _mm_storeu_si128(slot, _mm_andnot_si128(_mm_unpacklo_epi32(fail32, fail32), _mm_loadu_si128(values)));
        _mm_storeu_si128(slot + 1, _mm_andnot_si128(_mm_unpackhi_epi32(fail32, fail32), _mm_loadu_si128(values + 1)));
    }
}

void SearchGroupBits(const MULTI_BBOX_STRUCT* groups, int count, uint64_t* out, const Bounds16& q)
{
    for (int g = 0; g < count; g += 16) {
        const int end = std::min(count - g, 16);
        uint64_t word = 0;
        for (int k = 0; k < end; ++k) {
            const __m128i fail = GroupFails(reinterpret_cast<const char*>(&groups[g + k]), q);
            // Lanes 0-3 as bytes 0-3, one bit each.
            const uint32_t failed = uint32_t(_mm_movemask_epi8(_mm_packs_epi16(fail, fail)));
            word |= uint64_t(~failed & 0xFu) << (4 * k);
        }
        out[g / 16] = word;
    }
}

// The box query's bounds as BoxQuery and Clamp16 make them, all axes at once (filing quantises
// two boxes an object): false when no box can pass.
bool BoxBounds(const VECTOR3& min, const VECTOR3& max, Bounds16& q)
{
    const __m128 scale = _mm_set1_ps(kUnitsPerWorld), slack = _mm_set1_ps(kQuerySlack);
    const __m128 limit = _mm_set1_ps(kClampLimit), negative_limit = _mm_set1_ps(-kClampLimit);
    const __m128 lo = _mm_sub_ps(_mm_mul_ps(_mm_set_ps(0.0f, min.z, min.y, min.x), scale), slack);
    const __m128 hi = _mm_add_ps(_mm_mul_ps(_mm_set_ps(0.0f, max.z, max.y, max.x), scale), slack);
    if (_mm_movemask_ps(_mm_or_ps(_mm_cmpunord_ps(lo, lo), _mm_cmpunord_ps(hi, hi))) != 0) return false;
    // Clamped as ClampForConversion (no NaN is left), rounded in the current mode as RoundToInt.
    const __m128i ilo = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(lo, negative_limit), limit));
    const __m128i ihi = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(hi, negative_limit), limit));
    const __m128i beyond = _mm_or_si128(_mm_cmpgt_epi32(ilo, _mm_set1_epi32(kInt16Max)), _mm_cmplt_epi32(ihi, _mm_set1_epi32(kInt16Min)));
    if (_mm_movemask_ps(_mm_castsi128_ps(beyond)) != 0) return false;
    // Within range at the top (bottom), packing clamps the open end as Clamp16 does.
    const __m128i lo16 = _mm_packs_epi32(ilo, ilo), hi16 = _mm_packs_epi32(ihi, ihi);
    q.lo_xy = _mm_unpacklo_epi64(_mm_shufflelo_epi16(lo16, 0x00), _mm_shufflelo_epi16(lo16, 0x55));
    q.hi_xy = _mm_unpacklo_epi64(_mm_shufflelo_epi16(hi16, 0x00), _mm_shufflelo_epi16(hi16, 0x55));
    q.lo_z = _mm_shuffle_epi32(_mm_shufflelo_epi16(lo16, 0xAA), 0x00);
    q.hi_z = _mm_shuffle_epi32(_mm_shufflelo_epi16(hi16, 0xAA), 0x00);
    return true;
}
#endif

// The query as 16-bit bounds, or false when no box can pass it.
bool Clamp16(const QueryRange& q, int16_t (&lo)[3], int16_t (&hi)[3])
{
    for (int c = 0; c < 3; ++c)
        if (!q.valid || q.lo[c] > kInt16Max || q.hi[c] < kInt16Min) return false;
    // Within the 16-bit range the comparisons are exact after clamping the open ends.
    for (int c = 0; c < 3; ++c) {
        lo[c] = int16_t(std::max(q.lo[c], kInt16Min));
        hi[c] = int16_t(std::min(q.hi[c], kInt16Max));
    }
    return true;
}

#ifndef TVK_BOX_SEARCH_SSE2
bool Passes(const MULTI_BBOX_STRUCT& b, int k, const int16_t (&lo)[3], const int16_t (&hi)[3])
{
    return (b.minX[k] <= hi[0]) & (b.maxX[k] >= lo[0]) & (b.minY[k] <= hi[1]) & (b.maxY[k] >= lo[1]) & (b.minZ[k] <= hi[2]) &
           (b.maxZ[k] >= lo[2]);
}
#endif

// Writes every output slot: value where the box passes, 0 where it does not.
void Search(const QueryRange& q, const MULTI_BBOX_STRUCT* groups, int count, uintptr_t* out)
{
    int16_t lo[3], hi[3];
    if (!Clamp16(q, lo, hi)) {
        std::fill(out, out + 4 * size_t(std::max(count, 0)), uintptr_t(0));
        return;
    }
#ifdef TVK_BOX_SEARCH_SSE2
    SearchGroups(groups, count, out, MakeBounds(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]));
#else
    for (int g = 0; g < count; ++g)
        for (int k = 0; k < 4; ++k) out[4 * size_t(g) + size_t(k)] = groups[g].value[k] & (uintptr_t(0) - uintptr_t(Passes(groups[g], k, lo, hi)));
#endif
}

// Writes every output word: bit 4 g + k (of the whole array) set where box k of group g passes.
void SearchBits(const QueryRange& q, const MULTI_BBOX_STRUCT* groups, int count, uint64_t* out)
{
    int16_t lo[3], hi[3];
    if (!Clamp16(q, lo, hi)) {
        std::fill(out, out + size_t(std::max(count + 15, 0) / 16), uint64_t(0));
        return;
    }
#ifdef TVK_BOX_SEARCH_SSE2
    SearchGroupBits(groups, count, out, MakeBounds(lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]));
#else
    for (int g = 0; g < count; g += 16) {
        uint64_t word = 0;
        for (int k = 0; k < 64 && g + k / 4 < count; ++k) word |= uint64_t(Passes(groups[g + k / 4], k % 4, lo, hi)) << k;
        out[g / 16] = word;
    }
#endif
}

QueryRange PointQuery(const VECTOR3& p)
{
    QueryRange q;
    for (int c = 0; c < 3; ++c) {
        float scaled = p[c] * kUnitsPerWorld;
        if (std::isnan(scaled)) q.valid = false;
        else q.lo[c] = q.hi[c] = int32_t(ClampForConversion(scaled));
    }
    return q;
}

QueryRange BoxQuery(const VECTOR3& min, const VECTOR3& max)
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
    return q;
}

}  // namespace

void mtFastPointBoxObjectSearch(const VECTOR3& p, const MULTI_BBOX_STRUCT* groups, int count, uintptr_t* out)
{
    Search(PointQuery(p), groups, count, out);
}

void mtFastBoxBoxObjectSearch(const VECTOR3& min, const VECTOR3& max, const MULTI_BBOX_STRUCT* groups, int count,
                              uintptr_t* out)
{
    Search(BoxQuery(min, max), groups, count, out);
}

void mtFastPointBoxObjectBits(const VECTOR3& p, const MULTI_BBOX_STRUCT* groups, int count, uint64_t* out)
{
    SearchBits(PointQuery(p), groups, count, out);
}

void mtFastBoxBoxObjectBits(const VECTOR3& min, const VECTOR3& max, const MULTI_BBOX_STRUCT* groups, int count, uint64_t* out)
{
#ifdef TVK_BOX_SEARCH_SSE2
    Bounds16 q;
    if (BoxBounds(min, max, q)) SearchGroupBits(groups, count, out, q);
    else std::fill(out, out + size_t(std::max(count + 15, 0) / 16), uint64_t(0));
#else
    SearchBits(BoxQuery(min, max), groups, count, out);
#endif
}
