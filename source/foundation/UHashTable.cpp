/*
 * Hashes and compares the names that key the string table.
 */
#include "foundation/UHashTable.h"

#include <cstring>

namespace tvk {

namespace {

constexpr uint32_t kDjb2Seed = 5381;
constexpr uint32_t kDjb2Factor = 33;

}  // namespace

uint32_t NameHashDjb2(const char* name)
{
    uint32_t h = kDjb2Seed;
    if (name) {
        // "a" gives 5381 * 33 + 97 = 177670; a byte 0xFF adds -1, modulo 2^32.
        for (; *name; ++name) h = h * kDjb2Factor + uint32_t(int32_t(int8_t(*name)));
    }
    return h;
}

bool NamesEqual(const char* a, const char* b)
{
    if (!a || !b) return a == b;
    return std::strcmp(a, b) == 0;
}

}  // namespace tvk
