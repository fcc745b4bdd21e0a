// RenderLoops.h: what the render loops compute apart from the device: the fur shells of a record.
#pragma once

#include <cstdint>

namespace tvk {

// A fur record draws at most this many shells, whatever layer count its material gives (a count
// from a damaged file would otherwise never end the loop).
inline constexpr int32_t kMaxFurShells = 256;

// The shells of a record at squared distance `distance` seen with field of view `fov` (radians)
// for a material of `layers` fur layers: each shell's fraction f of the fur length, nearest first,
// into `out` (at most `capacity`, never more than kMaxFurShells). Answers the count.
int32_t FurShellFractions(float distance, float fov, int32_t layers, float* out, int32_t capacity);

}  // namespace tvk
