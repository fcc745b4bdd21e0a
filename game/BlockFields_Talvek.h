// BlockFields_Talvek.h: the field readers the lists of the title's checkpoint block share.
#pragma once

#include <cmath>

#include "foundation/scStream.h"

// A float of a list, refused when it is not finite.
inline bool ReadFiniteField(scStream& stream, float& value) { return stream.ReadFloat(value) && std::isfinite(value); }
