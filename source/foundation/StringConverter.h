// StringConverter.h: property and script values as text (`StringConverter::toString`).
//
// Each overload formats its value with the C formatting rules of its type into a local buffer and
// returns the text as a new `baseString` that the caller owns: booleans as "true" / "false",
// signed integers with "%d", unsigned with "%u", floats with "%f", vectors and quaternions as
// their components with "%f" joined by ", ", and a colour as "0x%X" of its packed ARGB value
// (each component times 255 truncated toward zero, kept to its low 8 bits). A null text gives
// the empty string.
#pragma once

#include "base/Types.h"
#include "foundation/baseString.h"

struct COLOR;
struct QUAT;
struct VECTOR2;
struct VECTOR3;
struct VECTOR4;

class StringConverter {
public:
    static baseString toString(const bool& value);
    static baseString toString(const char& value);
    static baseString toString(const unsigned char& value);
    static baseString toString(const short int& value);
    static baseString toString(const unsigned short int& value);
    static baseString toString(const unsigned int& value);
    static baseString toString(const int& value);
    static baseString toString(const float& value);
    static baseString toString(const char* value);
    static baseString toString(const VECTOR2& value);
    static baseString toString(const VECTOR3& value);
    static baseString toString(const VECTOR4& value);
    static baseString toString(const QUAT& value);
    static baseString toString(const COLOR& value);
};
