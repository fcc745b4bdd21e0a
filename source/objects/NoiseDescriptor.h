// NoiseDescriptor.h: how a noise is heard by the AI (`NoiseDescriptor`): the steps on a surface
// (a material property set owns one) and the noises the AI's hearing system spreads.
#pragma once

#include "base/Types.h"

struct NoiseDescriptor {
    float duration = 0.0f;  // seconds
    uint8_t flags = 0;
    float volume = 1.0f;
    float min_range = 0.0f;
    float max_range = 1.0f;
};
