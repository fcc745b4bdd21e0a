// Color.h: the four-float colour (r, g, b, a), each nominally 0..1.
//
// Exactly four packed floats, so colour arrays can be handed on as float arrays. Default
// construction gives all zeros. The compound operators act on r, g and b and leave alpha alone
// (brightening or blending a colour keeps its opacity); the product of two colours multiplies
// all four components.
#pragma once

#include <type_traits>

struct COLOR {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

    constexpr COLOR() = default;
    constexpr COLOR(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

    COLOR& operator+=(const COLOR& c)
    {
        r += c.r;
        g += c.g;
        b += c.b;
        return *this;
    }
    COLOR& operator-=(const COLOR& c)
    {
        r -= c.r;
        g -= c.g;
        b -= c.b;
        return *this;
    }
    COLOR& operator*=(float s)
    {
        r *= s;
        g *= s;
        b *= s;
        return *this;
    }
    COLOR& operator/=(float s) { return *this *= 1.0f / s; }
};

inline COLOR operator*(const COLOR& c1, const COLOR& c2) { return COLOR(c1.r * c2.r, c1.g * c2.g, c1.b * c2.b, c1.a * c2.a); }

static_assert(sizeof(COLOR) == 4 * sizeof(float), "COLOR is viewed as four packed floats");
static_assert(std::is_trivially_copyable_v<COLOR> && std::is_standard_layout_v<COLOR>);
