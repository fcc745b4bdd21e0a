// BoxGroups.h: quantised box groups for the fast box searches, and a plain reference search.
//
// The builder fills groups of four boxes with random 16-bit bounds (in units of 8 world units)
// and distinct non-zero payloads; the reference searches are the straightforward per-box loops
// that tests compare the engine's searches with and that benchmarks use as the peer. They take
// queries inside the 16-bit range only.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/math/BoxSearch.h"

namespace tvk::test {

// `count` groups whose boxes lie within +-extent units and are at most maxSize units wide.
std::vector<MULTI_BBOX_STRUCT> MakeBoxGroups(int count, uint32_t seed, int extent = 2000, int maxSize = 200);

void ReferencePointSearch(const VECTOR3& p, const MULTI_BBOX_STRUCT* groups, int count, uintptr_t* out);
void ReferenceBoxSearch(const VECTOR3& min, const VECTOR3& max, const MULTI_BBOX_STRUCT* groups, int count,
                        uintptr_t* out);

}  // namespace tvk::test
