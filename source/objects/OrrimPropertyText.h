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

#include "base/Types.h"
#include "foundation/baseString.h"
#include "foundation/math/Color.h"
#include "foundation/math/Quaternion.h"
#include "foundation/math/Vector.h"
#include "objects/OrrimPropertyType.h"

namespace tvk {

// The value type of a code and the type its value is printed as (the 8- and 16-bit integers print
// through their 32-bit forms).
template <class T, class Printed = T>
struct PropertyValueType {
    using Value = T;
    using Print = Printed;
};

// Calls `f` with the `PropertyValueType` of the code; false for a code outside the table.
template <class F>
bool WithValueType(OrrimPropertyType type, F&& f)
{
    switch (type) {
    case ORRIM_PROPERTY_S8: return f(PropertyValueType<int8_t, int32_t>{});
    case ORRIM_PROPERTY_U8: return f(PropertyValueType<uint8_t, uint32_t>{});
    case ORRIM_PROPERTY_S16: return f(PropertyValueType<int16_t, int32_t>{});
    case ORRIM_PROPERTY_U16: return f(PropertyValueType<uint16_t, uint32_t>{});
    case ORRIM_PROPERTY_INT:
    case ORRIM_PROPERTY_S32: return f(PropertyValueType<int32_t>{});
    case ORRIM_PROPERTY_UNSIGNED_INT:
    case ORRIM_PROPERTY_U32: return f(PropertyValueType<uint32_t>{});
    case ORRIM_PROPERTY_FLOAT: return f(PropertyValueType<float>{});
    case ORRIM_PROPERTY_STRING: return f(PropertyValueType<baseString>{});
    case ORRIM_PROPERTY_VECTOR2: return f(PropertyValueType<VECTOR2>{});
    case ORRIM_PROPERTY_VECTOR3: return f(PropertyValueType<VECTOR3>{});
    case ORRIM_PROPERTY_VECTOR4: return f(PropertyValueType<VECTOR4>{});
    case ORRIM_PROPERTY_COLOR: return f(PropertyValueType<COLOR>{});
    case ORRIM_PROPERTY_BOOL: return f(PropertyValueType<bool>{});
    case ORRIM_PROPERTY_QUAT: return f(PropertyValueType<QUAT>{});
    }
    return false;
}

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

// The text a value given as `text` has once read as the code's value type and written again (so
// what a property holding that value answers); false for a code outside the table.
bool NormalizePropertyText(OrrimPropertyType type, const char* text, baseString& out);

}  // namespace tvk
