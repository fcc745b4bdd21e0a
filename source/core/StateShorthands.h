// StateShorthands.h: what the game states share: names compared as scripts and pages send them
// (without regard to case), the sound seam they drive, and the sound categories they switch.
#pragma once

#include <strings.h>

#include <cstdint>

#include "core/CoreSeams.h"

namespace tvk {

// The priority of the message boxes the states open.
constexpr int32_t kStateMessagePriority = 10;

// True when `a` names `b` without regard to case; a null name names nothing.
inline bool IsNamed(const char* a, const char* b) { return a && strcasecmp(a, b) == 0; }

inline SoundControlSeam* SoundControl() { return SoundControlSeam::Installed(); }

inline void EnableSounds(uint32_t mask)
{
    if (SoundControlSeam* sound = SoundControl()) sound->EnableCategory(mask);
}

inline void DisableSounds(uint32_t mask)
{
    if (SoundControlSeam* sound = SoundControl()) sound->DisableCategory(mask);
}

}  // namespace tvk
