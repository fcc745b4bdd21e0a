// MeshCapture.h: what the console mesh capture (MeshCapture.cpp, MeshFile's stream members)
// computes on its own: the batches a PS2 strip is cut into and the names of console morph-target
// files.
#pragma once

#include <cstdint>

namespace tvk {

class ResourceName;

// The console morph-target file of a mesh object: "<file minus extension>_<object>.qmt", or, for
// the PS2 with shared morph targets or an object named "head" (any case), "<folder of the
// file><object>.qmt". False when the name does not fit 260 characters.
bool ConsoleMorphTargetPath(const char* fileName, const char* object, bool wii, bool shared, ResourceName& out);

// A strip of `indexCount` indices holds indexCount - 2 triangles, cut into batches of 62: the
// batch count, and the index count of the last batch (0 when it is full).
void StripBatches(int32_t indexCount, int32_t& batches, int32_t& lastLength);

}  // namespace tvk
