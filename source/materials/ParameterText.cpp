/*
 * Turns material parameter values into text and back, and decides which platform groups are
 * offered. The writers format their value and pass it to WriteParameterText, the one place that
 * checks the buffer size. The readers report no error: text they cannot read ends as a fallback
 * value such as 0 or false.
 */
#include "materials/ParameterText.h"

#include <cstdio>
#include <cstring>

#include "files/FileObject.h"
#include "foundation/BuildSwitches.h"
#include "foundation/ObjectParameter.h"
#include "foundation/StringConverter.h"

namespace tvk {

bool IsParamGroupAllowed(ParamGroup group)
{
    const uint32_t platform = g_saving_platform;
    switch (group) {
    // A platform other than PC, PS2 and Wii still gets the PC group but neither of the two below.
    case ParamGroup::PC: return platform != PLATFORM_PS2 && platform != PLATFORM_WII;
    case ParamGroup::PS2: return platform == PLATFORM_PC || platform == PLATFORM_PS2;
    case ParamGroup::Wii: return platform == PLATFORM_PC || platform == PLATFORM_WII;
    case ParamGroup::Any: break;
    }
    return true;
}

bool WriteParameterText(char* out, const char* text)
{
    if (!out || !text) return false;
    const size_t length = std::strlen(text);
    // The terminator needs a place too: 259 characters fit into 260, 260 do not.
    if (length >= kParameterTextSize) return false;
    std::memcpy(out, text, length + 1);
    return true;
}

bool WriteParameterFloat(char* out, float value) { return WriteParameterText(out, StringConverter::toString(value).c_str()); }

bool WriteParameterInt(char* out, int32_t value) { return WriteParameterText(out, StringConverter::toString(int(value)).c_str()); }

bool WriteParameterBool(char* out, bool value) { return WriteParameterText(out, value ? "true" : "false"); }

bool WriteParameterColor(char* out, const COLOR& value)
{
    return WriteParameterText(out, StringConverter::toString(value).c_str());
}

int32_t ParameterToInt(const char* text)
{
    int value = 0;
    // Reading stops at the first character that does not fit, so "12abc" gives 12.
    if (!text || std::sscanf(text, "%d", &value) != 1) return 0;
    return value;
}

void ParameterToColorField(const char* text, COLOR& color)
{
    if (text && text[0] == '(') {
        ObjectParameter::ConvertStringToColor(text, color);
        return;
    }
    color = ParameterToColor(text);
}

int32_t ParameterToMode(const char* text, const char* const* names, int count)
{
    // Only a leading digit selects the number form; "-1" is looked up as a name.
    if (text && text[0] >= '0' && text[0] <= '9') return ParameterToInt(text);
    return ObjectParameter::ConvertStringToConstant(text, names, count);
}

}  // namespace tvk

float ParameterToFloat(const char* text)
{
    float value = 0.0f;
    if (!text || std::sscanf(text, "%f", &value) != 1) return 0.0f;
    return value;
}

// "80FF0000" gives red 1, green 0, blue 0 and alpha 128 / 255, about 0.502. Six digits such as
// "FF0000" leave the alpha at 0. A leading "0x" is accepted, so written colours can be read back.
COLOR ParameterToColor(const char* text)
{
    unsigned int packed = 0;
    if (!text || std::sscanf(text, "%X", &packed) != 1) return COLOR(0.0f, 0.0f, 0.0f, 0.0f);
    constexpr float kByte = 255.0f;
    return COLOR(float((packed >> 16) & 0xFF) / kByte, float((packed >> 8) & 0xFF) / kByte, float(packed & 0xFF) / kByte,
                 float((packed >> 24) & 0xFF) / kByte);
}

// Case counts: "True" and "1" are both false.
bool ParameterToBool(const char* text) { return text && std::strcmp(text, "true") == 0; }
