/*
 * Makes random groups of four boxes and searches them one box at a time. Both reference searches
 * turn a world-space query into box units of 8 and pass it to RangeSearch, which writes one result
 * for every box: its payload on a hit, 0 on a miss.
 */
#include "support/BoxGroups.h"

#include <cmath>
#include <random>

namespace tvk::test {

std::vector<MULTI_BBOX_STRUCT> MakeBoxGroups(int count, uint32_t seed, int extent, int maxSize)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> corner(-extent, extent), size(0, maxSize);
    std::vector<MULTI_BBOX_STRUCT> groups(static_cast<size_t>(count));
    // Payloads start at 1 because 0 marks a miss.
    uintptr_t payload = 1;
    for (MULTI_BBOX_STRUCT& g : groups)
        for (int k = 0; k < 4; ++k) {
            int x = corner(rng), y = corner(rng), z = corner(rng);
            g.minX[k] = int16_t(x);
            g.minY[k] = int16_t(y);
            g.minZ[k] = int16_t(z);
            // An upper bound can reach extent + maxSize, 2200 by default; that sum must fit in 16
            // bits.
            g.maxX[k] = int16_t(x + size(rng));
            g.maxY[k] = int16_t(y + size(rng));
            g.maxZ[k] = int16_t(z + size(rng));
            g.value[k] = payload++;
        }
    return groups;
}

namespace {

void RangeSearch(const int lo[3], const int hi[3], const MULTI_BBOX_STRUCT* groups, int count, uintptr_t* out)
{
    for (int g = 0; g < count; ++g)
        for (int k = 0; k < 4; ++k) {
            const MULTI_BBOX_STRUCT& b = groups[g];
            // Bounds are inclusive, so boxes that only touch the query pass.
            bool pass = b.minX[k] <= hi[0] && b.maxX[k] >= lo[0] && b.minY[k] <= hi[1] && b.maxY[k] >= lo[1] &&
                        b.minZ[k] <= hi[2] && b.maxZ[k] >= lo[2];
            out[4 * g + k] = pass ? b.value[k] : 0;
        }
}

}  // namespace

void ReferencePointSearch(const VECTOR3& p, const MULTI_BBOX_STRUCT* groups, int count, uintptr_t* out)
{
    // The cast truncates toward zero: -12 becomes -1.5, then -1.
    int q[3] = {int(p.x * 0.125f), int(p.y * 0.125f), int(p.z * 0.125f)};
    RangeSearch(q, q, groups, count, out);
}

void ReferenceBoxSearch(const VECTOR3& min, const VECTOR3& max, const MULTI_BBOX_STRUCT* groups, int count,
                        uintptr_t* out)
{
    int lo[3], hi[3];
    for (int c = 0; c < 3; ++c) {
        // The query is widened by one unit before rounding to nearest, ties to even by default: a
        // minimum of 20 gives 1.5, then 2, and a maximum of 20 gives 3.5, then 4.
        lo[c] = int(std::nearbyint(min[c] * 0.125f - 1.0f));
        hi[c] = int(std::nearbyint(max[c] * 0.125f + 1.0f));
    }
    RangeSearch(lo, hi, groups, count, out);
}

}  // namespace tvk::test
