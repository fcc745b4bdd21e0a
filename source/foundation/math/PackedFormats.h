// PackedFormats.h: colours and unit normals packed into 32-bit and 16-bit words.
//
// A8R8G8B8 colours (alpha in the top byte, blue in the lowest), R5G6B5 colours, and normals with
// one byte per component (x lowest, 128 for zero). Conversions to packed form truncate towards
// zero and do not clamp: callers pass components in range, and out-of-range values spill bits
// into the neighbouring fields (never undefined behaviour).
#pragma once

#include <cstdint>

#include "foundation/math/Color.h"
#include "foundation/math/Vector.h"

uint32_t COLOR2DWORD(const COLOR& c);
COLOR DWORD2COLOR(uint32_t argb);
uint16_t COLOR2WORD565(const COLOR& c);
uint32_t VECTOR32DWORD(const VECTOR3& v);
VECTOR3 DWORD2VECTOR3(uint32_t packed);
