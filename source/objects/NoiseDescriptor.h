// NoiseDescriptor.h: how a noise is heard by the AI (`NoiseDescriptor`): the steps on a surface
// (a material property set owns one), a weapon's shot and reload, a bullet's explosion. The noise
// system turns a descriptor into a live noise at a position for a team.
//
// The defaults are those of a fresh material noise section and of a weapon or bullet that names
// no noise: a duration of 0 makes no noise at all.
#pragma once

#include "base/Types.h"

struct NoiseDescriptor {
    float duration = 0.0f;  // seconds the noise lives
    bool ultimate = false;  // heard anywhere in the level, whatever the distance
    float volume = 1.0f;    // loudness within the minimum range
    float min_range = 0.0f;  // metres
    float max_range = 1.0f;  // metres; nothing is heard at or beyond it
};
