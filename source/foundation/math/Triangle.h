// Triangle.h: a triangle as three 16-bit indices into a vertex position array.
#pragma once

#include <cstdint>
#include <type_traits>

struct TRIANGLE {
    uint16_t a, b, c;
};

static_assert(sizeof(TRIANGLE) == 3 * sizeof(uint16_t));
static_assert(std::is_trivially_copyable_v<TRIANGLE>);
