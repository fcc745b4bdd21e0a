// OrrimPropertyText.h: the fixed text forms of property values.
//
// Writing: integers as "%d" (signed) or "%u" (unsigned), floats as "%f" (six decimals), strings
// as themselves, vectors and quaternions as their components in "%f, %f[, ...]", colours as
// "0x%X" of A8R8G8B8 (each channel the component times 255 truncated toward zero, modulo 256),
// bools as "true" or "false".
//
// Reading follows the C library's scanning of the same formats: it stops at the first part that
// does not fit and the parts not read keep their starting values (0, and w = 1 for a quaternion).
// The 8- and 16-bit types keep the low bits of the 32-bit number read ("300" is 44 as a byte). A
// colour accepts an optional "0x". A bool is true only for exactly "true".
//
// Text written by these functions reads back to the same value, up to the rounding of "%f" and
// of colour channels to steps of 1/255.
#pragma once

#include "foundation/Types.h"
#include "foundation/baseString.h"
#include "foundation/math/Color.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector.h"

namespace tvk {

baseString PropertyText(int32_t value);
baseString PropertyText(uint32_t value);
baseString PropertyText(float value);
baseString PropertyText(const baseString& value);
baseString PropertyText(const VECTOR2& value);
baseString PropertyText(const VECTOR3& value);
baseString PropertyText(const VECTOR4& value);
baseString PropertyText(const QUAT& value);
baseString PropertyText(const COLOR& value);
baseString PropertyText(bool value);

// The 32-bit A8R8G8B8 value a colour is written as.
uint32_t PropertyColorValue(const COLOR& value);

// Parses `text` (null reads as empty) as a value of type T.
template <class T>
T ParsePropertyText(const char* text);

}  // namespace tvk
