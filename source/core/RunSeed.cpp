#include "core/RunSeed.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "base/Log.h"
#include "foundation/RndGen.h"

namespace tvk {

bool RunSeedFromEnvironment(uint32_t& seed)
{
    const char* text = std::getenv("TVK_SEED");
    // Digits only: strtoull would take a sign (and wrap a negative number) or leading blanks.
    if (!text || *text < '0' || *text > '9') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || value > std::numeric_limits<uint32_t>::max()) return false;
    seed = uint32_t(value);
    return true;
}

bool ApplyRunSeed()
{
    uint32_t seed = 0;
    if (!RunSeedFromEnvironment(seed)) return false;
    g_global_rnd.Seed(seed);
    LOG("random generator seeded with %u (TVK_SEED)", seed);
    return true;
}

}  // namespace tvk
