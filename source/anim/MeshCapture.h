// MeshCapture.h: what the console mesh capture (MeshCapture.cpp, MeshFile's stream members)
// computes on its own: the batches a PS2 strip is cut into.
#pragma once

#include <cstdint>

namespace tvk {

// A strip of `indexCount` indices holds indexCount - 2 triangles, cut into batches of 62: the
// batch count, and the index count of the last batch (0 when it is full).
void StripBatches(int32_t indexCount, int32_t& batches, int32_t& lastLength);

}  // namespace tvk
