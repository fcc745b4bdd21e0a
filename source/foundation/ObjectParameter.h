// ObjectParameter.h: the text conversions that parameter objects of materials and particles share
// (`ObjectParameter`).
//
// Both read values that come from definition files and scripts: a colour written as
// "( r g b a )" and a named constant out of a class's list of names.
#pragma once

#include "foundation/Types.h"

struct COLOR;

class ObjectParameter {
public:
    // Reads "( %f %f %f %f )" into r, g, b and a; true only when all four numbers were read. The
    // numbers read before a failure are stored, the others are left as they were.
    static bool ConvertStringToColor(const char* text, COLOR& color);
    // The index of the first name equal to the text without regard to case, looking at most at
    // `count` names and stopping at a null entry; -1 when none matches (or the text is null).
    static int ConvertStringToConstant(const char* text, const char* const* names, int count);
};
