// ParticleRenderUnit.h: one screen-facing quad of a live particle, as the renderer reads it
// (`ParticleRenderUnit`).
//
// The render preparation (`Particle::ComputeAllFaces`) writes one unit per visible particle, two
// when its definition has both a texture and a refraction texture. Sorting and drawing are the
// renderer's; the units carry the squared camera distance as their sort key and, for lit or
// first-person zones, the zone that supplies lights and depth settings.
#pragma once

#include "base/Types.h"
#include "foundation/math/Vector.h"

struct TEXTURE_STRUCT;

struct ParticleRenderUnit {
    // Blend mode of a refraction unit.
    static constexpr int32_t kRefractionBlend = 4;

    VECTOR3 corner0{0.0f, 0.0f, 0.0f};
    uint32_t colour = 0;  // ARGB
    VECTOR3 corner1{0.0f, 0.0f, 0.0f};
    TEXTURE_STRUCT* texture = nullptr;
    VECTOR3 corner2{0.0f, 0.0f, 0.0f};
    int32_t blend = 0;
    VECTOR3 corner3{0.0f, 0.0f, 0.0f};
    float distance = 0.0f;
    float uv[4][2] = {};
    int32_t zoneIndex = -1;
    int32_t zoneId = -1;
};
