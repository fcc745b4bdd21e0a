#include "foundation/math/BoxSearch.h"

#include <algorithm>
#include <cmath>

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
    for (int g = 0; g < count; ++g) {
        const MULTI_BBOX_STRUCT& b = groups[g];
        uintptr_t* slot = out + 4 * size_t(g);
        for (int k = 0; k < 4; ++k) {
            bool pass = (b.minX[k] <= hiX) & (b.maxX[k] >= loX) & (b.minY[k] <= hiY) & (b.maxY[k] >= loY) &
                        (b.minZ[k] <= hiZ) & (b.maxZ[k] >= loZ);
            slot[k] = b.value[k] & (uintptr_t(0) - uintptr_t(pass));
        }
    }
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
            q.lo[c] = int32_t(std::nearbyint(ClampForConversion(lo)));
            q.hi[c] = int32_t(std::nearbyint(ClampForConversion(hi)));
        }
    }
    Search(q, groups, count, out);
}
