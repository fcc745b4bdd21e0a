// GroundSampler.h: the seeded walk over a ground block's triangles that both grass generators
// share.
//
// For each triangle in index order: the three positions through the mesh matrix, one unit draw u
// for the sample count trunc(density x area + u), and for a face sloping 60 degrees or less
// (normal.y / area >= 1) that many samples, each from two raw draws (a >= b, barycentric along
// the edges p0->p1 and p1->p2) with the mask byte under it (255 without a mask). What a sample
// draws after that is the caller's: the walk hands it the generator to keep the sequence whole.
#pragma once

#include <climits>
#include <cmath>

#include "anim/MeshTypes.h"
#include "anim/RenderBlock.h"
#include "foundation/RndGen.h"
#include "foundation/math/Matrix4.h"
#include "foundation/math/Transform.h"
#include "foundation/math/Vector.h"
#include "materials/GrassGenerator.h"

namespace tvk {

struct GroundSample {
    int32_t triangle;     // index into the block's triangles
    const VERTEX* v[3];   // the triangle's vertices
    float a, b;           // P = p0 + a (p1 - p0) + b (p2 - p1)
    VECTOR3 position;
    uint8_t mask_value;   // 255 without a mask
};

// The second texture pair of a vertex in mask space (the +16 keeps it positive for the wrap).
inline void MaskCoordinates(const VERTEX& v, float& s, float& t)
{
    s = float(int16_t(v.texcoord2 & 0xFFFF)) / 16384.0f + 16.0f;
    t = float(int16_t(v.texcoord2 >> 16)) / 16384.0f + 16.0f;
}

// trunc(value) for a sample count, 0 for anything not above 0 and saturated at INT_MAX.
inline int32_t SampleCount(float value)
{
    if (!(value > 0.0f)) return 0;
    return value >= float(INT_MAX) ? INT_MAX : int32_t(value);
}

template <class OnSample>
void WalkGroundSamples(const RENDER_BLOCK& block, const MATRIX4& matrix, float density, const GRASS_MASK* mask,
                       RndGenMersenne& rnd, OnSample on_sample)
{
    constexpr uint32_t kMantissa = 0x7FFFFF;
    constexpr float kUnit = 1.0f / 8388608.0f;  // 2^-23
    for (int32_t t = 0; t < block.triangleCount; ++t) {
        const TRIANGLE& tri = block.triangles[t];
        if (tri.v[0] >= block.vertexCount || tri.v[1] >= block.vertexCount || tri.v[2] >= block.vertexCount) continue;
        GroundSample sample;
        sample.triangle = t;
        VECTOR3 p[3];
        float s[3] = {0, 0, 0}, tc[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            sample.v[k] = &block.vertices[tri.v[k]];
            mtTransform(matrix, sample.v[k]->position, p[k]);
            if (mask) MaskCoordinates(*sample.v[k], s[k], tc[k]);
        }
        const VECTOR3 n = CrossProduct(p[1] - p[0], p[2] - p[0]);
        const float area = 0.5f * mtLength(n);
        const float u = rnd.UnitRand();
        const int32_t count = SampleCount(density * area + u);
        if (!(n.y / area >= 1.0f) || count <= 0) continue;
        for (int32_t i = 0; i < count; ++i) {
            uint32_t m1 = rnd.Rand() & kMantissa;
            uint32_t m2 = rnd.Rand() & kMantissa;
            if (m1 < m2) {
                m1 = kMantissa - m1;
                m2 = kMantissa - m2;
            }
            sample.a = float(m1) * kUnit;
            sample.b = float(m2) * kUnit;
            sample.position = p[0] + (p[1] - p[0]) * sample.a + (p[2] - p[1]) * sample.b;
            sample.mask_value = 255;
            if (mask) {
                const float ms = s[0] + sample.a * (s[1] - s[0]) + sample.b * (s[2] - s[1]);
                const float mt = tc[0] + sample.a * (tc[1] - tc[0]) + sample.b * (tc[2] - tc[1]);
                sample.mask_value = mask->Sample(ms, mt);
            }
            on_sample(sample);
        }
    }
}

}  // namespace tvk
