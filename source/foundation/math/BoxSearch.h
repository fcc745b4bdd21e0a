// BoxSearch.h: fast searches over groups of four quantised boxes (the world's cell lists).
//
// A `MULTI_BBOX_STRUCT` holds four boxes in structure-of-arrays form, each bound a signed 16-bit
// value in units of 8 world units, and one payload per box (a cell pointer, hence pointer-wide).
// A search quantises its query once and writes, for every box of every group, the box's payload
// when the box passes and 0 when it does not (out[4 g + k] for box k of group g); the output is
// not compacted. Quantisation trades exactness for speed: a point is truncated towards zero, a
// query box is widened by one unit on each side. Queries beyond the 16-bit range, and NaNs,
// match no box rather than wrapping. The searches require at least one group.
#pragma once

#include <cstdint>
#include <type_traits>

#include "foundation/math/Vector.h"

struct MULTI_BBOX_STRUCT {
    int16_t minX[4], minY[4], minZ[4];
    int16_t maxX[4], maxY[4], maxZ[4];
    uintptr_t value[4];
};

static_assert(std::is_trivially_copyable_v<MULTI_BBOX_STRUCT> && std::is_standard_layout_v<MULTI_BBOX_STRUCT>);

// Boxes containing trunc(p / 8) (bounds included).
void mtFastPointBoxObjectSearch(const VECTOR3& p, const MULTI_BBOX_STRUCT* groups, int count, uintptr_t* out);
// Boxes overlapping the query box quantised as round(min / 8 - 1) .. round(max / 8 + 1), bounds
// included (round to nearest, ties to even).
void mtFastBoxBoxObjectSearch(const VECTOR3& min, const VECTOR3& max, const MULTI_BBOX_STRUCT* groups, int count,
                              uintptr_t* out);
// The same searches answered as bits, for a caller that visits only the boxes that pass: bit
// (4 g + k) mod 64 of out[(4 g + k) / 64] is set when box k of group g passes; the output holds
// (count + 15) / 16 words, each written whole.
void mtFastPointBoxObjectBits(const VECTOR3& p, const MULTI_BBOX_STRUCT* groups, int count, uint64_t* out);
void mtFastBoxBoxObjectBits(const VECTOR3& min, const VECTOR3& max, const MULTI_BBOX_STRUCT* groups, int count, uint64_t* out);
