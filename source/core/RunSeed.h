// RunSeed.h: the deterministic-run seed of the global random generator.
//
// `TVK_SEED=N` (a whole number from 0 to 4294967295) seeds `g_global_rnd` with
// `RndGenMersenne::Seed(N)` when the game core starts and again as each map begins to load, so a
// run with a fixed step (TVK_FIXED_STEP), an input script and a seed draws the same numbers every
// time. Without the variable, or with any other text in it, the generator keeps its seed from the
// clock and every run differs.
#pragma once

#include "base/Types.h"

namespace tvk {

// The seed TVK_SEED asks for; false, and `seed` unchanged, when it asks for none.
bool RunSeedFromEnvironment(uint32_t& seed);
// Seeds the global generator when TVK_SEED asks for it; answers whether it did.
bool ApplyRunSeed();

}  // namespace tvk
