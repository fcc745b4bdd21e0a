// RenderVertices.h: the vertex records of the renderer's immediate drawing (plain floats; colours
// are 32-bit A8R8G8B8 words). They lie in the foundation because the debug lines keep their
// vertices in the renderer's position-and-colour layout.
#pragma once

#include <cstdint>

struct P3C_VERTEX {
    float x, y, z;
    uint32_t color;
};

struct P3CT_VERTEX {
    float x, y, z;
    uint32_t color;
    float u, v;
};

struct P2T_VERTEX {
    float x, y;
    float u, v;
};

// Two texture coordinate sets.
struct P2TT_VERTEX {
    float x, y;
    float u0, v0;
    float u1, v1;
};

static_assert(sizeof(P3C_VERTEX) == 16 && sizeof(P3CT_VERTEX) == 24 && sizeof(P2T_VERTEX) == 16 &&
              sizeof(P2TT_VERTEX) == 24);
