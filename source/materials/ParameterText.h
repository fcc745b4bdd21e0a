// ParameterText.h: how the parameter objects of a material read and write their values as text,
// and which platform's texture parameters they offer while a level is saved for a platform.
//
// Value forms: a float is read with "%f" and written with "%f"; an int "%d"; a bool is true only
// for the exact text "true"; a colour is read from "( r g b a )" or from the hex number AARRGGBB
// and written as "0x%X" of the packed colour; a mode is a number or the index of a name in the
// class's list; a texture is the file name the parameter stores.
//
// `GetParameter` writes into a caller buffer of `kParameterTextSize` characters: a text that does
// not fit is not written (the call answers false).
#pragma once

#include "base/Types.h"
#include "foundation/math/Color.h"

namespace tvk {

// The buffer every GetParameter writes into.
constexpr uint32_t kParameterTextSize = 260;

// The platform groups of texture parameters (the platform being saved decides which are offered).
enum class ParamGroup : uint8_t {
    Any,  // never filtered
    PC,   // offered unless the PS2 or the Wii is being saved
    PS2,  // offered while the PC or the PS2 is being saved
    Wii,  // offered while the PC or the Wii is being saved
};
// Whether `g_saving_platform` lets the group's parameters be read and written.
bool IsParamGroupAllowed(ParamGroup group);

// Copies `text` with its terminator into `out` (kParameterTextSize characters); false, and nothing
// written, when it does not fit (or is null).
bool WriteParameterText(char* out, const char* text);

// Formatting of the value forms (results as GetParameter writes them).
bool WriteParameterFloat(char* out, float value);
bool WriteParameterInt(char* out, int32_t value);
bool WriteParameterBool(char* out, bool value);
bool WriteParameterColor(char* out, const COLOR& value);

// Reading of the value forms; a null text reads like an empty one.
int32_t ParameterToInt(const char* text);
// A colour text: "( r g b a )" when it begins with '(' (components not read stay as they were),
// else the hex number.
void ParameterToColorField(const char* text, COLOR& color);
// A mode: "%d" when the text begins with a digit, else the index of the name (any case) in
// `names`, -1 when it is not there.
int32_t ParameterToMode(const char* text, const char* const* names, int count);

}  // namespace tvk

// The text read with "%f"; 0 when nothing can be read.
float ParameterToFloat(const char* text);
// The text read with "%X" as AARRGGBB, each byte / 255; all zero when nothing can be read.
COLOR ParameterToColor(const char* text);
// True only for exactly "true".
bool ParameterToBool(const char* text);
