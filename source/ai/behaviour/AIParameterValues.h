// AIParameterValues.h: reading the numbers of AI parameter files and of scripts' changes.
//
// Each reader takes what a C scan of the same format would ("%f", "%d", "%i": leading blanks, the
// longest number that starts the text, anything after it ignored), except that a number too large
// for its type is refused rather than stored wrong, so a value that fails leaves the default.
#pragma once

#include <cstdint>

namespace tvk {

// A float; false when the text starts with no number or one beyond the float range.
bool ReadAIFloat(const char* text, float& value);
// An integer in base 10 ("%d") or in the base its prefix gives ("%i": 0x hexadecimal, 0 octal);
// false when the text starts with no number or one beyond the 32-bit range.
bool ReadAIInt(const char* text, bool any_base, int32_t& value);
// "a" gives a; "a;b" gives a + (b - a) * position (position: difficulty / 8). False, value
// unchanged, for anything else, among it "a;" followed by no number and a blank before the ';'.
bool ReadAIRange(const char* text, float position, float& value);

}  // namespace tvk
